// Second-moment tight-binding (RGL) forces, virial and energy of a single
// element. The parameters are those of the slot of the type pair (1, 1),
// whatever the types of the particles; the neighbours are found afresh at
// every call.

#include <algorithm>
#include <cmath>
#include <vector>

#include "command/err_msg.h"
#include "command/globals.h"
#include "command/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/neighbour_list.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_loop.h"

namespace zuro {

namespace {

// Particles per block of the threaded loops.
constexpr int RGL_BLOCK = 512;

// The parameters of the slot of the pair (1, 1), each particle's partners
// within the cut-off in increasing order (G.RGL_ROWS) with, per entry, the
// separation from the partner, the distance and the two exponentials of the
// pair and band terms, and the band sums S of all particles. Every sum over
// a particle's partners takes them in increasing order, as one loop over the
// pairs k < l in turn adds them to both k and l, so the results do not
// depend on the threads.
struct RglPairs {
    double A, xi, pe, q, r0;
    std::vector<double> dx, dy, dz, r, e1, e2;  // per entry of the rows
    std::vector<double> S;
};

// The rows of every particle's partners within the cut-off (a hair beyond
// it from the cell grid, the cut-off test deciding), in increasing order.
void partnerRows(const MinimumImage& cell, double rc2) {
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
    auto& rows = G.RGL_ROWS;
    rows.start.resize(static_cast<size_t>(n) + 2);
    if (!(rc2 > 0.0)) {
        rows.entry.assign(1, 0);
        std::fill(rows.start.begin(), rows.start.end(), 1);
        return;
    }
    const bool onCells =
        FULL_ROWS_ON_CELLS(false, pos, cell, std::sqrt(rc2) * (1.0 + 1e-9), rows.start.data(), [&](long long entries) {
            rows.entry.resize(static_cast<size_t>(entries) + 1);
            return rows.entry.data();
        });
    if (onCells) return;
    rows.entry.assign(1, 0);
    for (int k = 1; k <= n; ++k) {
        rows.start[static_cast<size_t>(k)] = static_cast<int>(rows.entry.size());
        for (int l = 1; l <= n; ++l) {
            if (l == k) continue;
            double dx = pos[3 * k] - pos[3 * l], dy = pos[3 * k + 1] - pos[3 * l + 1], dz = pos[3 * k + 2] - pos[3 * l + 2];
            if (cell.any) cell.apply(dx, dy, dz);
            if (dx * dx + dy * dy + dz * dz < rc2) rows.entry.push_back(l);
        }
    }
    rows.start[static_cast<size_t>(n) + 1] = static_cast<int>(rows.entry.size());
}

// The pairs of the present positions, in storage kept from call to call
// (a large system's entries take tens of megabytes).
const RglPairs& rglPairs() {
    const int n = G.N_PARTICLES;
    const PairSlot& p = G.PAIR_POT[1];
    static RglPairs set;
    set.A = p.P1, set.xi = p.P2, set.pe = p.P3, set.q = p.P4, set.r0 = p.P5;
    set.S.assign(static_cast<size_t>(n) + 1, 0.0);
    const double rc2 = p.RC_SQ;
    if (rc2 > 0.0 && !(set.r0 > 0.0)) ERR_MSG("Error in RGL_FORCE: rgl_r0 of the pair 1 1 must be positive");
    REQUIRE_FORCE_UNITS();
    const double L = G.LENGTH_UNIT;
    const MinimumImage cell = MinimumImage::fromState();
    const double* pos = G.POSITIONS.data();
    partnerRows(cell, rc2);
    const auto& rows = G.RGL_ROWS;
    const size_t entries = static_cast<size_t>(rows.start[static_cast<size_t>(n) + 1]);
    for (auto* v : {&set.dx, &set.dy, &set.dz, &set.r, &set.e1, &set.e2}) v->resize(entries);
    // The separation of a pair seen from either particle is the same up to
    // its sign, so both find the same distance and exponentials: they are
    // worked out from the particle numbered below, and the one above takes
    // them from the entry of that row.
    auto pairAt = [&](int k, int l, size_t e) {
        double dx = pos[3 * k] - pos[3 * l], dy = pos[3 * k + 1] - pos[3 * l + 1], dz = pos[3 * k + 2] - pos[3 * l + 2];
        if (cell.any) cell.apply(dx, dy, dz);
        set.dx[e] = dx, set.dy[e] = dy, set.dz[e] = dz;
        return dx * dx + dy * dy + dz * dz;
    };
    auto exponentials = [&](size_t e, double r2) {
        set.r[e] = -1.0;  // beyond the cut-off
        if (!(r2 < rc2)) return;
        const double r = std::sqrt(r2);
        const double x = L * r / set.r0 - 1.0;
        set.e2[e] = std::exp(-2.0 * set.q * x);
        set.e1[e] = std::exp(-set.pe * x);
        set.r[e] = r;
    };
    const Blocks blocks{1, n, RGL_BLOCK};
    FOR_BLOCKS(blocks.count(), [&](int b) {
        for (int k = blocks.begin(b); k <= blocks.end(b); ++k)
            for (int m = rows.start[static_cast<size_t>(k)]; m < rows.start[static_cast<size_t>(k) + 1]; ++m) {
                const int l = rows.entry[static_cast<size_t>(m)];
                if (l > k) exponentials(static_cast<size_t>(m), pairAt(k, l, static_cast<size_t>(m)));
            }
    });
    FOR_BLOCKS(blocks.count(), [&](int b) {
        for (int k = blocks.begin(b); k <= blocks.end(b); ++k) {
            double S = 0.0;
            for (int m = rows.start[static_cast<size_t>(k)]; m < rows.start[static_cast<size_t>(k) + 1]; ++m) {
                const int l = rows.entry[static_cast<size_t>(m)];
                const size_t e = static_cast<size_t>(m);
                if (l < k) {
                    const double r2 = pairAt(k, l, e);
                    const int* first = rows.entry.data() + rows.start[static_cast<size_t>(l)];
                    const int* last = rows.entry.data() + rows.start[static_cast<size_t>(l) + 1];
                    const int* mirror = std::lower_bound(first, last, k);
                    if (mirror != last && *mirror == k) {
                        const size_t o = static_cast<size_t>(mirror - rows.entry.data());
                        set.r[e] = set.r[o], set.e1[e] = set.e1[o], set.e2[e] = set.e2[o];
                    } else {
                        exponentials(e, r2);
                    }
                }
                if (set.r[e] < 0.0) continue;
                S += set.e2[e];
            }
            set.S[static_cast<size_t>(k)] = S;
        }
    });
    for (size_t e = 1; e < entries; ++e)
        if (set.r[e] == 0.0) ERR_MSG("Error in RGL_FORCE: two particles at the same place");
    return set;
}

// Energy per particle in internal units from the sums B and R of every particle.
double rglEnergy(const RglPairs& set) {
    const int n = G.N_PARTICLES;
    const double xi2 = set.xi * set.xi;
    const auto& rows = G.RGL_ROWS;
    std::vector<double> E(static_cast<size_t>(n) + 1, 0.0);
    const Blocks blocks{1, n, RGL_BLOCK};
    FOR_BLOCKS(blocks.count(), [&](int b) {
        for (int k = blocks.begin(b); k <= blocks.end(b); ++k) {
            double B = 0.0, R = 0.0;
            for (int m = rows.start[static_cast<size_t>(k)]; m < rows.start[static_cast<size_t>(k) + 1]; ++m) {
                const size_t e = static_cast<size_t>(m);
                if (set.r[e] < 0.0) continue;
                B += xi2 * set.e2[e];
                R += set.A * set.e1[e];
            }
            E[static_cast<size_t>(k)] = std::sqrt(B) + R;
        }
    });
    double e = 0.0;
    for (int k = 1; k <= n; ++k) e -= E[static_cast<size_t>(k)];
    return e / n / G.ENERGY_UNIT;
}

}  // namespace

void RGL_FORCE(double& e) {
    e = 0.0;
    const int n = G.N_PARTICLES;
    if (n < 1) return;
    const RglPairs& set = rglPairs();
    // From the units themselves, as the pair kinds do, not the copy the run
    // set-up makes: the minimiser may come before any run.
    const double fs = G.LENGTH_UNIT / G.ENERGY_UNIT;
    const double band = set.q * set.xi / set.r0;
    const double repulsion = 2.0 * set.A * set.pe / set.r0;
    const auto& rows = G.RGL_ROWS;
    std::vector<double> root(static_cast<size_t>(n) + 1);
    for (int k = 1; k <= n; ++k) root[static_cast<size_t>(k)] = 1.0 / std::sqrt(set.S[static_cast<size_t>(k)]);
    // The force of a pair, gs d / r on the particle at whose side the
    // separation d starts.
    const auto pairScale = [&](int k, int m) {
        const size_t e = static_cast<size_t>(m);
        const int l = rows.entry[e];
        const double g = band * set.e2[e] * (root[static_cast<size_t>(k)] + root[static_cast<size_t>(l)]) - repulsion * set.e1[e];
        return g * fs;
    };
    // Each particle takes the forces of its partners in increasing order,
    // as a loop over the pairs k < l in turn gives them.
    const Blocks blocks{1, n, RGL_BLOCK};
    FOR_BLOCKS(blocks.count(), [&](int b) {
        for (int k = blocks.begin(b); k <= blocks.end(b); ++k) {
            const size_t p = static_cast<size_t>(k);
            double fx = G.FORCE_X[p], fy = G.FORCE_Y[p], fz = G.FORCE_Z[p];
            for (int m = rows.start[p]; m < rows.start[p + 1]; ++m) {
                const size_t e = static_cast<size_t>(m);
                if (set.r[e] < 0.0) continue;
                const double gs = pairScale(k, m);
                fx += gs * set.dx[e] / set.r[e];
                fy += gs * set.dy[e] / set.r[e];
                fz += gs * set.dz[e] / set.r[e];
            }
            G.FORCE_X[p] = fx, G.FORCE_Y[p] = fy, G.FORCE_Z[p] = fz;
        }
    });
    if (STRESS_DUE()) {
        // The pairs k < l in turn; the separation runs from l to k and k
        // takes the force gs d / r.
        Virial w;
        w.load();
        for (int k = 1; k <= n; ++k)
            for (int m = rows.start[static_cast<size_t>(k)]; m < rows.start[static_cast<size_t>(k) + 1]; ++m) {
                const size_t e = static_cast<size_t>(m);
                if (rows.entry[e] < k || set.r[e] < 0.0) continue;
                w.subtract(-pairScale(k, m) / set.r[e], set.dx[e], set.dy[e], set.dz[e]);
            }
        w.store();
    }
    e = rglEnergy(set);
}

double RGL_POT() {
    if (G.N_PARTICLES < 1) return 0.0;
    return rglEnergy(rglPairs());
}

}  // namespace zuro
