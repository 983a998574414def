// Geometry of the simulation cell: minimum images in a possibly skewed cell,
// wrapping particles into the cell and the oblique distances and extents
// that the walls use. What changes the box or checks it against the
// cut-offs is box_changes.h.
#pragma once

#include <array>
#include <cmath>


namespace zuro {

// A snapshot of the cell for the pair loops: the cell vectors, their inverse
// and the periodic box lengths, held locally so that a loop that writes forces
// keeps them in registers.
struct MinimumImage {
    double inv[9];
    double a[3], b[3], c[3];
    double L[3];      // box length of each periodic direction, 0 when open
    double half[3];   // L / 2
    bool periodic[3];
    bool any;
    bool axisAligned;  // each cell vector lies along its own axis (a along x, b along y, c along z)

    static MinimumImage fromState();

    // Minimum image of a Cartesian displacement: at most one box length is
    // added or subtracted per periodic direction; exactly half a box stays.
    inline void apply(double& dx, double& dy, double& dz) const {
        double sa = inv[0] * dx + inv[1] * dy + inv[2] * dz;
        double sb = inv[3] * dx + inv[4] * dy + inv[5] * dz;
        double sc = inv[6] * dx + inv[7] * dy + inv[8] * dz;
        if (periodic[0]) {
            if (sa > half[0]) sa -= L[0];
            else if (sa < -half[0]) sa += L[0];
        }
        if (periodic[1]) {
            if (sb > half[1]) sb -= L[1];
            else if (sb < -half[1]) sb += L[1];
        }
        if (periodic[2]) {
            if (sc > half[2]) sc -= L[2];
            else if (sc < -half[2]) sc += L[2];
        }
        dx = sa * a[0] + sb * b[0] + sc * c[0];
        dy = sa * a[1] + sb * b[1] + sc * c[1];
        dz = sa * a[2] + sb * b[2] + sc * c[2];
    }

    // The same for a cell with `axisAligned` set: the terms that are zero in
    // such a cell are left out, so the result is that of apply().
    inline void applyAxisAligned(double& dx, double& dy, double& dz) const {
        double sa = inv[0] * dx, sb = inv[4] * dy, sc = inv[8] * dz;
        if (periodic[0]) {
            if (sa > half[0]) sa -= L[0];
            else if (sa < -half[0]) sa += L[0];
        }
        if (periodic[1]) {
            if (sb > half[1]) sb -= L[1];
            else if (sb < -half[1]) sb += L[1];
        }
        if (periodic[2]) {
            if (sc > half[2]) sc -= L[2];
            else if (sc < -half[2]) sc += L[2];
        }
        dx = sa * a[0];
        dy = sb * b[1];
        dz = sc * c[2];
    }
};

// CELL_INV := inverse of the matrix whose columns are CELL_A, CELL_B, CELL_C
// (fractional = CELL_INV * Cartesian), from the cofactors. A singular cell
// stops the engine.
void CELL_INVERSE();
// PERIODIC_X/Y/Z, ANY_PERIODIC and FULLY_PERIODIC from the box lengths.
void SET_PERIODIC_FLAGS();

void NEAREST_IMAGE(double& dx, double& dy, double& dz);
// Wraps every particle but the dummy ones into the periodic directions of
// the box. A wrap moves a particle by one box length at most: one still
// outside after it had left the box by more than that in one step, and the
// run, which has diverged, stops (REFUSE_STRAY_PARTICLE), unless
// `strayStops` is false (the minimiser, whose line search may try a point far
// off and then step back from it).
void RETURN_INTO_BOX(bool strayStops = true);
// The last particle RETURN_INTO_BOX wraps.
int LAST_WRAPPED_PARTICLE();
// What RETURN_INTO_BOX does to the particle at r (for loops that wrap in the
// same pass as other work on each particle); false when the particle is
// still outside the box after it (or its position is not a number).
[[nodiscard]] inline bool WRAP_INTO_BOX(const MinimumImage& m, double* r) {
    double s[3];
    s[0] = m.inv[0] * r[0] + m.inv[1] * r[1] + m.inv[2] * r[2];
    s[1] = m.inv[3] * r[0] + m.inv[4] * r[1] + m.inv[5] * r[2];
    s[2] = m.inv[6] * r[0] + m.inv[7] * r[1] + m.inv[8] * r[2];
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
        if (!m.periodic[k]) continue;
        if (s[k] > m.L[k]) s[k] -= m.L[k];
        if (s[k] < 0.0) s[k] += m.L[k];
        inside = inside && s[k] >= 0.0 && s[k] <= m.L[k];
    }
    r[0] = s[0] * m.a[0] + s[1] * m.b[0] + s[2] * m.c[0];
    r[1] = s[0] * m.a[1] + s[1] * m.b[1] + s[2] * m.c[1];
    r[2] = s[0] * m.a[2] + s[1] * m.b[2] + s[2] * m.c[2];
    return inside;
}
// WRAP_INTO_BOX of the n particles at r (particle k at r + 3k) in a cell
// periodic along all three directions, in a straight loop the compiler turns
// into vector code (each lane gives the bits of WRAP_INTO_BOX); false when
// one of them is still outside the box.
[[nodiscard]] bool WRAP_RUN_INTO_BOX(const MinimumImage& m, double* r, int n);
// Stops the run whose wrap left a particle outside the box.
[[noreturn]] void REFUSE_STRAY_PARTICLE();
void GET_FRACT_REDUCED(int i, double& da, double& db, double& dc);
void BOX_EXTENT_X(double& lo, double& hi, double& extent);
void BOX_EXTENT_Y(double& lo, double& hi, double& extent);
void BOX_EXTENT_Z(double& lo, double& hi, double& extent);

// The dot and cross products and length of two vectors, and the reduced
// coordinates s = inv * r of the position r with the inverse cell matrix inv
// (row by row).
inline double DOT(const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}
inline std::array<double, 3> CROSS(const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
inline double VECTOR_LENGTH(const std::array<double, 3>& u) { return std::sqrt(DOT(u, u)); }
inline void REDUCED(const double* inv, double x, double y, double z, double& sa, double& sb, double& sc) {
    sa = inv[0] * x + inv[1] * y + inv[2] * z;
    sb = inv[3] * x + inv[4] * y + inv[5] * z;
    sc = inv[6] * x + inv[7] * y + inv[8] * z;
}

// Width of the periodic cell across direction k (0 a, 1 b, 2 c): the distance
// between the two faces spanned by the other two vectors, times the box length.
double CELL_WIDTH(int k);

}  // namespace zuro
