// POSCAR import (direct and Cartesian, selective dynamics), export and round trip.
#include "formats/poscar_file.h"

#include "format_test_support.h"

using namespace formattest;

namespace {

class PoscarTest : public FormatTest {
protected:
    bool import(const std::string& text, DocumentData& doc) {
        std::istringstream in(text);
        return importPoscar(in, doc, context());
    }
};

TEST_F(PoscarTest, CountsGiveTypesInOrder) {
    auto doc = newDocument();
    ASSERT_TRUE(import("Ti O\n 2.0\n 2 0 0\n 0 2 0\n 0 0 1.5\n 2 4\nDirect\n"
                       "0 0 0\n0.5 0.5 0.5\n0.3 0.3 0\n0.7 0.7 0\n0.8 0.2 0.5\n0.2 0.8 0.5 T T F\n",
                       *doc))
        << lastMessage();
    ASSERT_EQ(doc->atomCount, 6);
    EXPECT_EQ(doc->atomTypes[0], 1);
    EXPECT_EQ(doc->atomTypes[1], 1);
    EXPECT_EQ(doc->atomTypes[2], 2);
    EXPECT_EQ(typeName(*doc, 5), "O");
    EXPECT_NEAR(doc->cellA, 4, 1e-12);
    EXPECT_NEAR(doc->cellC, 3, 1e-12);
    EXPECT_NEAR(doc->atomX[1], 2, 1e-12);
    EXPECT_NEAR(doc->atomZ[1], 1.5, 1e-12);
    EXPECT_EQ(doc->nonPeriodic, 0);
    EXPECT_EQ(doc->cellBoxMode, CellBoxMode::Lattice);

    auto cartesian = newDocument();
    ASSERT_TRUE(import("Cu\n 2\n 2 0 0\n 0 2 0\n 0 0 2\n 1\n  selective\n Cartesian\n0.5 0.25 1 F F F\n",
                       *cartesian));
    EXPECT_NEAR(cartesian->atomX[0], 1, 1e-12);
    EXPECT_NEAR(cartesian->atomY[0], 0.5, 1e-12);
    EXPECT_NEAR(cartesian->asymZ[0], 0.5, 1e-12);
}

TEST_F(PoscarTest, BadFilesAreReported) {
    const std::string cell = " 1.0\n4 0 0\n0 4 0\n0 0 4\n";
    struct Case {
        std::string text, message;
    };
    const std::vector<Case> cases = {
        {"Xx\n" + cell + "1\nDirect\n0 0 0\n", "First line must be elements symbols separated by space"},
        {"Na\n" + cell + "1 1\nDirect\n0 0 0\n0 0 0\n", "First line must be elements symbols separated by space"},
        {"Na\n" + cell + "2\nDirect\n0 0 0\n", "Unexpected end of file after line 8"},
        {"Na\n" + cell + "1\nDirect\n0 0\n", "Invalid atom line 8"},
        {"Na\n" + cell, "Unexpected end of file after line 5"},
        {"Na\nscale\n", "Invalid scale factor in line 2"},
        {"Na\n 1.0\n4 0 0\n0 4\n", "Invalid cell vector in line 4"},
        {"Na\n 0\n4 0 0\n0 4 0\n0 0 4\n1\n", INVALID_CELL},
    };
    for (const Case& c : cases) {
        shown.clear();
        auto doc = newDocument();
        EXPECT_FALSE(import(c.text, *doc)) << c.text;
        ASSERT_EQ(shown.size(), 1u) << c.text;
        EXPECT_EQ(shown[0].title, "Error");
        EXPECT_EQ(shown[0].text, c.message);
    }
}

TEST_F(PoscarTest, ExportLayoutAndRoundTrip) {
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 4, 4, 6, 90, 90, 90, {{"O", 1, 0.5, 0.25}, {"Zn", 0, 0, 0}, {"O", 2, 1, 3}});
    std::ostringstream out;
    exportPoscar(out, *doc);
    std::vector<std::string> lines = linesOf(out.str());
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "O Zn ");
    EXPECT_EQ(lines[1], " 1.0");
    EXPECT_EQ(lines[4], "      0              0              6              ");
    EXPECT_EQ(lines[5], "2    1    ");
    EXPECT_EQ(lines[6], "Selective dynamics");
    EXPECT_EQ(lines[7], "Cartesian");
    EXPECT_EQ(lines[9], "      2              1              3                 T T T");
    auto back = newDocument();
    ASSERT_TRUE(import(out.str(), *back)) << lastMessage();
    expectSameCell(*doc, *back, 1e-5);
    ASSERT_EQ(back->atomCount, 3);
    // Grouped by type: the two O atoms first.
    EXPECT_EQ(typeName(*back, 1), "O");
    EXPECT_NEAR(back->atomX[1], 2, 1e-5);
    EXPECT_EQ(typeName(*back, 2), "Zn");
    EXPECT_EQ(back->numTypes, 2);
}

}  // namespace
