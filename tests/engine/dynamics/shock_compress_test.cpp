// The shock-compression integrator: without coupling a plain Beeman step,
// with it a friction that drives the energy to the Hugoniot balance.
#include <cmath>

#include "dynamics/run.h"
#include "dynamics/shock_compress.h"
#include "engine_fixture.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "run_helpers.h"

using namespace zuro;
using runtest::exec;

namespace {

class ShockCompressTest : public EngineTest {
protected:
    // A 108-atom argon crystal at T kelvin with coupling constant nu.
    void crystal(double T, double nu) {
        runtest::fccCrystal(3, 5.3);
        runtest::argonPotential();
        // Smooth at the cut-off, so that the energy is a conserved quantity.
        for (const char* l : {"poten 1 1 morse_shift", "r0 3.82 1 1", "u 0.0104 1 1", "alfa 1.57 1 1", "rc 7.4 1 1"})
            exec(l);
        G.TIME_STEP = 0.2;
        G.PRINT_PERIOD = 0;
        G.SAVE_PERIOD = 0;
        exec("temp " + std::to_string(T));
        exec("integrator shock_compress " + std::to_string(nu));
        G.ISTEP_END = 0;
        SET_UP_RUN();
        RUN_TIME_STEPS();
    }

    void step() {
        RETURN_INTO_BOX();
        SHOCK_COMP();
        G.FRESH_START = false;
        G.ISTEP += 1;
        G.SIM_TIME += G.TIME_STEP;
    }

    // Total energy per particle, eV.
    double energy() const { return (EPOT() + EKIN()) * G.ENERGY_UNIT; }
};

}  // namespace

TEST_F(ShockCompressTest, WithoutCouplingTheStepIsPlainBeeman) {
    crystal(40.0, 0.0);
    step();
    const double e0 = energy();
    double worst = 0.0;
    for (int k = 0; k < 500; ++k) {
        step();
        worst = std::max(worst, std::fabs(energy() - e0));
    }
    EXPECT_LT(worst, 1e-6) << worst;
    EXPECT_EQ(G.HUG_ALPHA0[1], 0.0);
    // The reference of the Hugoniot balance is the starting state.
    EXPECT_NEAR(G.VOLUME0, std::pow(3 * 5.3, 3), 1e-9);
}

TEST_F(ShockCompressTest, RateFollowsTheHugoniotEnergyError) {
    crystal(40.0, 2.0);
    std::array<double, MAX_TYPES + 1> rate{};
    const std::array<int, MAX_TYPES + 1> counts{};
    // At the reference state the rate is 0.
    G.E_TOTAL0 = energy();
    G.VOLUME0 = BOX_VOLUME();
    CALC_ALPHAV_SHOCK(rate, counts);
    EXPECT_NEAR(rate[1], 0.0, 1e-15);
    // H = N (E - E0) - (V0 - V) Pz / 2 (Pz in Mbar as eV/A^3).
    const int n = G.N_PARTICLES;
    G.E_TOTAL0 = energy() - 0.01;
    G.VOLUME0 = BOX_VOLUME() + 10.0;
    G.TARGET_PRESS[2] = 0.1;
    CALC_ALPHAV_SHOCK(rate, counts);
    const double H = n * 0.01 - 10.0 * 0.5 * 0.1 / 1.602176634;
    EXPECT_NEAR(rate[1], H * 4.0 / n, 1e-12);
    EXPECT_EQ(rate[2], 0.0);  // only the types in use
}

TEST_F(ShockCompressTest, FrictionDrivesTheEnergyToTheHugoniotBalance) {
    // With Pz = 0 and a rigid box the balance is the starting energy: after
    // the crystal is heated, the friction takes the surplus out again.
    crystal(40.0, 1.0);
    step();
    const double e0 = G.E_TOTAL0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        G.VEL_X[k] *= std::sqrt(2.0);
        G.VEL_Y[k] *= std::sqrt(2.0);
        G.VEL_Z[k] *= std::sqrt(2.0);
    }
    const double heated = energy();
    double sum = 0.0;
    int samples = 0;
    for (int k = 0; k < 1500; ++k) {
        step();
        if (k >= 500) {
            sum += energy();
            ++samples;
        }
    }
    EXPECT_GT(heated - e0, 0.003);
    EXPECT_LT(std::fabs(sum / samples - e0), 0.1 * (heated - e0)) << heated - e0 << " " << sum / samples - e0;
}
