#include "interactions/ewald_images.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/globals.h"
#include "core/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/force_routines.h"
#include "interactions/pair_loop.h"
#include "interactions/pair_model.h"

namespace zuro {

namespace {

constexpr int BLOCK = 16;

// Past alpha r = 6.5 an image's energy term and force term lie below 1e-19
// of the self energy (alpha / sqrt(pi) per unit charge) and of alpha^2, far
// below a double's resolution of the sums they join: the images are taken up
// to the cut-off, but no farther than that.
constexpr double SCREENED_REACH = 6.5;

// The box's edge vectors and the images within reach of any separation
// folded into the cell (in the order of their three indices), and the fold
// itself.
struct Images {
    std::array<double, 3> edge[3];
    std::vector<std::array<double, 3>> shift;  // n1 A + n2 B + n3 C within reach

    explicit Images(const PairModel& m) {
        const double rc = EWALD_IMAGE_REACH(m);
        const std::array<double, 3>* unit[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
        const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
        int reach[3];
        for (int a = 0; a < 3; ++a) {
            for (int d = 0; d < 3; ++d) edge[a][static_cast<size_t>(d)] = box[a] * (*unit[a])[static_cast<size_t>(d)];
            // A folded separation lies within half a width of the faces, and
            // an image n widths along a is at least (|n| - 1/2) widths away.
            reach[a] = static_cast<int>(std::floor(rc / CELL_WIDTH(a) + 0.5));
        }
        // A folded separation is at most half the longest diagonal of the
        // cell long: a shift farther than that beyond the reach brings no
        // separation within it.
        double fold = 0.0;
        for (const double sb : {-1.0, 1.0})
            for (const double sc : {-1.0, 1.0}) {
                double d2 = 0.0;
                for (size_t d = 0; d < 3; ++d) {
                    const double v = edge[0][d] + sb * edge[1][d] + sc * edge[2][d];
                    d2 += v * v;
                }
                fold = std::max(fold, 0.5 * std::sqrt(d2));
            }
        const double far = (rc + fold) * (1.0 + 1e-9);
        const double far2 = far * far;
        for (int n1 = -reach[0]; n1 <= reach[0]; ++n1)
            for (int n2 = -reach[1]; n2 <= reach[1]; ++n2)
                for (int n3 = -reach[2]; n3 <= reach[2]; ++n3) {
                    std::array<double, 3> s{};
                    for (size_t d = 0; d < 3; ++d) s[d] = n1 * edge[0][d] + n2 * edge[1][d] + n3 * edge[2][d];
                    if (s[0] * s[0] + s[1] * s[1] + s[2] * s[2] <= far2) shift.push_back(s);
                }
    }

    // r_j - r_i brought into the cell around 0 (each reduced coordinate
    // within half a box length), however far apart the two are stored.
    void fold(const MinimumImage& m, double& dx, double& dy, double& dz) const {
        double s[3];
        REDUCED(m.inv, dx, dy, dz, s[0], s[1], s[2]);
        for (int a = 0; a < 3; ++a) s[a] -= m.L[a] * std::nearbyint(s[a] / m.L[a]);
        dx = s[0] * m.a[0] + s[1] * m.b[0] + s[2] * m.c[0];
        dy = s[0] * m.a[1] + s[1] * m.b[1] + s[2] * m.c[1];
        dz = s[0] * m.a[2] + s[1] * m.b[2] + s[2] * m.c[2];
    }
};

// term(i, j, c, e, d) for every image d of r_j - r_i within the cut-off, j
// over all particles (j = i for the images of i itself), i over the block
// b: c the force factor of the pair on i (force c d), e its energy. Each
// pair comes twice, once from each side.
template <class Term>
void imagePairs(const PairModel& m, const Images& images, const Blocks& blocks, int b, Term&& term) {
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
    const double alpha = m.alpha, reach = EWALD_IMAGE_REACH(m), rc2 = std::min(m.coulombRc2, reach * reach);
    const double ewaldFactor = alpha * alpha * alpha * m.coulombFactor;
    for (int i = blocks.begin(b); i <= blocks.end(b); ++i) {
        const double qi = m.charge[static_cast<size_t>(i)];
        for (int j = 1; j <= n; ++j) {
            const double qq = qi * m.charge[static_cast<size_t>(j)];
            double d0[3] = {pos[3 * j] - pos[3 * i], pos[3 * j + 1] - pos[3 * i + 1], pos[3 * j + 2] - pos[3 * i + 2]};
            images.fold(m.cell, d0[0], d0[1], d0[2]);
            for (const auto& t : images.shift) {
                const double d[3] = {d0[0] + t[0], d0[1] + t[1], d0[2] + t[2]};
                const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                if (r2 > rc2) continue;
                if (r2 == 0.0) {
                    if (j == i) continue;  // the particle itself
                    coincidentParticles(std::min(i, j), std::max(i, j));
                }
                const double r = std::sqrt(r2), x = alpha * r, erfc = ERFC(x);
                // As the pair loops take the term (pairForceTerms).
                const double c =
                    -(erfc / (x * x * x) + 2.0 * std::exp(-x * x) / (SQRT_PI_D * x * x)) * qq * ewaldFactor;
                term(i, c, qq * m.coulombFactor * erfc / r, d);
            }
        }
    }
}

}  // namespace

double EWALD_IMAGE_REACH(const PairModel& m) {
    const double rc = std::sqrt(m.coulombRc2);
    return m.alpha > 0.0 ? std::min(rc, SCREENED_REACH / m.alpha) : rc;
}

double EWALD_IMAGES_PER_PAIR(const PairModel& m) {
    const double reach = EWALD_IMAGE_REACH(m);
    const std::array<double, 3>&a = G.CELL_A, &b = G.CELL_B, &c = G.CELL_C;
    const double volume = std::fabs(a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
                                    a[2] * (b[0] * c[1] - b[1] * c[0])) *
                          G.BOX_LX * G.BOX_LY * G.BOX_LZ;
    return 4.0 / 3.0 * std::numbers::pi * reach * reach * reach / volume;
}

void EWALD_REAL_IMAGE_FORCES(const PairModel& m, bool stress) {
    const Images images(m);
    const Blocks blocks{1, G.N_PARTICLES, BLOCK};
    // Each block's virial apart, added in the order of the blocks: the
    // same on any number of threads.
    std::vector<Virial> parts(static_cast<size_t>(blocks.count()));
    FOR_BLOCKS(blocks.count(), [&](int b) {
        Virial& w = parts[static_cast<size_t>(b)];
        double f[3] = {0.0, 0.0, 0.0};
        int current = blocks.begin(b);
        const auto flush = [&](int i) {
            G.FORCE_X[static_cast<size_t>(i)] += f[0];
            G.FORCE_Y[static_cast<size_t>(i)] += f[1];
            G.FORCE_Z[static_cast<size_t>(i)] += f[2];
            f[0] = f[1] = f[2] = 0.0;
        };
        imagePairs(m, images, blocks, b, [&](int i, double c, double, const double* d) {
            if (i != current) flush(current), current = i;
            f[0] += c * d[0], f[1] += c * d[1], f[2] += c * d[2];
            // Half of each pair's virial from either side.
            if (stress) w.subtract(0.5 * c, d[0], d[1], d[2]);
        });
        flush(current);
    });
    if (!stress) return;
    Virial total;
    total.load();
    for (const Virial& w : parts) {
        total.xx += w.xx, total.yy += w.yy, total.zz += w.zz;
        total.xy += w.xy, total.yz += w.yz, total.zx += w.zx;
    }
    total.store();
}

double EWALD_REAL_IMAGE_ENERGY(const PairModel& m) {
    const Images images(m);
    const Blocks blocks{1, G.N_PARTICLES, BLOCK};
    std::vector<double> parts(static_cast<size_t>(blocks.count()), 0.0);
    FOR_BLOCKS(blocks.count(), [&](int b) {
        double& sum = parts[static_cast<size_t>(b)];
        imagePairs(m, images, blocks, b, [&](int, double, double e, const double*) { sum += 0.5 * e; });
    });
    double sum = 0.0;
    for (const double part : parts) sum += part;
    return sum;
}

}  // namespace zuro
