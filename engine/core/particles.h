// The particle store: growable per-particle arrays, trimmed by "mem_free".
#pragma once

namespace zuro {

// Makes room for n particles, keeping particles 1..N and their data.
void ALLOC(int n);
// "mem_free": trims the store to N particles.
void FREE_MEMORY();
// 1-based index in VOL_MEMBERS of the first particle of volume k.
int GET_OFFSET(int k);
// Brings every array sized by the particle count to the store's capacity.
// Called whenever the capacity changes; any subsystem that keeps a
// per-particle array adds it here, so no array ever lags behind N.
void SYNC_PARTICLE_ARRAYS();
// Sizes the history arrays of the predictor-corrector and event-driven
// integrators (empty until one of them starts) to the store's capacity.
void USE_PARTICLE_HISTORY();
// Sizes the kept velocities of shock pistons (empty until a run keeps them,
// 32 bytes a particle) to the store's capacity.
void USE_SHOCK_PISTONS();
// Copies everything particle `from` holds (position, type, selection flag,
// velocity and every array kept by SYNC_PARTICLE_ARRAYS) to place `to`.
void MOVE_PARTICLE(int from, int to);
// Gives place i the values of a fresh place: zero velocity and zero in every
// array kept by SYNC_PARTICLE_ARRAYS (a place freed by "del" may hold old data).
void CLEAR_PARTICLE(int i);
// The first particle whose position or velocity is no finite number (numbers
// a run lost), or 0 when there is none.
int FIRST_LOST_PARTICLE();

}  // namespace zuro
