#include "engine_fixture.h"

using namespace zuro;

class UnitsCellTest : public EngineTest {};

TEST_F(UnitsCellTest, UnitsAndVectors) {
    ASSERT_EQ(runScript("rx 2.5\nux 1e-3\na=3\nb=4\namx a*b\nvec_a 3 4 0\nvec_b 1/a 0 0\nvec_c 0 0 -2\n"), 0);
    EXPECT_EQ(G.LENGTH_UNIT, 2.5);
    EXPECT_EQ(G.ENERGY_UNIT, 1e-3);
    EXPECT_EQ(G.MASS_UNIT, 12.0);
    EXPECT_EQ(G.CELL_A, (std::array<double, 3>{3, 4, 0}));
    EXPECT_EQ(G.CELL_LEN_A, 5.0);
    EXPECT_EQ(G.CELL_B[0], 1.0 / 3.0);
    EXPECT_EQ(G.CELL_LEN_B, 1.0 / 3.0);
    EXPECT_EQ(G.CELL_LEN_C, 2.0);
}

TEST_F(UnitsCellTest, MissingOperands) {
    for (const char* script : {"rx\n", "ux\n", "amx ! none\n", "vec_a\n", "vec_c 1 2\n"}) {
        EXPECT_EQ(runScript(script), 1) << script;
        EXPECT_EQ(file("error.txt"), " ERROR: missing operand\n") << script;
    }
    // Components read before the missing one are already stored.
    EXPECT_EQ(runScript("vec_b 1 2\n"), 1);
    EXPECT_EQ(G.CELL_B, (std::array<double, 3>{1, 2, 0}));
    EXPECT_EQ(G.CELL_LEN_B, 0.0);
}
