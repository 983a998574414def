// Type sizes and colours set from the panel and the display dialog, and the
// number texts of their fields.
#include "document/display_settings.h"

#include <gtest/gtest.h>

#include <clocale>

#include "document/reference_data.h"

namespace {

class DisplaySettings : public ::testing::Test {
protected:
    void SetUp() override {
        reference.elements[13].symbol = "Si";
        reference.elements[7].symbol = "O";
        doc.typeNames[0] = "Si";
        doc.typeNames[1] = "O";
        doc.typeNames[2] = "Q1";  // a type that is no element
        doc.numTypes = 3;
    }

    ReferenceData reference;
    DocumentData doc{&reference};
};

TEST_F(DisplaySettings, OneSizeForEveryTypeAndTheElementsAmongThem) {
    const auto radiiBefore = doc.elementRadii;
    setAllTypeRadii(doc, 1.25);
    for (int t = 0; t < 3; ++t) EXPECT_DOUBLE_EQ(doc.typeRadii[size_t(t)], 1.25);
    EXPECT_DOUBLE_EQ(doc.typeRadii[3], 0.0);  // not a type of the document
    EXPECT_DOUBLE_EQ(doc.elementRadii[13], 1.25);
    EXPECT_DOUBLE_EQ(doc.elementRadii[7], 1.25);
    int changed = 0;
    for (size_t e = 0; e < radiiBefore.size(); ++e) changed += doc.elementRadii[e] != radiiBefore[e] ? 1 : 0;
    EXPECT_EQ(changed, 2);
}

TEST_F(DisplaySettings, ATypeColourReachesItsElementOnlyWhenItIsOne) {
    const auto colorsBefore = doc.elementColors;
    setTypeColor(doc, 2, makeColor(1, 2, 3));
    EXPECT_EQ(doc.typeColors[2], makeColor(1, 2, 3));
    EXPECT_EQ(doc.elementColors, colorsBefore);
    setTypeColor(doc, 0, makeColor(9, 8, 7));
    EXPECT_EQ(doc.elementColors[13], makeColor(9, 8, 7));
    setTypeRadius(doc, MAX_TYPES, 2.0);  // out of range: nothing happens
    setTypeColor(doc, -1, 0);
}

TEST_F(DisplaySettings, FieldNumbersReadAndWriteInTheCLocale) {
    struct Case {
        const char* text;
        bool number;
        double value;
    };
    const Case cases[] = {{"1.75", true, 1.75}, {"  2.5e-1xyz", true, 0.25}, {"1d", true, 1.0},
                          {"", false, 0},       {"abc", false, 0},          {"-3", true, -3}};
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = previous != nullptr ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale when installed
    for (const Case& c : cases) {
        const std::optional<double> got = readLeadingReal(c.text);
        EXPECT_EQ(got.has_value(), c.number) << c.text;
        if (got && c.number) {
            EXPECT_DOUBLE_EQ(*got, c.value) << c.text;
        }
    }
    EXPECT_EQ(formatGeneral(0.5), "0.5");
    EXPECT_EQ(formatGeneral(1.1), "1.1");
    EXPECT_EQ(formatGeneral(1234567.0), "1.23457e+06");
    std::setlocale(LC_NUMERIC, restore.c_str());
}

}  // namespace
