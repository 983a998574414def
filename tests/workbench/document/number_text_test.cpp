/*
 * Checks reading a number from the head of a text and writing one into a limited width. The
 * scanners report success, the value and the characters used, so a caller can cut those off and
 * scan on. Fitted text is rounded or put in exponent form to stay within six characters.
 */
#include "document/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(NumberText, ScanReadsTheFirstNumberAndCountsWhatItUsed) {
    struct Case {
        std::string text;
        bool ok;
        double value;
        size_t used;
    };
    // The count takes in leading white space but nothing after the number: two blanks and "1.5"
    // make 5.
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
    // The two blanks left after the 4 hold no number, so the scan fails there and ends the loop.
    size_t used = 0;
    while (scanDouble(rest, v, &used)) sum += v, rest.remove_prefix(used);
    EXPECT_EQ(sum, 10);
}

TEST(NumberText, FittedTextKeepsTheHeadOfTheNumber) {
    const std::pair<double, std::string> cases[] = {
        {203.80912345, "203.81"}, {-179.999999, "-180"}, {1.23456789, "1.2346"}, {-0.0, "0"},
        {-1e-20, "-1e-20"},       {45, "45"},            {123456789, "1e+08"},   {0.5, "0.5"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(fittedNumberText(value, 6), text) << value;
    // std::round(-0.4) yields -0.0, whose sign must not reach the text.
    EXPECT_EQ(fittedNumberText(std::round(-0.4), 6), "0");
}

