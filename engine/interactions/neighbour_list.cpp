#include "interactions/neighbour_list.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include <sys/mman.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "command/err_msg.h"
#include "command/layout.h"
#include "command/particles.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/forces.h"
#include "interactions/pair_loop.h"
#include "interactions/pair_model.h"

namespace zuro {

namespace {

// A displacement that fails every skin test: 1e15 in single precision.
const double FAR_DISPLACEMENT = static_cast<double>(1e15f);

double listRadius() { return G.RCUT_MAX * G.RLIST; }

void clearDisplacements() {
    const size_t end = std::min(static_cast<size_t>(G.N_PARTICLES) + 1, G.LIST_DISP_X.size());
    for (size_t k = 1; k < end; ++k) G.LIST_DISP_X[k] = G.LIST_DISP_Y[k] = G.LIST_DISP_Z[k] = 0.0;
}

// A list of a large system is read through once per step: huge pages spare
// the address translations of its many small ones.
void adviseHugePages(void* data, size_t bytes) {
    const uintptr_t huge = uintptr_t{2} << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// New storage for `capacity` entries (1-based) plus one spare entry that a
// build may write before it checks the count; the first `keep` entries are
// carried over.
void reallocateList(long long capacity, int keep, const char* failure) {
    if (capacity > INT_MAX - 2) ERR_MSG(failure);
    std::unique_ptr<int[]> fresh;
    try {
        fresh = std::make_unique_for_overwrite<int[]>(static_cast<size_t>(capacity) + 2);
    } catch (const std::bad_alloc&) {
        ERR_MSG(failure);
    }
    adviseHugePages(fresh.get(), (static_cast<size_t>(capacity) + 2) * sizeof(int));
    if (keep > 0) std::copy_n(G.NEIGHBOUR_LIST.get() + 1, keep, fresh.get() + 1);
    G.NEIGHBOUR_LIST = std::move(fresh);
    G.LIST_CAPACITY = static_cast<int>(capacity);
}

long long roomForParticles() {
    return static_cast<long long>(G.LIST_ROOM_PER_PARTICLE) * G.N_PARTICLES / std::max(1, G.N_PROCS);
}

// Rows need N + 1 starts; a list that was never prepared (no run set-up
// yet) gets the room the "rlist" command asked for.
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

// ---------------------------------------------------------------------------
// All-pairs build: every pair i < j, minimum image, in the order of the rows.

template <bool AXES>
void buildAllPairsT(const MinimumImage& cell) {
    const int n = G.N_PARTICLES;
    const double rl = listRadius();
    const double rl2 = rl * rl;
    const double* pos = G.POSITIONS.data();
    int* list = G.NEIGHBOUR_LIST.get();
    int* start = G.LIST_START.data();
    const int capacity = G.LIST_CAPACITY;
    int count = 0;
    for (int i = 1; i < n; ++i) {
        start[i] = count + 1;
        const double xi = pos[3 * i], yi = pos[3 * i + 1], zi = pos[3 * i + 2];
        for (int j = i + 1; j <= n; ++j) {
            double dx = pos[3 * j] - xi, dy = pos[3 * j + 1] - yi, dz = pos[3 * j + 2] - zi;
            if (cell.any) {
                if constexpr (AXES) cell.applyAxisAligned(dx, dy, dz);
                else cell.apply(dx, dy, dz);
            }
            if (dx * dx + dy * dy + dz * dz < rl2) {
                ++count;
                if (count >= capacity) ERR_MSG("List too small");
                list[count] = j;
            }
        }
    }
    if (n >= 1) start[n] = count + 1;
    start[n + 1] = count + 1;
}

}  // namespace

void BUILD_HALF_LIST_ALL_PAIRS() {
    ensureListStorage("List too small");
    clearDisplacements();
    const MinimumImage cell = MinimumImage::fromState();
    if (cell.axisAligned) buildAllPairsT<true>(cell);
    else buildAllPairsT<false>(cell);
    G.LIST_BUILT_FOR = G.N_PARTICLES;
}

namespace {

// ---------------------------------------------------------------------------
// Cell-grid build. The cells are slabs of the reduced coordinates, cut across
// each direction by its perpendicular width (so a skewed cell is gridded
// correctly), each at least half a list radius wide where the box allows it
// (else a whole one), so the cells within `reach` of a particle's cell hold
// every partner within the list radius. Positions are folded into the
// periodic box and the particles sorted by cell: a row of neighbouring cells
// along a is one contiguous run, tested in one vectorisable pass.

struct Grid {
    int count[3];
    int reach;             // cells per list radius: the stencil runs over -reach..reach
    double lower[3];       // reduced coordinate where cell 0 starts
    double scale[3];       // cells per unit of reduced coordinate
    bool periodic[3];
    double period[3][3];   // Cartesian box vector of each periodic direction
};

// Reduced coordinates of the position r.
inline void reduced(const MinimumImage& cell, const double* r, double s[3]) {
    const double* inv = cell.inv;
    s[0] = inv[0] * r[0] + inv[1] * r[1] + inv[2] * r[2];
    s[1] = inv[3] * r[0] + inv[4] * r[1] + inv[5] * r[2];
    s[2] = inv[6] * r[0] + inv[7] * r[1] + inv[8] * r[2];
}

// Cell of the position r, and r folded into the periodic box.
inline int locate(const Grid& g, const MinimumImage& cell, const double* r, double folded[3]) {
    double s[3];
    reduced(cell, r, s);
    folded[0] = r[0], folded[1] = r[1], folded[2] = r[2];
    int index[3];
    for (int k = 0; k < 3; ++k) {
        double u = s[k] - g.lower[k];
        if (g.periodic[k]) {
            const double wraps = std::floor(u / cell.L[k]);
            if (wraps != 0.0) {
                u -= wraps * cell.L[k];
                for (int d = 0; d < 3; ++d) folded[d] -= wraps * g.period[k][d];
            }
        }
        // Anything outside the grid (or not a number) goes to its nearest cell.
        const double t = u * g.scale[k];
        index[k] = t > 0.0 ? (t < g.count[k] ? static_cast<int>(t) : g.count[k] - 1) : 0;
    }
    return index[0] + g.count[0] * (index[1] + g.count[1] * index[2]);
}

// The room the list would reach by growing during a build that fills its
// rows in order: each time an entry would pass the room, it grows by a
// factor estimated from the share of particles still to come (at least 20 %,
// at most five-fold). `rowEnd[i]` is the number of entries of rows 1..i.
void growForRows(const std::vector<int>& rowEnd) {
    const int first = 1, last = G.N_PARTICLES;
    const long long total = last >= 1 ? rowEnd[static_cast<size_t>(last)] : 0;
    long long capacity = G.LIST_CAPACITY;
    bool grown = false;
    while (total > capacity) {
        // The row that holds entry capacity + 1.
        const auto it = std::upper_bound(rowEnd.begin() + 1, rowEnd.begin() + last + 1, capacity);
        const int i = static_cast<int>(it - rowEnd.begin());
        double factor = 2.0;
        if (i != first) factor = static_cast<double>(last - first) / (i - first) + static_cast<double>(0.2f);
        factor = std::min(factor, 5.0);
        long long next = static_cast<long long>(static_cast<double>(capacity) * factor);
        if (next <= capacity) next = total;  // an empty room does not grow by a factor
        capacity = next;
        CONSOLE_LINE(FreeLine().text("Reallocate LIST. New max_list ").i32(capacity));
        grown = true;
    }
    if (grown) reallocateList(capacity, 0, "Error allocate list in cell_update_list.");
}

// Sets up the grid; false when a periodic direction is narrower than three
// list radii (the cells around a particle would not be distinct).
bool makeGrid(Grid& g, const MinimumImage& cell, const double* pos, double rl, bool report) {
    const int n = G.N_PARTICLES;
    const std::array<double, 3>* vec[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    double span[3], across[3];
    int whole[3];
    for (int k = 0; k < 3; ++k) {
        g.periodic[k] = cell.periodic[k];
        for (int d = 0; d < 3; ++d) g.period[k][d] = cell.L[k] * (*vec[k])[static_cast<size_t>(d)];
        if (g.periodic[k]) {
            g.lower[k] = 0.0;
            span[k] = cell.L[k];
        } else {
            double lo = 0.0, hi = 0.0;
            for (int i = 1; i <= n; ++i) {
                double s[3];
                reduced(cell, pos + 3 * i, s);
                if (i == 1 || s[k] < lo) lo = s[k];
                if (i == 1 || s[k] > hi) hi = s[k];
            }
            g.lower[k] = lo;
            span[k] = hi - lo;
        }
        // Width across the slab of one unit of this reduced coordinate.
        const double* row = cell.inv + 3 * k;
        const double unitWidth = 1.0 / std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
        across[k] = span[k] * unitWidth / rl;  // in list radii
        whole[k] = across[k] >= 1e6 ? 1000000 : static_cast<int>(across[k]);
    }
    if (report)
        CONSOLE_LINE(FreeLine().text("cell_update_list : Nx=").i32(whole[0]).text(" Ny=").i32(whole[1])
                         .text(" Nz=").i32(whole[2]));
    g.reach = 2;
    for (int k = 0; k < 3; ++k) {
        if (!g.periodic[k]) continue;
        if (whole[k] < 3) return false;
        if (2.0 * across[k] < 5.0) g.reach = 1;
    }
    // A few particles spread far along an open direction would ask for a
    // huge empty grid; larger cells hold the same partners.
    const long long cellLimit = std::max(125LL, 2LL * n);
    for (int k = 0; k < 3; ++k) {
        const double cells = g.reach * across[k];
        g.count[k] = std::max(1, cells >= 1e6 ? 1000000 : static_cast<int>(cells));
    }
    while (static_cast<long long>(g.count[0]) * g.count[1] * g.count[2] > cellLimit) {
        int k = 0;
        for (int d = 1; d < 3; ++d)
            if (g.count[d] > g.count[k]) k = d;
        g.count[k] = std::max(g.periodic[k] ? 2 * g.reach + 1 : 1, g.count[k] / 2);
        if (g.count[0] * g.count[1] * g.count[2] <= 27) break;
    }
    for (int k = 0; k < 3; ++k) g.scale[k] = span[k] > 0.0 ? g.count[k] / span[k] : 0.0;
    return true;
}

// Cells along one direction seen from cell c: up to three contiguous pieces
// (below the box, inside it, above it), each with its wrap (-1, 0, 1).
struct Piece {
    int first, last, wrap;
};
inline int piecesAround(int c, int reach, int count, bool periodic, Piece out[3]) {
    int lo = c - reach, hi = c + reach, n = 0;
    if (lo < 0) {
        if (periodic) out[n++] = {lo + count, count - 1, -1};
        lo = 0;
    }
    const int top = std::min(hi, count - 1);
    out[n++] = {lo, top, 0};
    if (hi >= count && periodic) out[n++] = {0, hi - count, 1};
    return n;
}

// One contiguous run of candidate slots, seen from a query position moved
// by -shift (the partners of a run across a box face are images).
struct Run {
    int begin, end;
    double sx, sy, sz;
};

// The runs of the stencil around cell c: every cell within `reach` along
// each direction, a row of neighbouring cells along a being one run.
int runsAround(const Grid& g, const int* cellStart, int c, Run* runs) {
    const int nx = g.count[0], ny = g.count[1], nz = g.count[2];
    const int cx = c % nx, cy = (c / nx) % ny, cz = c / (nx * ny);
    Piece px[3], py[3], pz[3];
    const int kx = piecesAround(cx, g.reach, nx, g.periodic[0], px);
    const int ky = piecesAround(cy, g.reach, ny, g.periodic[1], py);
    const int kz = piecesAround(cz, g.reach, nz, g.periodic[2], pz);
    int n = 0;
    for (int a = 0; a < kz; ++a)
        for (int z = pz[a].first; z <= pz[a].last; ++z)
            for (int b = 0; b < ky; ++b)
                for (int y = py[b].first; y <= py[b].last; ++y)
                    for (int d = 0; d < kx; ++d) {
                        const int base = nx * (y + ny * z);
                        const int begin = cellStart[base + px[d].first];
                        const int end = cellStart[base + px[d].last + 1];
                        if (begin == end) continue;
                        const int wx = px[d].wrap, wy = py[b].wrap, wz = pz[a].wrap;
                        Run& r = runs[n++];
                        r.begin = begin, r.end = end;
                        r.sx = r.sy = r.sz = 0.0;
                        if (wx | wy | wz) {
                            r.sx = wx * g.period[0][0] + wy * g.period[1][0] + wz * g.period[2][0];
                            r.sy = wx * g.period[0][1] + wy * g.period[1][1] + wz * g.period[2][1];
                            r.sz = wx * g.period[0][2] + wy * g.period[1][2] + wz * g.period[2][2];
                        }
                    }
    return n;
}

// Candidates and list entries are taken a vector at a time: LANES doubles,
// the width of the machine's vector registers (8 with AVX-512, 4 with AVX,
// 2 with SSE2). A block may run past the end of its run or row; the lanes
// past the end are masked off (the slot arrays carry LANES slots of padding
// for the reads). Masks come back as one bit per lane.
#if defined(__AVX512F__)
constexpr int LANES = 8;
#elif defined(__AVX__)
constexpr int LANES = 4;
#else
constexpr int LANES = 2;
#endif
using LanesD = double __attribute__((vector_size(8 * LANES)));
using LanesL = long long __attribute__((vector_size(8 * LANES)));
using LanesI = int __attribute__((vector_size(4 * LANES)));

// Square roots of the lanes, correctly rounded as std::sqrt is.
inline LanesD laneRoots(const LanesD& v) {
    LanesD r;
#if defined(__AVX512F__)
    __m512d x;
    std::memcpy(&x, &v, sizeof x);
    x = _mm512_maskz_sqrt_pd(0xFF, x);
    std::memcpy(&r, &x, sizeof r);
#elif defined(__AVX__)
    __m256d x;
    std::memcpy(&x, &v, sizeof x);
    x = _mm256_sqrt_pd(x);
    std::memcpy(&r, &x, sizeof r);
#elif defined(__SSE2__)
    __m128d x;
    std::memcpy(&x, &v, sizeof x);
    x = _mm_sqrt_pd(x);
    std::memcpy(&r, &x, sizeof r);
#else
    for (int l = 0; l < LANES; ++l) r[l] = std::sqrt(v[l]);
#endif
    return r;
}

// 0, 1, 2, ... in lane order.
LanesL laneNumbers() {
    LanesL lane{};
    for (int l = 0; l < LANES; ++l) lane[l] = l;
    return lane;
}
const LanesL LANE_NUMBERS = laneNumbers();

// Bit l set where lane l of the mask is set (all ones).
inline __attribute__((always_inline)) unsigned laneBits(const LanesL& m) {
#if defined(__AVX512F__)
    __m512i v;
    std::memcpy(&v, &m, sizeof v);
    return _mm512_test_epi64_mask(v, v);
#elif defined(__AVX__)
    __m256d v;
    std::memcpy(&v, &m, sizeof v);
    return static_cast<unsigned>(_mm256_movemask_pd(v));
#elif defined(__SSE2__)
    __m128d v;
    std::memcpy(&v, &m, sizeof v);
    return static_cast<unsigned>(_mm_movemask_pd(v));
#else
    unsigned bits = 0;
    for (int l = 0; l < LANES; ++l) bits |= static_cast<unsigned>(m[l] != 0) << l;
    return bits;
#endif
}

// Padding of the slot arrays for the blocks that run past the last slot.
constexpr int SLOT_PADDING = LANES;

// Which candidates of a block count: numbered above or below the query
// particle, any other particle, or any particle at all (itself included).
enum class Side { ABOVE, BELOW, OTHER, ANY };

struct Query {
    LanesD x, y, z;
    LanesD rl2;
    LanesL number;  // the query particle's number
};

template <Side SIDE>
inline __attribute__((always_inline)) unsigned partnersOfBlock(const Query& q, const double* rx, const double* ry,
                                                               const double* rz, const int* who, int left) {
    const LanesL& lane = LANE_NUMBERS;
    LanesD x, y, z;
    LanesI w;
    std::memcpy(&x, rx, sizeof x);
    std::memcpy(&y, ry, sizeof y);
    std::memcpy(&z, rz, sizeof z);
    std::memcpy(&w, who, sizeof w);
    const LanesD ex = x - q.x, ey = y - q.y, ez = z - q.z;
    LanesL found = ((ex * ex + ey * ey + ez * ez) < q.rl2) & (lane < static_cast<long long>(left));
    const LanesL wide = __builtin_convertvector(w, LanesL);
    if constexpr (SIDE == Side::ABOVE) found &= wide > q.number;
    if constexpr (SIDE == Side::BELOW) found &= wide < q.number;
    if constexpr (SIDE == Side::OTHER) found &= wide != q.number;
    return laneBits(found);
}

inline Query queryAt(double x, double y, double z, double rl2, int number) {
    Query q;
    q.x = x - LanesD{};
    q.y = y - LanesD{};
    q.z = z - LanesD{};
    q.rl2 = rl2 - LanesD{};
    q.number = static_cast<long long>(number) - LanesL{};
    return q;
}

// The most runs a stencil can have: (2 reach + 1)^2 rows of cells along a,
// each cut in at most three pieces by the box faces.
constexpr int MAX_RUNS = 5 * 5 * 3;

// More room for the partners found by a build's sweep, keeping the first
// `used`. The room starts at the list's own room, which a build rarely
// outgrows; pages of it that are never written take no memory.
void growFound(size_t used, size_t needed) {
    auto& grid = G.CELL_GRID;
    const size_t capacity = std::max({needed, grid.foundCapacity + grid.foundCapacity / 2,
                                      static_cast<size_t>(std::max(G.LIST_CAPACITY, 0)) + 1});
    std::unique_ptr<int[]> fresh;
    try {
        fresh = std::make_unique_for_overwrite<int[]>(capacity);
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error allocate list in cell_update_list.");
    }
    if (used > 0) std::copy_n(grid.found.get(), used, fresh.get());
    grid.found = std::move(fresh);
    grid.foundCapacity = capacity;
}

// The sorted slot arrays of the cell grid.
struct SlotArrays {
    const double* fx;
    const double* fy;
    const double* fz;
    const int* order;
};

// Writes to `out` the partners of particle j (in slot s) on SIDE from the
// runs of its stencil, and counts each one in `fill`; returns how many.
// Kept out of line, so the loop keeps its values in registers.
template <Side SIDE>
__attribute__((noinline)) int sweepParticle(const SlotArrays& a, int s, int j, const Run* runs, int nr, double rl2,
                                            int* __restrict out, int* __restrict fill) {
    const double* fx = a.fx;
    const double* fy = a.fy;
    const double* fz = a.fz;
    const int* order = a.order;
    int count = 0;
    for (int r = 0; r < nr; ++r) {
        const Run& run = runs[r];
        const Query q = queryAt(fx[s] - run.sx, fy[s] - run.sy, fz[s] - run.sz, rl2, j);
        for (int k0 = run.begin; k0 < run.end; k0 += LANES) {
            unsigned word = partnersOfBlock<SIDE>(q, fx + k0, fy + k0, fz + k0, order + k0, run.end - k0);
            while (word != 0) {
                const int i = order[k0 + std::countr_zero(word)];
                word &= word - 1;
                out[count++] = i;
                ++fill[i];
            }
        }
    }
    return count;
}

// Rows of partners on the cell grid: each particle's partners within rl
// (positions `pos`, minimum images of `cell`) in increasing order of their
// numbers: those above it for a half list (FILL_SIDE below), every other or
// every particle for a full list (FILL_SIDE other or any). False when the grid cannot be used (see
// makeGrid); nothing is built then.
//
// Rows must come out in increasing order of the partner's number, the order
// of the all-pairs builds, so the forces are summed alike. Instead of
// sorting each row, the build sweeps the particles in increasing order and
// notes, for each particle j, the partners whose rows hold j (FILL_SIDE: for
// a half list, its partners below it; for a full list, all of them); then j,
// again in increasing order, is appended to each of those rows, so every row
// fills in increasing order. `room(rowEnd)` is given the number of entries of
// rows 1..i for every i and returns the 1-based entries to fill.
template <Side FILL_SIDE, class Room>
bool buildRowsOnCells(const double* pos, const MinimumImage& cell, double rl, bool report, int* start, Room&& room) {
    const int n = G.N_PARTICLES;
    const double rl2 = rl * rl;

    Grid g{};
    if (!makeGrid(g, cell, pos, rl, report)) return false;

    auto& grid = G.CELL_GRID;
    const int cells = g.count[0] * g.count[1] * g.count[2];
    grid.count = {g.count[0], g.count[1], g.count[2]};
    try {
        grid.CELL_START.assign(static_cast<size_t>(cells) + 1, 0);
        grid.CELL_OF.resize(static_cast<size_t>(n) + 1);
        grid.SLOT_OF.resize(static_cast<size_t>(n) + 1);
        grid.CELL_ORDER.assign(static_cast<size_t>(n) + SLOT_PADDING, 0);
        for (auto& v : grid.folded) v.assign(static_cast<size_t>(n) + SLOT_PADDING, 0.0);
        grid.fill.resize(std::max(static_cast<size_t>(cells), static_cast<size_t>(n) + 1));
        grid.rowEnd.resize(static_cast<size_t>(n) + 1);
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error allocate c_p and p_p in cell_update_list.");
    }
    int* cellStart = grid.CELL_START.data();
    int* cellOf = grid.CELL_OF.data();
    int* slotOf = grid.SLOT_OF.data();
    int* order = grid.CELL_ORDER.data();
    double* fx = grid.folded[0].data();
    double* fy = grid.folded[1].data();
    double* fz = grid.folded[2].data();

    // Count the particles of each cell, then place them in increasing order
    // of their numbers, so each cell's run is sorted.
    for (int i = 1; i <= n; ++i) {
        double f[3];
        const int c = locate(g, cell, pos + 3 * i, f);
        cellOf[i] = c;
        ++cellStart[c + 1];
    }
    for (int c = 0; c < cells; ++c) cellStart[c + 1] += cellStart[c];
    std::copy_n(cellStart, cells, grid.fill.data());
    for (int i = 1; i <= n; ++i) {
        double f[3];
        locate(g, cell, pos + 3 * i, f);
        const int slot = grid.fill[static_cast<size_t>(cellOf[i])]++;
        order[slot] = i;
        slotOf[i] = slot;
        fx[slot] = f[0], fy[slot] = f[1], fz[slot] = f[2];
    }
    Run runs[MAX_RUNS];

    // One sweep over the particles in increasing order: the partners of
    // particle j that stand in rows with j in them (FILL_SIDE) go to `found`
    // (a buffer kept from build to build), grouped by j, and each such
    // partner's row grows by one.
    std::vector<int>& foundStart = grid.foundStart;
    int* fill = grid.fill.data();
    try {
        foundStart.resize(static_cast<size_t>(n) + 2);
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error allocate c_p and p_p in cell_update_list.");
    }
    std::fill_n(fill, n + 1, 0);
    const SlotArrays slots{fx, fy, fz, order};
    size_t used = 0;
    for (int j = 1; j <= n; ++j) {
        if (used > static_cast<size_t>(INT_MAX - 2)) ERR_MSG("Error allocate list in cell_update_list.");
        foundStart[static_cast<size_t>(j)] = static_cast<int>(used);
        const int nr = runsAround(g, cellStart, cellOf[j], runs);
        // Room for every candidate, so the sweep of j writes without checks.
        size_t candidates = 0;
        for (int r = 0; r < nr; ++r) candidates += static_cast<size_t>(runs[r].end - runs[r].begin);
        if (used + candidates > grid.foundCapacity) growFound(used, used + candidates);
        used += static_cast<size_t>(
            sweepParticle<FILL_SIDE>(slots, slotOf[j], j, runs, nr, rl2, grid.found.get() + used, fill));
    }
    if (used > static_cast<size_t>(INT_MAX - 2)) ERR_MSG("Error allocate list in cell_update_list.");
    foundStart[static_cast<size_t>(n) + 1] = static_cast<int>(used);

    // Row sizes, room for the rows, and their starts.
    std::vector<int>& rowEnd = grid.rowEnd;
    rowEnd[0] = 0;
    for (int i = 1; i <= n; ++i) {
        const long long end = static_cast<long long>(rowEnd[static_cast<size_t>(i) - 1]) + fill[i];
        if (end > INT_MAX - 2) ERR_MSG("Error allocate list in cell_update_list.");
        rowEnd[static_cast<size_t>(i)] = static_cast<int>(end);
    }
    int* list = room(rowEnd);
    for (int i = 1; i <= n; ++i) start[i] = fill[i] = rowEnd[static_cast<size_t>(i) - 1] + 1;
    start[n + 1] = rowEnd[static_cast<size_t>(n)] + 1;

    // Particle j, in increasing order, joins the rows of its partners found
    // in the sweep: every row fills in increasing order.
    const int* partner = grid.found.get();
    for (int j = 1; j <= n; ++j) {
        const int last = foundStart[static_cast<size_t>(j) + 1];
        for (int k = foundStart[static_cast<size_t>(j)]; k < last; ++k) list[fill[partner[k]]++] = j;
    }
    return true;
}

// The half list of the pair kinds on the cell grid; false when the grid
// cannot be used.
bool buildOnCells() {
    const double rl = listRadius();
    const MinimumImage cell = MinimumImage::fromState();
    ensureListStorage("Error allocate list in cell_update_list.");
    if (!buildRowsOnCells<Side::BELOW>(G.POSITIONS.data(), cell, rl, true, G.LIST_START.data(),
                                                      [](const std::vector<int>& rowEnd) {
                                                          growForRows(rowEnd);
                                                          return G.NEIGHBOUR_LIST.get();
                                                      }))
        return false;
    clearDisplacements();
    const int n = G.N_PARTICLES;
    G.LIST_BUILT_FOR = n;
    if (G.PROC_RANK == 0)
        CONSOLE_LINE(FreeLine().text("List updating complite. nlist=").i32(G.LIST_START[static_cast<size_t>(n) + 1] - 1));
    return true;
}

// Builds the list by the method the particle count calls for.
void rebuild() {
    G.LIST_BUILD_COUNT += 1;
    if (G.N_PARTICLES > ALL_PAIRS_BUILD_LIMIT) {
        CONSOLE_LINE(FreeLine().text("List is updating by CELL method. count=").i32(G.LIST_BUILD_COUNT));
        CELL_UPDATE_LIST();
        G.LIST_REBUILD = false;
    } else {
        CONSOLE_LINE(FreeLine().text("List is updating. count=").i32(G.LIST_BUILD_COUNT));
        BUILD_HALF_LIST_ALL_PAIRS();
    }
}

// ---------------------------------------------------------------------------
// Pair forces and energy over the list.

// The list pair forces, specialised for the analytic form shared by every
// acting slot (FORM), an axis-aligned cell (AXES) and a single particle type
// (SOLE), whose slot is then fixed for the whole loop.
template <int FORM, bool AXES, bool SOLE>
void listPairs(const PairModel& m, bool stress, bool particleStress) {
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
    const int8_t* type = G.PARTICLE_TYPE.data();
    double* fx = G.FORCE_X.data();
    double* fy = G.FORCE_Y.data();
    double* fz = G.FORCE_Z.data();
    const int* list = G.NEIGHBOUR_LIST.get();
    const int* start = G.LIST_START.data();
    const MinimumImage cell = m.cell;
    const SlotEval sole = SOLE ? m.pairSlot(type[1], type[1]) : SlotEval{};
    double* ps[3] = {nullptr, nullptr, nullptr};
    if (particleStress)
        for (int k = 0; k < 3; ++k) ps[k] = G.PARTICLE_STRESS[static_cast<size_t>(k)].data();
    int links = 0;
    Virial w;
    w.load();
    for (int i = 1; i < n; ++i) {
        const int* row = list + start[i];
        const int* end = list + start[i + 1];
        if (row == end) continue;
        const double xi = pos[3 * i], yi = pos[3 * i + 1], zi = pos[3 * i + 2];
        const unsigned char* slotRow = m.slotOf + type[i] * (MAX_TYPES + 1);
        double fxi = fx[i], fyi = fy[i], fzi = fz[i];
        for (; row != end; ++row) {
            const int j = *row;
            double dx = pos[3 * j] - xi, dy = pos[3 * j + 1] - yi, dz = pos[3 * j + 2] - zi;
            if (cell.any) {
                if constexpr (AXES) cell.applyAxisAligned(dx, dy, dz);
                else cell.apply(dx, dy, dz);
            }
            const double r2 = dx * dx + dy * dy + dz * dz;
            const SlotEval& e = SOLE ? sole : m.slot[slotRow[type[j]]];
            if (!(r2 < e.rc2)) continue;
            if (r2 == 0.0) coincidentParticles(i, j);
            const double c = pairForceOverR<FORM>(e, r2);
            ++links;
            fxi += c * dx, fyi += c * dy, fzi += c * dz;
            fx[j] -= c * dx, fy[j] -= c * dy, fz[j] -= c * dz;
            if (stress) w.subtract(c, dx, dy, dz);
            if (particleStress) {
                const double sx = c * dx * dx, sy = c * dy * dy, sz = c * dz * dz;
                ps[0][i] += sx, ps[1][i] += sy, ps[2][i] += sz;
                ps[0][j] += sx, ps[1][j] += sy, ps[2][j] += sz;
            }
        }
        fx[i] = fxi, fy[i] = fyi, fz[i] = fzi;
    }
    if (stress) w.store();
    G.LINK_COUNT = links;
}

// Lennard-Jones 12-6 sums of one particle type in a box with its cell
// vectors along the axes, taken a vector of list entries at a time: the
// separations, minimum images, forces and energies of a block are computed
// in vector lanes by the same operations in the same order as the per-pair
// loops do one pair at a time, and the results are then summed in row order,
// so every sum comes out bit for bit as there. A pair outside its cut-off
// contributes +0.0 on the side that is subtracted (x - (+0.0) is x, even
// for a signed zero), and a contribution v that is added is applied as the
// subtraction of -v, which rounds alike.
struct LJBlocks {
    LanesD inv[3], half[3], len[3], axis[3];
    LanesD rc2, k1, k2;      // squared cut-off and the constants of pairForceOverR
    double r0, D, L, invE;    // the constants of slotEnergy
    bool image;
    const double* pos;
    const int* list;
    const int* start;

    explicit LJBlocks(const PairModel& m) {
        const MinimumImage& cell = m.cell;
        const SlotEval& e = m.pairSlot(G.PARTICLE_TYPE[1], G.PARTICLE_TYPE[1]);
        const double inf = std::numeric_limits<double>::infinity();
        const LanesD zero{};
        // An open direction never wraps.
        image = cell.any;
        const double axisLength[3] = {cell.a[0], cell.b[1], cell.c[2]};
        for (int k = 0; k < 3; ++k) {
            inv[k] = cell.inv[4 * k] - zero;
            half[k] = (cell.periodic[k] ? cell.half[k] : inf) - zero;
            len[k] = cell.L[k] - zero;
            axis[k] = axisLength[k] - zero;
        }
        rc2 = e.rc2 - zero, k1 = e.k1 - zero, k2 = e.k2 - zero;
        r0 = e.r0, D = e.D, L = e.L, invE = e.invE;
        pos = G.POSITIONS.data();
        list = G.NEIGHBOUR_LIST.get();
        start = G.LIST_START.data();
    }

    // Partners of the block of row i that starts at entry k0 (lanes past the
    // row's end take i itself), their separations and squared distances,
    // and which lanes are inside the cut-off.
    inline __attribute__((always_inline)) LanesL block(int i, int k0, int last, int js[LANES], LanesD& dx, LanesD& dy,
                                                       LanesD& dz, LanesD& r2) const {
        const LanesL& lane = LANE_NUMBERS;
        const int left = last - k0;
        for (int l = 0; l < LANES; ++l) js[l] = l < left ? list[k0 + l] : i;
        for (int l = 0; l < LANES; ++l) {
            const double* r = pos + 3 * js[l];
            dx[l] = r[0], dy[l] = r[1], dz[l] = r[2];
        }
        dx -= pos[3 * i], dy -= pos[3 * i + 1], dz -= pos[3 * i + 2];
        if (image) {
            LanesD* d[3] = {&dx, &dy, &dz};
            for (int k = 0; k < 3; ++k) {
                LanesD sa = inv[k] * *d[k];
                sa = sa > half[k] ? sa - len[k] : (sa < -half[k] ? sa + len[k] : sa);
                *d[k] = sa * axis[k];
            }
        }
        r2 = dx * dx + dy * dy + dz * dz;
        const LanesL inside = (r2 < rc2) & (lane < static_cast<long long>(left));
        const LanesL clash = inside & (r2 == LanesD{});
        if (const unsigned bits = laneBits(clash)) coincidentParticles(i, js[std::countr_zero(bits)]);
        return inside;
    }

    static int count(const LanesL& inside) {
        return std::popcount(laneBits(inside));
    }
};

void listPairsLJBlocks(const PairModel& m) {
    const LJBlocks b(m);
    const int n = G.N_PARTICLES;
    double* fx = G.FORCE_X.data();
    double* fy = G.FORCE_Y.data();
    double* fz = G.FORCE_Z.data();
    const LanesD zero{};
    int links = 0;
    alignas(64) double ux[LANES], uy[LANES], uz[LANES];
#if defined(__AVX__)
    // The forces as x, y, z (and an unused fourth value) side by side, so
    // each pair's three subtractions are one vector operation; every
    // component still takes the same values in the same order.
    std::vector<double>& f4 = G.CELL_GRID.forces4;
    if (f4.size() < 4 * (static_cast<size_t>(n) + 1)) f4.resize(4 * (static_cast<size_t>(n) + 1));
    for (int i = 1; i <= n; ++i) {
        double* f = f4.data() + 4 * i;
        f[0] = fx[i], f[1] = fy[i], f[2] = fz[i], f[3] = 0.0;
    }
    double* F = f4.data();
    const __m256d zero4 = _mm256_setzero_pd();
#endif
    for (int i = 1; i < n; ++i) {
        const int first = b.start[i], last = b.start[i + 1];
        if (first == last) continue;
#if defined(__AVX__)
        __m256d fi = _mm256_loadu_pd(F + 4 * i);
#else
        double fxi = fx[i], fyi = fy[i], fzi = fz[i];
#endif
        for (int k0 = first; k0 < last; k0 += LANES) {
            int js[LANES];
            LanesD dx, dy, dz, r2;
            const LanesL inside = b.block(i, k0, last, js, dx, dy, dz, r2);
            const LanesD invR2 = 1.0 / r2;
            const LanesD s2 = b.k2 * invR2;
            const LanesD s6 = s2 * s2 * s2;
            const LanesD c = b.k1 * s6 * (1.0 - 2.0 * s6) * invR2;
            const LanesD px = c * dx, py = c * dy, pz = c * dz;
            const LanesD vx = inside ? px : zero, vy = inside ? py : zero, vz = inside ? pz : zero;
            std::memcpy(ux, &vx, sizeof ux), std::memcpy(uy, &vy, sizeof uy), std::memcpy(uz, &vz, sizeof uz);
            links += LJBlocks::count(inside);
            const int count = std::min(last - k0, LANES);
            // The row's particle gains p: it subtracts 0 - p, which is -p
            // for a pair inside the cut-off and +0.0 outside it.
#if defined(__AVX__)
            for (int l = 0; l < count; ++l) {
                const __m256d u = _mm256_set_pd(0.0, uz[l], uy[l], ux[l]);
                fi = _mm256_sub_pd(fi, _mm256_sub_pd(zero4, u));
                double* fj = F + 4 * js[l];
                _mm256_storeu_pd(fj, _mm256_sub_pd(_mm256_loadu_pd(fj), u));
            }
#else
            for (int l = 0; l < count; ++l) {
                const int j = js[l];
                fxi -= 0.0 - ux[l], fyi -= 0.0 - uy[l], fzi -= 0.0 - uz[l];
                fx[j] -= ux[l], fy[j] -= uy[l], fz[j] -= uz[l];
            }
#endif
        }
#if defined(__AVX__)
        _mm256_storeu_pd(F + 4 * i, fi);
#else
        fx[i] = fxi, fy[i] = fyi, fz[i] = fzi;
#endif
    }
#if defined(__AVX__)
    for (int i = 1; i <= n; ++i) {
        const double* f = F + 4 * i;
        fx[i] = f[0], fy[i] = f[1], fz[i] = f[2];
    }
#endif
    G.LINK_COUNT = links;
}

double listEnergyLJBlocks(const PairModel& m) {
    const LJBlocks b(m);
    const int n = G.N_PARTICLES;
    const LanesD zero{};
    alignas(64) double t[LANES];
    double sum = 0.0;
    for (int i = 1; i < n; ++i) {
        const int first = b.start[i], last = b.start[i + 1];
        for (int k0 = first; k0 < last; k0 += LANES) {
            int js[LANES];
            LanesD dx, dy, dz, r2;
            const LanesL inside = b.block(i, k0, last, js, dx, dy, dz, r2);
            // formEnergy of the 12-6 form at x = r * L, in energy units.
            LanesD x = laneRoots(r2);
            x *= b.L;
            const LanesD s1 = b.r0 / x;
            const LanesD s2 = s1 * s1, s6 = s2 * s2 * s2;
            const LanesD u = 4.0 * b.D * (s6 * s6 - s6) * b.invE;
            const LanesD w = inside ? -u : zero;
            std::memcpy(t, &w, sizeof t);
            const int count = std::min(last - k0, LANES);
            for (int l = 0; l < count; ++l) sum -= t[l];
        }
    }
    return sum;
}

template <bool AXES>
double listEnergy(const PairModel& m) {
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
    const int8_t* type = G.PARTICLE_TYPE.data();
    const int* list = G.NEIGHBOUR_LIST.get();
    const int* start = G.LIST_START.data();
    double sum = 0.0;
    for (int i = 1; i < n; ++i) {
        const double xi = pos[3 * i], yi = pos[3 * i + 1], zi = pos[3 * i + 2];
        for (int k = start[i]; k < start[i + 1]; ++k) {
            const int j = list[k];
            double dx = pos[3 * j] - xi, dy = pos[3 * j + 1] - yi, dz = pos[3 * j + 2] - zi;
            if (m.cell.any) {
                if constexpr (AXES) m.cell.applyAxisAligned(dx, dy, dz);
                else m.cell.apply(dx, dy, dz);
            }
            const double r2 = dx * dx + dy * dy + dz * dz;
            const SlotEval& e = m.pairSlot(type[i], type[j]);
            if (r2 < e.rc2) {
                if (r2 == 0.0) coincidentParticles(i, j);
                sum += slotEnergy(e, r2);
            }
        }
    }
    return sum;
}

// All particles are of one type.
bool soleType() {
    const int8_t* type = G.PARTICLE_TYPE.data();
    bool sole = G.N_PARTICLES >= 1;
    for (int i = 2; i <= G.N_PARTICLES && sole; ++i) sole = type[i] == type[1];
    return sole;
}

}  // namespace

void REFUSE_LIST_COULOMB() {
    if (G.DIRECT_COULOMB && G.LIST_ON)
        ERR_MSG("Direct columb sum with neighbour list not implemented: remove rlist or direct_columb");
}

void PREPARE_NEIGHBOUR_LIST() {
    const char* failure = "CONSTA: Can't allocate arrays for neighbours list";
    const long long room = std::max(0LL, roomForParticles());
    if (!G.NEIGHBOUR_LIST || G.LIST_CAPACITY < room) reallocateList(room, 0, failure);
    ensureListStorage(failure);
    INVALIDATE_NEIGHBOUR_LIST();
}

void INVALIDATE_NEIGHBOUR_LIST() {
    const size_t end = std::min(static_cast<size_t>(G.N_PARTICLES) + 1, G.LIST_DISP_X.size());
    for (size_t k = 1; k < end; ++k) G.LIST_DISP_X[k] = G.LIST_DISP_Y[k] = G.LIST_DISP_Z[k] = FAR_DISPLACEMENT;
    G.LIST_BUILT_FOR = -1;
}

void CHECK_FOR_UPDATE() {
    // One process: its slice is every particle.
    const int n = G.N_PARTICLES;
    if (n < 1 || G.LIST_DISP_X.size() < static_cast<size_t>(n) + 1) {
        G.LIST_REBUILD = true;
        return;
    }
    double d = 0.0;
    for (int i = 1; i <= n; ++i) {
        const size_t k = static_cast<size_t>(i);
        d = std::max({d, std::fabs(G.LIST_DISP_X[k]), std::fabs(G.LIST_DISP_Y[k]), std::fabs(G.LIST_DISP_Z[k])});
    }
    G.LIST_REBUILD = 2.0 * std::sqrt(3.0 * d * d) > G.RCUT_MAX * G.RLIST - G.RCUT_MAX;
}

void REFRESH_LIST_CUTOFF() {
    double rcSq = 0.0;
    for (int s = 1; s <= N_PAIR_SLOTS; ++s) rcSq = std::max(rcSq, G.PAIR_POT[static_cast<size_t>(s)].RC_SQ);
    const double rc = std::sqrt(rcSq);
    if (rc == G.RCUT_MAX) return;
    G.RCUT_MAX = rc;
    G.LIST_BUILT_FOR = -1;
}

void CELL_UPDATE_LIST() {
    if (!(listRadius() > 0.0)) {
        // No pair has a cut-off: every row is empty.
        ensureListStorage("Error allocate list in cell_update_list.");
        clearDisplacements();
        std::fill_n(G.LIST_START.begin() + 1, G.N_PARTICLES + 1, 1);
        G.LIST_BUILT_FOR = G.N_PARTICLES;
        return;
    }
    if (buildOnCells()) return;
    CONSOLE_LINE(" cell_update_list : fewer than 3 cells across a periodic direction, all pairs are tested");
    BUILD_HALF_LIST_ALL_PAIRS();
}

bool FULL_ROWS_ON_CELLS(bool includeSelf, const double* pos, const MinimumImage& cell, double rl, int* start,
                        const std::function<int*(long long entries)>& room) {
    if (G.N_PARTICLES <= ALL_PAIRS_BUILD_LIMIT || !(rl > 0.0)) return false;
    auto give = [&](const std::vector<int>& rowEnd) { return room(rowEnd[static_cast<size_t>(G.N_PARTICLES)]); };
    return includeSelf ? buildRowsOnCells<Side::ANY>(pos, cell, rl, false, start, give)
                       : buildRowsOnCells<Side::OTHER>(pos, cell, rl, false, start, give);
}

void SORT_MAS(int* a, int first, int last) {
    // Insertion sort: rows come out of the cell build nearly in order.
    for (int k = first + 1; k <= last; ++k) {
        const int v = a[k];
        int l = k - 1;
        while (l >= first && a[l] > v) {
            a[l + 1] = a[l];
            --l;
        }
        a[l + 1] = v;
    }
}

void PAIR_FORCES_LIST(int v) {
    G.LINK_COUNT = 0;
    const bool save = MYMOD(G.ISTEP, G.SAVE_PERIOD);
    const bool stress = STRESS_DUE();
    const bool particleStress = G.STRESS_MAP && save;
    REFUSE_LIST_COULOMB();
    if (v != 0) {
        VOLUME_PAIR_FORCES(v);
        return;
    }
    REFRESH_LIST_CUTOFF();
    CHECK_FOR_UPDATE();
    // A list built for another particle count has rows for other particles.
    if (G.LIST_BUILT_FOR != G.N_PARTICLES) G.LIST_REBUILD = true;
    if (G.LIST_REBUILD) rebuild();

    const PairModel m = PairModel::fromState(false);
    if (particleStress) {
        const size_t size = static_cast<size_t>(G.N_PARTICLES) + 1;
        for (auto& component : G.PARTICLE_STRESS)
            if (component.size() < size) component.resize(size, 0.0);
    }
    // One particle type: the slot is fixed for the whole loop.
    const bool sole = soleType();
    if (sole && m.commonForm == FORM_LJ126 && m.cell.axisAligned && !stress && !particleStress) {
        listPairsLJBlocks(m);
        return;
    }
    withCommonForm(m.commonForm, [&]<int FORM>() {
        if (m.cell.axisAligned) {
            if (sole) listPairs<FORM, true, true>(m, stress, particleStress);
            else listPairs<FORM, true, false>(m, stress, particleStress);
        } else {
            if (sole) listPairs<FORM, false, true>(m, stress, particleStress);
            else listPairs<FORM, false, false>(m, stress, particleStress);
        }
    });
}

double EPOT_PAIR_LIST() {
    REFUSE_LIST_COULOMB();
    // The list as the last force evaluation left it; only a list that was
    // never built for these particles is built here.
    REFRESH_LIST_CUTOFF();
    if (G.LIST_BUILT_FOR != G.N_PARTICLES) rebuild();
    const PairModel m = PairModel::fromState(false);
    if (m.commonForm == FORM_LJ126 && m.cell.axisAligned && soleType()) return listEnergyLJBlocks(m);
    return m.cell.axisAligned ? listEnergy<true>(m) : listEnergy<false>(m);
}

}  // namespace zuro
