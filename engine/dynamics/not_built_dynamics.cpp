/*
 * Every integrator entry point here hands ERR_MSG a fixed message naming its script keyword and
 * does no integration; DIFYR ignores its time argument.
 */
#include "dynamics/not_built_dynamics.h"

#include "command/err_msg.h"

namespace zuro {

void BEEMAN_INTEGRATOR() { ERR_MSG("integrator beeman: not available in this build"); }
void DIFYR(double) { ERR_MSG("integrator verlet: not available in this build"); }
void GEAR_INTEGRATOR() { ERR_MSG("integrator gear: not available in this build"); }
void FRICTION_INTEGRATOR() { ERR_MSG("integrator friction: not available in this build"); }

}  // namespace zuro
