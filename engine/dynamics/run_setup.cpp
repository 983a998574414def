#include <algorithm>
#include <cmath>
#include <string>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "dynamics/run.h"
#include "dynamics/velocities.h"
#include "interactions/box_changes.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/neighbour_list.h"
#include "interactions/tables.h"

namespace zuro {

namespace {

double length(const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void consoleValue(const char* label, double value) { CONSOLE_LINE(FreeLine().text(label).f64(value)); }

// A run divides by the units and by every mass in use; unset ones would turn
// the whole run into infinities.
void refuseUnsetUnitsAndMasses() {
    if (!(G.LENGTH_UNIT > 0.0)) ERR_MSG("command RX must be executed");
    if (!(G.MASS_UNIT > 0.0)) ERR_MSG("command AMX must be executed");
    if (!(G.ENERGY_UNIT > 0.0)) ERR_MSG("command UX OR U must be executed");
    if (G.N_PARTICLES <= 0) ERR_MSG("Error in RUN: there are no particles");
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const int t = G.PARTICLE_TYPE[static_cast<size_t>(i)];
        if (!(G.TYPE_MASS[static_cast<size_t>(t)] > 0.0)) {
            ERR_MSG("Error in RUN: mass of particle type " + std::to_string(t) + " is not set (command mass)");
        }
    }
}

// Lower and upper extents of the particles' fractional coordinates.
void fractionalExtents(std::array<double, 3>& lo, std::array<double, 3>& hi) {
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const double x = POS_X(i), y = POS_Y(i), z = POS_Z(i);
        for (size_t r = 0; r < 3; ++r) {
            const double s = G.CELL_INV[3 * r] * x + G.CELL_INV[3 * r + 1] * y + G.CELL_INV[3 * r + 2] * z;
            if (i == 1) {
                lo[r] = hi[r] = s;
            } else {
                lo[r] = std::min(lo[r], s);
                hi[r] = std::max(hi[r], s);
            }
        }
    }
}

// Places the walls of the open directions next to the particles.
void placeWalls(bool fresh, const std::array<double, 3>& lo, const std::array<double, 3>& hi) {
    // Walls across a: 1 (lower) and 3 (upper); b: 4 and 2; c: 5 and 6.
    static constexpr int lowerWall[3] = {1, 4, 5};
    static constexpr int upperWall[3] = {3, 2, 6};
    const double boxLength[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const double cellLength[3] = {length(G.CELL_A), length(G.CELL_B), length(G.CELL_C)};
    const double r0 = G.WALL_MORSE[1] / G.LENGTH_UNIT;
    for (size_t d = 0; d < 3; ++d) {
        if (!G.WALL_REPLACE[d] && !fresh) continue;
        G.WALL_REPLACE[d] = false;
        if (boxLength[d] != 0.0) continue;
        const double lower = G.WALL_OFFSET[d][0] + lo[d] * cellLength[d] - r0;
        const double upper = G.WALL_OFFSET[d][1] + hi[d] * cellLength[d] + r0;
        G.WALL_POS[static_cast<size_t>(lowerWall[d])] = lower;
        G.WALL_POS[static_cast<size_t>(upperWall[d])] = upper;
        G.WALL_GAP0[d] = upper - lower;
        if (d == 1) {
            G.WALL_OFFSET[d][0] = lower;
            G.WALL_OFFSET[d][1] = upper;
        }
    }
}

// Sums of the Coulomb energy that cannot serve the run's box or lists.
void refuseIncompatibleCoulombSums() {
    if (G.DIRECT_COULOMB && G.ANY_PERIODIC) ERR_MSG("Direct Coulomb sum and periodic not compatible");
    if (G.DIRECT_COULOMB && G.EWALD_ON) ERR_MSG("Direct Coulomb sum and Ewald sum not compatible");
    if (G.EWALD_ON && !G.FULLY_PERIODIC) ERR_MSG("Ewald sum needs periodic condition in all directions");
    if (G.EWALD_ON && G.LIST_ON) ERR_MSG("Neighbour list for Ewald sum not implemented: remove rlist or ewald");
    REFUSE_LIST_COULOMB();
}

// The box matrix from the cell vectors and the box lengths; a fresh run also
// takes its edges as the strain reference, starts the work arrays that
// follow the particle count from zero and the charges from their types.
void prepareBox(bool fresh) {
    const double boxLength[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const std::array<double, 3>* cell[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    for (size_t j = 0; j < 3; ++j) {
        for (size_t k = 0; k < 3; ++k) G.BOX_MATRIX[3 * j + k] = boxLength[j] * (*cell[j])[k];
    }
    if (!fresh) return;
    for (size_t j = 0; j < 3; ++j) G.BOX_EDGE0[j] = boxLength[j] * length(*cell[j]);
    G.BOX_EDGE = G.BOX_EDGE0;
    G.BOX_EDGE_NOW = G.BOX_EDGE0;
    G.VOLUME0_REDUCED = BOX_VOLUME();
    // Work arrays that follow the particle count are kept by the particle
    // store; a fresh run starts them from zero.
    if (G.KEEP_SHOCK_VEL == 1) std::fill(G.SHOCK_KEEP_VEL.begin(), G.SHOCK_KEEP_VEL.end(), ShockKeepVel{});
    std::fill(G.VOLUME_MASK.begin(), G.VOLUME_MASK.end(), VolumeMaskEntry{});
    if (G.QEQ_ON) {
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const size_t k = static_cast<size_t>(i);
            G.CHARGE[k] = G.TYPE_CHARGE[static_cast<size_t>(G.PARTICLE_TYPE[k])];
        }
    }
    CELL_INVERSE();
}

// The factors between the script's units and SI, told on the console.
void deriveUnits() {
    G.FORCE_SCALE = G.LENGTH_UNIT / G.ENERGY_UNIT;
    G.EV_IN_JOULE = JOULE_PER_EV;
    G.VELOCITY_UNIT = std::sqrt(G.ENERGY_UNIT * JOULE_PER_EV / (G.MASS_UNIT * KG_PER_AMU));
    consoleValue("VX(m/s)=", G.VELOCITY_UNIT);
    G.TIME_UNIT_SEC = G.LENGTH_UNIT * 1e-10 / G.VELOCITY_UNIT;
    consoleValue("TIMEX(s)=", G.TIME_UNIT_SEC);
    G.TIME_UNIT = G.OUTPUT_TIME_PS ? G.TIME_UNIT_SEC * 1e12 : 1.0;
    G.VELOCITY_UNIT_KMS = G.VELOCITY_UNIT / 1000.0;
}

// Kinetic temperature of all particles, every particle with its mass.
void reportStartTemperature() {
    double sum = 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        sum += PARTICLE_MASS(k) * (G.VEL_X[k] * G.VEL_X[k] + G.VEL_Y[k] * G.VEL_Y[k] + G.VEL_Z[k] * G.VEL_Z[k]);
    }
    CONSOLE_LINE(FreeLine().text("TEMPERATURE AFTER DEFINITION OF VELOCITES")
                     .text(fmtE(12, 5, G.TEMP_FACTOR * sum / G.N_PARTICLES)));
}

void reportWalls() {
    const auto& w = G.WALL_POS;
    CONSOLE_LINE(FreeLine().text("XST(1)=").f64(w[1]).text(" ").text("XST(3)=").f64(w[3]));
    CONSOLE_LINE(FreeLine().text("YST(4)=").f64(w[4]).text(" ").text("YST(2)=").f64(w[2]));
    CONSOLE_LINE(FreeLine().text("ZST(5)=").f64(w[5]).text(" ").text("ZST(6)=").f64(w[6]));
}

}  // namespace

void SET_UP_RUN() {
    const bool fresh = G.FRESH_START;
    refuseUnsetUnitsAndMasses();

    G.PI = 3.141592653589793;
    G.SQRT_PI = 1.7724538509055159;

    SET_PERIODIC_FLAGS();
    refuseIncompatibleCoulombSums();

    G.BOND_LIST_CAPACITY = 32 * G.N_PARTICLES;
    if (G.STRESS_MAP) {
        // Per-particle virials, sized like every per-particle array.
        for (auto& component : G.PARTICLE_STRESS) component.resize(static_cast<size_t>(G.PARTICLE_CAPACITY) + 1, 0.0);
    }
    prepareBox(fresh);
    FOLD_INTO_BOX();

    PREPARE_TEMPERATURES();
    CONSOLE_LINE(FreeLine().text("NTIP=").i32(G.N_TYPES));
    deriveUnits();

    double rcSq = 0.0;
    for (int s = 1; s <= N_PAIR_SLOTS; ++s) rcSq = std::max(rcSq, G.PAIR_POT[static_cast<size_t>(s)].RC_SQ);
    G.RCUT_MAX = std::sqrt(rcSq);

    // Room for the list follows the particle count; every displacement
    // beyond the skin, so the first force evaluation rebuilds the list.
    if (G.LIST_ON) PREPARE_NEIGHBOUR_LIST();

    G.PAIR_ENERGY_SHIFT = 0.0;
    consoleValue("UOBR=", 0.0);

    G.TEMP_FACTOR = G.ENERGY_UNIT / (3.0 * G.BOLTZMANN_EV);
    consoleValue("TEMKIN=", G.TEMP_FACTOR);

    const bool velocitiesDrawn = G.VELPER_PENDING;
    if (velocitiesDrawn) {
        consoleValue("VSR=", G.THERMAL_SPEED);
        consoleValue("TEMP=", G.TARGET_TEMP);
        G.VELPER_PENDING = false;
    }

    CONSOLE_LINE(FreeLine().text("N=").i32(G.N_PARTICLES));

    std::array<double, 3> lo{}, hi{};
    fractionalExtents(lo, hi);
    placeWalls(fresh, lo, hi);
    if (velocitiesDrawn || fresh) reportStartTemperature();

    CHECK_TABLES();
    CHECKBOXSIZE();
    reportWalls();
}

void PREPARE_CELL() {
    SET_PERIODIC_FLAGS();
    if (G.FRESH_START) CELL_INVERSE();
    FOLD_INTO_BOX();
    CHECK_TABLES();
    CHECKBOXSIZE();
}

}  // namespace zuro
