#include <cmath>

#include "core/calculator.h"
#include "core/strings.h"
#include "engine_fixture.h"

using namespace zuro;

class CalculatorTest : public EngineTest {};

TEST_F(CalculatorTest, ValuesTable) {
    const std::pair<const char*, double> exact[] = {
        {"2+3*4", 14},     {"(2+3)*4", 20}, {"8/2/2", 2},    {"2-3-4", -5},  {"-2^2", 4},
        {"2^3^2", 512},    {"2^-2", 0.25},  {"2*-3", -6},    {"0^0", 1},     {"sqrt(16)", 4},
        {"1e3", 1000},     {"1e-3", 1e-3},  {"2.5E+05", 2.5e5}, {"1d-3", 1e-3}, {"sin(180)", 0},
        {"cos(90)", 0},    {"sin(-360)", 0}, {"tan(180)", 0}, {"ctan(90)", 0}, {"2)", 2},
        {"+5", 5},         {"(2)", 2},
    };
    for (const auto& [expr, value] : exact) EXPECT_EQ(CALC(expr), value) << expr;

    const std::pair<const char*, double> rounded[] = {
        {"sin(30)", 0.5}, {"atan(1)", 45}, {"actan(1)", 45}, {"acos(-1)", 180}, {"lg(1000)", 3},
        {"ln(exp(3))", 3}, {"sh(1)", std::sinh(1.0)}, {"ch(1)", std::cosh(1.0)}, {"th(1)", std::tanh(1.0)},
        {"cth(1)", 1 / std::tanh(1.0)}, {"asin(0.5)", 30}, {"10^-3", 1e-3}};
    for (const auto& [expr, value] : rounded) EXPECT_NEAR(CALC(expr), value, 1e-12) << expr;
    EXPECT_TRUE(std::isinf(CALC("tan(90)")));
}

TEST_F(CalculatorTest, VariablesAndAssignments) {
    EXPECT_EQ(CALC("x=x+1"), 1);
    EXPECT_EQ(CALC("x=x+1"), 2);
    EXPECT_EQ(CALC("a=5"), 5);
    EXPECT_EQ(CALC("a*2"), 10);
    EXPECT_EQ(CALC("a=2=3"), 2);
    EXPECT_EQ(CALC("b=a"), 2);
    EXPECT_EQ(CALC("sin=5"), 5);
    EXPECT_EQ(CALC("sin"), 5);
    EXPECT_NEAR(CALC("sin(30)"), 0.5, 1e-15);
    EXPECT_EQ(CALC("long.name_1=3"), 3);
    EXPECT_EQ(CALC("long.name_1"), 3);
}

TEST_F(CalculatorTest, ErrorsTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"b*2", "  CALC: Variable not defined: b"},   {"foo(2)", "  CALC: Function not found: foo"},
        {"(2+3", "  CALC: Parenthesis not mach"},  {"sqrt(2", "  CALC: Parenthesis not mach"},
        {"2*", "  CALC: Syntaxis ERROR"},          {"(2)3", "  CALC: Syntaxis ERROR"},
        {"--3", "  CALC: Syntaxis ERROR"},         {".5", "  CALC: no expession to calc"},
        {"", "  CALC: no expession to calc"},      {"2x", " Incorrect double"},
        {"1e", " Incorrect double"},
    };
    for (const auto& [expr, message] : cases) {
        SET_DEFAULTS();
        EXPECT_EQ(fatalMessage([&] { CALC(expr); }), message) << expr;
    }
}

TEST_F(CalculatorTest, VariableTableAndNameLengthAreBounded) {
    for (int i = 0; i < 100; ++i) CALC("v" + std::to_string(i) + "=" + std::to_string(i));
    EXPECT_EQ(CALC("v99"), 99);
    EXPECT_EQ(CALC("v5=7"), 7);  // an existing name needs no new entry
    EXPECT_NE(fatalMessage([] { CALC("v100=1"); }).find("Too many variables"), std::string::npos);
    SET_DEFAULTS();
    EXPECT_EQ(CALC("abcdefghijabcdefghijabcdefghi=1"), 1);  // 29 characters
    EXPECT_NE(fatalMessage([] { CALC("abcdefghijabcdefghijabcdefghij=1"); }).find("longer than 29"),
              std::string::npos);
}

TEST_F(CalculatorTest, IntegerOperandsRoundHalfAwayFromZero) {
    EXPECT_EQ(GET_INT("2.5"), 3);
    EXPECT_EQ(GET_INT("-2.5"), -3);
    EXPECT_EQ(GET_INT("2.4999"), 2);
    EXPECT_EQ(GET_INT("7/2"), 4);
    EXPECT_EQ(GET_PLAIN_DOUBLE("1e-3"), 1e-3);
    EXPECT_EQ(fatalMessage([] { GET_PLAIN_DOUBLE("a"); }), " Incorrect double");
}
