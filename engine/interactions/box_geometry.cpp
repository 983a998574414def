/*
 * Keeps the derived data of the periodic cell and uses it to move particle coordinates. A
 * Cartesian position is multiplied by the inverse cell matrix, shifted by a box length where
 * needed, and rebuilt from the cell vectors. The inverse and the periodic flags live in the shared
 * state G, and MinimumImage::fromState copies them, so both must be brought up to date after the
 * cell or box changes and before a snapshot is taken.
 */
#include "interactions/box_geometry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/threads.h"

namespace zuro {

namespace {

// Spans the particle coordinates along a Cartesian axis, not the box, and counts the dummy atoms
// too. With no particles all three results are zero.
void extent(int axis, double& lo, double& hi, double& ext) {
    lo = hi = ext = 0.0;
    if (G.N_PARTICLES < 1) return;
    const double* p = G.POSITIONS.data() + axis;
    // Particles are numbered from 1, so p[3] is the first one; slot 0 must not enter the range.
    lo = hi = p[3];
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const double v = p[3 * static_cast<size_t>(i)];
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    ext = std::fabs(hi - lo);
}

}  // namespace

MinimumImage MinimumImage::fromState() {
    MinimumImage m{};
    for (int k = 0; k < 9; ++k) m.inv[k] = G.CELL_INV[static_cast<size_t>(k)];
    for (int k = 0; k < 3; ++k) {
        m.a[k] = G.CELL_A[static_cast<size_t>(k)];
        m.b[k] = G.CELL_B[static_cast<size_t>(k)];
        m.c[k] = G.CELL_C[static_cast<size_t>(k)];
    }
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const bool flag[3] = {G.PERIODIC_X, G.PERIODIC_Y, G.PERIODIC_Z};
    m.any = false;
    for (int k = 0; k < 3; ++k) {
        m.periodic[k] = flag[k];
        // An open direction gets length 0 whatever the box holds, so shifting by L there changes
        // nothing.
        m.L[k] = flag[k] ? box[k] : 0.0;
        m.half[k] = m.L[k] / 2.0;
        m.any = m.any || flag[k];
    }
    m.axisAligned = m.a[1] == 0.0 && m.a[2] == 0.0 && m.b[0] == 0.0 && m.b[2] == 0.0 && m.c[0] == 0.0 &&
                    m.c[1] == 0.0;
    return m;
}

// For vectors (2,0,0), (0,4,0), (0,0,5), b x c is (20,0,0) and det is 40, so the first row is
// (0.5,0,0). Box lengths do not enter: reduced coordinates run from 0 to the box length, not to 1.
void CELL_INVERSE() {
    const auto& a = G.CELL_A;
    const auto& b = G.CELL_B;
    const auto& c = G.CELL_C;
    // Rows of the inverse are the reciprocal vectors (b x c, c x a, a x b) / det.
    const auto bc = CROSS(b, c);
    const auto ca = CROSS(c, a);
    const auto ab = CROSS(a, b);
    const double det = DOT(a, bc);
    if (det == 0.0 || !std::isfinite(det)) ERR_MSG("Error in cell: the cell vectors vec_a, vec_b, vec_c are not independent");
    for (int k = 0; k < 3; ++k) {
        G.CELL_INV[static_cast<size_t>(k)] = bc[static_cast<size_t>(k)] / det;
        G.CELL_INV[static_cast<size_t>(3 + k)] = ca[static_cast<size_t>(k)] / det;
        G.CELL_INV[static_cast<size_t>(6 + k)] = ab[static_cast<size_t>(k)] / det;
    }
}

// A length of exactly zero marks an open direction; a negative one still counts as periodic.
void SET_PERIODIC_FLAGS() {
    G.PERIODIC_X = G.BOX_LX != 0.0;
    G.PERIODIC_Y = G.BOX_LY != 0.0;
    G.PERIODIC_Z = G.BOX_LZ != 0.0;
    G.ANY_PERIODIC = G.PERIODIC_X || G.PERIODIC_Y || G.PERIODIC_Z;
    G.FULLY_PERIODIC = G.PERIODIC_X && G.PERIODIC_Y && G.PERIODIC_Z;
}

void NEAREST_IMAGE(double& dx, double& dy, double& dz) { MinimumImage::fromState().apply(dx, dy, dz); }

// Dummies sit at the end of the numbering: with 100 particles and FIRST_DUMMY 91 the result is 90.
// FIRST_DUMMY 0 means there are none.
int LAST_WRAPPED_PARTICLE() { return G.FIRST_DUMMY != 0 ? std::min(G.N_PARTICLES, G.FIRST_DUMMY - 1) : G.N_PARTICLES; }

namespace {

bool wrapRun(int n, double* __restrict r, const double* __restrict inv, const double* __restrict len,
             const double* __restrict a, const double* __restrict b, const double* __restrict c) {
    bool inside = true;
    for (int k = 0; k < n; ++k) {
        double* p = r + 3 * k;
        double s0 = inv[0] * p[0] + inv[1] * p[1] + inv[2] * p[2];
        double s1 = inv[3] * p[0] + inv[4] * p[1] + inv[5] * p[2];
        double s2 = inv[6] * p[0] + inv[7] * p[1] + inv[8] * p[2];
        // With length 10, 12 becomes 2 and -3 becomes 7, but 25 only reaches 15 and is reported
        // outside. A tiny negative value can round to exactly 10, so the upper bound counts as
        // inside.
        s0 = s0 > len[0] ? s0 - len[0] : s0;
        s0 = s0 < 0.0 ? s0 + len[0] : s0;
        s1 = s1 > len[1] ? s1 - len[1] : s1;
        s1 = s1 < 0.0 ? s1 + len[1] : s1;
        s2 = s2 > len[2] ? s2 - len[2] : s2;
        s2 = s2 < 0.0 ? s2 + len[2] : s2;
        // Without branches, so that the loop stays vector code.
        inside &= (s0 >= 0.0) & (s0 <= len[0]) & (s1 >= 0.0) & (s1 <= len[1]) & (s2 >= 0.0) & (s2 <= len[2]);
        p[0] = s0 * a[0] + s1 * b[0] + s2 * c[0];
        p[1] = s0 * a[1] + s1 * b[1] + s2 * c[1];
        p[2] = s0 * a[2] + s1 * b[2] + s2 * c[2];
    }
    return inside;
}

}  // namespace

// The local copies cannot overlap r, which the __restrict pointers of wrapRun require.
bool WRAP_RUN_INTO_BOX(const MinimumImage& m, double* r, int n) {
    double inv[9], len[3], a[3], b[3], c[3];
    for (int k = 0; k < 9; ++k) inv[k] = m.inv[k];
    for (int k = 0; k < 3; ++k) len[k] = m.L[k], a[k] = m.a[k], b[k] = m.b[k], c[k] = m.c[k];
    return wrapRun(n, r, inv, len, a, b, c);
}

void REFUSE_STRAY_PARTICLE() {
    ERR_MSG(ERROR_IN_COMMAND() + "at step " + std::to_string(G.ISTEP) +
            " a particle is more than a box length outside the periodic box (the run diverged)");
}

void RETURN_INTO_BOX(bool strayStops) {
    const MinimumImage m = MinimumImage::fromState();
    if (!m.any) return;
    double* p = G.POSITIONS.data();
    const Parts blocks = PARTICLE_PARTS(1, LAST_WRAPPED_PARTICLE());
    // Threads only ever set this flag, so relaxed stores suffice; it is read after the loop, once
    // the particles are wrapped.
    std::atomic<bool> stray{false};
    FOR_PARTS(blocks, [&](int b) {
        bool inside = true;
        for (int i = blocks.begin(b); i <= blocks.end(b); ++i) inside &= WRAP_INTO_BOX(m, p + 3 * static_cast<size_t>(i));
        if (!inside) stray.store(true, std::memory_order_relaxed);
    });
    if (strayStops && stray.load()) REFUSE_STRAY_PARTICLE();
}

// Cell volume over face area gives the height. With a = (1,0,0), b = (0.6,0.8,0), c = (0,0,1) and
// length 10, the width across a is 8.
double CELL_WIDTH(int k) {
    const std::array<double, 3>* v[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const auto face = CROSS(*v[(k + 1) % 3], *v[(k + 2) % 3]);
    const double area = VECTOR_LENGTH(face);
    if (area == 0.0) return 0.0;
    return std::fabs(DOT(*v[k], face)) / area * std::fabs(box[k]);
}

// Multiplying by the vector lengths turns the reduced coordinates into distances along the cell
// vectors; nothing is wrapped.
void GET_FRACT_REDUCED(int i, double& da, double& db, double& dc) {
    double sa, sb, sc;
    REDUCED(G.CELL_INV.data(), POS_X(i), POS_Y(i), POS_Z(i), sa, sb, sc);
    da = sa * VECTOR_LENGTH(G.CELL_A);
    db = sb * VECTOR_LENGTH(G.CELL_B);
    dc = sc * VECTOR_LENGTH(G.CELL_C);
}

void BOX_EXTENT_X(double& lo, double& hi, double& ext) { extent(0, lo, hi, ext); }
void BOX_EXTENT_Y(double& lo, double& hi, double& ext) { extent(1, lo, hi, ext); }
void BOX_EXTENT_Z(double& lo, double& hi, double& ext) { extent(2, lo, hi, ext); }

}  // namespace zuro
