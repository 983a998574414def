// Thermal conductivity of a periodic box along z by three non-equilibrium
// methods that kick or exchange velocities, called by the velocity Verlet step.
#pragma once

#include <vector>

namespace zuro {

// One step of each method: velocity exchange ("conductivity.res"), heat
// sources with a cooled sink ("conductivity2.res"), heat source in the hot
// slab ("conductivity3.res").
void CALC_COND();
void CALC_COND_HEAT_SOURCE();
void CALC_COND_HEAT();
// The particle with the largest (smallest) m v^2 among those with
// low <= z < high and, unless type is 0, of that type; e gets m v^2 / 2.
// 0 when no particle qualifies.
int FIND_HOTTEST(double low, double high, int type, double& e);
int FIND_COLDEST(double low, double high, int type, double& e);
void EXCHANGE_VEL(int i, int j);
// Kinetic temperature of the particles with low <= z < high (0 when none).
double SLAB_TEMP(double low, double high);
// Least-squares slope of y over x for entries 1..n.
double DTDZ(const std::vector<double>& x, const std::vector<double>& y, int n);

}  // namespace zuro
