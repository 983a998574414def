// The builds of the neighbour list on the cell grid (cell_grid.h): the
// half rows of the pair kinds' list, and the full rows of the many-body
// kinds (FULL_ROWS_ON_CELLS).
#include "interactions/cell_grid.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/threads.h"
#include "interactions/list_rows.h"
#include "interactions/neighbour_list_internal.h"
#include "interactions/work_parts.h"

namespace zuro::ZURO_KERNELS {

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

namespace {

// Particles per block of the list loops.
constexpr int LIST_BLOCK = 128;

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
    CUT_LIST_PARTS(true);
    clearDisplacements();
    G.LIST_BUILT_FOR = G.N_PARTICLES;
    CONSOLE_LINE(FreeLine().text("List updating complite. nlist=").i32(pairs));
}

}  // namespace

bool buildOnCells() {
    const char* failure = "Error allocate list in cell_update_list.";
    const double rl = LIST_RADIUS();
    const MinimumImage cell = MinimumImage::fromState();
    ensureListStorage(failure);
    CellRows rows(G.POSITIONS.data(), cell, rl);
    if (!rows.prepare(true)) return false;
    const int n = G.N_PARTICLES;
    CUT_LIST_PARTS();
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

}  // namespace zuro::ZURO_KERNELS
