#include <gtest/gtest.h>

#include <sstream>
#include <utility>

#include "core/layout.h"

using namespace zuro;

struct LayoutCase {
    std::string got;
    std::string expected;
};

TEST(Layout, FieldsTable) {
    const LayoutCase cases[] = {
        {fmtI(5, 42), "   42"},
        {fmtI(3, -42), "-42"},
        {fmtI(2, 123), "**"},
        {fmtF(8, 3, 1.5), "   1.500"},
        {fmtF(8, 3, -0.0004), "   0.000"},
        {fmtF(8, 3, 10000.0), "********"},
        {fmtF(8, 3, -1000.0), "********"},
        {fmtF(8, 3, -999.999), "-999.999"},
        {fmtF(4, 3, 0.5), ".500"},
        {fmtF(13, 5, 2.0 / 3.0), "      0.66667"},
        {fmtE(12, 3, 0.0), "   0.000E+00"},
        {fmtE(12, 3, 1234.5), "   0.123E+04"},
        {fmtE(12, 3, -0.00098765), "  -0.988E-03"},
        {fmtE(12, 3, 9.9996), "   0.100E+02"},
        {fmtE(12, 3, 1.0e150), "   0.100+151"},
        {fmtE(9, 3, -1.0e5), "-.100E+06"},
        {fmtE(8, 3, -1.0e5), "********"},
        {fmtE(6, 3, 1.0), "******"},
        {fmtE3(15, 6, 1.0e-5), "  0.100000E-004"},
        {fmtE3(15, 6, -2.5), " -0.250000E+001"},
        {fmtES(16, 10, 1.0e-14), "1.0000000000E-14"},
        {fmtES(16, 10, 0.0), "0.0000000000E+00"},
        {fmtES(12, 3, 1.0e-120), "   1.000-120"},
        // More digits than a double's text is worked out with: no field.
        {fmtE(70, 66, 1.0), std::string(70, '*')},
        {fmtES(70, 66, -1.0), std::string(70, '*')},
        {fmtE(200, 150, 0.0), std::string(200, '*')},
        {fmtA(5, "ab"), "   ab"},
        {fmtA(3, "abcdef"), "abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Layout, FreeLayoutTable) {
    const LayoutCase cases[] = {
        {FreeLine().i32(7).str(), "            7"},
        {FreeLine().i8(4).str(), "     4"},
        {FreeLine().f64(1.0).str(), "    1.00000000000000     "},
        {FreeLine().f64(-0.5).str(), "  -0.500000000000000     "},
        {FreeLine().f64(123456789012345.0).str(), "    123456789012345.     "},
        {FreeLine().f64(1.0e15).str(), "   1.000000000000000E+015"},
        {FreeLine().f64(0.0).str(), "   0.000000000000000E+000"},
        {FreeLine().f64(1.0e-3).str(), "   1.000000000000000E-003"},
        {FreeLine().f32(1.0).str(), "    1.000000    "},
        {FreeLine().f32(0.2).str(), "   0.2000000    "},
        {FreeLine().f32(-86399.8).str(), "   -86399.80    "},
        {FreeLine().f32(1.0e-4).str(), "   9.9999997E-05"},
        {FreeLine().text("a").text("b").i32(1).str(), " ab           1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Layout, ParsesFortranReals) {
    const std::pair<const char*, double> good[] = {
        {"1.5", 1.5}, {"-2", -2.0}, {"1e-3", 1e-3}, {"2.5E+05", 2.5e5}, {"1d-3", 1e-3},
        {".5", 0.5}, {"5.", 5.0}, {"+3", 3.0}, {"2D2", 200.0}, {" 7 ", 7.0},
        {"0.1000-299", 1e-300}, {"0.15+001", 1.5}};
    for (const auto& [text, value] : good) {
        double v = 0.0;
        EXPECT_TRUE(parseFortranReal(text, v)) << text;
        EXPECT_EQ(v, value) << text;
    }
    for (const char* bad : {"", "1e", "abc", "2x", "1.2.3", "--1", "1e+", ".", "1+", "1-2-3"}) {
        double v = 0.0;
        EXPECT_FALSE(parseFortranReal(bad, v)) << bad;
    }
}

TEST(Layout, FixedFields) {
    const std::pair<const char*, double> reals[] = {
        {"    0.15000E+01", 1.5}, {"          12345", 0.12345}, {"         -12345", -0.12345},
        {"            123", 0.00123}, {"      12345E+01", 1.2345}, {"    0.15000+001", 1.5},
        {"               ", 0.0}, {"   1 2 3 4 5   ", 0.12345}, {"          1.5d2", 150.0},
    };
    for (const auto& [field, expected] : reals) {
        double v = -7;
        EXPECT_TRUE(readFixedReal(field, 5, v)) << field;
        EXPECT_EQ(v, expected) << field;
    }
    double v = 0;
    EXPECT_FALSE(readFixedReal("     abc", 5, v));
    EXPECT_FALSE(readFixedReal("    1.0.0", 5, v));
    long long n = 0;
    EXPECT_TRUE(readFixedInt("    1 2", n));
    EXPECT_EQ(n, 12);
    EXPECT_FALSE(readFixedInt("   1.0", n));
}

TEST(Layout, FreeReaderSplitsOnBlanksCommasAndLines) {
    std::istringstream in("  3, 4.5\r\n1d2 ,-7\n\n  8e-1\n");
    FreeReader r(in);
    int n = 0;
    double a = 0, b = 0, c = 0;
    long long d = 0;
    ASSERT_TRUE(r.readInt(n));
    ASSERT_TRUE(r.readDouble(a));
    ASSERT_TRUE(r.readDouble(b));
    ASSERT_TRUE(r.readInt(d));
    ASSERT_TRUE(r.readDouble(c));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(a, 4.5);
    EXPECT_EQ(b, 100.0);
    EXPECT_EQ(d, -7);
    EXPECT_EQ(c, 0.8);
    EXPECT_FALSE(r.readDouble(c));
}
