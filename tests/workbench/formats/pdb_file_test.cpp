// PDB import (with and without the crystal build), the four export kinds and
// the frame reader.
#include "formats/pdb_file.h"

#include <cmath>
#include <set>

#include "format_test_support.h"

using namespace formattest;

namespace {

std::string atomRecord(const std::string& name, double x, double y, double z, const std::string& record = "ATOM  ") {
    return cformat("%-6s      %-2s                %8.3f%8.3f%8.3f\n", record.c_str(), name.c_str(), x, y, z);
}

std::string cryst1(double a, double b, double c, const std::string& symbol, double alpha = 90, double beta = 90,
                   double gamma = 90) {
    return cformat("CRYST1%9.3f%9.3f%9.3f%7.2f%7.2f%7.2f %-11s\n", a, b, c, alpha, beta, gamma, symbol.c_str());
}

class PdbTest : public FormatTest {
protected:
    bool import(const std::string& text, DocumentData& doc) {
        std::istringstream in(text);
        return importPdb(in, doc, context());
    }
    std::string exportAs(const DocumentData& doc, int kind) {
        std::ostringstream out;
        writePdb(out, doc, kind, context());
        return out.str();
    }
};

TEST_F(PdbTest, WithoutCryst1ImportsNonPeriodicInAUnitCubeWithoutAsking) {
    auto doc = newDocument();
    ASSERT_TRUE(import(atomRecord("C", 1.5, 2.25, -3) + atomRecord("O", 0, 0, 1.125) + "END\n", *doc));
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(doc->nonPeriodic, 1);
    EXPECT_EQ(doc->cellA, 1);
    EXPECT_EQ(doc->cellGamma, 90);
    EXPECT_EQ(doc->spaceGroup, 1);
    EXPECT_EQ(doc->spaceGroupSymbol, "P1");
    EXPECT_EQ(doc->cellBoxMode, CellBoxMode::Hidden);
    ASSERT_EQ(doc->atomCount, 2);
    ASSERT_EQ(doc->asymCount, 2);
    EXPECT_DOUBLE_EQ(doc->asymY[0], 2.25);
    EXPECT_DOUBLE_EQ(doc->atomZ[0], -3);
    EXPECT_EQ(doc->numTypes, 2);
    EXPECT_EQ(doc->typeNames[1], "O");
    EXPECT_NEAR(doc->typeMasses[1], 15.999, 0.01);
    EXPECT_TRUE(doc->modified());
    EXPECT_TRUE(shown.empty());
}

TEST_F(PdbTest, ElementColumnsGiveTheElement) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" O", "O"}, {"O1", "O"}, {"CL", "Cl"}, {"FE", "Fe"}, {"CA", "Ca"}, {"C1", "C"}, {"C ", "C"}, {"Si", "Si"}};
    for (const auto& [columns, element] : cases) {
        auto doc = newDocument();
        ASSERT_TRUE(import(atomRecord(columns, 0, 0, 0), *doc)) << columns;
        EXPECT_EQ(typeName(*doc, 0), element) << columns;
    }
}

TEST_F(PdbTest, HetatmCountsAndOtherAtomLikeRecordsAreSkipped) {
    auto doc = newDocument();
    ASSERT_TRUE(import(atomRecord("C", 1, 0, 0) + atomRecord("N", 2, 0, 0, "HETATM") +
                           atomRecord("O", 3, 0, 0, "ATOMXY") + atomRecord("O", 4, 0, 0, "ANISOU") + "ATOM\n",
                       *doc));
    ASSERT_EQ(doc->atomCount, 2);
    EXPECT_EQ(typeName(*doc, 1), "N");
    EXPECT_EQ(doc->atomX[1], 2);
}

TEST_F(PdbTest, InvalidElementStopsTheImport) {
    for (const char* name : {"Xx", "1C", "0 "}) {
        shown.clear();
        auto doc = newDocument();
        EXPECT_FALSE(import(atomRecord("C", 0, 0, 0) + atomRecord(name, 1, 1, 1), *doc)) << name;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Error");
        EXPECT_EQ(shown[0].text.rfind("Invalid atomic symbol \"", 0), 0u) << shown[0].text;
        EXPECT_EQ(shown[0].text.substr(shown[0].text.size() - 10), " in line 2") << shown[0].text;
        EXPECT_EQ(doc->atomCount, 1);
    }
}

// An engine snapshot of a script without `type_symbols` has the type's
// number in the element's columns (older engines left them blank): the atoms
// come in as types of those names.
TEST_F(PdbTest, ATypeNumberOrNoElementGivesATypeOfItsOwn) {
    auto doc = newDocument();
    ASSERT_TRUE(import(atomRecord("1", 0, 0, 0) + atomRecord("2", 1, 0, 0) + atomRecord("1", 2, 0, 0) +
                           atomRecord("  ", 3, 0, 0),
                       *doc))
        << lastMessage();
    ASSERT_EQ(doc->numTypes, 3);
    EXPECT_EQ(typeName(*doc, 0), "1");
    EXPECT_EQ(typeName(*doc, 1), "2");
    EXPECT_EQ(typeName(*doc, 3), "X");
    EXPECT_EQ(doc->atomTypes[2], 1);
}

TEST_F(PdbTest, AnEleventhElementIsRefused) {
    std::string text;
    for (const char* e : {"H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na"}) text += atomRecord(e, 0, 0, 0);
    auto doc = newDocument();
    EXPECT_FALSE(import(text, *doc));
    EXPECT_EQ(lastMessage(), TOO_MANY_TYPES);
    EXPECT_EQ(doc->numTypes, MAX_TYPES);
}

TEST_F(PdbTest, ConectRecordsGiveBondsAndOutOfRangePartnersAreDropped) {
    const std::string atoms = atomRecord("C", 0, 0, 0) + atomRecord("C", 1.5, 0, 0) + atomRecord("O", 0, 1.2, 0);
    auto doc = newDocument();
    ASSERT_TRUE(import(atoms + "CONECT    1    2    3\nCONECT    2\nCONECT    3    9\nCONECT    0    1\n", *doc));
    ASSERT_EQ(doc->bondCount, 2);
    EXPECT_EQ(doc->bondFirst[0], 0);
    EXPECT_EQ(doc->bondSecond[0], 1);
    EXPECT_EQ(doc->bondFirst[1], 0);
    EXPECT_EQ(doc->bondSecond[1], 2);
    EXPECT_EQ(doc->autoBonds, 0);

    auto unbonded = newDocument();
    ASSERT_TRUE(import(atoms + "CONECT    1\n", *unbonded));
    EXPECT_EQ(unbonded->bondCount, 0);
    EXPECT_EQ(unbonded->autoBonds, 1);

    // Fields run together as a fixed-column scan reads them.
    auto packed = newDocument();
    ASSERT_TRUE(import(atoms + "CONECT    3    1    2\nCONECT00002000010000300000\n", *packed));
    EXPECT_EQ(packed->bondCount, 4);
    EXPECT_EQ(packed->bondFirst[2], 1);
    EXPECT_EQ(packed->bondSecond[3], 2);
}

TEST_F(PdbTest, Cryst1AsksAndBuildsTheCrystalOnAnswerOne) {
    const std::string text = cryst1(3.615, 3.615, 3.615, "F m -3 m") + atomRecord("CU", 0, 0, 0);
    buildAnswer = 1;
    auto built = newDocument();
    ASSERT_TRUE(import(text, *built));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "PDB Import Options|Automatically build crystal ?\n(0 - No, 1 - Yes)|0|1|0");
    EXPECT_EQ(built->spaceGroup, 225);
    EXPECT_EQ(built->spaceGroupSymbol, "Fm-3m");
    EXPECT_EQ(built->nonPeriodic, 0);
    EXPECT_EQ(built->cellBoxMode, CellBoxMode::Lattice);
    ASSERT_EQ(built->atomCount, 4);
    std::set<std::array<long, 3>> sites;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(typeName(*built, i), "Cu");
        sites.insert({std::lround(built->atomX[i] / 3.615 * 2), std::lround(built->atomY[i] / 3.615 * 2),
                      std::lround(built->atomZ[i] / 3.615 * 2)});
    }
    EXPECT_EQ(sites, (std::set<std::array<long, 3>>{{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}}));

    for (std::optional<int> answer : {std::optional<int>(0), std::optional<int>()}) {
        buildAnswer = answer;
        auto plain = newDocument();
        ASSERT_TRUE(import(text, *plain));
        EXPECT_EQ(plain->atomCount, 1);
        EXPECT_EQ(plain->cellBoxMode, CellBoxMode::Hidden);
        EXPECT_EQ(plain->nonPeriodic, 0);
        EXPECT_NEAR(plain->cellA, 3.615, 1e-6);
    }
}

TEST_F(PdbTest, BlankSymbolMeansP1AndNoBuild) {
    buildAnswer = 1;
    auto doc = newDocument();
    ASSERT_TRUE(import(cryst1(4, 4, 4, "") + atomRecord("Cu", 0, 0, 0), *doc));
    EXPECT_EQ(doc->spaceGroupSymbol, "P1");
    EXPECT_EQ(doc->spaceGroup, 1);
    EXPECT_EQ(doc->atomCount, 1);
    EXPECT_EQ(doc->cellBoxMode, CellBoxMode::Hidden);
}

TEST_F(PdbTest, OlderGlideSymbolsResolveToTheCurrentOnes) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"A b m 2", 39}, {"A b a 2", 41}, {"C m c a", 64}, {"C m m a", 67}, {"C c c a", 68}, {"C m c e", 64}};
    for (const auto& [symbol, number] : cases) {
        auto doc = newDocument();
        ASSERT_TRUE(import(cryst1(5, 6, 7, symbol) + atomRecord("O", 0, 0, 0), *doc)) << symbol;
        EXPECT_EQ(doc->spaceGroup, number) << symbol;
    }
}

TEST_F(PdbTest, UnknownSymbolOrFlatCellIsReportedWhenBuilding) {
    buildAnswer = 1;
    auto unknown = newDocument();
    EXPECT_FALSE(import(cryst1(4, 4, 4, "Q 9") + atomRecord("O", 0, 0, 0), *unknown));
    EXPECT_EQ(lastMessage(), "Unknown space group Q9");

    buildAnswer = 0;
    auto plain = newDocument();
    EXPECT_TRUE(import(cryst1(4, 4, 4, "Q 9") + atomRecord("O", 0, 0, 0), *plain));
    EXPECT_EQ(plain->spaceGroup, 1);

    auto flat = newDocument();
    EXPECT_FALSE(import("CRYST1    4.000\n" + atomRecord("O", 0, 0, 0), *flat));
    EXPECT_EQ(lastMessage(), INVALID_CELL);
}

TEST_F(PdbTest, TheBuildDropsTheFilesBonds) {
    buildAnswer = 1;
    auto doc = newDocument();
    ASSERT_TRUE(import(cryst1(4, 4, 4, "P m -3 m") + atomRecord("Cs", 0, 0, 0) + atomRecord("Cl", 2, 2, 2) +
                           "CONECT    1    2\n",
                       *doc));
    EXPECT_EQ(doc->atomCount, 2);
    EXPECT_EQ(doc->bondCount, 0);
    EXPECT_EQ(doc->autoBonds, 1);
}

TEST_F(PdbTest, CrlfLinesAndOverlongRemarksRead) {
    auto doc = newDocument();
    std::string text = "REMARK " + std::string(300, 'x') + "\r\n" + atomRecord("N", 1, 2, 3);
    text.insert(text.size() - 1, "\r");
    ASSERT_TRUE(import(text, *doc));
    ASSERT_EQ(doc->atomCount, 1);
    EXPECT_EQ(doc->atomZ[0], 3);
}

TEST_F(PdbTest, SuperCellExportWritesTheSuperCellInP1) {
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 4, 4, 4, 90, 90, 90, {{"Na", 0, 0, 0}, {"Cl", 2, 2, 2}});
    doc->superCellN1 = 2;
    doc->superCellN2 = 2;
    std::vector<std::string> lines = linesOf(exportAs(*doc, PDB_SUPER_CELL_P1));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "CRYST1    8.000    8.000    4.000  90.00  90.00  90.00 P1");
    EXPECT_EQ(lines[2], "ATOM        Cl                   2.000   2.000   2.000");

    EXPECT_EQ(linesOf(exportAs(*doc, PDB_WITHOUT_CELL)).size(), 2u);
}

TEST_F(PdbTest, ExportAndImportRoundTrip) {
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 5.5, 6.25, 7, 90, 100, 90,
                 {{"Si", 0.125, 0.5, 1.25}, {"O", -2.5, 3.75, 6.5}, {"Cl", 10.5, -0.25, 0}});
    doc->bondFirst.setAtGrow(0, 0);
    doc->bondSecond.setAtGrow(0, 1);
    doc->bondCount = 1;
    for (int kind : {PDB_WITHOUT_CELL, PDB_SUPER_CELL_P1}) {
        auto back = newDocument();
        ASSERT_TRUE(import(exportAs(*doc, kind), *back)) << kind;
        expectSameAtoms(*doc, *back, 1e-5);
        EXPECT_EQ(back->bondCount, 1);
        if (kind == PDB_SUPER_CELL_P1) expectSameCell(*doc, *back, 1e-5);
    }
}

TEST_F(PdbTest, AsymmetricCellExportNamesTheGroupAndWarnsAboutBonds) {
    buildAnswer = 1;
    auto doc = newDocument();
    ASSERT_TRUE(import(cryst1(5.64, 5.64, 5.64, "F m -3 m") + atomRecord("Na", 0, 0, 0) +
                           atomRecord("Cl", 2.82, 2.82, 2.82),
                       *doc));
    ASSERT_EQ(doc->atomCount, 8);
    doc->bondFirst.setAtGrow(0, 0);
    doc->bondSecond.setAtGrow(0, 1);
    doc->bondCount = 1;
    shown.clear();
    std::vector<std::string> lines = linesOf(exportAs(*doc, PDB_ASYMMETRIC_CELL));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "CRYST1    5.640    5.640    5.640  90.00  90.00  90.00 F m -3 m");
    EXPECT_EQ(lines[2], "ATOM        Cl                   2.820   2.820   2.820");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Warning");
    EXPECT_EQ(shown[0].text, "Bonds are not saved for this case (intIWhatSave=3)");

    // Read back with the build: the same crystal.
    auto back = newDocument();
    ASSERT_TRUE(import(exportAs(*doc, PDB_ASYMMETRIC_CELL), *back));
    EXPECT_EQ(back->atomCount, 8);
}

TEST_F(PdbTest, UnitCellExportWritesBondsBetweenItsOwnAtoms) {
    // A 2x1x1 super cell of a two-atom cell, bonded along x inside each cell
    // and across the boundary between them.
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 4, 4, 4, 90, 90, 90, {{"C", 0.5, 0.5, 0.5}, {"O", 1.5, 0.5, 0.5}});
    doc->superCellN1 = 2;
    doc->setAtom(2, 4.5, 0.5, 0.5, 1, 0, 0);
    doc->setAtom(3, 5.5, 0.5, 0.5, 2, 0, 0);
    doc->atomCount = 4;
    const int bonds[][2] = {{0, 1}, {1, 2}, {2, 3}};
    for (int k = 0; k < 3; ++k) {
        doc->bondFirst.setAtGrow(k, bonds[k][0]);
        doc->bondSecond.setAtGrow(k, bonds[k][1]);
    }
    doc->bondCount = 3;
    std::vector<std::string> lines = linesOf(exportAs(*doc, PDB_UNIT_CELL_P1));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "CRYST1    4.000    4.000    4.000  90.00  90.00  90.00 P1");
    EXPECT_EQ(lines[3], "CONECT    1    2");
}

TEST_F(PdbTest, ExportAsksForTheKindAndCancelWritesNothing) {
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 4, 4, 4, 90, 90, 90, {{"Na", 0, 0, 0}});
    std::ostringstream cancelled;
    EXPECT_FALSE(exportPdb(cancelled, *doc, context()));
    EXPECT_EQ(cancelled.str(), "");
    exportKind = 2;
    std::ostringstream written;
    EXPECT_TRUE(exportPdb(written, *doc, context()));
    EXPECT_EQ(linesOf(written.str())[0], "CRYST1    4.000    4.000    4.000  90.00  90.00  90.00 P1");
}

TEST_F(PdbTest, FrameReplacesCoordinatesAndTypesByName) {
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 4, 4, 4, 90, 90, 90, {{"Na", 0, 0, 0}, {"Cl", 2, 2, 2}, {"Cl", 1, 1, 1}});
    doc->bondFirst.setAtGrow(0, 0);
    doc->bondSecond.setAtGrow(0, 2);
    doc->bondCount = 1;
    std::istringstream frame(atomRecord("CL", 0.25, 0.5, 0.75) + atomRecord("K", 1, 1, 1) + "END\n");
    ASSERT_TRUE(readPdbFrame(frame, *doc));
    ASSERT_EQ(doc->atomCount, 2);
    EXPECT_EQ(doc->atomTypes[0], 2);
    EXPECT_EQ(doc->atomTypes[1], 0);  // no type named K
    EXPECT_DOUBLE_EQ(doc->atomZ[0], 0.75);
    EXPECT_EQ(doc->bondCount, 0);  // its atom 3 is gone
    EXPECT_EQ(doc->cellA, 4);

    std::string many;
    for (int i = 0; i < 250; ++i) many += atomRecord("Na", i, 0, 0);
    std::istringstream big(many);
    ASSERT_TRUE(readPdbFrame(big, *doc));
    EXPECT_EQ(doc->atomCount, 250);
    EXPECT_EQ(doc->atomX[249], 249);
    EXPECT_EQ(doc->atomTypes[249], 1);
}

}  // namespace
