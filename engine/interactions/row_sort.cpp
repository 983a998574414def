// The sort of a row of the neighbour list: short rows in vector registers
// where the kernels have AVX-512, the others by std::sort.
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
#endif

void sortRow(int* a, int n) {
#if defined(__AVX512F__)
    if (n <= 64) {
        if (n > 1) sortShortRow(a, n);
        return;
    }
#endif
    std::sort(a, a + n);
}

void SORT_ASCENDING(int* a, int first, int last) {
    if (last > first) sortRow(a + first, last - first + 1);
}

}  // namespace zuro::ZURO_KERNELS
