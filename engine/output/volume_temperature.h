// Kinetic temperatures of the whole system and of volumes.
#pragma once

namespace zuro {

// Kelvin: the kinetic temperature of group g (0 = all particles, k = volume k)
// restricted to type t (0 = all types), with the drift removed. The whole
// system removes each type's own drift and leaves the temperature of each
// type in TEMP_BY_TYPE; 0 for a type above N_TYPES or a group with no such
// particles.
double TEMP_VOL_TYP(int g, int t);

}  // namespace zuro
