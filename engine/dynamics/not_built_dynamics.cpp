#include "dynamics/not_built_dynamics.h"

#include "command/err_msg.h"

namespace zuro {

void PARRINELLO() { ERR_MSG("integrator nph: not available in this build"); }
void NOSEPARR() { ERR_MSG("integrator npt: not available in this build"); }
void HARD_SPHERE() { ERR_MSG("integrator hard_spheres: not available in this build"); }
void SHOCK_COMP() { ERR_MSG("integrator shock_compress: not available in this build"); }

}  // namespace zuro
