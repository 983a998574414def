// Analyses that are not part of this build yet. The
// samplers that only act on a request stop the engine when a request reaches
// them; the rest do nothing until they are built.
#pragma once

namespace zuro {

void CORRFUNC(int volume);
void GET_MSD(int volume);
void GET_CONDUCTIVITY(int volume);
void CALC_COND();
void CALC_COND_HEAT_SOURCE();
void CALC_COND_HEAT_SOURCE2();

}  // namespace zuro
