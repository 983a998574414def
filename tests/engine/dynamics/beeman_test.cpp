#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crystal_fixture.h"
#include "dynamics/beeman.h"
#include "dynamics/gear.h"
#include "dynamics/run.h"
#include "output/volume_temperature.h"

using namespace zuro;

namespace {

std::vector<double> positions() {
    return std::vector<double>(G.POSITIONS.begin() + 3, G.POSITIONS.begin() + 3 * (G.N_PARTICLES + 1));
}

class BeemanTest : public CrystalTest {
protected:
    // Particles far apart (no pair within the cut-off), two of each type
    // with opposite velocities, so that each type has no drift. Speeds are
    // `speed[t]` along x.
    void freeParticles(double speed1, double speed2) {
        runtest::makeParticles({1, 1, 2, 2}, {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}, {0, 0, 50}});
        runtest::setUnits(1.0, 1.0, 1.0);
        G.TYPE_MASS[1] = 40.0;
        G.TYPE_MASS[2] = 20.0;
        G.POTENTIAL_KIND = KIND_LJ;
        G.N_TYPES = 2;
        G.TIME_STEP = 0.5;
        G.PRINT_PERIOD = 0;
        G.SAVE_PERIOD = 0;
        G.VEL_X[1] = speed1;
        G.VEL_X[2] = -speed1;
        G.VEL_X[3] = speed2;
        G.VEL_X[4] = -speed2;
        G.ISTEP_END = 0;
        SET_UP_RUN();
        RUN_TIME_STEPS();
    }

    // Positions after `steps` steps of the crystal at 10 K.
    std::vector<double> trajectoryEnd(void (*integrator)(), int steps, double dt = 0.2) {
        SET_DEFAULTS();
        crystal(10.0, dt);
        for (int k = 0; k < steps; ++k) step(integrator);
        return positions();
    }
};

}  // namespace

TEST_F(BeemanTest, EnergyIsConservedToSecondOrder) {
    const double coarse = energyError(BEEMAN_INTEGRATOR, 0.4, 100);
    const double fine = energyError(BEEMAN_INTEGRATOR, 0.2, 200);
    EXPECT_NEAR(coarse / fine, 4.0, 0.5) << coarse << " " << fine;
    // The kinetic energy of the crystal is about 0.3 eV.
    EXPECT_LT(fine, 2e-5);
}

TEST_F(BeemanTest, ThermostatDampsHotTypesAndDrivesColdOnes) {
    // The target lies between the two types' temperatures.
    freeParticles(0.02, 0.005);
    const double hot = TEMP_VOL_TYP(0, 1), cold = TEMP_VOL_TYP(0, 2);
    ASSERT_GT(hot, cold);
    runtest::exec("clamp temp " + std::to_string(0.5 * (hot + cold)) + " 20");
    for (int k = 0; k < 20; ++k) step(BEEMAN_INTEGRATOR);
    EXPECT_LT(TEMP_VOL_TYP(0, 1), hot);
    EXPECT_GT(TEMP_VOL_TYP(0, 2), cold);
    EXPECT_GT(G.BEEMAN_ZETA[1], 0.0);
    EXPECT_LT(G.BEEMAN_ZETA[2], 0.0);
    // Each type keeps its zero drift and its direction.
    EXPECT_NEAR(G.VEL_X[1] + G.VEL_X[2], 0.0, 1e-15);
    EXPECT_GT(G.VEL_X[1], 0.0);
    EXPECT_EQ(G.VEL_Y[1], 0.0);
}

TEST_F(BeemanTest, ThermostatAtItsTargetOrWithoutTypesIsPlainBeeman) {
    freeParticles(0.02, 0.02 * std::sqrt(2.0));
    for (int k = 0; k < 10; ++k) step(BEEMAN_INTEGRATOR);
    const std::vector<double> plain = positions();
    const double v = G.VEL_X[3];
    // Free particles keep their speed, and VEL_PRED is not touched.
    EXPECT_EQ(v, 0.02 * std::sqrt(2.0));
    EXPECT_EQ(G.VEL_PRED_X[1], 0.0);

    SET_DEFAULTS();
    freeParticles(0.02, 0.02 * std::sqrt(2.0));
    ASSERT_DOUBLE_EQ(TEMP_VOL_TYP(0, 1), TEMP_VOL_TYP(0, 2));
    G.TEMP_CLAMP_ON = true;
    G.TEMP_CLAMP_T = TEMP_VOL_TYP(0, 1);
    G.TEMP_CLAMP_TAU = 5.0;
    for (int k = 0; k < 10; ++k) step(BEEMAN_INTEGRATOR);
    EXPECT_EQ(positions(), plain);
    EXPECT_EQ(G.BEEMAN_ZETA[1], 0.0);

    // No "temp" command: no type is thermostatted, whatever the target.
    SET_DEFAULTS();
    freeParticles(0.02, 0.02 * std::sqrt(2.0));
    G.N_TYPES = 0;
    G.TEMP_CLAMP_ON = true;
    G.TEMP_CLAMP_T = 1e4;
    G.TEMP_CLAMP_TAU = 5.0;
    for (int k = 0; k < 10; ++k) step(BEEMAN_INTEGRATOR);
    EXPECT_EQ(positions(), plain);
}

TEST_F(BeemanTest, ThermostatNeedsATimeConstant) {
    freeParticles(0.02, 0.01);
    G.TEMP_CLAMP_ON = true;
    G.TEMP_CLAMP_T = 300.0;
    EXPECT_EQ(fatalMessage([] { BEEMAN_INTEGRATOR(); }),
              " ERROR in CLAMP_TEMP: relaxation time must be positive (clamp temp T tau)");
}

// 108 argon atoms (a = 5.26 A, melting) under "beeman" with the thermostat
// towards T from 60 K, relaxation time tau, dt 0.2 (2.04 fs): the script.
std::string argonUnderNoseHoover(const std::string& clamp, int steps) {
    return "rx 1\namx 1\nux 1\na=5.26\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\ngen 2 2 2\n"
           "a 0 0\n0 a 0\n0 0 a\nvec_a a 0 0\nvec_b 0 a 0\nvec_c 0 0 a\nbox 3 3 3\nmass 39.948\npoten 1 1 lj\n"
           "lj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 7.5 1 1\ntemp 60\nintegrator beeman\n" +
           clamp + "\ndtime 0.2\nprint 10\nsave 0\nrun " + std::to_string(steps) + "\nfinish\n";
}

struct TemperatureRecord {
    double mean = 0.0, spread = 0.0;
};

// Mean and standard deviation of the rows of the second half.
TemperatureRecord secondHalf(const std::vector<double>& T) {
    TemperatureRecord r;
    const size_t from = T.size() / 2;
    for (size_t k = from; k < T.size(); ++k) r.mean += T[k];
    r.mean /= static_cast<double>(T.size() - from);
    for (size_t k = from; k < T.size(); ++k) r.spread += (T[k] - r.mean) * (T[k] - r.mean);
    r.spread = std::sqrt(r.spread / static_cast<double>(T.size() - from));
    return r;
}

// The thermostat of "beeman" is Nose-Hoover with the relaxation time tau as
// LAMMPS's fix nvt takes its Tdamp (a single thermostat, tchain 1): the same
// liquid argon at 120 K with tau = 10 (102 fs) has LAMMPS's mean temperature
// and fluctuation (the canonical one, 120 K x sqrt(2 / 321) = 9.5 K). A tau
// of a step and a half, far lighter, holds the temperature too; one shorter
// than sqrt(2) steps, whose oscillation the step cannot follow, and a target
// of 0 K are refused before the first step.
TEST_F(BeemanTest, NoseHooverThermostatHoldsTheTemperatureAsLammpsFixNvt) {
    const int steps = 20000;
    ASSERT_EQ(runScript(argonUnderNoseHoover("clamp temp 120 10", steps)), 0) << file("error.txt");
    const TemperatureRecord engine = secondHalf(paramColumn(3));

    const double fs = 10.180505;  // the time unit of A, amu and eV
    std::ostringstream in;
    in << "units metal\natom_style atomic\nlattice fcc 5.26\nregion box block 0 3 0 3 0 3\ncreate_box 1 box\n"
          "create_atoms 1 box\nmass 1 39.948\npair_style lj/cut 7.5\npair_coeff 1 1 0.0104 3.405\n"
          "velocity all create 60 4928459 dist gaussian\ntimestep "
       << 0.2 * fs * 1e-3 << "\nfix 1 all nvt temp 120 120 " << 10 * fs * 1e-3
       << " tchain 1\nfix 2 all ave/time 10 1 10 c_thermo_temp file temperatures.txt\nrun " << steps << "\n";
    testsupport::writeFile(dir_.file("lammps.in"), in.str());
    testsupport::writeFile(dir_.file("lammps.sh"), "#!/bin/sh\nexec " + testsupport::LAMMPS_COMMAND + " -in lammps.in -log none -screen none\n");
    std::filesystem::permissions(dir_.file("lammps.sh"), std::filesystem::perms::owner_all);
    ASSERT_EQ(testsupport::runIn(dir_.path(), dir_.file("lammps.sh")).status, 0);
    std::vector<double> lammpsT;
    std::istringstream rows(file("temperatures.txt"));
    for (std::string line; std::getline(rows, line);) {
        double step = 0.0, T = 0.0;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream(line) >> step >> T;
        lammpsT.push_back(T);
    }
    ASSERT_GE(lammpsT.size(), 1000u);
    const TemperatureRecord peer = secondHalf(lammpsT);
    EXPECT_NEAR(engine.mean, 120.0, 1.5);
    EXPECT_NEAR(engine.mean, peer.mean, 2.0);
    EXPECT_NEAR(engine.spread / peer.spread, 1.0, 0.2) << engine.spread << " " << peer.spread;
    EXPECT_NEAR(engine.spread / (120.0 * std::sqrt(2.0 / 321.0)), 1.0, 0.2);

    SET_DEFAULTS();
    ASSERT_EQ(runScript(argonUnderNoseHoover("clamp temp 120 0.3", 4000)), 0) << file("error.txt");
    // So light a thermostat swings the temperature with its own period of
    // some seven steps (LAMMPS's as well, by about 65 K), about the target.
    const std::vector<double> swinging = paramColumn(3);
    EXPECT_NEAR(secondHalf(swinging).mean, 120.0, 5.0);
    EXPECT_LT(*std::max_element(swinging.begin(), swinging.end()), 400.0);

    SET_DEFAULTS();
    std::filesystem::remove(dir_.file("PARAM.RES"));
    EXPECT_EQ(runScript(argonUnderNoseHoover("clamp temp 120 0.28", 10)), 1);
    EXPECT_NE(file("error.txt").find(" ERROR in CLAMP_TEMP: the relaxation time 0.28 of clamp temp T tau is too short "
                                     "for integrator beeman: its Nose-Hoover thermostat oscillates with a period down to "
                                     "2 pi tau / sqrt(2), which must span 2 pi time steps of 0.2; tau must be at least 0.282843"),
              std::string::npos)
        << file("error.txt");
    EXPECT_LE(paramColumn(0).size(), 1u);  // no step taken
    SET_DEFAULTS();
    EXPECT_EQ(runScript(argonUnderNoseHoover("clamp temp 0 10", 10)), 1);
    EXPECT_NE(file("error.txt").find(" ERROR in CLAMP_TEMP: the Nose-Hoover thermostat of integrator beeman needs a "
                                     "target temperature above 0 K (clamp temp T tau)"),
              std::string::npos)
        << file("error.txt");
}

TEST_F(BeemanTest, FirstStepIsOneStepOfTheClock) {
    // A free particle at x = 1 with speed 0.05: "run 10" with dt 1 takes it
    // to x = 1.5 and the clock to 10, with one report row per step after
    // the row of the start, for every integrator.
    for (const char* choice : {"integrator beeman", "integrator friction 0", "integrator gear",
                               "integrator verlet_velocity"}) {
        const int status = runScript(std::string("rx 1\namx 1\nux 1\nbox 40 40 40\ngroup 1\n1 1 2 3\n"
                                                 "set velocity 0.05 0 0\nmass 40\npoten 1 1 lj\nlj_sigma 1 1 1\n"
                                                 "u 0.01 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 3 1 1\ndtime 1\n"
                                                 "print 1\nsave 0\n") +
                                     choice + "\nrun 10\nfinish\n");
        ASSERT_EQ(status, 0) << file("error.txt");
        EXPECT_NEAR(POS_X(1), 1.5, 1e-14) << choice;
        EXPECT_EQ(POS_Y(1), 2.0);
        EXPECT_EQ(G.ISTEP, 11);
        EXPECT_EQ(G.SIM_TIME, 10.0);
        const std::vector<double> time = paramColumn(0);
        ASSERT_EQ(time.size(), 11u) << choice;
        for (size_t k = 0; k < time.size(); ++k) EXPECT_EQ(time[k], static_cast<double>(k)) << choice;
    }
}

TEST_F(BeemanTest, SwitchToTheFamilyInMidRunKeepsTheEnergy) {
    // 108 argon atoms at 40 K with a pair that goes smoothly to 0 at its
    // cut-off: velocity Verlet, then Beeman, then friction 0 and Gear, each
    // starting from the state the one before left. The total energy stays
    // as constant as it is under velocity Verlet alone.
    const int status = runScript(runtest::fccArgonScript("5.3", 2, runtest::ARGON_MORSE_SCRIPT) +
                                 "temp 40\ndtime 0.1\nprint 1\nsave 0\nrun 40\nintegrator beeman\nrun 40\n"
                                 "integrator friction 0\nrun 40\nintegrator gear\nrun 40\nfinish\n");
    ASSERT_EQ(status, 0) << file("error.txt");
    const std::vector<double> total = paramColumn(1), potential = paramColumn(2);
    ASSERT_EQ(total.size(), 161u);
    double worst = 0.0;
    for (double e : total) worst = std::max(worst, std::fabs(e - total.front()));
    // The kinetic and potential energies exchange some 1e-3 eV per atom.
    const auto [lo, hi] = std::minmax_element(potential.begin(), potential.end());
    EXPECT_GT(*hi - *lo, 1e-3);
    EXPECT_LT(worst, 3e-7) << worst;
}

TEST_F(BeemanTest, StressPassOfVolumesLeavesTheDynamicsAlone) {
    for (auto* integrator : {BEEMAN_INTEGRATOR, FRICTION_INTEGRATOR}) {
        const std::vector<double> plain = trajectoryEnd(integrator, 20);
        SET_DEFAULTS();
        G.N_VOLUMES = 1;
        G.VOL_NAME[1] = "corner";
        G.VOL_COUNT[1] = 20;
        G.VOL_MEMBERS.assign(21, 0);
        for (int i = 1; i <= 20; ++i) G.VOL_MEMBERS[static_cast<size_t>(i)] = i;
        G.STRESS_ON = true;
        crystal(10.0, 0.2);
        G.PRINT_PERIOD = 1;  // the per-volume stress at every step
        for (int k = 0; k < 20; ++k) step(integrator);
        EXPECT_EQ(positions(), plain);
        EXPECT_NE(G.STRESS_SUM[0][1], 0.0);
    }
}

TEST_F(BeemanTest, AnotherIntegratorOrParticleCountStartsTheHistoryAgain) {
    crystal(10.0, 0.2);
    for (int k = 0; k < 10; ++k) step(GEAR_INTEGRATOR);
    EXPECT_EQ(G.HISTORY_OWNER, 4);
    // The arrays held Gear's derivatives; Beeman sets them up for itself.
    step(BEEMAN_INTEGRATOR);
    EXPECT_EQ(G.HISTORY_OWNER, 1);
    const double e0 = totalEnergy();
    for (int k = 0; k < 50; ++k) step(BEEMAN_INTEGRATOR);
    EXPECT_NEAR(totalEnergy(), e0, 2e-5);
    G.N_PARTICLES -= 1;
    step(BEEMAN_INTEGRATOR);
    EXPECT_EQ(G.HISTORY_N, G.N_PARTICLES);
}

TEST_F(BeemanTest, FrictionFactorZeroIsBeeman) {
    const std::vector<double> beeman = trajectoryEnd(BEEMAN_INTEGRATOR, 30);
    SET_DEFAULTS();
    crystal(10.0, 0.2);
    G.FRICTION_FACTOR = 0.0;
    for (int k = 0; k < 30; ++k) step(FRICTION_INTEGRATOR);
    EXPECT_EQ(positions(), beeman);
}

TEST_F(BeemanTest, FrictionDecaysAFreeParticleExponentially) {
    freeParticles(0.02, 0.0);
    const double alpha = 0.01;
    G.FRICTION_FACTOR = alpha;
    double previous = G.VEL_X[1], ratio = 0.0;
    for (int k = 0; k < 200; ++k) {
        step(FRICTION_INTEGRATOR);
        EXPECT_GT(G.VEL_X[1], 0.0);
        ratio = G.VEL_X[1] / previous;
        EXPECT_LT(ratio, 1.0);
        previous = G.VEL_X[1];
    }
    // Once the history holds the friction, each step solves dv/dt = -alpha v.
    EXPECT_NEAR(ratio, std::exp(-alpha * G.TIME_STEP), 3e-8);
    EXPECT_NEAR(G.VEL_X[1] / (0.02 * std::exp(-alpha * G.SIM_TIME)), 1.0, 5e-3);
    EXPECT_EQ(G.VEL_Y[1], 0.0);
    // The force arrays hold the friction force.
    EXPECT_NEAR(G.FORCE_X[1], -40.0 * alpha * G.VEL_X[1], 1e-3 * 40.0 * alpha * G.VEL_X[1]);
    // Particles at rest stay at rest.
    EXPECT_EQ(G.VEL_X[3], 0.0);
    EXPECT_EQ(POS_Y(3), 50.0);

}

TEST_F(BeemanTest, FrictionActsWithoutATemperature) {
    // A job continued from a coordinate-and-velocity file, without "temp":
    // the friction asked for damps every particle, of every type.
    testsupport::writeFile(dir_.file("start.txt"), "0.0 2\n1 10 10 10 0.02 0 0\n2 30 10 10 0 -0.01 0\n");
    const int status = runScript(
        "rx 1\namx 1\nux 1\nbox 40 40 40\nread coordvel start.txt\nmass 40\nselect all\nselect type 2\nmass 20\nselect all\npoten 1 1 lj\n"
        "lj_sigma 1 1 1\nu 0.01 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 3 1 1\ndtime 0.5\nprint 0\nsave 0\n"
        "integrator friction 0.01\nrun 200\nfinish\n");
    ASSERT_EQ(status, 0) << file("error.txt");
    const double decay = std::exp(-0.01 * 100.0);
    EXPECT_NEAR(G.VEL_X[1], 0.02 * decay, 1e-6 * 0.02);
    EXPECT_NEAR(G.VEL_Y[2], -0.01 * decay, 1e-6 * 0.01);
    // The path is the integral of the decaying speed.
    EXPECT_NEAR(POS_X(1), 10.0 + 0.02 * (1.0 - decay) / 0.01, 1e-5);
}

TEST_F(BeemanTest, FrictionRelaxesTheCrystalToItsLattice) {
    crystal(10.0, 0.4);
    G.FRICTION_FACTOR = 0.08;
    for (int k = 0; k < 500; ++k) step(FRICTION_INTEGRATOR);
    EXPECT_NEAR(EPOT(), runtest::fccLatticeEnergy(LATTICE, 0.0104, 3.405, CUTOFF), 1e-7);
    EXPECT_LT(EKIN(), 1e-8);
}

TEST_F(BeemanTest, SecondStepWithoutClampIsBeeman) {
    const std::vector<double> beeman = trajectoryEnd(BEEMAN_INTEGRATOR, 30);
    EXPECT_EQ(trajectoryEnd(TEMPERATURE_FRICTION_INTEGRATOR, 30), beeman);
}

TEST_F(BeemanTest, SecondStepBringsTheCrystalToTheTarget) {
    crystal(10.0, 0.2);
    runtest::exec("clamp temp 30 20");
    for (int k = 0; k < 600; ++k) step(TEMPERATURE_FRICTION_INTEGRATOR);
    double mean = 0.0;
    for (int k = 0; k < 200; ++k) {
        step(TEMPERATURE_FRICTION_INTEGRATOR);
        mean += TEMP_VOL_TYP(0, 0) / 200.0;
    }
    EXPECT_NEAR(mean, 30.0, 3.0);
}

TEST_F(BeemanTest, SecondStepFrictionFollowsTheTemperatureError) {
    freeParticles(0.02, 0.01);
    G.TEMP_CLAMP_TAU = 4.0;
    TypeValues alpha{};
    TypeCounts counts{};
    const double T1 = TEMP_VOL_TYP(0, 1), T2 = TEMP_VOL_TYP(0, 2);
    G.TEMP_CLAMP_T = T1;
    TEMPERATURE_FRICTION_ALPHA(alpha, counts);
    EXPECT_EQ(alpha[1], 0.0);
    EXPECT_DOUBLE_EQ(alpha[2], (1.0 - T1 / T2) * 0.5 / 4.0);
    EXPECT_LT(alpha[2], 0.0);  // colder than the target: driven
    G.TEMP_CLAMP_T = 0.5 * T2;
    TEMPERATURE_FRICTION_ALPHA(alpha, counts);
    EXPECT_GT(alpha[1], 0.0);
    EXPECT_GT(alpha[2], 0.0);
    // A type at rest has no temperature error to correct.
    G.VEL_X[3] = G.VEL_X[4] = 0.0;
    TEMPERATURE_FRICTION_ALPHA(alpha, counts);
    EXPECT_EQ(alpha[2], 0.0);
}

TEST_F(BeemanTest, ParticlesCountedPerType) {
    runtest::makeParticles({1, 3, 3, 1, 3}, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {15, 0, 0}, {20, 0, 0}});
    G.N_TYPES = 3;
    TypeCounts counts;
    counts.fill(7);
    CALC_ATOMS_IN_TYP(counts);
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[2], 0);
    EXPECT_EQ(counts[3], 3);
}
