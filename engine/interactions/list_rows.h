// The loops over the rows of the neighbour list, shared by the pair kinds
// and the embedded-atom method. The particles are cut into parts
// (LIST_PARTS), one per thread; a part takes its half rows in increasing
// order and adds each pair to the row's particle and its opposite to the
// partner, whichever part holds the partner, in exact sums
// (core/exact_sums.h, particle_sums.h): the sums are the same for any parts
// and any width of the vector lanes, and no pair is worked out twice.
//
// Within a row the partners are taken a vector of LANES at a time: their
// separations, minimum images and pair terms in lanes by the operations of
// the one-pair code.
#pragma once

#include <algorithm>
#include <bit>
#include <chrono>
#include <type_traits>
#include <cstdint>
#include <limits>
#include <cstring>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/kernel_copy.h"
#include "interactions/lanes.h"
#include "interactions/pair_model.h"
#include "interactions/particle_sums.h"
#include "interactions/work_parts.h"

namespace zuro::ZURO_KERNELS {

// What the list loops read.
struct ListRows {
    const double* pos = G.POSITIONS.data();
    const int8_t* type = G.PARTICLE_TYPE.data();
    const int* list = G.NEIGHBOUR_LIST.get();
    const int* start = G.LIST_START.data();
    int n = G.N_PARTICLES;
};

// The minimum-image convention of a cell as lanes, giving in every lane what
// MinimumImage::apply (or applyAxisAligned, which equals it for such a cell)
// gives one separation.
struct LaneImage {
    bool any = false, axisAligned = false;
    LanesD inv[9], half[3], low[3], len[3], a[3], b[3], c[3];  // low: -half

    explicit LaneImage(const MinimumImage& cell) {
        any = cell.any;
        axisAligned = cell.axisAligned;
        const double inf = std::numeric_limits<double>::infinity();
        for (int k = 0; k < 9; ++k) inv[k] = splat(cell.inv[k]);
        for (int k = 0; k < 3; ++k) {
            // An open direction never wraps.
            half[k] = splat(cell.periodic[k] ? cell.half[k] : inf);
            low[k] = -half[k];
            len[k] = splat(cell.L[k]);
            a[k] = splat(cell.a[k]);
            b[k] = splat(cell.b[k]);
            c[k] = splat(cell.c[k]);
        }
    }

    static inline __attribute__((always_inline)) LanesD wrap(LanesD s, const LanesD& h, const LanesD& nh, const LanesD& l) {
        return s > h ? s - l : (s < nh ? s + l : s);
    }

    template <bool AXES>
    inline __attribute__((always_inline)) void apply(LanesD& dx, LanesD& dy, LanesD& dz) const {
        if (!any) return;
        if constexpr (AXES) {
            const LanesD sa = wrap(inv[0] * dx, half[0], low[0], len[0]);
            const LanesD sb = wrap(inv[4] * dy, half[1], low[1], len[1]);
            const LanesD sc = wrap(inv[8] * dz, half[2], low[2], len[2]);
            dx = sa * a[0];
            dy = sb * b[1];
            dz = sc * c[2];
        } else {
            const LanesD sa = wrap(inv[0] * dx + inv[1] * dy + inv[2] * dz, half[0], low[0], len[0]);
            const LanesD sb = wrap(inv[3] * dx + inv[4] * dy + inv[5] * dz, half[1], low[1], len[1]);
            const LanesD sc = wrap(inv[6] * dx + inv[7] * dy + inv[8] * dz, half[2], low[2], len[2]);
            dx = sa * a[0] + sb * b[0] + sc * c[0];
            dy = sa * a[1] + sb * b[1] + sc * c[1];
            dz = sa * a[2] + sb * b[2] + sc * c[2];
        }
    }
};

// A block of up to LANES partners of particle i, entries k0 .. of a row of
// `count` entries: the partners (a lane past the row's end takes i itself),
// which lanes hold one, and the separations r_j - r_i with the minimum image.
struct LaneBlock {
    alignas(32) int js[LANES];
    LanesL active;
    LanesD dx, dy, dz, r2;
    int size;  // lanes that hold a partner

    // FULL: the block holds LANES partners (k0 + LANES <= count).
    template <bool AXES, bool FULL = false>
    static inline __attribute__((always_inline)) LaneBlock make(const double* pos, const LaneImage& image, int i,
                                                                const LanesD& xi, const LanesD& yi, const LanesD& zi,
                                                                const int* row, int k0, int count) {
        LaneBlock b;
        b.size = FULL ? LANES : std::min(LANES, count - k0);
        LanesL lane;
        for (int l = 0; l < LANES; ++l) lane[l] = l;
        b.active = lane < static_cast<long long>(b.size);
        // The partners and their positions as whole vectors: lanes written
        // one at a time and then read as a vector go through memory and
        // stall the block. (Particles are numbered from 1, so the word
        // before a position record exists.)
        const LanesI j = loadFirstLanes(row + k0, b.size, i);
        std::memcpy(b.js, &j, sizeof j);
        // A whole block's positions by the numbers in the row.
        if constexpr (FULL) gatherTriplesOf(pos, row + k0, b.dx, b.dy, b.dz);
        else gatherTriples(pos, 3 * j, b.dx, b.dy, b.dz);
        b.dx -= xi, b.dy -= yi, b.dz -= zi;
        image.apply<AXES>(b.dx, b.dy, b.dz);
        b.r2 = b.dx * b.dx + b.dy * b.dy + b.dz * b.dz;
        return b;
    }

    LanesI partners() const {
        LanesI j;
        __builtin_memcpy(&j, js, sizeof j);
        return j;
    }
};

// Runs part(t, first, last) for every part of the list on all threads,
// timing each part (the loop timed as its caller's site).
template <class Part>
void FOR_LIST_PARTS(Part&& part, LoopSite site = LoopSite::here()) {
    const std::vector<int>& parts = G.LIST_PARTS;
    const int count = static_cast<int>(parts.size()) - 1;
    ListPartTimes& times = LIST_PART_TIMES();
    double* seconds = times.parts == parts ? times.seconds.data() : nullptr;
    FOR_BLOCKS(count, [&](int t) {
        const auto start = std::chrono::steady_clock::now();
        part(t, parts[static_cast<size_t>(t)], parts[static_cast<size_t>(t) + 1] - 1);
        if (seconds != nullptr)
            seconds[t] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }, HUGE_VAL, site);
}

// Sums over the pairs of the half rows, added in their order (row by row, in
// each row partner by partner) on the calling thread: produce(first, last,
// out) writes the terms of rows first..last, at most one per entry of those
// rows (`out` has room for LANES more, for whole lanes), on any thread and
// returns how many; add(term) takes them in order.
template <class T, class Produce, class Add>
void LIST_SUM_IN_ORDER(Produce&& produce, Add&& add) {
    // Rows per block: a block's terms take about ROWS times a row's partners
    // in doubles, and `window` blocks are held at once (with 8 threads a few
    // hundred kilobytes each would add megabytes to the peak of a run).
    constexpr int ROWS = 256;
    const ListRows r;
    const Blocks blocks{1, r.n - 1, ROWS};
    const int window = 4 * THREAD_COUNT();
    struct Slot {
        std::unique_ptr<T[]> terms;
        size_t room = 0, count = 0;
    };
    // Kept from call to call, so their pages stay mapped.
    static std::vector<Slot> slots;
    if (slots.size() < static_cast<size_t>(window)) slots.resize(static_cast<size_t>(window));
    PRODUCE_IN_ORDER(
        blocks.count(), window,
        [&](int b) {
            Slot& s = slots[static_cast<size_t>(b % window)];
            const size_t need = static_cast<size_t>(r.start[blocks.end(b) + 1] - r.start[blocks.begin(b)]) + LANES;
            if (s.room < need) {
                s.terms = std::make_unique_for_overwrite<T[]>(need);
                s.room = need;
            }
            s.count = static_cast<size_t>(produce(blocks.begin(b), blocks.end(b), s.terms.get()));
        },
        [&](int b) {
            const Slot& s = slots[static_cast<size_t>(b % window)];
            for (size_t k = 0; k < s.count; ++k) add(s.terms[k]);
        });
}

// Separation r_j - r_i with the minimum image, as the one-pair loops take it.
template <bool AXES>
inline void separation(const MinimumImage& cell, const double* pos, int i, int j, double& dx, double& dy, double& dz) {
    dx = pos[3 * j] - pos[3 * i], dy = pos[3 * j + 1] - pos[3 * i + 1], dz = pos[3 * j + 2] - pos[3 * i + 2];
    if (cell.any) {
        if constexpr (AXES) cell.applyAxisAligned(dx, dy, dz);
        else cell.apply(dx, dy, dz);
    }
}

// ---------------------------------------------------------------------------
// Forces along the rows. A pair policy `Pairs` gives:
//   const MinimumImage& cell() const;
//   LanesL inside(const LaneBlock& b, int i, LanesI& slot) const:
//     the lanes of the block within their cut-off (and their slots);
//   template <bool ROW_BELOW> LanesD coefficients(const LaneBlock& b, int i,
//       const LanesI& slot, const LanesL& inside, bool& ok) const:
//     c = (dU/dr)/r of the lanes inside, with i the particle of the row
//     (numbered below its partners in a half row); ok false where a pair
//     would stop the engine or the lanes cannot take it;
//   template <bool ROW_BELOW> bool pairCoefficient(int i, int j, double r2, double& c) const:
//     one pair as the one-pair loop takes it (false outside the cut-off;
//     it stops the engine where that loop would);
//   double termReach2() const: no pair inside its cut-off lies farther apart
//     than the root of this (it bounds the terms for the sums' range).

// ---------------------------------------------------------------------------
// The forces along the half rows in exact sums (core/exact_sums.h): each
// part takes its rows, adds every pair term to the row's particle and its
// opposite to the partner, whichever part holds it (particle_sums.h), so no
// pair is worked out twice and the sums do not depend on the parts. Within
// a row the partners are taken a vector of LANES at a time: their
// separations, minimum images and pair terms in lanes by the operations of
// the one-pair code, so with its bits; a block with a pair the lanes cannot
// take goes pair by pair.

// The grids of a list force pass (core/exact_sums.h), chosen from the
// pass's own terms. A pair term is "large" where the grid of the units
// (FixedGrid::FOR_FORCES) cannot take it, as many times as a particle has
// partners: a close approach. The particles of large terms sum each on a
// grid of its own, the finest that takes its terms; every other particle
// sums on one shared grid, the finest of the grid of the units and those
// 2^8, 2^16, ... times finer that takes their terms (steps of 2^8, so that
// a pass seldom finds its terms calling for another grid than the last
// pass's). So a close pair coarsens only its own two particles, and forces
// far below the step of the units' grid keep their digits.
struct ForceGrids {
    FixedGrid grid, virialGrid;  // shared
    SumGrid whole;               // of the virial
    struct Alone {
        int i;
        FixedGrid grid, virialGrid;
    };
    std::vector<Alone> alone;  // in increasing order of i

    bool operator==(const ForceGrids& o) const {
        if (grid.bits != o.grid.bits || virialGrid.bits != o.virialGrid.bits || whole.coarsen != o.whole.coarsen ||
            alone.size() != o.alone.size())
            return false;
        for (size_t k = 0; k < alone.size(); ++k)
            if (alone[k].i != o.alone[k].i || alone[k].grid.bits != o.alone[k].grid.bits ||
                alone[k].virialGrid.bits != o.alone[k].virialGrid.bits)
                return false;
        return true;
    }
};

// The grids of every particle where some particle has one of its own: for
// the pairs that take a particle with one, which go pair by pair.
struct AloneGrids {
    std::vector<uint8_t> alone;                  // 1 for a particle with grids of its own
    std::vector<FixedGrid> grids, virialGrids;  // of each particle
    std::vector<double> steps, virialSteps;      // their steps

    void make(const ForceGrids& g, int n) {
        const size_t size = static_cast<size_t>(n) + 1;
        alone.assign(size, 0);
        grids.assign(size, g.grid), virialGrids.assign(size, g.virialGrid);
        steps.assign(size, g.grid.step), virialSteps.assign(size, g.virialGrid.step);
        for (const ForceGrids::Alone& a : g.alone) {
            const size_t i = static_cast<size_t>(a.i);
            alone[i] = 1;
            grids[i] = a.grid, virialGrids[i] = a.virialGrid;
            steps[i] = a.grid.step, virialSteps[i] = a.virialGrid.step;
        }
    }
};

// A pair term too large for the grid of the units (a close approach): its
// two particles and the bounds of its force term (|c| r) and virial (|c| r^2).
struct LargeTerm {
    int i, j;
    double force, virial;
};

// The least |c| of a large term, for terms at most |c| `reach` in size,
// `count` of them to a particle: the grid of the units takes `count` terms
// below 2^63 / count of its steps.
inline double LARGE_TERM_LIMIT(const FixedGrid& base, double count, double reach) {
    return 0x1p63 / count * base.step / reach * (1.0 - 0x1p-40);
}

// The grids (ForceGrids) of a pass whose terms are at most |c| `quiet` but
// for the large ones, `count` of them at most to a particle, each at most
// |c| `reach` as a force and |c| `reach2` as a virial; base and virialBase
// are the grids of the units. With `particleStress` the per-particle
// virials take grids as the forces do, with `stress` the virial of the whole
// system takes the grid of the units or a coarser one.
inline ForceGrids CHOOSE_FORCE_GRIDS(const FixedGrid& base, const FixedGrid& virialBase, double quiet, double reach,
                                     double reach2, double count, const std::vector<LargeTerm>& large, bool stress,
                                     bool particleStress) {
    ForceGrids g;
    g.grid = FINEST_SHARED_GRID(base, quiet * reach, count);
    g.virialGrid = particleStress ? FINEST_SHARED_GRID(virialBase, quiet * reach2, count) : virialBase;
    double virial = quiet * reach2;
    std::vector<LargeTerm> ends;
    for (const LargeTerm& p : large) {
        virial = std::max(virial, p.virial);
        ends.push_back({p.i, 0, p.force, p.virial});
        ends.push_back({p.j, 0, p.force, p.virial});
    }
    const SumGrid unitsWhole = SumGrid::FOR_ENERGIES(1.0 / G.ENERGY_UNIT);
    g.whole = stress ? unitsWhole.taking(virial) : unitsWhole;
    std::sort(ends.begin(), ends.end(), [](const LargeTerm& a, const LargeTerm& b) { return a.i < b.i; });
    for (size_t k = 0; k < ends.size();) {
        double force = quiet * reach, most = quiet * reach2;
        const int i = ends[k].i;
        for (; k < ends.size() && ends[k].i == i; ++k) force = std::max(force, ends[k].force), most = std::max(most, ends[k].virial);
        g.alone.push_back({i, base.taking(force, count), particleStress ? virialBase.taking(most, count) : virialBase});
    }
    return g;
}

// One line when particles first take grids of their own (`last` the grids
// of the pass before, if any): the closest pair (its largest term) named.
inline void NOTE_CLOSE_APPROACH(const std::vector<LargeTerm>& large, const ForceGrids* last, const ForceGrids& use) {
    if (large.empty()) return;
    const auto ids = [](const ForceGrids& g) {
        std::vector<int> v;
        for (const ForceGrids::Alone& a : g.alone) v.push_back(a.i);
        return v;
    };
    if (last != nullptr && ids(*last) == ids(use)) return;
    const LargeTerm& p =
        *std::max_element(large.begin(), large.end(), [](const LargeTerm& a, const LargeTerm& b) { return a.force < b.force; });
    CONSOLE_LINE(FreeLine().text("Close approach of particles").i32(p.i).text(" and").i32(p.j).text(": their force sums take grids of their own"));
}

// The sums a list force pass keeps between evaluations: the forces (x, y,
// z and the count of terms each particle took), and the per-particle
// virials of a step that writes them; the grids of the last pass (where
// the next one starts) and the most partners any particle has in the rows
// of the list (`entries`, found again when the rows change).
struct ListForceSums {
    ParticleSums<4> forces, virials;
    ForceGrids last;
    bool lastSet = false;
    AloneGrids aloneGrids;
    ParticleSums<1> entries;
    long long entriesSerial = -1;
    double mostEntries = 0.0;
};

// What a force pass adds besides the forces.
struct ListForceWants {
    bool stress = false;          // the virial, from element 0 of STRESS_SUM
    bool particleStress = false;  // the per-particle virials, to PARTICLE_STRESS
};

// What one part of a force pass found.
struct ForceTally {
    int links = 0;     // pairs inside their cut-off
    LanesL largest{};  // the bits of the largest |c| of those pairs, but in rows that may hold a large term
    ExactSum w[6];     // with stress: the sums of c d_a d_b, xx yy zz xy yz zx
    std::vector<int> looked;  // rows that may hold a large term (|c| at or above the limit)
};

template <class Pairs, bool AXES, bool EXTRA>
struct ExactForceRows {
    using Part = ParticleSums<4>::Part;
    static constexpr bool AXES_ALIGNED = AXES, WITH_EXTRA = EXTRA;
    const ListRows& r;
    const Pairs& pairs;
    const LaneImage& image;
    const FixedGrid& grid;
    const FixedGrid& virialGrid;  // of the per-particle virials
    const SumGrid& whole;         // of the virial
    ListForceWants wants;
    // The bits of the least |c| of a large term (ForceGrids), and the
    // particles' grids where some particle has grids of its own.
    long long limit;
    const AloneGrids* mixed;
    LanesD scale = splat(grid.scale), virialScale = splat(virialGrid.scale);
    LaneGrid lanes{whole};

    // Adds the running largest |c| of rows first..last to the tally, or
    // notes the rows where it reaches the limit.
    void noteLargest(const LanesL& largest, int first, int last, ForceTally& t) const {
        if (laneBits(largest >= limit) == 0) {
            t.largest = largestBits(t.largest, std::bit_cast<LanesD>(largest));
            return;
        }
        for (int i = first; i <= last; ++i) t.looked.push_back(i);
    }
    // Whether the block takes a particle with grids of its own.
    bool takesAlone(const LaneBlock& b, int i) const {
        if (mixed == nullptr) return false;
        const uint8_t* alone = mixed->alone.data();
        bool any = alone[i] != 0;
        for (int l = 0; l < b.size; ++l) any |= alone[b.js[l]] != 0;
        return any;
    }

    // The running sums of a row's particle: its forces (x, y, z) in lanes,
    // with EXTRA its per-particle virials and the virial's parts (hi of the
    // six, lo of the six). (Held where no store of a record can reach them:
    // a pair taken one at a time adds to the row's particle's record itself.)
    struct Extra {
        LanesU v[3] = {}, w[12] = {};
    };
    struct Running {
        LanesU x{}, y{}, z{};
        LanesL largest{};  // the bits of the largest |c|
        LanesL inside{};   // minus the pairs inside their cut-off, lane by lane
        int links = 0;     // those taken pair by pair
        std::conditional_t<EXTRA, Extra, char> extra{};
    };

    // The terms of the lanes with coefficients c (0 outside their cut-off,
    // `inside` -1 within) added to the row's sums and their records to the
    // partners js (those of lanes below `below` - k0 the part's; a lane
    // outside adds zeros, which costs less than passing it by).
    inline __attribute__((always_inline)) void lanesTerms(const LaneBlock& b, const int* js, const LanesD& c,
                                                          const LanesL& inside, int below, int k0, const Part& F,
                                                          const Part& V, Running& s) const {
        const LanesD cs = c * scale;
        const LanesU qx = toFixedLanes(cs * b.dx), qy = toFixedLanes(cs * b.dy), qz = toFixedLanes(cs * b.dz);
        s.x += qx, s.y += qy, s.z += qz;
        // Each record counts its term (minus -1) in its fourth word.
        const LanesU counts = std::bit_cast<LanesU>(inside);
        // Partners below the part's bound lead the (ascending) row.
        const int size = b.size, own = std::clamp(below - k0, 0, size);
        int l = 0;
        if (own == LANES) {
            // The common whole block of the part's partners, unrolled (its
            // records stay in registers).
            SumRecord rec[LANES];
            laneRecords(qx, qy, qz, counts, rec);
            for (; l < LANES; ++l) subtractRecord(F.mine(js[l]), rec[l]);
        } else {
            SumRecord rec[LANES];
            laneRecords(qx, qy, qz, counts, rec);
            for (; l < own; ++l) subtractRecord(F.mine(js[l]), rec[l]);
            for (; l < size; ++l) subtractRecord(F.theirs(js[l]), rec[l]);
        }
        if constexpr (EXTRA) {
            Extra& e = s.extra;
            const LanesD px = c * b.dx, py = c * b.dy, pz = c * b.dz;
            if (wants.particleStress) {
                const LanesU vx = toFixedLanes(px * b.dx * virialScale), vy = toFixedLanes(py * b.dy * virialScale),
                             vz = toFixedLanes(pz * b.dz * virialScale);
                e.v[0] += vx, e.v[1] += vy, e.v[2] += vz;
                SumRecord rec[LANES];
                laneRecords(vx, vy, vz, LanesU{}, rec);
                for (l = 0; l < own; ++l) addRecord(V.mine(js[l]), rec[l]);
                for (; l < size; ++l) addRecord(V.theirs(js[l]), rec[l]);
            }
            if (wants.stress) {
                const LanesD t[6] = {px * b.dx, py * b.dy, pz * b.dz, px * b.dy, py * b.dz, pz * b.dx};
                for (int k = 0; k < 6; ++k) {
                    LanesU hi, lo;
                    splitLanes(t[k], lanes, hi, lo);
                    e.w[k] += hi, e.w[6 + k] += lo;
                }
            }
        }
    }

    // The pair (i, j) as the one-pair loop takes it (`mine`: the part holds
    // j); returns whether it lies inside its cut-off.
    // Its |c| joins `largest`; where a particle has grids of its own each
    // takes the term on its own grid.
    bool onePair(int i, int j, bool mine, const Part& F, const Part& V, ForceTally& t, LanesL& largest) const {
        double dx, dy, dz;
        separation<AXES>(pairs.cell(), r.pos, i, j, dx, dy, dz);
        double c;
        if (!pairs.template pairCoefficient<true>(i, j, dx * dx + dy * dy + dz * dz, c)) return false;
        const double mc = std::fabs(c);
        if (std::bit_cast<long long>(mc) > largest[0]) largest[0] = std::bit_cast<long long>(mc);
        const double p[3] = {c * dx, c * dy, c * dz};
        uint64_t* own = F.mine(i);
        uint64_t* to = mine ? F.mine(j) : F.theirs(j);
        const FixedGrid& gi = mixed ? mixed->grids[static_cast<size_t>(i)] : grid;
        const FixedGrid& gj = mixed ? mixed->grids[static_cast<size_t>(j)] : grid;
        for (int k = 0; k < 3; ++k) {
            const uint64_t q = TO_FIXED(p[k], gi);
            own[k] += q, to[k] -= gj.bits == gi.bits ? q : TO_FIXED(p[k], gj);
        }
        // (The row's particle counts its terms at the row's end.)
        to[3] += 1;
        if constexpr (EXTRA) {
            if (wants.particleStress) {
                const double q[3] = {p[0] * dx, p[1] * dy, p[2] * dz};
                uint64_t* mineV = V.mine(i);
                uint64_t* at = mine ? V.mine(j) : V.theirs(j);
                const FixedGrid& vi = mixed ? mixed->virialGrids[static_cast<size_t>(i)] : virialGrid;
                const FixedGrid& vj = mixed ? mixed->virialGrids[static_cast<size_t>(j)] : virialGrid;
                for (int k = 0; k < 3; ++k) {
                    const uint64_t v = TO_FIXED(q[k], vi);
                    mineV[k] += v, at[k] += vj.bits == vi.bits ? v : TO_FIXED(q[k], vj);
                }
            }
            if (wants.stress) {
                const double w[6] = {p[0] * dx, p[1] * dy, p[2] * dz, p[0] * dy, p[1] * dz, p[2] * dx};
                for (int k = 0; k < 6; ++k) t.w[k].add(w[k], whole);
            }
        }
        return true;
    }

    // The half row of particle i; partners up to `bound` are the part's.
    void row(int i, int bound, const Part& F, const Part& V, ForceTally& t) const {
        if (mixed != nullptr) rowOf<true>(i, bound, F, V, t);
        else rowOf<false>(i, bound, F, V, t);
    }

    // MIXED: some particle has grids of its own. The whole blocks, then
    // the last, partial one.
    template <bool MIXED>
    inline __attribute__((always_inline)) void rowOf(int i, int bound, const Part& F, const Part& V, ForceTally& t) const {
        const int count = r.start[i + 1] - r.start[i];
        if (count == 0) return;
        const int* row = r.list + r.start[i];
        const int below = bound >= r.n ? count : static_cast<int>(std::upper_bound(row, row + count, bound) - row);
        const double* pos = r.pos;
        const LanesD xi = splat(pos[3 * i]), yi = splat(pos[3 * i + 1]), zi = splat(pos[3 * i + 2]);
        Running s;
        int k0 = 0;
        for (; k0 + LANES <= count; k0 += LANES) block<MIXED, true>(i, row, k0, count, below, xi, yi, zi, F, V, t, s);
        if (k0 < count) block<MIXED, false>(i, row, k0, count, below, xi, yi, zi, F, V, t, s);
        s.links -= static_cast<int>(laneSum(std::bit_cast<LanesU>(s.inside)));
        finishRow(i, F, V, s, t);
    }

    // The block of partners from entry k0 on (FULL: LANES of them).
    template <bool MIXED, bool FULL>
    inline __attribute__((always_inline)) void block(int i, const int* row, int k0, int count, int below,
                                                     const LanesD& xi, const LanesD& yi, const LanesD& zi,
                                                     const Part& F, const Part& V, ForceTally& t, Running& s) const {
        const LaneBlock b = LaneBlock::template make<AXES, FULL>(r.pos, image, i, xi, yi, zi, row, k0, count);
        LanesI slot;
        const LanesL inside = pairs.inside(b, i, slot);
        bool ok = !anyLaneOfBoth(inside, b.r2 == LanesD{}) && !(MIXED && takesAlone(b, i));
        const LanesD c = ok ? pairs.template coefficients<true>(b, i, slot, inside, ok) : LanesD{};
        if (!ok) {
            for (int l = 0; l < b.size; ++l) s.links += onePair(i, row[k0 + l], k0 + l < below, F, V, t, s.largest);
            return;
        }
        s.inside += inside;
        const LanesD cm = inside ? c : LanesD{};
        s.largest = largestBits(s.largest, laneMagnitudes(cm));
        // (A whole block's partners read from the row itself.)
        lanesTerms(b, FULL ? row + k0 : b.js, cm, inside, below, k0, F, V, s);
    }

    // Adds the running sums of row i to its particle (and the virial).
    inline __attribute__((always_inline)) void finishRow(int i, const Part& F, const Part& V, const Running& s,
                                                         ForceTally& t) const {
        t.links += s.links;
        noteLargest(s.largest, i, i, t);
        uint64_t* own = F.mine(i);
        own[0] += laneSum(s.x), own[1] += laneSum(s.y), own[2] += laneSum(s.z);
        own[3] += static_cast<uint64_t>(s.links);
        if constexpr (EXTRA) {
            const Extra& e = s.extra;
            if (wants.particleStress) {
                uint64_t* v = V.mine(i);
                for (int k = 0; k < 3; ++k) v[k] += laneSum(e.v[k]);
            }
            if (wants.stress)
                for (int k = 0; k < 6; ++k) t.w[k].addParts(laneSum(e.w[k]), laneSum(e.w[6 + k]));
        }
    }

    // Every part on its thread, each by partRows(rows, part, first, last,
    // F, V, tally).
    template <class PartRows>
    void run(ListForceSums& sums, std::vector<ForceTally>& tallies, PartRows& partRows) const {
        tallies.assign(G.LIST_PARTS.size() - 1, ForceTally{});
        FOR_LIST_PARTS([&](int t, int first, int last) {
            const Part F = sums.forces.part(t);
            const Part V = EXTRA && wants.particleStress ? sums.virials.part(t) : Part{};
            partRows(*this, t, first, last, F, V, tallies[static_cast<size_t>(t)]);
        });
    }
};

// Stops the engine at the first pair in the order of the rows whose terms
// are no finite numbers (a fixed-point sum cannot hold them).
template <class Pairs, bool AXES>
[[noreturn]] void stopAtInfiniteForce(const Pairs& pairs, const ListRows& r) {
    for (int i = 1; i <= r.n; ++i)
        for (int k = r.start[i]; k < r.start[i + 1]; ++k) {
            const int j = r.list[k];
            double dx, dy, dz, c;
            separation<AXES>(pairs.cell(), r.pos, i, j, dx, dy, dz);
            const double r2 = dx * dx + dy * dy + dz * dz;
            if (pairs.template pairCoefficient<true>(i, j, r2, c) && !std::isfinite(std::fabs(c) * std::max(1.0, r2)))
                infiniteForce(i, j);
        }
    infiniteForce(0, 0);
}

// What a force pass gives back: the grids of its sums and the number of
// pairs inside their cut-off.
struct ListForcePass {
    FixedGrid grid, virialGrid;
    SumGrid whole;
    int links = 0;
};

// The rows of a part as ExactForceRows takes them.
struct AllRows {
    template <class Rows>
    void operator()(const Rows& rows, int, int first, int last, const ParticleSums<4>::Part& F,
                    const ParticleSums<4>::Part& V, ForceTally& t) const {
        for (int i = first; i <= last; ++i) rows.row(i, last, F, V, t);
    }
};

// The most terms a particle's sums may take: 2^12, which any grid takes
// with terms in its range, unless a particle has more partners in the rows
// of the list (a dense crowd, a long cut-off); those are counted again
// whenever the rows change, on all threads.
inline double LIST_MOST_TERMS(ListForceSums& sums) {
    const ListRows r;
    if (r.n - 1 <= FEW_TERMS) return FEW_TERMS;
    if (sums.entriesSerial != G.LIST_ROWS_SERIAL) {
        const std::vector<int>& parts = G.LIST_PARTS;
        const int count = static_cast<int>(parts.size()) - 1;
        sums.entries.prepare(r.n, count);
        FOR_BLOCKS(count, [&](int t) {
            const ParticleSums<1>::Part P = sums.entries.part(t);
            const int first = parts[static_cast<size_t>(t)], last = parts[static_cast<size_t>(t) + 1] - 1;
            for (int i = first; i <= last; ++i) {
                P.mine(i)[0] += static_cast<uint64_t>(r.start[i + 1] - r.start[i]);
                for (int k = r.start[i]; k < r.start[i + 1]; ++k) {
                    const int j = r.list[k];
                    (j <= last ? P.mine(j) : P.theirs(j))[0] += 1;
                }
            }
        });
        sums.mostEntries = static_cast<double>(sums.entries.gather(0));
        sums.entries.discard(FixedGrid());
        sums.entriesSerial = G.LIST_ROWS_SERIAL;
    }
    return MOST_TERMS(r.n, sums.mostEntries);
}

// The bounds of a force pass's terms: the most one particle's sums take
// (`count`), the reach of a term |c| r and of a virial |c| r^2, the grids of
// the forces and virials a pass starts from, and the |c| from which a term
// is large.
struct ListTermBounds {
    double count, reach, reach2;
    FixedGrid base, virialBase;
    double limit;
};

// The grids the terms of the last pass (its tallies) call for: the largest
// |c| of the quiet terms, and the large terms (into `large`) of the rows
// the tallies looked at.
template <class Pairs>
ForceGrids LIST_GRIDS_CALLED(const Pairs& pairs, const ListRows& r, const std::vector<ForceTally>& tallies,
                             const ListTermBounds& b, ListForceWants wants, std::vector<LargeTerm>& large) {
    const MinimumImage& cell = pairs.cell();
    LanesL quietBits{};
    std::vector<int> looked;
    for (const ForceTally& t : tallies) {
        quietBits = largestBits(quietBits, std::bit_cast<LanesD>(t.largest));
        looked.insert(looked.end(), t.looked.begin(), t.looked.end());
    }
    double quiet = largestOf(quietBits);
    std::sort(looked.begin(), looked.end());
    large.clear();
    for (const int i : looked)
        for (int k = r.start[i]; k < r.start[i + 1]; ++k) {
            const int j = r.list[k];
            double dx, dy, dz, c;
            if (cell.axisAligned) separation<true>(cell, r.pos, i, j, dx, dy, dz);
            else separation<false>(cell, r.pos, i, j, dx, dy, dz);
            const double r2 = dx * dx + dy * dy + dz * dz;
            if (!pairs.template pairCoefficient<true>(i, j, r2, c)) continue;
            const double m = std::fabs(c);
            if (m < b.limit) {
                quiet = std::max(quiet, m);
                continue;
            }
            if (!std::isfinite(m * std::max(1.0, r2))) {
                if (cell.axisAligned) stopAtInfiniteForce<Pairs, true>(pairs, r);
                else stopAtInfiniteForce<Pairs, false>(pairs, r);
            }
            large.push_back({i, j, m * std::sqrt(r2), m * r2});
        }
    return CHOOSE_FORCE_GRIDS(b.base, b.virialBase, quiet, b.reach, b.reach2, b.count, large, wants.stress,
                              wants.particleStress);
}

// The sums of the pass on the grids `use` added to FORCE_*, to the
// particles' virials and to the whole system's, in the order of the parts;
// gives the number of pairs inside their cut-off.
inline int LIST_FORCES_FINISHED(ListForceSums& sums, const ForceGrids& use, const std::vector<ForceTally>& tallies,
                                ListForceWants wants) {
    const double* steps = use.alone.empty() ? nullptr : sums.aloneGrids.steps.data();
    double* fx = G.FORCE_X.data();
    double* fy = G.FORCE_Y.data();
    double* fz = G.FORCE_Z.data();
    sums.forces.finishOnSteps(use.grid, steps, [&](int i, const double* v) { fx[i] += v[0], fy[i] += v[1], fz[i] += v[2]; });
    if (wants.particleStress) {
        double* ps[3] = {G.PARTICLE_STRESS[0].data(), G.PARTICLE_STRESS[1].data(), G.PARTICLE_STRESS[2].data()};
        const double* virialSteps = use.alone.empty() ? nullptr : sums.aloneGrids.virialSteps.data();
        sums.virials.finishOnSteps(use.virialGrid, virialSteps,
                                   [&](int i, const double* v) { ps[0][i] += v[0], ps[1][i] += v[1], ps[2][i] += v[2]; });
    }
    int links = 0;
    ExactSum w[6];
    for (const ForceTally& t : tallies) {
        links += t.links;
        for (int k = 0; k < 6; ++k) w[k].add(t.w[k]);
    }
    if (wants.stress)
        for (size_t k = 0; k < 6; ++k) G.STRESS_SUM[k][0] -= w[static_cast<int>(k)].value(use.whole);
    return links;
}

// The forces of every row with the pair terms of `pairs` added to FORCE_*,
// and what `wants` asks for besides; the rows of each part are taken by
// partRows (see ExactForceRows::run). The pass starts on the grids of the
// last one; where its terms call for others (ForceGrids) it is done again
// on those.
template <class Pairs, class PartRows = AllRows>
ListForcePass LIST_FORCE_ROWS(const Pairs& pairs, ListForceSums& sums, ListForceWants wants, PartRows&& partRows = {}) {
    const ListRows r;
    const MinimumImage& cell = pairs.cell();
    const LaneImage image(cell);
    const int parts = static_cast<int>(G.LIST_PARTS.size()) - 1;
    const bool extra = wants.stress || wants.particleStress;
    ListTermBounds bounds;
    bounds.reach = std::sqrt(pairs.termReach2()), bounds.reach2 = pairs.termReach2();
    bounds.count = LIST_MOST_TERMS(sums);
    bounds.base = FixedGrid::FOR_FORCES(G.LENGTH_UNIT / G.ENERGY_UNIT);
    bounds.virialBase = FixedGrid::FOR_FORCES(1.0 / G.ENERGY_UNIT);
    bounds.limit = LARGE_TERM_LIMIT(bounds.base, bounds.count, bounds.reach);
    const long long limitBits = std::bit_cast<long long>(bounds.limit > 0.0 ? bounds.limit : 0.0);

    std::vector<LargeTerm> large;
    ForceGrids use;
    if (sums.lastSet) use = sums.last;
    else use.grid = bounds.base, use.virialGrid = bounds.virialBase, use.whole = SumGrid::FOR_ENERGIES(1.0 / G.ENERGY_UNIT);
    std::vector<ForceTally> tallies;
    for (int tries = 0;; ++tries) {
        if (!use.alone.empty()) sums.aloneGrids.make(use, r.n);
        const AloneGrids* mixed = use.alone.empty() ? nullptr : &sums.aloneGrids;
        sums.forces.prepare(r.n, parts);
        if (wants.particleStress) sums.virials.prepare(r.n, parts);
        auto go = [&]<bool AXES, bool EXTRA>() {
            ExactForceRows<Pairs, AXES, EXTRA>{r,     pairs,     image, use.grid, use.virialGrid,
                                               use.whole, wants, limitBits, mixed}
                .run(sums, tallies, partRows);
        };
        if (cell.axisAligned) extra ? go.template operator()<true, true>() : go.template operator()<true, false>();
        else extra ? go.template operator()<false, true>() : go.template operator()<false, false>();
        ForceGrids want = LIST_GRIDS_CALLED(pairs, r, tallies, bounds, wants, large);
        // (The terms of a pass done again are the same: the second pass
        // always finds its grids.)
        if (want == use || tries == 2) break;
        sums.forces.discard(use.grid);
        if (wants.particleStress) sums.virials.discard(use.virialGrid);
        use = std::move(want);
    }
    NOTE_CLOSE_APPROACH(large, sums.lastSet ? &sums.last : nullptr, use);
    const int links = LIST_FORCES_FINISHED(sums, use, tallies, wants);
    sums.last = use;
    sums.lastSet = true;
    return {use.grid, use.virialGrid, use.whole, links};
}
}  // namespace zuro::ZURO_KERNELS
