// Force routines whose potential kinds and options are not part of this
// build yet. Each stops the engine with a clear message, so a script never
// runs on with forces silently missing.

#include "command/err_msg.h"
#include "interactions/force_routines.h"

namespace zuro {

void ANALYTICSTILLINGERWEBER(int, bool, double&, bool) { ERR_MSG("sw potential: not available in this build"); }
void TERSOFFNUMERICFORCES(int) { ERR_MSG("tersoff potential: not available in this build"); }
double TERSOFFPOTENTIAL(int) { ERR_MSG("tersoff potential: not available in this build"); }
void MARUYAMANUMERICFORCES(int) { ERR_MSG("maruyama potential: not available in this build"); }
double MARUYAMAPOTENTIAL() { ERR_MSG("maruyama potential: not available in this build"); }

void QEQPROG() { ERR_MSG("qeq: not available in this build"); }
void ABINITFORCEPOTEN(int, double&) { ERR_MSG("abinit: not available in this build"); }
void SIESTAFORCEPOTEN(int, double&) { ERR_MSG("siesta: not available in this build"); }
void GAUSSIANFORCEPOTEN(int, double&) { ERR_MSG("gaussian: not available in this build"); }

}  // namespace zuro
