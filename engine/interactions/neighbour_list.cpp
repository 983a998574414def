// The neighbour list's storage, its build over all pairs and the entries the
// force routines call: the skin test is skin_test.cpp, the build on the cell
// grid cell_grid.cpp, the sort of the rows row_sort.cpp, and the cut of the
// particles into the parts the list loops run on work_parts.cpp.
#include "interactions/neighbour_list.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <sys/mman.h>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/kernel_copy.h"
#include "interactions/lanes.h"
#include "interactions/list_rows.h"
#include "interactions/neighbour_list_internal.h"
#include "interactions/potential_kinds.h"
#include "interactions/work_parts.h"

namespace zuro::ZURO_KERNELS {

namespace {

// A displacement that fails every skin test: 1e15 in single precision.
const double FAR_DISPLACEMENT = static_cast<double>(1e15f);

// A list of a large system is read through once per step: huge pages spare
// the address translations of its many small ones.
void adviseHugePages(void* data, size_t bytes) {
    const uintptr_t huge = uintptr_t{2} << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

long long roomForParticles() {
    return static_cast<long long>(G.LIST_ROOM_PER_PARTICLE) * G.N_PARTICLES;
}

}  // namespace

void clearDisplacements() {
    G.LIST_KNOWN_MOVES.reset();
    const size_t end = std::min(static_cast<size_t>(G.N_PARTICLES) + 1, G.LIST_DISP_X.size());
    const Parts blocks = PARTICLE_PARTS(1, static_cast<int>(end) - 1, 1e-9);
    FOR_PARTS(blocks, [&](int b) {
        for (int k = blocks.begin(b); k <= blocks.end(b); ++k) {
            const size_t i = static_cast<size_t>(k);
            G.LIST_DISP_X[i] = G.LIST_DISP_Y[i] = G.LIST_DISP_Z[i] = 0.0;
        }
    });
}

void reallocateList(long long capacity, int keep, const char* failure) {
    if (capacity > INT_MAX - 2 - LANES) ERR_MSG(failure);
    const size_t size = static_cast<size_t>(capacity) + 2 + LANES;
    std::unique_ptr<int[]> fresh;
    try {
        fresh = std::make_unique_for_overwrite<int[]>(size);
    } catch (const std::bad_alloc&) {
        ERR_MSG(failure);
    }
    adviseHugePages(fresh.get(), size * sizeof(int));
    if (keep > 0) std::copy_n(G.NEIGHBOUR_LIST.get() + 1, keep, fresh.get() + 1);
    G.NEIGHBOUR_LIST = std::move(fresh);
    G.LIST_CAPACITY = static_cast<int>(capacity);
}

void ensureListStorage(const char* failure) {
    const size_t starts = static_cast<size_t>(G.N_PARTICLES) + 2;
    if (G.LIST_START.size() < starts) {
        try {
            G.LIST_START.resize(starts, 0);
        } catch (const std::bad_alloc&) {
            ERR_MSG(failure);
        }
    }
    if (!G.NEIGHBOUR_LIST) reallocateList(std::max(0LL, roomForParticles()), 0, failure);
}

void growRowBuffer(InteractionState::RowBuffer& buffer, size_t used, size_t need, const char* failure) {
    if (buffer.room >= need) return;
    try {
        const size_t room = need + need / 16;
        std::unique_ptr<int[]> more(new int[room]);
        std::copy_n(buffer.data.get(), used, more.get());
        buffer.data = std::move(more);
        buffer.room = room;
    } catch (const std::bad_alloc&) {
        ERR_MSG(failure);
    }
}

namespace {

// ---------------------------------------------------------------------------
// All-pairs build: the half rows (every pair i < j, minimum image, in the
// order of the rows) against the room of the list; then each pair is
// entered in the row of its other particle as well. The partners j are
// tried a vector of consecutive numbers at a time, each lane with the
// operations of the one-pair code (LaneImage), so the rows are those the
// one-pair test finds. The rows are found on all threads, in blocks of
// about equal work (row i tries the n - i particles above it), each block
// writing its rows into a buffer of its own; their lengths then give the
// row starts, and the blocks copy their rows into place.

template <bool AXES>
void halfRowsAllPairs(const MinimumImage& cell) {
    const int n = G.N_PARTICLES;
    const double rl = LIST_RADIUS();
    const LanesD rl2 = splat(rl * rl);
    const double* pos = G.POSITIONS.data();
    int* list = G.NEIGHBOUR_LIST.get();
    int* start = G.LIST_START.data();
    const LaneImage image(cell);
    LanesI lane;
    for (int l = 0; l < LANES; ++l) lane[l] = l;
    auto& grid = G.CELL_GRID;
    auto& buffers = grid.blockRows;
    // Block b takes rows first[b] .. first[b + 1] - 1, of about equal counts of pairs.
    const int blocks = std::max(1, std::min(4 * THREAD_COUNT(), (n - 1) / 16));
    std::vector<int> first(static_cast<size_t>(blocks) + 1, n);
    try {
        grid.rowCount.resize(static_cast<size_t>(n) + 1);
        if (buffers.size() < static_cast<size_t>(blocks)) buffers.resize(static_cast<size_t>(blocks));
    } catch (const std::bad_alloc&) {
        ERR_MSG("List too small");
    }
    int* counts = grid.rowCount.data();
    const double pairs = 0.5 * n * (n - 1.0);
    first[0] = 1;
    for (int b = 1, i = 1; b < blocks; ++b) {
        // Rows 1 .. i - 1 hold (i - 1) (2n - i) / 2 pairs.
        while (i < n && 0.5 * (i - 1.0) * (2.0 * n - i) < pairs * b / blocks) ++i;
        first[static_cast<size_t>(b)] = i;
    }
    FOR_BLOCKS(blocks, [&](int b) {
        InteractionState::RowBuffer& buffer = buffers[static_cast<size_t>(b)];
        size_t used = 0;
        for (int i = first[static_cast<size_t>(b)]; i < first[static_cast<size_t>(b) + 1]; ++i) {
            // Room for every particle above i (and the lanes a store may
            // write past them).
            const size_t need = used + static_cast<size_t>(n - i) + LANES;
            growRowBuffer(buffer, used, need, "List too small");
            int* row = buffer.data.get() + used;
            int count = 0;
            const LanesD xi = splat(pos[3 * i]), yi = splat(pos[3 * i + 1]), zi = splat(pos[3 * i + 2]);
            for (int j0 = i + 1; j0 <= n; j0 += LANES) {
                // Lanes past the last particle are left out. (A block
                // without a partner stores none: no branch, which would be
                // hard to predict.)
                const LanesI j = splat(j0) + lane;
                LanesD dx, dy, dz;
                loadTriples(pos + 3 * j0, std::min(LANES, n - j0 + 1), dx, dy, dz);
                dx -= xi, dy -= yi, dz -= zi;
                image.apply<AXES>(dx, dy, dz);
                const LanesL inside =
                    (dx * dx + dy * dy + dz * dz < rl2) & (laneNumbers() <= static_cast<long long>(n - j0));
                count += compressStore(row + count, j, laneBits(inside));
            }
            counts[i] = count;
            used += static_cast<size_t>(count);
        }
    });
    long long total = 0;
    for (int i = 1; i < n; ++i) {
        start[i] = static_cast<int>(std::min<long long>(total + 1, INT_MAX));
        total += counts[i];
    }
    // A list one pair short of its room is full, as when the pairs are
    // entered one at a time.
    if (n >= 2 && total >= G.LIST_CAPACITY) ERR_MSG("List too small");
    if (n >= 1) start[n] = static_cast<int>(total) + 1;
    start[n + 1] = static_cast<int>(total) + 1;
    FOR_BLOCKS(blocks, [&](int b) {
        const int* from = buffers[static_cast<size_t>(b)].data.get();
        for (int i = first[static_cast<size_t>(b)]; i < first[static_cast<size_t>(b) + 1]; ++i) {
            std::copy_n(from, counts[i], list + start[i]);
            from += counts[i];
        }
    });
}

}  // namespace

void BUILD_LIST_ALL_PAIRS() {
    ensureListStorage("List too small");
    clearDisplacements();
    const MinimumImage cell = MinimumImage::fromState();
    if (cell.axisAligned) halfRowsAllPairs<true>(cell);
    else halfRowsAllPairs<false>(cell);
    CUT_LIST_PARTS(true);
    G.LIST_BUILT_FOR = G.N_PARTICLES;
}

namespace {

// Builds the list by the method the particle count calls for.
void rebuild() {
    G.LIST_BUILD_COUNT += 1;
    if (LIST_FITS_CELLS(LIST_RADIUS())) {
        CONSOLE_LINE(FreeLine().text("List is updating by CELL method. count=").i32(G.LIST_BUILD_COUNT));
        CELL_UPDATE_LIST();
        G.LIST_REBUILD = false;
    } else {
        CONSOLE_LINE(FreeLine().text("List is updating. count=").i32(G.LIST_BUILD_COUNT));
        BUILD_LIST_ALL_PAIRS();
    }
}

}  // namespace

void REFUSE_LIST_COULOMB() {
    if (G.DIRECT_COULOMB && G.LIST_ON)
        ERR_MSG("Direct Coulomb sum with neighbour list not implemented: remove rlist or direct_columb");
}

void GROW_NEIGHBOUR_LIST(long long entries) {
    if (entries <= G.LIST_CAPACITY) return;
    reallocateList(entries, 0, "Error allocate list in cell_update_list.");
    CONSOLE_LINE(FreeLine().text("Reallocate LIST. New max_list ").i32(G.LIST_CAPACITY));
}

void PREPARE_NEIGHBOUR_LIST() {
    const char* failure = "CONSTA: Can't allocate arrays for neighbours list";
    const long long room = std::max(0LL, roomForParticles());
    if (!G.NEIGHBOUR_LIST || G.LIST_CAPACITY < room) reallocateList(room, 0, failure);
    ensureListStorage(failure);
    INVALIDATE_NEIGHBOUR_LIST();
}

void INVALIDATE_NEIGHBOUR_LIST() {
    G.LIST_KNOWN_MOVES.reset();
    const size_t end = std::min(static_cast<size_t>(G.N_PARTICLES) + 1, G.LIST_DISP_X.size());
    for (size_t k = 1; k < end; ++k) G.LIST_DISP_X[k] = G.LIST_DISP_Y[k] = G.LIST_DISP_Z[k] = FAR_DISPLACEMENT;
    G.LIST_BUILT_FOR = -1;
}

bool LIST_HOLDS_PARTICLES() {
    // A list built for another particle count has rows for other particles;
    // one built for another number of parts has parts for another number of
    // threads.
    return G.LIST_BUILT_FOR == G.N_PARTICLES &&
           G.LIST_PARTS.size() == static_cast<size_t>(LIST_PART_COUNT(G.N_PARTICLES)) + 1;
}

void REFRESH_LIST_CUTOFF() {
    double rcSq = 0.0;
    for (int s = 1; s <= N_PAIR_SLOTS; ++s) rcSq = std::max(rcSq, G.PAIR_POT[static_cast<size_t>(s)].RC_SQ);
    double rc = std::sqrt(rcSq);
    // A kind that sums over the list (an embedded-atom density) may reach
    // beyond every pair cut-off: its pairs belong in the list too.
    const PotentialKind& kind = CURRENT_POTENTIAL_KIND();
    if (kind.listHoldsReach) rc = std::max(rc, kind.reach());
    if (rc == G.RCUT_MAX) return;
    G.RCUT_MAX = rc;
    G.LIST_BUILT_FOR = -1;
}

bool LIST_FITS_CELLS(double rl) {
    const MinimumImage cell = MinimumImage::fromState();
    for (int k = 0; k < 3; ++k) {
        if (!cell.periodic[k]) continue;
        // The width of the box across its k-th faces, as the grid takes it.
        const double* row = cell.inv + 3 * k;
        const double width = cell.L[k] / std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        if (!(width >= 3.0 * rl)) return false;
    }
    return true;
}

void CELL_UPDATE_LIST() {
    if (!(LIST_RADIUS() > 0.0)) {
        // No pair has a cut-off: every row is empty.
        ensureListStorage("Error allocate list in cell_update_list.");
        clearDisplacements();
        std::fill_n(G.LIST_START.begin() + 1, G.N_PARTICLES + 1, 1);
        CUT_LIST_PARTS();
        G.LIST_BUILT_FOR = G.N_PARTICLES;
        return;
    }
    if (buildOnCells()) return;
    CONSOLE_LINE(" cell_update_list : fewer than 3 cells across a periodic direction, all pairs are tested");
    BUILD_LIST_ALL_PAIRS();
}

void UPDATE_NEIGHBOUR_LIST() {
    REFRESH_LIST_CUTOFF();
    if (LIST_FITS_CELLS(LIST_RADIUS())) {
        CHECK_LIST_FOR_UPDATE(G.RCUT_MAX, LIST_HOLDS_PARTICLES());
    } else {
        // A box too narrow for the cell grid holds few particles, its list is
        // built over all pairs, and the cells of the look for missing pairs
        // span most of the box: the look would cost more than the builds it
        // spares, so the list is rebuilt as soon as the skin test fails.
        skinTest(G.RCUT_MAX);
        if (!LIST_HOLDS_PARTICLES()) G.LIST_REBUILD = true;
    }
    if (G.LIST_REBUILD) rebuild();
}

void BUILD_LIST_UNLESS_HELD() {
    REFRESH_LIST_CUTOFF();
    if (!LIST_HOLDS_PARTICLES()) rebuild();
}

}  // namespace zuro::ZURO_KERNELS
