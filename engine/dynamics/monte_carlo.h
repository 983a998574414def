// Canonical (N, V, T) Metropolis Monte Carlo of single-particle moves at the
// temperature of "clamp temp", with console reports of the chain.
#pragma once

namespace zuro {

// n sweeps of N trial moves each (one per particle that is not fixed);
// positions change, velocities, forces, ISTEP and SIM_TIME do not.
void MONTECARLO(int n);
// One sweep of trial moves of the n particles but the fixed ones, one move
// per such particle; `energy` (the total) follows the accepted ones.
void NVTLOOP(double& energy, int n);
// A trial displacement, uniform in [-MC_STEP_MAX, MC_STEP_MAX) per axis.
void RANDMOVE(double& dx, double& dy, double& dz);
// Metropolis test of x = energy change / kT.
void TESTCHANGE(double x, bool& accept);
// After each sweep: step-width adaptation every 40 sweeps, folding into the
// box, and a progress line every 10 sweeps.
void PERIODTASKS();
void CLEARCOUNTERS();

}  // namespace zuro
