// Periodic reports: rows of "PARAM.RES" and the console block.
#pragma once

namespace zuro {

// First report of a fresh run: evaluates the forces once, then reports.
void REPORT_FIRST(double time);
// Every later report, from the sums of the integrator's last force evaluation.
void REPORT(double time);
// The row of "PARAM.RES" of a system whose energy is all kinetic (hard
// spheres), in the columns and layout of every other row.
void KINETIC_PARAM_ROW(double time);
// The row of "trace_atoms.res" (when particles are traced).
void TRACE_ATOMS_ROW(double time);
// Kinetic energy of the centre-of-mass motion of all particles, eV.
double GETKINENCENTREOFMASS();

}  // namespace zuro
