#include "interactions/pair_list_kernels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "command/globals.h"
#include "command/threads.h"
#include "interactions/list_rows.h"
#include "interactions/pair_loop.h"

namespace zuro {

namespace {

// Rows per block of the ordered pair sums, and blocks produced ahead of
// their addition.
constexpr int SUM_BLOCK = 512;
constexpr int SUM_WINDOW = 64;

constexpr int TYPE_PAIRS = (MAX_TYPES + 1) * (MAX_TYPES + 1);

inline const SlotEval& slotOf(const PairModel& m, const ListRows& r, int i, int j) {
    return m.slot[m.slotOf[r.type[i] * (MAX_TYPES + 1) + r.type[j]]];
}

// Separation r_j - r_i with the minimum image.
template <bool AXES>
inline void separation(const MinimumImage& cell, const double* pos, int i, int j, double& dx, double& dy, double& dz) {
    dx = pos[3 * j] - pos[3 * i], dy = pos[3 * j + 1] - pos[3 * i + 1], dz = pos[3 * j + 2] - pos[3 * i + 2];
    if (cell.any) {
        if constexpr (AXES) cell.applyAxisAligned(dx, dy, dz);
        else cell.apply(dx, dy, dz);
    }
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
                const bool table = e.form == FORM_TABLE;
                if (!(table || (e.form >= FORM_MORSE && e.form <= FORM_MORSE_SHIFT)) ||
                    (table && std::sqrt(r2[l]) < e.tmin)) {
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
            const bool table = e.form == FORM_TABLE;
            if (!(table || (e.form >= FORM_MORSE && e.form <= FORM_MORSE_SHIFT)) ||
                (table && std::sqrt(r2[l]) < e.tmin)) {
                ok = false;
                return u;
            }
            u[l] = slotEnergy(e, r2[l]);
        }
        return u;
    }
};

// ---------------------------------------------------------------------------
// Forces along the rows.

struct Sums {
    double* fx = G.FORCE_X.data();
    double* fy = G.FORCE_Y.data();
    double* fz = G.FORCE_Z.data();
    double* ps[3] = {nullptr, nullptr, nullptr};  // per-particle virials, when asked for
};

// Forces held as x, y, z, 0 of particle i at 4i while the rows are worked,
// so a pair's three components are added in one vector operation (each
// component taking the same values in the same order).
#if defined(__AVX__)
constexpr bool PACKED = true;
#else
constexpr bool PACKED = false;
#endif

// Entries of the rows whose terms are held at once: the rows of a chunk
// are worked out in vector lanes before their sums are added in order.
constexpr int CHUNK_ENTRIES = 2048;

// The terms of a chunk of rows: the force of each entry as x, y, z, 0 and
// its three virials, LANES entries of padding.
struct Buffers {
    std::vector<double> store;
    double* u4 = nullptr;
    double* v[3] = {};
    void hold(int entries) {
        const size_t each = static_cast<size_t>(std::max(entries, CHUNK_ENTRIES)) + LANES;
        if (store.size() < 7 * each) store.resize(7 * each);
        u4 = store.data();
        for (size_t k = 0; k < 3; ++k) v[k] = store.data() + (4 + k) * each;
    }
};

// Stores the lanes of (x, y, z) as records x, y, z, 0 from `to` on.
inline void storeRecords(double* to, const LanesD& x, const LanesD& y, const LanesD& z) {
#if defined(__AVX512F__)
    // (The zero-masking forms with every lane set are the plain shuffles.)
    constexpr __mmask8 all = 0xFF;
    __m512d px, py, pz;
    std::memcpy(&px, &x, sizeof px), std::memcpy(&py, &y, sizeof py), std::memcpy(&pz, &z, sizeof pz);
    const __m512d zero = _mm512_setzero_pd();
    const __m512d a = _mm512_maskz_unpacklo_pd(all, px, py);    // x0 y0 x2 y2 x4 y4 x6 y6
    const __m512d b = _mm512_maskz_unpackhi_pd(all, px, py);    // x1 y1 x3 y3 ...
    const __m512d c = _mm512_maskz_unpacklo_pd(all, pz, zero);  // z0 0 z2 0 ...
    const __m512d d = _mm512_maskz_unpackhi_pd(all, pz, zero);  // z1 0 z3 0 ...
    const __m512d acLow = _mm512_maskz_shuffle_f64x2(all, a, c, 0x44);
    const __m512d bdLow = _mm512_maskz_shuffle_f64x2(all, b, d, 0x44);
    const __m512d acHigh = _mm512_maskz_shuffle_f64x2(all, a, c, 0xEE);
    const __m512d bdHigh = _mm512_maskz_shuffle_f64x2(all, b, d, 0xEE);
    _mm512_storeu_pd(to, _mm512_maskz_shuffle_f64x2(all, acLow, bdLow, 0x88));
    _mm512_storeu_pd(to + 8, _mm512_maskz_shuffle_f64x2(all, acLow, bdLow, 0xDD));
    _mm512_storeu_pd(to + 16, _mm512_maskz_shuffle_f64x2(all, acHigh, bdHigh, 0x88));
    _mm512_storeu_pd(to + 24, _mm512_maskz_shuffle_f64x2(all, acHigh, bdHigh, 0xDD));
#else
    for (int l = 0; l < LANES; ++l) to[4 * l] = x[l], to[4 * l + 1] = y[l], to[4 * l + 2] = z[l], to[4 * l + 3] = 0.0;
#endif
}

// x - (0 - u): x + u for every u, and x itself for u = +0.0 (a lane outside
// its cut-off), even for x = -0.0.
inline double addTerm(double x, double u) { return x - (0.0 - u); }

template <int FORM, class Coefficients, bool AXES, bool PS, bool SOLE>
struct ForceRows {
    const PairModel& m;
    const ListRows& r;
    const Sums& out;
    const SlotLanes<SOLE>& slots;
    const Coefficients& coefficient;
    LaneImage image;
    double* f4;  // the packed forces

    // The running sums of particle i.
    struct Running {
        double fx = 0.0, fy = 0.0, fz = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
#if defined(__AVX__)
        __m256d f = _mm256_setzero_pd();
#endif
    };

    Running load(int i) const {
        Running s{};
#if defined(__AVX__)
        s.f = _mm256_loadu_pd(f4 + 4 * i);
#else
        s.fx = out.fx[i], s.fy = out.fy[i], s.fz = out.fz[i];
#endif
        if (PS) s.sx = out.ps[0][i], s.sy = out.ps[1][i], s.sz = out.ps[2][i];
        return s;
    }
    void store(int i, const Running& s) const {
#if defined(__AVX__)
        _mm256_storeu_pd(f4 + 4 * i, s.f);
#else
        out.fx[i] = s.fx, out.fy[i] = s.fy, out.fz[i] = s.fz;
#endif
        if (PS) out.ps[0][i] = s.sx, out.ps[1][i] = s.sy, out.ps[2][i] = s.sz;
    }
    // Adds (ux, uy, uz) to the running force, or subtracts it from the force of j.
    static void add(Running& s, double ux, double uy, double uz) {
#if defined(__AVX__)
        const __m256d u = _mm256_set_pd(0.0, uz, uy, ux);
        s.f = _mm256_sub_pd(s.f, _mm256_sub_pd(_mm256_setzero_pd(), u));
#else
        s.fx = addTerm(s.fx, ux), s.fy = addTerm(s.fy, uy), s.fz = addTerm(s.fz, uz);
#endif
    }
    // The same with the term held as a record x, y, z, 0.
    static void addRecord(Running& s, const double* u) {
#if defined(__AVX__)
        s.f = _mm256_sub_pd(s.f, _mm256_sub_pd(_mm256_setzero_pd(), _mm256_loadu_pd(u)));
#else
        add(s, u[0], u[1], u[2]);
#endif
    }
    void subtractRecord(int j, const double* u) const {
#if defined(__AVX__)
        double* p = f4 + 4 * j;
        _mm256_storeu_pd(p, _mm256_sub_pd(_mm256_loadu_pd(p), _mm256_loadu_pd(u)));
#else
        subtract(j, u[0], u[1], u[2]);
#endif
    }
    void subtract(int j, double ux, double uy, double uz) const {
#if defined(__AVX__)
        double* p = f4 + 4 * j;
        _mm256_storeu_pd(p, _mm256_sub_pd(_mm256_loadu_pd(p), _mm256_set_pd(0.0, uz, uy, ux)));
#else
        out.fx[j] -= ux, out.fy[j] -= uy, out.fz[j] -= uz;
#endif
    }

    // The pair (i, j) as the one-pair loop takes it: into i's running sums,
    // and (HALF, j below `bound`) the opposite term into j's.
    template <bool HALF>
    void pair(int i, int j, int bound, Running& s, int& links) const {
        double dx, dy, dz;
        separation<AXES>(m.cell, r.pos, i, j, dx, dy, dz);
        const double r2 = dx * dx + dy * dy + dz * dz;
        const SlotEval& e = slotOf(m, r, i, j);
        if (!(r2 < e.rc2)) return;
        if (r2 == 0.0) coincidentParticles(std::min(i, j), std::max(i, j));
        const double c = pairForceOverR<FORM>(e, r2);
        if (HALF) ++links;
        add(s, c * dx, c * dy, c * dz);
        if (PS) s.sx += c * dx * dx, s.sy += c * dy * dy, s.sz += c * dz * dz;
        if (HALF && j < bound) {
            subtract(j, c * dx, c * dy, c * dz);
            if (PS) out.ps[0][j] += c * dx * dx, out.ps[1][j] += c * dy * dy, out.ps[2][j] += c * dz * dz;
        }
    }

    // The terms of the `count` partners `row` of particle i, in order, into
    // the buffers from entry `at` on (+0.0 for a pair outside its cut-off);
    // false when some pair of the row would stop the engine.
    template <bool HALF>
    bool terms(int i, const int* row, int count, Buffers& t, int at, int& links) const {
        const double* pos = r.pos;
        const LanesD xi = splat(pos[3 * i]), yi = splat(pos[3 * i + 1]), zi = splat(pos[3 * i + 2]);
        const int rowType = r.type[i];
        const LanesD zero{};
        for (int k0 = 0; k0 < count; k0 += LANES) {
            const LaneBlock b = LaneBlock::template make<AXES>(pos, image, i, xi, yi, zi, row, k0, count);
            const LanesI slot = slots.slots(rowType, b);
            const LanesL inside = b.active & (b.r2 < slots.cutoff2(slot));
            bool ok = laneBits(inside & (b.r2 == LanesD{})) == 0;
            const LanesD c = ok ? coefficient(b.r2, slot, inside, ok) : LanesD{};
            if (!ok) return false;
            const LanesD px = inside ? c * b.dx : zero, py = inside ? c * b.dy : zero, pz = inside ? c * b.dz : zero;
            storeRecords(t.u4 + 4 * (at + k0), px, py, pz);
            if (PS) {
                const LanesD qx = inside ? px * b.dx : zero, qy = inside ? py * b.dy : zero, qz = inside ? pz * b.dz : zero;
                std::memcpy(t.v[0] + at + k0, &qx, sizeof qx);
                std::memcpy(t.v[1] + at + k0, &qy, sizeof qy);
                std::memcpy(t.v[2] + at + k0, &qz, sizeof qz);
            }
            if (HALF) links += std::popcount(laneBits(inside));
        }
        return true;
    }

    // Adds the terms of the row (from entry `at` of the buffers) to particle
    // i in order; with HALF the opposite terms go to the partners below `bound`.
    template <bool HALF>
    void add(int i, const int* row, int count, const Buffers& t, int at, int bound) const {
        Running s = load(i);
        const double* u = t.u4 + 4 * at;
        const double *vx = t.v[0] + at, *vy = t.v[1] + at, *vz = t.v[2] + at;
        int k = 0;
        if (HALF)
            for (; k < count && row[k] < bound; ++k) {
                addRecord(s, u + 4 * k);
                subtractRecord(row[k], u + 4 * k);
            }
        for (; k < count; ++k) addRecord(s, u + 4 * k);
        if (PS) {
            for (k = 0; k < count; ++k)
                s.sx = addTerm(s.sx, vx[k]), s.sy = addTerm(s.sy, vy[k]), s.sz = addTerm(s.sz, vz[k]);
            if (HALF)
                for (k = 0; k < count && row[k] < bound; ++k) {
                    const int j = row[k];
                    out.ps[0][j] += vx[k], out.ps[1][j] += vy[k], out.ps[2][j] += vz[k];
                }
        }
        store(i, s);
    }

    // Rows first..last (half rows with HALF, else outer rows) a chunk at a
    // time: the terms of the chunk's rows in vector lanes, then their sums in
    // order; a chunk with a pair that would stop the engine is taken pair by
    // pair, which stops at the first such pair in the order of the rows.
    template <bool HALF>
    void rows(int first, int last, int bound, Buffers& t, int& links) const {
        const int* list = HALF ? r.list : r.outer;
        const int* start = HALF ? r.start : r.outerStart;
        for (int c0 = first; c0 <= last;) {
            // Rows of the chunk: up to CHUNK_ENTRIES entries (at least one row).
            int c1 = c0;
            while (c1 < last && start[c1 + 2] - start[c0] <= CHUNK_ENTRIES) ++c1;
            t.hold(start[c1 + 1] - start[c0]);
            int found = 0;
            bool ok = true;
            for (int i = c0; i <= c1 && ok; ++i)
                ok = terms<HALF>(i, list + start[i], start[i + 1] - start[i], t, start[i] - start[c0], found);
            if (ok) {
                links += found;
                for (int i = c0; i <= c1; ++i)
                    add<HALF>(i, list + start[i], start[i + 1] - start[i], t, start[i] - start[c0], bound);
            } else {
                for (int i = c0; i <= c1; ++i) {
                    Running s = load(i);
                    for (int k = start[i]; k < start[i + 1]; ++k) pair<HALF>(i, list[k], bound, s, links);
                    store(i, s);
                }
            }
            c0 = c1 + 1;
        }
    }

    // Every part on its thread; returns the link count.
    int run() const {
        std::vector<int> links(G.LIST_PARTS.size(), 0);
        FOR_LIST_PARTS([&](int t, int first, int last) {
            thread_local Buffers buffers;
            if (PACKED)
                for (int i = first; i <= last; ++i) {
                    double* p = f4 + 4 * i;
                    p[0] = out.fx[i], p[1] = out.fy[i], p[2] = out.fz[i], p[3] = 0.0;
                }
            int count = 0;
            rows<false>(first, last, 0, buffers, count);
            rows<true>(first, last, last + 1, buffers, count);
            links[static_cast<size_t>(t)] = count;
            if (PACKED)
                for (int i = first; i <= last; ++i) {
                    const double* p = f4 + 4 * i;
                    out.fx[i] = p[0], out.fy[i] = p[1], out.fz[i] = p[2];
                }
        });
        int total = 0;
        for (const int k : links) total += k;
        return total;
    }
};

template <int FORM, bool SOLE, class Coefficients>
int forceRows(const PairModel& m, const ListRows& r, const Sums& out, const SlotLanes<SOLE>& slots,
              const Coefficients& coefficient, bool particleStress) {
    const LaneImage image(m.cell);
    double* f4 = nullptr;
    if (PACKED) {
        G.LIST_FORCES4.resize(4 * (static_cast<size_t>(r.n) + 1));
        f4 = G.LIST_FORCES4.data();
    }
    auto go = [&]<bool AXES, bool PS>() {
        return ForceRows<FORM, Coefficients, AXES, PS, SOLE>{m, r, out, slots, coefficient, image, f4}.run();
    };
    if (m.cell.axisAligned) return particleStress ? go.template operator()<true, true>() : go.template operator()<true, false>();
    return particleStress ? go.template operator()<false, true>() : go.template operator()<false, false>();
}

// Whether every slot that can act is tabulated.
bool allTabulated(const PairModel& m, const ListRows& r) {
    bool present[MAX_TYPES + 1] = {};
    for (int i = 1; i <= r.n; ++i) present[r.type[i]] = true;
    bool any = false;
    for (int a = 1; a <= MAX_TYPES; ++a)
        for (int b = a; b <= MAX_TYPES; ++b) {
            if (!present[a] || !present[b]) continue;
            const SlotEval& e = m.pairSlot(a, b);
            if (!(e.rc2 > 0.0)) continue;
            if (e.form != FORM_TABLE) return false;
            any = true;
        }
    return any;
}

// One particle type present: its slot, else -1.
int soleSlot(const PairModel& m, const ListRows& r) {
    if (r.n < 1) return 0;
    for (int i = 2; i <= r.n; ++i)
        if (r.type[i] != r.type[1]) return -1;
    return m.slotOf[r.type[1] * (MAX_TYPES + 1) + r.type[1]];
}

// ---------------------------------------------------------------------------
// Sums over the pairs i < j in the order of the half rows: the terms of a
// block of rows are produced on any thread and added on the calling one in
// order.

// Visits the pairs i < j of rows first..last inside their cut-off, in order.
template <bool AXES, class Visit>
void pairsInRows(const PairModel& m, const ListRows& r, int first, int last, Visit&& visit) {
    for (int i = first; i <= last; ++i) {
        for (int k = r.start[i]; k < r.start[i + 1]; ++k) {
            const int j = r.list[k];
            double dx, dy, dz;
            separation<AXES>(m.cell, r.pos, i, j, dx, dy, dz);
            const double r2 = dx * dx + dy * dy + dz * dz;
            const SlotEval& e = slotOf(m, r, i, j);
            if (!(r2 < e.rc2)) continue;
            if (r2 == 0.0) coincidentParticles(i, j);
            visit(e, r2, dx, dy, dz);
        }
    }
}

template <class T, class Produce, class Add>
void sumInOrder(const ListRows& r, Produce&& produce, Add&& add) {
    const Blocks blocks{1, r.n - 1, SUM_BLOCK};
    // Kept from call to call: the pages stay mapped.
    static std::vector<std::vector<T>> terms(SUM_WINDOW);
    PRODUCE_IN_ORDER(
        blocks.count(), SUM_WINDOW,
        [&](int b) {
            auto& t = terms[static_cast<size_t>(b % SUM_WINDOW)];
            t.clear();
            produce(blocks.begin(b), blocks.end(b), t);
        },
        [&](int b) {
            for (const T& term : terms[static_cast<size_t>(b % SUM_WINDOW)]) add(term);
        });
}

template <int FORM, bool AXES>
void addVirial(const PairModel& m, const ListRows& r) {
    Virial w;
    w.load();
    sumInOrder<std::array<double, 4>>(
        r,
        [&](int first, int last, std::vector<std::array<double, 4>>& t) {
            pairsInRows<AXES>(m, r, first, last, [&](const SlotEval& e, double r2, double dx, double dy, double dz) {
                t.push_back({pairForceOverR<FORM>(e, r2), dx, dy, dz});
            });
        },
        [&](const std::array<double, 4>& p) { w.subtract(p[0], p[1], p[2], p[3]); });
    w.store();
}

// The energies of the pairs of the half rows first..last into `t`, in
// order (+0.0 for a pair outside its cut-off); a block with a pair that would
// stop the engine is taken pair by pair.
template <bool AXES, bool SOLE, class Policy>
void pairEnergies(const PairModel& m, const ListRows& r, const SlotLanes<SOLE>& slots, const Policy& policy,
                  const LaneImage& image, int first, int last, std::vector<double>& t) {
    for (int i = first; i <= last; ++i) {
        const int count = r.start[i + 1] - r.start[i];
        const int* row = r.list + r.start[i];
        const LanesD xi = splat(r.pos[3 * i]), yi = splat(r.pos[3 * i + 1]), zi = splat(r.pos[3 * i + 2]);
        for (int k0 = 0; k0 < count; k0 += LANES) {
            const LaneBlock b = LaneBlock::template make<AXES>(r.pos, image, i, xi, yi, zi, row, k0, count);
            const LanesI slot = slots.slots(r.type[i], b);
            const LanesL inside = b.active & (b.r2 < slots.cutoff2(slot));
            bool ok = laneBits(inside & (b.r2 == LanesD{})) == 0;
            const LanesD u = ok ? policy.energies(b.r2, slot, inside, ok) : LanesD{};
            if (!ok) {
                for (int l = 0; l < b.size; ++l) {
                    const int j = row[k0 + l];
                    double dx, dy, dz;
                    separation<AXES>(m.cell, r.pos, i, j, dx, dy, dz);
                    const double r2 = dx * dx + dy * dy + dz * dz;
                    const SlotEval& e = slotOf(m, r, i, j);
                    if (!(r2 < e.rc2)) {
                        t.push_back(0.0);
                        continue;
                    }
                    if (r2 == 0.0) coincidentParticles(i, j);
                    t.push_back(slotEnergy(e, r2));
                }
                continue;
            }
            const LanesD w = inside ? u : LanesD{};
            for (int l = 0; l < b.size; ++l) t.push_back(w[l]);
        }
    }
}

template <bool SOLE, class Policy>
double energySum(const PairModel& m, const ListRows& r, const SlotLanes<SOLE>& slots, const Policy& policy) {
    const LaneImage image(m.cell);
    double sum = 0.0;
    sumInOrder<double>(
        r,
        [&](int first, int last, std::vector<double>& t) {
            if (m.cell.axisAligned) pairEnergies<true>(m, r, slots, policy, image, first, last, t);
            else pairEnergies<false>(m, r, slots, policy, image, first, last, t);
        },
        [&](double u) { sum = addTerm(sum, u); });
    return sum;
}

// Calls f(slots, policy) with the slot lanes and the pair policy that fit
// the particles and the slots.
template <class F>
void withPolicy(const PairModel& m, const ListRows& r, F&& f) {
    const int sole = soleSlot(m, r);
    auto pick = [&]<bool SOLE>(const SlotLanes<SOLE>& slots) {
        if (m.commonForm == FORM_LJ126) {
            f(slots, LJCoefficients<SOLE>(m, std::max(sole, 0)));
        } else if (m.commonForm == FORM_INVALID && allTabulated(m, r)) {
            f(slots, TableCoefficients(m));
        } else {
            withCommonForm(m.commonForm, [&]<int FORM>() { f(slots, LaneByLaneCoefficients<FORM>{m}); });
        }
    };
    if (sole >= 0) pick(SlotLanes<true>(m, r, sole));
    else pick(SlotLanes<false>(m, r, 0));
}

}  // namespace

void LIST_PAIR_FORCES(const PairModel& m, bool stress, bool particleStress) {
    const ListRows r;
    Sums out;
    if (particleStress)
        for (int k = 0; k < 3; ++k) out.ps[k] = G.PARTICLE_STRESS[static_cast<size_t>(k)].data();
    int links = 0;
    withPolicy(m, r, [&]<bool SOLE, class Policy>(const SlotLanes<SOLE>& slots, const Policy& policy) {
        links = forceRows<Policy::FORM, SOLE>(m, r, out, slots, policy, particleStress);
    });
    G.LINK_COUNT = links;
    if (!stress) return;
    withCommonForm(m.commonForm, [&]<int FORM>() {
        if (m.cell.axisAligned) addVirial<FORM, true>(m, r);
        else addVirial<FORM, false>(m, r);
    });
}

double LIST_PAIR_ENERGY(const PairModel& m) {
    const ListRows r;
    double sum = 0.0;
    withPolicy(m, r, [&]<bool SOLE, class Policy>(const SlotLanes<SOLE>& slots, const Policy& policy) {
        sum = energySum(m, r, slots, policy);
    });
    return sum;
}

}  // namespace zuro
