// Creation and editing of particles from the script.
#pragma once

namespace zuro {

// Replicates the selected particles n times, shifted by k*(dx, dy, dz) for
// k = 1..n; the copies are selected. Used by "copy" and "gen".
void COPY_PART(double dx, double dy, double dz, int n);

// True when t names a row of the per-type tables (1..MAX_TYPES).
bool typeInTable(long long t);

// Places a new selected particle at NEXT_PARTICLE with zero velocity and
// fresh per-particle values; the room must have been made with ALLOC.
void addParticle(int type, double x, double y, double z);

// Refuses, through the fatal path, a particle count that no 32-bit count can
// hold; returns the count otherwise.
int particlesAfterAdding(long long added);

}  // namespace zuro
