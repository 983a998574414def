#include "interactions/eam.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "interactions/box_geometry.h"
#include "interactions/force_routines.h"
#include "interactions/kernel_copy.h"
#include "interactions/list_rows.h"
#include "interactions/neighbour_list.h"
#include "interactions/pair_loop.h"
#include "interactions/pair_model.h"
#include "interactions/report_periods.h"
#include "interactions/tables.h"

namespace zuro::ZURO_KERNELS {

// The grids of the last force pass over all pairs, where the next one
// starts, with the most terms a particle took there; and the particles'
// grids while some take grids of their own.
struct AllPairGrids {
    ForceGrids last;
    bool set = false;
    double count = FEW_TERMS;
    AloneGrids alone;
};

namespace {

AllPairGrids& allPairGrids();

bool holdsTable(const EamTable& t) {
    const size_t n = static_cast<size_t>(std::max(t.n, 0));
    return t.n >= 2 && t.values.size() >= n && t.derivatives.size() >= n;
}

// The density and embedding tables of each type, null where the type has
// none, gathered once per evaluation.
struct EamTypes {
    const EamTable* dens[MAX_TYPES + 1] = {};
    const EamTable* embed[MAX_TYPES + 1] = {};

    static EamTypes fromState() {
        EamTypes tt;
        for (int t = 1; t <= MAX_TYPES; ++t) {
            const EamTable& d = G.eam_dens[static_cast<size_t>(t)];
            const EamTable& e = G.tot_dens[static_cast<size_t>(t)];
            if (holdsTable(d)) tt.dens[t] = &d;
            if (holdsTable(e)) tt.embed[t] = &e;
        }
        return tt;
    }

    // The squared distance up to which a pair of the types a and b exerts a
    // force: its pair cut-off rc2, or farther while a density of one reaches
    // the other and both embed.
    double forceReach2(int a, int b, double rc2) const {
        if (embed[a] == nullptr || embed[b] == nullptr) return rc2;
        double reach = 0.0;
        if (dens[a] != nullptr) reach = std::max(reach, dens[a]->last);
        if (dens[b] != nullptr) reach = std::max(reach, dens[b]->last);
        return std::max(rc2, reach * reach);
    }
};

// The table lookups of the force loops, taking the distance itself (the
// loops have it already); same results and messages as RO_TABLE, DRODR_TABLE
// and DEDRO_TABLE.
inline double densityAt(const EamTable& d, double r) {
    if (r < d.first) ERR_MSG("Error in RO_TABLE: r < rmin");
    return tableLookup(d.values.data(), d.n, d.first, d.last, d.step, r);
}

inline double densitySlope(const EamTable* d, int t, double r) {
    if (d == nullptr) return DRODR_TABLE(r, t);  // no density table: stops there
    if (r < d->first) ERR_MSG("Error in DRODR_TABLE: r<rmin");
    return tableLookup(d->derivatives.data(), d->n, d->first, d->last, d->step, r);
}

inline double embeddingSlope(const EamTable& e, double rho) {
    if (rho < e.first) ERR_MSG("Error in DEDRO_TABLE: Rad is out or range");
    return EMBEDDING_SLOPE(e, rho);
}

// Densities from zero, over the whole array, which follows the particle count.
double* clearedDensities() {
    const size_t need = static_cast<size_t>(std::max(G.N_PARTICLES, 0)) + 1;
    if (G.EAM_RHO.size() < need) G.EAM_RHO.resize(need, 0.0);
    std::fill(G.EAM_RHO.begin(), G.EAM_RHO.end(), 0.0);
    return G.EAM_RHO.data();
}

// Minimum image of the separation when some direction is periodic.
inline void image(const MinimumImage& cell, double& dx, double& dy, double& dz) {
    if (!cell.any) return;
    if (cell.axisAligned) cell.applyAxisAligned(dx, dy, dz);
    else cell.apply(dx, dy, dz);
}

int soleType();

// The squared distance that bounds the terms of a force pass (a term is at
// most |c| r, a virial |c| r^2) as the list's force rows take it: with
// particles of one type whose force ends at its pair cut-off (the one-type
// rows), that cut-off; else the farthest reach of any pair of types.
double termReach2Of(const PairModel& m, const EamTypes& tt) {
    const int sole = soleType();
    if (sole > 0 && tt.forceReach2(sole, sole, m.pairSlot(sole, sole).rc2) == m.pairSlot(sole, sole).rc2)
        return m.pairSlot(sole, sole).rc2;
    double widest = 0.0;
    for (int a = 1; a <= MAX_TYPES; ++a)
        for (int b = 1; b <= MAX_TYPES; ++b) widest = std::max(widest, tt.forceReach2(a, b, m.pairSlot(a, b).rc2));
    return widest;
}

// (A density interpolated between table values near the largest double.)
[[noreturn]] void densityNoNumber() {
    ERR_MSG("ERROR in EAM_DENSITY: a density interpolated in the tables is beyond the largest number");
}

// Host densities over all pairs, in fixed-point sums: a pair counts while it is
// closer than the larger range of the two types, each particle taking the
// density the other's type gives, which is 0 beyond that type's range; so
// the sum does not depend on which particle is numbered first.
void allPairDensities() {
    double* rho = clearedDensities();
    const int n = G.N_PARTICLES;
    const EamTypes tt = EamTypes::fromState();
    const MinimumImage cell = MinimumImage::fromState();
    const double* pos = G.POSITIONS.data();
    const int8_t* type = G.PARTICLE_TYPE.data();
    // Each particle's sum and the count of its terms.
    std::vector<uint64_t> sums(2 * (static_cast<size_t>(std::max(n, 0)) + 1), 0);
    // Range of each type pair, and a bound on r^2 beyond which the rounded
    // root cannot fall below it (so most pairs need no root).
    double range[MAX_TYPES + 1][MAX_TYPES + 1] = {};
    double beyond[MAX_TYPES + 1][MAX_TYPES + 1] = {};
    for (int a = 1; a <= MAX_TYPES; ++a)
        for (int b = 1; b <= MAX_TYPES; ++b) {
            if (!tt.dens[a] || !tt.dens[b]) continue;
            range[a][b] = std::max(tt.dens[a]->last, tt.dens[b]->last);
            beyond[a][b] = range[a][b] * range[a][b] * (1.0 + 1e-12);
        }
    // The pass starts on the grid of the last one and is done again where
    // its terms call for another (EAM_DENSITY_GRID); where it started
    // changes only how often that happens.
    static FixedGrid lastGrid(60);
    FixedGrid grid = lastGrid;
    for (;;) {
        std::fill(sums.begin(), sums.end(), 0);
        double largest = 0.0;
        for (int i = 1; i < n; ++i) {
            const int ti = type[i];
            const EamTable* di = tt.dens[ti];
            if (di == nullptr) continue;
            const double xi = pos[3 * i], yi = pos[3 * i + 1], zi = pos[3 * i + 2];
            for (int j = i + 1; j <= n; ++j) {
                const int tj = type[j];
                const EamTable* dj = tt.dens[tj];
                if (dj == nullptr) continue;
                double dx = pos[3 * j] - xi, dy = pos[3 * j + 1] - yi, dz = pos[3 * j + 2] - zi;
                image(cell, dx, dy, dz);
                const double r2 = dx * dx + dy * dy + dz * dz;
                if (r2 >= beyond[ti][tj]) continue;
                const double r = std::sqrt(r2);
                if (r < dj->first) ERR_MSG("ERROR in EAM_DENSITY: r < rmin");
                if (!(r < range[ti][tj])) continue;
                const double fromJ = densityAt(*dj, r), fromI = ti == tj ? fromJ : densityAt(*di, r);
                const double size = std::max(std::fabs(fromJ), std::fabs(fromI));
                largest = std::max(largest, size);
                sums[2 * static_cast<size_t>(i) + 1] += 1, sums[2 * static_cast<size_t>(j) + 1] += 1;
                // (A term beyond this grid calls for another: the pass is done again.)
                if (!grid.takes(size, 1.0)) continue;
                sums[2 * static_cast<size_t>(i)] += TO_FIXED(fromJ, grid);
                sums[2 * static_cast<size_t>(j)] += TO_FIXED(fromI, grid);
            }
        }
        if (!std::isfinite(largest)) densityNoNumber();
        uint64_t most = 0;
        for (int i = 1; i <= n; ++i) most = std::max(most, sums[2 * static_cast<size_t>(i) + 1]);
        const FixedGrid want = EAM_DENSITY_GRID(largest, MOST_TERMS(n, static_cast<double>(most)));
        if (want.bits == grid.bits) break;
        grid = want;
    }
    lastGrid = grid;
    for (int i = 1; i <= n; ++i) rho[i] = FROM_FIXED(sums[2 * static_cast<size_t>(i)], grid);
}

// Embedding slopes F'(rho) of every particle whose type has an embedding
// table. The last particle heads no row, so its slope is only looked up
// (and a density below its table only stops the engine) when a pair needs
// it: NaN until then.
std::vector<double> embeddingSlopes(const EamTypes& tt, const int8_t* type, const double* rho, int n) {
    std::vector<double> slope(static_cast<size_t>(n) + 1, 0.0);
    for (int i = 1; i < n; ++i)
        if (const EamTable* e = tt.embed[type[i]]) slope[static_cast<size_t>(i)] = embeddingSlope(*e, rho[i]);
    if (const EamTable* e = tt.embed[type[n]])
        slope[static_cast<size_t>(n)] =
            rho[n] < e->first ? std::numeric_limits<double>::quiet_NaN() : embeddingSlope(*e, rho[n]);
    return slope;
}

// What every force pass over all pairs reads: the pairs, the tables of the
// types, the particles with their densities and slopes, how far each pair
// of types reaches, and which sums the pass adds besides the forces.
struct AllPairInputs {
    const PairModel& m;
    const EamTypes& tt;
    const double* pos;
    const int8_t* type;
    const double* rho;
    const double* slope;
    const double (*reach2)[MAX_TYPES + 1];
    const VolumeMaskEntry* mask;
    int n;
    bool stress, volumeStress;
};

// What a pass found besides its sums: the largest |c| of the pairs but the
// large ones, and the first pair whose terms are no finite numbers.
struct AllPairTally {
    double quiet = 0.0;
    int badI = 0, badJ = 0;
};

// dE/dr of the pair i, j (types ti, tj) at the distance r within its reach:
// the pair's own derivative inside its cut-off and, when both types embed,
// the embedding terms.
inline __attribute__((always_inline)) double pairSlope(const AllPairInputs& in, const SlotEval& e, int ti, int tj,
                                                       bool embedI, double slopeI, int j, double r2, double r) {
    const EamTypes& tt = in.tt;
    double g = r2 < e.rc2 ? slotDerivative(e, r) : 0.0;
    if (embedI && tt.embed[tj] != nullptr) {
        double slopeJ = in.slope[static_cast<size_t>(j)];
        if (std::isnan(slopeJ)) slopeJ = embeddingSlope(*tt.embed[tj], in.rho[j]);
        if (ti == tj) {
            const double d = densitySlope(tt.dens[ti], ti, r);
            g = g + slopeI * d + slopeJ * d;
        } else {
            g = g + slopeI * densitySlope(tt.dens[tj], tj, r) + slopeJ * densitySlope(tt.dens[ti], ti, r);
        }
    }
    return g;
}

// One pass over all pairs on the grids `use` (`grids` the particles' own,
// or null): each particle's force sums and count of terms into `sums`, the
// virial into w, the pairs whose |c| reaches `limit` into `large`, and the
// volumes' virials.
inline __attribute__((always_inline)) AllPairTally allPairPass(const AllPairInputs& in, const ForceGrids& use,
                                                               const FixedGrid* grids, double limit,
                                                               std::vector<uint64_t>& sums, ExactSum* w,
                                                               std::vector<LargeTerm>& large) {
    const int n = in.n;
    const double* pos = in.pos;
    const int8_t* type = in.type;
    AllPairTally tally;
    for (int i = 1; i < n; ++i) {
        const int ti = type[i];
        const bool embedI = in.tt.embed[ti] != nullptr;
        const double slopeI = in.slope[static_cast<size_t>(i)];
        const double xi = pos[3 * i], yi = pos[3 * i + 1], zi = pos[3 * i + 2];
        uint64_t* fi = &sums[4 * static_cast<size_t>(i)];
        const FixedGrid& gi = grids != nullptr ? grids[i] : use.grid;
        for (int j = i + 1; j <= n; ++j) {
            const int tj = type[j];
            double dx = pos[3 * j] - xi, dy = pos[3 * j + 1] - yi, dz = pos[3 * j + 2] - zi;
            image(in.m.cell, dx, dy, dz);
            const double r2 = dx * dx + dy * dy + dz * dz;
            const SlotEval& e = in.m.pairSlot(ti, tj);
            if (!(r2 <= in.reach2[ti][tj])) continue;
            if (r2 == 0.0) coincidentParticles(i, j);
            const double r = std::sqrt(r2);
            // With the separation taken from i to j, the force on i is c times it.
            const double c = pairSlope(in, e, ti, tj, embedI, slopeI, j, r2, r) / r;
            const double mc = std::fabs(c);
            if (!std::isfinite(mc * std::max(1.0, r2)) && tally.badI == 0) tally.badI = i, tally.badJ = j;
            if (mc < limit) tally.quiet = std::max(tally.quiet, mc);
            else large.push_back({i, j, mc * r, mc * r2});
            if (in.volumeStress) subtractVolumeVirials(in.mask[i].volume, in.mask[j].volume, c, dx, dy, dz);
            uint64_t* fj = &sums[4 * static_cast<size_t>(j)];
            fi[3] += 1, fj[3] += 1;
            const FixedGrid& gj = grids != nullptr ? grids[j] : use.grid;
            // (A term beyond these grids calls for others: its pass is
            // done again.)
            if (!gi.takes(mc * r, 1.0) || !gj.takes(mc * r, 1.0) || !use.whole.takes(mc * r2)) continue;
            const double d[3] = {dx, dy, dz};
            for (int k = 0; k < 3; ++k) {
                const uint64_t q = TO_FIXED(c * d[k], gi);
                fi[k] += q, fj[k] -= gj.bits == gi.bits ? q : TO_FIXED(c * d[k], gj);
            }
            if (in.stress) {
                const double v[6] = {c * dx * dx, c * dy * dy, c * dz * dz, c * dx * dy, c * dy * dz, c * dz * dx};
                for (int k = 0; k < 6; ++k) w[k].add(v[k], use.whole);
            }
        }
    }
    return tally;
}

// Pair and embedding forces over all pairs from the densities in EAM_RHO,
// in fixed-point sums, with the virial of the whole system (`stress`) and of the
// volumes (`volumeStress`). A pair exactly at its pair cut-off has no pair
// force; beyond the cut-off a pair still feels the embedding while a
// density reaches.
void allPairForces(bool stress, bool volumeStress) {
    const int n = G.N_PARTICLES;
    if (n < 2) return;
    const PairModel m = PairModel::fromState(false);
    const EamTypes tt = EamTypes::fromState();
    const int8_t* type = G.PARTICLE_TYPE.data();
    const double* rho = G.EAM_RHO.data();
    double reach2[MAX_TYPES + 1][MAX_TYPES + 1] = {};
    for (int a = 1; a <= MAX_TYPES; ++a)
        for (int b = 1; b <= MAX_TYPES; ++b) reach2[a][b] = tt.forceReach2(a, b, m.pairSlot(a, b).rc2);
    // A term is at most |c| r, a virial |c| r^2.
    const double termReach2 = termReach2Of(m, tt), termReach = std::sqrt(termReach2);
    const std::vector<double> slope = embeddingSlopes(tt, type, rho, n);
    if (volumeStress && G.VOLUME_MASK.size() < static_cast<size_t>(n) + 1) volumeStress = false;
    const AllPairInputs in{m,  tt, G.POSITIONS.data(), type, rho, slope.data(), reach2, G.VOLUME_MASK.data(),
                           n, stress, volumeStress};

    // Each particle's sums and the count of its terms.
    std::vector<uint64_t> sums(4 * (static_cast<size_t>(n) + 1));
    ExactSum w[6];
    // The grids are those the list's force rows choose from the same terms
    // (list_rows.h, ForceGrids), so a run gives the same forces with lists
    // and without: the particles share the finest grid their terms allow,
    // and the two particles of a close approach each sum on a grid of their
    // own. The pass starts on the grids of the last one (and the most terms
    // a particle took there) and is done again where its terms call for
    // others; where it started changes only how often that happens.
    const FixedGrid base = FixedGrid::FOR_FORCES(G.LENGTH_UNIT / G.ENERGY_UNIT);
    AllPairGrids& kept = allPairGrids();
    ForceGrids use;
    if (kept.set) use = kept.last;
    else use.grid = base, use.virialGrid = base, use.whole = SumGrid::FOR_ENERGIES(1.0 / G.ENERGY_UNIT);
    double count = kept.set ? kept.count : FEW_TERMS;
    std::vector<LargeTerm> large;
    // The volumes' virials are plain sums in the order of the pairs: a pass
    // done again starts them again.
    const auto volumes = G.STRESS_SUM;
    for (;;) {
        std::fill(sums.begin(), sums.end(), 0);
        for (ExactSum& x : w) x = ExactSum{};
        if (volumeStress) G.STRESS_SUM = volumes;
        if (!use.alone.empty()) kept.alone.make(use, n);
        const FixedGrid* grids = use.alone.empty() ? nullptr : kept.alone.grids.data();
        const double limit = LARGE_TERM_LIMIT(base, count, termReach);
        large.clear();
        const AllPairTally tally = allPairPass(in, use, grids, limit, sums, w, large);
        if (tally.badI != 0) infiniteForce(tally.badI, tally.badJ);
        uint64_t most = 0;
        for (int i = 1; i <= n; ++i) most = std::max(most, sums[4 * static_cast<size_t>(i) + 3]);
        const double terms = MOST_TERMS(n, static_cast<double>(most));
        const ForceGrids want =
            CHOOSE_FORCE_GRIDS(base, base, tally.quiet, termReach, termReach2, terms, large, stress, false);
        // (The terms of a pass done again are the same: with the count of
        // the pass before, its grids are found at the latest in the third.)
        if (want == use && terms == count) break;
        use = want, count = terms;
    }
    NOTE_CLOSE_APPROACH(large, kept.set ? &kept.last : nullptr, use);
    kept.last = use, kept.count = count, kept.set = true;
    for (int i = 1; i <= n; ++i) {
        const uint64_t* f = &sums[4 * static_cast<size_t>(i)];
        const FixedGrid& g = use.alone.empty() ? use.grid : kept.alone.grids[static_cast<size_t>(i)];
        G.FORCE_X[static_cast<size_t>(i)] += FROM_FIXED(f[0], g);
        G.FORCE_Y[static_cast<size_t>(i)] += FROM_FIXED(f[1], g);
        G.FORCE_Z[static_cast<size_t>(i)] += FROM_FIXED(f[2], g);
    }
    if (stress)
        for (size_t k = 0; k < 6; ++k) G.STRESS_SUM[k][0] -= w[k].value(use.whole);
}

// ---------------------------------------------------------------------------
// The list loops (see list_rows.h): every particle sums its pairs in the
// order of its partners, as one thread over the half rows does.

// The lanes of whole numbers as doubles. (At AVX2 one conversion of the four
// lanes, which the generic conversion takes in two halves and a shuffle.)
inline __attribute__((always_inline)) LanesD toDoubles(const LanesI& v) {
#if defined(__AVX__) && !defined(__AVX512F__)
    return std::bit_cast<LanesD>(_mm256_cvtepi32_pd(std::bit_cast<__m128i>(v)));
#else
    return __builtin_convertvector(v, LanesD);
#endif
}

// (int)((x - lo) / h), at most `cap`, in every lane `on` (0 in the others),
// for x - lo >= 0. The product with 1/h lies within a few ulps of the rounded
// quotient, so its truncation is the quotient's unless it lies that close to
// a whole number: only then (almost never) is the division taken. A quotient
// beyond the cap (a distance far past a table of tiny steps) takes the cap
// before it becomes a whole number, which it might not fit.
inline __attribute__((always_inline)) LanesI tableIndex(const LanesD& d, const LanesD& h, const LanesD& inverse, const LanesD& cap,
                                                        const LanesL& on) {
    const LanesD product = on ? d * inverse : LanesD{};
    const LanesD q = product < cap ? product : cap;
    const LanesI l = __builtin_convertvector(q, LanesI);
    const LanesD whole = toDoubles(l), margin = q * 0x1p-45;
    const LanesD part = q - whole;
    // (Written so that a NaN, from a step of 0 or an infinite product, divides.)
    // (A lane at the cap lies in the last interval either way.)
    if (laneBits(((part >= margin) & (part <= 1.0 - margin)) | (product >= cap)) == (1u << LANES) - 1) return l;
    const LanesD quotient = on ? d / h : LanesD{};
    return __builtin_convertvector(quotient < cap ? quotient : cap, LanesI);
}

// Where x falls in an equally spaced table of lanes: the interval l (at most
// top) and x - (lo + l * h), as tableLookup takes them.
struct TablePlace {
    LanesI l;
    LanesD offset;
    static inline __attribute__((always_inline)) TablePlace at(const LanesD& x, const LanesD& lo, const LanesD& h, const LanesD& inverse,
                                const LanesI& top, const LanesL& on) {
        TablePlace p;
        p.l = tableIndex(x - lo, h, inverse, toDoubles(top + 1), on);
        p.l = p.l > top ? top : p.l;
        p.offset = x - (lo + toDoubles(p.l) * h);
        return p;
    }
};

// Tables laid end to end for lookups in vector lanes: table t (a type or a
// slot, below SIZE) holds data[offset[t] .. offset[t] + n - 1]. A single
// table is read where it lies (the tables outlive a force evaluation), so
// the one-type jobs copy no table each step.
template <int SIZE>
struct LaneTables {
    std::vector<double> values;  // the tables end to end, once there are two
    const double* single = nullptr;  // the first table's points
    int held = 0;  // points of the tables added
    double first[SIZE] = {}, last[SIZE] = {}, step[SIZE] = {}, inverse[SIZE] = {};
    int offset[SIZE] = {}, top[SIZE] = {};  // top: the last interval, n - 2

    void add(int t, const double* v, double lo, double hi, double h, int n) {
        if (held == 0) single = v;
        else {
            if (values.empty()) values.assign(single, single + held);
            values.insert(values.end(), v, v + n);
        }
        offset[t] = held;
        held += n;
        first[t] = lo, last[t] = hi, step[t] = h, inverse[t] = 1.0 / h, top[t] = n - 2;
    }
    const double* data() const { return values.empty() ? single : values.data(); }
    // tableLookup at x in table t of each lane, x at least its first
    // abscissa in the lanes `on`.
    inline __attribute__((always_inline)) LanesD at(const LanesI& t, const LanesD& x, const LanesL& on) const {
        const LanesD lo = gather(first, t), hi = gather(last, t), h = gather(step, t);
        const TablePlace p = TablePlace::at(x, lo, h, gather(inverse, t), gather(top, t), on);
        LanesD a, b;
        gatherPairs(data(), gather(offset, t) + p.l, a, b);
        const LanesD g = a + (b - a) * p.offset / h;
        return x > hi ? LanesD{} : g;
    }
    inline LanesD firstOf(const LanesI& t) const { return gather(first, t); }
    // The place of x in the one table t for every lane.
    inline __attribute__((always_inline)) TablePlace placeOne(int t, const LanesD& x, const LanesL& on) const {
        return TablePlace::at(x, splat(first[t]), splat(step[t]), splat(inverse[t]), splat(top[t]), on);
    }
    // The value there.
    inline __attribute__((always_inline)) LanesD valueOne(int t, const TablePlace& p, const LanesD& x) const {
        LanesD a, b;
        gatherPairs(data(), splat(offset[t]) + p.l, a, b);
        const LanesD g = a + (b - a) * p.offset / splat(step[t]);
        return x > splat(last[t]) ? LanesD{} : g;
    }
    // tableLookup in the one table t for every lane.
    inline __attribute__((always_inline)) LanesD atOne(int t, const LanesD& x, const LanesL& on) const { return valueOne(t, placeOne(t, x, on), x); }
    // Whether table t here and table u of `other` lie on one grid (and so
    // share the places of their abscissas).
    template <int OTHER>
    bool sameGrid(int t, const LaneTables<OTHER>& other, int u) const {
        return first[t] == other.first[u] && last[t] == other.last[u] && step[t] == other.step[u] && top[t] == other.top[u];
    }
};

// Whether two cells give every separation the same image.
bool sameCell(const MinimumImage& a, const MinimumImage& b) {
    auto same = [](const double* x, const double* y, int n) { return std::equal(x, x + n, y); };
    return same(a.inv, b.inv, 9) && same(a.a, b.a, 3) && same(a.b, b.b, 3) && same(a.c, b.c, 3) && same(a.L, b.L, 3) &&
           same(a.half, b.half, 3) && std::equal(a.periodic, a.periodic + 3, b.periodic) && a.any == b.any &&
           a.axisAligned == b.axisAligned;
}

// Records of 3 doubles a, b, c per point, the one of point index[l] and the
// next in lane l: a, b and c at the two points into a0, a1, b0, b1, c0 and
// c1, a load or two per lane (which read up to two doubles past the next point's).
inline __attribute__((always_inline)) void gatherRecords(const double* records, const LanesI& index, LanesD& a0, LanesD& a1,
                                                         LanesD& b0, LanesD& b1, LanesD& c0, LanesD& c1) {
#if defined(__AVX512F__)
    alignas(32) int k[LANES];
    std::memcpy(k, &index, sizeof k);
    __m512d r[8];
    for (int l = 0; l < 8; ++l) r[l] = _mm512_loadu_pd(records + 3 * static_cast<size_t>(k[l]));
    // Pairs of lanes, then halves, then the whole: a transpose of the six
    // values wanted.
    __m512d t[8];
    for (int l = 0; l < 8; l += 2) t[l] = _mm512_unpacklo_pd(r[l], r[l + 1]), t[l + 1] = _mm512_unpackhi_pd(r[l], r[l + 1]);
    constexpr int EVEN = _MM_SHUFFLE(2, 0, 2, 0), ODD = _MM_SHUFFLE(3, 1, 3, 1);
    // Values 0 and 4, 2 (and 6), 1 and 5, 3 (and 7) of lanes 0-3 and 4-7.
    const __m512d u04 = _mm512_shuffle_f64x2(t[0], t[2], EVEN), v04 = _mm512_shuffle_f64x2(t[4], t[6], EVEN);
    const __m512d u26 = _mm512_shuffle_f64x2(t[0], t[2], ODD), v26 = _mm512_shuffle_f64x2(t[4], t[6], ODD);
    const __m512d u15 = _mm512_shuffle_f64x2(t[1], t[3], EVEN), v15 = _mm512_shuffle_f64x2(t[5], t[7], EVEN);
    const __m512d u37 = _mm512_shuffle_f64x2(t[1], t[3], ODD), v37 = _mm512_shuffle_f64x2(t[5], t[7], ODD);
    const __m512d v0 = _mm512_shuffle_f64x2(u04, v04, EVEN), v4 = _mm512_shuffle_f64x2(u04, v04, ODD);
    const __m512d v2 = _mm512_shuffle_f64x2(u26, v26, EVEN);
    const __m512d v1 = _mm512_shuffle_f64x2(u15, v15, EVEN), v5 = _mm512_shuffle_f64x2(u15, v15, ODD);
    const __m512d v3 = _mm512_shuffle_f64x2(u37, v37, EVEN);
    std::memcpy(&a0, &v0, sizeof a0), std::memcpy(&b0, &v1, sizeof b0);
    std::memcpy(&c0, &v2, sizeof c0), std::memcpy(&a1, &v3, sizeof a1);
    std::memcpy(&b1, &v4, sizeof b1), std::memcpy(&c1, &v5, sizeof c1);
#elif defined(__AVX2__)
    alignas(16) int k[LANES];
    std::memcpy(k, &index, sizeof k);
    // a0 b0 c0 a1 of each lane, a transpose; b1 c1 of lanes 0 and 2, 1 and 3.
    __m256d r[4];
    for (int l = 0; l < 4; ++l) r[l] = _mm256_loadu_pd(records + 3 * static_cast<size_t>(k[l]));
    const auto tail = [&](int l, int m) {
        return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(records + 3 * static_cast<size_t>(k[l]) + 4)),
                                    _mm_loadu_pd(records + 3 * static_cast<size_t>(k[m]) + 4), 1);
    };
    const __m256d s02 = tail(0, 2), s13 = tail(1, 3);
    const __m256d ab01 = _mm256_unpacklo_pd(r[0], r[1]), ba01 = _mm256_unpackhi_pd(r[0], r[1]);  // a0 a0' c0 c0', b0 b0' a1 a1'
    const __m256d ab23 = _mm256_unpacklo_pd(r[2], r[3]), ba23 = _mm256_unpackhi_pd(r[2], r[3]);
    const __m256d v0 = _mm256_permute2f128_pd(ab01, ab23, 0x20), v2 = _mm256_permute2f128_pd(ab01, ab23, 0x31);
    const __m256d v1 = _mm256_permute2f128_pd(ba01, ba23, 0x20), v3 = _mm256_permute2f128_pd(ba01, ba23, 0x31);
    const __m256d v4 = _mm256_unpacklo_pd(s02, s13), v5 = _mm256_unpackhi_pd(s02, s13);
    std::memcpy(&a0, &v0, sizeof a0), std::memcpy(&b0, &v1, sizeof b0);
    std::memcpy(&c0, &v2, sizeof c0), std::memcpy(&a1, &v3, sizeof a1);
    std::memcpy(&b1, &v4, sizeof b1), std::memcpy(&c1, &v5, sizeof c1);
#else
    for (int l = 0; l < LANES; ++l) {
        const double* q = records + 3 * static_cast<size_t>(index[l]);
        a0[l] = q[0], b0[l] = q[1], c0[l] = q[2], a1[l] = q[3], b1[l] = q[4], c1[l] = q[5];
    }
#endif
}

// The one type of all particles, or 0.
int soleType() {
    const int n = G.N_PARTICLES;
    if (n < 1) return 0;
    const int8_t* type = G.PARTICLE_TYPE.data();
    for (int i = 2; i <= n; ++i)
        if (type[i] != type[1]) return 0;
    return type[1];
}

// The particles' types as whole numbers, for gathers (LANES zeros past the
// last). One buffer kept between force evaluations, so a step neither
// allocates nor clears it; the types do not change within one evaluation.
const std::vector<int>& typeNumbers();

// The density pairs over the list: a pair counts while both types have a
// density table and it is closer than the larger range of the two.
struct DensityPairs {
    EamTypes tt = EamTypes::fromState();
    MinimumImage cell = MinimumImage::fromState();
    double range[MAX_TYPES + 1][MAX_TYPES + 1] = {};
    double beyond[MAX_TYPES + 1][MAX_TYPES + 1] = {};
    // The same as lanes: type pair a * (MAX_TYPES + 1) + b, 0 where a type has no table.
    double rangeOf[(MAX_TYPES + 1) * (MAX_TYPES + 1)] = {}, beyondOf[(MAX_TYPES + 1) * (MAX_TYPES + 1)] = {};
    LaneTables<MAX_TYPES + 1> dens;
    const std::vector<int>& type = typeNumbers();

    DensityPairs() {
        for (int a = 1; a <= MAX_TYPES; ++a) {
            for (int b = 1; b <= MAX_TYPES; ++b) {
                if (!tt.dens[a] || !tt.dens[b]) continue;
                range[a][b] = std::max(tt.dens[a]->last, tt.dens[b]->last);
                // A bound on r^2 beyond which the rounded root cannot fall below
                // the range (so most pairs need no root).
                beyond[a][b] = range[a][b] * range[a][b] * (1.0 + 1e-12);
                rangeOf[a * (MAX_TYPES + 1) + b] = range[a][b];
                beyondOf[a * (MAX_TYPES + 1) + b] = beyond[a][b];
            }
            if (const EamTable* d = tt.dens[a]) dens.add(a, d->values.data(), d->first, d->last, d->step, d->n);
        }
    }

    // The pair (i, j) as the one-pair loop takes it: false when it does not
    // count; else the density each gives the other (i's type's at j, j's at i).
    bool pair(int i, int j, double r2, double& fromI, double& fromJ) const {
        const int ti = type[static_cast<size_t>(i)], tj = type[static_cast<size_t>(j)];
        const EamTable* di = tt.dens[ti];
        const EamTable* dj = tt.dens[tj];
        if (di == nullptr || dj == nullptr) return false;
        if (r2 >= beyond[ti][tj]) return false;
        const double r = std::sqrt(r2);
        if (!(r < range[ti][tj])) return false;
        // The particle numbered above takes the lower one's density first.
        if (i < j) {
            fromJ = densityAt(*dj, r);
            fromI = ti == tj ? fromJ : densityAt(*di, r);
        } else {
            fromI = densityAt(*di, r);
            fromJ = ti == tj ? fromI : densityAt(*dj, r);
        }
        return true;
    }
};

// With one type the density walk reads each partner's position, and the
// force pass its position and embedding slope, with one load: records x, y,
// z, F'(rho) of every particle at 4i, on 32-byte boundaries (LANES records
// of the first particle past the last). The density pass writes the
// positions, the embedding slopes their slopes; kept between evaluations.
struct SlopeRecords {
    std::vector<double> store;
    double* q = nullptr;
    void hold(int n) {
        const size_t need = 4 * (static_cast<size_t>(std::max(n, 0)) + 1 + LANES) + 4;
        if (store.size() < need) store.resize(need);
        q = store.data();
        q += (32 - reinterpret_cast<uintptr_t>(q) % 32) % 32 / sizeof(double);
    }
};

SlopeRecords& slopeRecords();

// The pairs of rows c0..c1 (entries of `list` from `start`) with r^2 below
// `beyond`, in order: their r^2 into r2s and partners into js (each with
// room for LANES more), and `base` plus their count up to the end of row i
// into ends[i - c0]; returns their count. (A function of its own, whose
// stores cannot alias what it reads, so the loop keeps all in registers.)
template <bool AXES>
int nearPairs(const double* pos, const double* q, const LaneImage& cell, const int* list, const int* start, int c0, int c1,
              const LanesD& beyond, int base, double* r2s, int* js, int* ends) {
    const LaneImage image = cell;
    int m = 0;
    for (int i = c0; i <= c1; ++i) {
        const int count = start[i + 1] - start[i];
        const int* row = list + start[i];
        const LanesD xi = splat(pos[3 * i]), yi = splat(pos[3 * i + 1]), zi = splat(pos[3 * i + 2]);
        // The partners j of a block (those of the lanes `held`) closer than
        // the bound, each partner's position read with one load.
        auto take = [&](const LanesI& j, unsigned held) {
            LanesD dx, dy, dz, unused;
            gatherQuads(q, j * 4, dx, dy, dz, unused);
            dx -= xi, dy -= yi, dz -= zi;
            image.template apply<AXES>(dx, dy, dz);
            const LanesD r2 = dx * dx + dy * dy + dz * dz;
            const unsigned bits = laneBits(r2 < beyond) & held;
            compressLanes(r2s + m, r2, bits);
            m += compressLanes(js + m, j, bits);
        };
        int k0 = 0;
        for (; k0 + LANES <= count; k0 += LANES) {
            LanesI j;
            std::memcpy(&j, row + k0, sizeof j);
            take(j, (1u << LANES) - 1);
        }
        if (k0 < count) {
#if defined(__AVX512F__) && defined(__AVX512VL__)
            // The last block likewise, its lanes past the row's end on i
            // (which a masked load leaves unread).
            const __mmask8 held = static_cast<__mmask8>((1u << (count - k0)) - 1);
            const __m256i loaded = _mm256_mask_loadu_epi32(_mm256_set1_epi32(i), held, row + k0);
            LanesI j;
            std::memcpy(&j, &loaded, sizeof j);
            take(j, held);
#elif defined(__AVX2__)
            const __m128i held = _mm_cmpgt_epi32(_mm_set1_epi32(count - k0), _mm_setr_epi32(0, 1, 2, 3));
            const __m128i loaded = _mm_blendv_epi8(_mm_set1_epi32(i), _mm_maskload_epi32(row + k0, held), held);
            LanesI j;
            std::memcpy(&j, &loaded, sizeof j);
            take(j, (1u << (count - k0)) - 1);
#else
            const LaneBlock b = LaneBlock::template make<AXES>(pos, image, i, xi, yi, zi, row, k0, count);
            const unsigned bits = laneBits(b.active & (b.r2 < beyond));
            compressLanes(r2s + m, b.r2, bits);
            m += compressLanes(js + m, b.partners(), bits);
#endif
        }
        ends[i - c0] = base + m;
    }
    return m;
}

// The pairs of one list part that the one-type density pass took (r^2
// below its bound), kept for the force pass of the same evaluation, which
// needs a subset of them: it then walks neither the rest of the list (the
// skin) nor picks its pairs out again.
struct KeptPart {
    std::vector<int> js;    // partner of each pair (LANES more past the last)
    std::vector<int> ends;  // pairs up to the end of each row
    std::vector<double> g, d;  // with KeptPairs::slopes: the pair's dU/dr and d rho/dr
    bool whole = false;        // every row of the part was taken in lanes
    // The force pass of a step that reports summed the energies of the
    // pairs inside their cut-off.
    bool energies = false;
    ExactSum energy;
    // Room for `pairs` pairs (grown as the pass finds them, so it follows
    // the pairs inside the range, not the list's length).
    void hold(size_t pairs, bool slopes) {
        if (js.size() < pairs + LANES) js.resize(pairs + LANES);
        if (slopes && g.size() < pairs + LANES) g.resize(pairs + LANES), d.resize(pairs + LANES);
    }
};

// The pair energy of the list as the force pass of a step that reports
// summed it over the kept pairs, and what it holds for: the particles, the
// cell, the one type's pair table and the positions, which the parts keep
// (see KeptPart::energies) until the next density pass. A report at those
// positions takes the sum instead of walking the list once more.
struct KeptEnergy {
    bool valid = false;
    double sum = 0.0;
    int n = 0, type = 0;
    std::vector<double> positions;  // x, y, z of particle i at 3 (i - 1)
    MinimumImage cell{};
    double rc2 = 0.0, tmin = 0.0, tmax = 0.0, tstep = 0.0;
    std::vector<double> table;  // the pair energies of the one type
};

// The kept pairs of every part, and the r^2 bound they were taken below
// (0 when the last density pass kept none). One buffer kept between force
// evaluations, as the slopes are.
struct KeptPairs {
    std::vector<KeptPart> parts;
    double beyond = 0.0;
    bool slopes = false;  // the parts hold the slopes
    KeptEnergy energy;
};

}  // namespace

// The buffers the list passes keep between force evaluations.
struct EamWorkspace {
    std::vector<int> typeNumbers;
    SlopeRecords slopeRecords;
    std::vector<double> pointRecords;
    // The serials of the tables pointRecords was made of (see TablePoints)
    // and their points.
    uint64_t recordSerials[3] = {};
    size_t recordPoints = 0;
    KeptPairs kept;
    std::vector<double> embeddingSlopes;
    ParticleSums<1> densities;
    FixedGrid densityGrid{60};  // of the last density pass
    ListForceSums forces;
    AllPairGrids allPairs;
};

namespace {

EamWorkspace& workspace() { return KernelWorkspace::of<EamWorkspace>(G.KERNEL_WORKSPACE.eam); }

AllPairGrids& allPairGrids() { return workspace().allPairs; }

const std::vector<int>& typeNumbers() {
    std::vector<int>& t = workspace().typeNumbers;
    const size_t n = static_cast<size_t>(std::max(G.N_PARTICLES, 0));
    if (t.size() != n + 1 + LANES) t.assign(n + 1 + LANES, 0);
    for (size_t i = 1; i <= n; ++i) t[i] = G.PARTICLE_TYPE[i];
    return t;
}

SlopeRecords& slopeRecords() { return workspace().slopeRecords; }

// The slope tables of the one type (pair slot `slot`) when they lie on the
// grid of its density table: the density pass then looks them up at the
// place it has found for the density, for the force pass.
struct KeptSlopes {
    bool on = false;
    int slot = 0;
    LaneTables<N_PAIR_SLOTS + 1> pair;
    LaneTables<MAX_TYPES + 1> dens;
    // With `on`, the three tables by point k as one record of three
    // doubles: density, pair slope and density slope at k. An interval's
    // lookups read its two points' records, 48 bytes side by side: the
    // tables of a hundred points per interval of a file's grid take 1.2 MB
    // so, where records of an interval each (on a cache line of their own)
    // took 3.2 MB, which no core's cache held.
    const double* records = nullptr;

    KeptSlopes(const DensityPairs& dp, int sole) {
        if (sole <= 0) return;
        slot = PAIR_SLOT(sole, sole);
        const SlotEval e = PREPARE_SLOT(slot);
        if (e.form != FORM_TABLE) return;
        pair.add(slot, e.dudr, e.tmin, e.tmax, e.tstep, e.tn);
        const EamTable& d = *dp.tt.dens[sole];
        dens.add(sole, d.derivatives.data(), d.first, d.last, d.step, d.n);
        on = dp.dens.sameGrid(sole, pair, slot) && dp.dens.sameGrid(sole, dens, sole);
        if (on)
            records = pointRecords({&d.values, &G.PAIR_POT[static_cast<size_t>(slot)].DUDR_TAB, &d.derivatives},
                                   dens.top[sole] + 2);
    }

    // The records of the first `points` points of the tables (density,
    // pair slope, density slope; one buffer kept between force evaluations,
    // with room for the two doubles a lookup in the last interval reads past
    // the last record), made again only when a table has changed since (its
    // serial tells).
    static const double* pointRecords(std::array<const TablePoints*, 3> tables, int points) {
        EamWorkspace& w = workspace();
        std::vector<double>& store = w.pointRecords;
        const size_t count = static_cast<size_t>(points);
        const size_t need = 3 * count + 2 + 8;
        bool same = w.recordPoints == count && store.size() >= need;
        for (size_t t = 0; t < 3; ++t) same = same && tables[t]->serial() != 0 && w.recordSerials[t] == tables[t]->serial();
        if (store.size() < need) store.resize(need);
        double* r = store.data();
        r += (64 - reinterpret_cast<uintptr_t>(r) % 64) % 64 / sizeof(double);
        if (same) return r;
        const double *a = tables[0]->data(), *b = tables[1]->data(), *c = tables[2]->data();
        for (size_t k = 0; k < count; ++k) r[3 * k] = a[k], r[3 * k + 1] = b[k], r[3 * k + 2] = c[k];
        r[3 * count] = r[3 * count + 1] = 0.0;
        for (size_t t = 0; t < 3; ++t) w.recordSerials[t] = tables[t]->serial();
        w.recordPoints = count;
        return r;
    }

    // The three lookups of lanes at x, each as LaneTables::valueOne gives
    // it, with the tables' numbers in lanes read once for a loop of them (a
    // loop whose stores might alias the tables' fields reads them again
    // each time).
    struct Lookups {
        const double* records;
        LanesD first, step, inverse, last, densityStep, pairStep, slopeStep;
        LanesI top;

        Lookups(const KeptSlopes& ks, const DensityPairs& dp, int sole)
            : records(ks.records), first(splat(dp.dens.first[sole])), step(splat(dp.dens.step[sole])),
              inverse(splat(dp.dens.inverse[sole])), last(splat(dp.dens.last[sole])), densityStep(step),
              pairStep(splat(ks.pair.step[ks.slot])), slopeStep(splat(ks.dens.step[sole])), top(splat(dp.dens.top[sole])) {}

        // The place of x on the grid, as LaneTables::placeOne finds it.
        inline __attribute__((always_inline)) TablePlace place(const LanesD& x, const LanesL& on) const {
            return TablePlace::at(x, first, step, inverse, top, on);
        }

        // The values at x, whose place on the grid is p.
        inline __attribute__((always_inline)) void values(const TablePlace& p, const LanesD& x, LanesD& density, LanesD& g,
                                                          LanesD& d) const {
            LanesD a0, a1, b0, b1, c0, c1;
            gatherRecords(records, p.l, a0, a1, b0, b1, c0, c1);
            const LanesD ea = (a1 - a0) * p.offset, eb = (b1 - b0) * p.offset, ec = (c1 - c0) * p.offset;
            // (Divided: quotients from the step's reciprocal, with the tests of
            // their range that they need, cost more than the divisions.)
            const LanesD da = a0 + ea / densityStep, db = b0 + eb / pairStep, dc = c0 + ec / slopeStep;
            // (On one grid the tables end at one abscissa.)
            const LanesL beyond = x > last;
            density = beyond ? LanesD{} : da;
            g = beyond ? LanesD{} : db;
            d = beyond ? LanesD{} : dc;
        }
    };
};

KeptPairs& keptPairs() { return workspace().kept; }

// The densities q of the `size` lanes added to the partners js: those of
// the first `own` lanes are the part's.
inline __attribute__((always_inline)) void addDensityLanes(const ParticleSums<1>::Part& P, const int* js, const LanesU& q,
                                                           int size, int own) {
    int l = 0;
    for (; l < own; ++l) *P.mine(js[l]) += q[l];
    for (; l < size; ++l) *P.theirs(js[l]) += q[l];
}

// What the parts of one density pass over the list share.
struct DensityPass {
    const DensityPairs& dp;
    const ListRows& r;
    LaneImage image;
    int sole;  // the one type, when it has a density table; else 0
    KeptPairs& kept;
    const KeptSlopes& ks;
    const double* q;  // with `sole`: the position records (see SlopeRecords)
    FixedGrid grid;
    LanesD scale;  // the grid's, in every lane
    ParticleSums<1>& sums;
    std::vector<double>& largest;  // of each part: its largest term
};

// The densities of the rows first..last, one part of the list: with one type
// in chunks of rows whose pairs in range are kept for the force pass (see
// KeptPairs), with several types row by row in blocks of the list; where the
// lanes find a fault (a pair closer than a table reaches) the chunk or row
// goes again pair by pair, which stops at the first fault in the order of
// the rows.
class DensityPart {
public:
    DensityPart(const DensityPass& pass, int t, int first, int last)
        : s(pass), P(pass.sums.part(t)), kp(pass.sole > 0 ? &pass.kept.parts[static_cast<size_t>(t)] : nullptr),
          t(t), first(first), last(last) {}

    void run() {
        startKeeping();
        if (s.dp.cell.axisAligned) rows<true>();
        else rows<false>();
        finishKeeping();
        s.largest[static_cast<size_t>(t)] = std::max(largestOf(largest), largestOne);
    }

private:
    // Entries of the rows whose pairs the one-type pass takes at once.
    static constexpr int CHUNK = 2048;

    // Each thread's room for a chunk: the squares and then the densities of
    // its pairs, and the end of each row's pairs.
    struct Scratch {
        std::vector<double> near;
        std::vector<int> ends;
    };
    static Scratch& scratch() {
        thread_local Scratch buffers;
        return buffers;
    }

    const DensityPass& s;
    const ParticleSums<1>::Part P;
    KeptPart* kp;  // with one type: the part's kept pairs
    int t, first, last;
    int taken = 0;  // pairs of the part kept so far
    // The largest |term| so far, in lanes (the bits) and pair by pair.
    LanesL largest{};
    double largestOne = 0.0;

    void startKeeping() {
        if (kp == nullptr) return;
        const size_t rowCount = static_cast<size_t>(last - first + 1);
        if (kp->ends.size() < rowCount) kp->ends.resize(rowCount);
        kp->hold(0, s.ks.on);
        kp->whole = true;
        kp->energies = false;
    }

    // Lanes past the last pair look up the part's first particle.
    void finishKeeping() {
        if (kp == nullptr) return;
        kp->hold(static_cast<size_t>(taken), s.ks.on);
        for (int l = 0; l < LANES; ++l) kp->js[static_cast<size_t>(taken + l)] = first;
    }

    template <bool AXES>
    void rows() {
        for (int c0 = first; c0 <= last;) {
            // Rows of the chunk: up to CHUNK entries (at least one row).
            int c1 = c0;
            if (s.sole > 0)
                while (c1 < last && s.r.start[c1 + 2] - s.r.start[c0] <= CHUNK) ++c1;
            const int before = taken;
            const bool ok = s.sole > 0 ? soleRows<AXES>(c0, c1) : typedRow<AXES>(c0);
            if (!ok) {
                // (A typed row's sums so far are dropped with it: it stops the engine.)
                if (kp != nullptr) kp->whole = false;
                taken = before;
                for (int i = c0; i <= c1; ++i) {
                    pairByPair<AXES>(i);
                    if (kp != nullptr) kp->ends[static_cast<size_t>(i - first)] = taken;
                }
            }
            c0 = c1 + 1;
        }
    }

    // Row i pair by pair, which stops at the first fault in the order of its partners.
    template <bool AXES>
    void pairByPair(int i) {
        const ListRows& r = s.r;
        uint64_t* own = P.mine(i);
        for (int k = r.start[i]; k < r.start[i + 1]; ++k) {
            const int j = r.list[k];
            double dx, dy, dz, fromI, fromJ;
            separation<AXES>(s.dp.cell, r.pos, i, j, dx, dy, dz);
            if (!s.dp.pair(i, j, dx * dx + dy * dy + dz * dz, fromI, fromJ)) continue;
            const double size = std::max(std::fabs(fromJ), std::fabs(fromI));
            largestOne = std::max(largestOne, size);
            // (A term beyond this grid calls for another: the pass is done again.)
            if (!s.grid.takes(size, 1.0)) continue;
            *own += TO_FIXED(fromJ, s.grid);
            *(j <= last ? P.mine(j) : P.theirs(j)) += TO_FIXED(fromI, s.grid);
        }
    }

    // With one type: the pairs of rows c0..c1 closer than the range, kept
    // from kp->js[taken] on (with ks.on their slopes too): their densities
    // in full lanes, then added row by row; false when one would stop the
    // engine (nothing added then).
    template <bool AXES>
    bool soleRows(int c0, int c1) {
        const ListRows& r = s.r;
        const DensityPairs& dp = s.dp;
        const int sole = s.sole;
        const int entries = r.start[c1 + 1] - r.start[c0];
        kp->hold(static_cast<size_t>(taken + entries), s.ks.on);
        std::vector<double>& near = scratch().near;
        std::vector<int>& ends = scratch().ends;
        if (near.size() < 2 * (static_cast<size_t>(entries) + LANES)) near.resize(2 * (static_cast<size_t>(entries) + LANES));
        if (ends.size() < static_cast<size_t>(c1 - c0 + 1)) ends.resize(static_cast<size_t>(c1 - c0 + 1));
        int* js = kp->js.data() + taken;
        double* r2s = near.data();
        // The densities as whole steps, after the squares (which they replace).
        uint64_t* qs = reinterpret_cast<uint64_t*>(near.data() + entries + LANES);
        const int m = nearPairs<AXES>(r.pos, s.q, s.image, r.list, r.start, c0, c1, splat(dp.beyond[sole][sole]), 0, r2s, js,
                                      ends.data());
        double* gs = s.ks.on ? kp->g.data() + taken : nullptr;
        double* ds = s.ks.on ? kp->d.data() + taken : nullptr;
        const LanesD range = splat(dp.range[sole][sole]), lowest = splat(dp.dens.first[sole]), scale = s.scale;
        // The lanes past the last pair take a square whose root lies beyond
        // the range (and the table's first): they count nothing.
        const LanesD past = splat(dp.beyond[sole][sole]);
        std::memcpy(r2s + m, &past, sizeof past);
        LanesL most = largest;
        // The densities of the pairs from density(k, x, on), x their
        // distances and `on` the lanes within the range.
        const auto walk = [&](auto&& density) __attribute__((always_inline)) {
            for (int k = 0; k < m; k += LANES) {
                LanesD r2;
                std::memcpy(&r2, r2s + k, sizeof r2);
                const LanesD x = laneRoots(r2);
                const LanesL on = x < range;
                if (laneBits(on & (x < lowest)) != 0) return false;
                const LanesD term = on ? density(k, x, on) : LanesD{};
                most = largestBits(most, laneMagnitudes(term));
                const LanesU qv = toFixedLanes(term * scale);
                std::memcpy(qs + k, &qv, sizeof qv);
            }
            return true;
        };
        bool ok;
        if (s.ks.on) {
            const KeptSlopes::Lookups look(s.ks, dp, sole);
            ok = walk([&](int k, const LanesD& x, const LanesL&) __attribute__((always_inline)) {
                // Every pair taken lies at least at the grid's first: one
                // place for the three tables.
                LanesD p, g, d;
                look.values(look.place(x, ~LanesL{}), x, p, g, d);
                std::memcpy(gs + k, &g, sizeof g);
                std::memcpy(ds + k, &d, sizeof d);
                return p;
            });
        } else {
            ok = walk([&](int, const LanesD& x, const LanesL& on) __attribute__((always_inline)) { return dp.dens.atOne(sole, x, on); });
        }
        if (!ok) return false;
        largest = most;
        addSoleRows(c0, c1, js, ends.data(), qs);
        taken += m;
        return true;
    }

    // Each row's particle of c0..c1 and its partners take its pairs'
    // densities qs (the pairs of row c0 + k end before ends[k]).
    void addSoleRows(int c0, int c1, const int* js, const int* ends, const uint64_t* qs) {
        // (Copies, which the stores to the sums cannot alias: the loop keeps
        // them in registers.)
        const ParticleSums<1>::Part sums = P;
        const int mine = last, before = taken;
        int* rowEnds = kp->ends.data() + (c0 - first);
        for (int i = c0, k = 0; i <= c1; ++i) {
            uint64_t own = 0;
            const int end = ends[i - c0];
            for (; k < end; ++k) {
                own += qs[k];
                *(js[k] <= mine ? sums.mine(js[k]) : sums.theirs(js[k])) += qs[k];
            }
            *sums.mine(i) += own;
            rowEnds[i - c0] = before + end;
        }
    }

    // With several types: row i in blocks of the list; false when a pair
    // would stop the engine.
    template <bool AXES>
    bool typedRow(int i) {
        const ListRows& r = s.r;
        const DensityPairs& dp = s.dp;
        const int ti = dp.type[static_cast<size_t>(i)];
        const int count = r.start[i + 1] - r.start[i];
        const int* row = r.list + r.start[i];
        // The partners up to `below` are the part's own.
        const int below = last >= r.n ? count : static_cast<int>(std::upper_bound(row, row + count, last) - row);
        const LanesD xi = splat(r.pos[3 * i]), yi = splat(r.pos[3 * i + 1]), zi = splat(r.pos[3 * i + 2]);
        LanesU sum{};
        for (int k0 = 0; k0 < count; k0 += LANES) {
            const LaneBlock b = LaneBlock::template make<AXES>(r.pos, s.image, i, xi, yi, zi, row, k0, count);
            const LanesI tj = gather(dp.type.data(), b.partners());
            const LanesI pairType = splat(ti * (MAX_TYPES + 1)) + tj;
            LanesL on = b.active & (b.r2 < gather(dp.beyondOf, pairType));
            const LanesD x = laneRoots(b.r2);
            on &= x < gather(dp.rangeOf, pairType);
            const LanesI self = splat(ti);
            if (laneBits(on & ((x < dp.dens.firstOf(tj)) | (x < dp.dens.firstOf(self)))) != 0) return false;
            const LanesD p = dp.dens.at(tj, x, on), pq = dp.dens.at(self, x, on);
            const LanesD fromJ = on ? p : LanesD{}, fromI = on ? pq : LanesD{};
            largest = largestBits(largestBits(largest, laneMagnitudes(fromJ)), laneMagnitudes(fromI));
            sum += toFixedLanes(fromJ * s.scale);
            addDensityLanes(P, b.js, toFixedLanes(fromI * s.scale), b.size, std::clamp(below - k0, 0, b.size));
        }
        *P.mine(i) += laneSum(sum);
        return true;
    }
};

// The positions of particles 1..n into their records, for the one-type
// walk (see SlopeRecords), on all threads; the records.
double* positionRecords(const ListRows& r) {
    SlopeRecords& records = slopeRecords();
    records.hold(r.n);
    double* q = records.q;
    const Parts blocks = PARTICLE_PARTS(1, r.n);
    FOR_PARTS(blocks, [&](int b) {
        for (int k = blocks.begin(b); k <= blocks.end(b); ++k) {
            double* p = q + 4 * static_cast<size_t>(k);
            p[0] = r.pos[3 * k], p[1] = r.pos[3 * k + 1], p[2] = r.pos[3 * k + 2];
        }
    });
    return q;
}

// Embedding slopes F'(rho) of particles first..last from their densities
// in EAM_RHO: 0 for a type without an embedding table (and LANES zeros past
// the last particle). The last particle heads no row of the one-thread
// loop, so a density of it below its table stops the engine only when a
// pair needs its slope: NaN until then. One buffer kept between force
// evaluations: every entry is written each time, so a step neither
// allocates nor clears it. With `records`, the density pass of these
// densities wrote the positions of the records: the slopes go beside them.
class EmbeddingSlopes {
public:
    EmbeddingSlopes(const EamTypes& types, bool records)
        : tt(types), slope(workspace().embeddingSlopes), q(records ? slopeRecords().q : nullptr) {
        if (slope.size() != static_cast<size_t>(n) + 1 + LANES) slope.assign(static_cast<size_t>(n) + 1 + LANES, 0.0);
        if (soleTable != nullptr)
            lanes.add(0, soleTable->derivatives.data(), soleTable->first, soleTable->last, soleTable->step, soleTable->n);
    }

    void operator()(int first, int last) const {
        double* f = slope.data();
        const int end = std::min(last, n - 1);
        int i = first;
        // With one type, LANES particles at a time whose densities lie inside
        // the table: there the slope is the table's lookup.
        if (soleTable != nullptr) {
            const LanesD lo = splat(soleTable->first), hi = splat(soleTable->last);
            for (; i + LANES - 1 <= end; i += LANES) {
                LanesD x;
                std::memcpy(&x, rho + i, sizeof x);
                const LanesL inside = (x >= lo) & (x <= hi);
                if (laneBits(inside) != (1u << LANES) - 1) break;
                const LanesD s = lanes.atOne(0, x, inside);
                std::memcpy(f + i, &s, sizeof s);
            }
        }
        for (; i <= end; ++i) {
            const EamTable* e = tt.embed[type[i]];
            f[i] = e != nullptr ? embeddingSlope(*e, rho[i]) : 0.0;
        }
        if (last >= n && n >= 1) {
            const EamTable* e = tt.embed[type[n]];
            f[n] = e == nullptr ? 0.0 : rho[n] < e->first ? std::numeric_limits<double>::quiet_NaN() : embeddingSlope(*e, rho[n]);
        }
        if (q != nullptr)
            for (int k = first; k <= last; ++k) q[4 * static_cast<size_t>(k) + 3] = f[k];
    }

    // Every particle's, on all threads.
    const std::vector<double>& all() const {
        const Parts blocks = PARTICLE_PARTS(1, n, 1e-8);
        FOR_PARTS(blocks, [&](int b) { (*this)(blocks.begin(b), blocks.end(b)); });
        return slope;
    }

private:
    const EamTypes& tt;
    std::vector<double>& slope;
    double* q;
    const int n = G.N_PARTICLES;
    const int8_t* type = G.PARTICLE_TYPE.data();
    const double* rho = G.EAM_RHO.data();
    const int sole = soleType();
    const EamTable* soleTable = sole > 0 ? tt.embed[sole] : nullptr;
    LaneTables<1> lanes;
};

// Host densities over the list, on all threads, in fixed-point sums. With one
// type the pairs taken are kept (see KeptPairs). For a force pass
// (`forForces`) also the slopes it needs where they share the density's
// grid, and the embedding slopes (see EmbeddingSlopes), those of each
// block of particles as soon as its densities are added up, which spares the
// force pass a loop of its own; returns whether the pairs were kept.
bool listDensities(bool forForces = false) {
    double* rho = clearedDensities();
    const DensityPairs dp;
    KeptPairs& kept = keptPairs();
    // The parts' slopes are written over: a kept energy goes.
    kept.energy.valid = false;
    kept.beyond = 0.0;
    // No density table, no pair to count (and no table for the lanes to read).
    if (dp.dens.held == 0) {
        if (forForces) EmbeddingSlopes(dp.tt, false).all();
        return false;
    }
    const ListRows r;
    // One type with a density table: every pair alike.
    const int one = soleType();
    const int sole = one > 0 && dp.tt.dens[one] != nullptr ? one : 0;
    const KeptSlopes ks(dp, forForces ? sole : 0);
    kept.slopes = ks.on;
    if (sole > 0 && kept.parts.size() < G.LIST_PARTS.size()) kept.parts.resize(G.LIST_PARTS.size());
    // The pass starts on the grid of the last one and is done again where
    // its terms call for another (EAM_DENSITY_GRID), so the densities
    // depend only on the positions.
    EamWorkspace& ws = workspace();
    FixedGrid grid = ws.densityGrid;
    ParticleSums<1>& sums = ws.densities;
    const int parts = static_cast<int>(G.LIST_PARTS.size()) - 1;
    std::vector<double> largest(static_cast<size_t>(parts));
    const double* records = sole > 0 ? positionRecords(r) : nullptr;
    for (;;) {
        sums.prepare(r.n, parts);
        const DensityPass pass{dp, r, LaneImage(dp.cell), sole, kept, ks, records, grid, splat(grid.scale), sums, largest};
        FOR_LIST_PARTS([&](int t, int first, int last) { DensityPart(pass, t, first, last).run(); });
        const double most = *std::max_element(largest.begin(), largest.end());
        if (!std::isfinite(most)) densityNoNumber();
        const FixedGrid want = EAM_DENSITY_GRID(most, LIST_MOST_TERMS(ws.forces));
        if (want.bits == grid.bits) break;
        sums.discard(grid);
        grid = want;
    }
    ws.densityGrid = grid;
    const auto take = [&](int i, const double* v) { rho[i] = v[0]; };
    if (forForces) {
        // (The slopes of a block read only its own densities.) A particle's
        // sum and slope take about 3.5 ns on one thread: a few hundred
        // particles are done on the calling thread sooner than the others
        // would join.
        const EmbeddingSlopes slopes(dp.tt, sole > 0);
        sums.finishBlocks(grid, take, slopes, false, 4e-9);
    } else {
        sums.finish(grid, take);
    }
    if (sole > 0) kept.beyond = dp.beyond[sole][sole];
    return sole > 0;
}

// The embedded-atom pairs as a pair policy of the force rows: the pair
// derivative and the embedding terms, the particle numbered below first.
template <bool SOLE>
struct EamPairs {
    const PairModel& m;
    const EamTypes& tt;
    const std::vector<double>& slope;
    int soleType, soleSlot;  // with SOLE: the one type and its slot
    const std::vector<int>& type = typeNumbers();
    int slotOf[(MAX_TYPES + 1) * (MAX_TYPES + 1)];
    double rc2[N_PAIR_SLOTS + 1];
    // By type pair a * (MAX_TYPES + 1) + b: the squared distance up to which
    // the pair exerts a force (EamTypes::forceReach2).
    double reach2[(MAX_TYPES + 1) * (MAX_TYPES + 1)] = {};
    int tabulated[N_PAIR_SLOTS + 1] = {}, embedded[MAX_TYPES + 1] = {}, hasDensity[MAX_TYPES + 1] = {};
    LaneTables<N_PAIR_SLOTS + 1> pairSlope;  // dU/dr of each tabulated slot
    LaneTables<MAX_TYPES + 1> densSlope;     // d rho/dr of each type
    bool sharedGrid = false;                  // with SOLE: both tables on one grid

    EamPairs(const PairModel& model, const EamTypes& types, const std::vector<double>& slopes, int sole)
        : m(model), tt(types), slope(slopes), soleType(sole), soleSlot(m.slotOf[sole * (MAX_TYPES + 1) + sole]) {
        for (int k = 0; k < (MAX_TYPES + 1) * (MAX_TYPES + 1); ++k) slotOf[k] = m.slotOf[k];
        for (int a = 1; a <= MAX_TYPES; ++a)
            for (int b = 1; b <= MAX_TYPES; ++b)
                reach2[a * (MAX_TYPES + 1) + b] = tt.forceReach2(a, b, m.pairSlot(a, b).rc2);
        for (int s = 0; s <= N_PAIR_SLOTS; ++s) {
            const SlotEval& e = m.slot[s];
            rc2[s] = e.rc2;
            if (e.form != FORM_TABLE) continue;
            tabulated[s] = 1;
            pairSlope.add(s, e.dudr, e.tmin, e.tmax, e.tstep, e.tn);
        }
        for (int t = 1; t <= MAX_TYPES; ++t) {
            embedded[t] = tt.embed[t] != nullptr;
            if (const EamTable* d = tt.dens[t]) {
                hasDensity[t] = 1;
                densSlope.add(t, d->derivatives.data(), d->first, d->last, d->step, d->n);
            }
        }
        sharedGrid = SOLE && tabulated[soleSlot] && hasDensity[soleType] && densSlope.sameGrid(soleType, pairSlope, soleSlot);
    }

    const MinimumImage& cell() const { return m.cell; }
    double termReach2() const {
        if constexpr (SOLE) return reach2[soleType * (MAX_TYPES + 1) + soleType];
        return *std::max_element(std::begin(reach2), std::end(reach2));
    }

    inline LanesL inside(const LaneBlock& b, int i, LanesI& slot) const {
        if constexpr (SOLE) {
            slot = splat(soleSlot);
            return b.active & (b.r2 <= splat(rc2[soleSlot]));
        }
        const LanesI tj = gather(type.data(), b.partners());
        const LanesI pairType = splat(type[static_cast<size_t>(i)] * (MAX_TYPES + 1)) + tj;
        slot = gather(slotOf, pairType);
        // Over the list a pair exactly at its reach counts.
        return b.active & (b.r2 <= gather(reach2, pairType));
    }

    template <bool ROW_BELOW>
    inline LanesD coefficients(const LaneBlock& b, int i, const LanesI& slot, const LanesL& inside, bool& ok) const {
        if constexpr (SOLE) return soleCoefficients<ROW_BELOW>(b, i, inside, ok);
        const LanesD x = laneRoots(b.r2);
        // A slot without a table, or a distance below its table: pair by pair.
        if (laneBits(inside & (widen(gather(tabulated, slot) == 0) | (x < pairSlope.firstOf(slot)))) != 0) {
            ok = false;
            return LanesD{};
        }
        LanesD g = pairSlope.at(slot, x, inside);
        // Beyond the pair cut-off only the embedding acts.
        g = b.r2 <= gather(rc2, slot) ? g : LanesD{};
        const int ti = type[static_cast<size_t>(i)];
        if (!embedded[ti]) return g / x;
        const LanesI j = b.partners();
        const LanesI tj = gather(type.data(), j);
        const LanesL both = inside & widen(gather(embedded, tj) != 0);
        if (laneBits(both) == 0) return g / x;
        const LanesI self = splat(ti);
        const LanesD slopeI = splat(slope[static_cast<size_t>(i)]);
        const LanesD slopeJ = gather(slope.data(), j);
        // A type without a density table, a distance below one, or a slope
        // still to be looked up: pair by pair.
        const LanesL lacking = widen(gather(hasDensity, tj) == 0) | (hasDensity[ti] ? LanesL{} : ~LanesL{});
        if (laneBits(both & (lacking | (x < densSlope.firstOf(tj)) | (x < densSlope.firstOf(self)) | (slopeJ != slopeJ) |
                             (slopeI != slopeI))) != 0) {
            ok = false;
            return LanesD{};
        }
        const LanesD dI = densSlope.at(self, x, both), dJ = densSlope.at(tj, x, both);
        // g + slope(below) * rho'(type above) + slope(above) * rho'(type below).
        const LanesD e = ROW_BELOW ? g + slopeI * dJ + slopeJ * dI : g + slopeJ * dI + slopeI * dJ;
        g = both ? e : g;
        return g / x;
    }

    // The same with one type: every table the same for all lanes.
    template <bool ROW_BELOW>
    inline LanesD soleCoefficients(const LaneBlock& b, int i, const LanesL& inside, bool& ok) const {
        return soleCoefficients<ROW_BELOW>(b.r2, splat(slope[static_cast<size_t>(i)]), b.partners(), inside, ok);
    }

    // The same for lanes of squared separations r2 whose row particles have
    // the embedding slopes slopeI, with the partners js.
    template <bool ROW_BELOW>
    inline __attribute__((always_inline)) LanesD soleCoefficients(const LanesD& r2, const LanesD& slopeI, const LanesI& js, const LanesL& inside,
                                   bool& ok) const {
        return soleCoefficientsWith<ROW_BELOW>(r2, slopeI, [&] { return gather(slope.data(), js); }, inside, ok);
    }

    // The same with the partners' slopes from slopesJ().
    template <bool ROW_BELOW, class SlopesJ>
    inline __attribute__((always_inline)) LanesD soleCoefficientsWith(const LanesD& r2, const LanesD& slopeI, SlopesJ&& slopesJ,
                                                                  const LanesL& inside, bool& ok) const {
        const LanesD x = laneRoots(r2);
        if (!tabulated[soleSlot] || laneBits(inside & (x < splat(pairSlope.first[soleSlot]))) != 0) {
            ok = false;
            return LanesD{};
        }
        const TablePlace p = pairSlope.placeOne(soleSlot, x, inside);
        const LanesD g = pairSlope.valueOne(soleSlot, p, x);
        if (!embedded[soleType]) return g / x;
        const LanesD slopeJ = slopesJ();
        if (!hasDensity[soleType] || laneBits(inside & ((x < splat(densSlope.first[soleType])) | (slopeJ != slopeJ) |
                                                        (slopeI != slopeI))) != 0) {
            ok = false;
            return LanesD{};
        }
        // On the pair table's grid the place is the same.
        const LanesD d = sharedGrid ? densSlope.valueOne(soleType, p, x) : densSlope.atOne(soleType, x, inside);
        return combined<ROW_BELOW>(x, g, d, slopeI, slopeJ, inside);
    }

    // The coefficients from the pair slopes g and the density slopes d at the
    // distances x: g + slope(below) * rho' + slope(above) * rho' over x.
    template <bool ROW_BELOW>
    static inline __attribute__((always_inline)) LanesD combined(const LanesD& x, const LanesD& g, const LanesD& d, const LanesD& slopeI,
                                                                 const LanesD& slopeJ, const LanesL& inside) {
        const LanesD e = ROW_BELOW ? g + slopeI * d + slopeJ * d : g + slopeJ * d + slopeI * d;
        return (inside ? e : g) / x;
    }

    // The same with one type from the slopes g and d the density pass looked
    // up at the separations' roots (see KeptSlopes).
    // (`embedded`: whether the type has an embedding table; slopeI and
    // slopeJ: the embedding slopes of the row particles and the partners.)
    template <bool ROW_BELOW>
    static inline __attribute__((always_inline)) LanesD keptCoefficients(bool embedded, const LanesD& r2, const LanesD& g,
                                                                         const LanesD& d, const LanesD& slopeI, const LanesD& slopeJ,
                                                                         const LanesL& inside, bool& ok) {
        const LanesD x = laneRoots(r2);
        if (!embedded) return g / x;
        if (laneBits(inside & ((slopeJ != slopeJ) | (slopeI != slopeI))) != 0) {
            ok = false;
            return LanesD{};
        }
        return combined<ROW_BELOW>(x, g, d, slopeI, slopeJ, inside);
    }

    template <bool ROW_BELOW>
    bool pairCoefficient(int i, int j, double r2, double& c) const {
        const int low = std::min(i, j), high = std::max(i, j);
        const int tl = type[static_cast<size_t>(low)], th = type[static_cast<size_t>(high)];
        const SlotEval& e = m.slot[slotOf[tl * (MAX_TYPES + 1) + th]];
        if (!(r2 <= reach2[tl * (MAX_TYPES + 1) + th])) return false;
        if (r2 == 0.0) coincidentParticles(low, high);
        const double r = std::sqrt(r2);
        double g = r2 <= e.rc2 ? slotDerivative(e, r) : 0.0;
        if (tt.embed[tl] != nullptr && tt.embed[th] != nullptr) {
            const double slopeL = slope[static_cast<size_t>(low)];
            double slopeH = slope[static_cast<size_t>(high)];
            if (std::isnan(slopeH)) slopeH = embeddingSlope(*tt.embed[th], G.EAM_RHO[static_cast<size_t>(high)]);
            if (tl == th) {
                const double d = densitySlope(tt.dens[tl], tl, r);
                g = g + slopeL * d + slopeH * d;
            } else {
                g = g + slopeL * densitySlope(tt.dens[th], th, r) + slopeH * densitySlope(tt.dens[tl], tl, r);
            }
        }
        c = g / r;
        return true;
    }
};

// The pair energies of one tabulated slot in lanes, as slotEnergy gives them.
struct EnergyTable {
    LaneTables<N_PAIR_SLOTS + 1> table;
    int slot = 0;
    EnergyTable(const SlotEval& e, int s) : slot(s) { table.add(s, e.pot, e.tmin, e.tmax, e.tstep, e.tn); }
    // The energies at the squared distances r2 of the lanes `on`, +0.0 in
    // the others; `whole` false when one lies below the table.
    inline __attribute__((always_inline)) LanesD at(const LanesD& r2, const LanesL& on, bool& whole) const {
        const LanesD x = laneRoots(r2);
        if (laneBits(on & (x < splat(table.first[slot]))) != 0) whole = false;
        const LanesD u = table.atOne(slot, x, on);
        return on ? u : LanesD{};
    }
};

// After a force pass that summed the energies of every part (see
// KeptPart::energies): their sum, and what it holds for.
void keepEnergy(KeptPairs& kept, const SlotEval& e, int type, const SumGrid& grid) {
    KeptEnergy& k = kept.energy;
    k.valid = false;
    ExactSum sum;
    for (size_t p = 0; p + 1 < G.LIST_PARTS.size(); ++p) {
        const KeptPart& kp = kept.parts[p];
        if (!kp.energies) return;
        sum.add(kp.energy);
    }
    k.sum = sum.value(grid);
    k.n = G.N_PARTICLES;
    k.type = type;
    k.positions.assign(G.POSITIONS.begin() + 3, G.POSITIONS.begin() + 3 * (static_cast<size_t>(k.n) + 1));
    k.cell = MinimumImage::fromState();
    k.rc2 = e.rc2, k.tmin = e.tmin, k.tmax = e.tmax, k.tstep = e.tstep;
    k.table.assign(e.pot, e.pot + e.tn);
    k.valid = true;
}

// The one-type forces over the pairs the density pass kept (about 60 % of
// the list, which holds the skin), a chunk of rows at a time: the terms of
// its pairs in full lanes (coefficients from the slopes the density pass
// looked up, or looked up here), each pair as ExactForceRows works it out
// from the list, then added row by row. A block of pairs the lanes cannot
// take goes pair by pair.
template <bool AXES, bool EXTRA>
struct SoleForceRows {
    using Rows = ExactForceRows<EamPairs<true>, AXES, EXTRA>;
    using Part = ParticleSums<4>::Part;
    // Kept pairs whose terms are held at once.
    static constexpr int CHUNK = 2048;
    const Rows& rows;
    const KeptPairs& kept;
    const EnergyTable* energies;  // the pair energies of a step that reports, or null
    const double* q = slopeRecords().q;

    // The row of the lanes of the block of pairs from k on (the row of pair k
    // is `head`, its end at `end`; both move on to the block's first pair),
    // with their particle's position and slope. (Lanes past the last pair
    // stay in the last row.)
    inline __attribute__((always_inline)) LanesI rowsOfBlock(int k, int m, int e0, const LanesI& lane, int& head,
                                                             const int*& end, LanesD& xi, LanesD& yi, LanesD& zi,
                                                             LanesD& slopeI) const {
        while (*end - e0 <= k) ++end, ++head;
        const int top = std::min(k + LANES, m);
        LanesI heads = splat(head);
        if (*end - e0 >= top) {
            // Most blocks lie in one row: its particle's position and
            // slope in every lane.
            const double* h = q + 4 * static_cast<size_t>(head);
            xi = splat(h[0]), yi = splat(h[1]), zi = splat(h[2]), slopeI = splat(h[3]);
        } else {
            // Each row end inside the block moves the lanes after it on
            // by one row.
            for (const int* e = end; *e - e0 < top; ++e) heads -= lane >= splat(*e - e0 - k);
            gatherQuads(q, heads * 4, xi, yi, zi, slopeI);
        }
        return heads;
    }

    // The pair energies of the lanes `inside` into the lane sums eh, el
    // (`summed` false when one cannot be taken here). A pair exactly at its
    // cut-off has no energy here.
    inline __attribute__((always_inline)) void addEnergies(const LaneBlock& b, const LanesD& r2, const LanesL& inside,
                                                           const LanesD& within, const LanesD& range, LanesU& eh,
                                                           LanesU& el, bool& summed) const {
        bool whole = true;
        const LanesD u = energies->at(r2, inside & (b.r2 < within), whole);
        if (!whole || laneBits(laneMagnitudes(u) >= range) != 0) summed = false;
        LanesU hu, lu;
        splitLanes(u, rows.lanes, hu, lu);
        eh += hu, el += lu;
    }

    // The virial of the block's terms (coefficients cm) into the lanes w.
    inline __attribute__((always_inline)) void addVirials(const LaneBlock& b, const LanesD& cm, LanesU* w) const {
        const LanesD px = cm * b.dx, py = cm * b.dy, pz = cm * b.dz;
        const LanesD v[6] = {px * b.dx, py * b.dy, pz * b.dz, px * b.dy, py * b.dz, pz * b.dx};
        for (int n = 0; n < 6; ++n) {
            LanesU hi, lo;
            splitLanes(v[n], rows.lanes, hi, lo);
            w[n] += hi, w[6 + n] += lo;
        }
    }

    // The terms of the m kept pairs of partners js from row c0 on (pairs of
    // row c0 + r end before ends[r] - e0), with their slopes from gs and ds
    // when the density pass looked them up, into the records `out`; with
    // `energy` also the pair energies (`summed` false when one cannot be
    // taken here).
    void terms(int c0, const int* js, const int* ends, int e0, const double* gs, const double* ds, int m, int last,
               const Part& F, const Part& V, SumRecord* out, ForceTally& t, LanesU* w, ExactSum* energy,
               bool& summed, LanesL& largest) const {
        const EamPairs<true>& pairs = rows.pairs;
        const LanesD within = splat(pairs.rc2[pairs.soleSlot]);
        const bool embedded = pairs.embedded[pairs.soleType] != 0;
        const LanesD range = splat(rows.whole.range);
        LanesI lane{};
        for (int l = 0; l < LANES; ++l) lane[l] = l;
        int head = c0;  // the row of pair k
        const int* end = ends;
        LanesU eh{}, el{};
        int links = 0;
        for (int k = 0; k < m; k += LANES) {
            LaneBlock b;
            b.size = std::min(LANES, m - k);
            std::memcpy(b.js, js + k, sizeof b.js);
            LanesD slopeJ, xi, yi, zi, slopeI;
            gatherQuads(q, b.partners() * 4, b.dx, b.dy, b.dz, slopeJ);
            const LanesI heads = rowsOfBlock(k, m, e0, lane, head, end, xi, yi, zi, slopeI);
            b.dx -= xi, b.dy -= yi, b.dz -= zi;
            rows.image.template apply<AXES>(b.dx, b.dy, b.dz);
            b.r2 = b.dx * b.dx + b.dy * b.dy + b.dz * b.dz;
            const LanesL live = laneNumbers() < static_cast<long long>(m - k);
            // Over the list a pair exactly at its cut-off counts.
            const LanesL inside = live & (b.r2 <= within);
            bool ok = laneBits(inside & (b.r2 == LanesD{})) == 0;
            const LanesD r2 = inside ? b.r2 : splat(1.0);
            LanesD c{};
            if (ok && gs != nullptr) {
                LanesD g, d;
                std::memcpy(&g, gs + k, sizeof g);
                std::memcpy(&d, ds + k, sizeof d);
                c = EamPairs<true>::template keptCoefficients<true>(embedded, r2, g, d, slopeI, slopeJ, inside, ok);
            } else if (ok) {
                c = pairs.template soleCoefficientsWith<true>(r2, slopeI, [&] { return slopeJ; }, inside, ok);
            }
            if (!ok) {
                // Pair by pair, each to its row's particle and partner at once.
                for (int l = 0; l < b.size; ++l) {
                    out[k + l] = SumRecord{};
                    if (rows.onePair(heads[l], b.js[l], b.js[l] <= last, F, V, t, largest)) ++links, F.mine(heads[l])[3] += 1;
                }
                summed = false;
                continue;
            }
            if (energy != nullptr) addEnergies(b, r2, inside, within, range, eh, el, summed);
            links += std::popcount(laneBits(inside));
            const LanesD cm = inside ? c : LanesD{};
            largest = largestBits(largest, laneMagnitudes(cm));
            const LanesD cs = cm * rows.scale;
            // Each record counts its term (minus -1) in its fourth word.
            laneRecords(toFixedLanes(cs * b.dx), toFixedLanes(cs * b.dy), toFixedLanes(cs * b.dz),
                        std::bit_cast<LanesU>(inside), out + k);
            if constexpr (EXTRA) {
                if (rows.wants.stress) addVirials(b, cm, w);
            }
        }
        if (energy != nullptr) energy->addParts(laneSum(eh), laneSum(el));
        t.links += links;
    }

    void part(int p, int first, int last, const Part& F, const Part& V, ForceTally& t) const {
        thread_local std::vector<SumRecord> out;
        if (out.size() < CHUNK + LANES) out.resize(CHUNK + LANES);
        KeptPart& kp = const_cast<KeptPart&>(kept.parts[static_cast<size_t>(p)]);
        ExactSum* energy = energies != nullptr ? &kp.energy : nullptr;
        kp.energy = ExactSum{};
        bool summed = energy != nullptr;
        const int* ends = kp.ends.data();
        for (int c0 = first; c0 <= last;) {
            const int e0 = c0 == first ? 0 : ends[c0 - 1 - first];
            int c1 = c0;
            while (c1 < last && ends[c1 + 1 - first] - e0 <= CHUNK) ++c1;
            const int m = ends[c1 - first] - e0;
            if (static_cast<size_t>(m) + LANES > out.size()) out.resize(static_cast<size_t>(m) + LANES);
            const int* js = kp.js.data() + e0;
            const double* gs = kept.slopes ? kp.g.data() + e0 : nullptr;
            const double* ds = kept.slopes ? kp.d.data() + e0 : nullptr;
            LanesL largest{};
            // The virial's parts of one chunk in lanes: a low part is up to
            // 2^47, so the lanes of a whole part (millions of pairs of a
            // crystal, each with the same low part) would wrap around 64 bits.
            LanesU w[12] = {};
            if (m > 0) terms(c0, js, ends + (c0 - first), e0, gs, ds, m, last, F, V, out.data(), t, w, energy, summed, largest);
            if constexpr (EXTRA)
                if (rows.wants.stress)
                    for (int n = 0; n < 6; ++n) t.w[n].addParts(laneSum(w[n]), laneSum(w[6 + n]));
            rows.noteLargest(largest, c0, c1, t);
            // Each row's particle takes its pairs' terms, each partner the opposite.
            const SumRecord* rec = out.data();
            for (int i = c0, k = 0; i <= c1; ++i) {
                SumRecord own{};
                for (const int end = ends[i - first] - e0; k < end; ++k) {
                    own += rec[k];
                    subtractRecord(js[k] <= last ? F.mine(js[k]) : F.theirs(js[k]), rec[k]);
                }
                // (A record counts its term as -1: the row's count is minus own's.)
                own[3] = -own[3];
                addRecord(F.mine(i), own);
            }
            c0 = c1 + 1;
        }
        kp.energies = summed;
    }
};

// The virials of the pairs over the half rows to the volumes, added in
// their order.
template <bool AXES, class Pairs>
void listVolumeVirials(const Pairs& pairs) {
    const ListRows r;
    const VolumeMaskEntry* mask = G.VOLUME_MASK.data();
    struct Term {
        double c, dx, dy, dz;
        int vi, vj;  // the particles' volumes
    };
    LIST_SUM_IN_ORDER<Term>(
        [&](int first, int last, Term* t) {
            int count = 0;
            for (int i = first; i <= last; ++i)
                for (int k = r.start[i]; k < r.start[i + 1]; ++k) {
                    const int j = r.list[k];
                    double dx, dy, dz, c;
                    separation<AXES>(pairs.cell(), r.pos, i, j, dx, dy, dz);
                    if (!pairs.template pairCoefficient<true>(i, j, dx * dx + dy * dy + dz * dz, c)) continue;
                    t[count++] = {c, dx, dy, dz, mask[i].volume, mask[j].volume};
                }
            return count;
        },
        [&](const Term& p) { subtractVolumeVirials(p.vi, p.vj, p.c, p.dx, p.dy, p.dz); });
}

// Pair and embedding forces over the list from the densities in EAM_RHO and
// their embedding slopes (both from listDensities for forces), with the
// virials and the per-particle virials; `kept`: the pairs the density pass
// of these densities kept, or null; with `energies` (a step that reports)
// the pair energy too where the kept pairs allow (see KeptEnergy).
void listForces(bool stress, bool volumeStress, bool particleStress, KeptPairs* kept, bool energies) {
    const int n = G.N_PARTICLES;
    if (n < 2) return;
    const PairModel m = PairModel::fromState(false);
    const EamTypes tt = EamTypes::fromState();
    const std::vector<double>& slope = workspace().embeddingSlopes;
    if (particleStress)
        for (auto& component : G.PARTICLE_STRESS)
            if (component.size() < static_cast<size_t>(n) + 1) component.resize(static_cast<size_t>(n) + 1, 0.0);
    if (volumeStress && G.VOLUME_MASK.size() < static_cast<size_t>(n) + 1) volumeStress = false;
    ListForceSums& sums = workspace().forces;
    const ListForceWants wants{stress, particleStress};
    auto run = [&](const auto& pairs) {
        using Pairs = std::decay_t<decltype(pairs)>;
        if constexpr (std::is_same_v<Pairs, EamPairs<true>>) {
            if (kept != nullptr && !particleStress && pairs.tabulated[pairs.soleSlot] &&
                pairs.rc2[pairs.soleSlot] < kept->beyond && kept->parts.size() + 1 >= G.LIST_PARTS.size()) {
                const SlotEval& e = pairs.m.slot[pairs.soleSlot];
                const bool sumEnergies = energies && kept->slopes;
                const std::optional<EnergyTable> table =
                    sumEnergies ? std::optional<EnergyTable>(std::in_place, e, pairs.soleSlot) : std::nullopt;
                const auto keptRows = [&]<class Rows>(const Rows& rows, int p, int first, int last, const ParticleSums<4>::Part& F,
                                                      const ParticleSums<4>::Part& V, ForceTally& t) {
                    const KeptPart& kp = kept->parts[static_cast<size_t>(p)];
                    // (Particles with grids of their own take the rows pair by pair.)
                    if (kp.whole && rows.mixed == nullptr) {
                        constexpr bool AXES = Rows::AXES_ALIGNED, EXTRA = Rows::WITH_EXTRA;
                        SoleForceRows<AXES, EXTRA>{rows, *kept, table ? &*table : nullptr}.part(p, first, last, F, V, t);
                    } else {
                        for (int i = first; i <= last; ++i) rows.row(i, last, F, V, t);
                        const_cast<KeptPart&>(kp).energies = false;
                    }
                };
                const SumGrid grid = LIST_FORCE_ROWS(pairs, sums, wants, keptRows).whole;
                if (sumEnergies) keepEnergy(*kept, e, pairs.soleType, grid);
            } else {
                LIST_FORCE_ROWS(pairs, sums, wants);
            }
        } else {
            LIST_FORCE_ROWS(pairs, sums, wants);
        }
        if (!volumeStress) return;
        if (m.cell.axisAligned) listVolumeVirials<true>(pairs);
        else listVolumeVirials<false>(pairs);
    };
    // The one-type rows stop at the pair cut-off: a density reaching farther
    // takes the rows of several types.
    const int sole = soleType();
    if (sole > 0 && tt.forceReach2(sole, sole, m.pairSlot(sole, sole).rc2) == m.pairSlot(sole, sole).rc2)
        run(EamPairs<true>(m, tt, slope, sole));
    else run(EamPairs<false>(m, tt, slope, 1));
}

// Sum of the embedding energies of the particles of type t (every type for 0).
double embeddingSum(int t) {
    const int n = G.N_PARTICLES;
    const size_t need = static_cast<size_t>(std::max(n, 0)) + 1;
    if (G.EAM_RHO.size() < need) G.EAM_RHO.resize(need, 0.0);
    const EamTypes tt = EamTypes::fromState();
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
        const int ti = G.PARTICLE_TYPE[static_cast<size_t>(i)];
        if (t != 0 && ti != t) continue;
        if (tt.embed[ti] == nullptr) continue;
        sum += E_TABLE(G.EAM_RHO[static_cast<size_t>(i)], ti);
    }
    return sum;
}

}  // namespace

void EAM_DENSITY() { allPairDensities(); }

void EAM_DENSITY_LIST() { listDensities(); }

void EAM_FORCE() {
    const bool volumes = VOLUME_STRESS_DUE();
    EAM_DENSITY();
    if (volumes) clearVolumeVirials();
    allPairForces(STRESS_DUE(), volumes);
    if (volumes) finishVolumeVirials();
}

void EAM_FORCE_LIST() {
    const bool due = PERIOD_DUE(G.ISTEP, G.PRINT_PERIOD);
    const bool frame = PERIOD_DUE(G.ISTEP, G.SAVE_PERIOD);
    REFRESH_LIST_CUTOFF();
    CHECK_LIST_FOR_UPDATE(G.RCUT_MAX, LIST_HOLDS_PARTICLES());
    if (G.LIST_REBUILD && LIST_FITS_CELLS(G.RCUT_MAX * G.RLIST)) {
        G.EAM_CELL_BUILD_COUNT += 1;
        CONSOLE_LINE(FreeLine().text("List is updating by CELL method. count=").i32(G.EAM_CELL_BUILD_COUNT));
        CELL_UPDATE_LIST();
        G.LIST_REBUILD = false;
    }
    if (G.LIST_REBUILD) REBUILD_HALF_LIST();
    const bool kept = listDensities(true);
    const bool volumes = VOLUME_STRESS_DUE();
    if (volumes) clearVolumeVirials();
    // A step that reports needs the pair energy: the force pass sums it.
    listForces(STRESS_DUE(), volumes, G.STRESS_MAP && frame, kept ? &keptPairs() : nullptr, due);
    if (volumes) finishVolumeVirials();
}

bool EAM_KEPT_PAIR_ENERGY(double& sum) {
    const KeptPairs& kept = keptPairs();
    const KeptEnergy& k = kept.energy;
    if (!k.valid || !G.LIST_ON || G.EWALD_ON || G.DIRECT_COULOMB || G.N_PARTICLES != k.n) return false;
    // What the walk of the list does first.
    REFRESH_LIST_CUTOFF();
    if (!LIST_HOLDS_PARTICLES() || soleType() != k.type) return false;
    const PairModel m = PairModel::fromState(false);
    if (!sameCell(m.cell, k.cell)) return false;
    const SlotEval& e = m.pairSlot(k.type, k.type);
    if (e.form != FORM_TABLE || e.rc2 != k.rc2 || e.tmin != k.tmin || e.tmax != k.tmax || e.tstep != k.tstep ||
        static_cast<size_t>(std::max(e.tn, 0)) != k.table.size() ||
        std::memcmp(k.table.data(), e.pot, k.table.size() * sizeof(double)) != 0)
        return false;
    if (std::memcmp(k.positions.data(), G.POSITIONS.data() + 3, k.positions.size() * sizeof(double)) != 0) return false;
    sum = k.sum;
    return true;
}

void EAM_POT(double& e) {
    const int n = G.N_PARTICLES;
    if (n < 1) return;
    e += embeddingSum(0) / n;
}

void EAM_POT_TYP(double& e, int t) {
    if (t < 1 || t > G.N_TYPES || t > MAX_TYPES) return;
    if (!holdsTable(G.tot_dens[static_cast<size_t>(t)])) return;
    e += embeddingSum(t);
}

double EAM_DENSITY_REACH() {
    double reach = 0.0;
    for (int t = 1; t <= MAX_TYPES; ++t) {
        const EamTable& d = G.eam_dens[static_cast<size_t>(t)];
        if (holdsTable(d)) reach = std::max(reach, d.last);
    }
    return reach;
}

void REBUILD_HALF_LIST() {
    G.EAM_LIST_BUILD_COUNT += 1;
    CONSOLE_LINE(FreeLine().text("List is updating. count=").i32(G.EAM_LIST_BUILD_COUNT));
    BUILD_LIST_ALL_PAIRS();
}

}  // namespace zuro::ZURO_KERNELS
