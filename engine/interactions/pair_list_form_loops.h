// The pair kinds' loops over the half rows of the list for one form of the
// pairs' formula, included by the files that compile them
// (one for each form, see pair_list_forms.h): the coefficients of a
// block of pairs by each form's policy, the force rows (list_rows.h) and
// the energy pass on them.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/globals.h"
#include "core/threads.h"
#include "interactions/kernel_copy.h"
#include "interactions/list_rows.h"
#include "interactions/neighbour_list.h"
#include "interactions/pair_list_forms.h"
#include "interactions/pair_loop.h"

namespace zuro::ZURO_KERNELS {

namespace {

constexpr int TYPE_PAIRS = (MAX_TYPES + 1) * (MAX_TYPES + 1);

inline const SlotEval& slotOf(const PairModel& m, const ListRows& r, int i, int j) {
    return m.slot[m.slotOf[r.type[i] * (MAX_TYPES + 1) + r.type[j]]];
}

// ---------------------------------------------------------------------------
// Pair coefficients c = (dU/dr)/r of the lanes, each policy giving the bits
// of pairForceOverR for its lanes; `ok` false when a lane inside its cut-off
// would stop the engine (the block is then worked pair by pair, which stops
// at the first such pair).

// Slot numbers and squared cut-offs of the lanes; with SOLE one slot for all.
template <bool SOLE>
struct SlotLanes {
    int slotOf[TYPE_PAIRS];
    double rc2[N_PAIR_SLOTS + 1];
    int sole;
    std::vector<int> type;  // the particles' types as whole numbers, for gathers

    SlotLanes(const PairModel& m, const ListRows& r, int soleSlot) : sole(soleSlot) {
        for (int k = 0; k < TYPE_PAIRS; ++k) slotOf[k] = m.slotOf[k];
        for (int s = 0; s <= N_PAIR_SLOTS; ++s) rc2[s] = m.slot[s].rc2;
        if (SOLE) return;
        type.resize(static_cast<size_t>(r.n) + 1 + LANES);
        for (int i = 1; i <= r.n; ++i) type[static_cast<size_t>(i)] = r.type[i];
    }
    inline __attribute__((always_inline)) LanesI slots(int rowType, const LaneBlock& b) const {
        if constexpr (SOLE) return splat(sole);
        else return gather(slotOf, splat(rowType * (MAX_TYPES + 1)) + gather(type.data(), b.partners()));
    }
    inline __attribute__((always_inline)) LanesD cutoff2(const LanesI& slot) const {
        if constexpr (SOLE) return splat(rc2[sole]);
        else return gather(rc2, slot);
    }
};

// The 12-6 Lennard-Jones form, its constants per slot.
template <bool SOLE>
struct LJCoefficients {
    static constexpr int FORM = FORM_LJ126;
    double k1[N_PAIR_SLOTS + 1], k2[N_PAIR_SLOTS + 1];
    LanesD soleK1, soleK2;
    LJCoefficients(const PairModel& m, int sole) {
        for (int s = 0; s <= N_PAIR_SLOTS; ++s) k1[s] = m.slot[s].k1, k2[s] = m.slot[s].k2;
        soleK1 = splat(k1[sole]), soleK2 = splat(k2[sole]);
        for (int s = 0; s <= N_PAIR_SLOTS; ++s) r0[s] = m.slot[s].r0, D[s] = m.slot[s].D;
        soleR0 = splat(r0[sole]), soleD = splat(D[sole]);
        // Every slot has the engine's units (PREPARE_SLOT).
        L = splat(G.LENGTH_UNIT), invE = splat(1.0 / G.ENERGY_UNIT);
    }
    inline __attribute__((always_inline)) LanesD operator()(const LanesD& r2, const LanesI& slot, const LanesL&,
                                                           bool&) const {
        const LanesD inv = 1.0 / r2;
        const LanesD s2 = (SOLE ? soleK2 : gather(k2, slot)) * inv;
        const LanesD s6 = s2 * s2 * s2;
        return (SOLE ? soleK1 : gather(k1, slot)) * s6 * (1.0 - 2.0 * s6) * inv;
    }
    // slotEnergy of the lanes.
    inline LanesD energies(const LanesD& r2, const LanesI& slot, const LanesL&, bool&) const {
        const LanesD x = laneRoots(r2) * L;
        const LanesD s1 = (SOLE ? soleR0 : gather(r0, slot)) / x;
        const LanesD s2 = s1 * s1, s6 = s2 * s2 * s2;
        return 4.0 * (SOLE ? soleD : gather(D, slot)) * (s6 * s6 - s6) * invE;
    }
    double r0[N_PAIR_SLOTS + 1], D[N_PAIR_SLOTS + 1];
    LanesD soleR0, soleD, L, invE;
};

// Tabulated pairs: linear interpolation in the derivative tables of all
// slots, laid end to end.
struct TableCoefficients {
    static constexpr int FORM = FORM_INVALID;
    std::vector<double> values, energy;
    double first[N_PAIR_SLOTS + 1] = {}, last[N_PAIR_SLOTS + 1] = {}, step[N_PAIR_SLOTS + 1] = {};
    int offset[N_PAIR_SLOTS + 1] = {}, top[N_PAIR_SLOTS + 1] = {};  // top: the last interval, n - 2

    explicit TableCoefficients(const PairModel& m) {
        for (int s = 0; s <= N_PAIR_SLOTS; ++s) {
            const SlotEval& e = m.slot[s];
            if (e.form != FORM_TABLE) continue;
            offset[s] = static_cast<int>(values.size());
            values.insert(values.end(), e.dudr, e.dudr + e.tn);
            energy.insert(energy.end(), e.pot, e.pot + e.tn);
            first[s] = e.tmin, last[s] = e.tmax, step[s] = e.tstep, top[s] = e.tn - 2;
        }
    }
    inline __attribute__((always_inline)) LanesD operator()(const LanesD& r2, const LanesI& slot, const LanesL& inside,
                                                           bool& ok) const {
        return lookup(values.data(), r2, slot, inside, ok, true);
    }
    inline LanesD energies(const LanesD& r2, const LanesI& slot, const LanesL& inside, bool& ok) const {
        return lookup(energy.data(), r2, slot, inside, ok, false);
    }
    // tableLookup in the tables `T` at the distances of the lanes, over the
    // distance when `perDistance` is set.
    inline __attribute__((always_inline)) LanesD lookup(const double* T, const LanesD& r2, const LanesI& slot,
                                                       const LanesL& inside, bool& ok, bool perDistance) const {
        const LanesD x = laneRoots(r2);
        const LanesD lo = gather(first, slot), hi = gather(last, slot), h = gather(step, slot);
        if (laneBits(inside & (x < lo)) != 0) {
            ok = false;
            return LanesD{};
        }
        // tableLookup: l = (int)((x - first) / step), at most n - 2; 0 above the last point.
        const LanesD t = (x - lo) / h;
        LanesI l = __builtin_convertvector(inside ? t : LanesD{}, LanesI);
        const LanesI topL = gather(top, slot);
        l = l > topL ? topL : l;
        const LanesI at = gather(offset, slot) + l;
        const LanesD a = gather(T, at), b = gather(T + 1, at);
        const LanesD g = a + (b - a) * (x - (lo + __builtin_convertvector(l, LanesD) * h)) / h;
        const LanesD v = x > hi ? LanesD{} : g;
        return perDistance ? v / x : v;
    }
};

// Any form, one lane at a time (exponentials and powers are the library's).
template <int F>
struct LaneByLaneCoefficients {
    static constexpr int FORM = F;
    const PairModel& m;
    inline LanesD operator()(const LanesD& r2, const LanesI& slot, const LanesL& inside, bool& ok) const {
        LanesD c{};
        for (unsigned bits = laneBits(inside); bits != 0; bits &= bits - 1) {
            const int l = std::countr_zero(bits);
            const SlotEval& e = m.slot[slot[l]];
            if constexpr (FORM == FORM_INVALID) {
                // Only a slot that can be evaluated at this distance here.
                if (!evaluableForm(e.form) || (pairFormTraits(e.form).tabulated && std::sqrt(r2[l]) < e.tmin)) {
                    ok = false;
                    return c;
                }
            }
            c[l] = pairForceOverR<FORM>(e, r2[l]);
        }
        return c;
    }
    inline LanesD energies(const LanesD& r2, const LanesI& slot, const LanesL& inside, bool& ok) const {
        LanesD u{};
        for (unsigned bits = laneBits(inside); bits != 0; bits &= bits - 1) {
            const int l = std::countr_zero(bits);
            const SlotEval& e = m.slot[slot[l]];
            if (!evaluableForm(e.form) || (pairFormTraits(e.form).tabulated && std::sqrt(r2[l]) < e.tmin)) {
                ok = false;
                return u;
            }
            u[l] = slotEnergy(e, r2[l]);
        }
        return u;
    }
};

// The pair kinds as a pair policy of the force rows.
template <int FORM, bool SOLE, class Coefficients>
struct PairTerms {
    const PairModel& m;
    const ListRows& r;
    const SlotLanes<SOLE>& slots;
    const Coefficients& coefficient;

    const MinimumImage& cell() const { return m.cell; }
    double termReach2() const {
        double most = 0.0;
        for (int s = 0; s <= N_PAIR_SLOTS; ++s) most = std::max(most, slots.rc2[s]);
        return most;
    }
    inline __attribute__((always_inline)) LanesL inside(const LaneBlock& b, int i, LanesI& slot) const {
        slot = slots.slots(r.type[i], b);
        return b.active & (b.r2 < slots.cutoff2(slot));
    }
    template <bool ROW_BELOW>
    inline __attribute__((always_inline)) LanesD coefficients(const LaneBlock& b, int, const LanesI& slot,
                                                             const LanesL& inside, bool& ok) const {
        return coefficient(b.r2, slot, inside, ok);
    }
    template <bool ROW_BELOW>
    bool pairCoefficient(int i, int j, double r2, double& c) const {
        const SlotEval& e = slotOf(m, r, i, j);
        if (!(r2 < e.rc2)) return false;
        if (r2 == 0.0) coincidentParticles(std::min(i, j), std::max(i, j));
        c = pairForceOverR<FORM>(e, r2);
        return true;
    }
};

template <int FORM, bool SOLE, class Coefficients>
int forceRows(const PairModel& m, const ListRows& r, ListForceSums& sums, const SlotLanes<SOLE>& slots,
              const Coefficients& coefficient, ListForceWants wants) {
    return LIST_FORCE_ROWS(PairTerms<FORM, SOLE, Coefficients>{m, r, slots, coefficient}, sums, wants).links;
}

// ---------------------------------------------------------------------------
// The pair energy over the half rows in exact sums, each part summing its
// rows: the same for any parts.

// The energy of pair i, j in `v`, when inside its cut-off.
template <bool AXES>
bool pairEnergy(const PairModel& m, const ListRows& r, int i, int j, double& v) {
    double dx, dy, dz;
    separation<AXES>(m.cell, r.pos, i, j, dx, dy, dz);
    const double r2 = dx * dx + dy * dy + dz * dz;
    const SlotEval& e = slotOf(m, r, i, j);
    if (!(r2 < e.rc2)) return false;
    if (r2 == 0.0) coincidentParticles(i, j);
    v = slotEnergy(e, r2);
    return true;
}

// What one part of the energy pass found: its sum, the bits of the largest
// energy of a pair in size.
struct EnergyTally {
    ExactSum sum;
    LanesL largest{};
};

// The energies of the pairs of the half rows first..last inside their
// cut-off into the tally. A block with a pair the lanes cannot take goes
// pair by pair.
template <bool AXES, bool SOLE, class Policy>
void pairEnergies(const PairModel& m, const ListRows& r, const SlotLanes<SOLE>& slots, const Policy& policy,
                  const LaneImage& image, const SumGrid& grid, int first, int last, EnergyTally& t) {
    const LaneGrid lanes(grid);
    for (int i = first; i <= last; ++i) {
        const int count = r.start[i + 1] - r.start[i];
        const int* row = r.list + r.start[i];
        const LanesD xi = splat(r.pos[3 * i]), yi = splat(r.pos[3 * i + 1]), zi = splat(r.pos[3 * i + 2]);
        LanesU hi{}, lo{};
        for (int k0 = 0; k0 < count; k0 += LANES) {
            const LaneBlock b = LaneBlock::template make<AXES>(r.pos, image, i, xi, yi, zi, row, k0, count);
            const LanesI slot = slots.slots(r.type[i], b);
            const LanesL inside = b.active & (b.r2 < slots.cutoff2(slot));
            bool ok = laneBits(inside & (b.r2 == LanesD{})) == 0;
            const LanesD u = ok ? policy.energies(b.r2, slot, inside, ok) : LanesD{};
            if (!ok) {
                for (int l = 0; l < b.size; ++l) {
                    double v = 0.0;
                    if (!pairEnergy<AXES>(m, r, i, row[k0 + l], v)) continue;
                    t.largest[0] = std::max(t.largest[0], std::bit_cast<long long>(std::fabs(v)));
                    if (grid.takes(std::fabs(v))) t.sum.add(v, grid);
                }
                continue;
            }
            const LanesD v = inside ? u : LanesD{};
            const LanesD size = laneMagnitudes(v);
            t.largest = largestBits(t.largest, size);
            // (A lane beyond the range is left to the pass on a coarser grid.)
            LanesU h, l;
            splitLanes(size < splat(grid.range) ? v : LanesD{}, lanes, h, l);
            hi += h, lo += l;
        }
        t.sum.addParts(laneSum(hi), laneSum(lo));
    }
}

// The pair energies in the order of the half rows, one after the other: a
// sum the exact sums cannot hold (a term no finite number) as it always was.
template <bool AXES>
double orderedEnergy(const PairModel& m, const ListRows& r) {
    double sum = 0.0;
    for (int i = 1; i <= r.n; ++i)
        for (int k = r.start[i]; k < r.start[i + 1]; ++k) {
            double v = 0.0;
            if (pairEnergy<AXES>(m, r, i, r.list[k], v)) sum += v;
        }
    return sum;
}

template <bool SOLE, class Policy>
double energySum(const PairModel& m, const ListRows& r, const SlotLanes<SOLE>& slots, const Policy& policy) {
    const LaneImage image(m.cell);
    std::vector<EnergyTally> tallies;
    SumGrid grid = SumGrid::FOR_ENERGIES(1.0 / G.ENERGY_UNIT);
    for (;;) {
        tallies.assign(G.LIST_PARTS.size() - 1, EnergyTally{});
        FOR_LIST_PARTS([&](int t, int first, int last) {
            EnergyTally& tally = tallies[static_cast<size_t>(t)];
            if (m.cell.axisAligned) pairEnergies<true>(m, r, slots, policy, image, grid, first, last, tally);
            else pairEnergies<false>(m, r, slots, policy, image, grid, first, last, tally);
        });
        LanesL largest{};
        for (const EnergyTally& t : tallies) largest = largestBits(largest, std::bit_cast<LanesD>(t.largest));
        const double bound = largestOf(largest);
        if (grid.takes(bound)) break;
        if (!std::isfinite(bound)) return m.cell.axisAligned ? orderedEnergy<true>(m, r) : orderedEnergy<false>(m, r);
        grid = grid.taking(bound);
    }
    ExactSum sum;
    for (const EnergyTally& t : tallies) sum.add(t.sum);
    return sum.value(grid);
}

// Calls f(slots, policy) with the slot lanes and the pair policy of the
// loops' form F.
template <int F, class Fn>
void withPolicy(const PairLoopForm& form, const PairModel& m, const ListRows& r, Fn&& f) {
    auto pick = [&]<bool SOLE>(const SlotLanes<SOLE>& slots) {
        if constexpr (F == FORM_LJ126) f(slots, LJCoefficients<SOLE>(m, std::max(form.sole, 0)));
        else if constexpr (F == FORM_TABLE) f(slots, TableCoefficients(m));
        else f(slots, LaneByLaneCoefficients<F>{m});
    };
    if (form.sole >= 0) pick(SlotLanes<true>(m, r, form.sole));
    else pick(SlotLanes<false>(m, r, 0));
}

}  // namespace

template <int F>
int FORM_FORCE_ROWS(const PairLoopForm& f, const PairModel& m, const ListRows& r, ListForceSums& sums,
                    ListForceWants wants) {
    int links = 0;
    withPolicy<F>(f, m, r, [&]<bool SOLE, class Policy>(const SlotLanes<SOLE>& slots, const Policy& policy) {
        links = forceRows<Policy::FORM, SOLE>(m, r, sums, slots, policy, wants);
    });
    return links;
}

template <int F>
double FORM_ENERGY(const PairLoopForm& f, const PairModel& m, const ListRows& r) {
    double sum = 0.0;
    withPolicy<F>(f, m, r, [&]<bool SOLE, class Policy>(const SlotLanes<SOLE>& slots, const Policy& policy) {
        sum = energySum(m, r, slots, policy);
    });
    return sum;
}

}  // namespace zuro::ZURO_KERNELS

// The loops of the form F, in the file the build made for it; LAST is the
// number of the last file it made, which must be FORM_TABLE.
#define ZURO_PAIR_LIST_FORM_FILE(F, LAST)                                                                          \
    static_assert((LAST) == zuro::FORM_TABLE,                                                                     \
                  "engine/pair_list_form_files.cmake made a file for each form of a list other than pair_forms.h's"); \
    template int zuro::ZURO_KERNELS::FORM_FORCE_ROWS<F>(const PairLoopForm&, const PairModel&, const ListRows&,      \
                                                        ListForceSums&, ListForceWants);                           \
    template double zuro::ZURO_KERNELS::FORM_ENERGY<F>(const PairLoopForm&, const PairModel&, const ListRows&);
