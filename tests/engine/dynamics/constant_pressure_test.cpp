// Variable-cell dynamics: the barostat of "nph" and "npt" brings a
// Lennard-Jones crystal to the set pressure, the extended system conserves
// its energy, and the drivers refuse what they cannot integrate.
#include <cmath>
#include <cstdio>
#include <numeric>
#include <sstream>

#include "dynamics/cell_matrix.h"
#include "dynamics/clamps.h"
#include "dynamics/constant_pressure.h"
#include "dynamics/run.h"
#include "engine_fixture.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/forces.h"
#include "output/volume_temperature.h"
#include "run_helpers.h"

using namespace zuro;
using runtest::exec;

namespace {

constexpr double MBAR_PER_EV_A3 = 1.602176634;

class ConstantPressureTest : public EngineTest {
protected:
    // An fcc argon crystal of 4 n^3 atoms with lattice constant a (A) in a
    // periodic cube, velocities for T kelvin, the run set up.
    void crystal(int n, double a, double T, bool smooth = false) {
        runtest::fccCrystal(n, a);
        runtest::argonPotential();
        exec("rc 2.2*3.405 1 1");
        // An argon-like Morse pair whose energy and force go smoothly to 0
        // at the cut-off, for energy balances.
        if (smooth) {
            for (const auto& l : runtest::linesOf(runtest::ARGON_MORSE_SCRIPT)) exec(l);
        }
        G.TIME_STEP = 0.2;  // about 2 fs
        G.PRINT_PERIOD = 0;
        G.SAVE_PERIOD = 0;
        exec("temp " + std::to_string(T));
    }

    // Four argon atoms out of each other's reach in a periodic cube of 40 A.
    void freeAtoms() {
        runtest::makeParticles({1, 1, 1, 1}, {{{1, 1, 1}, {21, 1, 1}, {1, 21, 1}, {21, 21, 21}}});
        runtest::argonPotential();
        exec("rc 5 1 1");
        exec("box 40 40 40");
        G.TIME_STEP = 0.2;
        G.PRINT_PERIOD = 0;
        G.SAVE_PERIOD = 0;
    }

    // Set-up as a run does it, without steps.
    void startRun() {
        G.ISTEP_END = 0;
        SET_UP_RUN();
        RUN_TIME_STEPS();
        G.ISTEP = 1;
    }

    // One step of the time-step loop for integrator `type`.
    void step(int type) {
        RETURN_INTO_BOX();
        if (type == 5) PARRINELLO();
        else NOSE_PARRINELLO();
        G.ISTEP += 1;
        G.SIM_TIME += G.TIME_STEP;
    }

    // A pressure in eV/A^3 as the operand of "press" (Mbar), all digits.
    static std::string mbar(double p) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", p * MBAR_PER_EV_A3);
        return text;
    }

    double cellVolume() const {
        double h[9];
        for (int k = 0; k < 9; ++k) h[k] = G.BOX_MATRIX[static_cast<size_t>(k)];
        return VOLCEL(h);
    }

    // Instantaneous pressure in eV/A^3 at the present positions and cell.
    double pressure() {
        GLOBAL_FORCES();
        const auto P = PRESSURE_TENSOR(BOX_VOLUME());
        return (P[0] + P[4] + P[8]) / 3.0 / MBAR_PER_EV_A3;
    }
};

}  // namespace

TEST_F(ConstantPressureTest, BarostatBringsTheCrystalToTheSetPressure) {
    // A compressed crystal at 40 K: far above the set pressure at the start.
    const double target = 2.0e-4;  // eV/A^3, about 0.3 kbar
    crystal(3, 5.2, 40.0);
    exec("press " + mbar(target));
    exec("clamp pressb 1 3000");
    exec("integrator nph");
    startRun();
    const double p0 = pressure();
    const double v0 = cellVolume();
    EXPECT_GT(p0, 5.0 * target);

    double sumP = 0.0, sumV = 0.0;
    int samples = 0;
    for (int k = 0; k < 1500; ++k) {
        step(5);
        if (k >= 300) {
            sumP += pressure();
            sumV += cellVolume();
            ++samples;
        }
    }
    const double meanP = sumP / samples, meanV = sumV / samples;
    // The cell expands and oscillates about the volume where the internal
    // pressure meets the set one.
    EXPECT_NEAR(meanP, target, 0.05 * (p0 - target)) << p0 << " " << meanP;
    EXPECT_GT(meanV, v0 * 1.02);
    // The cell stays nearly cubic: only thermal fluctuations of the small
    // crystal shear it.
    EXPECT_NEAR(G.CELL_A[1], 0.0, 0.01 * G.CELL_LEN_A);
    EXPECT_NEAR(G.CELL_LEN_A, G.CELL_LEN_B, 0.02 * G.CELL_LEN_A);
    // The box lengths are 1 and the cell vectors carry the edges.
    EXPECT_EQ(G.BOX_LX, 1.0);
    EXPECT_NEAR(G.CELL_LEN_A * G.CELL_LEN_B * G.CELL_LEN_C, cellVolume(), 1e-3 * cellVolume());
    double s[3] = {G.CELL_INV[0] * G.CELL_A[0] + G.CELL_INV[1] * G.CELL_A[1] + G.CELL_INV[2] * G.CELL_A[2],
                   G.CELL_INV[3] * G.CELL_A[0] + G.CELL_INV[4] * G.CELL_A[1] + G.CELL_INV[5] * G.CELL_A[2], 0.0};
    EXPECT_NEAR(s[0], 1.0, 1e-12);
    EXPECT_NEAR(s[1], 0.0, 1e-12);
}

TEST_F(ConstantPressureTest, ExtendedSystemOfNptConservesItsEnergy) {
    // Energy of particles, cell and thermostat in eV per atom, from the state
    // the engine holds after each step: kinetic + potential + P V
    // + W/2 e^(-2 zeta) |hdot|^2 + Q/2 zetadot^2 + g kT zeta.
    const double target = 1.0e-4, T = 60.0, Q = 2.0e5, W = 3000.0;
    crystal(3, 5.3, 120.0, true);
    exec("press " + mbar(target));
    exec("clamp pressb 1 " + std::to_string(W));
    exec("clamp temp " + std::to_string(T) + " " + std::to_string(Q));
    exec("integrator npt");
    startRun();
    const int n = G.N_PARTICLES;
    const double dt = G.TIME_STEP * G.TIME_UNIT_SEC * 1e15;
    const double gkT = (3.0 * n - 3.0) * G.BOLTZMANN_EV * T;

    std::vector<double> energy, kinetic;
    double tempSum = 0.0;
    for (int k = 0; k < 2000; ++k) {
        const double zetaBefore = G.NPT_ZETA_OLD;  // zeta(t - dt) of the step to come
        step(6);
        double h[9];
        for (int e = 0; e < 9; ++e) h[e] = G.BOX_MATRIX[static_cast<size_t>(e)] * G.LENGTH_UNIT;
        const double K = EKIN() * n * G.ENERGY_UNIT, U = EPOT() * n * G.ENERGY_UNIT;
        const double zeta = G.NPT_ZETA;
        const double zetaDot = (3.0 * zeta - 4.0 * G.NPT_ZETA_OLD + zetaBefore) / (2.0 * dt);
        double cellKinetic = 0.0;
        for (double hd : G.NPT_CELL_VEL) cellKinetic += hd * hd;
        cellKinetic *= 0.5 * W * std::exp(-2.0 * zeta);
        energy.push_back((K + U + target * VOLCEL(h) + cellKinetic + 0.5 * Q * zetaDot * zetaDot + gkT * zeta) / n);
        kinetic.push_back(K / n);
        if (k >= 1000) tempSum += TEMP_VOL_TYP(0, 0);
    }
    const auto [kMin, kMax] = std::minmax_element(kinetic.begin(), kinetic.end());
    double drift = 0.0;
    for (double e : energy) drift = std::max(drift, std::fabs(e - energy.front()));
    // The particles exchange 1e-2 eV per atom with the cell and the
    // thermostat; the extended energy stays put as well as velocity Verlet
    // keeps the energy of this crystal at this time step (1e-6 eV per atom).
    EXPECT_GT(*kMax - *kMin, 1e-2);
    EXPECT_LT(drift, 3e-6) << drift << " " << (*kMax - *kMin);
    // The thermostat has drawn the start temperature of 120 K towards 60 K.
    EXPECT_NEAR(tempSum / 1000.0, T, 0.15 * T);
}

TEST_F(ConstantPressureTest, ThermostatHoldsTheKineticEnergyOfItsTemperature) {
    // Four free argon atoms (no pair within the cut-off) in a cell too heavy
    // to move, with no momentum: a kinetic energy of exactly (3N - 3) kT / 2
    // in the engine's own units is the thermostat's target, and the
    // velocities stay as they are; at half that temperature the thermostat
    // slows them down.
    for (const double share : {1.0, 0.5}) {
        SET_DEFAULTS();
        freeAtoms();
        const double v[4][3] = {{0.002, 0.001, 0}, {-0.002, 0, 0.001}, {0.001, -0.001, 0}, {-0.001, 0, -0.001}};
        for (size_t i = 1; i <= 4; ++i) {
            G.VEL_X[i] = v[i - 1][0];
            G.VEL_Y[i] = v[i - 1][1];
            G.VEL_Z[i] = v[i - 1][2];
        }
        startRun();
        const double kinetic = EKIN() * 4 * G.ENERGY_UNIT;
        const double T = share * 2.0 * kinetic / (9.0 * G.BOLTZMANN_EV);
        exec("press 0");
        exec("clamp pressb 1 1e15");
        exec("clamp temp " + std::to_string(T) + " 1000");
        G.TEMP_CLAMP_T = T;  // all the digits
        exec("integrator npt");
        for (int k = 0; k < 50; ++k) step(6);
        const double ratio = G.VEL_X[1] / v[0][0];
        if (share == 1.0) {
            EXPECT_NEAR(ratio, 1.0, 1e-9);
            EXPECT_NEAR(G.VEL_Z[4] / v[3][2], 1.0, 1e-9);
        } else {
            EXPECT_LT(ratio, 0.999);
        }
        // Free flight between, whatever the thermostat does to the speed.
        EXPECT_NEAR(G.VEL_Y[1] / G.VEL_X[1], 0.5, 1e-12);
    }
}

// The Nose thermostat of g = 3N - 3 degrees of freedom oscillates with
// omega^2 = 2 g k T / Q, and its step follows it only for omega dt below 2:
// a mass of 1e-300 took a crystal held at 30 K to 0 K. A mass below
// 2 g k T dt^2 (omega dt above 1) is refused before the first step; one
// above it holds the temperature, which PARAM.RES and TEMP_VOL_TYP give over
// 3N degrees of freedom: (N - 1)/N of the target.
TEST_F(ConstantPressureTest, ThermostatTooLightToHoldATemperatureIsRefused) {
    const double T = 30.0;
    for (const double share : {1e-300, 0.9, 1.1, 50.0}) {
        SCOPED_TRACE(share);
        SET_DEFAULTS();
        crystal(3, 5.3, T);
        exec("press 0");
        exec("clamp pressb 1 3000");
        exec("integrator npt");
        startRun();
        const int n = G.N_PARTICLES;
        const double dt = G.TIME_STEP * G.TIME_UNIT_SEC * 1e15;
        const double least = 2.0 * (3.0 * n - 3.0) * G.BOLTZMANN_EV * T * dt * dt;
        exec("clamp temp 30 1");
        G.TEMP_CLAMP_TAU = share * least;
        if (share < 1.0) {
            const std::string message = fatalMessage([&] { step(6); });
            EXPECT_EQ(message.rfind(" ERROR in npt: the thermostat mass ", 0), 0u) << message;
            EXPECT_NE(message.find("cannot hold 30 K"), std::string::npos) << message;
            continue;
        }
        double sum = 0.0;
        for (int k = 0; k < 1500; ++k) {
            step(6);
            if (k >= 500) sum += TEMP_VOL_TYP(0, 0);
        }
        if (share > 10.0) {
            EXPECT_NEAR(sum / 1000.0, T * (n - 1.0) / n, 0.1 * T);
        }
    }
}

TEST_F(ConstantPressureTest, PressIsReadInMbarLikeThePressureClamps) {
    // Four atoms at rest and out of each other's reach: no kinetic and no
    // configurational pressure, so the first step moves each edge of the
    // cube by -V dt^2 p / (W L), p in eV/A^3.
    for (const int type : {5, 6}) {
        SCOPED_TRACE(type);
        SET_DEFAULTS();
        freeAtoms();
        startRun();
        exec("press 0.01");
        exec("clamp pressb 1 4000");
        exec("clamp temp 0 1000");  // no kinetic energy to aim at: the thermostat rests
        exec(type == 5 ? "integrator nph" : "integrator npt");
        step(type);
        const double dt = G.TIME_STEP * G.TIME_UNIT_SEC * 1e15, p = 0.01 / MBAR_PER_EV_A3;
        const double expected = 40.0 - 64000.0 * dt * dt * p / (4000.0 * 40.0);
        EXPECT_NEAR(G.BOX_MATRIX[0], expected, 1e-9);
        EXPECT_NEAR(G.BOX_MATRIX[8], expected, 1e-9);
        EXPECT_LT(G.BOX_MATRIX[0], 39.99);
    }
}

TEST_F(ConstantPressureTest, DriversRefuseWhatTheyCannotIntegrate) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool openBox;
        const char* message;
    };
    const Case cases[] = {
        {"open box", {"integrator nph", "clamp pressb 1 3000"}, true, " ERROR in nph: PBC must be in all directions"},
        {"no cell mass", {"integrator nph"}, false, " ERROR in nph: the cell mass is not set (clamp pressb B mass)"},
        {"clamp switched off", {"integrator npt", "clamp pressb 1 3000", "clamp pressb off", "clamp temp 50 100"}, false,
         " ERROR in npt: the cell mass is not set (clamp pressb B mass)"},
        {"no thermostat mass", {"integrator npt", "clamp pressb 1 3000"}, false,
         " ERROR in npt: the thermostat mass is not set (clamp temp T mass)"},
    };
    for (const Case& c : cases) {
        SET_DEFAULTS();
        crystal(3, 5.3, 20.0);
        if (c.openBox) G.BOX_LX = 0.0;
        for (const auto& l : c.lines) exec(l);
        EXPECT_EQ(fatalMessage([] { exec("run 2"); }), c.message) << c.name;
    }
}

TEST_F(ConstantPressureTest, MoreParticlesThanTheCoresHoldStopTheRun) {
    // 2048 particles: one more shell of cells than the cores take.
    crystal(8, 5.3, 20.0);
    exec("integrator npt");
    exec("clamp pressb 1 3000");
    exec("clamp temp 20 100");
    EXPECT_EQ(fatalMessage([] { exec("run 1"); }),
              " chkdim: ERROR: In npr, dimension nmax =    2000. It must be at least     2048");
}

TEST_F(ConstantPressureTest, CoreStepsWithoutParticlesAndWithWrappedParticles) {
    // No particles: the cell still moves under -W/V - p from rest.
    const double w[9] = {0.3, 0, 0, 0, 0.2, 0, 0, 0, 0.1};
    double h[9] = {10, 0, 0, 0, 10, 0, 0, 0, 10}, hdot[9] = {};
    PARRINELLO_RAHMAN_STEP(1, 1, 0, 0, nullptr, w, 0.0, 2.0, nullptr, 50.0, nullptr, nullptr, hdot, h);
    const double V = 1000.0, c = V * 4.0 / 50.0;
    EXPECT_DOUBLE_EQ(h[0], 10.0 + c * (-0.3 / V) / 10.0);
    EXPECT_DOUBLE_EQ(h[8], 10.0 + c * (-0.1 / V) / 10.0);
    EXPECT_EQ(h[1], 0.0);
    EXPECT_EQ(fatalMessage([&] { PARRINELLO_RAHMAN_STEP(2, 3, 0, 0, nullptr, w, 0.0, 2.0, nullptr, 50.0, nullptr, nullptr, hdot, h); }),
              " pr: Wrong iunit option;  must be 1 or 2");

    // One free particle in a rigid cell crosses the face at x = 10 and is
    // wrapped back between two steps: its velocity does not jump.
    for (int core = 0; core < 2; ++core) {
        SET_DEFAULTS();
        double cell[9] = {10, 0, 0, 0, 10, 0, 0, 0, 10}, cellVel[9] = {};
        double r[3] = {9.9, 5.0, 5.0}, v[3] = {0.05, 0.01, 0.0};
        const double f[3] = {0, 0, 0}, m[1] = {40.0}, zero[9] = {};
        for (int istep = 1; istep <= 6; ++istep) {
            if (core == 0) PARRINELLO_RAHMAN_STEP(istep, 1, 0, 1, f, zero, 0.0, 1.0, m, 1e30, v, r, cellVel, cell);
            else NPT(istep, 1, 1, f, zero, 0.0, 0.0, 1.0, m, 1e30, 1e30, v, r, cellVel, cell);
            if (r[0] >= 10.0) r[0] -= 10.0;
            EXPECT_NEAR(v[0], 0.05, 1e-12) << core << " " << istep;
            EXPECT_NEAR(v[1], 0.01, 1e-12);
        }
        EXPECT_NEAR(r[0], 9.9 + 6 * 0.05 - 10.0, 1e-12);
    }
}

TEST_F(ConstantPressureTest, ScriptRunsNptAndNphOneAfterTheOther) {
    const int status = runScript(runtest::fccArgonScript("5.2", 2, runtest::argonLjScript("2.2*3.405")) +
                                 "temp 40\ndtime 0.2\nprint 50\nsave 0\npress 0\nclamp pressb 1 3000\n"
                                 "clamp temp 40 20000\nintegrator npt\nrun 300\nintegrator nph\nrun 200\nfinish\n");
    EXPECT_EQ(status, 0) << file("error.txt");
    // Header, first report, one row every 50 steps.
    EXPECT_EQ(runtest::linesOf(file("PARAM.RES")).size(), 2u + 10u);
    EXPECT_EQ(file("out_xyz.txt").substr(0, 10), "         0");  // the end marker
    // The compressed crystal has expanded; the box lengths are 1 and the
    // cell vectors carry the edges.
    EXPECT_EQ(G.BOX_LX, 1.0);
    EXPECT_GT(G.CELL_LEN_A, 3 * 5.2 * 1.005);
    EXPECT_EQ(G.ISTEP, 501);
}

TEST_F(ConstantPressureTest, CellGivenWithItsAxesInAnotherOrderRunsAlike) {
    // The same cube, once with its edges as a, b, c and once as c, a, b: the
    // particles, velocities and forces are the same, so is the run.
    const std::string start = runtest::fccArgonScript("5.2", 2, runtest::argonLjScript("7.0"));
    const std::string rest = "temp 40\ndtime 0.2\nprint 10\nsave 0\npress 0\nclamp pressb 1 3000\n"
                             "clamp temp 40 20000\nintegrator npt\nrun 100\nintegrator nph\nrun 100\nfinish\n";
    // Time, total and potential energy, temperature (the drift columns hold
    // rounding noise only).
    ASSERT_EQ(runScript(start + rest), 0) << file("error.txt");
    const auto rows = paramColumns(0, 3);
    const double volume = cellVolume();
    ASSERT_EQ(runScript(start + "vec_a 0 a 0\nvec_b 0 0 a\nvec_c a 0 0\n" + rest), 0) << file("error.txt");
    EXPECT_EQ(paramColumns(0, 3), rows);
    EXPECT_EQ(rows[0].size(), 21u);
    EXPECT_NEAR(cellVolume(), volume, 1e-9 * volume);
    EXPECT_GT(volume, 1.01 * std::pow(3 * 5.2, 3));  // the compressed crystal has expanded
    // The cell keeps its order: its first vector is still along y.
    EXPECT_GT(G.CELL_A[1], 0.99 * G.CELL_LEN_A);
}

TEST_F(ConstantPressureTest, WithAHeavyCellAndThermostatNptIsVelocityVerlet) {
    // Barostat and thermostat masses of 1e15 leave the cell and the particles
    // to themselves: every report row is the one of velocity Verlet, whose
    // total energy is constant.
    const std::string crystal = runtest::fccArgonScript("5.3", 2, runtest::argonLjScript("7.0")) +
                                "temp 50\ndtime 0.2\nprint 1\nsave 0\npress 0\n";
    ASSERT_EQ(runScript(crystal + "run 50\nfinish\n"), 0) << file("error.txt");
    const auto verlet = paramColumns(1, 3);  // total, potential, T
    ASSERT_EQ(verlet[0].size(), 51u);
    ASSERT_EQ(runScript(crystal + "clamp pressb 1 1e15\nclamp temp 50 1e15\nintegrator npt\nrun 50\nfinish\n"), 0)
        << file("error.txt");
    const auto npt = paramColumns(1, 3);
    ASSERT_EQ(npt[0].size(), 51u);
    for (size_t c = 0; c < 3; ++c) {
        for (size_t k = 0; k < npt[c].size(); ++k) {
            EXPECT_NEAR(npt[c][k], verlet[c][k], 2e-6 * std::fabs(verlet[c][k])) << c << " " << k;
        }
    }
    // The temperature falls by some 10 K as the lattice takes up energy,
    // while the total stays within a few 1e-7 eV per atom.
    EXPECT_LT(npt[2].back(), npt[2].front() - 3.0);
    for (double e : npt[0]) EXPECT_NEAR(e, npt[0].front(), 5e-7);
}

TEST_F(ConstantPressureTest, NptHoldsTheSetPressureOfALiquidWhateverTheReports) {
    // 500 atoms of Lennard-Jones argon at 181 K and 1677 bar, a dense fluid,
    // with a stress report (kinetic part included) every other step: the
    // reports between two steps must not change what the next step sees.
    // Nothing holds the shape of a fluid's cell: over 20 ps its edges drift
    // by up to a third, so the cell is five lattice cells wide, not four,
    // to keep every width above two cut-offs.
    // Over the last 15 ps of 20 the mean pressure scatters by some 10 bar
    // and the mean volume by some 0.12 A^3 per atom; LAMMPS ("fix npt iso",
    // 300 ps) gives 49.29 +- 0.04 A^3 per atom.
    const int status = runScript(runtest::fccArgonScript("5.8191", 4, runtest::argonLjScript("8.5")) +
                                 "temp 181\ndtime 0.5\nprint 2\nsave 0\nstress on\ntstress on\npress 1.677e-3\n"
                                 "clamp pressb 0.01 20000\nclamp temp 181 50000\nintegrator npt\nrun 4000\nfinish\n");
    ASSERT_EQ(status, 0) << file("error.txt");
    // Rows: time, start volume / volume, mean stress (minus the pressure, Mbar), ...
    const double startVolume = std::pow(5 * 5.8191, 3) / 500.0;
    double bar = 0.0, volume = 0.0;
    int rows = 0;
    std::istringstream text(file("STRESS.RES"));
    std::string line;
    std::getline(text, line);
    for (int k = 0; std::getline(text, line); ++k) {
        if (k < 501) continue;  // the crystal melts and the cell settles
        std::istringstream fields(line);
        double time = 0.0, ratio = 0.0, stress = 0.0;
        fields >> time >> ratio >> stress;
        bar -= stress * 1e6;
        volume += startVolume / ratio;
        ++rows;
    }
    ASSERT_EQ(rows, 1500);
    EXPECT_NEAR(bar / rows, 1677.0, 40.0);
    EXPECT_NEAR(volume / rows, 49.29, 0.38);
}
