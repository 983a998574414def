// Temperature and pressure clamps and the box change of change_size.
#include <cmath>
#include <filesystem>
#include <sstream>

#include "dynamics/clamps.h"
#include "dynamics/run.h"
#include "engine_fixture.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "output/volume_temperature.h"
#include "run_helpers.h"

using namespace zuro;
using runtest::command;
using runtest::exec;

namespace {

const double KB = 8.61732168e-5;

class ClampTest : public EngineTest {
protected:
    // n free argon atoms (no pair acts) in a periodic cube of edge L, with
    // Maxwell velocities at T kelvin and the run constants in place.
    void freeGas(int n, double L, double T) {
        std::vector<int> types(static_cast<size_t>(n), 1);
        std::vector<std::array<double, 3>> positions;
        for (int i = 0; i < n; ++i) positions.push_back({L * ((i * 7) % n) / n, L * ((i * 3) % n) / n, L * i / n});
        runtest::makeParticles(types, positions);
        for (const char* l : {"rx 1", "amx 1", "ux 1", "mass 39.948"}) exec(l);
        G.POTENTIAL_KIND = 14;
        G.BOX_LX = G.BOX_LY = G.BOX_LZ = L;
        G.TIME_STEP = 1.0;
        if (T > 0.0) exec("temp " + std::to_string(T));
        SET_UP_RUN();
    }

    // Mean of the diagonal of the kinetic pressure tensor in Mbar (units eV,
    // A, amu), the whole pressure of a gas without interactions.
    static double kineticPressure() {
        double sum = 0.0;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const size_t k = static_cast<size_t>(i);
            sum += PARTICLE_MASS(i) * (G.VEL_X[k] * G.VEL_X[k] + G.VEL_Y[k] * G.VEL_Y[k] + G.VEL_Z[k] * G.VEL_Z[k]);
        }
        return 1.602176634 * sum / (3.0 * BOX_VOLUME());
    }

    std::vector<double> velocities() const {
        std::vector<double> v;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const size_t k = static_cast<size_t>(i);
            v.insert(v.end(), {G.VEL_X[k], G.VEL_Y[k], G.VEL_Z[k]});
        }
        return v;
    }
};

std::vector<std::vector<double>> rowsOf(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // header
    for (; std::getline(in, line);) {
        std::istringstream l(line);
        std::vector<double> row;
        for (double v; l >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST_F(ClampTest, TemperatureClampStepsTowardsItsTarget) {
    freeGas(64, 100.0, 300.0);
    const double T0 = TEMP_VOL_TYP(0, 0);
    // A relaxation time of one step reaches the target at once.
    exec("clamp temp 500 1");
    CLAMP_TEMP();
    EXPECT_NEAR(TEMP_VOL_TYP(0, 0), 500.0, 1e-9);
    // At the target nothing changes.
    const auto before = velocities();
    CLAMP_TEMP();
    const auto after = velocities();
    for (size_t k = 0; k < before.size(); ++k) EXPECT_NEAR(after[k], before[k], 1e-15 * std::fabs(before[k]) + 1e-300);
    // With tau = 4 dt one call closes a quarter of the gap in T.
    exec("clamp temp " + std::to_string(T0) + " 4");
    CLAMP_TEMP();
    EXPECT_NEAR(TEMP_VOL_TYP(0, 0), 500.0 + (T0 - 500.0) / 4.0, 1e-9 * 500.0);
    // Switched off, it does nothing.
    exec("clamp temp off");
    const auto kept = velocities();
    CLAMP_TEMP();
    EXPECT_EQ(velocities(), kept);
}

TEST_F(ClampTest, TemperatureClampLeavesParticlesAtRestAndRefusesNoRelaxationTime) {
    freeGas(8, 100.0, 0.0);
    exec("clamp temp 300 10");
    CLAMP_TEMP();
    for (double v : velocities()) EXPECT_EQ(v, 0.0);
    // A relaxation time shorter than the step would close more than the
    // whole gap in one step.
    exec("clamp temp 0 0.5");
    EXPECT_EQ(fatalMessage([] { CLAMP_TEMP(); }),
              " ERROR in CLAMP_TEMP: the relaxation time 0.5 of clamp temp T tau is shorter than the time step 1 "
              "(dtime): a thermostat that closes more than the whole gap to T in one step overshoots it; give tau of "
              "at least one time step (some 100 steps hold T smoothly)");
    exec("clamp temp 300 0");
    EXPECT_EQ(fatalMessage([] { CLAMP_TEMP(); }),
              " ERROR in CLAMP_TEMP: relaxation time must be positive (clamp temp T tau)");
}

// 256 atoms of fcc argon, started at 20 K, with the clamp and the
// integrator given.
std::string argonWithClamp(const std::string& clamp, const std::string& integrator = "verlet_velocity") {
    return "rx 1\namx 1\nux 1\na=5.3\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
           "gen 3 3 3\na 0 0\n0 a 0\n0 0 a\nbox 4 4 4\nmass 39.948\npoten 1 1 lj\nlj_sigma 3.405 1 1\n"
           "u 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 2.5*3.405 1 1\ntemp 20\ndtime 0.2\nprint 10\nsave 0\n"
           "integrator " + integrator + "\n" + clamp + "\nrun 2000\nfinish\n";
}

// A Berendsen clamp whose relaxation time is shorter than the time step (the
// run dialog's old default 0.1 against a step of 0.2) overshoots its target
// every step; every integrator that takes it refuses it before the first
// step, naming the command.
TEST_F(ClampTest, ARelaxationTimeShorterThanTheStepIsRefusedBeforeTheFirstStep) {
    for (const char* integrator : {"verlet_velocity", "verlet", "gear"}) {
        SCOPED_TRACE(integrator);
        SET_DEFAULTS();
        std::filesystem::remove(dir_.file("PARAM.RES"));
        EXPECT_EQ(runScript(argonWithClamp("clamp temp 60 0.1", integrator)), 1);
        EXPECT_NE(file("error.txt").find(" ERROR in CLAMP_TEMP: the relaxation time 0.1 of clamp temp T tau is shorter "
                                         "than the time step 0.2 (dtime)"),
                  std::string::npos)
            << file("error.txt");
        EXPECT_LE(rowsOf(file("PARAM.RES")).size(), 1u);  // no step taken
    }
}

// No thermostat has a meaning below 0 K: such a target is refused at the
// command, whatever the integrator. 0 K itself is a quench where the
// thermostat can hold it (the Berendsen clamp, the friction thermostat,
// npt's Nose thermostat); beeman's Nose-Hoover thermostat divides by the
// target and refuses it before the first step.
TEST_F(ClampTest, ATargetBelowZeroKelvinIsRefusedAndZeroIsAQuench) {
    const auto script = [](const std::string& clamp, const std::string& integrator) {
        std::string s = argonWithClamp(clamp, integrator);
        s.replace(s.find("run 2000"), 8, "run 100");
        return s;
    };
    for (const char* integrator : {"verlet_velocity", "verlet", "beeman", "gear", "friction 0", "npt"}) {
        for (const char* target : {"-1", "-1e-9", "-(2)"}) {
            SCOPED_TRACE(std::string(integrator) + " " + target);
            SET_DEFAULTS();
            std::filesystem::remove(dir_.file("PARAM.RES"));
            EXPECT_EQ(runScript(script("clamp temp " + std::string(target) + " 10", integrator)), 1);
            EXPECT_EQ(errorText(),
                      " Error in CLAMP: the target temperature " + std::string(target) + " is below 0 K (clamp temp T tau)\n");
            EXPECT_FALSE(testsupport::fileExists(dir_.file("PARAM.RES")));
        }
    }
    std::filesystem::create_directory(dir_.file("pdb_v"));
    for (const char* integrator : {"verlet_velocity", "verlet", "gear", "friction 0"}) {
        SCOPED_TRACE(integrator);
        SET_DEFAULTS();
        ASSERT_EQ(runScript(script("clamp temp 0 10", integrator)), 0) << file("error.txt");
        const auto rows = rowsOf(file("PARAM.RES"));
        ASSERT_EQ(rows.size(), 11u);
        for (const auto& row : rows) EXPECT_GE(row[3], 0.0);
        EXPECT_LT(rows.back()[3], 0.3 * rows.front()[3]);
    }
    SET_DEFAULTS();
    EXPECT_EQ(runScript(script("clamp temp 0 10", "beeman")), 1);
    EXPECT_EQ(errorText(), " ERROR in CLAMP_TEMP: the Nose-Hoover thermostat of integrator beeman needs a target "
                           "temperature above 0 K (clamp temp T tau)\n");
}

TEST_F(ClampTest, BerendsenRunOfAnArgonCrystalHoldsItsTemperature) {
    // Clamped at 60 K.
    const std::string script = argonWithClamp("clamp temp 60 10");
    std::filesystem::create_directory(dir_.file("pdb_v"));
    ASSERT_EQ(runScript(script), 0) << file("error.txt");
    const auto rows = rowsOf(file("PARAM.RES"));
    ASSERT_EQ(rows.size(), 201u);
    double sum = 0.0;
    int count = 0;
    for (size_t r = 101; r < rows.size(); ++r, ++count) sum += rows[r][3];
    EXPECT_NEAR(sum / count, 60.0, 0.02 * 60.0);
}

TEST_F(ClampTest, PressureClampNeedsAPeriodicBoxAndARelaxationTime) {
    freeGas(8, 100.0, 100.0);
    exec("clamp pressb 1 100");
    G.BOX_LZ = 0.0;
    SET_PERIODIC_FLAGS();
    EXPECT_EQ(fatalMessage([] { CLAMP_PRESS(); }), " ERROR in CLAMP_PRESS: PBC must be in all directions");

    SET_DEFAULTS();
    freeGas(8, 100.0, 100.0);
    exec("clamp press 1");
    EXPECT_EQ(fatalMessage([] { CLAMP_PRESS(); }),
              " ERROR in CLAMP_PRESS: the pressure clamp needs a bulk modulus and a relaxation time "
              "(clamp pressb B tau)");

    // The same through a run of an open box.
    SET_DEFAULTS();
    std::filesystem::create_directory(dir_.file("pdb_v"));
    const std::string script =
        "rx 1\namx 1\nux 1\ngroup 2\n1 0 0 0\n1 5 0 0\ngen 0 0 0\n1 0 0\n0 1 0\n0 0 1\nmass 39.948\n"
        "poten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 8.5 1 1\n"
        "clamp pressb 1 100\ndtime 1\nrun 2\nfinish\n";
    EXPECT_EQ(runScript(script), 1);
    EXPECT_EQ(errorText(), " ERROR in CLAMP_PRESS: PBC must be in all directions\n");
}

TEST_F(ClampTest, PressureClampDeformsCellAndPositionsByTheCouplingMatrix) {
    freeGas(4, 20.0, 0.0);
    POS_X(2) = 3.0, POS_Y(2) = 4.0, POS_Z(2) = 5.0;
    exec("clamp pressb 2 50 orto");
    exec("press 0.01 0.02 0.03");
    // Stress sums (minus the pressure times the volume) for
    // P = diag(0.05, 0.01, 0.03) Mbar and Pxy = 0.004 Mbar.
    const double V = 8000.0, c = 1.602176634 / V;
    for (auto& s : G.STRESS_SUM) s[0] = 0.0;
    G.STRESS_SUM[0][0] = -0.05 / c;
    G.STRESS_SUM[1][0] = -0.01 / c;
    G.STRESS_SUM[2][0] = -0.03 / c;
    G.STRESS_SUM[3][0] = -0.004 / c;
    G.FRESH_START = false;
    CLAMP_PRESS();
    const double k = 1.0 / (2.0 * 50.0);
    const double mxx = 1.0 - (0.01 - 0.05) * k, myy = 1.0 - (0.02 - 0.01) * k, mzz = 1.0, mxy = 0.004 * k;
    EXPECT_NEAR(G.CELL_A[0], mxx * 20.0, 1e-12);
    EXPECT_NEAR(G.CELL_A[1], mxy * 20.0, 1e-12);  // sheared, "orto" or not
    EXPECT_NEAR(G.CELL_B[0], mxy * 20.0, 1e-12);
    EXPECT_NEAR(G.CELL_B[1], myy * 20.0, 1e-12);
    EXPECT_NEAR(G.CELL_C[2], mzz * 20.0, 1e-12);
    EXPECT_NEAR(POS_X(2), mxx * 3.0 + mxy * 4.0, 1e-12);
    EXPECT_NEAR(POS_Y(2), mxy * 3.0 + myy * 4.0, 1e-12);
    EXPECT_NEAR(POS_Z(2), 5.0, 1e-12);
    EXPECT_EQ(G.BOX_LX, 1.0);
    EXPECT_EQ(G.BOX_LY, 1.0);
    EXPECT_EQ(G.BOX_LZ, 1.0);
    EXPECT_DOUBLE_EQ(G.CELL_LEN_A, std::hypot(G.CELL_A[0], G.CELL_A[1], G.CELL_A[2]));
    EXPECT_DOUBLE_EQ(G.BOX_EDGE_NOW[0], G.CELL_LEN_A);
    EXPECT_EQ(G.BOX_EDGE0[0], 20.0);  // only a fresh start takes new references
    // The inverse follows the new cell: particle 2 keeps its fractional place.
    const double s = G.CELL_INV[0] * POS_X(2) + G.CELL_INV[1] * POS_Y(2) + G.CELL_INV[2] * POS_Z(2);
    EXPECT_NEAR(s, 0.15, 1e-12);
    EXPECT_NEAR(BOX_VOLUME(), mxx * myy * 8000.0 - mxy * mxy * 8000.0, 1e-9);
}

TEST_F(ClampTest, PressureClampOfAStretchedCrystalShrinksTheBox) {
    // fcc argon at a = 5.6 A is under tension; the clamp to zero pressure
    // shrinks it towards a = 5.26 A.
    const std::string script =
        "rx 1\namx 1\nux 1\na=5.6\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
        "gen 3 3 3\na 0 0\n0 a 0\n0 0 a\nbox 4 4 4\nmass 39.948\npoten 1 1 lj\nlj_sigma 3.405 1 1\n"
        "u 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 2.5*3.405 1 1\ntemp 5\ndtime 0.5\nprint 50\nsave 0\n"
        "stress on\nclamp pressb 0.03 20\npress 0 0 0\nrun 600\nfinish\n";
    std::filesystem::create_directory(dir_.file("pdb_v"));
    ASSERT_EQ(runScript(script), 0) << file("error.txt");
    const auto strains = rowsOf(file("STRESSB.RES"));
    ASSERT_FALSE(strains.empty());
    const auto& last = strains.back();
    ASSERT_EQ(last.size(), 7u);
    EXPECT_LT(last[1], -0.03);
    EXPECT_NEAR(last[1], last[2], 1e-3);
    EXPECT_NEAR(last[1], last[3], 1e-3);
    // The strains are measured from the box of the start, the first clamp
    // step included: the printed 6 digits of the last row are the cell's.
    const double edge = std::hypot(G.CELL_A[0], G.CELL_A[1], G.CELL_A[2]) * G.BOX_LX;
    EXPECT_NEAR(last[1], (edge - 4 * 5.6) / (4 * 5.6), 1e-5);
    const auto stress = rowsOf(file("STRESS.RES"));
    EXPECT_GT(stress[0][2], 0.001);                           // tension at the start
    EXPECT_LT(std::fabs(stress.back()[2]), stress[0][2] / 100);  // relaxed
}

// An argon crystal at rest squeezed along x (cells of 5.0 x 5.3 x 5.3 A)
// under the clamp towards zero pressure. Without "orto" the box scales alike
// along every direction: it keeps its right angles and its proportions
// (da/a = db/b = dc/c) and ends where the mean pressure is zero, the stress
// along x still below that along y and z. With "orto" each edge follows its
// own stress: the crystal ends cubic at the lattice constant of zero
// pressure, the minimum of its lattice energy.
TEST_F(ClampTest, PressureClampIsIsotropicUnlessOrto) {
    const double rc = 7.0;
    double lo = 5.0, hi = 5.5;  // golden section for the minimum
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    while (hi - lo > 1e-10) {
        const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        if (runtest::fccLatticeEnergy(x1, 0.0104, 3.405, rc) < runtest::fccLatticeEnergy(x2, 0.0104, 3.405, rc)) hi = x2;
        else lo = x1;
    }
    const double a0 = 0.5 * (lo + hi);
    for (const bool orto : {false, true}) {
        SCOPED_TRACE(orto ? "orto" : "isotropic");
        SET_DEFAULTS();
        const std::string script =
            "rx 1\namx 1\nux 1\ns=5.0\na=5.3\ngroup 4\n1 0 0 0\n1 s/2 a/2 0\n1 s/2 0 a/2\n1 0 a/2 a/2\n"
            "gen 2 2 2\ns 0 0\n0 a 0\n0 0 a\nbox 3 3 3\nmass 39.948\n" +
            runtest::argonLjScript("7") + "dtime 0.5\nprint 100\nsave 0\nstress on\ntstress on\nclamp pressb 0.03 20" +
            (orto ? " orto" : "") + "\npress 0\nrun 1500\nfinish\n";
        ASSERT_EQ(runScript(script), 0) << file("error.txt");
        const auto strains = rowsOf(file("STRESSB.RES"));
        const auto stress = rowsOf(file("STRESS.RES"));
        ASSERT_EQ(strains.size(), 15u);
        ASSERT_EQ(stress.size(), 16u);
        const auto& e = strains.back();
        const auto& last = stress.back();
        const double edge[3] = {std::hypot(G.CELL_A[0], G.CELL_A[1], G.CELL_A[2]),
                                std::hypot(G.CELL_B[0], G.CELL_B[1], G.CELL_B[2]),
                                std::hypot(G.CELL_C[0], G.CELL_C[1], G.CELL_C[2])};
        if (!orto) {
            EXPECT_GT(e[1], 1e-3);  // the mean pressure was a compression
            EXPECT_NEAR(e[2], e[1], 1e-6 * e[1]);
            EXPECT_NEAR(e[3], e[1], 1e-6 * e[1]);
            EXPECT_NEAR(edge[0] / 15.0, edge[1] / 15.9, 1e-14);
            EXPECT_NEAR(edge[2], edge[1], 1e-13);
            for (double shear : {G.CELL_A[1], G.CELL_A[2], G.CELL_B[0], G.CELL_B[2], G.CELL_C[0], G.CELL_C[1]})
                EXPECT_EQ(shear, 0.0);
            EXPECT_LT(std::fabs(last[2]), 1e-3 * std::fabs(stress[0][2]));
            EXPECT_LT(last[3], last[4] - 1e-4);  // still squeezed along x
            EXPECT_NEAR(last[4], last[5], 1e-8);
        } else {
            EXPECT_GT(e[1], e[2] + 0.05);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(edge[k] / 3.0, a0, 1e-4) << k;
            for (size_t c = 3; c < 9; ++c) EXPECT_LT(std::fabs(last[c]), 1e-3 * std::fabs(stress[0][3])) << c;
        }
    }
}

// "press" is a pressure, positive in compression, while the PRESS column of
// "STRESS.RES" is the mean stress, minus the pressure: every barostat brings
// that column to minus its target.
TEST_F(ClampTest, EveryBarostatBringsThePressColumnToMinusItsTarget) {
    const std::pair<const char*, const char*> barostats[] = {
        {"Berendsen", "clamp pressb 0.03 20\n"},
        {"nph", "integrator nph\nclamp pressb 0.03 100\n"},
        {"npt", "integrator npt\nclamp pressb 0.03 100\nclamp temp 5 50\n"},
    };
    for (const auto& [name, lines] : barostats) {
        SCOPED_TRACE(name);
        SET_DEFAULTS();
        const std::string script =
            "rx 1\namx 1\nux 1\na=5.3\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
            "gen 2 2 2\na 0 0\n0 a 0\n0 0 a\nbox 3 3 3\nmass 39.948\npoten 1 1 lj\nlj_sigma 3.405 1 1\n"
            "u 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 7 1 1\ntemp 5\ndtime 0.5\nprint 50\nsave 0\nstress on\n" +
            std::string(lines) + "press 0.001\nrun 2000\nfinish\n";
        ASSERT_EQ(runScript(script), 0) << file("error.txt");
        const auto rows = rowsOf(file("STRESS.RES"));
        ASSERT_EQ(rows.size(), 41u);
        double mean = 0.0;
        for (size_t k = 21; k < rows.size(); ++k) mean += rows[k][2] / 20.0;
        EXPECT_NEAR(mean, -0.001, 2e-4);
    }
}

TEST_F(ClampTest, HugoniotClampScalesTheBoxAxisByAxisAndSetsTheTemperature) {
    freeGas(64, 100.0, 300.0);
    exec("const_deform");
    exec("clamp press 1 10");
    exec("press 0 0 0");
    G.E_TOTAL0 = 0.03;  // eV per particle, no potential energy
    G.VOLUME0 = BOX_VOLUME();
    const std::vector<double> positions = G.POSITIONS;
    CLAMP_PRESS_DEFORMATION();
    // Zero targets scale no axis, but the velocities follow the Hugoniot
    // temperature (2/3) E0 / kB.
    EXPECT_EQ(G.POSITIONS, positions);
    EXPECT_EQ(G.BOX_LX, 100.0);
    const double TH = 2.0 / 3.0 * 0.03 / KB;
    EXPECT_NEAR(TEMP_VOL_TYP(0, 0), TH, 1e-9 * TH);
    EXPECT_NEAR(G.THERMAL_SPEED, std::sqrt(KB * TH), 1e-15);

    // The "press" form: an axis with a target moves by e = (P - P0)/(3 B n);
    // the isotropic clamp takes the mean over the axes it moves, here x
    // alone. Without interactions P is the kinetic pressure.
    exec("press 0.3 0 0");
    const double P = PRESSURE_TENSOR(BOX_VOLUME())[0];
    CLAMP_PRESS_DEFORMATION();
    const double e = (P - 0.3) / (3.0 * 1.0 * 10.0);
    EXPECT_NEAR(G.BOX_LX, 100.0 * (1.0 + e), 1e-12);
    EXPECT_EQ(G.BOX_LY, 100.0);
    EXPECT_NEAR(G.BOX_EDGE[0], 100.0 * (1.0 + e), 1e-12);
    EXPECT_NEAR(POS_X(2), positions[6] * (1.0 + e), 1e-12);
}

// A shock along c alone (targets 0, 0, Pz) moves c only, and holds Pzz at
// Pz whether the clamp is isotropic or not: an isotropic clamp that took the
// mean of the three diagonal pressures for c would hold that mean at Pz
// instead (a 0.3 Mbar shock of copper to V/V0 0.859 where the Hugoniot has
// 0.867). Targets on all three axes keep the mean of the three.
TEST_F(ClampTest, HugoniotClampOfAShockAlongCHoldsPzzWhateverTheIsotropy) {
    // A gas whose motion along z is twice as fast: Pzz = 4 Pxx = 4 Pyy.
    const auto gas = [&] {
        SET_DEFAULTS();
        freeGas(64, 100.0, 300.0);
        for (int i = 1; i <= G.N_PARTICLES; ++i) G.VEL_Z[static_cast<size_t>(i)] = 2.0 * G.VEL_X[static_cast<size_t>(i)];
        G.E_TOTAL0 = EKIN();
        G.VOLUME0 = BOX_VOLUME();
        exec("const_deform");
    };
    const auto diagonal = [] {
        const std::array<double, 9> P = PRESSURE_TENSOR(BOX_VOLUME());
        return std::array<double, 3>{P[0], P[4], P[8]};
    };
    for (const char* form : {"clamp pressb 1 10", "clamp press 1 10"}) {
        SCOPED_TRACE(form);
        double lengths[2][3];
        for (int orto = 0; orto < 2; ++orto) {
            gas();
            exec(std::string(form) + (orto ? " orto" : ""));
            const double pzz = diagonal()[2];
            exec("press 0 0 " + std::to_string(2.0 * pzz));
            CLAMP_PRESS_DEFORMATION();
            lengths[orto][0] = G.BOX_LX, lengths[orto][1] = G.BOX_LY, lengths[orto][2] = G.BOX_LZ;
        }
        EXPECT_EQ(lengths[0][0], 100.0);
        EXPECT_EQ(lengths[0][1], 100.0);
        EXPECT_LT(lengths[0][2], 100.0);  // Pzz below its target: c shrinks
        for (int a = 0; a < 3; ++a) EXPECT_EQ(lengths[0][a], lengths[1][a]) << a;
    }
    // Targets on every axis: the isotropic clamp scales all three by the mean.
    gas();
    exec("clamp pressb 1 10");
    const std::array<double, 3> p = diagonal();
    const double mean = (p[0] + p[1] + p[2]) / 3.0;
    exec("press 0.001 0.001 0.001");
    CLAMP_PRESS_DEFORMATION();
    const double s = std::cbrt(1.0 - (0.001 - mean) * G.TIME_STEP / (1.0 * 10.0));
    for (const double L : {G.BOX_LX, G.BOX_LY, G.BOX_LZ}) EXPECT_NEAR(L, 100.0 * s, 1e-12);
}

// Every pressure clamp holds the whole pressure, kinetic part included,
// whether or not "tstress" reports it: a gas without interactions at a
// target equal to its kinetic pressure keeps its volume (to second order in
// the coupling), where a clamp that saw no pressure would shrink it by some
// 3 k P0 = 3e-3.
TEST_F(ClampTest, PressureClampsHoldAGasAtItsKineticPressure) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        void (*clamp)();
    };
    const Case cases[] = {
        {"Berendsen", {"clamp pressb 0.01 1"}, CLAMP_PRESS},
        {"axis-wise, pressb", {"const_deform", "clamp pressb 0.01 1"}, CLAMP_PRESS_DEFORMATION},
        {"axis-wise, pressb orto", {"const_deform", "clamp pressb 0.01 1 orto"}, CLAMP_PRESS_DEFORMATION},
        {"axis-wise, press", {"const_deform", "clamp press 0.01 1"}, CLAMP_PRESS_DEFORMATION},
    };
    for (const Case& c : cases) {
        for (const char* tstress : {"tstress off", "tstress on"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + tstress);
            SET_DEFAULTS();
            freeGas(64, 100.0, 300.0);
            for (const auto& l : c.lines) exec(l);
            exec(tstress);
            const double P = kineticPressure();  // 2.6e-6 Mbar
            std::ostringstream press;
            press.precision(17);
            press << "press " << P;
            exec(press.str());
            // k P0 = dt P0 / (B tau) = 1e-3
            G.TIME_STEP = 1e-3 * 0.01 / P;
            G.E_TOTAL0 = EKIN();
            G.VOLUME0 = BOX_VOLUME();
            G.FRESH_START = false;
            for (auto& s : G.STRESS_SUM) s[0] = 0.0;
            const double V0 = BOX_VOLUME();
            c.clamp();
            EXPECT_NEAR(BOX_VOLUME() / V0, 1.0, 1e-5);
        }
    }
}

TEST_F(ClampTest, HugoniotClampStaysFiniteOnDegenerateSteps) {
    freeGas(8, 100.0, 300.0);
    exec("const_deform");
    // A base below zero under the cube root: that axis keeps its size.
    exec("clamp pressb 1 1");
    exec("press 1e6 1e6 1e6");
    G.TIME_STEP = 10.0;
    G.E_TOTAL0 = 0.03;
    G.VOLUME0 = BOX_VOLUME();
    CLAMP_PRESS_DEFORMATION();
    EXPECT_EQ(G.BOX_LX, 100.0);
    for (double v : velocities()) EXPECT_TRUE(std::isfinite(v));
    // Particles at rest: nothing to scale, nothing turns into NaN.
    for (auto* v : {&G.VEL_X, &G.VEL_Y, &G.VEL_Z}) std::fill(v->begin(), v->end(), 0.0);
    exec("press 0 0 0");
    CLAMP_PRESS_DEFORMATION();
    for (double v : velocities()) EXPECT_EQ(v, 0.0);
    // A "press" clamp relaxing over 0 steps is refused.
    exec("clamp press 1 0");
    EXPECT_EQ(fatalMessage([] { CLAMP_PRESS_DEFORMATION(); }),
              " ERROR in CLAMP_PRESS2: the pressure clamp needs a bulk modulus and a relaxation in steps "
              "(clamp press B n)");
}

TEST_F(ClampTest, ChangeSizeScalesBoxAndMarksTheNeighbourList) {
    freeGas(4, 50.0, 0.0);
    G.LIST_ON = true;
    for (auto* d : {&G.LIST_DISP_X, &G.LIST_DISP_Y, &G.LIST_DISP_Z}) d->assign(5, 0.0);
    exec("change_size 1 1 1 3");
    const std::vector<double> positions = G.POSITIONS;
    CHANGE_BOX_SIZE();
    EXPECT_EQ(G.POSITIONS, positions);
    EXPECT_EQ(G.LIST_DISP_X[3], 999999986991104.0);
    EXPECT_EQ(G.LIST_DISP_Z[1], 999999986991104.0);
    exec("change_size 1.1 0.9 1 3");
    CHANGE_BOX_SIZE();
    EXPECT_NEAR(G.BOX_LX, 55.0, 1e-12);
    EXPECT_NEAR(G.BOX_LY, 45.0, 1e-12);
    EXPECT_NEAR(G.BOX_EDGE[1], 45.0, 1e-12);
    EXPECT_NEAR(POS_X(2), positions[6] * 1.1, 1e-12);
    EXPECT_NEAR(POS_Y(2), positions[7] * 0.9, 1e-12);
}
