// Force routines whose potential kinds and options are not part of this
// build yet. Each stops the engine with a clear message, so a script never
// runs on with forces silently missing.

#include "command/err_msg.h"
#include "interactions/force_routines.h"

namespace zuro {

void EAM_FORCE() { ERR_MSG("eam potential: not available in this build"); }
void EAM_FORCE2() { ERR_MSG("eam potential: not available in this build"); }
void EAM_POT(double&) { ERR_MSG("eam potential: not available in this build"); }
void RGL_FORCE(double&) { ERR_MSG("rgl potential: not available in this build"); }

void FIRST_DERIVATE() { ERR_MSG("derive: not available in this build"); }

}  // namespace zuro
