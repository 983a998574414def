// Verlet neighbour lists: the skin test and the list builds (on a cell grid,
// or over all pairs where the box is too small for one). The list loops run
// on all threads, each on a part of the particles (LIST_PARTS, cut by
// work_parts.h). The forces and energies over the list are their kinds' own
// (the pair kinds': pair_list_kernels.h).
//
// neighbour_list.cpp holds the list's storage, the build over all pairs and
// the entries below; skin_test.cpp the skin test and the look for missing
// pairs; cell_grid.cpp the builds on the cell grid; row_sort.cpp the sort of
// a row. What they share inside a copy of the kernels is
// neighbour_list_internal.h.
#pragma once

#include <cmath>
#include <functional>

#include "core/globals.h"
#include "interactions/box_geometry.h"

namespace zuro {

// Whether every periodic direction of the box is at least three list radii
// rl wide, so a list of that radius can be built on a cell grid.
bool LIST_FITS_CELLS(double rl);

// Skin test: LIST_REBUILD := the two particles that moved farthest since the
// last build could together have closed the skin (RLIST - 1) * RCUT_MAX, so
// a pair inside the cut-off might be missing from the list.
void CHECK_FOR_UPDATE();
// LIST_REBUILD := the list in NEIGHBOUR_LIST, built out to RLIST * cutoff
// (internal length) with each pair i < j in the row of i (half or full
// rows), may miss a pair inside the cut-off now; `holds` tells whether it
// holds rows for the particles as they are (a list that does not is
// rebuilt). When the skin test fails, the pairs of the particles that moved
// far enough to matter are looked at, and the list is kept while none of
// them inside the cut-off is missing.
void CHECK_LIST_FOR_UPDATE(double cutoff, bool holds);
// The distance particle i has moved since the last build.
inline double LIST_MOVE(size_t i) {
    const double x = G.LIST_DISP_X[i], y = G.LIST_DISP_Y[i], z = G.LIST_DISP_Z[i];
    return std::sqrt(x * x + y * y + z * z);
}
// An integrator that has just moved every particle 1..N, and taken the
// largest moves in the same pass, hands them to the next skin test of the
// step (which then skips its own pass over the particles); FORGET_LIST_MOVES
// ends that once the step's forces are done.
void KNOW_LIST_MOVES(const LargestMoves& moves);
void FORGET_LIST_MOVES();
// The run set-up derives RCUT_MAX from the slots; a list used outside a run
// (the minimiser before any run), or after the slots changed, takes the
// current cut-offs here and is rebuilt at its next use.
void REFRESH_LIST_CUTOFF();
// The list holds rows (and outer rows) for the particles as they are now.
bool LIST_HOLDS_PARTICLES();
// Rebuilds the list by testing all pairs ("List too small" when its pairs
// fill the room).
void BUILD_LIST_ALL_PAIRS();
// Rebuilds the list on the cell grid. A periodic direction narrower than
// three list radii falls back to testing all pairs.
void CELL_UPDATE_LIST();
// The list of the pair kinds made fit for a force evaluation: the current
// cut-offs taken, and the list rebuilt when the skin test (with the look for
// missing pairs where the box holds a cell grid) fails or it holds no rows
// for the particles as they are.
void UPDATE_NEIGHBOUR_LIST();
// The list as the last force evaluation left it, for an energy: only a list
// that was never built for these particles (or for the current cut-offs) is
// built here.
void BUILD_LIST_UNLESS_HELD();
// Full rows (every partner within rl of each particle, itself too when
// includeSelf is set, in increasing order) of positions `pos` (particle i at
// 3i) with the minimum images of `cell`, built on the cell grid when the
// system is large enough for it: false, and nothing built, otherwise (the
// caller then tests all pairs). room(entries) returns the 1-based storage
// for that many entries; start gets N + 1 row starts.
bool FULL_ROWS_ON_CELLS(bool includeSelf, const double* pos, const MinimumImage& cell, double rl, int* start,
                        const std::function<int*(long long entries)>& room);
// Sorts a[first..last] ascending in place (fast when nearly sorted).
void SORT_ASCENDING(int* a, int first, int last);

// Room for at least `entries` entries in NEIGHBOUR_LIST, announced on the
// console as a growing list is; the rows held are lost.
void GROW_NEIGHBOUR_LIST(long long entries);
// Run set-up: room for LIST_ROOM_PER_PARTICLE neighbours per particle (kept
// when larger already) and every displacement far beyond the skin, so the
// first evaluation rebuilds the list.
void PREPARE_NEIGHBOUR_LIST();
// Marks the list as due for a rebuild at the next evaluation (for routines
// that move particles other than one at a time, such as box scaling).
void INVALIDATE_NEIGHBOUR_LIST();
// Every routine that moves particle i by (dx, dy, dz) while lists are on
// adds the move here, so the skin test sees it.
inline void LIST_DISPLACE(int i, double dx, double dy, double dz) {
    if (!G.LIST_ON) return;
    const size_t k = static_cast<size_t>(i);
    if (k >= G.LIST_DISP_X.size()) return;
    G.LIST_DISP_X[k] += dx;
    G.LIST_DISP_Y[k] += dy;
    G.LIST_DISP_Z[k] += dz;
}

// Direct Coulomb sums have no list path: refused rather than left out.
void REFUSE_LIST_COULOMB();

}  // namespace zuro
