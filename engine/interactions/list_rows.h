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

#include "core/globals.h"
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
    LanesD inv[9], half[3], len[3], a[3], b[3], c[3];

    explicit LaneImage(const MinimumImage& cell) {
        any = cell.any;
        axisAligned = cell.axisAligned;
        const double inf = std::numeric_limits<double>::infinity();
        for (int k = 0; k < 9; ++k) inv[k] = splat(cell.inv[k]);
        for (int k = 0; k < 3; ++k) {
            // An open direction never wraps.
            half[k] = splat(cell.periodic[k] ? cell.half[k] : inf);
            len[k] = splat(cell.L[k]);
            a[k] = splat(cell.a[k]);
            b[k] = splat(cell.b[k]);
            c[k] = splat(cell.c[k]);
        }
    }

    static inline __attribute__((always_inline)) LanesD wrap(LanesD s, const LanesD& h, const LanesD& l) {
        return s > h ? s - l : (s < -h ? s + l : s);
    }

    template <bool AXES>
    inline __attribute__((always_inline)) void apply(LanesD& dx, LanesD& dy, LanesD& dz) const {
        if (!any) return;
        if constexpr (AXES) {
            const LanesD sa = wrap(inv[0] * dx, half[0], len[0]);
            const LanesD sb = wrap(inv[4] * dy, half[1], len[1]);
            const LanesD sc = wrap(inv[8] * dz, half[2], len[2]);
            dx = sa * a[0];
            dy = sb * b[1];
            dz = sc * c[2];
        } else {
            const LanesD sa = wrap(inv[0] * dx + inv[1] * dy + inv[2] * dz, half[0], len[0]);
            const LanesD sb = wrap(inv[3] * dx + inv[4] * dy + inv[5] * dz, half[1], len[1]);
            const LanesD sc = wrap(inv[6] * dx + inv[7] * dy + inv[8] * dz, half[2], len[2]);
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

    template <bool AXES>
    static inline __attribute__((always_inline)) LaneBlock make(const double* pos, const LaneImage& image, int i,
                                                                const LanesD& xi, const LanesD& yi, const LanesD& zi,
                                                                const int* row, int k0, int count) {
        LaneBlock b;
        b.size = std::min(LANES, count - k0);
        LanesL lane;
        for (int l = 0; l < LANES; ++l) lane[l] = l;
        b.active = lane < static_cast<long long>(b.size);
        // The partners and their positions as whole vectors: lanes written
        // one at a time and then read as a vector go through memory and
        // stall the block. (Particles are numbered from 1, so the word
        // before a position record exists.)
        const LanesI j = loadFirstLanes(row + k0, b.size, i);
        std::memcpy(b.js, &j, sizeof j);
        gatherTriples(pos, 3 * j, b.dx, b.dy, b.dz);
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
// timing each part.
template <class Part>
void FOR_LIST_PARTS(Part&& part) {
    const std::vector<int>& parts = G.LIST_PARTS;
    const int count = static_cast<int>(parts.size()) - 1;
    ListPartTimes& times = LIST_PART_TIMES();
    double* seconds = times.parts == parts ? times.seconds.data() : nullptr;
    FOR_BLOCKS(count, [&](int t) {
        const auto start = std::chrono::steady_clock::now();
        part(t, parts[static_cast<size_t>(t)], parts[static_cast<size_t>(t) + 1] - 1);
        if (seconds != nullptr)
            seconds[t] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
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

// The sums a list force pass keeps between evaluations: the forces (x, y,
// z and the count of terms each particle took), and the per-particle
// virials of a step that writes them.
struct ListForceSums {
    ParticleSums<4> forces, virials;
};

// What a force pass adds besides the forces.
struct ListForceWants {
    bool stress = false;          // the virial, from element 0 of STRESS_SUM
    bool particleStress = false;  // the per-particle virials, to PARTICLE_STRESS
};

// What one part of a force pass found.
struct ForceTally {
    int links = 0;     // pairs inside their cut-off
    LanesL largest{};  // the bits of the largest |c| of those pairs
    ExactSum w[6];     // with stress: the sums of c d_a d_b, xx yy zz xy yz zx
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
    LanesD scale = splat(grid.scale), virialScale = splat(virialGrid.scale);
    LaneGrid lanes{whole};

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
        int links = 0;
        std::conditional_t<EXTRA, Extra, char> extra{};
    };

    // The terms of the lanes with coefficients c (0 outside their cut-off,
    // `inside` -1 within) added to the row's sums and their records to the
    // partners (those of lanes below `below` - k0 the part's; a lane outside
    // adds zeros, which costs less than passing it by).
    inline __attribute__((always_inline)) void lanesTerms(const LaneBlock& b, const LanesD& c, const LanesL& inside,
                                                          int below, int k0, const Part& F, const Part& V,
                                                          Running& s) const {
        const LanesD cs = c * scale;
        const LanesU qx = toFixedLanes(cs * b.dx), qy = toFixedLanes(cs * b.dy), qz = toFixedLanes(cs * b.dz);
        s.x += qx, s.y += qy, s.z += qz;
        SumRecord rec[LANES];
        // Each record counts its term (minus -1) in its fourth word.
        laneRecords(qx, qy, qz, std::bit_cast<LanesU>(inside), rec);
        // Partners below the part's bound lead the (ascending) row.
        const int size = b.size, own = std::clamp(below - k0, 0, size);
        int l = 0;
        for (; l < own; ++l) subtractRecord(F.mine(b.js[l]), rec[l]);
        for (; l < size; ++l) subtractRecord(F.theirs(b.js[l]), rec[l]);
        if constexpr (EXTRA) {
            Extra& e = s.extra;
            const LanesD px = c * b.dx, py = c * b.dy, pz = c * b.dz;
            if (wants.particleStress) {
                const LanesU vx = toFixedLanes(px * b.dx * virialScale), vy = toFixedLanes(py * b.dy * virialScale),
                             vz = toFixedLanes(pz * b.dz * virialScale);
                e.v[0] += vx, e.v[1] += vy, e.v[2] += vz;
                laneRecords(vx, vy, vz, LanesU{}, rec);
                for (l = 0; l < own; ++l) addRecord(V.mine(b.js[l]), rec[l]);
                for (; l < size; ++l) addRecord(V.theirs(b.js[l]), rec[l]);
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
    bool onePair(int i, int j, bool mine, const Part& F, const Part& V, ForceTally& t) const {
        double dx, dy, dz;
        separation<AXES>(pairs.cell(), r.pos, i, j, dx, dy, dz);
        double c;
        if (!pairs.template pairCoefficient<true>(i, j, dx * dx + dy * dy + dz * dz, c)) return false;
        const double mc = std::fabs(c);
        if (std::bit_cast<long long>(mc) > t.largest[0]) t.largest[0] = std::bit_cast<long long>(mc);
        const double p[3] = {c * dx, c * dy, c * dz};
        uint64_t* own = F.mine(i);
        uint64_t* to = mine ? F.mine(j) : F.theirs(j);
        for (int k = 0; k < 3; ++k) {
            const uint64_t q = TO_FIXED(p[k], grid);
            own[k] += q, to[k] -= q;
        }
        // (The row's particle counts its terms at the row's end.)
        to[3] += 1;
        if constexpr (EXTRA) {
            if (wants.particleStress) {
                const double q[3] = {p[0] * dx, p[1] * dy, p[2] * dz};
                uint64_t* mineV = V.mine(i);
                uint64_t* at = mine ? V.mine(j) : V.theirs(j);
                for (int k = 0; k < 3; ++k) {
                    const uint64_t v = TO_FIXED(q[k], virialGrid);
                    mineV[k] += v, at[k] += v;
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
        const int count = r.start[i + 1] - r.start[i];
        if (count == 0) return;
        const int* row = r.list + r.start[i];
        const double* pos = r.pos;
        const int below = bound >= r.n ? count : static_cast<int>(std::upper_bound(row, row + count, bound) - row);
        const LanesD xi = splat(pos[3 * i]), yi = splat(pos[3 * i + 1]), zi = splat(pos[3 * i + 2]);
        Running s;
        for (int k0 = 0; k0 < count; k0 += LANES) {
            const LaneBlock b = LaneBlock::template make<AXES>(pos, image, i, xi, yi, zi, row, k0, count);
            LanesI slot;
            const LanesL inside = pairs.inside(b, i, slot);
            bool ok = laneBits(inside & (b.r2 == LanesD{})) == 0;
            const LanesD c = ok ? pairs.template coefficients<true>(b, i, slot, inside, ok) : LanesD{};
            if (!ok) {
                for (int l = 0; l < b.size; ++l) s.links += onePair(i, row[k0 + l], k0 + l < below, F, V, t);
                continue;
            }
            s.links += std::popcount(laneBits(inside));
            const LanesD cm = inside ? c : LanesD{};
            s.largest = largestBits(s.largest, laneMagnitudes(cm));
            lanesTerms(b, cm, inside, below, k0, F, V, s);
        }
        finishRow(i, F, V, s, t);
    }

    // Adds the running sums of row i to its particle (and the virial).
    inline __attribute__((always_inline)) void finishRow(int i, const Part& F, const Part& V, const Running& s,
                                                         ForceTally& t) const {
        t.links += s.links;
        t.largest = largestBits(t.largest, std::bit_cast<LanesD>(s.largest));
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

// The forces of every row with the pair terms of `pairs` added to FORCE_*,
// and what `wants` asks for besides; the rows of each part are taken by
// partRows (see ExactForceRows::run). A pass whose terms overran the range
// of the sums is done again on a coarser grid.
template <class Pairs, class PartRows = AllRows>
ListForcePass LIST_FORCE_ROWS(const Pairs& pairs, ListForceSums& sums, ListForceWants wants, PartRows&& partRows = {}) {
    const ListRows r;
    const MinimumImage& cell = pairs.cell();
    const LaneImage image(cell);
    const int parts = static_cast<int>(G.LIST_PARTS.size()) - 1;
    const bool extra = wants.stress || wants.particleStress;
    // A term is at most |c| r, a virial |c| r^2.
    const double reach = std::sqrt(pairs.termReach2()), reach2 = pairs.termReach2();
    std::vector<ForceTally> tallies;
    FixedGrid grid = FixedGrid::FOR_FORCES(G.LENGTH_UNIT / G.ENERGY_UNIT);
    FixedGrid virialGrid = FixedGrid::FOR_FORCES(1.0 / G.ENERGY_UNIT);
    SumGrid whole;
    for (;;) {
        sums.forces.prepare(r.n, parts);
        if (wants.particleStress) sums.virials.prepare(r.n, parts);
        auto go = [&]<bool AXES, bool EXTRA>() {
            ExactForceRows<Pairs, AXES, EXTRA>{r, pairs, image, grid, virialGrid, whole, wants}.run(sums, tallies, partRows);
        };
        if (cell.axisAligned) extra ? go.template operator()<true, true>() : go.template operator()<true, false>();
        else extra ? go.template operator()<false, true>() : go.template operator()<false, false>();
        LanesL largest{};
        for (const ForceTally& t : tallies) largest = largestBits(largest, std::bit_cast<LanesD>(t.largest));
        const double force = largestOf(largest) * reach, virial = largestOf(largest) * reach2;
        // Most passes take their terms whatever the count of each
        // particle's terms; the counts are looked at only where that fails.
        double count = std::max(r.n - 1, 1);
        const auto fits = [&] {
            return grid.takes(force, count) && (!wants.particleStress || virialGrid.takes(virial, count)) &&
                   (!wants.stress || whole.takes(virial));
        };
        bool fit = fits();
        if (!fit && std::isfinite(virial)) {
            count = static_cast<double>(std::max<int64_t>(sums.forces.gather(3), 1));
            fit = fits();
        }
        if (fit) break;
        sums.forces.discard(grid);
        if (wants.particleStress) sums.virials.discard(virialGrid);
        if (!std::isfinite(virial)) {
            if (cell.axisAligned) stopAtInfiniteForce<Pairs, true>(pairs, r);
            else stopAtInfiniteForce<Pairs, false>(pairs, r);
        }
        grid = grid.taking(force, count);
        virialGrid = virialGrid.taking(virial, count);
        whole = whole.taking(virial);
    }
    sums.forces.addToForces(grid);
    if (wants.particleStress) {
        double* ps[3] = {G.PARTICLE_STRESS[0].data(), G.PARTICLE_STRESS[1].data(), G.PARTICLE_STRESS[2].data()};
        sums.virials.finish(virialGrid, [&](int i, const double* v) { ps[0][i] += v[0], ps[1][i] += v[1], ps[2][i] += v[2]; });
    }
    int links = 0;
    ExactSum w[6];
    for (const ForceTally& t : tallies) {
        links += t.links;
        for (int k = 0; k < 6; ++k) w[k].add(t.w[k]);
    }
    if (wants.stress)
        for (size_t k = 0; k < 6; ++k) G.STRESS_SUM[k][0] -= w[static_cast<int>(k)].value(whole);
    return {grid, virialGrid, whole, links};
}
}  // namespace zuro::ZURO_KERNELS
