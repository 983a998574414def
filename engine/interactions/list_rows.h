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
#include <vector>

#include "command/globals.h"
#include "command/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/lanes.h"

namespace zuro {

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
        for (int l = 0; l < LANES; ++l) b.js[l] = l < b.size ? row[k0 + l] : i;
        for (int l = 0; l < LANES; ++l) {
            const double* p = pos + 3 * b.js[l];
            b.dx[l] = p[0], b.dy[l] = p[1], b.dz[l] = p[2];
        }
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

}  // namespace zuro
