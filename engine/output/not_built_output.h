// Analyses and trajectory output that are not part of this build yet. The
// samplers that only act on a request stop the engine when a request reaches
// them; the rest do nothing until they are built.
#pragma once

namespace zuro {

// Trajectory frame into "LENT.BIN" (not written yet: the file stays empty).
void LENTA(double time);
void GET_CUBE_SIZE(double& lx, double& ly, double& lz, int group);
void GET_AVR_DXDYDZ(double& dx, double& dy, double& dz, int group);
void STRESS_IN_VOLUMES();
void CORRFUNC(int volume);
void GET_MSD(int volume);
void GET_CONDUCTIVITY(int volume);
void CALC_COND();
void CALC_COND_HEAT_SOURCE();
void CALC_COND_HEAT_SOURCE2();

}  // namespace zuro
