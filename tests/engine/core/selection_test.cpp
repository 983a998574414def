#include "engine_fixture.h"

using namespace zuro;

namespace {
class SelectionTest : public EngineTest {
protected:
    // A 5 x 5 x 4 grid with spacing 0.5 from the origin: 100 particles,
    // types 1..4 by layer.
    std::string grid() {
        std::string s = "group 100\n";
        for (int k = 0; k < 4; ++k)
            for (int j = 0; j < 5; ++j)
                for (int i = 0; i < 5; ++i)
                    s += std::to_string(k + 1) + " " + std::to_string(0.5 * i) + " " + std::to_string(0.5 * j) +
                         " " + std::to_string(0.5 * k) + "\n";
        return s;
    }
    int flags() const {
        int n = 0;
        for (int i = 1; i <= G.N_PARTICLES; ++i) n += G.SELECTED[static_cast<size_t>(i)] != 0;
        return n;
    }
    int countIf(const std::function<bool(double, double, double)>& in) const {
        int n = 0;
        for (int i = 1; i <= G.N_PARTICLES; ++i) n += in(POS_X(i), POS_Y(i), POS_Z(i));
        return n;
    }
};
}  // namespace

TEST_F(SelectionTest, RegionsAndTypes) {
    struct Case {
        const char* commands;
        int expected;
        std::function<bool(double, double, double)> inside;
    };
    const Case cases[] = {
        // Bounds included: x = 1 exactly is kept (3 x 3 x 3 grid points).
        {"select box 0 0 0 1 1 1\n", 27, [](double x, double y, double z) { return x <= 1 && y <= 1 && z <= 1; }},
        {"select box 1 0 0 0 1 1\n", 0, nullptr},
        {"select sphere 0 0 0 1\n", 0, [](double x, double y, double z) { return x * x + y * y + z * z <= 1; }},
        {"select none\nselect sphere 0 0 0 2\n", 0, nullptr},
        {"select cylinder z 0 0 0.5 1 1\n", 0,
         [](double x, double y, double z) { return x * x + y * y <= 1 && z >= 0.5 && z <= 1; }},
        {"select cylinder x 2 2 0 0.5 2\n", 0,
         [](double x, double y, double z) { return (y - 2) * (y - 2) + z * z <= 0.25 && x >= 2; }},
        {"select type 3\n", 25, nullptr},
        {"select box 0 0 0 1 1 1\nselect type 2\n", 9, nullptr},
        {"select invert\n", 0, nullptr},
        {"select box 0 0 0 1 1 1\nselect invert\nselect invert\n", 27, nullptr},
        {"select none\nselect all\n", 100, nullptr},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(runScript(grid() + "select all\n" + c.commands), 0) << c.commands;
        const int expected = c.inside ? countIf(c.inside) : c.expected;
        EXPECT_EQ(G.N_SELECTED, expected) << c.commands;
        EXPECT_EQ(flags(), expected) << c.commands;
    }
    // The sphere includes its surface: the origin, six points on the axes,
    // three at (0.5, 0.5, 0) and (0.5, 0.5, 0.5).
    ASSERT_EQ(runScript(grid() + "select all\nselect sphere 0 0 0 1\n"), 0);
    EXPECT_EQ(G.N_SELECTED, 11);
}

TEST_F(SelectionTest, TypeChoosesTheCurrentType) {
    ASSERT_EQ(runScript(grid() + "select all\nselect type 4\n"), 0);
    EXPECT_EQ(G.CURRENT_TYPE, 4);
    // A type no selected particle has stays current: the per-type setters
    // that follow give that type its values and leave type 1 alone.
    ASSERT_EQ(runScript("group 1\n1 0 0 0\namx 1\nselect all\nmass 63.5\nselect type 2\nmass 58.7\n"
                        "diam 2.5\n"),
              0);
    EXPECT_EQ(G.N_SELECTED, 0);
    EXPECT_EQ(G.CURRENT_TYPE, 2);
    EXPECT_EQ(G.MASS_INPUT[1], 63.5);
    EXPECT_EQ(G.MASS_INPUT[2], 58.7);
    EXPECT_EQ(G.TYPE_DIAMETER[1], 0.0);
    EXPECT_EQ(G.TYPE_DIAMETER[2], 2.5);
}

TEST_F(SelectionTest, ReportLine) {
    ASSERT_EQ(runScript(grid() + "select all\nselect type 2\n"), 0);
    EXPECT_NE(consoleText().find(" " + std::string(10, ' ') + "25 particles from " + std::string(9, ' ') +
                                 "100 was selected \n"),
              std::string::npos);
}

TEST_F(SelectionTest, BadOperands) {
    const std::pair<const char*, const char*> cases[] = {
        {"select\n", "ERROR in SELECT: missing operand"},
        {"select some\n", "ERROR in SELECT: Invalid operand"},
        {"select box 0 0 0 1 1\n", "ERROR in SELECT BOX: missing operand"},
        {"select sphere 0 0 0\n", "ERROR in SELECT SPHERE: missing operand"},
        {"select cylinder\n", "ERROR in SELECT CYLINDER: missing operand"},
        {"select cylinder z 0 0 0 1\n", "ERROR in SELECT CYLINDER: missing operand"},
        {"select cylinder w 0 0 0 1 1\n", "ERROR in SELECT CYLINDER: invalid operand"},
        {"select type\n", "ERROR in SELECT TYPE: missing operand"},
    };
    for (const auto& [script, message] : cases) {
        EXPECT_EQ(runScript(std::string("group 1\n1 0 0 0\n") + script), 1) << script;
        EXPECT_EQ(errorText(), " " + std::string(message) + "\n") << script;
    }
}
