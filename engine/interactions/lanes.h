// Vectors of LANES values, as wide as the machine's vector registers (8
// doubles with AVX-512, 4 with AVX, 2 with SSE2), for the list builds and the
// force loops. GCC's vector arithmetic works lane by lane with the IEEE
// operations of the scalar code (no contraction, see the build flags), and
// the helpers here (roots, gathers, masks) give in every lane the bits the
// scalar operation gives, so a loop taken a vector at a time sums exactly
// what it sums one value at a time, on any instruction set.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>

#include "core/exact_sums.h"
#include "interactions/kernel_copy.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zuro::ZURO_KERNELS {

#if defined(__AVX512F__)
inline constexpr int LANES = 8;
#elif defined(__AVX__)
inline constexpr int LANES = 4;
#else
inline constexpr int LANES = 2;
#endif
using LanesD = double __attribute__((vector_size(8 * LANES)));
using LanesL = long long __attribute__((vector_size(8 * LANES)));
using LanesI = int __attribute__((vector_size(4 * LANES)));

// The value in every lane.
inline LanesD splat(double v) { return v - LanesD{}; }
inline LanesL splat(long long v) { return v - LanesL{}; }
inline LanesI splat(int v) { return v - LanesI{}; }

// 0, 1, 2, ... in lane order.
inline LanesL laneNumbers() {
    LanesL lane{};
    for (int l = 0; l < LANES; ++l) lane[l] = l;
    return lane;
}

// Square roots of the lanes, correctly rounded as std::sqrt is.
inline LanesD laneRoots(const LanesD& v) {
    LanesD r;
#if defined(__AVX512F__)
    __m512d x;
    std::memcpy(&x, &v, sizeof x);
    x = _mm512_maskz_sqrt_pd(0xFF, x);
    std::memcpy(&r, &x, sizeof r);
#elif defined(__AVX__)
    __m256d x;
    std::memcpy(&x, &v, sizeof x);
    x = _mm256_sqrt_pd(x);
    std::memcpy(&r, &x, sizeof r);
#elif defined(__SSE2__)
    __m128d x;
    std::memcpy(&x, &v, sizeof x);
    x = _mm_sqrt_pd(x);
    std::memcpy(&r, &x, sizeof r);
#else
    for (int l = 0; l < LANES; ++l) r[l] = std::sqrt(v[l]);
#endif
    return r;
}

// Bit l set where lane l of the mask is set (all ones).
inline __attribute__((always_inline)) unsigned laneBits(const LanesL& m) {
#if defined(__AVX512F__)
    __m512i v;
    std::memcpy(&v, &m, sizeof v);
    return _mm512_test_epi64_mask(v, v);
#elif defined(__AVX__)
    __m256d v;
    std::memcpy(&v, &m, sizeof v);
    return static_cast<unsigned>(_mm256_movemask_pd(v));
#elif defined(__SSE2__)
    __m128d v;
    std::memcpy(&v, &m, sizeof v);
    return static_cast<unsigned>(_mm_movemask_pd(v));
#else
    unsigned bits = 0;
    for (int l = 0; l < LANES; ++l) bits |= static_cast<unsigned>(m[l] != 0) << l;
    return bits;
#endif
}

// Whether some lane is set in both masks.
inline __attribute__((always_inline)) bool anyLaneOfBoth(const LanesL& a, const LanesL& b) {
#if defined(__AVX512F__)
    return _mm512_test_epi64_mask(std::bit_cast<__m512i>(a), std::bit_cast<__m512i>(b)) != 0;
#elif defined(__AVX__)
    // (Tests the sign bits, which a mask sets with the rest of the lane.)
    return _mm256_testz_pd(std::bit_cast<__m256d>(a), std::bit_cast<__m256d>(b)) == 0;
#else
    return laneBits(a & b) != 0;
#endif
}

// base[index[l]] in lane l.
inline __attribute__((always_inline)) LanesD gather(const double* base, const LanesI& index) {
    LanesD r;
#if defined(__AVX512F__)
    __m256i i;
    std::memcpy(&i, &index, sizeof i);
    const __m512d v = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, i, base, 8);
    std::memcpy(&r, &v, sizeof r);
#elif defined(__AVX2__)
    // A load per lane: the gather instruction of this width costs several
    // times as much on many processors (microcoded, or slowed by the
    // mitigation of a side channel of its own).
    alignas(16) int k[LANES];
    std::memcpy(k, &index, sizeof k);
    const __m128d lo = _mm_loadh_pd(_mm_load_sd(base + k[0]), base + k[1]);
    const __m128d hi = _mm_loadh_pd(_mm_load_sd(base + k[2]), base + k[3]);
    const __m256d v = _mm256_insertf128_pd(_mm256_castpd128_pd256(lo), hi, 1);
    std::memcpy(&r, &v, sizeof r);
#else
    for (int l = 0; l < LANES; ++l) r[l] = base[index[l]];
#endif
    return r;
}

// base[index[l]] and base[index[l] + 1] in lane l of a and b: the two points
// of a table that an interpolation between them needs, two values at a time.
inline __attribute__((always_inline)) void gatherPairs(const double* base, const LanesI& index, LanesD& a, LanesD& b) {
#if defined(__AVX512F__)
    alignas(32) int k[LANES];
    std::memcpy(k, &index, sizeof k);
    __m256d q[4];
    for (int h = 0; h < 4; ++h)
        q[h] = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(base + k[2 * h])),
                                    _mm_loadu_pd(base + k[2 * h + 1]), 1);
    const __m512d lo = _mm512_insertf64x4(_mm512_castpd256_pd512(q[0]), q[1], 1);  // a0 b0 a1 b1 a2 b2 a3 b3
    const __m512d hi = _mm512_insertf64x4(_mm512_castpd256_pd512(q[2]), q[3], 1);  // a4 b4 ... a7 b7
    const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0), odd = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
    const __m512d va = _mm512_permutex2var_pd(lo, even, hi), vb = _mm512_permutex2var_pd(lo, odd, hi);
    std::memcpy(&a, &va, sizeof a);
    std::memcpy(&b, &vb, sizeof b);
#elif defined(__AVX2__)
    alignas(16) int k[LANES];
    std::memcpy(k, &index, sizeof k);
    const __m256d q02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(base + k[0])), _mm_loadu_pd(base + k[2]), 1);
    const __m256d q13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(base + k[1])), _mm_loadu_pd(base + k[3]), 1);
    const __m256d va = _mm256_unpacklo_pd(q02, q13), vb = _mm256_unpackhi_pd(q02, q13);  // a0 a1 a2 a3, b0 b1 b2 b3
    std::memcpy(&a, &va, sizeof a);
    std::memcpy(&b, &vb, sizeof b);
#else
    for (int l = 0; l < LANES; ++l) a[l] = base[index[l]], b[l] = base[index[l] + 1];
#endif
}

// at(l)[1], at(l)[2] and at(l)[3] in lane l of a, b and c: the x, y, z
// records of points, at(l) pointing at the word before lane l's record
// (which must exist).
template <class At>
inline __attribute__((always_inline)) void triplesAt(const At& at, LanesD& a, LanesD& b, LanesD& c) {
#if defined(__AVX512F__)
    // (The zero-masking forms with every lane set are the plain shuffles.)
    constexpr __mmask8 all = 0xFF;
    __m512d q[4];  // (-, a, b, c) of two lanes each
    for (int h = 0; h < 4; ++h)
        q[h] = _mm512_maskz_insertf64x4(all, _mm512_castpd256_pd512(_mm256_loadu_pd(at(2 * h))),
                                        _mm256_loadu_pd(at(2 * h + 1)), 1);
    const __m512i ab = _mm512_set_epi64(14, 10, 6, 2, 13, 9, 5, 1), cc = _mm512_set_epi64(15, 11, 7, 3, 15, 11, 7, 3);
    const __m512d ab03 = _mm512_maskz_permutex2var_pd(all, q[0], ab, q[1]), ab47 = _mm512_maskz_permutex2var_pd(all, q[2], ab, q[3]);
    const __m512d c03 = _mm512_maskz_permutex2var_pd(all, q[0], cc, q[1]), c47 = _mm512_maskz_permutex2var_pd(all, q[2], cc, q[3]);
    const __m512i low = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0), high = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
    const __m512d va = _mm512_maskz_permutex2var_pd(all, ab03, low, ab47), vb = _mm512_maskz_permutex2var_pd(all, ab03, high, ab47);
    const __m512d vc = _mm512_maskz_permutex2var_pd(all, c03, low, c47);
    std::memcpy(&a, &va, sizeof a);
    std::memcpy(&b, &vb, sizeof b);
    std::memcpy(&c, &vc, sizeof c);
#elif defined(__AVX2__)
    // A load of (-, a, b, c) per lane and a transpose: the gather
    // instructions take each value by itself and cost more than the loads.
    const __m256d q0 = _mm256_loadu_pd(at(0)), q1 = _mm256_loadu_pd(at(1));
    const __m256d q2 = _mm256_loadu_pd(at(2)), q3 = _mm256_loadu_pd(at(3));
    const __m256d wb01 = _mm256_unpacklo_pd(q0, q1), ac01 = _mm256_unpackhi_pd(q0, q1);  // - - b0 b1, a0 a1 c0 c1
    const __m256d wb23 = _mm256_unpacklo_pd(q2, q3), ac23 = _mm256_unpackhi_pd(q2, q3);
    const __m256d va = _mm256_permute2f128_pd(ac01, ac23, 0x20), vc = _mm256_permute2f128_pd(ac01, ac23, 0x31);
    const __m256d vb = _mm256_permute2f128_pd(wb01, wb23, 0x31);
    std::memcpy(&a, &va, sizeof a);
    std::memcpy(&b, &vb, sizeof b);
    std::memcpy(&c, &vc, sizeof c);
#else
    for (int l = 0; l < LANES; ++l) {
        const double* p = at(l);
        a[l] = p[1], b[l] = p[2], c[l] = p[3];
    }
#endif
}

// base[index[l]], base[index[l] + 1] and base[index[l] + 2] in lane l of a,
// b and c: the x, y, z records of points. Reads base[index[l] - 1] too,
// which must exist.
inline __attribute__((always_inline)) void gatherTriples(const double* base, const LanesI& index, LanesD& a, LanesD& b,
                                                         LanesD& c) {
    alignas(32) int k[LANES];
    std::memcpy(k, &index, sizeof k);
    triplesAt([&](int l) { return base + k[l] - 1; }, a, b, c);
}

// The same for the records of points j[0] .. j[LANES - 1] (base[3 j] ..),
// their numbers read from memory: each a plain load, where numbers in a
// vector are taken out one lane at a time.
inline __attribute__((always_inline)) void gatherTriplesOf(const double* base, const int* j, LanesD& a, LanesD& b,
                                                           LanesD& c) {
    triplesAt([&](int l) { return base + 3 * static_cast<std::ptrdiff_t>(j[l]) - 1; }, a, b, c);
}

// The x, y, z records of the n (at most LANES) consecutive points from
// base on in the lanes of a, b and c, 0.0 in the lanes past them; reads
// nothing past them. (Three loads and six shuffles, where gathering the
// records takes a load a point and more shuffles.)
inline __attribute__((always_inline)) void loadTriples(const double* base, int n, LanesD& a, LanesD& b, LanesD& c) {
#if defined(__AVX512F__)
    const unsigned values = 3u * static_cast<unsigned>(n);  // at most 24
    const auto first = [&](unsigned from) {
        return static_cast<__mmask8>(values <= from ? 0u : values >= from + 8 ? 0xFFu : (1u << (values - from)) - 1u);
    };
    const __m512d p = _mm512_maskz_loadu_pd(first(0), base), q = _mm512_maskz_loadu_pd(first(8), base + 8);
    const __m512d r = _mm512_maskz_loadu_pd(first(16), base + 16);
    // Lanes 0..4 (0..5 for x) from p and q, the rest from r.
    const __m512d x = _mm512_permutex2var_pd(_mm512_permutex2var_pd(p, _mm512_set_epi64(0, 0, 15, 12, 9, 6, 3, 0), q),
                                             _mm512_set_epi64(13, 10, 5, 4, 3, 2, 1, 0), r);
    const __m512d y = _mm512_permutex2var_pd(_mm512_permutex2var_pd(p, _mm512_set_epi64(0, 0, 0, 13, 10, 7, 4, 1), q),
                                             _mm512_set_epi64(14, 11, 8, 4, 3, 2, 1, 0), r);
    const __m512d z = _mm512_permutex2var_pd(_mm512_permutex2var_pd(p, _mm512_set_epi64(0, 0, 0, 14, 11, 8, 5, 2), q),
                                             _mm512_set_epi64(15, 12, 9, 4, 3, 2, 1, 0), r);
    std::memcpy(&a, &x, sizeof a);
    std::memcpy(&b, &y, sizeof b);
    std::memcpy(&c, &z, sizeof c);
#else
    a = b = c = LanesD{};
    for (int l = 0; l < n; ++l) a[l] = base[3 * l], b[l] = base[3 * l + 1], c[l] = base[3 * l + 2];
#endif
}

// base[index[l]] .. base[index[l] + 3] in lane l of a, b, c and d: records
// of four values, each read with one load and the lanes put in place by
// shuffles instead of four gathers.
inline __attribute__((always_inline)) void gatherQuads(const double* base, const LanesI& index, LanesD& a, LanesD& b,
                                                       LanesD& c, LanesD& d) {
#if defined(__AVX512F__)
    alignas(32) int k[LANES];
    std::memcpy(k, &index, sizeof k);
    // (The zero-masking forms with every lane set are the plain shuffles.)
    constexpr __mmask8 all = 0xFF;
    __m512d q[4];  // the records of lanes 2h and 2h + 1
    for (int h = 0; h < 4; ++h)
        q[h] = _mm512_maskz_insertf64x4(all, _mm512_castpd256_pd512(_mm256_loadu_pd(base + k[2 * h])),
                                        _mm256_loadu_pd(base + k[2 * h + 1]), 1);
    const __m512i ab = _mm512_set_epi64(13, 9, 5, 1, 12, 8, 4, 0), cd = _mm512_set_epi64(15, 11, 7, 3, 14, 10, 6, 2);
    const __m512d ab03 = _mm512_maskz_permutex2var_pd(all, q[0], ab, q[1]), ab47 = _mm512_maskz_permutex2var_pd(all, q[2], ab, q[3]);
    const __m512d cd03 = _mm512_maskz_permutex2var_pd(all, q[0], cd, q[1]), cd47 = _mm512_maskz_permutex2var_pd(all, q[2], cd, q[3]);
    const __m512d va = _mm512_maskz_shuffle_f64x2(all, ab03, ab47, 0x44), vb = _mm512_maskz_shuffle_f64x2(all, ab03, ab47, 0xEE);
    const __m512d vc = _mm512_maskz_shuffle_f64x2(all, cd03, cd47, 0x44), vd = _mm512_maskz_shuffle_f64x2(all, cd03, cd47, 0xEE);
    std::memcpy(&a, &va, sizeof a);
    std::memcpy(&b, &vb, sizeof b);
    std::memcpy(&c, &vc, sizeof c);
    std::memcpy(&d, &vd, sizeof d);
#elif defined(__AVX__)
    alignas(16) int k[LANES];
    std::memcpy(k, &index, sizeof k);
    const __m256d q0 = _mm256_loadu_pd(base + k[0]), q1 = _mm256_loadu_pd(base + k[1]);
    const __m256d q2 = _mm256_loadu_pd(base + k[2]), q3 = _mm256_loadu_pd(base + k[3]);
    const __m256d lo01 = _mm256_unpacklo_pd(q0, q1), hi01 = _mm256_unpackhi_pd(q0, q1);  // a0 a1 c0 c1, b0 b1 d0 d1
    const __m256d lo23 = _mm256_unpacklo_pd(q2, q3), hi23 = _mm256_unpackhi_pd(q2, q3);
    const __m256d va = _mm256_permute2f128_pd(lo01, lo23, 0x20), vc = _mm256_permute2f128_pd(lo01, lo23, 0x31);
    const __m256d vb = _mm256_permute2f128_pd(hi01, hi23, 0x20), vd = _mm256_permute2f128_pd(hi01, hi23, 0x31);
    std::memcpy(&a, &va, sizeof a);
    std::memcpy(&b, &vb, sizeof b);
    std::memcpy(&c, &vc, sizeof c);
    std::memcpy(&d, &vd, sizeof d);
#else
    a = gather(base, index), b = gather(base + 1, index), c = gather(base + 2, index), d = gather(base + 3, index);
#endif
}

inline __attribute__((always_inline)) LanesI gather(const int* base, const LanesI& index) {
    LanesI r;
#if defined(__AVX512F__)
    __m256i i;
    std::memcpy(&i, &index, sizeof i);
    const __m256i v = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), base, i, _mm256_set1_epi32(-1), 4);
    std::memcpy(&r, &v, sizeof r);
#elif defined(__AVX2__)
    // (A load per lane, as for the doubles.)
    alignas(16) int k[LANES];
    std::memcpy(k, &index, sizeof k);
    const __m128i v = _mm_insert_epi32(_mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(base[k[0]]), base[k[1]], 1),
                                                        base[k[2]], 2), base[k[3]], 3);
    std::memcpy(&r, &v, sizeof r);
#else
    for (int l = 0; l < LANES; ++l) r[l] = base[index[l]];
#endif
    return r;
}

// p[0] .. p[n - 1] in the first n lanes (n <= LANES) and `fill` in the
// others, reading nothing past p[n - 1].
inline __attribute__((always_inline)) LanesI loadFirstLanes(const int* p, int n, int fill) {
    LanesI r;
#if defined(__AVX512F__) && defined(__AVX512VL__)
    const __m256i v = _mm256_mask_loadu_epi32(_mm256_set1_epi32(fill), static_cast<__mmask8>((1u << n) - 1u), p);
    std::memcpy(&r, &v, sizeof r);
#elif defined(__AVX2__) && !defined(__AVX512F__)
    // (A whole block known to be one with one load; else a masked load,
    // which reads nothing past the n: a lane-by-lane load branches on n,
    // which goes either way from row to row.)
    if (__builtin_constant_p(n) && n == LANES) {
        std::memcpy(&r, p, sizeof r);
        return r;
    }
    alignas(16) static constexpr int FIRST[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FIRST + 4 - n));
    const __m128i v = _mm_blendv_epi8(_mm_set1_epi32(fill), _mm_maskload_epi32(p, keep), keep);
    std::memcpy(&r, &v, sizeof r);
#else
    // (A whole block with one load.)
    if (n == LANES) {
        std::memcpy(&r, p, sizeof r);
        return r;
    }
    for (int l = 0; l < LANES; ++l) r[l] = l < n ? p[l] : fill;
#endif
    return r;
}

// The compressing writes below one value at a time.
template <class T, class From>
inline __attribute__((always_inline)) int compressEach(T* to, const From& from, unsigned mask) {
    int n = 0;
    for (; mask != 0; mask &= mask - 1) to[n++] = from[std::countr_zero(mask)];
    return n;
}

#if defined(__AVX2__) && !defined(__AVX512F__)
// For each mask of four lanes, the lanes set in it in order (the rest
// naught): a shuffle that packs them to the front, of lanes of 32 bits
// and, as pairs of such words, of 64.
struct PackingOrders {
    alignas(16) int order[16][4] = {};
    alignas(32) int words[16][8] = {};
    constexpr PackingOrders() {
        for (unsigned m = 0; m < 16; ++m) {
            int n = 0;
            for (int l = 0; l < 4; ++l)
                if (m >> l & 1u) order[m][n] = l, words[m][2 * n] = 2 * l, words[m][2 * n + 1] = 2 * l + 1, ++n;
        }
    }
};
inline constexpr PackingOrders PACKING_ORDERS{};
#endif

// Writes from[l] for the lanes l set in `mask`, in lane order, to `to`,
// and nothing past them; returns how many. (Compressed in a register, then
// a masked store: the compressing stores to memory are slow on some
// processors.)
inline __attribute__((always_inline)) int compressStore(int* to, const LanesI& from, unsigned mask) {
#if defined(__AVX512F__) && defined(__AVX512VL__)
    __m256i v;
    std::memcpy(&v, &from, sizeof v);
    const int n = std::popcount(mask);
    _mm256_mask_storeu_epi32(to, static_cast<__mmask8>((1u << n) - 1u), _mm256_maskz_compress_epi32(static_cast<__mmask8>(mask), v));
    return n;
#elif defined(__AVX2__) && !defined(__AVX512F__)
    // (The mask of the first n lanes: four of the words from FIRST + 4 - n.)
    alignas(16) static constexpr int FIRST[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(PACKING_ORDERS.order[mask & 15u]));
    __m128 v;
    std::memcpy(&v, &from, sizeof v);
    const int n = std::popcount(mask);
    const __m128i keep = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FIRST + 4 - n));
    _mm_maskstore_epi32(to, keep, _mm_castps_si128(_mm_permutevar_ps(v, order)));
    return n;
#else
    return compressEach(to, from, mask);
#endif
}

// Writes the lanes of `from` set in `mask`, in lane order, to `to`, which
// has room for LANES values; returns how many. (In registers, then one
// store: the compressing stores to memory are slow on some processors.)
inline __attribute__((always_inline)) int compressLanes(double* to, const LanesD& from, unsigned mask) {
#if defined(__AVX512F__)
    __m512d v;
    std::memcpy(&v, &from, sizeof v);
    _mm512_storeu_pd(to, _mm512_maskz_compress_pd(static_cast<__mmask8>(mask), v));
    return std::popcount(mask);
#elif defined(__AVX2__)
    const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i*>(PACKING_ORDERS.words[mask & 15u]));
    __m256 v;
    std::memcpy(&v, &from, sizeof v);
    _mm256_storeu_ps(reinterpret_cast<float*>(to), _mm256_permutevar8x32_ps(v, order));
    return std::popcount(mask);
#else
    return compressEach(to, from, mask);
#endif
}

inline __attribute__((always_inline)) int compressLanes(int* to, const LanesI& from, unsigned mask) {
#if defined(__AVX512F__) && defined(__AVX512VL__)
    __m256i v;
    std::memcpy(&v, &from, sizeof v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_maskz_compress_epi32(static_cast<__mmask8>(mask), v));
    return std::popcount(mask);
#elif defined(__AVX2__) && !defined(__AVX512F__)
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(PACKING_ORDERS.order[mask & 15u]));
    __m128 v;
    std::memcpy(&v, &from, sizeof v);
    _mm_storeu_ps(reinterpret_cast<float*>(to), _mm_permutevar_ps(v, order));
    return std::popcount(mask);
#else
    return compressEach(to, from, mask);
#endif
}

// Lanes of whole numbers widened to the width of the double lanes (for
// masks that combine with comparisons of doubles).
inline LanesL widen(const LanesI& v) { return __builtin_convertvector(v, LanesL); }

// ---------------------------------------------------------------------------
// The sums of core/exact_sums.h in lanes, each lane rounding its term as
// the one-term code does (with the same operations, or with a conversion
// that rounds alike wherever a sum takes the term).
using LanesU = unsigned long long __attribute__((vector_size(8 * LANES)));

// Terms y, scaled to their grid already, as whole numbers (TO_FIXED).
inline __attribute__((always_inline)) LanesU toFixedLanes(const LanesD& y) {
#if defined(__AVX512DQ__)
    // (Rounds to nearest, as the addition below, for every |y| < 2^51.)
    return std::bit_cast<LanesU>(_mm512_cvtpd_epi64(std::bit_cast<__m512d>(y)));
#else
    const LanesD a = y + splat(SUM_MAGIC);
    return std::bit_cast<LanesU>(a) - static_cast<unsigned long long>(SUM_MAGIC_BITS);
#endif
}

struct LaneGrid {
    LanesD toHi, toLo;
    explicit LaneGrid(const SumGrid& g) : toHi(splat(g.toHi)), toLo(splat(g.toLo)) {}
};

// The parts of a whole-system sum's terms (SPLIT_TERM).
inline __attribute__((always_inline)) void splitLanes(const LanesD& x, const LaneGrid& g, LanesU& hi, LanesU& lo) {
    const LanesD magic = splat(SUM_MAGIC);
    const LanesU magicBits = static_cast<unsigned long long>(SUM_MAGIC_BITS) - LanesU{};
    const LanesD a = x * g.toHi + magic;
    hi = std::bit_cast<LanesU>(a) - magicBits;
    const LanesD b = (x * g.toLo - (a - magic) * splat(0x1p48)) + magic;
    lo = std::bit_cast<LanesU>(b) - magicBits;
}

// The sum of the lanes (in any order: whole numbers).
inline __attribute__((always_inline)) uint64_t laneSum(const LanesU& v) {
    uint64_t s = 0;
    for (int l = 0; l < LANES; ++l) s += v[l];
    return s;
}

// The largest of the lanes as doubles of one sign (their bits compare as
// whole numbers; a NaN, whose bits are above infinity's, wins).
inline __attribute__((always_inline)) LanesL largestBits(const LanesL& a, const LanesD& b) {
    const LanesL bits = std::bit_cast<LanesL>(b);
    return bits > a ? bits : a;
}
inline __attribute__((always_inline)) LanesD laneMagnitudes(const LanesD& v) {
    return std::bit_cast<LanesD>(std::bit_cast<LanesL>(v) & 0x7FFFFFFFFFFFFFFFLL);
}
inline double largestOf(const LanesL& bits) {
    long long m = 0;
    for (int l = 0; l < LANES; ++l) m = std::max(m, static_cast<long long>(bits[l]));
    return std::bit_cast<double>(m);
}

// A record of a particle's fixed-point sums of four values.
using SumRecord = unsigned long long __attribute__((vector_size(32), aligned(32)));

// The records of the lanes from four values per lane, lane l into out[l].
inline __attribute__((always_inline)) void laneRecords(const LanesU& v0, const LanesU& v1, const LanesU& v2, const LanesU& v3,
                                                       SumRecord* out) {
#if defined(__AVX512F__)
    const auto m = [](const LanesU& v) { return std::bit_cast<__m512i>(v); };
    const __m512i a = _mm512_unpacklo_epi64(m(v0), m(v1));  // v0 v1 of lanes 0, 2, 4, 6
    const __m512i b = _mm512_unpackhi_epi64(m(v0), m(v1));  // of lanes 1, 3, 5, 7
    const __m512i c = _mm512_unpacklo_epi64(m(v2), m(v3));
    const __m512i d = _mm512_unpackhi_epi64(m(v2), m(v3));
    const __m512i acLow = _mm512_shuffle_i64x2(a, c, 0x44), bdLow = _mm512_shuffle_i64x2(b, d, 0x44);
    const __m512i acHigh = _mm512_shuffle_i64x2(a, c, 0xEE), bdHigh = _mm512_shuffle_i64x2(b, d, 0xEE);
    // Two records each: lanes 0 and 1, 2 and 3, 4 and 5, 6 and 7.
    const __m512i r01 = _mm512_shuffle_i64x2(acLow, bdLow, 0x88), r23 = _mm512_shuffle_i64x2(acLow, bdLow, 0xDD);
    const __m512i r45 = _mm512_shuffle_i64x2(acHigh, bdHigh, 0x88), r67 = _mm512_shuffle_i64x2(acHigh, bdHigh, 0xDD);
    __m512i* to = reinterpret_cast<__m512i*>(out);
    _mm512_storeu_si512(to, r01), _mm512_storeu_si512(to + 1, r23);
    _mm512_storeu_si512(to + 2, r45), _mm512_storeu_si512(to + 3, r67);
#elif defined(__AVX2__)
    const auto m = [](const LanesU& v) { return std::bit_cast<__m256i>(v); };
    const __m256i ab0 = _mm256_unpacklo_epi64(m(v0), m(v1)), ab1 = _mm256_unpackhi_epi64(m(v0), m(v1));
    const __m256i cd0 = _mm256_unpacklo_epi64(m(v2), m(v3)), cd1 = _mm256_unpackhi_epi64(m(v2), m(v3));
    __m256i* to = reinterpret_cast<__m256i*>(out);
    _mm256_store_si256(to, _mm256_permute2x128_si256(ab0, cd0, 0x20));
    _mm256_store_si256(to + 1, _mm256_permute2x128_si256(ab1, cd1, 0x20));
    _mm256_store_si256(to + 2, _mm256_permute2x128_si256(ab0, cd0, 0x31));
    _mm256_store_si256(to + 3, _mm256_permute2x128_si256(ab1, cd1, 0x31));
#else
    for (int l = 0; l < LANES; ++l) out[l] = SumRecord{v0[l], v1[l], v2[l], v3[l]};
#endif
}

// The record at `to` plus (or minus) `rec`.
inline __attribute__((always_inline)) void addRecord(uint64_t* to, const SumRecord& rec) {
    *reinterpret_cast<SumRecord*>(to) += rec;
}
inline __attribute__((always_inline)) void subtractRecord(uint64_t* to, const SumRecord& rec) {
    *reinterpret_cast<SumRecord*>(to) -= rec;
}

}  // namespace zuro::ZURO_KERNELS
