/*
 * Builds the cage by cutting the corners off an icosahedron: each vertex yields one point on each
 * of its five edges, and the result is scaled to C60_RADIUS.
 */
#include "interactions/buckyball.h"

#include <cmath>

namespace zuro {

void INITBUCKYBALL(std::array<double, C60_ATOMS>& x, std::array<double, C60_ATOMS>& y,
                   std::array<double, C60_ATOMS>& z) {
    // Icosahedron of edge length 2; the golden ratio and the tolerance are
    // single-precision values, as the cage has always been built with them.
    const double phi = static_cast<double>(1.618034f);
    const double v[12][3] = {{1, phi, 0},  {-1, phi, 0},  {-1, -phi, 0}, {1, -phi, 0},
                             {phi, 0, 1},  {-phi, 0, 1},  {-phi, 0, -1}, {phi, 0, -1},
                             {0, 1, phi},  {0, 1, -phi},  {0, -1, -phi}, {0, -1, phi}};
    // Each edge is visited from both ends, giving points at t and 1 - t. Of its length 2, about
    // 0.673 is cut at each end and 0.654 remains between.
    const double t = 0.3364705831389114;
    const double tolerance = static_cast<double>(0.001f);
    int count = 0;
    for (int p = 0; p < 12; ++p) {
        for (int q = 0; q < 12; ++q) {
            const double dx = v[q][0] - v[p][0], dy = v[q][1] - v[p][1], dz = v[q][2] - v[p][2];
            // Only neighbouring vertices lie 2 apart, which gives 12 x 5 = 60 points; p itself, at
            // distance 0, is skipped.
            if (std::fabs(std::sqrt(dx * dx + dy * dy + dz * dz) - 2.0) >= tolerance) continue;
            if (count >= C60_ATOMS) continue;
            const size_t k = static_cast<size_t>(count++);
            x[k] = v[p][0] + t * dx;
            y[k] = v[p][1] + t * dy;
            z[k] = v[p][2] + t * dz;
        }
    }
    const double rho = std::sqrt(x[0] * x[0] + y[0] * y[0] + z[0] * z[0]);
    const double scale = C60_RADIUS / rho;
    for (size_t k = 0; k < C60_ATOMS; ++k) {
        x[k] *= scale;
        y[k] *= scale;
        z[k] *= scale;
    }
}

}  // namespace zuro
