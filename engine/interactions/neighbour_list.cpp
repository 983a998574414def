#include "interactions/neighbour_list.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include <sys/mman.h>

#include "core/err_msg.h"
#include "core/layout.h"
#include "core/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/kernel_copy.h"
#include "interactions/lanes.h"
#include "interactions/list_rows.h"
#include "interactions/potential_kinds.h"
#include "interactions/work_parts.h"

namespace zuro::ZURO_KERNELS {

namespace {

// A displacement that fails every skin test: 1e15 in single precision.
const double FAR_DISPLACEMENT = static_cast<double>(1e15f);

// Particles per block of the list loops.
constexpr int LIST_BLOCK = 128;

double listRadius() { return G.RCUT_MAX * G.RLIST; }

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

// A list of a large system is read through once per step: huge pages spare
// the address translations of its many small ones.
void adviseHugePages(void* data, size_t bytes) {
    const uintptr_t huge = uintptr_t{2} << 20;
    const uintptr_t first = (reinterpret_cast<uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(huge - 1);
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// New storage for `capacity` entries (1-based) plus one spare entry that a
// build may write before it checks the count, and a vector's width of
// padding that the list loops may read past the last row; the first `keep`
// entries are carried over.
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

long long roomForParticles() {
    return static_cast<long long>(G.LIST_ROOM_PER_PARTICLE) * G.N_PARTICLES;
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

#if defined(__AVX512F__)
// Sorting networks on 16 numbers in a register: the bitonic network's
// compare-exchange of every lane l with lane l ^ j, lane l keeping the
// larger one where `larger` has bit l.
// (The zero-masking forms with every lane set are the plain operations.)
constexpr __mmask16 ALL16 = 0xFFFF;
inline __m512i minimum(__m512i a, __m512i b) { return _mm512_maskz_min_epi32(ALL16, a, b); }
inline __m512i maximum(__m512i a, __m512i b) { return _mm512_maskz_max_epi32(ALL16, a, b); }
inline __m512i permute(__m512i index, __m512i v) { return _mm512_maskz_permutexvar_epi32(ALL16, index, v); }

inline __m512i exchange(__m512i v, __m512i partner, __mmask16 larger) {
    const __m512i w = permute(partner, v);
    return _mm512_mask_mov_epi32(minimum(v, w), larger, maximum(v, w));
}

struct Network {
    __m512i partner[4];      // l ^ j for j = 8, 4, 2, 1
    __mmask16 larger[4][5];  // [j][stage k = 2, 4, 8, 16, merge]
    __m512i reverse;
    Network() {
        const int js[4] = {8, 4, 2, 1};
        for (int a = 0; a < 4; ++a) {
            alignas(64) int p[16];
            for (int l = 0; l < 16; ++l) p[l] = l ^ js[a];
            partner[a] = _mm512_load_si512(p);
            const int ks[5] = {2, 4, 8, 16, 32};
            for (int b = 0; b < 5; ++b) {
                unsigned m = 0;
                for (int l = 0; l < 16; ++l) {
                    const bool up = (l & js[a]) != 0;
                    const bool descending = ks[b] < 32 && (l & ks[b]) != 0;
                    if (up != descending) m |= 1u << l;
                }
                larger[a][b] = static_cast<__mmask16>(m);
            }
        }
        alignas(64) int r[16];
        for (int l = 0; l < 16; ++l) r[l] = 15 - l;
        reverse = _mm512_load_si512(r);
    }

    __m512i sort16(__m512i v) const {
        // Stages k = 2, 4, 8, 16, each with j = k/2 .. 1.
        for (int b = 0; b < 4; ++b)
            for (int a = 3 - b; a < 4; ++a) v = exchange(v, partner[a], larger[a][b]);
        return v;
    }
    // The lanes of a bitonic register in increasing order.
    __m512i finish(__m512i v) const {
        for (int a = 0; a < 4; ++a) v = exchange(v, partner[a], larger[a][4]);
        return v;
    }
    // Two sorted registers merged: x gets the 16 smallest, y the others, each sorted.
    void merge(__m512i& x, __m512i& y) const {
        const __m512i r = permute(reverse, y);
        const __m512i lo = minimum(x, r), hi = maximum(x, r);
        x = finish(lo);
        y = finish(hi);
    }
};

// Sorts up to 64 numbers in registers: four sorted sixteens merged pairwise,
// then the two sorted thirty-twos.
void sortShortRow(int* a, int n) {
    static const Network net;
    const __m512i pad = _mm512_set1_epi32(INT_MAX);
    // Registers past the numbers hold padding only: sorted already, and
    // merged with a sorted register they leave it as it is.
    const int used = (n + 15) / 16;
    __m512i v[4];
    for (int q = 0; q < 4; ++q) {
        const int left = std::clamp(n - 16 * q, 0, 16);
        const __mmask16 m = static_cast<__mmask16>((1u << left) - 1u);
        v[q] = q < used ? net.sort16(_mm512_mask_loadu_epi32(pad, m, a + 16 * q)) : pad;
    }
    if (used > 1) net.merge(v[0], v[1]);
    if (n > 32) {
        if (used > 3) net.merge(v[2], v[3]);
        // 32 + 32: the second half reversed, then compared across.
        const __m512i r2 = permute(net.reverse, v[3]);
        const __m512i r3 = permute(net.reverse, v[2]);
        const __m512i a0 = minimum(v[0], r2), a1 = minimum(v[1], r3);
        const __m512i b0 = maximum(v[0], r2), b1 = maximum(v[1], r3);
        // Each half is bitonic: compare its two registers, then within each.
        const __m512i c0 = minimum(a0, a1), c1 = maximum(a0, a1);
        const __m512i d0 = minimum(b0, b1), d1 = maximum(b0, b1);
        v[0] = net.finish(c0), v[1] = net.finish(c1), v[2] = net.finish(d0), v[3] = net.finish(d1);
    }
    for (int q = 0; q < 4; ++q) {
        const int left = std::clamp(n - 16 * q, 0, 16);
        if (left == 0) break;
        _mm512_mask_storeu_epi32(a + 16 * q, static_cast<__mmask16>((1u << left) - 1u), v[q]);
    }
}
#endif

// Room for `need` entries in a block's row buffer, its first `used` kept:
// grown by a sixteenth and never cleared, so only the room the rows take is
// ever touched and the buffers cost about one list.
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

// Rows in increasing order.
void sortRow(int* a, int n) {
#if defined(__AVX512F__)
    if (n <= 64) {
        if (n > 1) sortShortRow(a, n);
        return;
    }
#endif
    std::sort(a, a + n);
}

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
    const double rl = listRadius();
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

int LIST_PART_COUNT(int n) {
    // The entries of a half row, about: half the particles within the list
    // radius at the density of a periodic box. A box open along some
    // direction has no volume to tell: there a particle is taken to have the
    // half row of a dense liquid.
    const MinimumImage m = MinimumImage::fromState();
    double entries = 32.0;
    if (m.periodic[0] && m.periodic[1] && m.periodic[2]) {
        const double det = m.a[0] * (m.b[1] * m.c[2] - m.b[2] * m.c[1]) - m.a[1] * (m.b[0] * m.c[2] - m.b[2] * m.c[0]) +
                           m.a[2] * (m.b[0] * m.c[1] - m.b[1] * m.c[0]);
        const double volume = std::fabs(det) * m.L[0] * m.L[1] * m.L[2];
        const double rl = listRadius();
        if (volume > 0.0) entries = std::min(0.5 * n, 2.0 * M_PI / 3.0 * rl * rl * rl * n / volume);
    }
    return PART_COUNT(n, (entries + 1.0) * ENTRY_SECONDS);
}

namespace {

// The work of a row besides its entries (setting it up, adding its sums to
// its particle), in entries: a force pass takes about as long for a row as
// for ten of its entries.
constexpr long long ROW_WORK = 10;

// Sets the parts of the particles for the threads that work on the list.
// Once the rows are made (`rows`), the parts hold nearly equal work: a half
// row's length follows the particle's place in the numbering (the first
// particles hold the pairs across the periodic boundary, the last ones
// few), so equal counts of particles would leave the first part the
// longest and every other thread waiting for it. The entries do not tell
// all of a part's time (a part whose partners lie in other parts adds to
// records of its own, a thread's core may run slower): where the loops
// timed the parts of the last cut, each row's work is weighed by the time
// its old part took for each entry of work.
void setParts(bool rows = false) {
    const int n = G.N_PARTICLES;
    const Parts p{1, n, LIST_PART_COUNT(n)};
    std::vector<int>& parts = G.LIST_PARTS;
    ListPartTimes& times = LIST_PART_CLOCK().running;
    ListPartTimes& measured = LIST_PART_CLOCK().kept;
    if (times.parts == parts && std::any_of(times.seconds.begin(), times.seconds.end(), [](double s) { return s > 0.0; }))
        measured = times;
    const size_t count = static_cast<size_t>(p.count);
    const bool timed = rows && count > 1 && measured.parts.size() == count + 1 && measured.seconds.size() == count &&
                       measured.parts.back() == n + 1;
    const std::vector<int> old = timed ? measured.parts : std::vector<int>{};
    const std::vector<double> seconds = timed ? measured.seconds : std::vector<double>{};
    if (rows) measured = ListPartTimes{};
    parts.resize(count + 1);
    for (size_t t = 0; t <= count; ++t) parts[t] = p.begin(static_cast<int>(t));
    const auto keep = [&] { times.parts = parts, times.seconds.assign(count, 0.0); };
    if (!rows || count < 2) return keep();
    // The work of rows first .. end - 1: their entries and rows.
    const int* start = G.LIST_START.data();
    const auto work = [&](int first, int end) {
        return static_cast<double>(start[end] - start[first]) + static_cast<double>(ROW_WORK) * (end - first);
    };
    std::vector<double> weight(count, 1.0);
    if (timed) {
        // Seconds per entry of work of each old part against their mean,
        // held within a factor of two (a part once kept from its CPU for a
        // while is not starved of rows at once).
        double mean = 0.0;
        bool all = true;
        for (size_t t = 0; t < count; ++t) {
            const double w = work(old[t], old[t + 1]);
            weight[t] = w > 0.0 ? seconds[t] / w : 0.0;
            all &= weight[t] > 0.0;
            mean += weight[t] / static_cast<double>(count);
        }
        for (double& w : weight) w = all ? std::clamp(w / mean, 0.5, 2.0) : 1.0;
    }
    // before[i]: the weighed work before row i.
    std::vector<double> before(static_cast<size_t>(n) + 2, 0.0);
    for (size_t t = 0, i = 1; i <= static_cast<size_t>(n); ++i) {
        while (timed && t + 1 < count && static_cast<int>(i) >= old[t + 1]) ++t;
        before[i + 1] = before[i] + weight[t] * work(static_cast<int>(i), static_cast<int>(i) + 1);
    }
    CUT_BY_WORK(1, n, p.count, [&](int i) { return before[static_cast<size_t>(i)]; }, parts);
    keep();
}

}  // namespace

void BUILD_LIST_ALL_PAIRS() {
    ensureListStorage("List too small");
    clearDisplacements();
    const MinimumImage cell = MinimumImage::fromState();
    if (cell.axisAligned) halfRowsAllPairs<true>(cell);
    else halfRowsAllPairs<false>(cell);
    setParts(true);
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

// The least and greatest reduced coordinates of the particles along each
// direction.
void reducedExtents(const MinimumImage& cell, const double* pos, double lo[3], double hi[3]) {
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        double s[3];
        reduced(cell, pos + 3 * static_cast<size_t>(i), s);
        for (int k = 0; k < 3; ++k) {
            if (i == 1 || s[k] < lo[k]) lo[k] = s[k];
            if (i == 1 || s[k] > hi[k]) hi[k] = s[k];
        }
    }
}

// Sets up the grid; false when a periodic direction is narrower than three
// list radii (the cells around a particle would not be distinct).
bool makeGrid(Grid& g, const MinimumImage& cell, const double* pos, double rl, bool report) {
    const int n = G.N_PARTICLES;
    const std::array<double, 3>* vec[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    double span[3], across[3], lo[3] = {}, hi[3] = {};
    int whole[3];
    if (!(cell.periodic[0] && cell.periodic[1] && cell.periodic[2])) reducedExtents(cell, pos, lo, hi);
    for (int k = 0; k < 3; ++k) {
        g.periodic[k] = cell.periodic[k];
        for (int d = 0; d < 3; ++d) g.period[k][d] = cell.L[k] * (*vec[k])[static_cast<size_t>(d)];
        if (g.periodic[k]) {
            g.lower[k] = 0.0;
            span[k] = cell.L[k];
        } else {
            g.lower[k] = lo[k];
            span[k] = hi[k] - lo[k];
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
        if (static_cast<long long>(g.count[0]) * g.count[1] * g.count[2] <= 27) break;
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
    int low, high;  // no particle of the run is numbered below low or above high
    double sx, sy, sz;
};

// The runs of the stencil around cell c: every cell within `reach` along
// each direction, a row of neighbouring cells along a being one run; the
// slots they hold into `slots`.
int runsAround(const Grid& g, const int* cellStart, const int* low, const int* high, int c, Run* runs, int& slots) {
    const int nx = g.count[0], ny = g.count[1], nz = g.count[2];
    const int cx = c % nx, cy = (c / nx) % ny, cz = c / (nx * ny);
    Piece px[3], py[3], pz[3];
    const int kx = piecesAround(cx, g.reach, nx, g.periodic[0], px);
    const int ky = piecesAround(cy, g.reach, ny, g.periodic[1], py);
    const int kz = piecesAround(cz, g.reach, nz, g.periodic[2], pz);
    int n = 0;
    slots = 0;
    for (int a = 0; a < kz; ++a)
        for (int z = pz[a].first; z <= pz[a].last; ++z)
            for (int b = 0; b < ky; ++b)
                for (int y = py[b].first; y <= py[b].last; ++y)
                    for (int d = 0; d < kx; ++d) {
                        const int base = nx * (y + ny * z);
                        const int begin = cellStart[base + px[d].first];
                        const int end = cellStart[base + px[d].last + 1];
                        if (begin == end) continue;
                        slots += end - begin;
                        const int wx = px[d].wrap, wy = py[b].wrap, wz = pz[a].wrap;
                        Run& r = runs[n++];
                        r.begin = begin, r.end = end;
                        r.low = low[base + cx], r.high = high[base + cx];
                        r.sx = r.sy = r.sz = 0.0;
                        if (wx | wy | wz) {
                            r.sx = wx * g.period[0][0] + wy * g.period[1][0] + wz * g.period[2][0];
                            r.sy = wx * g.period[0][1] + wy * g.period[1][1] + wz * g.period[2][1];
                            r.sz = wx * g.period[0][2] + wy * g.period[1][2] + wz * g.period[2][2];
                        }
                    }
    return n;
}

// Candidates are taken a vector at a time; a block may run past the end of
// its run; the lanes past the end are masked off (the slot arrays carry
// LANES slots of padding for the reads).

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

// The candidates of a block (slots rx .. rx + LANES - 1, `left` of them in
// the run) within the list radius of the query particle, as a lane mask, and
// their particle numbers in lanes of the mask's width.
struct Candidates {
    LanesL within, number;
};
inline __attribute__((always_inline)) Candidates candidatesOfBlock(const Query& q, const double* rx, const double* ry,
                                                                   const double* rz, const int* who, int left) {
    const LanesL lane = laneNumbers();
    LanesD x, y, z;
    LanesI w;
    std::memcpy(&x, rx, sizeof x);
    std::memcpy(&y, ry, sizeof y);
    std::memcpy(&z, rz, sizeof z);
    std::memcpy(&w, who, sizeof w);
    const LanesD ex = x - q.x, ey = y - q.y, ez = z - q.z;
    return {((ex * ex + ey * ey + ez * ez) < q.rl2) & (lane < static_cast<long long>(left)), widen(w)};
}

template <Side SIDE>
inline __attribute__((always_inline)) unsigned partnersOfBlock(const Query& q, const double* rx, const double* ry,
                                                               const double* rz, const int* who, int left) {
    const Candidates c = candidatesOfBlock(q, rx, ry, rz, who, left);
    LanesL found = c.within;
    if constexpr (SIDE == Side::ABOVE) found &= c.number > q.number;
    if constexpr (SIDE == Side::BELOW) found &= c.number < q.number;
    if constexpr (SIDE == Side::OTHER) found &= c.number != q.number;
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

// The particles sorted by cell on a grid of the positions `pos`, and the
// rows found on it: each particle's partners within rl (minimum images of
// `cell`), in increasing order of their numbers. Up to CELL_GRID.oneSweepLimit
// particles the rows are gathered in one sweep over the particles on all
// threads, each block of particles writing its rows one after the other into
// a buffer of its own, and copied into place once their lengths give the row
// starts. Larger systems write the rows in place without a buffer of their
// own (which would hold the whole list a second time): a list in one part
// whose particle numbers follow the cells finds its rows in the order of
// the numbers, each straight after the one before; any other counts the
// partners and fills the rows in two separate sweeps.
class CellRows {
public:
    CellRows(const double* pos, const MinimumImage& cell, double rl) : pos_(pos), cell_(cell), rl2_(rl * rl), rl_(rl) {}

    // Sets up the grid and sorts the particles into it; false (nothing
    // done) when the grid cannot be used.
    bool prepare(bool report);

    // Number of partners of each particle i on SIDE into counts[i].
    template <Side SIDE>
    void count(int* counts) const;
    // The rows, at start[i] .. start[i + 1] - 1 of the 1-based `list`.
    template <Side SIDE>
    void fill(const int* start, int* list) const;

    // The one-sweep form: the partners of each particle i on SIDE, in
    // increasing order, into the block buffers, and their number into
    // counts[i].
    template <Side SIDE>
    void gather(int* counts, const char* failure) const;
    // Whether the particle numbers follow the cells closely enough for a
    // sweep in the order of the numbers to meet its candidates in the cache
    // (most particles lie in the cell of the particle numbered before them,
    // or in a neighbouring one).
    bool numberedAlongCells() const;
    // The half rows of a list found in the order of the particle numbers, each row written straight into place
    // as soon as the rows before it are: no count sweep and no buffer of
    // the list. Sets counts and start (the N + 1 starts of the rows); the
    // rows go to the 1-based `list`. False when the rows do not fit into
    // the room of the list: the counts and starts are whole then, the rows
    // are not.
    bool halfRowsInPlace(int* counts, int* start, int* list, const char* failure) const;
    // The rows gathered, at start[i] .. start[i + 1] - 1 of the 1-based
    // `list`.
    void place(const int* counts, const int* start, int* list) const;

private:
    // The runs of the stencil of the last cell swept (particles that follow
    // each other often share a cell), and the candidates they hold.
    struct Stencil {
        int cell = -1, count = 0, candidates = 0;
        Run runs[MAX_RUNS];
    };
    void stencilOf(int i, Stencil& st) const;
    // (Only the runs for which keep(run) holds.)
    template <class Visit, class Keep = bool (*)(const Run&)>
    void sweep(int i, Stencil& st, Visit&& visit, Keep&& keep = everyRun) const;
    static bool everyRun(const Run&) { return true; }
    // body(i, stencil) for every particle, on all threads, in the order of
    // the cells, so particles that follow each other share their stencil and
    // their candidates.
    template <class Body>
    void inCellOrder(Body&& body) const;
    // row(i, stencil, to) for every particle i, on all threads, in the order
    // of the cells: it writes i's rows to `to`, which has room for
    // perCandidate entries per candidate of the stencil, and returns how
    // many it wrote; a block's rows follow each other in its buffer.
    template <class Row>
    void gatherBlocks(int perCandidate, const char* failure, Row&& row) const;
    // The partners of i on SIDE into `row`, ascending; how many. (Only in
    // the runs for which keep(run) holds.)
    template <Side SIDE, class Keep = bool (*)(const Run&)>
    int rowOf(int i, Stencil& st, int* row, Keep&& keep = everyRun) const;
    // The runs that may hold a partner on SIDE of i (all but for ABOVE).
    template <Side SIDE>
    static auto runsFor(int i) {
        return [=](const Run& run) { return SIDE != Side::ABOVE || run.high > i; };
    }
    // The tests of the block of candidates at slot k0 of the sorted arrays.
    template <Side SIDE>
    unsigned partnersAt(const Query& q, int k0, int left) const {
        return partnersOfBlock<SIDE>(q, fx_ + k0, fy_ + k0, fz_ + k0, order_ + k0, left);
    }
    // The particles of the slots k0 .. k0 + LANES - 1.
    LanesI laneSlots(int k0) const {
        LanesI w;
        std::memcpy(&w, order_ + k0, sizeof w);
        return w;
    }

    const double* pos_;
    MinimumImage cell_;
    double rl2_, rl_;
    Grid g_{};
    // The positions folded into the box, in the order of the cells (in the
    // list's working memory).
    double* fx_ = nullptr;
    double* fy_ = nullptr;
    double* fz_ = nullptr;
    // The particles in the order of the cells.
    const int* order_ = nullptr;
    // For each cell, the smallest and the largest particle number of the
    // cells within `reach` of it along a (the runs around it hold no others).
    std::vector<int> windowLow_, windowHigh_;
    void holdWindows();
    // The windows of the rows of cells along a firstRow .. lastRow.
    void numberWindows(int firstRow, int lastRow);
};

// A counting sort on all threads: the items of `parts` (items first..last
// of part p: range(p, first, last)) by their key(item) in 0..keys-1 (the
// first look at each item asks firstKey(item), which may work it out and
// keep it for key(item)). `start`
// (keys + 1 entries) gets the first slot of each key, and place(p, item,
// slot) is called once for each item, on the thread of its part. The items
// of a key take their slots in the order of the parts and, within a part,
// of their numbers: as one thread taking them all in order would. `fill`
// (working memory) holds the next slot of every key for every part.
template <class Range, class FirstKey, class Key, class Place>
void sortByKey(int parts, Range&& range, int keys, int* start, std::vector<int>& fill, FirstKey&& firstKey, Key&& key,
               Place&& place) {
    const size_t width = static_cast<size_t>(keys);
    try {
        fill.resize(static_cast<size_t>(parts) * width);
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error allocate c_p and p_p in cell_update_list.");
    }
    FOR_BLOCKS(parts, [&](int p) {
        int* counts = fill.data() + static_cast<size_t>(p) * width;
        std::fill_n(counts, keys, 0);
        int first = 0, last = -1;
        range(p, first, last);
        for (int i = first; i <= last; ++i) ++counts[firstKey(i)];
    });
    // Each key's total, its first slot, and each part's first slot in it;
    // the keys in spans on the threads, the spans' first slots in between.
    const Parts spans = PARTICLE_PARTS(0, keys - 1, 1e-9 * parts);
    std::vector<int> spanTotal(static_cast<size_t>(spans.count) + 1, 0);
    FOR_PARTS(spans, [&](int s) {
        int total = 0;
        for (int c = spans.begin(s); c <= spans.end(s); ++c)
            for (int p = 0; p < parts; ++p) total += fill[static_cast<size_t>(p) * width + static_cast<size_t>(c)];
        spanTotal[static_cast<size_t>(s) + 1] = total;
    });
    for (int s = 0; s < spans.count; ++s) spanTotal[static_cast<size_t>(s) + 1] += spanTotal[static_cast<size_t>(s)];
    start[keys] = spanTotal[static_cast<size_t>(spans.count)];
    FOR_PARTS(spans, [&](int s) {
        int slot = spanTotal[static_cast<size_t>(s)];
        for (int c = spans.begin(s); c <= spans.end(s); ++c) {
            start[c] = slot;
            for (int p = 0; p < parts; ++p) {
                int& f = fill[static_cast<size_t>(p) * width + static_cast<size_t>(c)];
                const int count = f;
                f = slot;
                slot += count;
            }
        }
    });
    FOR_BLOCKS(parts, [&](int p) {
        int* next = fill.data() + static_cast<size_t>(p) * width;
        int first = 0, last = -1;
        range(p, first, last);
        for (int i = first; i <= last; ++i) place(p, i, next[key(i)]++);
    });
}

bool CellRows::prepare(bool report) {
    const int n = G.N_PARTICLES;
    if (!makeGrid(g_, cell_, pos_, rl_, report)) return false;
    auto& grid = G.CELL_GRID;
    const int cells = g_.count[0] * g_.count[1] * g_.count[2];
    grid.count = {g_.count[0], g_.count[1], g_.count[2]};
    try {
        grid.CELL_START.assign(static_cast<size_t>(cells) + 1, 0);
        grid.CELL_OF.resize(static_cast<size_t>(n) + 1);
        grid.SLOT_OF.resize(static_cast<size_t>(n) + 1);
        grid.CELL_ORDER.assign(static_cast<size_t>(n) + SLOT_PADDING, 0);
        const size_t each = static_cast<size_t>(n) + 1 + SLOT_PADDING;
        if (G.LIST_SCRATCH.size() < 4 * each) G.LIST_SCRATCH.resize(4 * each);
        fx_ = G.LIST_SCRATCH.data(), fy_ = fx_ + each, fz_ = fy_ + each;
        // The padding slots are read by the blocks that run past a run's end.
        for (double* row : {fx_, fy_, fz_}) std::fill(row + n, row + each, 0.0);
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error allocate c_p and p_p in cell_update_list.");
    }
    int* cellStart = grid.CELL_START.data();
    int* cellOf = grid.CELL_OF.data();
    int* slotOf = grid.SLOT_OF.data();
    int* order = grid.CELL_ORDER.data();
    order_ = order;
    double* fx = fx_;
    double* fy = fy_;
    double* fz = fz_;
    // The cell of every particle, and the particles of each cell placed in
    // increasing order of their numbers (so each cell's run is sorted), with
    // their positions folded into the box; then the number windows of the
    // rows of cells along a (each row on its own).
    const Parts parts = PARTICLE_PARTS(1, n, 2e-8);
    sortByKey(
        parts.count, [&](int p, int& first, int& last) { first = parts.begin(p), last = parts.end(p); }, cells,
        cellStart, grid.fill,
        [&](int i) {
            double f[3];
            return cellOf[i] = locate(g_, cell_, pos_ + 3 * i, f);
        },
        [&](int i) { return cellOf[i]; },
        [&](int, int i, int slot) {
            order[slot] = i;
            slotOf[i] = slot;
            double f[3];
            locate(g_, cell_, pos_ + 3 * i, f);
            fx[slot] = f[0], fy[slot] = f[1], fz[slot] = f[2];
        });
    holdWindows();
    const Blocks rows{0, cells / g_.count[0] - 1, 64};
    FOR_BLOCKS(rows.count(), [&](int b) { numberWindows(rows.begin(b), rows.end(b)); });
    return true;
}

void CellRows::holdWindows() {
    const size_t cells = static_cast<size_t>(g_.count[0]) * static_cast<size_t>(g_.count[1]) * static_cast<size_t>(g_.count[2]);
    try {
        windowLow_.assign(cells, INT_MAX);
        windowHigh_.assign(cells, 0);
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error allocate c_p and p_p in cell_update_list.");
    }
}

void CellRows::numberWindows(int firstRow, int lastRow) {
    const int nx = g_.count[0];
    const int* cellStart = G.CELL_GRID.CELL_START.data();
    for (int row = firstRow * nx; row <= lastRow * nx; row += nx)
        for (int x = 0; x < nx; ++x) {
            // Each cell holds its particles in increasing order.
            const int c = row + x;
            if (cellStart[c] == cellStart[c + 1]) continue;
            const int first = order_[cellStart[c]], last = order_[cellStart[c + 1] - 1];
            for (int d = -g_.reach; d <= g_.reach; ++d) {
                int w = x + d;
                if (w < 0 || w >= nx) {
                    if (!g_.periodic[0]) continue;
                    w = (w + nx) % nx;
                }
                int& lo = windowLow_[static_cast<size_t>(row + w)];
                int& hi = windowHigh_[static_cast<size_t>(row + w)];
                lo = std::min(lo, first), hi = std::max(hi, last);
            }
        }
}

void CellRows::stencilOf(int i, Stencil& st) const {
    const auto& grid = G.CELL_GRID;
    const int cell = grid.CELL_OF[static_cast<size_t>(i)];
    if (cell == st.cell) return;
    st.cell = cell;
    st.count = runsAround(g_, grid.CELL_START.data(), windowLow_.data(), windowHigh_.data(), cell, st.runs,
                          st.candidates);
}

// visit(query, k0, left) for every block of candidates of the stencil of
// particle i (slots k0 .. k0 + LANES - 1 of the sorted arrays, `left` of
// them in the run).
template <class Visit, class Keep>
inline __attribute__((always_inline)) void CellRows::sweep(int i, Stencil& st, Visit&& visit, Keep&& keep) const {
    const double* fx = fx_;
    const double* fy = fy_;
    const double* fz = fz_;
    const int s = G.CELL_GRID.SLOT_OF[static_cast<size_t>(i)];
    stencilOf(i, st);
    for (int r = 0; r < st.count; ++r) {
        const Run& run = st.runs[r];
        if (!keep(run)) continue;
        const Query q = queryAt(fx[s] - run.sx, fy[s] - run.sy, fz[s] - run.sz, rl2_, i);
        for (int k0 = run.begin; k0 < run.end; k0 += LANES) visit(q, k0, run.end - k0);
    }
}

template <class Body>
void CellRows::inCellOrder(Body&& body) const {
    const int* order = order_;
    const Blocks blocks{0, G.N_PARTICLES - 1, LIST_BLOCK};
    FOR_BLOCKS(blocks.count(), [&](int b) {
        Stencil st;
        for (int slot = blocks.begin(b); slot <= blocks.end(b); ++slot) body(order[slot], st);
    });
}

template <Side SIDE>
void CellRows::count(int* counts) const {
    inCellOrder([&](int i, Stencil& st) {
        int found = 0;
        sweep(i, st, [&](const Query& q, int k0, int left) { found += std::popcount(partnersAt<SIDE>(q, k0, left)); },
              runsFor<SIDE>(i));
        counts[i] = found;
    });
}

template <Side SIDE, class Keep>
inline __attribute__((always_inline)) int CellRows::rowOf(int i, Stencil& st, int* row, Keep&& keep) const {
    int found = 0;
    sweep(i, st, [&](const Query& q, int k0, int left) {
        found += compressStore(row + found, laneSlots(k0), partnersAt<SIDE>(q, k0, left));
    }, keep);
    sortRow(row, found);
    return found;
}

template <Side SIDE>
void CellRows::fill(const int* start, int* list) const {
    inCellOrder([&](int i, Stencil& st) { rowOf<SIDE>(i, st, list + start[i], runsFor<SIDE>(i)); });
}

template <class Row>
void CellRows::gatherBlocks(int perCandidate, const char* failure, Row&& row) const {
    const int* order = order_;
    const Blocks blocks{0, G.N_PARTICLES - 1, LIST_BLOCK};
    auto& buffers = G.CELL_GRID.blockRows;
    try {
        if (buffers.size() < static_cast<size_t>(blocks.count())) buffers.resize(static_cast<size_t>(blocks.count()));
    } catch (const std::bad_alloc&) {
        ERR_MSG(failure);
    }
    FOR_BLOCKS(blocks.count(), [&](int b) {
        InteractionState::RowBuffer& buffer = buffers[static_cast<size_t>(b)];
        Stencil st;
        size_t used = 0;
        for (int slot = blocks.begin(b); slot <= blocks.end(b); ++slot) {
            const int i = order[slot];
            stencilOf(i, st);
            const size_t need = used + static_cast<size_t>(perCandidate) * static_cast<size_t>(st.candidates);
            growRowBuffer(buffer, used, need, failure);
            used += static_cast<size_t>(row(i, st, buffer.data.get() + used));
        }
    });
}

template <Side SIDE>
void CellRows::gather(int* counts, const char* failure) const {
    gatherBlocks(1, failure,
                 [&](int i, Stencil& st, int* row) { return counts[i] = rowOf<SIDE>(i, st, row, runsFor<SIDE>(i)); });
}

bool CellRows::numberedAlongCells() const {
    const int n = G.N_PARTICLES;
    const int* cellOf = G.CELL_GRID.CELL_OF.data();
    const int count[3] = {g_.count[0], g_.count[1], g_.count[2]};
    // Every eighth particle against the one before it.
    int near = 0, seen = 0;
    for (int i = 2; i <= n; i += 8, ++seen) {
        int a = cellOf[i - 1], b = cellOf[i];
        bool close = true;
        for (int k = 0; k < 3; ++k) {
            const int d = std::abs(a % count[k] - b % count[k]);
            close = close && (d <= 1 || (g_.periodic[k] && d == count[k] - 1));
            a /= count[k], b /= count[k];
        }
        near += close;
    }
    return 2 * near >= seen;
}

bool CellRows::halfRowsInPlace(int* counts, int* start, int* list, const char* failure) const {
    const int n = G.N_PARTICLES;
    const long long capacity = G.LIST_CAPACITY;
    // Room for a row that may pass the room of the list.
    auto& spare = G.CELL_GRID.blockRows;
    try {
        spare.resize(1);
    } catch (const std::bad_alloc&) {
        ERR_MSG(failure);
    }
    const auto roomFor = [&](int entries) {
        InteractionState::RowBuffer& b = spare[0];
        if (b.room < static_cast<size_t>(entries)) {
            try {
                b.data = std::make_unique_for_overwrite<int[]>(static_cast<size_t>(entries));
                b.room = static_cast<size_t>(entries);
            } catch (const std::bad_alloc&) {
                ERR_MSG(failure);
            }
        }
        return b.data.get();
    };
    // The stencils of the last two cells met: particles numbered one after
    // the other often go back and forth between two cells.
    Stencil stencils[2];
    int last = 0;
    const int* cellOf = G.CELL_GRID.CELL_OF.data();
    long long end = 1;
    bool fits = true;
    for (int i = 1; i <= n; ++i) {
        if (stencils[last].cell != cellOf[i]) last = 1 - last;
        Stencil& st = stencils[last];
        stencilOf(i, st);
        // A row has at most as many entries as its candidates.
        const bool inPlace = fits && end - 1 + st.candidates <= capacity;
        int* row = inPlace ? list + end : roomFor(st.candidates);
        const int found = rowOf<Side::ABOVE>(i, st, row, runsFor<Side::ABOVE>(i));
        start[i] = static_cast<int>(end);
        counts[i] = found;
        end += found;
        if (end > INT_MAX - 2) ERR_MSG(failure);
        // Once a row passes the room, only the counts go on.
        fits = fits && end - 1 <= capacity;
        if (fits && !inPlace) std::copy_n(row, found, list + start[i]);
    }
    start[n + 1] = static_cast<int>(end);
    return fits;
}

void CellRows::place(const int* counts, const int* start, int* list) const {
    const int* order = order_;
    const Blocks blocks{0, G.N_PARTICLES - 1, LIST_BLOCK};
    const auto& buffers = G.CELL_GRID.blockRows;
    FOR_BLOCKS(blocks.count(), [&](int b) {
        const int* from = buffers[static_cast<size_t>(b)].data.get();
        for (int slot = blocks.begin(b); slot <= blocks.end(b); ++slot) {
            const int i = order[slot];
            std::copy_n(from, counts[i], list + start[i]);
            from += counts[i];
        }
    });
}

// Whether a build of the current particles gathers its rows in one sweep;
// the buffers of a larger system are let go.
bool oneSweep() {
    if (G.N_PARTICLES <= G.CELL_GRID.oneSweepLimit) return true;
    std::vector<InteractionState::RowBuffer>().swap(G.CELL_GRID.blockRows);
    return false;
}

// Row starts from the row lengths: start[1] = 1, start[i + 1] = start[i] + counts[i].
long long rowStarts(const int* counts, int* start, const char* failure) {
    const int n = G.N_PARTICLES;
    long long end = 1;
    for (int i = 1; i <= n; ++i) {
        start[i] = static_cast<int>(end);
        end += counts[i];
        if (end > INT_MAX - 2) ERR_MSG(failure);
    }
    start[n + 1] = static_cast<int>(end);
    return end - 1;
}

// The room the list would reach by growing during a build that fills its
// pairs in the order of the rows: each time a pair would pass the room, it
// grows by a factor estimated from the share of particles still to come (at
// least 20 %, at most five-fold). `start` holds the starts of the rows, so
// start[i + 1] - 1 is the number of pairs of rows 1..i.
void growForRows(const int* start) {
    const int first = 1, last = G.N_PARTICLES;
    const long long total = last >= 1 ? start[last + 1] - 1 : 0;
    long long capacity = G.LIST_CAPACITY;
    bool grown = false;
    while (total > capacity) {
        // The row that holds pair capacity + 1: the last row starting at or
        // before it.
        const int i = static_cast<int>(std::upper_bound(start + 1, start + last + 1, capacity + 1) - start) - 1;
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

// The end of a build of the pair kinds' list of `pairs` pairs.
void finishBuild(long long pairs) {
    setParts(true);
    clearDisplacements();
    G.LIST_BUILT_FOR = G.N_PARTICLES;
    CONSOLE_LINE(FreeLine().text("List updating complite. nlist=").i32(pairs));
}

// The list of the pair kinds on the cell grid; false when the grid cannot
// be used.
bool buildOnCells() {
    const char* failure = "Error allocate list in cell_update_list.";
    const double rl = listRadius();
    const MinimumImage cell = MinimumImage::fromState();
    ensureListStorage(failure);
    CellRows rows(G.POSITIONS.data(), cell, rl);
    if (!rows.prepare(true)) return false;
    const int n = G.N_PARTICLES;
    setParts();
    auto& grid = G.CELL_GRID;
    try {
        grid.rowCount.resize(static_cast<size_t>(n) + 1);
    } catch (const std::bad_alloc&) {
        ERR_MSG(failure);
    }
    int* counts = grid.rowCount.data();
    int* start = G.LIST_START.data();
    // (One thread: the rows straight into place. A list that has to grow
    // is filled again in the grown room.)
    if (G.LIST_PARTS.size() == 2 && n > grid.oneSweepLimit && rows.numberedAlongCells()) {
        if (!rows.halfRowsInPlace(counts, start, G.NEIGHBOUR_LIST.get(), failure)) {
            growForRows(start);
            rows.fill<Side::ABOVE>(start, G.NEIGHBOUR_LIST.get());
        }
        finishBuild(start[n + 1] - 1LL);
        return true;
    }
    const bool gathered = oneSweep();
    if (gathered) rows.gather<Side::ABOVE>(counts, failure);
    else rows.count<Side::ABOVE>(counts);
    const long long pairs = rowStarts(counts, start, failure);
    growForRows(start);
    if (gathered) rows.place(counts, start, G.NEIGHBOUR_LIST.get());
    else rows.fill<Side::ABOVE>(start, G.NEIGHBOUR_LIST.get());
    finishBuild(pairs);
    return true;
}

// Builds the list by the method the particle count calls for.
void rebuild() {
    G.LIST_BUILD_COUNT += 1;
    if (LIST_FITS_CELLS(listRadius())) {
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

namespace {

// The skin of a list built out to RLIST * cutoff, less a margin that covers
// the rounding of summed moves.
double skinWithMargin(double cutoff) { return (cutoff * G.RLIST - cutoff) * (1.0 - 1e-9); }

// The skin test of a list built for `cutoff` (LIST_REBUILD); returns the
// largest moves it used (none when it failed for want of particles or
// displacements).
std::optional<LargestMoves> skinTest(double cutoff) {
    const int n = G.N_PARTICLES;
    if (n < 1 || G.LIST_DISP_X.size() < static_cast<size_t>(n) + 1) {
        G.LIST_REBUILD = true;
        return std::nullopt;
    }
    // The two largest distances moved since the last build: no two
    // particles have come closer by more than their sum, so while it stays
    // within the skin every pair inside the cut-off is in the list. The
    // margin covers the rounding of the summed moves.
    LargestMoves moves;
    if (G.LIST_KNOWN_MOVES.has_value()) {
        moves = *G.LIST_KNOWN_MOVES;
        G.LIST_KNOWN_MOVES.reset();
    } else {
        const Parts blocks = PARTICLE_PARTS(1, n);
        std::vector<LargestMoves> largest(static_cast<size_t>(blocks.count));
        FOR_PARTS(blocks, [&](int b) {
            LargestMoves& m = largest[static_cast<size_t>(b)];
            for (int i = blocks.begin(b); i <= blocks.end(b); ++i) m.take(LIST_MOVE(static_cast<size_t>(i)));
        });
        for (const auto& m : largest) moves.take(m);
    }
    G.LIST_REBUILD = moves.notNumber || !(moves.d1 + moves.d2 <= skinWithMargin(cutoff));
    return moves;
}

// When more than this share of the particles (one in FAR_SHARE, or FAR_FLOOR
// in a small system) moved more than half the skin, the list is rebuilt
// without looking at their pairs: the look would cost about as much as a
// build.
constexpr int FAR_SHARE = 32;
constexpr int FAR_FLOOR = 128;

// The particles that moved farther than `limit` since the last build, sorted
// into cells at least width / REACH wide across each direction of the cell
// (slabs of the reduced coordinates, cut like those of the list build), so
// any two of them whose minimum image is shorter than `width` lie at most
// REACH cells apart along each direction: the reduced coordinate along k of
// a displacement d is inv_k . d, at most |inv_k| |d| < |inv_k| width, which
// is REACH slabs, and a minimum image differs from the plain difference of
// the folded positions by whole periods. A periodic direction has either a
// single cell or at least 2 REACH + 1 (so the cells within REACH on both
// sides are distinct). The cells live in the list's working memory (the
// cell grid of the builds), which no build needs between builds.
class MovedCells {
public:
    static constexpr int REACH = 2;
    MovedCells(const MinimumImage& cell, double width) : cell_(cell), width_(width) {
        for (int k = 0; k < 3; ++k) grid_.count[k] = 1, grid_.periodic[k] = cell.periodic[k];
        grid_.reach = REACH;
    }
    // `far` := how many particles moved farther than `half`; unless that
    // is none or more than `most`, sorts those that moved farther than
    // `limit` (at most `half`) into the cells. False when a position is not
    // a finite number.
    bool sort(double limit, double half, size_t most, size_t& far);
    // close(i, j) (i < j) for every pair of a particle that moved more than
    // `half` (of sort) and another particle within REACH cells of it whose
    // move is longer than skin - (the move of the first) and differs from
    // it by more than the skin, on all threads (each pair once); true as
    // soon as one of them returns true.
    template <class Close>
    bool anyPair(double skin, Close&& close) const;

private:
    MinimumImage cell_;
    double width_;
    Grid grid_{};  // count, lower and scale of the cells (REACH cells per width)
    double span_[3] = {};
    double half2_ = 0.0;  // the squared bound of the far moves
    int m_ = 0;
    const int* start_ = nullptr;  // the particles of cell c at slots start_[c] .. start_[c + 1] - 1
    const int* slot_ = nullptr;   // the particles in the order of the cells
    // The displacement of the particle of each slot.
    const double *dx_ = nullptr, *dy_ = nullptr, *dz_ = nullptr;

    int cellAt(const double* r) const {
        double folded[3];
        return locate(grid_, cell_, r, folded);
    }
    void setCounts(long long most);
    // The distinct cells within REACH of index x along direction k, as
    // contiguous pieces [first, last].
    int around(int k, int x, int first[3], int last[3]) const {
        if (grid_.count[k] == 1) return first[0] = last[0] = 0, 1;
        Piece pieces[3];
        const int n = piecesAround(x, REACH, grid_.count[k], grid_.periodic[k], pieces);
        for (int q = 0; q < n; ++q) first[q] = pieces[q].first, last[q] = pieces[q].last;
        return n;
    }
};

void MovedCells::setCounts(long long most) {
    for (int k = 0; k < 3; ++k) {
        // The slab one unit of this reduced coordinate spans, in cell widths.
        const double* row = cell_.inv + 3 * k;
        const double across = REACH * span_[k] / std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]) / width_;
        grid_.count[k] = across >= 1e6 ? 1000000 : std::max(1, static_cast<int>(across));
        if (cell_.periodic[k] && grid_.count[k] < 2 * REACH + 1) grid_.count[k] = 1;
    }
    // Larger cells hold the same pairs: no more cells than twice the particles.
    while (static_cast<long long>(grid_.count[0]) * grid_.count[1] * grid_.count[2] > most) {
        int k = 0;
        for (int d = 1; d < 3; ++d)
            if (grid_.count[d] > grid_.count[k]) k = d;
        grid_.count[k] /= 2;
        if (cell_.periodic[k] && grid_.count[k] < 2 * REACH + 1) grid_.count[k] = 1;
    }
    for (int k = 0; k < 3; ++k) grid_.scale[k] = span_[k] > 0.0 ? grid_.count[k] / span_[k] : 0.0;
}

bool MovedCells::sort(double limit, double half, size_t most, size_t& far) {
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
    auto& grid = G.CELL_GRID;
    const size_t each = static_cast<size_t>(n) + 1 + SLOT_PADDING;
    try {
        grid.CELL_OF.resize(static_cast<size_t>(n) + 1);
        grid.SLOT_OF.resize(static_cast<size_t>(n) + 1);
        grid.CELL_ORDER.resize(static_cast<size_t>(n) + SLOT_PADDING);
        if (G.LIST_SCRATCH.size() < 3 * each) G.LIST_SCRATCH.resize(3 * each);
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error allocate c_p and p_p in cell_update_list.");
    }
    // The extent of the particles along the open directions.
    for (int k = 0; k < 3; ++k) grid_.lower[k] = 0.0, span_[k] = cell_.L[k];
    if (!(cell_.periodic[0] && cell_.periodic[1] && cell_.periodic[2])) {
        double lo[3], hi[3];
        reducedExtents(cell_, pos, lo, hi);
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(lo[k]) || !std::isfinite(hi[k])) return false;
            if (!cell_.periodic[k]) grid_.lower[k] = lo[k], span_[k] = hi[k] - lo[k];
        }
    }
    setCounts(std::max(125LL, 2LL * n));
    // The squared moves are compared with squares a little below those of
    // the bounds, so no particle whose rounded move passes a bound is left
    // out (a few more at the bounds do no harm).
    const double limit2 = limit < 0.0 ? -1.0 : limit * limit * (1.0 - 1e-12);
    const double half2 = half * half * (1.0 - 1e-12);
    half2_ = half2;
    const double *x = G.LIST_DISP_X.data(), *y = G.LIST_DISP_Y.data(), *z = G.LIST_DISP_Z.data();
    // Each part lists its particles that moved far enough, in increasing
    // order, with their cells, from its own first particle on (CELL_OF and
    // SLOT_OF).
    int* who = grid.CELL_OF.data();
    int* cellOf = grid.SLOT_OF.data();
    const Parts parts = PARTICLE_PARTS(1, n, 4e-9);
    std::vector<int> moved(static_cast<size_t>(parts.count)), fars(static_cast<size_t>(parts.count));
    std::atomic<bool> finite{true};
    FOR_PARTS(parts, [&](int b) {
        int at = parts.begin(b), f = 0;
        for (int i = parts.begin(b); i <= parts.end(b); ++i) {
            const double q = x[i] * x[i] + y[i] * y[i] + z[i] * z[i];
            if (q <= limit2) continue;
            f += !(q <= half2);
            const double* r = pos + 3 * static_cast<size_t>(i);
            if (!std::isfinite(r[0]) || !std::isfinite(r[1]) || !std::isfinite(r[2])) finite = false;
            who[at] = i;
            cellOf[at++] = cellAt(r);
        }
        moved[static_cast<size_t>(b)] = at - parts.begin(b);
        fars[static_cast<size_t>(b)] = f;
    });
    far = 0;
    for (int f : fars) far += static_cast<size_t>(f);
    if (!finite) return false;
    if (far == 0 || far > most) return true;
    const int cells = grid_.count[0] * grid_.count[1] * grid_.count[2];
    try {
        grid.CELL_START.assign(static_cast<size_t>(cells) + 1, 0);
    } catch (const std::bad_alloc&) {
        ERR_MSG("Error allocate c_p and p_p in cell_update_list.");
    }
    // (Few particles: sorted on this thread.)
    int* start = grid.CELL_START.data();
    m_ = 0;
    for (int b = 0; b < parts.count; ++b) {
        const int from = parts.begin(b);
        m_ += moved[static_cast<size_t>(b)];
        for (int a = from; a < from + moved[static_cast<size_t>(b)]; ++a) ++start[cellOf[a] + 1];
    }
    for (int c = 0; c < cells; ++c) start[c + 1] += start[c];
    int* slot = grid.CELL_ORDER.data();
    double* dx = G.LIST_SCRATCH.data();
    double *dy = dx + each, *dz = dy + each;
    for (int b = 0; b < parts.count; ++b) {
        const int from = parts.begin(b);
        for (int a = from; a < from + moved[static_cast<size_t>(b)]; ++a) {
            const int e = start[cellOf[a]]++;
            const size_t i = static_cast<size_t>(who[a]);
            slot[e] = who[a];
            dx[e] = x[i], dy[e] = y[i], dz[e] = z[i];
        }
    }
    // The fills moved every start one cell on.
    for (int c = cells; c > 0; --c) start[c] = start[c - 1];
    start[0] = 0;
    // The blocks that run past the last slot read padding.
    for (double* row : {dx, dy, dz}) std::fill(row + m_, row + m_ + SLOT_PADDING, 0.0);
    start_ = start, slot_ = slot, dx_ = dx, dy_ = dy, dz_ = dz;
    return true;
}

template <class Close>
bool MovedCells::anyPair(double skin, Close&& close) const {
    // (A particle's look takes microseconds: blocks of a few give every
    // thread a share of a few hundred.)
    const Blocks blocks{0, m_ - 1, 16};
    std::atomic<bool> found{false};
    const double skin2 = skin * skin;
    FOR_BLOCKS(blocks.count(), [&](int b) {
        for (int a = blocks.begin(b); a <= blocks.end(b) && !found.load(std::memory_order_relaxed); ++a) {
            const double qa = dx_[a] * dx_[a] + dy_[a] * dy_[a] + dz_[a] * dz_[a];
            if (qa <= half2_) continue;
            const int i = slot_[a];
            // Partners must have moved more than skin - (the move of i).
            const double rest = skin - std::sqrt(qa);
            const double need2 = rest <= 0.0 ? -1.0 : rest * rest * (1.0 - 1e-12);
            const LanesD need = need2 - LanesD{}, far = half2_ - LanesD{}, wide = skin2 - LanesD{};
            const LanesD ix = dx_[a] - LanesD{}, iy = dy_[a] - LanesD{}, iz = dz_[a] - LanesD{};
            const int c = cellAt(G.POSITIONS.data() + 3 * static_cast<size_t>(i));
            const int x = c % grid_.count[0], y = (c / grid_.count[0]) % grid_.count[1], z = c / (grid_.count[0] * grid_.count[1]);
            int x0[3], x1[3], y0[3], y1[3], z0[3], z1[3];
            const int nx = around(0, x, x0, x1), ny = around(1, y, y0, y1), nz = around(2, z, z0, z1);
            for (int p = 0; p < nz; ++p)
                for (int zc = z0[p]; zc <= z1[p]; ++zc)
                    for (int q = 0; q < ny; ++q)
                        for (int yc = y0[q]; yc <= y1[q]; ++yc)
                            for (int r = 0; r < nx; ++r) {
                                const int row = grid_.count[0] * (yc + grid_.count[1] * zc);
                                const int end = start_[row + x1[r] + 1];
                                for (int e0 = start_[row + x0[r]]; e0 < end; e0 += LANES) {
                                    LanesD jx, jy, jz;
                                    std::memcpy(&jx, dx_ + e0, sizeof jx);
                                    std::memcpy(&jy, dy_ + e0, sizeof jy);
                                    std::memcpy(&jz, dz_ + e0, sizeof jz);
                                    const LanesD qj = jx * jx + jy * jy + jz * jz;
                                    const LanesD ex = jx - ix, ey = jy - iy, ez = jz - iz;
                                    // A partner that moved more than half the
                                    // skin too is met from the slot that comes
                                    // first.
                                    const LanesL e = laneNumbers() + static_cast<long long>(e0);
                                    const LanesL keep = (e < static_cast<long long>(end)) & (qj > need) &
                                                        ((ex * ex + ey * ey + ez * ez) > wide) &
                                                        ((qj <= far) | (e > static_cast<long long>(a)));
                                    for (unsigned bits = laneBits(keep); bits != 0; bits &= bits - 1) {
                                        const int j = slot_[e0 + std::countr_zero(bits)];
                                        if (close(std::min(i, j), std::max(i, j))) {
                                            found.store(true, std::memory_order_relaxed);
                                            return;
                                        }
                                    }
                                }
                            }
        }
    });
    return found.load();
}

// Whether j is in the row of i.
bool listed(int i, int j) {
    const int* list = G.NEIGHBOUR_LIST.get();
    const int* first = list + G.LIST_START[static_cast<size_t>(i)];
    const int* last = list + G.LIST_START[static_cast<size_t>(i) + 1];
    return std::binary_search(first, last, j);
}

// Whether the list built out to RLIST * cutoff (each pair i < j in the row
// of i, whether the rows are half or full) may miss a pair inside the
// cut-off, when the skin test has failed with the largest moves `moves`.
// A pair missing from the list was at least RLIST * cutoff apart at the
// build; two particles whose displacements since then differ by no more
// than the skin have come no closer than the skin, so such a pair is still
// outside the cut-off. The displacements of two particles differ by no more
// than the sum of their lengths: only the pairs whose moves add up to more
// than the skin are looked at, that is pairs of a particle that moved more
// than half the skin with a particle that moved more than skin - d1 (d1 the
// largest move). Such a pair is harmless when the two displacements differ
// by no more than the skin, when the pair lies outside the cut-off now (the
// loops leave it out then, whether it is listed or not), or when the list
// holds it. The pairs inside the cut-off are found on cells at least a
// cut-off wide, so the look costs about as much as there are particles that
// moved far.
bool pairMayBeMissing(const LargestMoves& moves, double cutoff) {
    const double skin = skinWithMargin(cutoff);
    // (A move past the whole skin is also what an invalidated list shows.)
    if (moves.notNumber || !(moves.d1 < skin)) return true;
    size_t far = 0;
    const double half = 0.5 * skin;
    const MinimumImage cell = MinimumImage::fromState();
    MovedCells cells(cell, cutoff * (1.0 + 1e-6));
    const size_t most = static_cast<size_t>(std::max(FAR_FLOOR, G.N_PARTICLES / FAR_SHARE));
    if (!cells.sort(std::min(skin - moves.d1, half), half, most, far) || far > most) return true;
    if (far == 0) return false;
    const double reach = cutoff * cutoff * (1.0 + 1e-9);
    const double* pos = G.POSITIONS.data();
    return cells.anyPair(skin, [&](int i, int j) {
        const size_t a = static_cast<size_t>(i), b = static_cast<size_t>(j);
        double dx = pos[3 * b] - pos[3 * a], dy = pos[3 * b + 1] - pos[3 * a + 1], dz = pos[3 * b + 2] - pos[3 * a + 2];
        if (cell.any) cell.apply(dx, dy, dz);
        if (dx * dx + dy * dy + dz * dz >= reach) return false;
        return !listed(i, j);
    });
}

}  // namespace

void CHECK_FOR_UPDATE() { skinTest(G.RCUT_MAX); }

void CHECK_LIST_FOR_UPDATE(double cutoff, bool holds) {
    const std::optional<LargestMoves> moves = skinTest(cutoff);
    if (!holds) G.LIST_REBUILD = true;
    else if (G.LIST_REBUILD && moves.has_value() && !pairMayBeMissing(*moves, cutoff)) G.LIST_REBUILD = false;
}

void KNOW_LIST_MOVES(const LargestMoves& moves) { G.LIST_KNOWN_MOVES = moves; }

void FORGET_LIST_MOVES() { G.LIST_KNOWN_MOVES.reset(); }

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
    if (!(listRadius() > 0.0)) {
        // No pair has a cut-off: every row is empty.
        ensureListStorage("Error allocate list in cell_update_list.");
        clearDisplacements();
        std::fill_n(G.LIST_START.begin() + 1, G.N_PARTICLES + 1, 1);
        setParts();
        G.LIST_BUILT_FOR = G.N_PARTICLES;
        return;
    }
    if (buildOnCells()) return;
    CONSOLE_LINE(" cell_update_list : fewer than 3 cells across a periodic direction, all pairs are tested");
    BUILD_LIST_ALL_PAIRS();
}

bool FULL_ROWS_ON_CELLS(bool includeSelf, const double* pos, const MinimumImage& cell, double rl, int* start,
                        const std::function<int*(long long entries)>& room) {
    if (!(rl > 0.0)) return false;
    CellRows rows(pos, cell, rl);
    if (!rows.prepare(false)) return false;
    const char* failure = "Error allocate list in cell_update_list.";
    auto& grid = G.CELL_GRID;
    try {
        grid.rowCount.resize(static_cast<size_t>(G.N_PARTICLES) + 1);
    } catch (const std::bad_alloc&) {
        ERR_MSG(failure);
    }
    const bool gathered = oneSweep();
    if (gathered && includeSelf) rows.gather<Side::ANY>(grid.rowCount.data(), failure);
    else if (gathered) rows.gather<Side::OTHER>(grid.rowCount.data(), failure);
    else if (includeSelf) rows.count<Side::ANY>(grid.rowCount.data());
    else rows.count<Side::OTHER>(grid.rowCount.data());
    const long long entries = rowStarts(grid.rowCount.data(), start, failure);
    int* list = room(entries);
    if (gathered) rows.place(grid.rowCount.data(), start, list);
    else if (includeSelf) rows.fill<Side::ANY>(start, list);
    else rows.fill<Side::OTHER>(start, list);
    return true;
}

void SORT_ASCENDING(int* a, int first, int last) {
    if (last > first) sortRow(a + first, last - first + 1);
}

void UPDATE_NEIGHBOUR_LIST() {
    REFRESH_LIST_CUTOFF();
    if (LIST_FITS_CELLS(listRadius())) {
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
