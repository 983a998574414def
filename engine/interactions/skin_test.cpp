// The skin test of the neighbour list, and where it fails the look for a
// pair missing from the list among the particles that moved far, on cells
// of their own (cell_grid.h).
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/cell_grid.h"
#include "interactions/kernel_copy.h"
#include "interactions/lanes.h"
#include "interactions/neighbour_list.h"
#include "interactions/neighbour_list_internal.h"

namespace zuro::ZURO_KERNELS {

namespace {

// The skin of a list built out to RLIST * cutoff, less a margin that covers
// the rounding of summed moves.
double skinWithMargin(double cutoff) { return (cutoff * G.RLIST - cutoff) * (1.0 - 1e-9); }

}  // namespace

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

namespace {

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
    bool placeGrid(int n, const double* pos);
    void fillCells(const Parts& parts, const std::vector<int>& moved);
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

// The scratch the sort writes, and the grid over the box (along the open
// directions over the particles' extent). False when a position is not a
// finite number.
bool MovedCells::placeGrid(int n, const double* pos) {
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
    return true;
}

bool MovedCells::sort(double limit, double half, size_t most, size_t& far) {
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
    auto& grid = G.CELL_GRID;
    if (!placeGrid(n, pos)) return false;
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
    fillCells(parts, moved);
    return true;
}

// The particles that moved (listed by each part, from its first particle
// on, in CELL_OF with their cells in SLOT_OF) sorted into the cells, with
// their displacements in the order of the slots.
void MovedCells::fillCells(const Parts& parts, const std::vector<int>& moved) {
    auto& grid = G.CELL_GRID;
    const int n = G.N_PARTICLES;
    const size_t each = static_cast<size_t>(n) + 1 + SLOT_PADDING;
    const int* who = grid.CELL_OF.data();
    const int* cellOf = grid.SLOT_OF.data();
    const double *x = G.LIST_DISP_X.data(), *y = G.LIST_DISP_Y.data(), *z = G.LIST_DISP_Z.data();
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

}  // namespace zuro::ZURO_KERNELS
