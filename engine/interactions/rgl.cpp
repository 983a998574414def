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
#include "interactions/force_routines.h"
#include "interactions/full_list.h"
#include "interactions/kernel_copy.h"
#include "interactions/lanes.h"
#include "interactions/list_rows.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_loop.h"
#include "interactions/report_periods.h"

namespace zuro::ZURO_KERNELS {

namespace {

// The pairs of the present positions. The particles are cut into parts, one
// per thread. A part takes its rows in increasing order: each pair with a
// partner above the row's particle is worked out once and added to both, in
// fixed-point sums (core/exact_sums.h, particle_sums.h), so the sums are the
// same whatever the parts. A pair's values are the same from either side (the
// minimum image of -d is -d).
//
// The entries of a row are taken a vector of LANES at a time: separations,
// minimum images, lengths and the arguments of the exponentials in lanes by
// the operations of the one-pair code (so with its bits), the exponentials
// one pair at a time by the library.
struct RglPairs {
    double A = 0.0, xi = 0.0, pe = 0.0, q = 0.0, r0 = 0.0, rc2 = 0.0;
    ScaledFrame frame{1.0};
    FullListRows rows{nullptr, nullptr};
    Parts parts{1, 0, 1};
    // Per part, the pairs it took inside the cut-off, in the order it took
    // them: the partner and the exponentials e1, e2. The force pass walks
    // them in the same order and so needs neither the cut-off test nor the
    // outside entries again. Kept from call to call, so a step allocates
    // nothing; LANES values of room past the last, so a vector may be read
    // from any pair on.
    struct Taken {
        std::vector<int> partner;
        std::vector<double> e1, e2;
    };
    std::vector<Taken> kept;
    // Per particle: how many of its entries above itself lie inside the cut-off.
    std::vector<int> upperInside;
    // Per particle: the sums S, B, R (and the count of their terms); then
    // 1/sqrt(S) and the energy.
    ParticleSums<4> sums;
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

// Passes over the entries of one part: the exponentials of the pairs
// inside the cut-off into `out` (counting each particle's pairs in the
// fourth value of its records), then their terms into the sums S, B, R on
// the grid the largest of them and the counts allow.
template <bool AXES>
struct RglSums {
    const RglPairs& set;
    const double* pos;
    const LaneImage& image;
    ParticleSums<4>::Part sums;
    FixedGrid grid;
    double L, xi2;
    bool same = false;
    long long largest = 0;  // the bits of the largest term in size

    // Entries p[0] .. p[count - 1] (all above k) of row k: the pairs inside
    // into `out`, counted for k and the partners (those up to `last` the
    // part's); returns how many lie inside. First the lanes: the partners
    // inside and the arguments of their exponentials are packed into `out`
    // (the arguments where the exponentials go), then the exponentials: no
    // loop holds both vectors and calls, which would save and restore them
    // around each call.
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
        for (size_t m = first; m < at; ++m) {
            e2[m] = std::exp(e2[m]), e1[m] = std::exp(e1[m]);
            const double term[3] = {e2[m], xi2 * e2[m], set.A * e1[m]};
            for (const double t : term) largest = std::max(largest, std::bit_cast<long long>(std::fabs(t)));
            const int l = partner[m];
            (l <= last ? sums.mine(l) : sums.theirs(l))[3] += 1;
        }
        sums.mine(k)[3] += at - first;
        return static_cast<int>(at - first);
    }

    void part(int a, int last, RglPairs::Taken& out, int* upperInside) {
        const FullListRows& rows = set.rows;
        size_t at = 0;
        for (int k = a; k <= last; ++k) {
            const int m0 = firstFrom(rows, rows.start[k], rows.start[k + 1], k + 1);
            upperInside[k] = row(k, rows.entry + m0, rows.start[k + 1] - m0, last, out, at);
        }
    }

    // The terms of the part's pairs into the sums of both.
    void sum(int a, int last, const RglPairs::Taken& taken, const int* upperInside) const {
        size_t m = 0;
        for (int k = a; k <= last; ++k) {
            uint64_t own[3] = {0, 0, 0};
            for (const size_t end = m + static_cast<size_t>(upperInside[k]); m < end; ++m) {
                const double term[3] = {taken.e2[m], xi2 * taken.e2[m], set.A * taken.e1[m]};
                const int l = taken.partner[m];
                uint64_t* to = l <= last ? sums.mine(l) : sums.theirs(l);
                for (int c = 0; c < 3; ++c) {
                    const uint64_t q = TO_FIXED(term[c], grid);
                    own[c] += q, to[c] += q;
                }
            }
            uint64_t* mine = sums.mine(k);
            for (int c = 0; c < 3; ++c) mine[c] += own[c];
        }
    }
};

}  // namespace

struct RglWorkspace {
    RglPairs pairs;
    ParticleSums<4> forces;
};

namespace {

const RglPairs& rglPairs() {
    const int n = G.N_PARTICLES;
    const PairSlot& p = G.PAIR_POT[1];
    RglPairs& set = KernelWorkspace::of<RglWorkspace>(G.KERNEL_WORKSPACE.rgl).pairs;
    set.A = p.P1, set.xi = p.P2, set.pe = p.P3, set.q = p.P4, set.r0 = p.P5;
    for (auto* v : {&set.root, &set.E}) v->resize(static_cast<size_t>(n) + 1);
    set.upperInside.assign(static_cast<size_t>(n) + 1, 0);
    const double rc2 = set.rc2 = p.RC_SQ;
    if (rc2 > 0.0 && !(set.r0 > 0.0)) ERR_MSG("Error in RGL_FORCE: rgl_r0 of the pair 1 1 must be positive");
    REQUIRE_FORCE_UNITS();
    const double L = G.LENGTH_UNIT;
    set.frame = ScaledFrame(1.0);
    set.parts = PARTICLE_PARTS(1, n);
    const Parts& parts = set.parts;
    set.kept.resize(static_cast<size_t>(parts.count));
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
    std::vector<long long> largest(static_cast<size_t>(parts.count), 0);
    // (Whole numbers of any grid up to 2^-62: the sums' grid follows.)
    FixedGrid grid(62);
    auto run = [&]<bool AXES>() {
        FOR_BLOCKS(parts.count, [&](int t) {
            const int a = parts.begin(t), b = parts.end(t);
            RglPairs::Taken& kept = set.kept[static_cast<size_t>(t)];
            // Room for every entry of the part's rows.
            const size_t most = static_cast<size_t>(rows.start[b + 1] - rows.start[a]) + LANES;
            if (kept.partner.size() < most) {
                kept.partner.resize(most), kept.e1.resize(most), kept.e2.resize(most);
            }
            RglSums<AXES> sums{set, set.frame.pos.data(), image, set.sums.part(t), grid, L, set.xi * set.xi};
            sums.part(a, b, kept, set.upperInside.data());
            largest[static_cast<size_t>(t)] = sums.largest;
            if (sums.same) coincident.store(true, std::memory_order_relaxed);
        });
    };
    set.sums.prepare(n, parts.count);
    if (set.frame.cell.axisAligned) run.template operator()<true>();
    else run.template operator()<false>();
    if (coincident.load()) ERR_MSG("Error in RGL_FORCE: two particles at the same place");
    // The finest grid that takes the largest term as many times as a
    // particle has pairs.
    const double bound = std::bit_cast<double>(*std::max_element(largest.begin(), largest.end()));
    if (!std::isfinite(bound)) infiniteForce(0, 0);
    const int64_t most = set.sums.gather(3);
    grid = grid.taking(bound, static_cast<double>(std::max<int64_t>(most, 1)));
    FOR_BLOCKS(parts.count, [&](int t) {
        RglSums<true> sums{set, set.frame.pos.data(), image, set.sums.part(t), grid, L, set.xi * set.xi};
        sums.sum(parts.begin(t), parts.end(t), set.kept[static_cast<size_t>(t)], set.upperInside.data());
    });
    // The energy of each particle from its sums B and R.
    set.sums.finish(grid, [&](int k, const double* sum) {
        set.E[static_cast<size_t>(k)] = std::sqrt(sum[1]) + sum[2];
        set.root[static_cast<size_t>(k)] = 1.0 / std::sqrt(sum[0]);
    });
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

// The forces of the pairs one part took, in exact sums. A pair on k takes
// gs d / r, d running from l to k, with
// gs = (band e2 (root_k + root_l) - repulsion e1) fs; the partner takes
// minus that force (the same number from its side). With `stress` the sums
// of (gs / r) d_a d_b too.
// What one part of the force pass found: with stress the sums of
// (gs / r) d_a d_b, and the bits of the largest |gs|.
struct RglTally {
    ExactSum w[6];
    long long largest = 0;
};

template <bool AXES>
struct RglForces {
    using Tally = RglTally;
    const RglPairs& set;
    const double* pos;
    const LaneImage& image;
    double band, repulsion, fs;
    FixedGrid grid;
    SumGrid whole;  // of the virial
    bool stress;

    // The `count` pairs of row k from pair `at` of `taken` on.
    void row(int k, const RglPairs::Taken& taken, size_t at, int count, int last, const ParticleSums<4>::Part& F,
             Tally& tally) const {
        const LanesD xk = splat(pos[3 * k]), yk = splat(pos[3 * k + 1]), zk = splat(pos[3 * k + 2]);
        const LanesD rootK = splat(set.root[static_cast<size_t>(k)]);
        const LaneGrid lanes(whole);
        const LanesD scale = splat(grid.scale);
        LanesU x{}, y{}, z{}, w[12] = {};
        LanesL largest{};
        for (int j0 = 0; j0 < count; j0 += LANES, at += LANES) {
            const RglLanes v = RglLanes::make<AXES>(pos, image, k, xk, yk, zk, taken.partner.data() + at, count - j0);
            const LanesD r = laneRoots(v.dx * v.dx + v.dy * v.dy + v.dz * v.dz);
            LanesD e1, e2;
            std::memcpy(&e1, taken.e1.data() + at, sizeof e1);
            std::memcpy(&e2, taken.e2.data() + at, sizeof e2);
            const LanesL live = laneNumbers() < static_cast<long long>(count - j0);
            const LanesD gs = live ? forceScale(band, repulsion, fs, e1, e2, rootK + gather(set.root.data(), v.l)) : LanesD{};
            largest = largestBits(largest, laneMagnitudes(gs));
            const LanesD ux = gs * v.dx / r, uy = gs * v.dy / r, uz = gs * v.dz / r;
            const LanesU qx = toFixedLanes((live ? ux : LanesD{}) * scale), qy = toFixedLanes((live ? uy : LanesD{}) * scale),
                         qz = toFixedLanes((live ? uz : LanesD{}) * scale);
            x += qx, y += qy, z += qz;
            SumRecord rec[LANES];
            // Each record counts its term (minus -1) in its fourth word.
            laneRecords(qx, qy, qz, std::bit_cast<LanesU>(live), rec);
            const int n = std::min(LANES, count - j0);
            for (int lane = 0; lane < n; ++lane) {
                const int p = v.l[lane];
                subtractRecord(p <= last ? F.mine(p) : F.theirs(p), rec[lane]);
            }
            if (stress) {
                const LanesD c = live ? gs / r : LanesD{};
                const LanesD t[6] = {c * v.dx * v.dx, c * v.dy * v.dy, c * v.dz * v.dz,
                                     c * v.dx * v.dy, c * v.dy * v.dz, c * v.dz * v.dx};
                for (int q = 0; q < 6; ++q) {
                    LanesU hi, lo;
                    splitLanes(t[q], lanes, hi, lo);
                    w[q] += hi, w[6 + q] += lo;
                }
            }
        }
        uint64_t* own = F.mine(k);
        own[0] += laneSum(x), own[1] += laneSum(y), own[2] += laneSum(z), own[3] += static_cast<uint64_t>(count);
        if (stress)
            for (int q = 0; q < 6; ++q) tally.w[q].addParts(laneSum(w[q]), laneSum(w[6 + q]));
        tally.largest = std::max(tally.largest, std::bit_cast<long long>(largestOf(largest)));
    }

    void part(int t, const ParticleSums<4>::Part& F, Tally& tally) const {
        const Parts& parts = set.parts;
        const int a = parts.begin(t), b = parts.end(t);
        const RglPairs::Taken& taken = set.kept[static_cast<size_t>(t)];
        size_t at = 0;
        for (int k = a; k <= b; ++k) {
            const int count = set.upperInside[static_cast<size_t>(k)];
            row(k, taken, at, count, b, F, tally);
            at += static_cast<size_t>(count);
        }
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
    const bool stress = STRESS_DUE();
    ParticleSums<4>& sums = KernelWorkspace::of<RglWorkspace>(G.KERNEL_WORKSPACE.rgl).forces;
    // A force is at most |gs|, a virial |gs| r.
    const double widest = stress ? std::max(1.0, std::sqrt(set.rc2)) : 1.0;
    const int parts = set.parts.count;
    FixedGrid grid = FixedGrid::FOR_FORCES(fs);
    // The virial's grid follows the energy unit, as the forces' does.
    SumGrid whole = SumGrid::FOR_ENERGIES(1.0 / G.ENERGY_UNIT);
    std::vector<RglTally> tallies;
    for (;;) {
        sums.prepare(n, parts);
        tallies.assign(static_cast<size_t>(parts), {});
        auto run = [&]<bool AXES>() {
            const RglForces<AXES> forces{set, set.frame.pos.data(), image, band, repulsion, fs, grid, whole, stress};
            FOR_BLOCKS(parts, [&](int t) {
                forces.part(t, sums.part(t), tallies[static_cast<size_t>(t)]);
            });
        };
        if (set.frame.cell.axisAligned) run.template operator()<true>();
        else run.template operator()<false>();
        long long largest = 0;
        for (const auto& t : tallies) largest = std::max(largest, t.largest);
        const double force = std::bit_cast<double>(largest), bound = force * widest;
        double count = std::max(n - 1, 1);
        bool fits = grid.takes(force, count) && whole.takes(bound);
        if (!fits && grid.takes(force, 1.0) && whole.takes(bound)) fits = grid.takes(force, count = static_cast<double>(sums.gather(3)));
        if (fits) break;
        sums.discard(grid);
        if (!std::isfinite(bound)) infiniteForce(0, 0);
        grid = grid.taking(force, count);
        whole = whole.taking(bound);
    }
    sums.addToForces(grid);
    const bool volumes = VOLUME_STRESS_DUE() && G.VOLUME_MASK.size() > static_cast<size_t>(n);
    if (stress) {
        // The pairs k < l; the separation runs from l to k and k takes the
        // force gs d / r: the virial sums gain (gs / r) d_a d_b.
        ExactSum w[6];
        for (const auto& t : tallies)
            for (int q = 0; q < 6; ++q) w[q].add(t.w[q]);
        for (size_t q = 0; q < 6; ++q) G.STRESS_SUM[q][0] += w[q].value(whole);
    }
    if (volumes) {
        // The volumes' halves, in the order of the pairs.
        const double* root = set.root.data();
        const VolumeMaskEntry* mask = G.VOLUME_MASK.data();
        clearVolumeVirials();
        double dx, dy, dz;
        for (int t = 0; t < set.parts.count; ++t) {
            const RglPairs::Taken& taken = set.kept[static_cast<size_t>(t)];
            size_t at = 0;
            for (int k = set.parts.begin(t); k <= set.parts.end(t); ++k)
                for (int c = set.upperInside[static_cast<size_t>(k)]; c > 0; --c, ++at) {
                    const int l = taken.partner[at];
                    set.frame.separation(k, l, dx, dy, dz);
                    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
                    const double gs = forceScale(band, repulsion, fs, taken.e1[at], taken.e2[at], root[k] + root[l]);
                    subtractVolumeVirials(mask[k].volume, mask[l].volume, -gs / r, dx, dy, dz);
                }
        }
        finishVolumeVirials();
    }
    e = rglEnergy(set);
}

double RGL_POT() {
    if (G.N_PARTICLES < 1) return 0.0;
    return rglEnergy(rglPairs());
}

}  // namespace zuro::ZURO_KERNELS
