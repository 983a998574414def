// XTL import, its errors (a missing EOF line among them), export and round trip.
#include "formats/xtl_file.h"

#include "format_test_support.h"

using namespace formattest;

namespace {

class XtlTest : public FormatTest {
protected:
    bool import(const std::string& text, DocumentData& doc, std::string* title = nullptr) {
        std::istringstream in(text);
        return importXtl(in, doc, context(), title);
    }
};

TEST_F(XtlTest, AtomNamesCellAndTitle) {
    auto doc = newDocument();
    std::string title;
    ASSERT_TRUE(import("TITLE silicon carbide\r\nTITLE second\r\nCELL\r\n  4 4 4 90 90 90\r\nSYMMETRY NUMBER 1\r\n"
                       "ATOMS\r\nNAME X Y Z\r\n  Si1 0.5 0.5 0.5\r\nC12\t0 0.25 0\r\n\r\n  cl 0 0 0.5 1.0\r\nEOF\r\n",
                       *doc, &title))
        << lastMessage();
    EXPECT_EQ(title, "TITLE silicon carbide");
    ASSERT_EQ(doc->atomCount, 3);
    EXPECT_EQ(typeName(*doc, 0), "Si");
    EXPECT_EQ(typeName(*doc, 1), "C");
    EXPECT_EQ(typeName(*doc, 2), "Cl");
    EXPECT_NEAR(doc->atomX[0], 2, 1e-12);
    EXPECT_NEAR(doc->atomZ[0], 2, 1e-12);
    EXPECT_NEAR(doc->atomY[1], 1, 1e-12);
    EXPECT_EQ(doc->nonPeriodic, 0);
    EXPECT_EQ(doc->cellBoxMode, CellBoxMode::Lattice);
    EXPECT_NEAR(doc->asymX[0], 0.5, 1e-12);
}

TEST_F(XtlTest, BadFilesAreReportedNeverLooped) {
    const std::string cell = "CELL 4 4 4 90 90 90\n";
    struct Case {
        std::string text, message;
    };
    const std::vector<Case> cases = {
        {cell + "ATOMS\nNAME X Y Z\nO 0 0 0\n", "Unexpected end of file after line 4: the line EOF is missing"},
        {cell, "Unexpected end of file after line 1: the line EOF is missing"},
        {cell + "SYMMETRY LIST\nEOF\n", "Invalid SYMMETRY string format"},
        {cell + "SYMMETRY NUMBER\nEOF\n", "Invalid SYMMETRY string format"},
        {cell + "SYMMETRY NUMBER 999\nEOF\n", "Invalid SYMMETRY string format"},
        {cell + "ATOMS\nNAME\nQq 0 0 0\nEOF\n", "Invalid element name"},
        {cell + "ATOMS\nNAME\nO 0 0\nEOF\n", "Invalid atom line 4"},
        {"CELL 4 4\nEOF\n", "Invalid cell parameters in line 1"},
        {"CELL 4 4 4 0 0 0\nEOF\n", INVALID_CELL},
    };
    for (const Case& c : cases) {
        shown.clear();
        auto doc = newDocument();
        EXPECT_FALSE(import(c.text, *doc)) << c.text;
        ASSERT_EQ(shown.size(), 1u) << c.text;
        EXPECT_EQ(shown[0].title, "Error");
        EXPECT_EQ(shown[0].text, c.message);
    }
    auto labelled = newDocument();
    EXPECT_TRUE(import(cell + "SYMMETRY LABEL P1\nEOF", *labelled));
    EXPECT_EQ(labelled->spaceGroup, 1);
}

TEST_F(XtlTest, ExportLayoutAndRoundTrip) {
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 4, 4, 5, 90, 90, 90, {{"O", 2, 1, 2.5}, {"Ti", 0, 0, 0}});
    doc->superCellN1 = 2;
    std::ostringstream out;
    exportXtl(out, *doc, "rutile");
    EXPECT_EQ(out.str(),
              "TITLE rutile\nDIMENSION 3\n"
              "CELL      8.00000      4.00000      5.00000     90.00000     90.00000     90.00000\n"
              "SYMMETRY NUMBER 1 LABEL P1\n"
              "SYM MAT 1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0\n\n"
              "ATOMS\nNAME       X         Y         Z\n"
              "  O     0.25000   0.25000   0.50000\n"
              "  Ti    0.00000   0.00000   0.00000\n"
              "EOF");
    auto back = newDocument();
    ASSERT_TRUE(import(out.str(), *back)) << lastMessage();
    expectSameAtoms(*doc, *back, 1e-5);
    EXPECT_NEAR(back->cellA, 8, 1e-12);
}

}  // namespace
