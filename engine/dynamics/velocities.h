// The engine's uniform random source, its normal deviates, Maxwell velocities
// and the velocity rescaling of the "scale" command.
#pragma once

#include <vector>

namespace zuro {

// Next uniform number in (0, 1). Never seeded: every run of a script draws
// the same sequence.
double RANF();
// One standard normal deviate.
double GAUSS();

// Maxwell velocities with scale s (sqrt(kB T / ENERGY_UNIT)) for n entries:
// entry k (1-based) belongs to particle particles[k] when a particle list is
// given, else to particle k. Each type's mass-weighted drift is removed.
void MAXWELL_VELOCITIES(double s, int n, std::vector<double>& vx, std::vector<double>& vy, std::vector<double>& vz,
                const std::vector<int>* particles = nullptr);
// MAXWELL_VELOCITIES with the scale THERMAL_SPEED.
void VELPER(int n, std::vector<double>& vx, std::vector<double>& vy, std::vector<double>& vz,
            const std::vector<int>* particles = nullptr);
// What the temperature routines need besides the velocities: N_TYPES raised
// to the highest type of the present particles (the types whose temperature
// is measured, reported and clamped are 1..N_TYPES) and TEMP_FACTOR. The
// velocities a script gives ("read coordvel", "set velocity") have a
// temperature as much as those drawn by "temp".
void PREPARE_TEMPERATURES();
// Multiplies the velocities of volume vol (0 = all particles) type by type so
// that the temperature of type t rises by dT[t-1].
void SCALE_VELOCITIES(int vol, double dT1, double dT2, double dT3, double dT4);

}  // namespace zuro
