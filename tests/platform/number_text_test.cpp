/*
 * Checks the conversions between numbers and text with tables of cases. Scanning is lenient: it
 * takes the number at the front and reports how far it read, so a caller can go on from there.
 * Field checking is strict: the whole text must be one number that meets a rule, or a message for
 * the user comes back. Thus "12abc" scans as 12, while "5x" is refused as a field. The remaining
 * tests cover number formatting, fitting a number into a width, and counts with their noun.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

TEST(NumberText, ScanReadsTheFirstNumberAndCountsWhatItUsed) {
    // Serves both tables; the integer rows keep their value as a double and cast it back for the
    // comparison.
    struct Case {
        std::string text;
        bool ok;
        double value;
        size_t used;
    };
    // The used count starts at the beginning of the text, skipped blanks included: "  1.5 2" uses
    // two blanks and three characters, so 5. A comma ends the number, so "7,5" gives 7 with 1
    // used.
    const Case reals[] = {
        {"  1.5 2", true, 1.5, 5}, {"1e3x", true, 1000, 3},   {"\n\t-2.5E-1\n", true, -0.25, 9},
        {".5", true, 0.5, 2},      {"", false, 0, 0},         {" \r\n ", false, 0, 0},
        {"abc 1", false, 0, 0},    {"7,5", true, 7, 1},
    };
    for (const Case& c : reals) {
        double value = 0;
        size_t used = 0;
        EXPECT_EQ(scanDouble(c.text, value, &used), c.ok) << c.text;
        // After a failed scan neither output is checked, so the zeros in those rows are only
        // fillers.
        if (!c.ok) continue;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    // An integer scan stops at the point instead of rounding: "3.9" gives 3 and leaves ".9"
    // unread.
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
    // The loop depends on leading blanks being counted: "1" uses 1, then " 2" uses 2, and so on.
    // The two blanks at the end hold no number, which makes the scan fail and ends the walk.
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
        // Each case is compared with the C library's own output and with the literal, so both the
        // agreement and the exact spelling are pinned.
        std::snprintf(expected, sizeof expected, "%.*G", c.precision, c.value);
        EXPECT_EQ(formatUpperG(c.value, c.precision), expected) << c.text;
        EXPECT_EQ(formatUpperG(c.value, c.precision), c.text);
    }
}

TEST(NumberText, FittedTextKeepsTheHeadOfTheNumber) {
    // The width of 6 counts sign, point and exponent too. 203.80912345 is rounded to "203.81", and
    // 123456789, nine digits long, falls back to "1e+08". Negative zero loses its sign.
    const std::pair<double, std::string> cases[] = {
        {203.80912345, "203.81"}, {-179.999999, "-180"}, {1.23456789, "1.2346"}, {-0.0, "0"},
        {-1e-20, "-1e-20"},       {45, "45"},            {123456789, "1e+08"},   {0.5, "0.5"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(fittedNumberText(value, 6), text) << value;
    // Rounding -0.4 gives negative zero, which must not show as "-0".
    EXPECT_EQ(fittedNumberText(std::round(-0.4), 6), "0");
}

TEST(NumberText, FieldTextIsCheckedWholeAgainstItsRule) {
    struct Case {
        std::string text;
        NumberRule rule;
        std::string problem;  // empty: accepted
        double value;
    };
    // Both are constants; a call such as real.positive() supplies the narrowed rule for its own
    // row.
    const NumberRule real = NumberRule::real(), whole = NumberRule::whole();
    // The form is judged before the range, and a whole number must be written as one: "1E3" is
    // refused although its value is 1000. The range message depends on the side that was missed:
    // -5 is told only the lower limit, 99999999999 both. Excluded ends refuse the limit itself, as
    // with 360.
    const Case cases[] = {
        {"0.5", real.positive(), "", 0.5},
        {" -2.5e-1 ", real, "", -0.25},
        {"1000", whole, "", 1000},
        {"1E3", whole, "Step: \"1E3\" is not a whole number.", 0},
        {"-0", whole, "", 0},
        // A whole number past 32 bits is told its limits, in all their digits.
        {"3000000000", whole, "Step: 3000000000 is out of range; it must be from -2147483648 to 2147483647.", 0},
        {"99999999999", whole.nonNegative(), "Step: 99999999999 is out of range; it must be from 0 to 2147483647.", 0},
        {"2147483647", whole.nonNegative(), "", 2147483647},
        {"+7", whole.nonNegative(), "", 7},
        {"", real, "Step: a number is needed.", 0},
        {"  ", real, "Step: a number is needed.", 0},
        {"  ", real.orEmpty(), "", 0},
        {"5x", real, "Step: \"5x\" is not a number.", 0},
        {"abc", real, "Step: \"abc\" is not a number.", 0},
        {"1,5", real, "Step: \"1,5\" is not a number.", 0},
        {"inf", real, "Step: \"inf\" is not a number.", 0},
        {"nan", real, "Step: \"nan\" is not a number.", 0},
        {"0x10", real, "Step: \"0x10\" is not a number.", 0},
        {"1 2", real, "Step: \"1 2\" is not a number.", 0},
        {"7.9", whole, "Step: \"7.9\" is not a whole number.", 0},
        {"-5", whole.nonNegative(), "Step: -5 is out of range; it must be at least 0.", 0},
        {"0", real.positive(), "Step: 0 is out of range; it must be above 0.", 0},
        {"360", real.between(0, 360, true), "Step: 360 is out of range; it must be between 0 and 360 (both excluded).", 0},
        {"11", whole.between(1, 10), "Step: 11 is out of range; it must be from 1 to 10.", 0},
    };
    for (const Case& c : cases) {
        // No row expects -99, so an accepted text must really have stored its value; the blank
        // field allowed by orEmpty has to store 0.
        double value = -99;
        EXPECT_EQ(numberFieldProblem("Step", c.text, c.rule, value), c.problem) << c.text;
        if (c.problem.empty()) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Only 1 takes the singular, zero the plural, and a million is written out in plain digits.
TEST(CountText, OneThingIsSingular) {
    EXPECT_EQ(countText(1, "atom"), "1 atom");
    EXPECT_EQ(countText(0, "atom"), "0 atoms");
    EXPECT_EQ(countText(2, "atom"), "2 atoms");
    EXPECT_EQ(countText(1000000, "atom"), "1000000 atoms");
}
