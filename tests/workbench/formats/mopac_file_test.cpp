// MOPAC import (with and without flags, with translation vectors), export
// and round trip.
#include "formats/mopac_file.h"

#include "format_test_support.h"

using namespace formattest;

namespace {

class MopacTest : public FormatTest {
protected:
    bool import(const std::string& text, DocumentData& doc) {
        std::istringstream in(text);
        return importMopac(in, doc, context());
    }
};

TEST_F(MopacTest, AtomsWithAndWithoutFlagsAndTranslationVectors) {
    auto doc = newDocument();
    ASSERT_TRUE(import("PM7\ncomment\n\nC 1.5 1 2.5 0 3.5 +1\n\nCL 1.25 2.5 3.75\n"
                       "Tv 4 1 0 1 0 1\nTv 0 5 0\nTv 0 1 0 1 6 1\n",
                       *doc))
        << lastMessage();
    ASSERT_EQ(doc->atomCount, 2);
    EXPECT_DOUBLE_EQ(doc->atomY[0], 2.5);
    EXPECT_DOUBLE_EQ(doc->atomZ[0], 3.5);
    EXPECT_EQ(typeName(*doc, 1), "Cl");
    EXPECT_DOUBLE_EQ(doc->atomY[1], 2.5);
    EXPECT_EQ(doc->nonPeriodic, 0);
    EXPECT_NEAR(doc->cellB, 5, 1e-12);
    EXPECT_NEAR(doc->asymZ[0], 3.5 / 6, 1e-12);

    auto molecule = newDocument();
    ASSERT_TRUE(import("k\nc1\nc2\nO 0 1 0 1 0 1\n", *molecule));
    EXPECT_EQ(molecule->nonPeriodic, 1);
    EXPECT_EQ(molecule->cellA, 1);
}

TEST_F(MopacTest, BadFilesAreReported) {
    struct Case {
        std::string text, message;
    };
    const std::vector<Case> cases = {
        {"k\nc1\n", "Unexpected end of file after line 2"},
        {"k\nc1\nc2\nO 0 1\n", "Invalid atom line 4"},
        {"k\nc1\nc2\nXx 0 0 0\n", "Invalid atomic symbol \"Xx\" in line 4"},
        {"k\nc1\nc2\nTv 4 0 0\nTv 0 4 0\n", "Unexpected end of file after line 5"},
        {"k\nc1\nc2\nTv 4 0 0\nO 0 4 0\nTv 0 0 4\n", "Invalid translation vector in line 5"},
        {"k\nc1\nc2\nTv 4 0 0\nTv 8 0 0\nTv 0 0 4\n", INVALID_CELL},
    };
    for (const Case& c : cases) {
        shown.clear();
        auto doc = newDocument();
        EXPECT_FALSE(import(c.text, *doc)) << c.text;
        ASSERT_EQ(shown.size(), 1u) << c.text;
        EXPECT_EQ(shown[0].text, c.message);
    }
}

TEST_F(MopacTest, ExportLayoutAndRoundTrip) {
    auto molecule = newDocument();
    fillDocument(*molecule, programReference(), 1, 1, 1, 90, 90, 90, {{"C", 0.5, 1, -2.25}});
    molecule->nonPeriodic = 1;
    std::ostringstream out;
    exportMopac(out, *molecule, "methane");
    EXPECT_EQ(out.str(),
              "Insert keywords line\nmethane coment line 1\nInsert comment line 2\n"
              "C      0.5             1   1               1   -2.25           1\n");

    auto crystal = newDocument();
    fillDocument(*crystal, programReference(), 4, 4, 4, 90, 90, 90, {{"Na", 0, 0, 0}, {"Cl", 2, 2, 2}});
    crystal->superCellN2 = 3;
    std::ostringstream cell;
    exportMopac(cell, *crystal, "salt");
    std::vector<std::string> lines = linesOf(cell.str());
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6], "Tv     0               1   12              1   0               1");
    auto back = newDocument();
    ASSERT_TRUE(import(cell.str(), *back)) << lastMessage();
    expectSameAtoms(*crystal, *back, 1e-5);
    EXPECT_NEAR(back->cellB, 12, 1e-12);
}

}  // namespace
