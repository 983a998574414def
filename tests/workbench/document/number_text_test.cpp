#include "document/number_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

TEST(NumberText, ScanReadsTheFirstNumberAndCountsWhatItUsed) {
    struct Case {
        std::string text;
        bool ok;
        double value;
        size_t used;
    };
    const Case reals[] = {
        {"  1.5 2", true, 1.5, 5}, {"1e3x", true, 1000, 3},   {"\n\t-2.5E-1\n", true, -0.25, 9},
        {".5", true, 0.5, 2},      {"", false, 0, 0},         {" \r\n ", false, 0, 0},
        {"abc 1", false, 0, 0},    {"7,5", true, 7, 1},
    };
    for (const Case& c : reals) {
        double value = 0;
        size_t used = 0;
        EXPECT_EQ(scanDouble(c.text, value, &used), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    const Case integers[] = {
        {"\n\t-7 8", true, -7, 4}, {"12abc", true, 12, 2}, {"3.9", true, 3, 1}, {"x1", false, 0, 0},
    };
    for (const Case& c : integers) {
        int value = 0;
        size_t used = 0;
        EXPECT_EQ(scanInt(c.text, value, &used), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(value, int(c.value)) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    // Walking a text number by number gives every number.
    std::string_view rest = "1 2\n3\t4  ";
    double sum = 0, v = 0;
    size_t used = 0;
    while (scanDouble(rest, v, &used)) sum += v, rest.remove_prefix(used);
    EXPECT_EQ(sum, 10);
}

// The capital form of "%g" that the builders, the graphs and the dialogs
// write: the exponent letter and the words of the special values in capitals.
TEST(NumberText, FormatUpperGIsPrintfCapitalG) {
    const struct {
        double value;
        int precision;
        const char* text;
    } cases[] = {{0.5, 6, "0.5"},
                 {1.25e-7, 6, "1.25E-07"},
                 {-3.0e21, 3, "-3E+21"},
                 {std::numeric_limits<double>::infinity(), 6, "INF"},
                 {std::numeric_limits<double>::quiet_NaN(), 6, "NAN"}};
    for (const auto& c : cases) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.*G", c.precision, c.value);
        EXPECT_EQ(formatUpperG(c.value, c.precision), expected) << c.text;
        EXPECT_EQ(formatUpperG(c.value, c.precision), c.text);
    }
}
