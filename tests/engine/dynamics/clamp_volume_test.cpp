// The clamp that holds the particles outside the "set_vol_temp" volume at
// their own temperature.
#include <cmath>

#include "dynamics/clamp_volume.h"
#include "engine_fixture.h"
#include "run_helpers.h"

using namespace zuro;

namespace {

class ClampVolumeTest : public EngineTest {
protected:
    // Five particles of mass 2 with distinct velocities; volume 1 holds
    // particles 1 and 2, TEMP_FACTOR 1 so a temperature is the mean m v^2.
    void SetUp() override {
        EngineTest::SetUp();
        runtest::makeParticles({1, 1, 1, 1, 1}, {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}});
        G.TYPE_MASS[1] = 2.0;
        G.TEMP_FACTOR = 1.0;
        for (size_t i = 1; i <= 5; ++i) {
            G.VEL_X[i] = 0.1 * static_cast<double>(i);
            G.VEL_Y[i] = -0.2;
            G.VEL_Z[i] = 0.05 * static_cast<double>(i * i);
        }
        G.N_VOLUMES = 1;
        G.VOL_NAME[1] = "hot";
        G.VOL_COUNT[1] = 2;
        G.VOL_MEMBERS = {0, 1, 2};
        G.VOLTEMP_VOLUME = 1;
        G.REST_CLAMP_ON = true;
        G.REST_TEMP = 0.3;
        G.REST_CLAMP_PERIOD = 1;
    }
    static double outsideTemp() { return TEMP_TVOL({3, 4, 5}); }
};

}  // namespace

TEST_F(ClampVolumeTest, HoldsTheOthersAtTheirTemperature) {
    G.SELECTED[4] = 1;
    G.N_SELECTED = 1;
    const double v1 = G.VEL_X[1], v2 = G.VEL_Z[2];
    G.ISTEP = 3;
    CLAMP_REST_TEMP();
    EXPECT_NEAR(outsideTemp(), 0.3, 1e-14);
    EXPECT_EQ(G.VEL_X[1], v1);
    EXPECT_EQ(G.VEL_Z[2], v2);
    EXPECT_EQ(G.REST_CLAMP_LIST, (std::vector<int>{3, 4, 5}));
    // The selection that marked the members is cleared.
    EXPECT_EQ(G.SELECTED[4], 0);
    EXPECT_EQ(G.N_SELECTED, 0);
}

TEST_F(ClampVolumeTest, PeriodIsAPlainMultipleOfTheStep) {
    G.REST_CLAMP_PERIOD = 10;
    const double before = outsideTemp();
    for (int step : {1, 9, 11, 15}) {
        G.ISTEP = step;
        CLAMP_REST_TEMP();
        EXPECT_EQ(outsideTemp(), before) << step;
    }
    G.ISTEP = 20;
    CLAMP_REST_TEMP();
    EXPECT_NEAR(outsideTemp(), 0.3, 1e-14);

    // A period of 0 never rescales.
    G.REST_CLAMP_PERIOD = 0;
    G.REST_TEMP = 5.0;
    CLAMP_REST_TEMP();
    EXPECT_NEAR(outsideTemp(), 0.3, 1e-14);
}

TEST_F(ClampVolumeTest, ZeroTemperatureStopsTheOthersForGood) {
    G.REST_TEMP = 0.0;
    G.ISTEP = 1;
    CLAMP_REST_TEMP();
    EXPECT_EQ(outsideTemp(), 0.0);
    G.REST_TEMP = 1.0;
    CLAMP_REST_TEMP();  // nothing to scale
    EXPECT_EQ(outsideTemp(), 0.0);
}

TEST_F(ClampVolumeTest, VolumeOfEveryParticleOrDuplicates) {
    G.VOL_COUNT[1] = 6;
    G.VOL_MEMBERS = {0, 1, 2, 3, 4, 5, 5};  // particle 5 twice
    const double v = G.VEL_X[5];
    G.ISTEP = 1;
    CLAMP_REST_TEMP();
    EXPECT_TRUE(G.REST_CLAMP_LIST.empty());
    EXPECT_EQ(G.VEL_X[5], v);
}

TEST_F(ClampVolumeTest, ListFollowsTheParticleCount) {
    G.ISTEP = 1;
    CLAMP_REST_TEMP();
    EXPECT_EQ(G.REST_CLAMP_LIST.size(), 3u);
    G.N_PARTICLES = 4;  // the last particle is gone
    CLAMP_REST_TEMP();
    EXPECT_EQ(G.REST_CLAMP_LIST, (std::vector<int>{3, 4}));
    EXPECT_NEAR(TEMP_TVOL({3, 4}), 0.3, 1e-14);
}
