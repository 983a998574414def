// The sort of a row of the neighbour list: short rows in vector registers
// where the kernels have AVX2 or AVX-512, the others by std::sort. (A row
// holds distinct numbers, so every sort gives the same row.)
#include <algorithm>
#include <climits>

#include "interactions/kernel_copy.h"
#include "interactions/lanes.h"
#include "interactions/neighbour_list_internal.h"

namespace zuro::ZURO_KERNELS {

#if defined(__AVX512F__)
namespace {

// Sorting networks on 16 numbers in a register: the bitonic network's
// compare-exchange of every lane l with lane l ^ j, lane l keeping the
// larger one where `larger` has bit l.
// (The zero-masking forms with every lane set are the plain operations.)
constexpr __mmask16 ALL16 = 0xFFFF;
inline __m512i minimum(__m512i a, __m512i b) { return _mm512_maskz_min_epi32(ALL16, a, b); }
inline __m512i maximum(__m512i a, __m512i b) { return _mm512_maskz_max_epi32(ALL16, a, b); }
inline __m512i permute(__m512i index, __m512i v) { return _mm512_maskz_permutexvar_epi32(ALL16, index, v); }

inline __m512i exchange(__m512i v, __m512i partner, __mmask16 larger) {
    const __m512i w = permute(partner, v);
    return _mm512_mask_mov_epi32(minimum(v, w), larger, maximum(v, w));
}

struct Network {
    __m512i partner[4];      // l ^ j for j = 8, 4, 2, 1
    __mmask16 larger[4][5];  // [j][stage k = 2, 4, 8, 16, merge]
    __m512i reverse;
    Network() {
        const int js[4] = {8, 4, 2, 1};
        for (int a = 0; a < 4; ++a) {
            alignas(64) int p[16];
            for (int l = 0; l < 16; ++l) p[l] = l ^ js[a];
            partner[a] = _mm512_load_si512(p);
            const int ks[5] = {2, 4, 8, 16, 32};
            for (int b = 0; b < 5; ++b) {
                unsigned m = 0;
                for (int l = 0; l < 16; ++l) {
                    const bool up = (l & js[a]) != 0;
                    const bool descending = ks[b] < 32 && (l & ks[b]) != 0;
                    if (up != descending) m |= 1u << l;
                }
                larger[a][b] = static_cast<__mmask16>(m);
            }
        }
        alignas(64) int r[16];
        for (int l = 0; l < 16; ++l) r[l] = 15 - l;
        reverse = _mm512_load_si512(r);
    }

    __m512i sort16(__m512i v) const {
        // Stages k = 2, 4, 8, 16, each with j = k/2 .. 1.
        for (int b = 0; b < 4; ++b)
            for (int a = 3 - b; a < 4; ++a) v = exchange(v, partner[a], larger[a][b]);
        return v;
    }
    // The lanes of a bitonic register in increasing order.
    __m512i finish(__m512i v) const {
        for (int a = 0; a < 4; ++a) v = exchange(v, partner[a], larger[a][4]);
        return v;
    }
    // Two sorted registers merged: x gets the 16 smallest, y the others, each sorted.
    void merge(__m512i& x, __m512i& y) const {
        const __m512i r = permute(reverse, y);
        const __m512i lo = minimum(x, r), hi = maximum(x, r);
        x = finish(lo);
        y = finish(hi);
    }
};

// Sorts up to 64 numbers in registers: four sorted sixteens merged pairwise,
// then the two sorted thirty-twos.
void sortShortRow(int* a, int n) {
    static const Network net;
    const __m512i pad = _mm512_set1_epi32(INT_MAX);
    // Registers past the numbers hold padding only: sorted already, and
    // merged with a sorted register they leave it as it is.
    const int used = (n + 15) / 16;
    __m512i v[4];
    for (int q = 0; q < 4; ++q) {
        const int left = std::clamp(n - 16 * q, 0, 16);
        const __mmask16 m = static_cast<__mmask16>((1u << left) - 1u);
        v[q] = q < used ? net.sort16(_mm512_mask_loadu_epi32(pad, m, a + 16 * q)) : pad;
    }
    if (used > 1) net.merge(v[0], v[1]);
    if (n > 32) {
        if (used > 3) net.merge(v[2], v[3]);
        // 32 + 32: the second half reversed, then compared across.
        const __m512i r2 = permute(net.reverse, v[3]);
        const __m512i r3 = permute(net.reverse, v[2]);
        const __m512i a0 = minimum(v[0], r2), a1 = minimum(v[1], r3);
        const __m512i b0 = maximum(v[0], r2), b1 = maximum(v[1], r3);
        // Each half is bitonic: compare its two registers, then within each.
        const __m512i c0 = minimum(a0, a1), c1 = maximum(a0, a1);
        const __m512i d0 = minimum(b0, b1), d1 = maximum(b0, b1);
        v[0] = net.finish(c0), v[1] = net.finish(c1), v[2] = net.finish(d0), v[3] = net.finish(d1);
    }
    for (int q = 0; q < 4; ++q) {
        const int left = std::clamp(n - 16 * q, 0, 16);
        if (left == 0) break;
        _mm512_mask_storeu_epi32(a + 16 * q, static_cast<__mmask16>((1u << left) - 1u), v[q]);
    }
}

}  // namespace
#elif defined(__AVX2__)
namespace {

// The bitonic network on R registers of 8 numbers (8 R numbers, R a power
// of two): number e = 8 q + l sits in lane l of register q. In the step
// (k, j) number e is compared with number e ^ j and keeps the larger one
// where bit j of e differs from bit k of e (a run of k sorted ascending
// where bit k is clear, descending where it is set); k = 8 R leaves the
// whole row ascending.
struct Network8 {
    __m256i partner[3];  // lane l ^ j for j = 1, 2, 4
    __m256i upper[3];    // all ones in the lanes with bit j of l
    __m256i larger[3][3];  // [j][k = 2, 4, 8 within a register]: lanes that keep the larger one
    Network8() {
        for (int a = 0; a < 3; ++a) {
            const int j = 1 << a;
            alignas(32) int p[8], u[8];
            for (int l = 0; l < 8; ++l) p[l] = l ^ j, u[l] = (l & j) ? -1 : 0;
            partner[a] = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
            upper[a] = _mm256_load_si256(reinterpret_cast<const __m256i*>(u));
            for (int b = 0; b < 3; ++b) {
                const int k = 2 << b;
                alignas(32) int m[8];
                for (int l = 0; l < 8; ++l) m[l] = (((l & j) != 0) != ((l & k) != 0)) ? -1 : 0;
                larger[a][b] = _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
            }
        }
    }
};

// One step of the network on R registers: j and k as powers of two (LJ =
// log2 j, LK = log2 k).
template <int R, int LK, int LJ>
inline __attribute__((always_inline)) void bitonicStep(__m256i* v, const Network8& net) {
    constexpr int K = 1 << LK, J = 1 << LJ;
    if constexpr (J >= 8) {
        // Across registers q and q ^ J / 8, lane by lane.
        constexpr int JR = J / 8;
#pragma GCC unroll 8
        for (int q = 0; q < R; ++q) {
            if (q & JR) continue;
            const __m256i lo = _mm256_min_epi32(v[q], v[q | JR]), hi = _mm256_max_epi32(v[q], v[q | JR]);
            const bool descending = K < 8 * R && ((8 * q) & K) != 0;
            v[q] = descending ? hi : lo;
            v[q | JR] = descending ? lo : hi;
        }
    } else {
#pragma GCC unroll 8
        for (int q = 0; q < R; ++q) {
            const __m256i w = _mm256_permutevar8x32_epi32(v[q], net.partner[LJ]);
            const __m256i lo = _mm256_min_epi32(v[q], w), hi = _mm256_max_epi32(v[q], w);
            if constexpr (K < 8) {
                v[q] = _mm256_blendv_epi8(lo, hi, net.larger[LJ][LK - 1]);
            } else {
                // Bit k of e is bit LK - 3 of q: the whole register one way.
                const bool descending = K < 8 * R && ((8 * q) & K) != 0;
                v[q] = descending ? _mm256_blendv_epi8(hi, lo, net.upper[LJ]) : _mm256_blendv_epi8(lo, hi, net.upper[LJ]);
            }
        }
    }
}

template <int R, int LK, int LJ>
inline __attribute__((always_inline)) void bitonicStage(__m256i* v, const Network8& net) {
    bitonicStep<R, LK, LJ>(v, net);
    if constexpr (LJ > 0) bitonicStage<R, LK, LJ - 1>(v, net);
}

template <int R, int LK>
inline __attribute__((always_inline)) void bitonicStages(__m256i* v, const Network8& net) {
    bitonicStage<R, LK, LK - 1>(v, net);
    if constexpr ((1 << LK) < 8 * R) bitonicStages<R, LK + 1>(v, net);
}

// Sorts n <= 8 R numbers in R registers, the lanes past them padded with
// the largest int (which stay at the end).
template <int R>
void sortInRegisters(int* a, int n) {
    static const Network8 net;
    alignas(32) static constexpr int FIRST[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    const __m256i pad = _mm256_set1_epi32(INT_MAX);
    __m256i v[R], keep[R];
#pragma GCC unroll 8
    for (int q = 0; q < R; ++q) {
        const int left = std::clamp(n - 8 * q, 0, 8);
        keep[q] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(FIRST + 8 - left));
        v[q] = _mm256_blendv_epi8(pad, _mm256_maskload_epi32(a + 8 * q, keep[q]), keep[q]);
    }
    bitonicStages<R, 1>(v, net);
#pragma GCC unroll 8
    for (int q = 0; q < R; ++q) _mm256_maskstore_epi32(a + 8 * q, keep[q], v[q]);
}

}  // namespace
#endif

void sortRow(int* a, int n) {
#if defined(__AVX512F__)
    if (n <= 64) {
        if (n > 1) sortShortRow(a, n);
        return;
    }
#elif defined(__AVX2__)
    if (n <= 64) {
        if (n <= 1) return;
        if (n <= 8) sortInRegisters<1>(a, n);
        else if (n <= 16) sortInRegisters<2>(a, n);
        else if (n <= 32) sortInRegisters<4>(a, n);
        else sortInRegisters<8>(a, n);
        return;
    }
#endif
    std::sort(a, a + n);
}

void SORT_ASCENDING(int* a, int first, int last) {
    if (last > first) sortRow(a + first, last - first + 1);
}

}  // namespace zuro::ZURO_KERNELS
