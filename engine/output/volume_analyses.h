// Analyses of volumes and of the whole box that run inside the time step:
// radial distribution, coordination numbers, mean-square displacement and
// thermal conductivity by velocity exchange or heat sources.
#pragma once

#include <cstdio>
#include <vector>

namespace zuro {

// The result file of volume k with that digit (3: distribution, 4:
// mean-square displacement), opened for appending when the run start did not
// open it.
FILE* VOLUME_RESULT_FILE(int k, int digit);

// The per-volume samplers, called by the time-step loop with the
// configuration of each new step number (after the step and the clock): for
// each volume the radial distribution, the mean-square displacement and the
// conductivity hook, in that order.
void SAMPLE_VOLUMES();
// At the start of a run: the configuration it starts from (step ISTEP) to
// the windows whose command has come since they last saw one, so that a
// window from the first step samples the starting configuration.
void SAMPLE_VOLUMES_AT_START();

// --- Radial distribution and coordination numbers.
// The most shells a distribution may have (rmax / dr): their sums, radii and
// rows grow with the count, and a count beyond it is a typing slip, not a
// histogram anyone can read.
inline constexpr double MAX_RDF_SHELLS = 1e7;
// One sample of volume k's distribution inside its step window; at the last
// step of the window its rows go to the volume's file with the digit 3.
void CORRFUNC(int k);
// Adds one sample of the n shell counts of volume k to its sums.
void BUILDDNTABLE(int k, int n);
// Plain mean of the coordinates of volume k (all particles when k is 0).
void GET_GEOCENTER(double& x, double& y, double& z, int k);
// Particle of the type nearest to the mean position of that type (1 when no
// particle has it).
void GET_CENTER_ATOM_TYP(int& index, int type);
// Writes "coordnum<type>.txt", the counts per type in n shells of width dr
// around the centre particle of the type, and ends the engine.
[[noreturn]] void GETCOORDNUMBER(double dr, int n, int type);

// --- Mean-square displacement.
// One sample of volume k inside its step window; rows to the volume's file
// with the digit 4.
void GET_MSD(int k);
// The same for the one particle the request follows.
void GET_MSD1(int k);

// --- Thermal conductivity along z.
// Per-volume hook of the integrators: there is no per-volume conductivity.
void GET_CONDUCTIVITY(int k);
// One step of each method: velocity exchange ("conductivity.res"), heat
// sources with a cooled sink ("conductivity2.res"), heat source in the hot
// slab ("conductivity3.res").
void CALC_COND();
void CALC_COND_HEAT_SOURCE();
void CALC_COND_HEAT_SOURCE2();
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
