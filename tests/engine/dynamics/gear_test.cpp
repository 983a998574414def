#include <cmath>

#include "crystal_fixture.h"
#include "dynamics/gear.h"
#include "dynamics/run.h"

using namespace zuro;

namespace {

class GearTest : public CrystalTest {
protected:
    // Two particles far apart in an open box, unit units, no pair acting.
    void pair(double vx) {
        runtest::makeParticles({1, 1}, {{0, 0, 0}, {1000, 0, 0}});
        runtest::setUnits(1.0, 1.0, 1.0);
        G.TYPE_MASS[1] = 40.0;
        G.POTENTIAL_KIND = KIND_LJ;
        G.TIME_STEP = 0.5;
        G.PRINT_PERIOD = 0;
        G.SAVE_PERIOD = 0;
        G.VEL_X[1] = vx;
        G.ISTEP_END = 0;
        SET_UP_RUN();
        RUN_TIME_STEPS();
    }
};

}  // namespace

TEST_F(GearTest, EnergyIsConservedToFourthOrder) {
    const double coarse = energyError(GEAR_INTEGRATOR, 0.4, 100);
    const double fine = energyError(GEAR_INTEGRATOR, 0.2, 200);
    EXPECT_GT(coarse / fine, 12.0) << coarse << " " << fine;
    EXPECT_LT(fine, 1e-7);
}

TEST_F(GearTest, FreeParticleMovesByItsVelocity) {
    pair(0.25);
    G.VEL_Y[1] = -0.125;
    for (int k = 1; k <= 40; ++k) {
        const double x = POS_X(1), y = POS_Y(1);
        step(GEAR_INTEGRATOR);
        EXPECT_EQ(POS_X(1) - x, 0.125);
        EXPECT_EQ(POS_Y(1) - y, -0.0625);
    }
    EXPECT_EQ(G.VEL_X[1], 0.25);
    for (const auto* v : {&G.FORCE_PREV_X, &G.FORCE_CUR_X, &G.VEL_PRED_X, &G.GEAR_DERIV5_X}) EXPECT_EQ((*v)[1], 0.0);
}

TEST_F(GearTest, ConstantForceGivesTheExactParabola) {
    pair(0.1);
    // A constant pull of particle 1 towards particle 2, along x.
    G.FORCE_ATOM_PAIRS.count = 1;
    G.FORCE_ATOM_PAIRS.first[1] = 1;
    G.FORCE_ATOM_PAIRS.second[1] = 2;
    G.FORCE_ATOM_PAIRS.F0 = 0.02;
    G.FORCE_ATOM_PAIRS.omega = 0.0;
    for (int k = 0; k < 100; ++k) step(GEAR_INTEGRATOR);
    const double t = 100 * G.TIME_STEP, a = 0.02 / 40.0;
    EXPECT_NEAR(POS_X(1), 0.1 * t + 0.5 * a * t * t, 1e-12);
    EXPECT_NEAR(G.VEL_X[1], 0.1 + a * t, 1e-14);
    EXPECT_NEAR(G.FORCE_CUR_X[1], 0.0, 1e-15);  // no third derivative
}

TEST_F(GearTest, WallsOfAnOpenBoxTurnTheParticleBack) {
    // The walls stand r0 beyond the particle on every open side.
    G.WALL_MORSE = {0.5, 2.0, 1.5};
    G.WALL_CUTOFF = 5.0;
    pair(0.05);
    const auto energy = [] { return (EKIN() + EWALL()) * G.N_PARTICLES; };
    for (int k = 0; k < 5; ++k) step(GEAR_INTEGRATOR);  // past the start
    const double e0 = energy();
    double lowest = 0.05, worst = 0.0;
    for (int k = 5; k < 400; ++k) {
        step(GEAR_INTEGRATOR);
        lowest = std::min(lowest, G.VEL_X[1]);
        worst = std::max(worst, std::fabs(energy() - e0));
    }
    EXPECT_LT(lowest, -0.04);
    EXPECT_LT(POS_X(1), 2.0);
    EXPECT_LT(worst, 1e-6);
}

TEST_F(GearTest, ZeroTimeStepMovesNothing) {
    pair(0.25);
    G.TIME_STEP = 0.0;
    G.FORCE_ATOM_PAIRS.count = 1;
    G.FORCE_ATOM_PAIRS.first[1] = 1;
    G.FORCE_ATOM_PAIRS.second[1] = 2;
    G.FORCE_ATOM_PAIRS.F0 = 0.02;
    for (int k = 0; k < 5; ++k) step(GEAR_INTEGRATOR);
    EXPECT_EQ(POS_X(1), 0.0);
    EXPECT_EQ(G.VEL_X[1], 0.25);
    EXPECT_EQ(G.FORCE_PREV_X[1], 0.02 / 40.0);
    EXPECT_EQ(G.FORCE_CUR_X[1], 0.0);
}
