// The loops over the rows of the neighbour list, shared by the pair kinds
// and the embedded-atom method. The particles are cut into parts
// (LIST_PARTS), one per thread. A part first adds to each of its particles
// the pairs with partners below the part (its outer row), then takes its half
// rows in increasing order, adding each pair to the row's particle and,
// when the partner lies inside the part, the opposite term to the partner.
// Every particle so gets its pairs in the order of its partners, the order
// of one thread over the whole half list, whatever the parts are; a pair
// across two parts is worked out in both.
//
// Within a row the partners are taken a vector of LANES at a time: their
// separations, minimum images and pair terms in lanes by the operations of
// the one-pair code, then added to the row's particle one lane after the
// other. A lane outside the cut-off adds +0.0: every such sum starts at +0.0
// and so never holds -0.0, and x + 0.0 is then x.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <cstring>
#include <vector>

#include "core/globals.h"
#include "core/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/kernel_levels.h"
#include "interactions/lanes.h"

namespace zuro::ZURO_KERNELS {

// What the list loops read.
struct ListRows {
    const double* pos = G.POSITIONS.data();
    const int8_t* type = G.PARTICLE_TYPE.data();
    const int* list = G.NEIGHBOUR_LIST.get();
    const int* start = G.LIST_START.data();
    const int* outer = G.OUTER_LIST.data();
    const int* outerStart = G.OUTER_START.data();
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

// Runs part(t, first, last) for every part of the list on all threads.
template <class Part>
void FOR_LIST_PARTS(Part&& part) {
    const std::vector<int>& parts = G.LIST_PARTS;
    const int count = static_cast<int>(parts.size()) - 1;
    FOR_BLOCKS(count, [&](int t) {
        part(t, parts[static_cast<size_t>(t)], parts[static_cast<size_t>(t) + 1] - 1);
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
//     (numbered below its partners in a half row, above them in an outer
//     row); ok false where a pair would stop the engine;
//   template <bool ROW_BELOW> bool pairCoefficient(int i, int j, double r2, double& c) const:
//     one pair as the one-pair loop takes it (false outside the cut-off;
//     it stops the engine where that loop would).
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

// The forces of the rows, with the pair terms of `Pairs` (see list_rows.h),
// and with PS the per-particle virials.
template <class Pairs, bool AXES, bool PS>
struct ForceRows {
    const ListRows& r;
    const Sums& out;
    const Pairs& pairs;
    LaneImage image;
    double* f4;  // the packed forces (with PACKED)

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
    // The sums of particle i once its half row is added: no later row
    // touches them, so they go straight to the forces (run() then has
    // nothing to unpack).
    void finish(int i, const Running& s) const {
#if defined(__AVX__)
        const __m128d xy = _mm256_castpd256_pd128(s.f);
        out.fx[i] = _mm_cvtsd_f64(xy), out.fy[i] = _mm_cvtsd_f64(_mm_unpackhi_pd(xy, xy));
        out.fz[i] = _mm_cvtsd_f64(_mm256_extractf128_pd(s.f, 1));
        if (PS) out.ps[0][i] = s.sx, out.ps[1][i] = s.sy, out.ps[2][i] = s.sz;
#else
        store(i, s);
#endif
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
        separation<AXES>(pairs.cell(), r.pos, i, j, dx, dy, dz);
        double c;
        if (!pairs.template pairCoefficient<HALF>(i, j, dx * dx + dy * dy + dz * dz, c)) return;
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
        const LanesD zero{};
        for (int k0 = 0; k0 < count; k0 += LANES) {
            const LaneBlock b = LaneBlock::template make<AXES>(pos, image, i, xi, yi, zi, row, k0, count);
            LanesI slot;
            const LanesL inside = pairs.inside(b, i, slot);
            bool ok = laneBits(inside & (b.r2 == LanesD{})) == 0;
            const LanesD c = ok ? pairs.template coefficients<HALF>(b, i, slot, inside, ok) : LanesD{};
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
        // The partners below the bound lead the (ascending) row: with one
        // part, all of them.
        const int below = !HALF ? 0 : bound > r.n ? count : static_cast<int>(std::lower_bound(row, row + count, bound) - row);
        int k = 0;
        for (; k < below; ++k) {
            addRecord(s, u + 4 * k);
            subtractRecord(row[k], u + 4 * k);
        }
        for (; k < count; ++k) addRecord(s, u + 4 * k);
        if (PS) {
            for (k = 0; k < count; ++k)
                s.sx = addTerm(s.sx, vx[k]), s.sy = addTerm(s.sy, vy[k]), s.sz = addTerm(s.sz, vz[k]);
            if (HALF)
                for (k = 0; k < below; ++k) {
                    const int j = row[k];
                    out.ps[0][j] += vx[k], out.ps[1][j] += vy[k], out.ps[2][j] += vz[k];
                }
        }
        if (HALF) finish(i, s);
        else store(i, s);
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
                    if (HALF) finish(i, s);
                    else store(i, s);
                }
            }
            c0 = c1 + 1;
        }
    }

    // The forces of particles first..last into the packed forces, and back
    // (run() needs no way back: finish() stores each row's sums).
    void pack(int first, int last) const {
        for (int i = first; i <= last; ++i) {
            double* p = f4 + 4 * i;
            p[0] = out.fx[i], p[1] = out.fy[i], p[2] = out.fz[i], p[3] = 0.0;
        }
    }
    void unpack(int first, int last) const {
        for (int i = first; i <= last; ++i) {
            const double* p = f4 + 4 * i;
            out.fx[i] = p[0], out.fy[i] = p[1], out.fz[i] = p[2];
        }
    }

    // Every part on its thread; returns the number of pairs inside their
    // cut-off.
    int run() const {
        std::vector<int> links(G.LIST_PARTS.size(), 0);
        const bool packed = PACKED && f4 != nullptr;
        FOR_LIST_PARTS([&](int t, int first, int last) {
            thread_local Buffers buffers;
            if (packed) pack(first, last);
            int count = 0;
            // A part without outer entries (one part: every row) would only
            // load and store its sums once more.
            if (r.outerStart[last + 1] > r.outerStart[first]) rows<false>(first, last, 0, buffers, count);
            rows<true>(first, last, last + 1, buffers, count);
            links[static_cast<size_t>(t)] = count;
        });
        int total = 0;
        for (const int k : links) total += k;
        return total;
    }
};


// The forces of every row with the pair terms of `pairs`, and with
// `particleStress` the per-particle virials; returns the number of pairs
// inside their cut-off.
template <class Pairs>
int LIST_FORCE_ROWS(const Pairs& pairs, const Sums& out, bool particleStress) {
    const ListRows r;
    const MinimumImage& cell = pairs.cell();
    const LaneImage image(cell);
    double* f4 = nullptr;
    if (PACKED) {
        if (G.LIST_SCRATCH.size() < 4 * (static_cast<size_t>(r.n) + 1)) G.LIST_SCRATCH.resize(4 * (static_cast<size_t>(r.n) + 1));
        f4 = G.LIST_SCRATCH.data();
    }
    auto go = [&]<bool AXES, bool PS>() { return ForceRows<Pairs, AXES, PS>{r, out, pairs, image, f4}.run(); };
    if (cell.axisAligned) return particleStress ? go.template operator()<true, true>() : go.template operator()<true, false>();
    return particleStress ? go.template operator()<false, true>() : go.template operator()<false, false>();
}
}  // namespace zuro::ZURO_KERNELS
