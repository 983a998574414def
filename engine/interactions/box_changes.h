// Changes of the box that the neighbour lists and the reach of the potential
// kinds must follow: the particles folded into the cell, the box scaled, and
// the box checked against the cut-offs. (The cell's geometry itself is
// box_geometry.h, which every loop over pairs stands on.)
#pragma once

#include <array>

namespace zuro {

// Folds every particle but the waiting dummy atoms into the cell along the
// periodic directions, however far outside it lies, when the particles
// spread over more than one and a half box lengths along one of them: the
// minimum image corrects a separation by one box length at most, which
// finds the nearest image of every pair only within that spread. Particles
// that lie within it keep their coordinates as given. Called before the
// first evaluation of a run, a minimisation or a Monte Carlo run.
void FOLD_INTO_BOX();
// Stops the engine when a periodic direction of the box is no wider than
// twice the largest cut-off (pair, Coulomb, or the partners of the many-body
// kind), or a box length is negative or no number; at a fresh start the
// box's edges and that cut-off go to the console first.
void CHECKBOXSIZE();
// Scales the box by f along a, b and c: its lengths, its edges (BOX_EDGE)
// and the coordinates of the particles with them, of every particle or,
// with `selectedOnly`, of the selected ones (the box whatever the
// selection). A list built for the old places is rebuilt at its next use.
// The box is not checked against the cut-offs here: a run, a minimisation
// and a Monte Carlo run check it when they start.
void SCALE_BOX(const std::array<double, 3>& f, bool selectedOnly);

}  // namespace zuro
