// Scalar sums over the particles: potential, wall and kinetic energy per
// particle, mean squared speed, centre-of-mass velocity, box volume, and the
// one period test of every periodic action.
#pragma once

namespace zuro {

// Period test: never for period 0; otherwise when (step - 1) mod period is 0,
// a step - 1 of 0 counting as 1.
bool MYMOD(int step, int period);
double EPOT();
double EWALL();
double EKIN();
double VSQ(int t);
double AVER_VEL_COM(double& vx, double& vy, double& vz, int v, int t);
double VOL2();

}  // namespace zuro
