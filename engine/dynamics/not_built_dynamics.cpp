#include "dynamics/not_built_dynamics.h"

#include "command/err_msg.h"

namespace zuro {

void BEEMAN_INTEGRATOR() { ERR_MSG("integrator beeman: not available in this build"); }
void DIFYR(double) { ERR_MSG("integrator verlet: not available in this build"); }
void GEAR_INTEGRATOR() { ERR_MSG("integrator gear: not available in this build"); }
void PARRINELLO() { ERR_MSG("integrator nph: not available in this build"); }
void NOSEPARR() { ERR_MSG("integrator npt: not available in this build"); }
void HARD_SPHERE() { ERR_MSG("integrator hard_spheres: not available in this build"); }
void FRICTION_INTEGRATOR() { ERR_MSG("integrator friction: not available in this build"); }
void SHOCK_COMP() { ERR_MSG("integrator shock_compress: not available in this build"); }

}  // namespace zuro
