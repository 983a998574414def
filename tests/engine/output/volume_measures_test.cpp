// Temperatures, extents, centre particle, strains and stress sums of groups.
#include <cmath>

#include "../dynamics/run_helpers.h"
#include "engine_fixture.h"
#include "interactions/forces.h"
#include "interactions/pair_kinds.h"
#include "output/volume_measures.h"
#include "output/volume_temperature.h"

using namespace zuro;

namespace {

class VolumeMeasureTest : public EngineTest {
protected:
    void particles(const std::vector<int>& types, const std::vector<std::array<double, 3>>& positions) {
        runtest::makeParticles(types, positions);
        runtest::setUnits(1.0, 1.0, 1.0);
        G.TYPE_MASS = {0.0, 2.0, 8.0, 1.0, 1.0};
        G.N_TYPES = 2;
        G.TEMP_FACTOR = 1.0;  // kelvin = mean m v^2
    }
    void volume(std::vector<int> members) {
        G.N_VOLUMES = 1;
        G.VOL_COUNT[1] = static_cast<int>(members.size());
        members.insert(members.begin(), 0);
        G.VOL_MEMBERS = members;
    }
};

}  // namespace

TEST_F(VolumeMeasureTest, TemperaturesRemoveDriftsAndCountMovingParticles) {
    // Type 1 drifts along +x, type 2 along -x, each with a spread in y.
    particles({1, 1, 2, 2}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    const double vx[5] = {0, 1.0, 1.0, -0.25, -0.25};
    const double vy[5] = {0, 0.5, -0.5, 0.25, -0.25};
    for (size_t i = 1; i <= 4; ++i) G.VEL_X[i] = vx[i], G.VEL_Y[i] = vy[i];
    // Whole system: each type's own drift removed; types 1 and 2 at 0.5.
    EXPECT_DOUBLE_EQ(TEMP_VOL_TYP(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(G.TEMP_BY_TYPE[1], 0.5);
    EXPECT_DOUBLE_EQ(G.TEMP_BY_TYPE[2], 0.5);
    EXPECT_DOUBLE_EQ(TEMP_VOL_TYP(0, 2), 0.5);
    // A volume of all four removes only the common drift, which is zero.
    volume({1, 2, 3, 4});
    EXPECT_DOUBLE_EQ(TEMP_VOL_TYP(1, 0), (2 * 1.25 + 2 * 1.25 + 8 * 0.125 * 2) / 4.0);
    // A type above N_TYPES, an empty type and an empty volume give 0.
    EXPECT_EQ(TEMP_VOL_TYP(0, 3), 0.0);
    G.N_TYPES = 4;
    EXPECT_EQ(TEMP_VOL_TYP(0, 3), 0.0);
    volume({});
    EXPECT_EQ(TEMP_VOL_TYP(1, 0), 0.0);
    // Two fixed particles: the sum is shared by the two moving ones.
    G.N_TYPES = 2;
    G.FIX_ATOMS_ON = 2;
    EXPECT_DOUBLE_EQ(TEMP_VOL_TYP(0, 0), 1.0);
}

TEST_F(VolumeMeasureTest, ExtentsCentreAndOffsets) {
    particles({1, 1, 1, 1, 1}, {{0, 0, 5}, {2, 0, 5}, {1, 0, 5}, {1, 4, 5}, {1, -4, 5}});
    double lx, ly, lz;
    GET_CUBE_SIZE(lx, ly, lz, 0);
    EXPECT_EQ(lx, 2.0);
    EXPECT_EQ(ly, 8.0);
    EXPECT_EQ(lz, 0.0);
    EXPECT_EQ(VOL(0), 0.0);
    int c = 0;
    GET_CENTER_ATOM(c, 0);
    EXPECT_EQ(c, 3);
    double dx, dy, dz;
    GET_AVR_DXDYDZ(dx, dy, dz, 0);
    EXPECT_DOUBLE_EQ(dx, 0.5);  // (1 + 1 + 0 + 0) / 4
    EXPECT_DOUBLE_EQ(dy, 2.0);
    EXPECT_EQ(dz, 0.0);  // all in one plane
    // Equally near the mean: the first in member order wins.
    volume({2, 1});
    GET_CENTER_ATOM(c, 1);
    EXPECT_EQ(c, 2);
    GET_CUBE_SIZE(lx, ly, lz, 1);
    EXPECT_EQ(lx, 2.0);
    // One member has no offsets, an empty group no centre.
    volume({4});
    GET_AVR_DXDYDZ(dx, dy, dz, 1);
    EXPECT_EQ(dx, 0.0);
    volume({});
    GET_CENTER_ATOM(c, 1);
    EXPECT_EQ(c, 1);
    GET_AVR_DXDYDZ(dx, dy, dz, 1);
    EXPECT_EQ(dy, 0.0);
}

TEST_F(VolumeMeasureTest, StrainsAgainstTheReferenceOffsets) {
    particles({1, 1, 1}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    G.MEAN_OFFSET0[0] = {0.8, 0.0, 0.0};
    double ex, ey, ez;
    DEFORM_AVR_DXDYDZ(ex, ey, ez, 0);
    EXPECT_DOUBLE_EQ(ex, 0.25);
    // No reference offset, no strain (never a NaN).
    EXPECT_EQ(ey, 0.0);
    EXPECT_EQ(ez, 0.0);
}

TEST_F(VolumeMeasureTest, StressSumsOfVolumes) {
    particles({1, 1, 1}, {{0, 0, 0}, {3.5, 0, 0}, {20, 0, 0}});
    runtest::argonPotential();
    G.N_TYPES = 1;
    volume({1, 2});
    G.STRESS_ON = true;
    // The pair, embedded-atom and RGL kinds leave forces and sums alone:
    // their whole-system pass sums the volumes too.
    for (const int kind : {14, 7, 15}) {
        G.POTENTIAL_KIND = kind;
        G.FORCE_X.assign(G.FORCE_X.size(), 7.0);
        STRESS_IN_VOLUMES();
        EXPECT_EQ(G.FORCE_X[1], 7.0) << kind;
        EXPECT_EQ(G.STRESS_SUM[0][1], 0.0) << kind;
    }
}

// A volume's stress sums take the whole system's convention in all six
// components: the stress times the volume, dU/dr d_a d_b / r for one pair.
TEST_F(VolumeMeasureTest, VolumeStressHasTheSystemSignInEveryComponent) {
    const double d[3] = {2.8, 2.0, 0.5};
    particles({1, 1}, {{0, 0, 0}, {d[0], d[1], d[2]}});
    runtest::argonPotential();
    G.FORCE_SCALE = 1.0;
    G.N_TYPES = 1;
    volume({1, 2});
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    STRESS_IN_VOLUMES();
    const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double c = PAIR_DERIVATIVE(r, 1) / r;
    ASSERT_LT(c, 0.0);  // repulsive
    const int a[6] = {0, 1, 2, 0, 1, 2}, b[6] = {0, 1, 2, 1, 2, 0};
    GLOBAL_FORCES();
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(G.STRESS_SUM[k][1], c * d[a[k]] * d[b[k]], 1e-12) << k;
        EXPECT_NEAR(G.STRESS_SUM[k][0], c * d[a[k]] * d[b[k]], 1e-12) << k;
    }
}
