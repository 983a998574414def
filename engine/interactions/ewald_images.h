// The real-space Ewald sum of a box narrower than twice its cut-off: the
// minimum image then misses partners within the cut-off (and a particle
// meets images of itself), so the real-space terms are taken over every
// image within it instead of in the pair loops.
#pragma once

namespace zuro {

struct PairModel;

// For a pair model whose `ewaldImages` is set (PairModel::fromState): adds
// the real-space Ewald forces of every image pair within the cut-off (and,
// when `stress`, their virial) for the charges and splitting of `m`.
void EWALD_REAL_IMAGE_FORCES(const PairModel& m, bool stress);

// The real-space Ewald energy of the same image pairs (internal units, the
// whole system).
double EWALD_REAL_IMAGE_ENERGY(const PairModel& m);

// How far the image pairs reach: the cut-off, or nearer where the screening
// leaves the terms beyond far below a double's resolution of their sums.
double EWALD_IMAGE_REACH(const PairModel& m);

// About how many images of the box lie within that reach of a particle.
double EWALD_IMAGES_PER_PAIR(const PairModel& m);

}  // namespace zuro
