#include <cstring>

#include "command/creation.h"
#include "core/particles.h"
#include "engine_fixture.h"

using namespace zuro;

namespace {
class ParticleStoreTest : public EngineTest {
protected:
    void add(int type, double x, double y, double z) {
        ALLOC(G.NEXT_PARTICLE);
        addParticle(type, x, y, z);
    }
    static size_t size(const std::vector<double>& v) { return v.size(); }
};
}  // namespace

TEST_F(ParticleStoreTest, GrowsInChunks) {
    ALLOC(5);
    EXPECT_EQ(G.PARTICLE_CAPACITY, 10000);
    ASSERT_EQ(G.VEL_X.size(), 10001u);
    for (int i = 1; i <= 10000; ++i) {
        ASSERT_EQ(G.VEL_X[static_cast<size_t>(i)], 0.0);
        ASSERT_EQ(G.VEL_Z[static_cast<size_t>(i)], 0.0);
    }
    ALLOC(10000);
    EXPECT_EQ(G.PARTICLE_CAPACITY, 10000);
    ALLOC(25000);
    EXPECT_EQ(G.PARTICLE_CAPACITY, 30000);
    ALLOC(20000);
    EXPECT_EQ(G.PARTICLE_CAPACITY, 30000);
    // Every particle-count array follows the capacity.
    EXPECT_EQ(G.FORCE_X.size(), 30001u);
    EXPECT_EQ(G.LIST_DISP_Z.size(), 30001u);
    EXPECT_EQ(G.POSITIONS.size(), 3u * 30001u);

    SET_DEFAULTS();
    ALLOC(20000);
    EXPECT_EQ(G.PARTICLE_CAPACITY, 20000);
}

TEST_F(ParticleStoreTest, GrowthKeepsEveryValue) {
    const double awkward[] = {0.1, -1.0 / 3.0, 6.02214076e23, 5e-324, -0.0};
    for (int k = 0; k < 5; ++k) add(1 + k % 4, awkward[k], awkward[(k + 1) % 5], awkward[(k + 2) % 5]);
    G.SELECTED[2] = 0;
    for (int k = 1; k <= 5; ++k) G.VEL_Y[static_cast<size_t>(k)] = awkward[k - 1];
    ALLOC(25000);
    ASSERT_EQ(G.PARTICLE_CAPACITY, 30000);
    for (int k = 1; k <= 5; ++k) {
        const size_t i = static_cast<size_t>(k);
        EXPECT_EQ(std::memcmp(&G.POSITIONS[3 * i], &awkward[k - 1], 8), 0);
        EXPECT_EQ(G.PARTICLE_TYPE[i], 1 + (k - 1) % 4);
        EXPECT_EQ(G.SELECTED[i], k == 2 ? 0 : 1);
        EXPECT_EQ(std::memcmp(&G.VEL_Y[i], &awkward[k - 1], 8), 0);
    }
}

TEST_F(ParticleStoreTest, MemFreeTrimsToTheCountAndGrowsAgain) {
    ASSERT_EQ(runScript("group 1\n1 0 0 0\ncopy 1 0 0 249\nmem_free\n"), 0);
    EXPECT_EQ(G.N_PARTICLES, 250);
    EXPECT_EQ(G.PARTICLE_CAPACITY, 250);
    EXPECT_TRUE(G.MEM_FREED);
    // N elements plus the unused element 0.
    EXPECT_EQ(G.FORCE_X.size(), 251u);
    EXPECT_EQ(G.FORCE_Z.size(), 251u);
    EXPECT_EQ(G.PARTICLE_ENERGY.size(), 251u);
    EXPECT_EQ(POS_X(250), 249.0);

    // Adding after "mem_free" grows from 250 in chunks, and the force arrays
    // follow, so a force loop over 1..N stays inside them.
    ASSERT_EQ(runScript("group 1\n1 0 0 0\ncopy 1 0 0 249\nmem_free\nselect all\ncopy 0 1 0 1\n"), 0);
    EXPECT_EQ(G.N_PARTICLES, 500);
    EXPECT_EQ(G.PARTICLE_CAPACITY, 10250);
    EXPECT_GE(G.FORCE_X.size(), static_cast<size_t>(G.N_PARTICLES) + 1);
    EXPECT_GE(G.PARTICLE_ENERGY.size(), static_cast<size_t>(G.N_PARTICLES) + 1);
    for (int i = 1; i <= G.N_PARTICLES; ++i) G.FORCE_X.at(static_cast<size_t>(i)) += POS_X(i);
}

TEST_F(ParticleStoreTest, OffsetOfAVolume) {
    G.VOL_COUNT[1] = 10;
    G.VOL_COUNT[2] = 20;
    G.VOL_COUNT[3] = 5;
    EXPECT_EQ(GET_OFFSET(3), 31);
    EXPECT_EQ(GET_OFFSET(1), 1);
    EXPECT_EQ(GET_OFFSET(0), 1);
}

TEST_F(ParticleStoreTest, MoveAndClearTakeEveryPerParticleValue) {
    add(1, 1, 2, 3);
    add(2, 4, 5, 6);
    G.VEL_X[2] = 7;
    G.FORCE_Y[2] = 8;
    G.CHARGE[2] = 9;
    G.FIXED_ATOM[2] = 1;
    G.LIST_DISP_Z[2] = 10;
    MOVE_PARTICLE(2, 1);
    EXPECT_EQ(POS_Z(1), 6);
    EXPECT_EQ(G.PARTICLE_TYPE[1], 2);
    EXPECT_EQ(G.VEL_X[1], 7);
    EXPECT_EQ(G.FORCE_Y[1], 8);
    EXPECT_EQ(G.CHARGE[1], 9);
    EXPECT_EQ(G.FIXED_ATOM[1], 1);
    EXPECT_EQ(G.LIST_DISP_Z[1], 10);
    CLEAR_PARTICLE(2);
    EXPECT_EQ(G.VEL_X[2], 0);
    EXPECT_EQ(G.CHARGE[2], 0);
    EXPECT_EQ(G.FIXED_ATOM[2], 0);
}
