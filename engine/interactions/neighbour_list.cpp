#include "interactions/neighbour_list.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <new>
#include <string>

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

void buildAllPairs() {
    ensureListStorage("List too small");
    clearDisplacements();
    const MinimumImage cell = MinimumImage::fromState();
    if (cell.axisAligned) buildAllPairsT<true>(cell);
    else buildAllPairsT<false>(cell);
    G.LIST_BUILT_FOR = G.N_PARTICLES;
}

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

// Grows the list while a build is under way, by a factor estimated from the
// share of particles still to come (at least 20 %, at most five-fold), until
// `needed` entries fit.
int* growDuringBuild(int i, int count, long long needed) {
    const int first = 1, last = G.N_PARTICLES;
    double factor = 2.0;
    if (i != first) factor = static_cast<double>(last - first) / (i - first) + static_cast<double>(0.2f);
    factor = std::min(factor, 5.0);
    long long capacity = static_cast<long long>(G.LIST_CAPACITY * factor);
    capacity = std::max(capacity, needed + 1024);
    CONSOLE_LINE(FreeLine().text("Reallocate LIST. New max_list ").i32(capacity));
    reallocateList(capacity, count, "Error allocate list in cell_update_list.");
    return G.NEIGHBOUR_LIST.get();
}

// Sets up the grid; false when a periodic direction is narrower than three
// list radii (the cells around a particle would not be distinct).
bool makeGrid(Grid& g, const MinimumImage& cell, double rl) {
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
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

// accept[k] := particle who[k], at (rx, ry, rz)[k], is numbered above i and
// lies within the list radius of q. Kept free of branches and aliasing so the
// compiler can vectorise it.
inline void markPartners(int len, const double* __restrict rx, const double* __restrict ry,
                         const double* __restrict rz, const int* __restrict who, double qx, double qy, double qz,
                         double rl2, int i, unsigned char* __restrict accept) {
    for (int k = 0; k < len; ++k) {
        const double ex = rx[k] - qx, ey = ry[k] - qy, ez = rz[k] - qz;
        accept[k] = static_cast<unsigned char>((ex * ex + ey * ey + ez * ez < rl2) & (who[k] > i));
    }
}

// False when the grid cannot be used (see makeGrid); nothing is built then.
bool buildOnCells() {
    const int n = G.N_PARTICLES;
    const double rl = listRadius();
    const double rl2 = rl * rl;
    const MinimumImage cell = MinimumImage::fromState();
    const double* pos = G.POSITIONS.data();

    Grid g{};
    if (!makeGrid(g, cell, rl)) return false;
    ensureListStorage("Error allocate list in cell_update_list.");
    clearDisplacements();

    auto& grid = G.CELL_GRID;
    const int cells = g.count[0] * g.count[1] * g.count[2];
    grid.count = {g.count[0], g.count[1], g.count[2]};
    try {
        grid.CELL_START.assign(static_cast<size_t>(cells) + 1, 0);
        grid.CELL_OF.resize(static_cast<size_t>(n) + 1);
        grid.SLOT_OF.resize(static_cast<size_t>(n) + 1);
        grid.CELL_ORDER.resize(static_cast<size_t>(n));
        for (auto& v : grid.folded) v.resize(static_cast<size_t>(n));
        grid.fill.resize(static_cast<size_t>(cells));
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
    int largest = 0;
    for (int c = 0; c < cells; ++c) {
        largest = std::max(largest, cellStart[c + 1]);
        cellStart[c + 1] += cellStart[c];
    }
    std::copy_n(cellStart, cells, grid.fill.data());
    for (int i = 1; i <= n; ++i) {
        double f[3];
        locate(g, cell, pos + 3 * i, f);
        const int slot = grid.fill[static_cast<size_t>(cellOf[i])]++;
        order[slot] = i;
        slotOf[i] = slot;
        fx[slot] = f[0], fy[slot] = f[1], fz[slot] = f[2];
    }
    // Scratch for the accept flags of one run of cells.
    const size_t runMax = static_cast<size_t>(largest) * static_cast<size_t>(2 * g.reach + 1);
    if (grid.accept.size() < runMax) grid.accept.resize(runMax);
    unsigned char* accept = grid.accept.data();

    int* start = G.LIST_START.data();
    int* list = G.NEIGHBOUR_LIST.get();
    int count = 0;
    const int nx = g.count[0], ny = g.count[1], nz = g.count[2];
    for (int i = 1; i <= n; ++i) {
        start[i] = count + 1;
        const int slot = slotOf[i];
        const double xi = fx[slot], yi = fy[slot], zi = fz[slot];
        const int c = cellOf[i];
        const int cx = c % nx, cy = (c / nx) % ny, cz = c / (nx * ny);
        Piece px[3], py[3], pz[3];
        const int kx = piecesAround(cx, g.reach, nx, g.periodic[0], px);
        const int ky = piecesAround(cy, g.reach, ny, g.periodic[1], py);
        const int kz = piecesAround(cz, g.reach, nz, g.periodic[2], pz);
        for (int a = 0; a < kz; ++a)
            for (int z = pz[a].first; z <= pz[a].last; ++z)
                for (int b = 0; b < ky; ++b)
                    for (int y = py[b].first; y <= py[b].last; ++y)
                        for (int d = 0; d < kx; ++d) {
                            const int base = nx * (y + ny * z);
                            const int begin = cellStart[base + px[d].first];
                            const int end = cellStart[base + px[d].last + 1];
                            if (begin == end) continue;
                            // Partners come from the image of the cells across
                            // the box faces: i is moved by the opposite vector.
                            const int wx = px[d].wrap, wy = py[b].wrap, wz = pz[a].wrap;
                            double qx = xi, qy = yi, qz = zi;
                            if (wx | wy | wz) {
                                qx -= wx * g.period[0][0] + wy * g.period[1][0] + wz * g.period[2][0];
                                qy -= wx * g.period[0][1] + wy * g.period[1][1] + wz * g.period[2][1];
                                qz -= wx * g.period[0][2] + wy * g.period[1][2] + wz * g.period[2][2];
                            }
                            const int len = end - begin;
                            const double* rx = fx + begin;
                            const double* ry = fy + begin;
                            const double* rz = fz + begin;
                            const int* who = order + begin;
                            markPartners(len, rx, ry, rz, who, qx, qy, qz, rl2, i, accept);
                            if (static_cast<long long>(count) + len > G.LIST_CAPACITY)
                                list = growDuringBuild(i, count, static_cast<long long>(count) + len);
                            for (int k = 0; k < len; ++k) {
                                list[count + 1] = who[k];
                                count += accept[k];
                            }
                        }
        SORT_MAS(list, start[i], count);
    }
    start[n + 1] = count + 1;
    G.LIST_BUILT_FOR = n;
    if (G.PROC_RANK == 0) CONSOLE_LINE(FreeLine().text("List updating complite. nlist=").i32(count));
    return true;
}

// The run set-up derives RCUT_MAX from the slots; a list used outside a run,
// or after the slots changed, takes the current cut-offs and starts afresh.
void refreshCutoff() {
    double rcSq = 0.0;
    for (int s = 1; s <= N_PAIR_SLOTS; ++s) rcSq = std::max(rcSq, G.PAIR_POT[static_cast<size_t>(s)].RC_SQ);
    const double rc = std::sqrt(rcSq);
    if (rc == G.RCUT_MAX) return;
    G.RCUT_MAX = rc;
    G.LIST_BUILT_FOR = -1;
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
        buildAllPairs();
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
    buildAllPairs();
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
    const bool due = MYMOD(G.ISTEP, G.PRINT_PERIOD);
    const bool save = MYMOD(G.ISTEP, G.SAVE_PERIOD);
    const bool stress = G.CLAMP_MODE || (due && G.STRESS_ON);
    const bool particleStress = G.STRESS_MAP && save;
    REFUSE_LIST_COULOMB();
    if (v != 0) {
        VOLUME_PAIR_FORCES(v);
        return;
    }
    refreshCutoff();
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
    const int8_t* type = G.PARTICLE_TYPE.data();
    bool sole = G.N_PARTICLES >= 1;
    for (int i = 2; i <= G.N_PARTICLES && sole; ++i) sole = type[i] == type[1];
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
    refreshCutoff();
    if (G.LIST_BUILT_FOR != G.N_PARTICLES) rebuild();
    const PairModel m = PairModel::fromState(false);
    return m.cell.axisAligned ? listEnergy<true>(m) : listEnergy<false>(m);
}

}  // namespace zuro
