/*
 * Evaluates a Morse potential between particles and up to six walls, one pair for each cell
 * direction whose box length is zero. Each entry point that needs the potential copies its
 * parameters from G into a WallMorse, and wallForce turns a coordinate along the cell direction
 * into a signed force. That force is either spread onto the particle force arrays or summed per
 * wall and divided by a cross-section to give a pressure. DEFORM needs only the wall positions and
 * placed gaps.
 */
#include "interactions/walls.h"

#include <cmath>

#include "core/globals.h"
#include "interactions/box_geometry.h"
#include "interactions/pair_kinds.h"

namespace zuro {

namespace {

// The wall potential with its unit factors, evaluated without looking at
// the global state again.
struct WallMorse {
    double D, r0, alpha, L, invE, fs, cutoff;
    // Divides by ENERGY_UNIT, so callers run REQUIRE_FORCE_UNITS first. The initializers follow
    // the member order; reordering the fields silently swaps parameters.
    static WallMorse fromState() {
        return {G.WALL_MORSE[0], G.WALL_MORSE[1], G.WALL_MORSE[2], G.LENGTH_UNIT,
                1.0 / G.ENERGY_UNIT, G.LENGTH_UNIT / G.ENERGY_UNIT, G.WALL_CUTOFF};
    }
    // Morse in eV of x Å.
    double energyAt(double x) const {
        const double e = std::exp(-alpha * (x - r0));
        // At x = r0 the exponential is 1 and the energy is -D, the bottom of the well.
        return D * (e * e - 2.0 * e);
    }
    double derivativeAt(double x) const {
        const double e = std::exp(-alpha * (x - r0));
        return 2.0 * alpha * D * (e - e * e);
    }
    double energy(double d) const {
        if (d >= 0.0) return energyAt(L * d) * invE;
        // Value and slope both match the Morse curve at d = 0, so energy and force stay continuous
        // as a particle crosses.
        return (energyAt(0.0) + derivativeAt(0.0) * L * d) * invE;
    }
    double derivative(double d) const { return derivativeAt(d >= 0.0 ? L * d : 0.0) * fs; }
};

bool isLower(int k) { return k == 1 || k == 4 || k == 5; }
int axisOf(int k) { return (k == 1 || k == 3) ? 0 : (k == 4 || k == 2) ? 1 : 2; }

// Force of wall k on a particle with oblique coordinate g along the wall's
// cell direction.
double wallForce(const WallMorse& w, int k, double g) {
    const double pos = G.WALL_POS[static_cast<size_t>(k)];
    // The cutoff is compared with d in internal length, before L converts it to Å. A crossed
    // particle has negative d and is never cut off.
    const double d = isLower(k) ? g - pos : pos - g;  // positive inside the box
    if (d > w.cutoff) return 0.0;
    const double du = w.derivative(d);
    // The force is -dU/dg, and d falls as g grows at an upper wall, which flips the sign there.
    return isLower(k) ? -du : du;
}

double obliqueCoordinate(int i, int axis) {
    double g[3];
    GET_FRACT_REDUCED(i, g[0], g[1], g[2]);
    return g[axis];
}

double cellLength(int axis) {
    const auto& v = axis == 0 ? G.CELL_A : axis == 1 ? G.CELL_B : G.CELL_C;
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

void wallPressures(int lower, int upper, int axis, double area, double& pl, double& pu, int n) {
    pl = pu = 0.0;
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    // A periodic direction has no walls; a cloud without area has no pressure.
    if (box[axis] != 0.0 || area == 0.0) return;
    const double L = G.LENGTH_UNIT;
    // Force times energy unit over length unit is eV/Å, and the area brings two more lengths. The
    // force's sign is kept, so repulsion gives positive pl and negative pu.
    const double scale = G.ENERGY_UNIT * EV_PER_A3_IN_MBAR / (L * L * L * area);
    pl = WALL_FORCE_SUM(lower, n) * scale;
    pu = WALL_FORCE_SUM(upper, n) * scale;
}

}  // namespace

double WALL_ENERGY(double d) {
    REQUIRE_FORCE_UNITS();
    return WallMorse::fromState().energy(d);
}

double WALL_ENERGY_SLOPE(double d) {
    REQUIRE_FORCE_UNITS();
    return WallMorse::fromState().derivative(d);
}

double WALL_FORCE(int k, int i) {
    REQUIRE_FORCE_UNITS();
    return wallForce(WallMorse::fromState(), k, obliqueCoordinate(i, axisOf(k)));
}

void ADD_WALL_FORCES() {
    const bool open[3] = {G.BOX_LX == 0.0, G.BOX_LY == 0.0, G.BOX_LZ == 0.0};
    if (!open[0] && !open[1] && !open[2]) return;
    REQUIRE_FORCE_UNITS();
    const WallMorse w = WallMorse::fromState();
    const int walls[3][2] = {{1, 3}, {4, 2}, {5, 6}};
    const std::array<double, 3>* vec[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    const double* inv = G.CELL_INV.data();
    for (int axis = 0; axis < 3; ++axis) {
        if (!open[axis]) continue;
        const double len = cellLength(axis);
        const double ax = (*vec[axis])[0], ay = (*vec[axis])[1], az = (*vec[axis])[2];
        const double* row = inv + 3 * axis;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const double g = (row[0] * POS_X(i) + row[1] * POS_Y(i) + row[2] * POS_Z(i)) * len;
            const double f = wallForce(w, walls[axis][0], g) + wallForce(w, walls[axis][1], g);
            // Dividing by len makes the cell vector a unit vector: f = 10 along (3, 4, 0) adds 6,
            // 8 and 0.
            G.FORCE_X[static_cast<size_t>(i)] += f * ax / len;
            G.FORCE_Y[static_cast<size_t>(i)] += f * ay / len;
            G.FORCE_Z[static_cast<size_t>(i)] += f * az / len;
        }
    }
}

double WALL_FORCE_SUM(int k, int n) {
    REQUIRE_FORCE_UNITS();
    const WallMorse w = WallMorse::fromState();
    const int axis = axisOf(k);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) sum += wallForce(w, k, obliqueCoordinate(i, axis));
    return sum;
}

void WALL_PRESSURES_X(double& p1, double& p3, int n) {
    double lo, hi, ey, ez;
    BOX_EXTENT_Y(lo, hi, ey);
    BOX_EXTENT_Z(lo, hi, ez);
    wallPressures(1, 3, 0, ey * ez, p1, p3, n);
}

void WALL_PRESSURES_Y(double& p2, double& p4, int n) {
    double lo, hi, ex, ez;
    BOX_EXTENT_X(lo, hi, ex);
    BOX_EXTENT_Z(lo, hi, ez);
    // Wall 4 is the lower one across b, so p4 takes the first output.
    wallPressures(4, 2, 1, ex * ez, p4, p2, n);
}

void WALL_PRESSURES_Z(double& p5, double& p6, int n) {
    double lo, hi, ex, ey;
    BOX_EXTENT_X(lo, hi, ex);
    BOX_EXTENT_Y(lo, hi, ey);
    wallPressures(5, 6, 2, ex * ey, p5, p6, n);
}

void DEFORM(double& v, double& vinv) {
    const auto& W = G.WALL_POS;
    const double gap[3] = {W[3] - W[1], W[2] - W[4], W[6] - W[5]};
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    double now = 1.0, placed = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double gap0 = G.WALL_GAP0[static_cast<size_t>(axis)];
        // Only directions closed by placed walls change the enclosed volume.
        if (box[axis] != 0.0 || gap0 == 0.0) continue;
        now *= gap[axis];
        placed *= gap0;
    }
    // Gaps placed at 10 and 20 that are now 9 and 20 give 180 / 200 = 0.9; with no open direction
    // the ratio is 1.
    v = now / placed;
    vinv = v != 0.0 ? 1.0 / v : 0.0;
}

}  // namespace zuro
