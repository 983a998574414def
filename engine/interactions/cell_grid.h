// The cell grid of the neighbour list's builds. The cells are slabs of the
// reduced coordinates, cut across each direction by its perpendicular width
// (so a skewed cell is gridded correctly), each at least half a list radius
// wide where the box allows it (else a whole one), so the cells within
// `reach` of a particle's cell hold every partner within the list radius.
// Positions are folded into the periodic box and the particles sorted by
// cell: a row of neighbouring cells along a is one contiguous run, tested in
// one vectorisable pass (cell_grid.cpp). The skin test's look for missing
// pairs sorts the particles that moved far into cells of the same kind
// (skin_test.cpp).
#pragma once

#include <algorithm>
#include <cmath>

#include "interactions/box_geometry.h"
#include "interactions/kernel_copy.h"
#include "interactions/lanes.h"

namespace zuro::ZURO_KERNELS {

struct Grid {
    int count[3];
    int reach;             // cells per list radius: the stencil runs over -reach..reach
    double lower[3];       // reduced coordinate where cell 0 starts
    double scale[3];       // cells per unit of reduced coordinate
    bool periodic[3];
    double period[3][3];   // Cartesian box vector of each periodic direction
};

// Reduced coordinates of the position r.
inline void reduced(const MinimumImage& cell, const double* r, double s[3]) {
    const double* inv = cell.inv;
    s[0] = inv[0] * r[0] + inv[1] * r[1] + inv[2] * r[2];
    s[1] = inv[3] * r[0] + inv[4] * r[1] + inv[5] * r[2];
    s[2] = inv[6] * r[0] + inv[7] * r[1] + inv[8] * r[2];
}

// Cell of the position r, and r folded into the periodic box.
inline int locate(const Grid& g, const MinimumImage& cell, const double* r, double folded[3]) {
    double s[3];
    reduced(cell, r, s);
    folded[0] = r[0], folded[1] = r[1], folded[2] = r[2];
    int index[3];
    for (int k = 0; k < 3; ++k) {
        double u = s[k] - g.lower[k];
        if (g.periodic[k]) {
            const double wraps = std::floor(u / cell.L[k]);
            if (wraps != 0.0) {
                u -= wraps * cell.L[k];
                for (int d = 0; d < 3; ++d) folded[d] -= wraps * g.period[k][d];
            }
        }
        // Anything outside the grid (or not a number) goes to its nearest cell.
        const double t = u * g.scale[k];
        index[k] = t > 0.0 ? (t < g.count[k] ? static_cast<int>(t) : g.count[k] - 1) : 0;
    }
    return index[0] + g.count[0] * (index[1] + g.count[1] * index[2]);
}

// The least and greatest reduced coordinates of the particles along each
// direction.
void reducedExtents(const MinimumImage& cell, const double* pos, double lo[3], double hi[3]);

// Cells along one direction seen from cell c: up to three contiguous pieces
// (below the box, inside it, above it), each with its wrap (-1, 0, 1).
struct Piece {
    int first, last, wrap;
};
inline int piecesAround(int c, int reach, int count, bool periodic, Piece out[3]) {
    int lo = c - reach, hi = c + reach, n = 0;
    if (lo < 0) {
        if (periodic) out[n++] = {lo + count, count - 1, -1};
        lo = 0;
    }
    const int top = std::min(hi, count - 1);
    out[n++] = {lo, top, 0};
    if (hi >= count && periodic) out[n++] = {0, hi - count, 1};
    return n;
}

// Padding of the slot arrays for the blocks that run past the last slot.
constexpr int SLOT_PADDING = LANES;

}  // namespace zuro::ZURO_KERNELS
