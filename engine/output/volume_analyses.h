// Analyses of volumes and of the whole box that run inside the time step:
// radial distribution, coordination numbers and mean-square displacement.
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
// each volume the radial distribution and the mean-square displacement, in
// that order.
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
void GET_MSD_CHOSEN(int k);

}  // namespace zuro
