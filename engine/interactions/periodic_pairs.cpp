#include "interactions/periodic_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/globals.h"
#include "core/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/pair_loop.h"
#include "interactions/pair_model.h"

namespace zuro {

namespace {

// Particles per block of the force loop: blocks are the units of work the
// threads share, and the virial is summed block by block.
constexpr int BLOCK = 64;

struct Partner {
    int j;
    double dx, dy, dz, r2;  // minimum image of position j minus position i
};

// The squared reach of the pair terms between the types present: the
// Coulomb cut-off and the largest pair cut-off.
double reachSquared(const PairModel& m) {
    bool present[MAX_TYPES + 1] = {};
    const int8_t* type = G.PARTICLE_TYPE.data();
    for (int i = 1; i <= G.N_PARTICLES; ++i) present[type[i]] = true;
    double r2 = (m.ewald || m.coulomb) ? m.coulombRc2 : 0.0;
    for (int ti = 1; ti <= MAX_TYPES; ++ti)
        for (int tj = ti; tj <= MAX_TYPES; ++tj)
            if (present[ti] && present[tj]) r2 = std::max(r2, m.pairSlot(ti, tj).rc2);
    return r2;
}

// Particles sorted into a grid of cells at least the reach wide along each
// periodic direction, so every partner of a particle lies in its own cell or
// in one next to it. A direction of fewer than three cells is searched
// whole. Within a cell the particles keep their increasing order.
class CellGrid {
public:
    bool build(const PairModel& m) {
        if (!(m.cell.periodic[0] && m.cell.periodic[1] && m.cell.periodic[2])) return false;
        reach2_ = reachSquared(m);
        const double reach = std::sqrt(reach2_);
        if (!(reach > 0.0) || !std::isfinite(reach)) return false;
        const int n = G.N_PARTICLES;
        // The margin keeps rounding in the fractional coordinates from
        // putting two partners two cells apart.
        const double cellWidth = reach * (1.0 + 1e-9);
        long long cells = 1;
        double searched = 1.0;
        for (int a = 0; a < 3; ++a) {
            const double across = std::floor(CELL_WIDTH(a) / cellWidth);
            // Far more cells than particles would only cost memory.
            n_[a] = static_cast<int>(std::clamp(across, 1.0, std::max(3.0, std::cbrt(2.0 * n) + 1.0)));
            cells *= n_[a];
            searched *= n_[a] < 3 ? 1.0 : 3.0 / n_[a];
        }
        // Each particle is looked at from both ends of a pair, so the grid
        // pays only when it searches well under half of the box.
        if (searched > 0.5) return false;
        cell_ = m.cell;
        pos_ = G.POSITIONS.data();
        for (int a = 0; a < 3; ++a) {
            offsets_[a].clear();
            if (n_[a] < 3)
                for (int o = 0; o < n_[a]; ++o) offsets_[a].push_back(o);
            else
                offsets_[a] = {-1, 0, 1};
            const double* v = a == 0 ? cell_.a : a == 1 ? cell_.b : cell_.c;
            for (size_t d = 0; d < 3; ++d) edge_[a][d] = v[d] * cell_.L[a];
        }
        cellOf_.assign(static_cast<size_t>(n) + 1, 0);
        turns_.assign(3 * (static_cast<size_t>(n) + 1), 0.0);
        start_.assign(static_cast<size_t>(cells) + 1, 0);
        for (int i = 1; i <= n; ++i) {
            int c[3];
            for (int a = 0; a < 3; ++a) {
                const double* inv = cell_.inv + 3 * a;
                const double s = inv[0] * pos_[3 * i] + inv[1] * pos_[3 * i + 1] + inv[2] * pos_[3 * i + 2];
                double f = s / cell_.L[a];
                turns_[3 * static_cast<size_t>(i) + static_cast<size_t>(a)] = std::floor(f);
                f -= std::floor(f);
                c[a] = std::min(static_cast<int>(f * n_[a]), n_[a] - 1);
                if (!(c[a] >= 0)) c[a] = 0;  // a position that is not a number
            }
            const int index = (c[0] * n_[1] + c[1]) * n_[2] + c[2];
            cellOf_[static_cast<size_t>(i)] = index;
            ++start_[static_cast<size_t>(index) + 1];
        }
        for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
        members_.resize(static_cast<size_t>(n));
        wrapped_.resize(3 * static_cast<size_t>(n));
        std::vector<int> next(start_.begin(), start_.end() - 1);
        for (int i = 1; i <= n; ++i) {
            const size_t at = static_cast<size_t>(next[static_cast<size_t>(cellOf_[static_cast<size_t>(i)])]++);
            members_[at] = i;
            for (size_t d = 0; d < 3; ++d) wrapped_[3 * at + d] = wrappedPosition(i, d);
        }
        // With three cells or more across every direction a partner cell
        // lies at one image of the box, and the images tell the partners
        // close enough to be worth their exact minimum image.
        screened_ = n_[0] >= 3 && n_[1] >= 3 && n_[2] >= 3;
        return true;
    }

    // The partners of particle i within the reach (only those above i when
    // `higherOnly`), in increasing order.
    template <bool AXES>
    void row(int i, bool higherOnly, std::vector<Partner>& out) const {
        out.clear();
        const int index = cellOf_[static_cast<size_t>(i)];
        const int c[3] = {index / (n_[1] * n_[2]), (index / n_[2]) % n_[1], index % n_[2]};
        const double xi = pos_[3 * i], yi = pos_[3 * i + 1], zi = pos_[3 * i + 2];
        double wi[3];
        for (size_t d = 0; d < 3; ++d) wi[d] = wrappedPosition(i, d);
        const double screen = reach2_ * (1.0 + 1e-6);
        for (int ox : offsets_[0])
            for (int oy : offsets_[1])
                for (int oz : offsets_[2]) {
                    const int o[3] = {ox, oy, oz};
                    // shift: where the partner cell's image lies, less particle i.
                    int cell[3];
                    double shift[3] = {-wi[0], -wi[1], -wi[2]};
                    for (int a = 0; a < 3; ++a) {
                        int k = c[a] + o[a], image = 0;
                        if (k < 0) k += n_[a], image = -1;
                        else if (k >= n_[a]) k -= n_[a], image = 1;
                        cell[a] = k;
                        for (size_t d = 0; d < 3; ++d) shift[d] += image * edge_[a][d];
                    }
                    const int neighbour = (cell[0] * n_[1] + cell[1]) * n_[2] + cell[2];
                    const int first = start_[static_cast<size_t>(neighbour)];
                    const int last = start_[static_cast<size_t>(neighbour) + 1];
                    for (int at = first; at < last; ++at) {
                        const int j = members_[static_cast<size_t>(at)];
                        if (j == i || (higherOnly && j < i)) continue;
                        if (screened_) {
                            const double* wj = wrapped_.data() + 3 * static_cast<size_t>(at);
                            const double ax = wj[0] + shift[0], ay = wj[1] + shift[1], az = wj[2] + shift[2];
                            if (ax * ax + ay * ay + az * az > screen) continue;
                        }
                        double dx = pos_[3 * j] - xi, dy = pos_[3 * j + 1] - yi, dz = pos_[3 * j + 2] - zi;
                        if constexpr (AXES) cell_.applyAxisAligned(dx, dy, dz);
                        else cell_.apply(dx, dy, dz);
                        const double r2 = dx * dx + dy * dy + dz * dz;
                        if (r2 <= reach2_) out.push_back({j, dx, dy, dz, r2});
                    }
                }
        std::sort(out.begin(), out.end(), [](const Partner& a, const Partner& b) { return a.j < b.j; });
    }

private:
    int n_[3] = {1, 1, 1};
    double reach2_ = 0.0;
    const double* pos_ = nullptr;
    MinimumImage cell_{};
    std::vector<int> offsets_[3];
    double edge_[3][3] = {};  // the box's edge vectors
    bool screened_ = false;
    std::vector<int> start_, members_, cellOf_;
    std::vector<double> turns_;    // whole box lengths each particle lies outside the box, per direction
    std::vector<double> wrapped_;  // positions moved into the box, in the order of members_

    // Component d of particle i's position moved into the box.
    double wrappedPosition(int i, size_t d) const {
        const double* t = turns_.data() + 3 * static_cast<size_t>(i);
        return pos_[3 * i + static_cast<int>(d)] - (t[0] * edge_[0][d] + t[1] * edge_[1][d] + t[2] * edge_[2][d]);
    }
};

}  // namespace

// The grid of the last evaluation, kept for its storage.
struct PeriodicPairsWorkspace {
    CellGrid grid;
};

namespace {

CellGrid& grid() { return KernelWorkspace::of<PeriodicPairsWorkspace>(G.KERNEL_WORKSPACE.periodicPairs).grid; }

template <int FORM, bool AXES>
void forcesOnCells(const PairModel& m, const CellGrid& cells, bool stress) {
    const int n = G.N_PARTICLES;
    const int8_t* type = G.PARTICLE_TYPE.data();
    double* fx = G.FORCE_X.data();
    double* fy = G.FORCE_Y.data();
    double* fz = G.FORCE_Z.data();
    const Blocks blocks{1, n, BLOCK};
    std::vector<Virial> partial(static_cast<size_t>(blocks.count()));
    FOR_BLOCKS(blocks.count(), [&](int b) {
        thread_local std::vector<Partner> row;
        Virial w;
        for (int i = blocks.begin(b); i <= blocks.end(b); ++i) {
            cells.row<AXES>(i, false, row);
            double fxi = fx[i], fyi = fy[i], fzi = fz[i];
            for (const Partner& p : row) {
                // The all-pairs loop takes the pair from its lower particle:
                // its separation there is -p for a partner below i, and
                // subtracting c times it adds c * p, bit for bit.
                pairForceTerms<FORM>(m, type, std::min(i, p.j), std::max(i, p.j), p.r2, [&](double c, bool inVirial) {
                    fxi += c * p.dx, fyi += c * p.dy, fzi += c * p.dz;
                    if (stress && inVirial && p.j > i) w.subtract(c, p.dx, p.dy, p.dz);
                });
            }
            fx[i] = fxi, fy[i] = fyi, fz[i] = fzi;
        }
        partial[static_cast<size_t>(b)] = w;
    });
    if (!stress) return;
    Virial total;
    total.load();
    for (const Virial& w : partial) {
        total.xx += w.xx, total.yy += w.yy, total.zz += w.zz;
        total.xy += w.xy, total.yz += w.yz, total.zx += w.zx;
    }
    total.store();
}

}  // namespace

bool PERIODIC_PAIR_FORCES(const PairModel& m, bool stress) {
    if (!m.ewald || G.N_PARTICLES < 2) return false;
    CellGrid& cells = grid();
    if (!cells.build(m)) return false;
    withCommonForm(m.commonForm, [&]<int FORM>() {
        if (m.cell.axisAligned) forcesOnCells<FORM, true>(m, cells, stress);
        else forcesOnCells<FORM, false>(m, cells, stress);
    });
    return true;
}

bool PERIODIC_PAIR_ENERGY(const PairModel& m, double& sum) {
    if (!m.ewald || G.N_PARTICLES < 2) return false;
    CellGrid& cells = grid();
    if (!cells.build(m)) return false;
    const int8_t* type = G.PARTICLE_TYPE.data();
    std::vector<Partner> row;
    for (int i = 1; i < G.N_PARTICLES; ++i) {
        cells.row<false>(i, true, row);
        for (const Partner& p : row) addPairEnergy(m, type, i, p.j, p.r2, sum);
    }
    return true;
}

}  // namespace zuro
