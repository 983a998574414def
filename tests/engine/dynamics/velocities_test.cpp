/*
 * Checks how starting velocities are drawn and rescaled, from the uniform random source up to the
 * temp and scale commands. The tests first pin the source and the normal deviates, then place a
 * row of particles of two masses, run a command on it and measure momentum and temperature
 * straight from the global arrays. Random results are compared within statistical margins, yet
 * they repeat from run to run, because the fixture restores the defaults before each test and that
 * restarts the sequence. Within a test, SET_DEFAULTS does the same and also clears the setup, so
 * the particles are placed again after it.
 */
#include <cmath>

#include "dynamics/velocities.h"
#include "engine_fixture.h"
#include "output/volume_temperature.h"
#include "run_helpers.h"

using namespace zuro;

namespace {

class VelocityTest : public EngineTest {
protected:
    // n particles alternating between types 1 and 2 (masses 40 and 4), on a line.
    void twoTypes(int n) {
        std::vector<int> types;
        std::vector<std::array<double, 3>> positions;
        for (int i = 0; i < n; ++i) {
            // The engine's arrays count from 1 while i counts from 0, so odd particle numbers get
            // type 1 (mass 40) and even ones type 2 (mass 4).
            types.push_back(1 + i % 2);
            positions.push_back({static_cast<double>(i), 0.0, 0.0});
        }
        runtest::makeParticles(types, positions);
        G.TYPE_MASS[1] = 40.0;
        G.TYPE_MASS[2] = 4.0;
        runtest::setUnits(1.0, 1.0, 1.0);
    }

    std::array<double, 3> momentumOfType(int t) const {
        std::array<double, 3> p{};
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const size_t k = static_cast<size_t>(i);
            if (G.PARTICLE_TYPE[k] != t) continue;
            p[0] += G.TYPE_MASS[static_cast<size_t>(t)] * G.VEL_X[k];
            p[1] += G.TYPE_MASS[static_cast<size_t>(t)] * G.VEL_Y[k];
            p[2] += G.TYPE_MASS[static_cast<size_t>(t)] * G.VEL_Z[k];
        }
        return p;
    }

    double kineticTemperature() const {
        double sum = 0.0;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const size_t k = static_cast<size_t>(i);
            sum += G.TYPE_MASS[static_cast<size_t>(G.PARTICLE_TYPE[k])] *
                   (G.VEL_X[k] * G.VEL_X[k] + G.VEL_Y[k] * G.VEL_Y[k] + G.VEL_Z[k] * G.VEL_Z[k]);
        }
        // There is no factor 1/2 because the mean of m v^2 is 3 kB T. The sum runs over both
        // types, so this is the temperature of the whole row.
        return G.ENERGY_UNIT / (3.0 * G.BOLTZMANN_EV) * sum / G.N_PARTICLES;
    }
};

}  // namespace

TEST_F(VelocityTest, UniformSourceStartsWithItsKnownNumbers) {
    // Exact equality is intended: a change in the generator's arithmetic or in the order of draws
    // shows here first.
    EXPECT_EQ(RANF(), 3.920868194323862e-07);
    EXPECT_EQ(RANF(), 0.025480442757642607);
    EXPECT_EQ(RANF(), 0.3525161612610669);
    // Fresh defaults start the sequence again: it is never seeded.
    SET_DEFAULTS();
    EXPECT_EQ(RANF(), 3.920868194323862e-07);
}

TEST_F(VelocityTest, UniformSourceStaysInsideTheOpenInterval) {
    double lo = 1.0, hi = 0.0;
    for (int k = 0; k < 200000; ++k) {
        const double u = RANF();
        // The starting values 1 and 0 are replaced by the first draw, so the strict bounds below
        // hold for the whole sample.
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_GT(lo, 0.0);
    EXPECT_LT(hi, 1.0);
}

TEST_F(VelocityTest, NormalDeviatesHaveUnitVariance) {
    const int n = 200000;
    double sum = 0.0, sq = 0.0, quartic = 0.0;
    for (int k = 0; k < n; ++k) {
        const double g = GAUSS();
        sum += g;
        sq += g * g;
        quartic += g * g * g * g;
    }
    // With 200000 draws the standard error is about 0.002 for the mean, 0.003 for the variance and
    // 0.02 for the fourth moment, so the margins are roughly three to five standard errors.
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    EXPECT_NEAR(sq / n, 1.0, 0.01);
    // The tail correction brings the fourth moment close to a normal's 3.
    EXPECT_NEAR(quartic / n, 3.0, 0.1);
}

TEST_F(VelocityTest, TempGivesEveryTypeZeroMomentumAndTheTemperature) {
    twoTypes(2000);
    runtest::command(SET_T0, "temp 300");
    EXPECT_EQ(G.N_TYPES, 2);
    EXPECT_TRUE(G.VELPER_PENDING);
    for (int t = 1; t <= 2; ++t) {
        const auto p = momentumOfType(t);
        // Relative to the momentum scale of one particle of the type.
        const double scale = std::sqrt(G.TYPE_MASS[static_cast<size_t>(t)] * G.BOLTZMANN_EV * 300.0);
        for (double c : p) EXPECT_LT(std::fabs(c) / scale, 1e-12) << "type " << t;
    }
    // The temperature of N particles scatters by T sqrt(2 / (3 N)): about 5.5 K for all 2000 and
    // 7.7 K for the 1000 of one type, hence the wider margin per type below.
    EXPECT_NEAR(kineticTemperature(), 300.0, 15.0);
    EXPECT_DOUBLE_EQ(G.TEMP_FACTOR, 1.0 / (3.0 * G.BOLTZMANN_EV));
    // Each type on its own is at the temperature too: light and heavy alike.
    EXPECT_NEAR(TEMP_VOL_TYP(0, 1), 300.0, 25.0);
    EXPECT_NEAR(TEMP_VOL_TYP(0, 2), 300.0, 25.0);
}

TEST_F(VelocityTest, TempZeroGivesZeroVelocities) {
    twoTypes(10);
    // Gives the particles nonzero velocities first, so that the zeros checked below must come from
    // the second command.
    runtest::command(SET_T0, "temp 100");
    runtest::command(SET_T0, "temp 0");
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        EXPECT_EQ(G.VEL_X[k], 0.0);
        EXPECT_EQ(G.VEL_Y[k], 0.0);
        EXPECT_EQ(G.VEL_Z[k], 0.0);
    }
}

TEST_F(VelocityTest, ALoneParticleOfItsTypeEndsAtRest) {
    twoTypes(5);
    // Types 1 and 2 keep two particles each (1 and 5, 2 and 4), so only particle 3 is alone and
    // particle 1 still moves.
    G.PARTICLE_TYPE[3] = 3;
    G.TYPE_MASS[3] = 7.0;
    runtest::command(SET_T0, "temp 500");
    // Its own drift is all it has: zero up to rounding of m v / m.
    const double speed = std::sqrt(G.BOLTZMANN_EV * 500.0 / 7.0);
    EXPECT_NEAR(G.VEL_X[3], 0.0, 1e-15 * speed);
    EXPECT_NEAR(G.VEL_Y[3], 0.0, 1e-15 * speed);
    EXPECT_NEAR(G.VEL_Z[3], 0.0, 1e-15 * speed);
    EXPECT_NE(G.VEL_X[1], 0.0);
}

TEST_F(VelocityTest, SameScriptDrawsIdenticalVelocities) {
    twoTypes(50);
    runtest::command(SET_T0, "temp 300");
    const std::vector<double> first = G.VEL_X;
    SET_DEFAULTS();
    twoTypes(50);
    runtest::command(SET_T0, "temp 300");
    EXPECT_EQ(G.VEL_X, first);
}

TEST_F(VelocityTest, SubsetDrawUsesEachMembersOwnMass) {
    twoTypes(400);
    // No temp command runs in this test, so the number of types is set by hand.
    G.N_TYPES = 2;
    // Members are the heavy particles 1, 3, 5, ... only.
    std::vector<int> members{0};
    for (int i = 1; i <= 400; i += 2) members.push_back(i);
    const int n = static_cast<int>(members.size()) - 1;
    std::vector<double> vx(members.size()), vy(members.size()), vz(members.size());
    const double T = 1000.0;
    // The first argument is sqrt(kB T) without a mass. Results are stored by place in the member
    // list, not by particle number: slot 2 belongs to particle 3. Taking the slot for the particle
    // number would give half of them mass 4, and the sum below would come out near 5500 K instead
    // of 1000 K.
    MAXWELL_VELOCITIES(std::sqrt(G.BOLTZMANN_EV * T), n, vx, vy, vz, &members);
    double sum = 0.0;
    for (int k = 1; k <= n; ++k) {
        const size_t e = static_cast<size_t>(k);
        sum += 40.0 * (vx[e] * vx[e] + vy[e] * vy[e] + vz[e] * vz[e]);
    }
    EXPECT_NEAR(sum / n / (3.0 * G.BOLTZMANN_EV), T, 100.0);
}

TEST_F(VelocityTest, TempRefusesWhatWouldDivideByZero) {
    EXPECT_EQ(fatalMessage([] { runtest::command(SET_T0, "temp"); }), " Error in TEMP: Missing operand");
    SET_DEFAULTS();
    EXPECT_EQ(fatalMessage([] { runtest::command(SET_T0, "temp 300"); }), " command UX OR U must be executed");
    // The target is stored before the check for units fails, so it survives the stop.
    EXPECT_EQ(G.TARGET_TEMP, 300.0);
    SET_DEFAULTS();
    twoTypes(4);
    G.TYPE_MASS[2] = 0.0;
    EXPECT_EQ(fatalMessage([] { runtest::command(SET_T0, "temp 300"); }),
              " Error in TEMP: mass of particle type 2 is not set (command mass)");
}

TEST_F(VelocityTest, ScaleRaisesOneTypeAndLeavesTheOthers) {
    twoTypes(200);
    runtest::command(SET_T0, "temp 300");
    const double t1 = TEMP_VOL_TYP(0, 1), t2 = TEMP_VOL_TYP(0, 2);
    const std::vector<double> vy = G.VEL_Y;
    std::string token;
    int cursor = 1;
    const std::string line = "scale velocity 0 100";
    // Reads the command word and moves the cursor past it, so that SCAL starts at its own
    // operands.
    GET_TOKEN(line, token, cursor);
    SCAL(line, token, cursor);
    EXPECT_NEAR(TEMP_VOL_TYP(0, 1), t1 + 100.0, 1e-9 * t1);
    // Exact equality, since the velocities of type 2 must not be touched at all, not even
    // multiplied by a factor near 1.
    EXPECT_EQ(TEMP_VOL_TYP(0, 2), t2);
    EXPECT_EQ(G.VEL_Y[2], vy[2]);
}

TEST_F(VelocityTest, ScaleStopsWhereItCannotScale) {
    // The first line is well formed and fails only because no particles exist yet; the others stop
    // on a missing or wrong operand.
    const std::pair<const char*, const char*> cases[] = {
        {"scale velocity 0 100", " ScaleVelosity: first scale must be after first run"},
        {"scale", " Error in SCALE: Missing operand"},
        {"scale speed 0 1", " Error in SCALE: Invalid operand"},
        {"scale velocity", " Error in SCALE: Missing operand"},
        {"scale velocity 0", " Error in SCALE: Missing operand"},
    };
    for (const auto& [line, message] : cases) {
        SET_DEFAULTS();
        EXPECT_EQ(fatalMessage([&] { runtest::command(SCAL, line); }), message) << line;
    }
    SET_DEFAULTS();
    twoTypes(4);
    EXPECT_EQ(fatalMessage([] { runtest::command(SCAL, "scale velocity 1 100"); }),
              " ScaleVelosity: (nVol > cur_offset) ");
    // Particles at rest have no temperature to scale.
    SET_DEFAULTS();
    twoTypes(4);
    G.N_TYPES = 2;
    // Only part of the message is compared, and a missing text would make find return npos.
    EXPECT_NE(fatalMessage([] { runtest::command(SCAL, "scale velocity 0 100"); }).find("can't change by"),
              std::string::npos);
}
