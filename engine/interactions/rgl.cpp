// Second-moment tight-binding (RGL) forces, virial and energy of a single
// element. The parameters are those of the slot of the type pair (1, 1),
// whatever the types of the particles. The partners come from a full list,
// kept from step to step while lists are on as the many-body kinds keep
// theirs (but without moving RLIST), the cut-off test deciding.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/full_list.h"
#include "interactions/kernel_levels.h"
#include "interactions/lanes.h"
#include "interactions/list_rows.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_loop.h"

namespace zuro::ZURO_KERNELS {

namespace {

// The pairs of the present positions. The particles are cut into parts, one
// per thread. A part first takes, for each of its particles, the partners
// below the part (its outer entries), then its rows in increasing order:
// each pair with a partner above the row's particle is worked out once and
// added to both when the partner lies in the part. Every sum over a
// particle's partners so takes them in increasing order, as one loop over
// the pairs k < l in turn gives them, whatever the parts are. A pair's
// values are the same from either side (the minimum image of -d is -d).
//
// The entries of a row are taken a vector of LANES at a time: separations,
// minimum images, lengths and the arguments of the exponentials in lanes by
// the operations of the one-pair code (so with its bits), the exponentials
// one pair at a time by the library, and every sum added one pair after the
// other in the order above.
struct RglPairs {
    double A = 0.0, xi = 0.0, pe = 0.0, q = 0.0, r0 = 0.0, rc2 = 0.0;
    ScaledFrame frame{1.0};
    FullListRows rows{nullptr, nullptr};
    Parts parts{1, 0, 1};
    // Per part, the pairs it took inside the cut-off, in the order it took
    // them (outer entries first): the partner and the exponentials e1, e2.
    // The force pass walks them in the same order and so needs neither the
    // cut-off test nor the outside entries again. Kept from call to call, so
    // a step allocates nothing; LANES values of room past the last, so a
    // vector may be read from any pair on.
    struct Taken {
        std::vector<int> partner;
        std::vector<double> e1, e2;
        size_t outer = 0;  // how many come from outer entries
    };
    std::vector<Taken> kept;
    // Per particle: how many of its outer entries and of its entries above
    // itself lie inside the cut-off.
    std::vector<int> outerInside, upperInside;
    // Per particle: the sums S, B, R as one record, so a pair adds its
    // three terms in one vector operation (each sum taking the same values
    // in the same order); then 1/sqrt(S) and the energy.
    using Record = double __attribute__((vector_size(32)));
    std::vector<Record> sums;
    std::vector<double> root, E;
    // Row starts of a list without entries (no cut-off).
    std::vector<int> emptyRows;
};

// The separations d = r_k - r_l of particle k (at xk, yk, zk) and the
// partners l of the lanes, minimum image, as ScaledFrame::separation gives
// each; lanes past `count` take k itself.
struct RglLanes {
    LanesI l;
    LanesD dx, dy, dz;

    template <bool AXES>
    static inline __attribute__((always_inline)) RglLanes make(const double* pos, const LaneImage& image, int k,
                                                               const LanesD& xk, const LanesD& yk, const LanesD& zk,
                                                               const int* partner, int count) {
        RglLanes v;
        if (count >= LANES) std::memcpy(&v.l, partner, sizeof v.l);
        else v.l = loadFirstLanes(partner, count, k);
        LanesD px, py, pz;
        gatherTriples(pos, v.l * 3, px, py, pz);
        v.dx = xk - px, v.dy = yk - py, v.dz = zk - pz;
        image.apply<AXES>(v.dx, v.dy, v.dz);
        return v;
    }
};

// The first entry of row k (entries entry[from] .. entry[to - 1], in
// increasing order) whose partner is not below `below`. The entries are
// compared a vector at a time: a search by halves would branch in ways the
// processor cannot foresee, on every row.
inline int firstFrom(const FullListRows& rows, int from, int to, int below) {
    const LanesI bound = splat(below);
    int m = from;
    for (; m + LANES <= to; m += LANES) {
        LanesI v;
        std::memcpy(&v, rows.entry + m, sizeof v);
        const unsigned lower = laneBits(widen(v < bound));
        if (lower != (1u << LANES) - 1u) return m + std::popcount(lower);
    }
    while (m < to && rows.entry[m] < below) ++m;
    return m;
}

// Pass over the entries of one part: the exponentials of the pairs inside
// the cut-off into `out`, their terms into the sums S, B, R.
template <bool AXES>
struct RglSums {
    using Record = RglPairs::Record;
    const RglPairs& set;
    const double* pos;
    const LaneImage& image;
    Record* sums;
    double L, xi2;
    bool same = false;

    // Entries p[0] .. p[count - 1] of row k into k's sums and, with BOTH,
    // into those of partners not above `last`; returns how many lie inside.
    // First the lanes: the partners inside and the arguments of their
    // exponentials are packed into `out` (the arguments where the
    // exponentials go), then the exponentials, then the sums pair by pair:
    // no loop holds both vectors or sums and calls, which would save and
    // restore them around each call.
    template <bool BOTH>
    int row(int k, const int* p, int count, int last, RglPairs::Taken& out, size_t& at) {
        const LanesD xk = splat(pos[3 * k]), yk = splat(pos[3 * k + 1]), zk = splat(pos[3 * k + 2]);
        const LanesD rc2 = splat(set.rc2), scale = splat(L), r0 = splat(set.r0), one = splat(1.0);
        const LanesD m2q = splat(-2.0 * set.q), mp = splat(-set.pe);
        int* partner = out.partner.data();
        double* e1 = out.e1.data();
        double* e2 = out.e2.data();
        const size_t first = at;
        for (int j0 = 0; j0 < count; j0 += LANES) {
            const RglLanes v = RglLanes::make<AXES>(pos, image, k, xk, yk, zk, p + j0, count - j0);
            const LanesD r2 = v.dx * v.dx + v.dy * v.dy + v.dz * v.dz;
            const unsigned in = laneBits((r2 < rc2) & (laneNumbers() < static_cast<long long>(count - j0)));
            if (in == 0) continue;
            same |= (laneBits(r2 == 0.0) & in) != 0;
            const LanesD x = scale * laneRoots(r2) / r0 - one;
            compressLanes(partner + at, v.l, in);
            compressLanes(e2 + at, m2q * x, in);
            at += static_cast<size_t>(compressLanes(e1 + at, mp * x, in));
        }
        for (size_t m = first; m < at; ++m) e2[m] = std::exp(e2[m]), e1[m] = std::exp(e1[m]);
        Record sk = sums[k];
        for (size_t m = first; m < at; ++m) {
            const Record term = {e2[m], xi2 * e2[m], set.A * e1[m], 0.0};
            sk += term;
            const int l = partner[m];
            if (BOTH && l <= last) sums[l] += term;
        }
        sums[k] = sk;
        return static_cast<int>(at - first);
    }

    void part(int a, int last, RglPairs::Taken& out, int* outerInside, int* upperInside) {
        const FullListRows& rows = set.rows;
        size_t at = 0;
        for (int k = a; k <= last; ++k) {
            const int m0 = rows.start[k];
            outerInside[k] = row<false>(k, rows.entry + m0, firstFrom(rows, m0, rows.start[k + 1], a) - m0, last, out, at);
        }
        out.outer = at;
        for (int k = a; k <= last; ++k) {
            const int m0 = firstFrom(rows, rows.start[k], rows.start[k + 1], k + 1);
            upperInside[k] = row<true>(k, rows.entry + m0, rows.start[k + 1] - m0, last, out, at);
        }
    }
};

}  // namespace

struct RglWorkspace {
    RglPairs pairs;
};

namespace {

const RglPairs& rglPairs() {
    const int n = G.N_PARTICLES;
    const PairSlot& p = G.PAIR_POT[1];
    RglPairs& set = KernelWorkspace::of<RglWorkspace>(G.KERNEL_WORKSPACE.rgl).pairs;
    set.A = p.P1, set.xi = p.P2, set.pe = p.P3, set.q = p.P4, set.r0 = p.P5;
    // Zeroed part by part below, on the part's thread.
    set.sums.resize(static_cast<size_t>(n) + 1);
    for (auto* v : {&set.root, &set.E}) v->resize(static_cast<size_t>(n) + 1);
    for (auto* v : {&set.outerInside, &set.upperInside}) v->assign(static_cast<size_t>(n) + 1, 0);
    const double rc2 = set.rc2 = p.RC_SQ;
    if (rc2 > 0.0 && !(set.r0 > 0.0)) ERR_MSG("Error in RGL_FORCE: rgl_r0 of the pair 1 1 must be positive");
    REQUIRE_FORCE_UNITS();
    const double L = G.LENGTH_UNIT;
    set.frame = ScaledFrame(1.0);
    set.parts = PARTICLE_PARTS(1, n);
    const Parts& parts = set.parts;
    set.kept.resize(static_cast<size_t>(parts.count));
    for (RglPairs::Taken& t : set.kept) t.outer = 0;
    if (!(rc2 > 0.0)) {
        // No pair is a neighbour pair: empty rows, no energy.
        for (auto* v : {&set.root, &set.E}) std::fill(v->begin(), v->end(), 0.0);
        set.emptyRows.assign(static_cast<size_t>(n) + 2, 1);
        set.rows = {set.emptyRows.data(), set.emptyRows.data()};
        return set;
    }
    set.rows = MANY_BODY_LIST(false, std::sqrt(rc2), set.frame, G.RGL_LIST_STEP, {.tune = false, .grow = true});
    const FullListRows& rows = set.rows;
    const LaneImage image(set.frame.cell);
    std::atomic<bool> coincident{false};
    auto run = [&]<bool AXES>() {
        FOR_BLOCKS(parts.count, [&](int t) {
            const int a = parts.begin(t), b = parts.end(t);
            RglPairs::Taken& kept = set.kept[static_cast<size_t>(t)];
            // Room for every entry of the part's rows.
            const size_t most = static_cast<size_t>(rows.start[b + 1] - rows.start[a]) + LANES;
            if (kept.partner.size() < most) {
                kept.partner.resize(most), kept.e1.resize(most), kept.e2.resize(most);
            }
            RglPairs::Record* records = set.sums.data();
            std::fill(records + a, records + b + 1, RglPairs::Record{});
            RglSums<AXES> sums{set, set.frame.pos.data(), image, records, L, set.xi * set.xi};
            sums.part(a, b, kept, set.outerInside.data(), set.upperInside.data());
            // The energy of each particle from its sums B and R.
            for (int k = a; k <= b; ++k) {
                const RglPairs::Record& sum = records[k];
                set.E[static_cast<size_t>(k)] = std::sqrt(sum[1]) + sum[2];
                set.root[static_cast<size_t>(k)] = 1.0 / std::sqrt(sum[0]);
            }
            if (sums.same) coincident.store(true, std::memory_order_relaxed);
        });
    };
    if (set.frame.cell.axisAligned) run.template operator()<true>();
    else run.template operator()<false>();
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

// The scale gs of the force gs d / r of a pair on k (one pair or lanes of
// them), from its exponentials and root_k + root_l.
template <class T>
inline T forceScale(double band, double repulsion, double fs, const T& e1, const T& e2, const T& roots) {
    return (band * e2 * roots - repulsion * e1) * fs;
}

// The forces of the pairs one part took, in the order it took them. A pair
// on k takes gs d / r, d running from l to k, with
// gs = (band e2 (root_k + root_l) - repulsion e1) fs; the partner takes
// minus that force (the same number from its side).
template <bool AXES>
struct RglForces {
    const RglPairs& set;
    const double* pos;
    const LaneImage& image;
    double band, repulsion, fs;
    double* fx;
    double* fy;
    double* fz;
    // With AVX, the forces of a part's particles are held as x, y, z, 0 at
    // 4k while it works, so a pair's three components are added in one
    // vector operation (each taking the same values in the same order).
    double* f4;

    // The `count` pairs of row k from pair `at` of `taken` on, added to k's
    // force and, with BOTH, subtracted from the forces of partners not
    // above `last`.
    template <bool BOTH>
    void row(int k, const RglPairs::Taken& taken, size_t at, int count, int last) const {
        const LanesD xk = splat(pos[3 * k]), yk = splat(pos[3 * k + 1]), zk = splat(pos[3 * k + 2]);
        const LanesD rootK = splat(set.root[static_cast<size_t>(k)]);
#if defined(__AVX__)
        __m256d s = _mm256_loadu_pd(f4 + 4 * k);
        alignas(64) double u4[4 * LANES];
#else
        double sx = fx[k], sy = fy[k], sz = fz[k];
#endif
        for (int j0 = 0; j0 < count; j0 += LANES, at += LANES) {
            const RglLanes v = RglLanes::make<AXES>(pos, image, k, xk, yk, zk, taken.partner.data() + at, count - j0);
            const LanesD r = laneRoots(v.dx * v.dx + v.dy * v.dy + v.dz * v.dz);
            LanesD e1, e2;
            std::memcpy(&e1, taken.e1.data() + at, sizeof e1);
            std::memcpy(&e2, taken.e2.data() + at, sizeof e2);
            const LanesD gs = forceScale(band, repulsion, fs, e1, e2, rootK + gather(set.root.data(), v.l));
            const LanesD ux = gs * v.dx / r, uy = gs * v.dy / r, uz = gs * v.dz / r;
            const int lanes = std::min(LANES, count - j0);
#if defined(__AVX__)
            storeRecords(u4, ux, uy, uz);
            for (int lane = 0; lane < lanes; ++lane) {
                const __m256d u = _mm256_load_pd(u4 + 4 * lane);
                s = _mm256_add_pd(s, u);
                double* f = f4 + 4 * v.l[lane];
                if (BOTH && v.l[lane] <= last) _mm256_storeu_pd(f, _mm256_sub_pd(_mm256_loadu_pd(f), u));
            }
#else
            for (int lane = 0; lane < lanes; ++lane) {
                sx += ux[lane], sy += uy[lane], sz += uz[lane];
                const int l = v.l[lane];
                if (BOTH && l <= last) fx[l] -= ux[lane], fy[l] -= uy[lane], fz[l] -= uz[lane];
            }
#endif
        }
#if defined(__AVX__)
        _mm256_storeu_pd(f4 + 4 * k, s);
#else
        fx[k] = sx, fy[k] = sy, fz[k] = sz;
#endif
    }

    void part(int t) const {
        const Parts& parts = set.parts;
        const int a = parts.begin(t), b = parts.end(t);
        const RglPairs::Taken& taken = set.kept[static_cast<size_t>(t)];
#if defined(__AVX__)
        for (int k = a; k <= b; ++k) {
            double* f = f4 + 4 * k;
            f[0] = fx[k], f[1] = fy[k], f[2] = fz[k], f[3] = 0.0;
        }
#endif
        size_t at = 0;
        for (int k = a; k <= b; ++k) {
            const int count = set.outerInside[static_cast<size_t>(k)];
            row<false>(k, taken, at, count, b);
            at += static_cast<size_t>(count);
        }
        for (int k = a; k <= b; ++k) {
            const int count = set.upperInside[static_cast<size_t>(k)];
            row<true>(k, taken, at, count, b);
            at += static_cast<size_t>(count);
        }
#if defined(__AVX__)
        for (int k = a; k <= b; ++k) {
            const double* f = f4 + 4 * k;
            fx[k] = f[0], fy[k] = f[1], fz[k] = f[2];
        }
#endif
    }
};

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
    const LaneImage image(set.frame.cell);
    // The packed forces in the scratch of the list loops (the list, if
    // built at all, was built above).
    std::vector<double>& packed = G.LIST_SCRATCH;
    if (PACKED && packed.size() < 4 * (static_cast<size_t>(n) + 1)) packed.resize(4 * (static_cast<size_t>(n) + 1));
    auto run = [&]<bool AXES>() {
        const RglForces<AXES> forces{set,        set.frame.pos.data(), image,           band,           repulsion,
                                     fs,         G.FORCE_X.data(),     G.FORCE_Y.data(), G.FORCE_Z.data(), packed.data()};
        FOR_BLOCKS(set.parts.count, [&](int t) { forces.part(t); });
    };
    if (set.frame.cell.axisAligned) run.template operator()<true>();
    else run.template operator()<false>();
    const bool stress = STRESS_DUE();
    const bool volumes = stress && G.STRESS_ON && G.N_VOLUMES != 0 && G.VOLUME_MASK.size() > static_cast<size_t>(n);
    if (stress) {
        // The pairs k < l in turn; the separation runs from l to k and k
        // takes the force gs d / r.
        const double* root = set.root.data();
        const VolumeMaskEntry* mask = G.VOLUME_MASK.data();
        if (volumes) clearVolumeVirials();
        Virial w;
        w.load();
        double dx, dy, dz;
        for (int t = 0; t < set.parts.count; ++t) {
            const RglPairs::Taken& taken = set.kept[static_cast<size_t>(t)];
            size_t at = taken.outer;
            for (int k = set.parts.begin(t); k <= set.parts.end(t); ++k)
                for (int c = set.upperInside[static_cast<size_t>(k)]; c > 0; --c, ++at) {
                    const int l = taken.partner[at];
                    set.frame.separation(k, l, dx, dy, dz);
                    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
                    const double gs = forceScale(band, repulsion, fs, taken.e1[at], taken.e2[at], root[k] + root[l]);
                    w.subtract(-gs / r, dx, dy, dz);
                    if (volumes) subtractVolumeVirials(mask[k].volume, mask[l].volume, -gs / r, dx, dy, dz);
                }
        }
        w.store();
        if (volumes) finishVolumeVirials();
    }
    e = rglEnergy(set);
}

double RGL_POT() {
    if (G.N_PARTICLES < 1) return 0.0;
    return rglEnergy(rglPairs());
}

}  // namespace zuro::ZURO_KERNELS
