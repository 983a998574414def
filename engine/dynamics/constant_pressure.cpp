#include "dynamics/constant_pressure.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/err_msg.h"
#include "core/globals.h"
#include "dynamics/cell_matrix.h"
#include "interactions/box_changes.h"
#include "interactions/box_geometry.h"
#include "interactions/forces.h"
#include "interactions/neighbour_list.h"

namespace zuro {

namespace {

enum class CellCore { ParrinelloRahman, Nose };

// The Nose thermostat of g = 3N - 3 degrees of freedom at T oscillates with
// omega^2 = 2 g k T / Q; the step of its variable, a Verlet step, follows it
// only while omega dt stays below 2 (the iteration with the cell fails
// already near it) and takes the temperature to 0 beyond. A mass whose
// oscillation spans fewer than 2 pi steps (omega dt > 1) cannot hold a
// temperature and is refused, with the least mass that can.
void refuseLightThermostat() {
    const int n = G.N_PARTICLES;
    const double g = n == 1 ? 3.0 : 3.0 * n - 3.0;
    const double gkT = g * G.BOLTZMANN_EV * G.TEMP_CLAMP_T;  // eV
    const double dt = G.TIME_STEP * G.TIME_UNIT_SEC * 1e15;   // fs
    const double least = 2.0 * gkT * dt * dt;                 // eV fs^2
    if (!(G.TEMP_CLAMP_TAU < least)) return;
    char text[320];
    std::snprintf(text, sizeof text,
                  "ERROR in npt: the thermostat mass %g eV fs^2 cannot hold %g K: a Nose thermostat of %g degrees "
                  "of freedom oscillates with the period 2 pi sqrt(Q / (2 g k T)), which must span 2 pi time steps "
                  "of %g fs; the mass must be at least %g (clamp temp T mass)",
                  G.TEMP_CLAMP_TAU, G.TEMP_CLAMP_T, g, dt, least);
    ERR_MSG(text);
}

// The settings a driver needs, refused before anything moves: the cell is a
// dynamical variable only when it is periodic along all three vectors, and
// the virial of every step is summed only while the pressure clamp is on.
void checkSettings(CellCore core) {
    const std::string name = core == CellCore::Nose ? "npt" : "nph";
    if (!G.FULLY_PERIODIC) ERR_MSG("ERROR in " + name + ": PBC must be in all directions");
    if (!G.CLAMP_MODE || !(G.PRESS_CLAMP_TAU > 0.0))
        ERR_MSG("ERROR in " + name + ": the cell mass is not set (clamp pressb B mass)");
    if (core == CellCore::Nose && !(G.TEMP_CLAMP_TAU > 0.0))
        ERR_MSG("ERROR in npt: the thermostat mass is not set (clamp temp T mass)");
    if (core == CellCore::Nose) refuseLightThermostat();
}

// Engine state into the work arrays: masses, positions in A, velocities in
// A/fs, forces in eV/A.
void toCoreUnits(double velocityToAfs) {
    const size_t n = static_cast<size_t>(G.N_PARTICLES > 0 ? G.N_PARTICLES : 0);
    G.CP_MASS.resize(n);
    G.CP_POS.resize(3 * n);
    G.CP_VEL.resize(3 * n);
    G.CP_FORCE.resize(3 * n);
    const double L = G.LENGTH_UNIT;
    const double forceToEvA = G.ENERGY_UNIT / G.LENGTH_UNIT;
    for (size_t i = 1; i <= n; ++i) {
        const size_t k = 3 * (i - 1);
        G.CP_MASS[i - 1] = G.MASS_UNIT * PARTICLE_MASS(i);
        G.CP_POS[k] = L * G.POSITIONS[3 * i];
        G.CP_POS[k + 1] = L * G.POSITIONS[3 * i + 1];
        G.CP_POS[k + 2] = L * G.POSITIONS[3 * i + 2];
        G.CP_VEL[k] = G.VEL_X[i] * velocityToAfs;
        G.CP_VEL[k + 1] = G.VEL_Y[i] * velocityToAfs;
        G.CP_VEL[k + 2] = G.VEL_Z[i] * velocityToAfs;
        G.CP_FORCE[k] = forceToEvA * G.FORCE_X[i];
        G.CP_FORCE[k + 1] = forceToEvA * G.FORCE_Y[i];
        G.CP_FORCE[k + 2] = forceToEvA * G.FORCE_Z[i];
    }
}

// Virial tensor in eV from the stress sums of the last force evaluation,
// as the force entry leaves them.
void virialTensor(std::array<double, 9>& w) {
    const auto& S = G.STRESS_SUM;
    const double e = G.ENERGY_UNIT;
    w[0] = e * S[0][0];
    w[4] = e * S[1][0];
    w[8] = e * S[2][0];
    w[1] = w[3] = e * S[3][0];
    w[5] = w[7] = e * S[4][0];
    w[2] = w[6] = e * S[5][0];
}

// The new cell (A) becomes the engine's cell: its columns are the cell
// vectors and the box lengths are 1.
void adoptCell(const std::array<double, 9>& h) {
    for (int k = 0; k < 9; ++k) {
        if (!std::isfinite(h[static_cast<size_t>(k)]))
            ERR_MSG("ERROR in constant-pressure step: the cell is no longer finite");
    }
    if (!(VOLCEL(h.data()) > 0.0)) ERR_MSG("ERROR in constant-pressure step: the cell has collapsed");
    std::array<double, 3>* vec[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    for (size_t j = 0; j < 3; ++j) {
        for (size_t x = 0; x < 3; ++x) {
            G.BOX_MATRIX[3 * j + x] = h[3 * j + x] / G.LENGTH_UNIT;
            (*vec[j])[x] = G.BOX_MATRIX[3 * j + x];
        }
    }
    CELL_INVERSE();
    const auto length = [](const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
    G.CELL_LEN_A = length(G.CELL_A);
    G.CELL_LEN_B = length(G.CELL_B);
    G.CELL_LEN_C = length(G.CELL_C);
    G.BOX_EDGE_NOW = {G.CELL_LEN_A, G.CELL_LEN_B, G.CELL_LEN_C};
}

// The new positions (A) become the engine's.
void positionsFromCore() {
    const double L = G.LENGTH_UNIT;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = 3 * static_cast<size_t>(i - 1);
        const double x = G.CP_POS[k] / L, y = G.CP_POS[k + 1] / L, z = G.CP_POS[k + 2] / L;
        // The neighbour list's skin test has to see the move.
        LIST_DISPLACE(i, x - POS_X(i), y - POS_Y(i), z - POS_Z(i));
        POS_X(i) = x;
        POS_Y(i) = y;
        POS_Z(i) = z;
    }
}

// What one core keeps between its steps, as the drivers need it.
struct CoreState {
    std::array<double, 9>& cell;          // h handed to the core (A)
    std::array<double, 9>& cellVelocity;  // hdot (A/fs)
    std::array<double, 9>& virial;
    int& lastStep;
    int& lastN;
    int& virialStep;
    const std::vector<double>& sNow;      // after a step: s(t + dt)
    const std::vector<double>& sBefore;   // after a step: s(t)
    const std::array<double, 9>& hBefore;  // after a step: h(t)
};

CoreState coreState(CellCore core) {
    if (core == CellCore::Nose) {
        return {G.NPT_CELL, G.NPT_CELL_VEL, G.NPT_VIRIAL, G.NPT_LAST_STEP, G.NPT_LAST_N, G.NPT_VIRIAL_STEP,
                G.NPT_S_NOW, G.NPT_S_OLD, G.NPT_H_OLD};
    }
    return {G.PR_CELL, G.PR_CELL_VEL, G.PR_VIRIAL, G.PR_LAST_STEP, G.PR_LAST_N, G.PR_VIRIAL_STEP, G.PR_S_NOW,
            G.PR_S_PREV, G.PR_H_PREV};
}

// The velocities of time t + dt, from the move of the step and the forces at
// the new positions, as velocity Verlet completes its step:
// sdot(t + dt) = (s(t + dt) - s(t)) / dt + (dt / 2) sddot(t + dt), with
// sddot = c h^-1 F / m - (G^-1 Gdot + zetadot) sdot. The rates of the cell
// and of the thermostat at t + dt come from their last three values. The
// core returns the central velocities of time t, half a step behind the
// positions, which would pair the kinetic energy of one time with the
// potential energy of the next in every report. A restart of the core from
// these velocities continues the same trajectory.
void velocitiesAtNewTime(CoreState& state, double dt, double zetaDot, double velocityToAfs) {
    const double c = CELL_CORE_ACCEL_EV;
    const double* h = state.cell.data();
    double hdot[9];
    for (size_t k = 0; k < 9; ++k) hdot[k] = 2.0 * (state.cell[k] - state.hBefore[k]) / dt - state.cellVelocity[k];
    double hinv[9], metric[9], metricInv[9], a[9], b[9], rate[9], d[9], solve[9];
    INVER(h, hinv, 3);
    MAT3_TMUL(h, h, metric);
    INVER(metric, metricInv, 3);
    MAT3_TMUL(hdot, h, a);
    MAT3_TMUL(h, hdot, b);
    for (int k = 0; k < 9; ++k) rate[k] = a[k] + b[k];
    MAT3_MUL(metricInv, rate, d);
    for (int k = 0; k < 9; ++k) d[k] *= 0.5 * dt;
    for (int k : {0, 4, 8}) d[k] += 1.0 + 0.5 * dt * zetaDot;
    INVER(d, solve, 3);
    const double forceToEvA = G.ENERGY_UNIT / G.LENGTH_UNIT;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t p = static_cast<size_t>(i), k = 3 * (p - 1);
        const double f[3] = {forceToEvA * G.FORCE_X[p], forceToEvA * G.FORCE_Y[p], forceToEvA * G.FORCE_Z[p]};
        double acc[3], x[3], sdot[3], v[3];
        MAT3_VEC(hinv, f, acc);
        const double kick = 0.5 * dt * c / G.CP_MASS[p - 1];
        for (size_t e = 0; e < 3; ++e) x[e] = (state.sNow[k + e] - state.sBefore[k + e]) / dt + kick * acc[e];
        MAT3_VEC(solve, x, sdot);
        MAT3_VEC(h, sdot, v);
        G.VEL_X[p] = v[0] / velocityToAfs;
        G.VEL_Y[p] = v[1] / velocityToAfs;
        G.VEL_Z[p] = v[2] / velocityToAfs;
    }
    for (size_t k = 0; k < 9; ++k) state.cellVelocity[k] = hdot[k];
}

void constantPressureStep(CellCore core) {
    checkSettings(core);
    const bool nose = core == CellCore::Nose;
    CoreState state = coreState(core);
    // The core continues its previous step only when this call follows it;
    // after another integrator, a state file or a change of the particles
    // it starts afresh from the present velocities. A step that follows
    // finds the forces of the present positions left by the step before and
    // takes the virial that step kept of them: a stress report between two
    // steps turns the stress sums into its own units in place. After a state
    // file the sums are those it brought back.
    const bool follows = G.ISTEP == state.lastStep + 1 && G.N_PARTICLES == state.lastN;
    if (!follows) GLOBAL_FORCES();
    if (!follows || state.virialStep != state.lastStep) virialTensor(state.virial);

    // "press" is in Mbar for every command that reads it; the cores work in
    // eV/A^3.
    const double p = G.TARGET_PRESS[0] / EV_PER_A3_IN_MBAR;
    const double wc = G.PRESS_CLAMP_TAU;
    const double dt = G.TIME_STEP * G.TIME_UNIT_SEC * 1e15;
    const double velocityToAfs = G.LENGTH_UNIT / 1e15 / G.TIME_UNIT_SEC;
    toCoreUnits(velocityToAfs);
    for (size_t k = 0; k < 9; ++k) state.cell[k] = G.LENGTH_UNIT * G.BOX_MATRIX[k];
    G.BOX_LX = G.BOX_LY = G.BOX_LZ = 1.0;

    const int step = follows ? G.ISTEP : 1;
    state.lastStep = G.ISTEP;
    state.lastN = G.N_PARTICLES;
    const double zetaBefore = follows ? G.NPT_ZETA_OLD : 0.0;  // zeta(t - dt)
    if (nose) {
        NPT(step, 1, G.N_PARTICLES, G.CP_FORCE.data(), state.virial.data(), p, G.TEMP_CLAMP_T, dt, G.CP_MASS.data(),
            G.TEMP_CLAMP_TAU, wc, G.CP_VEL.data(), G.CP_POS.data(), state.cellVelocity.data(), state.cell.data());
    } else {
        PARRINELLO_RAHMAN_STEP(step, 1, 0, G.N_PARTICLES, G.CP_FORCE.data(), state.virial.data(), p, dt, G.CP_MASS.data(),
                         wc, G.CP_VEL.data(), G.CP_POS.data(), state.cellVelocity.data(), state.cell.data());
    }
    // Thermostat rate at t + dt from zeta(t - dt), zeta(t), zeta(t + dt).
    const double zetaDot = nose ? (3.0 * G.NPT_ZETA - 4.0 * G.NPT_ZETA_OLD + zetaBefore) / (2.0 * dt) : 0.0;

    adoptCell(state.cell);
    positionsFromCore();
    // A cell that shrank below twice the cut-off would give wrong images.
    CHECKBOXSIZE();
    GLOBAL_FORCES();
    virialTensor(state.virial);
    state.virialStep = G.ISTEP;
    velocitiesAtNewTime(state, dt, zetaDot, velocityToAfs);
}

}  // namespace

void PARRINELLO() { constantPressureStep(CellCore::ParrinelloRahman); }

void NOSE_PARRINELLO() { constantPressureStep(CellCore::Nose); }

}  // namespace zuro
