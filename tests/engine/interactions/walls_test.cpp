#include <cmath>

#include "interaction_fixture.h"
#include "interactions/walls.h"

using namespace zuro;

namespace {

class WallsTest : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        setCell(0, 12, 12);  // open along a: walls 1 and 3
        G.WALL_MORSE = {0.5, 2.0, 1.5};
        G.WALL_CUTOFF = 5.0;
        G.WALL_POS[1] = 0.0;
        G.WALL_POS[3] = 20.0;
        G.WALL_GAP0 = {20.0, 0.0, 0.0};
    }

    static void wallForces() {
        std::fill(G.FORCE_X.begin(), G.FORCE_X.end(), 0.0);
        std::fill(G.FORCE_Y.begin(), G.FORCE_Y.end(), 0.0);
        std::fill(G.FORCE_Z.begin(), G.FORCE_Z.end(), 0.0);
        ADD_WALL_FORCES();
    }
};

}  // namespace

TEST_F(WallsTest, ForceVanishesAtR0AndPushesOrPulls) {
    place({{2.0, 1, 1}, {1.0, 1, 1}, {4.0, 1, 1}, {7.5, 1, 1}, {19.0, 1, 1}}, {});
    wallForces();
    EXPECT_EQ(G.FORCE_X[1], 0.0);
    EXPECT_GT(G.FORCE_X[2], 0.0);   // too close: pushed into the box
    EXPECT_LT(G.FORCE_X[3], 0.0);   // within the range: pulled towards the wall
    EXPECT_EQ(G.FORCE_X[4], 0.0);   // beyond the range
    EXPECT_LT(G.FORCE_X[5], 0.0);   // 1 from the upper wall: pushed back
    EXPECT_EQ(G.FORCE_Y[2], 0.0);
    // At exactly the range a particle still feels the wall.
    POS_X(4) = 5.0;
    wallForces();
    EXPECT_LT(G.FORCE_X[4], 0.0);
}

TEST_F(WallsTest, CrossedParticlesArePushedBack) {
    // Beyond the lower wall by less and by more than r0, beyond the upper wall.
    place({{-1.0, 1, 1}, {-3.0, 1, 1}, {23.0, 1, 1}}, {});
    wallForces();
    EXPECT_GT(G.FORCE_X[1], 0.0);
    EXPECT_GT(G.FORCE_X[2], 0.0);
    EXPECT_LT(G.FORCE_X[3], 0.0);
}

TEST_F(WallsTest, ForcesAreMinusTheEnergyGradient) {
    setUnits(1.2, 0.9, 1.0);
    place({{0.7, 1, 1}, {1.9, 2, 1}, {3.3, 1, 2}, {10, 1, 1}, {18.1, 3, 3}, {-0.4, 1, 1}, {20.6, 1, 1}}, {});
    wallForces();
    const int n = G.N_PARTICLES;
    const double h = 1e-6;
    for (int i = 1; i <= n; ++i) {
        const double x0 = POS_X(i);
        POS_X(i) = x0 + h;
        const double ep = EWALL() * n;
        POS_X(i) = x0 - h;
        const double em = EWALL() * n;
        POS_X(i) = x0;
        EXPECT_NEAR(G.FORCE_X[static_cast<size_t>(i)], -(ep - em) / (2 * h), 1e-6) << i;
    }
    // Periodic directions have no walls, whatever their positions hold.
    G.WALL_POS[4] = 1.5;
    wallForces();
    EXPECT_EQ(G.FORCE_Y[2], 0.0);
}

TEST_F(WallsTest, PressuresOfACompressedSlabAndRelativeVolume) {
    // Every particle closer than r0 to a wall: the walls push inwards.
    place({{1.2, 0, 0}, {1.2, 3, 0}, {1.2, 0, 3}, {18.8, 0, 0}, {18.8, 3, 3}}, {});
    double p1, p3;
    WALL_PRESSURES_X(p1, p3, G.N_PARTICLES);
    EXPECT_GT(p1, 0.0);
    EXPECT_LT(p3, 0.0);
    const double total1 = WALL_FORCE_SUM(1, G.N_PARTICLES);
    EXPECT_NEAR(p1, total1 * 1.602176634 / 9.0, 1e-12);
    // Periodic directions give no pressure instead of a division by zero.
    double p2, p4, p5, p6;
    WALL_PRESSURES_Y(p2, p4, G.N_PARTICLES);
    WALL_PRESSURES_Z(p5, p6, G.N_PARTICLES);
    EXPECT_EQ(p2, 0.0);
    EXPECT_EQ(p6, 0.0);
    // A flat cloud has no area: no pressure either.
    place({{1.2, 0, 0}, {18.8, 0, 0}}, {});
    WALL_PRESSURES_X(p1, p3, G.N_PARTICLES);
    EXPECT_EQ(p1, 0.0);
    double v, vinv;
    G.WALL_POS[3] = 18.0;
    DEFORM(v, vinv);
    EXPECT_DOUBLE_EQ(v, 0.9);
    EXPECT_DOUBLE_EQ(vinv, 1 / 0.9);
    EXPECT_TRUE(std::isfinite(v));
}

TEST_F(WallsTest, SkewedCellForceAlongTheCellDirection) {
    setCell(0, 12, 12, {0.8, 0.6, 0}, {0, 1, 0}, {0, 0, 1});
    place({{0.8, 0.6, 1}}, {});  // oblique distance 1 from the lower wall
    wallForces();
    EXPECT_GT(G.FORCE_X[1], 0.0);
    EXPECT_NEAR(G.FORCE_Y[1] / G.FORCE_X[1], 0.6 / 0.8, 1e-12);
}
