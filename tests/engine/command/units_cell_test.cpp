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
        EXPECT_EQ(errorText(), " ERROR: missing operand\n") << script;
    }
    // Components read before the missing one are already stored.
    EXPECT_EQ(runScript("vec_b 1 2\n"), 1);
    EXPECT_EQ(G.CELL_B, (std::array<double, 3>{1, 2, 0}));
    EXPECT_EQ(G.CELL_LEN_B, 0.0);
}

TEST_F(UnitsCellTest, UnitsNoRunCanUseAreRefused) {
    // A unit of no sign, or so far from the scale of atoms that the units a
    // run derives from it overflow, would end the run in NaN velocities and
    // times. The bounds themselves are units.
    const std::pair<const char*, const char*> cases[] = {
        {"ux -1", " Error in UX: the energy unit must be a number from 1e-30 to 1e30, not -1"},
        {"ux 0", " Error in UX: the energy unit must be a number from 1e-30 to 1e30, not 0"},
        {"amx 1e-300", " Error in AMX: the mass unit must be a number from 1e-30 to 1e30, not 1e-300"},
        {"rx 2e30", " Error in RX: the length unit must be a number from 1e-30 to 1e30, not 2e30"},
        {"rx -a", " Error in RX: the length unit must be a number from 1e-30 to 1e30, not -a"},
    };
    for (const auto& [line, message] : cases) {
        SET_DEFAULTS();
        EXPECT_EQ(runScript(std::string("a=2\nrx 1\namx 1\nux 1\n") + line + "\n"), 1) << line;
        EXPECT_EQ(file("error.txt"), std::string(message) + " (lat.txt line 5: " + line + ")\n");
    }
    ASSERT_EQ(runScript("rx 1e-30\nux 1e30\namx 1e30\n"), 0);
    EXPECT_EQ(G.LENGTH_UNIT, 1e-30);
    EXPECT_EQ(G.ENERGY_UNIT, 1e30);
}
