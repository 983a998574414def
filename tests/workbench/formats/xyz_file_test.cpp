// XYZ import, export and round trip.
#include "formats/xyz_file.h"

#include "format_test_support.h"

using namespace formattest;

namespace {

class XyzTest : public FormatTest {
protected:
    bool import(const std::string& text, DocumentData& doc) {
        std::istringstream in(text);
        return importXyz(in, doc, context());
    }
};

TEST_F(XyzTest, SymbolsAreCapitalisedAndTheStructureIsNotPeriodic) {
    auto doc = newDocument();
    ASSERT_TRUE(import("3\r\ncomment line\r\nCL 0 0 0\r\ncl\t1.5  0 0\r\nna -1 2.5 1e-1 extra\r\n", *doc))
        << lastMessage();
    ASSERT_EQ(doc->atomCount, 3);
    EXPECT_EQ(typeName(*doc, 0), "Cl");
    EXPECT_EQ(doc->atomTypes[1], 1);
    EXPECT_EQ(typeName(*doc, 2), "Na");
    EXPECT_DOUBLE_EQ(doc->atomZ[2], 0.1);
    EXPECT_EQ(doc->nonPeriodic, 1);
    EXPECT_EQ(doc->cellA, 1);
    EXPECT_EQ(doc->cellBoxMode, CellBoxMode::Hidden);
    EXPECT_EQ(doc->asymCount, 3);
    EXPECT_DOUBLE_EQ(doc->asymY[2], 2.5);  // Cartesian: no cell
    EXPECT_EQ(doc->unitCount, 3);
    EXPECT_EQ(doc->copyCursor, 3);
    EXPECT_EQ(doc->modified, 1);
}

TEST_F(XyzTest, BadFilesAreReported) {
    struct Case {
        std::string text, message;
    };
    const std::vector<Case> cases = {
        {"", "Unexpected end of file after line 0"},
        {"2\n", "Unexpected end of file after line 1"},
        {"x\ncomment\n", "Invalid atom count in line 1"},
        {"3\ncomment\nC 0 0 0\nO 1 1 1\n", "The file holds 2 atoms, its first line announces 3"},
        {"2\ncomment\nC 0 0 0\n", "The file holds 1 atom, its first line announces 2"},
        {"1\ncomment\nC 0 0\n", "Invalid atom line 3"},
        {"1\ncomment\n\n", "Invalid atom line 3"},
        {"1\ncomment\nXx 0 0 0\n", "Invalid atomic symbol \"Xx\" in line 3"},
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

TEST_F(XyzTest, ExportLayoutAndRoundTrip) {
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 4, 4, 4, 90, 90, 90, {{"Na", 0.5, -1.25, 2}, {"Cl", 12.345, 0, 1e-3}});
    std::ostringstream out;
    exportXyz(out, *doc, "rock salt");
    EXPECT_EQ(out.str(),
              "2\ndata_rock salt\n"
              "Na        0.5        -1.25        2\n"
              "Cl        12.345        0        0.001\n");
    auto back = newDocument();
    ASSERT_TRUE(import(out.str(), *back));
    expectSameAtoms(*doc, *back, 1e-5);
}

}  // namespace
