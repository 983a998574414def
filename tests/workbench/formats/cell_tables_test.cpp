// The crystal tables (asymmetric cell, unit cell) and the atoms agree after
// every way that makes the atoms the crystal: the imports and the builders'
// "the whole as one unit cell".
#include <cmath>
#include <functional>

#include "builders/unit_cell.h"
#include "editing/atom_editing.h"
#include "format_test_support.h"
#include "formats/cif_file.h"
#include "formats/xyz_file.h"

using namespace formattest;

namespace {

// A cubic cell of 3.6 Å in the group and the atom rows.
std::string cifText(const std::string& group, const std::string& rows) {
    return "data_test\n_symmetry_space_group_name_H-M " + group +
           "\n_cell_length_a 3.6\n_cell_length_b 3.6\n_cell_length_c 3.6\n"
           "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
           "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
           "_atom_site_fract_z\n" +
           rows;
}

std::string nameOf(const std::array<std::string, MAX_TYPES>& names, int type) {
    return type >= 1 && type <= MAX_TYPES ? names[size_t(type - 1)] : std::string("?");
}

// Unit-cell atom i is atom i: the same species, at the same place through
// the cell (or at the same Cartesian place without one); with `asymIsUnit`
// the asymmetric cell is that table again.
void expectTablesDescribeAtoms(const DocumentData& d, bool asymIsUnit) {
    ASSERT_EQ(d.unitCount, d.atomCount);
    for (int i = 0; i < d.atomCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nameOf(d.unitTypeNames, d.unitTypes[i]), nameOf(d.typeNames, d.atomTypes[i]));
        const Vec3 r = d.nonPeriodic ? Vec3{d.unitX[i], d.unitY[i], d.unitZ[i]}
                                     : d.fractionalToCartesian(d.unitX[i], d.unitY[i], d.unitZ[i]);
        EXPECT_NEAR(r[0], d.atomX[i], 1e-5);
        EXPECT_NEAR(r[1], d.atomY[i], 1e-5);
        EXPECT_NEAR(r[2], d.atomZ[i], 1e-5);
    }
    if (!asymIsUnit) return;
    ASSERT_EQ(d.asymCount, d.unitCount);
    for (int i = 0; i < d.asymCount; ++i) {
        EXPECT_EQ(nameOf(d.asymTypeNames, d.asymTypes[i]), nameOf(d.unitTypeNames, d.unitTypes[i]));
        EXPECT_EQ(d.asymX[i], d.unitX[i]);
        EXPECT_EQ(d.asymY[i], d.unitY[i]);
        EXPECT_EQ(d.asymZ[i], d.unitZ[i]);
    }
}

class CellTables : public FormatTest {};

TEST_F(CellTables, EveryWayThatMakesTheAtomsTheCrystalLeavesTheTablesDescribingThem) {
    struct Case {
        const char* name;
        std::function<bool(DocumentData&)> make;
        bool asymIsUnit;
    };
    auto importText = [this](auto reader, const std::string& text, DocumentData& d) {
        std::istringstream in(text);
        return reader(in, d, context());
    };
    auto fccCopper = [&](DocumentData& d) {
        return importText(importCif, cifText("'F m -3 m'", "Cu1 Cu 0 0 0\n"), d);
    };
    // The atoms edited, then taken as the crystal: a move and a retype the
    // tables must follow.
    auto edited = [&](DocumentData& d) {
        if (!fccCopper(d)) return false;
        d.atomSelected[1] = 1;
        d.selectedCount = 1;
        moveSelectedAtoms(d, 0.1, 0, 0);
        return setSelectedType(d, programReference(), "Ni");
    };
    const std::vector<Case> cases = {
        {"xyz import (no cell)",
         [&](DocumentData& d) { return importText(importXyz, "2\n\nCu 0 0 0\nNi 1.2 0.5 -2\n", d); }, true},
        {"cif import in P1",
         [&](DocumentData& d) {
             return importText(importCif, cifText("'P 1'", "Cu1 Cu 0 0 0\nNi1 Ni 0.5 0.25 0.125\n"), d);
         },
         true},
        {"cif import expanded by its group", fccCopper, false},
        {"rebuildAsUnitCell of edited atoms",
         [&](DocumentData& d) {
             if (!edited(d)) return false;
             rebuildAsUnitCell(d);
             return true;
         },
         true},
        {"makeUnitCell of edited atoms",
         [&](DocumentData& d) { return edited(d) && makeUnitCell(d, {"4", "5", "6"}).ok(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = newDocument();
        ASSERT_TRUE(c.make(*doc)) << lastMessage();
        ASSERT_GT(doc->atomCount, 1);
        expectTablesDescribeAtoms(*doc, c.asymIsUnit);
    }
}

}  // namespace
