// CIF import with the symmetry expansion, the export and its round trip,
// the P1 frame reader and the frame list.
#include "formats/cif_file.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "document/atom_deletion.h"
#include "format_test_support.h"
#include "formats/frame_files.h"
#include "formats/symmetry_ops.h"
#include "support/test_support.h"

using namespace formattest;

namespace {

std::string cifHeader(const std::string& symbol, double a, double b, double c, double alpha = 90, double beta = 90,
                      double gamma = 90) {
    return "data_test\n_symmetry_space_group_name_H-M   " + symbol + "\n" +
           cformat("_cell_length_a %g\n_cell_length_b %g(2)\n_cell_length_c    %g\n", a, b, c) +
           cformat("_cell_angle_alpha %g\n_cell_angle_beta %g\n_cell_angle_gamma %g\n", alpha, beta, gamma);
}

const char* const LOOP_LABEL_TYPE =
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";

// The unit-cell sites (species and fractional position in [0, 1)) of the
// document's atoms, sorted.
std::vector<std::tuple<std::string, long, long, long>> sites(const DocumentData& doc) {
    std::vector<std::tuple<std::string, long, long, long>> out;
    for (int i = 0; i < doc.atomCount; ++i) {
        Vec3 f = doc.cartesianToFractional(doc.atomX[i], doc.atomY[i], doc.atomZ[i]);
        long q[3];
        for (int j = 0; j < 3; ++j) q[j] = std::lround(reduceFraction(f[j] + 1e-7) * 1e4) % 10000;
        out.emplace_back(typeName(doc, i), q[0], q[1], q[2]);
    }
    std::sort(out.begin(), out.end());
    return out;
}

class CifTest : public FormatTest {
protected:
    bool import(const std::string& text, DocumentData& doc) {
        std::istringstream in(text);
        return importCif(in, doc, context());
    }
    std::string exportText(const DocumentData& doc, const std::string& title = "model") {
        std::ostringstream out;
        exportCif(out, doc, title, context());
        return out.str();
    }
};

TEST_F(CifTest, SymbolsWithQuotesSuffixesAndOlderNames) {
    struct Case {
        std::string value, symbol, setting;
        int group;
    };
    const std::vector<Case> cases = {
        {"'F d -3 m S'", "FD-3M", "1", 227}, {"'R -3 m H'", "R-3M", "H", 166}, {"\"F d -3 m :2\"", "FD-3M", "2", 227},
        {"'F d -3 m Z'", "FD-3M", "2", 227}, {"'C m c a'", "Cmce", "", 64},    {"'P 21/c'", "P21/C", "", 14},
        {"'P 1'", "P1", "", 1},
    };
    for (const Case& c : cases) {
        std::string symbol, setting;
        parseCifSpaceGroup(c.value, symbol, setting);
        EXPECT_EQ(symbol, c.symbol) << c.value;
        EXPECT_EQ(setting, c.setting) << c.value;
        EXPECT_EQ(programReference().findSpaceGroupNumber(symbol), c.group) << c.value;
    }
}

TEST_F(CifTest, DiamondWithOriginChoiceOneExpandsToEightAtoms) {
    auto doc = newDocument();
    ASSERT_TRUE(import(cifHeader("'F d -3 m S'", 5.431, 5.431, 5.431) + LOOP_LABEL_TYPE + "Si1 Si4+ 0 0 0\n", *doc))
        << lastMessage();
    EXPECT_EQ(doc->spaceGroup, 227);
    EXPECT_EQ(doc->spaceGroupSetting, "1");
    EXPECT_EQ(doc->atomCount, 8);
    EXPECT_EQ(doc->asymCount, 1);
    EXPECT_EQ(typeName(*doc, 7), "Si");
    EXPECT_EQ(doc->nonPeriodic, 0);
    EXPECT_EQ(doc->cellBoxMode, CellBoxMode::Lattice);
    EXPECT_NEAR(doc->cellB, 5.431, 1e-12);
}

TEST_F(CifTest, ElementsFromChargedSymbolsAndLabels) {
    auto doc = newDocument();
    ASSERT_TRUE(import(cifHeader("'P 1'", 4, 4, 4) + LOOP_LABEL_TYPE +
                           "Fe1 Fe3+ 0 0 0\nO1 O2- 0.5 0.5 0.5(3)\n# comment\n\nCl7 Cl 0.25 0 0\nloop_\n_other\n",
                       *doc))
        << lastMessage();
    ASSERT_EQ(doc->atomCount, 3);
    EXPECT_EQ(typeName(*doc, 0), "Fe");
    EXPECT_EQ(typeName(*doc, 1), "O");
    EXPECT_EQ(typeName(*doc, 2), "Cl");
    EXPECT_NEAR(doc->atomZ[1], 2, 1e-12);
    EXPECT_NEAR(doc->typeMasses[0], 55.845, 0.01);

    // A loop headed by the type symbol and indented as other programs write it.
    auto indented = newDocument();
    ASSERT_TRUE(import(cifHeader("'P 1'", 4, 4, 4) +
                           "loop_\n  _atom_site_type_symbol\n  _atom_site_label\n  _atom_site_occupancy\n"
                           "  _atom_site_fract_x\n  _atom_site_fract_y\n  _atom_site_fract_z\n"
                           "  Na  Na1  1.0  0.0  0.5  0.25\n",
                       *indented))
        << lastMessage();
    ASSERT_EQ(indented->atomCount, 1);
    EXPECT_EQ(typeName(*indented, 0), "Na");
    EXPECT_NEAR(indented->atomZ[0], 1, 1e-12);
}

TEST_F(CifTest, MissingItemsAndBadRowsAreReported) {
    const std::string cell = cifHeader("'P 1'", 4, 4, 4);
    struct Case {
        std::string text, message;
    };
    const std::vector<Case> cases = {
        {"data_x\n_cell_length_a 4\n", "_symmetry_space_group_name_H-M not found"},
        {"_symmetry_space_group_name_H-M 'P 1'\n_cell_length_a 4\n", "_cell_length_b not found"},
        {"_symmetry_space_group_name_H-M 'P 1'\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n"
         "_cell_angle_alpha 90\n_cell_angle_beta 90\n",
         "_cell_angle_gamma not found"},
        {"_symmetry_space_group_name_H-M 'P 1'\n_cell_length_a ?\n", "_cell_length_a not found"},
        {cell + "loop_\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n0 0 0\n",
         "_atom_site_type_symbol or _atom_site_label must be refered"},
        {cell + "loop_\n_atom_site_label\n_atom_site_fract_y\nO 0\n", "_atom_site_fract_x not found"},
        {cell + LOOP_LABEL_TYPE + "O1 O 0 0\n", "Invalid atom row in line 15: O1 O 0 0"},
        {cell + LOOP_LABEL_TYPE + "O1 O 0 ? 0\n", "Invalid atom row in line 15: O1 O 0 ? 0"},
        {cell + LOOP_LABEL_TYPE + "Q1 Qq 0 0 0\n", "Invalid atomic symbol \"Qq\""},
        {cifHeader("'Q 42'", 4, 4, 4), "Unknown space group Q42"},
        {cifHeader("'P 1'", 4, 0, 4), INVALID_CELL},
    };
    for (const Case& c : cases) {
        shown.clear();
        auto doc = newDocument();
        EXPECT_FALSE(import(c.text, *doc)) << c.message;
        ASSERT_EQ(shown.size(), 1u) << c.message;
        EXPECT_EQ(shown[0].title, "Error");
        EXPECT_EQ(shown[0].text, c.message);
    }
}

TEST_F(CifTest, P1ExportWritesTheSuperCell) {
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 4, 4, 4, 90, 90, 90, {{"Na", 1, 0, 0}, {"Cl", 3, 2, 2}});
    doc->superCellN1 = 2;
    const std::string text = exportText(*doc);
    std::vector<std::string> lines = linesOf(text);
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(lines[0], "data_model");
    EXPECT_EQ(lines[1], "_audit_creation_method              'generated by Tavrel'");
    EXPECT_EQ(lines[2], "_cell_length_a                      8");
    EXPECT_EQ(lines[3], "_cell_length_b                      4");
    EXPECT_EQ(lines[8], "_symmetry_space_group_name_H-M      'P 1'");
    EXPECT_EQ(lines[9], "_symmetry_Int_Tables_number         1");
    EXPECT_EQ(lines[10], "_symmetry_cell_setting              triclinic");
    EXPECT_EQ(lines[11], "loop_");
    EXPECT_EQ(lines[13], "  x,y,z");
    EXPECT_EQ(lines[lines.size() - 2], "Na         Na        0.12500        0.00000        0.00000");
    EXPECT_EQ(lines.back(), "Cl         Cl        0.37500        0.50000        0.50000");
    EXPECT_EQ(doc->cellA, 4);

    auto back = newDocument();
    ASSERT_TRUE(import(text, *back)) << lastMessage();
    EXPECT_NEAR(back->cellA, 8, 1e-12);
    expectSameAtoms(*doc, *back, 1e-5);
}

// The space group stands for the atoms only while they are its crystal: a
// super cell with an atom taken away or moved is written atom by atom.
TEST_F(CifTest, AStructureNoLongerItsCrystalIsExportedAtomByAtom) {
    auto doc = newDocument();
    ASSERT_TRUE(import(cifHeader("'F d -3 m S'", 5.431, 5.431, 5.431) + LOOP_LABEL_TYPE + "Si1 Si 0 0 0\n", *doc))
        << lastMessage();
    doc->superCellN1 = doc->superCellN2 = doc->superCellN3 = 3;
    doc->selectAll();
    doc->replicateSupercell();
    ASSERT_EQ(doc->atomCount, 216);
    auto atomRows = [](const std::string& text) {
        std::vector<std::string> lines = linesOf(text);
        auto loop = std::find(lines.begin(), lines.end(), "_atom_site_fract_z");
        return loop == lines.end() ? -1 : int(lines.end() - loop - 1);
    };
    // The crystal itself, also with its atoms in another order: its group.
    std::swap(doc->atomX[0], doc->atomX[100]);
    std::swap(doc->atomY[0], doc->atomY[100]);
    std::swap(doc->atomZ[0], doc->atomZ[100]);
    std::string text = exportText(*doc);
    EXPECT_NE(text.find("_symmetry_Int_Tables_number         227\n"), std::string::npos) << text;
    EXPECT_EQ(atomRows(text), 1);

    struct Case {
        const char* what;
        std::function<void(DocumentData&)> change;
    };
    const Case cases[] = {
        {"moved", [](DocumentData& d) { d.atomX[5] += 0.01; }},
        {"deleted",
         [](DocumentData& d) {
             d.atomSelected[7] = 1;
             d.selectedCount = 1;
             deleteSelectedAtoms(d);
         }},
        {"two on one site", [](DocumentData& d) { d.atomX[9] = d.atomX[10], d.atomY[9] = d.atomY[10], d.atomZ[9] = d.atomZ[10]; }},
    };
    for (const Case& c : cases) {
        auto changed = newDocument();
        ASSERT_TRUE(import(cifHeader("'F d -3 m S'", 5.431, 5.431, 5.431) + LOOP_LABEL_TYPE + "Si1 Si 0 0 0\n", *changed));
        changed->superCellN1 = changed->superCellN2 = changed->superCellN3 = 3;
        changed->selectAll();
        changed->replicateSupercell();
        c.change(*changed);
        text = exportText(*changed);
        EXPECT_NE(text.find("_symmetry_space_group_name_H-M      'P 1'\n"), std::string::npos) << c.what;
        EXPECT_NE(text.find("_cell_length_a                      16.293\n"), std::string::npos) << c.what;
        EXPECT_EQ(atomRows(text), changed->atomCount) << c.what;
        if (std::string(c.what) == "two on one site") continue;  // the reader merges them
        auto back = newDocument();
        ASSERT_TRUE(import(text, *back)) << c.what << ": " << lastMessage();
        expectSameAtoms(*changed, *back, 2e-4);
    }
}

TEST_F(CifTest, InterfaceAtomsGetTheLabelSuffix) {
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 4, 4, 4, 90, 90, 90, {{"Na", 0, 0, 0}, {"Na", 1, 1, 1}, {"Na", 2, 2, 2}});
    doc->atomTags[0] = TAG_INTERFACE_1;
    doc->atomTags[1] = TAG_INTERFACE_2;
    doc->atomTags[2] = TAG_GRAIN_2;
    doc->interfaceLabels = 1;
    std::vector<std::string> lines = linesOf(exportText(*doc));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3].substr(0, 4), "Na1 ");
    EXPECT_EQ(lines[lines.size() - 2].substr(0, 4), "Na1 ");
    EXPECT_EQ(lines[lines.size() - 1].substr(0, 4), "Na  ");
}

TEST_F(CifTest, CrystalSystemNames) {
    const std::vector<std::pair<int, std::string>> cases = {
        {2, "triclinic"},   {14, "monoclinic"}, {62, "orthorhombic"}, {136, "tetragonal"},
        {166, "trigonal"}, {170, "hexogonal"}, {225, "cubic"}};
    for (const auto& [group, name] : cases) {
        auto doc = newDocument();
        fillDocument(*doc, programReference(), 4, 5, 6, 90, 90, 90, {{"O", 0, 0, 0}});
        doc->spaceGroup = group;
        doc->spaceGroupSetting = group == 166 ? "H" : "";
        std::vector<std::string> lines = linesOf(exportText(*doc));
        ASSERT_GT(lines.size(), 10u);
        EXPECT_EQ(lines[10], DocumentData::padText("_symmetry_cell_setting") + name) << group;
    }
}

TEST_F(CifTest, NonPeriodicDocumentIsNotExported) {
    auto doc = newDocument();
    doc->nonPeriodic = 1;
    std::ostringstream out;
    EXPECT_FALSE(exportCif(out, *doc, "x", context()));
    EXPECT_EQ(out.str(), "");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "None periodic structure");
    EXPECT_EQ(shown[0].text, "Can't save in CIF format");
}

TEST_F(CifTest, NonP1ExportsReimportToTheSameUnitCell) {
    struct Case {
        std::string symbol;
        double a, b, c, alpha, gamma;
        std::string atoms;
    };
    const std::vector<Case> cases = {
        {"'F m -3 m'", 5.64, 5.64, 5.64, 90, 90, "Na1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n"},
        {"'F d -3 m Z'", 5.43, 5.43, 5.43, 90, 90, "Si1 Si 0.125 0.125 0.125\n"},
        {"'P 42/m n m'", 4.59, 4.59, 2.96, 90, 90, "Ti1 Ti 0 0 0\nO1 O 0.3 0.3 0\n"},
        {"'P 63 m c'", 3.25, 3.25, 5.2, 90, 120, "Zn1 Zn 0.33333 0.66667 0\nO1 O 0.33333 0.66667 0.382\n"},
        {"'R -3 m R'", 5.0, 5.0, 5.0, 60, 60, "Bi1 Bi 0.2 0.2 0.2\n"},
        {"'C m c a'", 5.0, 6.0, 7.0, 90, 90, "O1 O 0.1 0.2 0.3\n"},
        {"'P b n m'", 5.0, 6.0, 7.0, 90, 90, "O1 O 0.1 0.2 0.3\n"},
    };
    for (const Case& c : cases) {
        auto doc = newDocument();
        ASSERT_TRUE(import(cifHeader(c.symbol, c.a, c.b, c.c, c.alpha, c.alpha, c.gamma) + LOOP_LABEL_TYPE + c.atoms, *doc))
            << c.symbol << ": " << lastMessage();
        const std::string text = exportText(*doc);
        auto back = newDocument();
        ASSERT_TRUE(import(text, *back)) << c.symbol << ": " << lastMessage() << "\n" << text;
        EXPECT_EQ(back->spaceGroup, doc->spaceGroup) << c.symbol;
        EXPECT_EQ(back->spaceGroupSetting, doc->spaceGroupSetting) << c.symbol;
        expectSameCell(*doc, *back, 1e-9);
        EXPECT_EQ(sites(*doc), sites(*back)) << c.symbol << "\n" << text;
    }
}

TEST_F(CifTest, EverySettingsSymbolResolvesBackWhereTheTablesCanTellIt) {
    const ReferenceData& g = programReference();
    int checked = 0;
    for (int row = 0; row < SPACE_GROUP_ROWS; ++row) {
        const std::string& key = g.spaceGroupKeys[size_t(row)];
        const size_t colon = key.find(':');
        const int group = std::stoi(key);
        const std::string setting = colon == std::string::npos ? "" : key.substr(colon + 1);
        // Settings that share their symbol with an earlier setting of the
        // same group cannot be told apart by any symbol.
        bool shared = false;
        for (int other = 0; other < row; ++other)
            shared = shared || (g.spaceGroupSymbols[size_t(other)] == g.spaceGroupSymbols[size_t(row)] &&
                                std::stoi(g.spaceGroupKeys[size_t(other)]) == group &&
                                setting != "1" && setting != "2" && setting != "H" && setting != "R");
        if (shared) continue;
        std::string symbol, parsedSetting;
        parseCifSpaceGroup(cifSpaceGroupValue(g, group, setting), symbol, parsedSetting);
        if (parsedSetting.empty() && !g.findSpaceGroupSetting(symbol, parsedSetting)) parsedSetting.clear();
        EXPECT_EQ(g.findSpaceGroupNumber(symbol), group) << key;
        EXPECT_EQ(parsedSetting, setting) << key << " written as " << cifSpaceGroupValue(g, group, setting);
        ++checked;
    }
    EXPECT_GT(checked, 400);
}

TEST_F(CifTest, FrameReadsP1OnlyAndKeepsTheTypes) {
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 4, 4, 4, 90, 90, 90, {{"Na", 0, 0, 0}, {"Cl", 2, 2, 2}});
    std::istringstream p21(cifHeader("'P 21'", 4, 4, 4) + LOOP_LABEL_TYPE + "Na1 Na 0 0 0\n");
    EXPECT_FALSE(readCifFrame(p21, *doc, context()));
    EXPECT_EQ(lastMessage(), "Only P1 space group allowed");
    EXPECT_EQ(doc->atomX[1], 2);

    std::istringstream p1(cifHeader("'P 1'", 5, 5, 5) + LOOP_LABEL_TYPE + "Cl1 Cl 0.5 0 0\nK1 K 0 0.5 0\n");
    ASSERT_TRUE(readCifFrame(p1, *doc, context())) << lastMessage();
    ASSERT_EQ(doc->atomCount, 2);
    EXPECT_EQ(doc->cellA, 5);
    EXPECT_NEAR(doc->atomX[0], 2.5, 1e-12);
    EXPECT_EQ(doc->atomTypes[0], 2);
    EXPECT_EQ(doc->atomTypes[1], 0);
    EXPECT_NEAR(doc->atomY[1], 2.5, 1e-12);
}

TEST_F(CifTest, FrameListOpensByExtension) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("a.PDB"), "ATOM        Na                   1.000   2.000   3.000\n");
    testsupport::writeFile(dir.file("b.xyz"), "garbage\n");
    auto doc = newDocument();
    fillDocument(*doc, programReference(), 4, 4, 4, 90, 90, 90, {{"Na", 0, 0, 0}});
    doc->frameFiles = {dir.file("a.PDB"), dir.file("b.xyz"), dir.file("missing.pdb"), ""};
    doc->frameIndex = 0;
    FormatContext ctx = context();
    EXPECT_TRUE(openFrameFile(*doc, ctx));
    EXPECT_EQ(doc->atomZ[0], 3);
    EXPECT_TRUE(openFrameFile(*doc, ctx));
    EXPECT_EQ(doc->frameIndex, 2);
    EXPECT_FALSE(openFrameFile(*doc, ctx));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, MessageKind::Error);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_EQ(shown[0].text, "Can not open file " + dir.file("missing.pdb"));
    EXPECT_EQ(doc->frameIndex, 2);
    doc->frameIndex = 3;
    EXPECT_FALSE(openFrameFile(*doc, ctx));
    doc->frameIndex = 9;
    EXPECT_FALSE(openFrameFile(*doc, ctx));
}

}  // namespace
