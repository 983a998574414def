#include "../dynamics/run_helpers.h"
#include "core/strings.h"
#include "engine_fixture.h"

using namespace zuro;

class StringsTest : public EngineTest {};

TEST_F(StringsTest, TokenRule) {
    std::string token;
    int cursor = 4;
    EXPECT_EQ(GET_TOKEN("run   100", token, cursor), 3);
    EXPECT_EQ(token, "100");
    EXPECT_EQ(cursor, 10);
    EXPECT_EQ(GET_TOKEN("run   100", token, cursor), 0);

    cursor = 1;
    EXPECT_EQ(GET_TOKEN("x!y", token, cursor), 1);
    EXPECT_EQ(token, "x");
    EXPECT_EQ(GET_TOKEN("x!y", token, cursor), 0);
    EXPECT_EQ(token, "x");  // unchanged when the cursor stands on "!"

    cursor = 4;
    EXPECT_EQ(GET_TOKEN("end   ! note", token, cursor), 0);
    EXPECT_EQ(token, "");  // blanks then a comment: the empty string

    cursor = 1;
    EXPECT_EQ(GET_TOKEN("a,b\tc d", token, cursor), 5);
    EXPECT_EQ(token, "a,b\tc");
}

TEST_F(StringsTest, Helpers) {
    std::string s(80, 'x');
    EXPECT_EQ(TRIM_TO_C(s), 80);
    std::string blanks = "     ";
    EXPECT_EQ(TRIM_TO_C(blanks), 0);
    std::string lead = "  ab  ";
    EXPECT_EQ(TRIM_TO_C(lead), 4);
    EXPECT_EQ(lead, "  ab");

    EXPECT_FALSE(CMP_STR("cycle", "cycles"));
    EXPECT_FALSE(CMP_STR("Cycle", "cycle"));
    EXPECT_TRUE(CMP_STR("", ""));

    std::string mixed = "Coord.LAT";
    TO_LOWER_CASE(mixed);
    EXPECT_EQ(mixed, "coord.lat");
}

TEST_F(StringsTest, OperandsThatAreNotFiniteOrNoIntegerStopNamingTheCommand) {
    const std::pair<const char*, const char*> cases[] = {
        {"cycle 0/0", " Error in CYCLE: the operand 0/0 is not a finite number"},
        {"cycle 1/0", " Error in CYCLE: the operand 1/0 is not a finite number"},
        {"cycle -1/0", " Error in CYCLE: the operand -1/0 is not a finite number"},
        {"cycle 2147483648", " Error in CYCLE: the operand 2147483648 is not an integer from -2147483647 to 2147483647"},
        {"cycle -2147483648", " Error in CYCLE: the operand -2147483648 is not an integer from -2147483647 to 2147483647"},
        {"rx sqrt(-1)", " Error in RX: the operand sqrt(-1) is not a finite number"},
        {"u 1e400 1 1", " Error in U: the operand 1e400 is not a finite number"},
        {"box 3 1/0 3", " Error in BOX: the operand 1/0 is not a finite number"},
        {"dtime -1e400", " Error in DTIME: the operand -1e400 is not a finite number"},
        {"temp sqrt(-1)", " Error in TEMP: the operand sqrt(-1) is not a finite number"},
        {"run 3000000000", " Error in RUN: the operand 3000000000 is not an integer from -2147483647 to 2147483647"},
        {"run 1/0", " Error in RUN: the operand 1/0 is not a finite number"},
        {"gen 2 exp(1000) 2", " Error in GEN: the operand exp(1000) is not a finite number"},
    };
    for (const auto& [text, message] : cases) {
        SET_DEFAULTS();
        EXPECT_EQ(fatalMessage([&] { runtest::exec(text); }), message) << text;
    }
    // The largest counts are still counts.
    SET_DEFAULTS();
    runtest::exec("print 2147483647");
    EXPECT_EQ(G.PRINT_PERIOD, 2147483647);
    runtest::exec("print -2147483647");
    EXPECT_EQ(G.PRINT_PERIOD, -2147483647);
}

TEST_F(StringsTest, CountsOfTheLoopAndOfHardSphereRunsAreChecked) {
    const std::pair<const char*, const char*> cases[] = {
        {"group 1e10\n", " Error in GROUP: the operand 1e10 is not an integer from -2147483647 to 2147483647\n"},
        {"integrator hard_spheres\nrun 1e300\n",
         " Error in RUN: the operand 1e300 is not an integer from -2147483647 to 2147483647\n"},
    };
    for (const auto& [script, message] : cases) {
        EXPECT_EQ(runScript(script), 1) << script;
        EXPECT_EQ(errorText(), message) << script;
    }
}
