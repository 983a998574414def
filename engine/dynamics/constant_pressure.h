// Variable-cell dynamics at constant pressure: "nph" (Parrinello-Rahman) and
// "npt" (the same with a Nose thermostat). Each driver converts the engine
// state to A, mass units, fs and eV, lets its core advance particles and cell
// by one central-difference step in scaled coordinates, and converts back.
// Both cores keep their previous step between calls and hold at most
// CELL_CORE_NMAX particles.
#pragma once

#include "core/globals.h"

namespace zuro {

inline constexpr int CELL_CORE_NMAX = 2000;
// Force / mass * time^2 to length: eV/A per atomic mass unit and fs^2 to A
// (unit option 1, with the constants of the engine's own velocity unit),
// Rydberg/bohr and bohr (option 2).
inline constexpr double CELL_CORE_ACCEL_EV = JOULE_PER_EV / KG_PER_AMU * 1e-10;
inline constexpr double CELL_CORE_ACCEL_RY = CELL_CORE_ACCEL_EV * 13.6058 / (0.529177 * 0.529177);

// One "nph" step (integrator 5).
void PARRINELLO();
// One "npt" step (integrator 6).
void NOSE_PARRINELLO();

// Parrinello-Rahman core. Per-particle arrays hold x, y, z of particle 1
// first; 3x3 matrices are column by column and h has the cell vectors as
// columns. istep 1 sets up the previous step from v and hdot. On return r
// and h are at t + dt, v the central-difference velocities of time t
// expressed with the new cell, hdot the cell velocity of the last pass.
void PARRINELLO_RAHMAN_STEP(int istep, int unitOption, int quench, int n, const double* f, const double* w, double p,
                      double dt, const double* m, double wc, double* v, double* r, double* hdot, double* h);

// Nose-Parrinello core: the same step with a thermostat variable of mass q
// that holds the kinetic energy at target temperature t (kelvin); sigma is
// the configurational tensor (minus the virial), wc the cell mass.
void NPT(int istep, int unitOption, int n, const double* f, const double* sigma, double p, double t, double dt,
         const double* m, double q, double wc, double* v, double* r, double* hdot, double* h);

}  // namespace zuro
