// What the sources of the neighbour list (neighbour_list.cpp, cell_grid.cpp,
// skin_test.cpp, row_sort.cpp) share inside one copy of the kernels: the
// list's storage, the sort of a row and the skin test. Not for the rest of
// the engine, which reaches the list through neighbour_list.h.
#pragma once

#include <cstddef>
#include <optional>

#include "core/state_interactions.h"
#include "interactions/kernel_copy.h"

namespace zuro::ZURO_KERNELS {

// Every particle's move since the last build set to none.
void clearDisplacements();
// New storage for `capacity` entries (1-based) plus one spare entry that a
// build may write before it checks the count, and a vector's width of
// padding that the list loops may read past the last row; the first `keep`
// entries are carried over.
void reallocateList(long long capacity, int keep, const char* failure);
// Rows need N + 1 starts; a list that was never prepared (no run set-up
// yet) gets the room the "rlist" command asked for.
void ensureListStorage(const char* failure);
// Room for `need` entries in a block's row buffer, its first `used` kept:
// grown by a sixteenth and never cleared, so only the room the rows take is
// ever touched and the buffers cost about one list.
void growRowBuffer(InteractionState::RowBuffer& buffer, size_t used, size_t need, const char* failure);

// Rows in increasing order.
void sortRow(int* a, int n);

// The list of the pair kinds on the cell grid (cell_grid.cpp); false when
// the grid cannot be used.
bool buildOnCells();

// The skin test of a list built for `cutoff` (LIST_REBUILD); returns the
// largest moves it used (none when it failed for want of particles or
// displacements).
std::optional<LargestMoves> skinTest(double cutoff);
// (This copy's own, which the list's update calls without the table of the
// kernel levels.)
void CHECK_LIST_FOR_UPDATE(double cutoff, bool holds);

}  // namespace zuro::ZURO_KERNELS
