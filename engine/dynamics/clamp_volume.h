// Temperature clamp of the particles outside the volume of "set_vol_temp".
#pragma once

#include <vector>

namespace zuro {

// Rescales the velocities of the particles outside volume VOLTEMP_VOLUME to
// the temperature REST_TEMP at the steps that are multiples of
// REST_CLAMP_PERIOD (never for a period of 0).
void CLAMP_REST_TEMP();
// Kinetic temperature in K of the listed particles, three degrees of freedom
// each; 0 for an empty list.
double TEMP_TVOL(const std::vector<int>& list);

}  // namespace zuro
