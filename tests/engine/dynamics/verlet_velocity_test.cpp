#include <cmath>
#include <filesystem>

#include "command/script.h"
#include "core/particles.h"
#include "dynamics/held_particles.h"
#include "dynamics/run.h"
#include "dynamics/step_drives.h"
#include "dynamics/verlet_velocity.h"
#include "engine_fixture.h"
#include "interactions/energy.h"
#include "run_helpers.h"

using namespace zuro;

namespace {

void exec(const std::string& text) {
    std::string line = text;
    std::string token;
    int cursor = 1;
    const int length = GET_TOKEN(line, token, cursor);
    COMMAND_TABLE[GET_COMMAND_ID(token, length) - 1].routine(line, token, cursor);
}

class VerletTest : public EngineTest {
protected:
    // Two argon atoms of a Lennard-Jones pair, stretched from the minimum and
    // released at rest, in an open box (no walls act: their depth is 0).
    void dimer(double dt, double r = 4.3) {
        runtest::makeParticles({1, 1}, {{0, 0, 0}, {r, 0.3, -0.2}});
        for (const char* l : {"rx 1", "amx 1", "ux 1", "mass 39.948", "poten 1 1 lj", "lj_sigma 3.405 1 1",
                              "u 0.0104 1 1", "lj_n 12 1 1", "lj_m 6 1 1", "rc 8.5 1 1"}) {
            exec(l);
        }
        G.TIME_STEP = dt;
        G.PRINT_PERIOD = 0;
        G.SAVE_PERIOD = 0;
    }

    double totalEnergy() { return (EPOT() + EKIN()) * G.N_PARTICLES; }

    // Largest deviation of the total energy over `steps` steps.
    double energyError(int steps) {
        SET_UP_RUN();
        RUN_TIME_STEPS();  // zero steps: sets up the run and evaluates the first forces
        const double e0 = totalEnergy();
        double worst = 0.0;
        for (int k = 0; k < steps; ++k) {
            VERLET_VELOCITY();
            worst = std::max(worst, std::fabs(totalEnergy() - e0));
        }
        return worst;
    }
};

}  // namespace

TEST_F(VerletTest, EnergyErrorIsSecondOrderInTheTimeStep) {
    // About three oscillation periods of the dimer at both steps.
    dimer(2.0);
    G.ISTEP_END = 0;
    const double coarse = energyError(600);
    SET_DEFAULTS();
    dimer(1.0);
    const double fine = energyError(1200);
    EXPECT_GT(coarse, 0.0);
    EXPECT_NEAR(coarse / fine, 4.0, 0.5) << coarse << " " << fine;
    EXPECT_LT(fine, 1e-5);
}

TEST_F(VerletTest, MomentumOfThePairIsConserved) {
    dimer(1.0);
    G.VEL_X[1] = 0.01;
    SET_UP_RUN();
    RUN_TIME_STEPS();
    for (int k = 0; k < 500; ++k) VERLET_VELOCITY();
    EXPECT_NEAR(G.VEL_X[1] + G.VEL_X[2], 0.01, 1e-15);
    EXPECT_NEAR(G.VEL_Y[1] + G.VEL_Y[2], 0.0, 1e-15);
    EXPECT_EQ(G.ISTEP, 501);
    EXPECT_DOUBLE_EQ(G.SIM_TIME, 500.0);
}

TEST_F(VerletTest, ReversedVelocitiesRetraceThePath) {
    dimer(0.5);
    const double x0 = POS_X(2), y0 = POS_Y(2);
    // The reversal comes in the call that advances ISTEP to 101; another
    // hundred steps lead back to the start.
    // The half-step velocity is reversed, so the path back is off by the
    // order of a time step; the pair itself swings by about 0.7 A.
    exec("reverse_velocities 101");
    exec("run 200");
    EXPECT_NEAR(POS_X(2) - POS_X(1), x0, 0.005);
    EXPECT_NEAR(POS_Y(2) - POS_Y(1), y0, 0.005);
    EXPECT_GT(std::fabs(G.VEL_X[2]), 0.0);
}

TEST_F(VerletTest, ReversalActsOnTheHalfStepVelocity) {
    dimer(0.5);
    exec("run 10");
    const double v = G.VEL_X[2], f = G.FORCE_X[2], m = G.TYPE_MASS[1];
    exec("reverse_velocities 12");
    exec("run 1");
    EXPECT_EQ(G.ISTEP, 12);
    EXPECT_DOUBLE_EQ(G.VEL_X[2], -(v + 0.25 * f / m) + 0.25 * G.FORCE_X[2] / m);
}

TEST_F(VerletTest, FixedParticlesStayAndARunWithoutATimeStepIsRefused) {
    dimer(1.0);
    G.FIX_ATOMS_ON = 1;
    G.FIXED_ATOM[1] = 1;
    G.VEL_X[1] = 0.5;
    exec("run 50");
    EXPECT_EQ(POS_X(1), 0.0);
    EXPECT_EQ(G.VEL_X[1], 0.0);
    EXPECT_NE(POS_X(2), 4.3);

    // A step of no time would repeat the same state.
    SET_DEFAULTS();
    dimer(0.0);
    EXPECT_EQ(fatalMessage([] { exec("run 7"); }), " Error in RUN: no time step: give one with dtime dt (dt > 0)");
    EXPECT_EQ(POS_X(2), 4.3);
    EXPECT_EQ(G.SIM_TIME, 0.0);
}

TEST_F(VerletTest, PistonParticlesKeepTheirVelocity) {
    dimer(1.0, 20.0);  // beyond the cut-off: no forces
    G.KEEP_SHOCK_VEL = 1;
    SET_UP_RUN();
    USE_SHOCK_PISTONS();
    G.SHOCK_KEEP_VEL[2] = {1, 0.25, 0.0, -0.5};
    RUN_TIME_STEPS();
    for (int k = 0; k < 4; ++k) VERLET_VELOCITY();
    EXPECT_EQ(POS_X(2), 21.0);
    EXPECT_EQ(POS_Z(2), -2.2);
    EXPECT_EQ(G.VEL_X[2], 0.25);
    // With a ramp the piston starts from rest.
    G.SHOCK_VEL_TAU = 2.0;
    double vx, vy, vz;
    SHOCK_VELOCITY_AT(2, 2.0, vx, vy, vz);
    EXPECT_DOUBLE_EQ(vx, 0.25 * (1.0 - std::exp(-1.0)));
}

TEST_F(VerletTest, HeatedSlabGetsFreshVelocitiesWithoutDrift) {
    std::vector<int> types;
    std::vector<std::array<double, 3>> positions;
    for (int i = 0; i < 400; ++i) {
        types.push_back(1 + i % 2);
        positions.push_back({0.1 * i, 0.0, 0.0});
    }
    runtest::makeParticles(types, positions);
    runtest::setUnits(1.0, 1.0, 1.0);
    G.TYPE_MASS[1] = 40.0;
    G.TYPE_MASS[2] = 20.0;
    G.N_TYPES = 2;
    G.HOT_WALL_MODE = 1;
    G.HOT_WALL_CENTER = 10.0;
    G.HOT_WALL_HALF_WIDTH = 5.0;  // x from 5 to 15: particles 51..151
    G.HOT_WALL_TEMP = 1000.0;
    G.VELPER_PERIOD = 10;
    G.FIX_ATOMS_ON = 1;
    G.FIXED_ATOM[101] = 1;
    G.VEL_X[101] = 3.0;
    G.VEL_X[1] = 2.0;
    G.ISTEP = 11;
    HEAT_ATOMS();
    EXPECT_EQ(G.VEL_X[1], 2.0);
    EXPECT_EQ(G.VEL_X[101], 0.0);
    double px[3] = {0, 0, 0};
    int moved = 0;
    for (int i = 51; i <= 151; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (i == 101) continue;
        px[G.PARTICLE_TYPE[k]] += G.TYPE_MASS[static_cast<size_t>(G.PARTICLE_TYPE[k])] * G.VEL_X[k];
        if (G.VEL_X[k] != 0.0) ++moved;
    }
    EXPECT_EQ(moved, 100);
    EXPECT_NEAR(px[1], 0.0, 1e-12);
    EXPECT_NEAR(px[2], 0.0, 1e-12);
    EXPECT_EQ(G.VEL_X[50], 0.0);
    EXPECT_EQ(G.VEL_X[152], 0.0);
    // Not due at the next step.
    G.ISTEP = 12;
    const double v = G.VEL_X[60];
    HEAT_ATOMS();
    EXPECT_EQ(G.VEL_X[60], v);
}
