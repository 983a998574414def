// Second-moment tight-binding (RGL) forces, virial and energy of a single
// element. The parameters are those of the slot of the type pair (1, 1),
// whatever the types of the particles. The partners come from a full list,
// kept from step to step while lists are on as the many-body kinds keep
// theirs (but without moving RLIST), the cut-off test deciding.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "command/err_msg.h"
#include "command/globals.h"
#include "command/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/full_list.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_loop.h"

namespace zuro {

namespace {

// The pairs of the present positions. The particles are cut into parts, one
// per thread. A part first takes, for each of its particles, the partners
// below the part (its outer entries), then its rows in increasing order:
// each pair with a partner above the row's particle is worked out once and
// added to both when the partner lies in the part. Every sum over a
// particle's partners so takes them in increasing order, as one loop over
// the pairs k < l in turn gives them, whatever the parts are. A pair's
// values are the same from either side (the minimum image of -d is -d).
struct RglPairs {
    double A = 0.0, xi = 0.0, pe = 0.0, q = 0.0, r0 = 0.0, rc2 = 0.0;
    ScaledFrame frame{1.0};
    FullListRows rows{nullptr, nullptr};
    Parts parts{1, 0, 1};
    // Per part, the exponentials e1, e2 of the pairs it took inside the
    // cut-off, in the order it took them (outer entries first, `outer` of
    // them); the force pass walks the entries in the same order and finds
    // the same pairs inside. Kept from call to call, so a step allocates
    // nothing.
    std::vector<std::vector<double>> kept;
    std::vector<size_t> outer;
    // Per particle: the band sum S, 1/sqrt(S) and the energy.
    std::vector<double> S, root, E;

    // The separation d = r_k - r_l and its length r when the pair lies
    // inside the cut-off.
    bool inside(int k, int l, double& dx, double& dy, double& dz, double& r) const {
        frame.separation(k, l, dx, dy, dz);
        const double r2 = dx * dx + dy * dy + dz * dz;
        if (!(r2 < rc2)) return false;
        r = std::sqrt(r2);
        return true;
    }
};

// The first entry of row k whose partner is not below `below`.
inline int firstFrom(const FullListRows& rows, int k, int below) {
    int m = rows.start[k];
    while (m < rows.start[k + 1] && rows.entry[m] < below) ++m;
    return m;
}

const RglPairs& rglPairs() {
    const int n = G.N_PARTICLES;
    const PairSlot& p = G.PAIR_POT[1];
    static RglPairs set;
    set.A = p.P1, set.xi = p.P2, set.pe = p.P3, set.q = p.P4, set.r0 = p.P5;
    // Zeroed part by part below, on the part's thread.
    for (auto* v : {&set.S, &set.root, &set.E}) v->resize(static_cast<size_t>(n) + 1);
    const double rc2 = set.rc2 = p.RC_SQ;
    if (rc2 > 0.0 && !(set.r0 > 0.0)) ERR_MSG("Error in RGL_FORCE: rgl_r0 of the pair 1 1 must be positive");
    REQUIRE_FORCE_UNITS();
    const double L = G.LENGTH_UNIT;
    set.frame = ScaledFrame(1.0);
    set.parts = PARTICLE_PARTS(1, n);
    const Parts& parts = set.parts;
    set.kept.resize(static_cast<size_t>(parts.count));
    set.outer.assign(static_cast<size_t>(parts.count), 0);
    if (!(rc2 > 0.0)) {
        // No pair is a neighbour pair: empty rows, no energy.
        for (auto* v : {&set.S, &set.root, &set.E}) std::fill(v->begin(), v->end(), 0.0);
        static std::vector<int> none;
        none.assign(static_cast<size_t>(n) + 2, 1);
        set.rows = {none.data(), none.data()};
        return set;
    }
    set.rows = MANY_BODY_LIST(false, std::sqrt(rc2), set.frame, G.RGL_LIST_STEP, {.tune = false, .grow = true});
    const FullListRows& rows = set.rows;
    const double xi2 = set.xi * set.xi;
    double* S = set.S.data();
    double* B = set.root.data();  // the sums B, until the roots replace them
    double* R = set.E.data();     // the sums R, until the energies replace them
    std::atomic<bool> coincident{false};
    FOR_BLOCKS(parts.count, [&](int t) {
        const int a = parts.begin(t), b = parts.end(t);
        std::vector<double>& kept = set.kept[static_cast<size_t>(t)];
        // Room for every entry of the part's rows.
        const size_t most = 2 * static_cast<size_t>(rows.start[b + 1] - rows.start[a]);
        if (kept.size() < most) kept.resize(most);
        double* out = kept.data();
        std::fill(S + a, S + b + 1, 0.0), std::fill(B + a, B + b + 1, 0.0), std::fill(R + a, R + b + 1, 0.0);
        bool same = false;
        // The exponentials of the pair of entry m (row k, partner l) when
        // inside the cut-off, added to k's sums.
        auto pair = [&](int k, int l, double& e1, double& e2) {
            double dx, dy, dz, r;
            if (!set.inside(k, l, dx, dy, dz, r)) return false;
            const double x = L * r / set.r0 - 1.0;
            e2 = std::exp(-2.0 * set.q * x);
            e1 = std::exp(-set.pe * x);
            same |= r == 0.0;
            *out++ = e1, *out++ = e2;
            S[k] += e2, B[k] += xi2 * e2, R[k] += set.A * e1;
            return true;
        };
        double e1, e2;
        for (int k = a; k <= b; ++k)
            for (int m = rows.start[k]; m < rows.start[k + 1] && rows.entry[m] < a; ++m) pair(k, rows.entry[m], e1, e2);
        set.outer[static_cast<size_t>(t)] = static_cast<size_t>(out - kept.data()) / 2;
        for (int k = a; k <= b; ++k)
            for (int m = firstFrom(rows, k, k + 1); m < rows.start[k + 1]; ++m) {
                const int l = rows.entry[m];
                if (pair(k, l, e1, e2) && l <= b) S[l] += e2, B[l] += xi2 * e2, R[l] += set.A * e1;
            }
        // The energy of each particle from its sums B and R.
        for (int k = a; k <= b; ++k) {
            R[k] = std::sqrt(B[k]) + R[k];
            B[k] = 1.0 / std::sqrt(S[k]);
        }
        if (same) coincident.store(true, std::memory_order_relaxed);
    });
    if (coincident.load()) ERR_MSG("Error in RGL_FORCE: two particles at the same place");
    return set;
}

// Energy per particle in internal units from each particle's energy.
double rglEnergy(const RglPairs& set) {
    const int n = G.N_PARTICLES;
    double e = 0.0;
    for (int k = 1; k <= n; ++k) e -= set.E[static_cast<size_t>(k)];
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
    const FullListRows& rows = set.rows;
    const double* root = set.root.data();
    double* fx = G.FORCE_X.data();
    double* fy = G.FORCE_Y.data();
    double* fz = G.FORCE_Z.data();
    // The scale gs of the force gs d / r of a pair on k, d running from l
    // to k; the partner takes minus that force (the same number from its
    // side).
    auto scale = [&](int k, int l, const double* e) {
        return (band * e[1] * (root[k] + root[l]) - repulsion * e[0]) * fs;
    };
    // Each particle takes the forces of its partners in increasing order,
    // as a loop over the pairs k < l in turn gives them (parts as above).
    const Parts& parts = set.parts;
    FOR_BLOCKS(parts.count, [&](int t) {
        const int a = parts.begin(t), b = parts.end(t);
        const double* next = set.kept[static_cast<size_t>(t)].data();  // e1, e2 of the next pair inside
        double dx, dy, dz, r;
        for (int k = a; k <= b; ++k)
            for (int m = rows.start[k]; m < rows.start[k + 1] && rows.entry[m] < a; ++m) {
                const int l = rows.entry[m];
                if (!set.inside(k, l, dx, dy, dz, r)) continue;
                const double gs = scale(k, l, next);
                next += 2;
                fx[k] += gs * dx / r, fy[k] += gs * dy / r, fz[k] += gs * dz / r;
            }
        for (int k = a; k <= b; ++k) {
            double sx = fx[k], sy = fy[k], sz = fz[k];
            for (int m = firstFrom(rows, k, k + 1); m < rows.start[k + 1]; ++m) {
                const int l = rows.entry[m];
                if (!set.inside(k, l, dx, dy, dz, r)) continue;
                const double gs = scale(k, l, next);
                next += 2;
                const double ux = gs * dx / r, uy = gs * dy / r, uz = gs * dz / r;
                sx += ux, sy += uy, sz += uz;
                if (l <= b) fx[l] -= ux, fy[l] -= uy, fz[l] -= uz;
            }
            fx[k] = sx, fy[k] = sy, fz[k] = sz;
        }
    });
    if (STRESS_DUE()) {
        // The pairs k < l in turn; the separation runs from l to k and k
        // takes the force gs d / r.
        Virial w;
        w.load();
        double dx, dy, dz, r;
        for (int t = 0; t < parts.count; ++t) {
            const double* next = set.kept[static_cast<size_t>(t)].data() + 2 * set.outer[static_cast<size_t>(t)];
            for (int k = parts.begin(t); k <= parts.end(t); ++k)
                for (int m = firstFrom(rows, k, k + 1); m < rows.start[k + 1]; ++m) {
                    const int l = rows.entry[m];
                    if (!set.inside(k, l, dx, dy, dz, r)) continue;
                    w.subtract(-scale(k, l, next) / r, dx, dy, dz);
                    next += 2;
                }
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
