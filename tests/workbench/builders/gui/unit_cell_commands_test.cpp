// The unit-cell commands of the document window, the lattice properties
// view and the lattice redefinition dialog.
#include <gtest/gtest.h>

#include <cmath>

#include "builder_gui_fixture.h"
#include "builders/gui/unit_cell_dialogs.h"
#include "platform/gui/modal_dialog.h"

using namespace FX;
namespace ids = DocumentCommand;

namespace {

// Runs the unit-cell commands from the document window: rebuilding a super cell as one cell,
// giving a slab a periodic cell, showing lattice properties and redefining the lattice. The cell
// height dialog is modal, so its answer is installed with answerModal before the command is sent.
// The properties view and the redefinition dialog stay open beside the document and are found with
// dialogOf. Checks go both ways, from fields to document and back, and cover undo, refused input
// and when the commands are enabled.
class UnitCellWindow : public BuilderWindowTest {
protected:
    // Answers the next modal dialog: `fill` may change it, then OK or Cancel.
    template <typename Dialog>
    void answerModal(bool accept, std::function<void(Dialog&)> fill = {}) {
        // The handler outlives this call, so it holds accept and fill by value. What fill itself
        // refers to must live until the dialog has run.
        setModalDialogHandler([this, accept, fill](FXDialogBox& box, FXuint) -> FXuint {
            // A dialog of another type fails the test here and is not filled in.
            Dialog* dialog = dynamic_cast<Dialog*>(&box);
            EXPECT_NE(dialog, nullptr);
            if (dialog != nullptr && fill) fill(*dialog);
            ++modalRuns;
            return accept ? 1 : 0;
        });
    }
    // Counts the answered dialogs, so a test can tell a cancelled dialog from one that never
    // opened.
    int modalRuns = 0;
};

TEST_F(UnitCellWindow, RebuildAsUnitCellFromTheMenuCanBeUndone) {
    GLChild* d = crystalDocument(cubic(1, 4.0, {{"Cu", "0", "0", "0"}, {"Cu", "0.5", "0.5", "0.5"}}, {2, 3, 1}));
    EXPECT_TRUE(enabled(ids::ID_REBUILD_UNIT_CELL));
    doc(ids::ID_REBUILD_UNIT_CELL);
    EXPECT_EQ(d->doc.spaceGroup, 1);
    // The repeats 2 x 3 x 1 are multiplied into the edges of 4 Å: 8 and 12, with the repeat counts
    // back at 1.
    EXPECT_DOUBLE_EQ(d->doc.cellA, 8.0);
    EXPECT_DOUBLE_EQ(d->doc.cellB, 12.0);
    EXPECT_EQ(d->doc.superCellN2, 1);
    // Two atoms per cell times six cells.
    EXPECT_EQ(d->doc.unitCount, 12);
    EXPECT_EQ(d->doc.undoCount, 1);
    EXPECT_TRUE(d->doc.modified());
    // Unit positions are fractions from 0 up to but not including 1. An atom at 1 would repeat its
    // image at 0.
    for (int i = 0; i < d->doc.unitCount; ++i) {
        EXPECT_GE(d->doc.unitX[i], 0.0);
        EXPECT_LT(d->doc.unitY[i], 1.0);
    }
    doc(ids::ID_UNDO);
    EXPECT_EQ(d->doc.superCellN2, 3);
    EXPECT_DOUBLE_EQ(d->doc.cellA, 4.0);
    // Not while the CSL builder is open, and not without atoms.
    d->doc.openDialogFlags.coincidenceSiteLattice = 1;
    EXPECT_FALSE(enabled(ids::ID_REBUILD_UNIT_CELL));
    d->doc.openDialogFlags.coincidenceSiteLattice = 0;
    newDocument();
    EXPECT_FALSE(enabled(ids::ID_REBUILD_UNIT_CELL));
}

TEST_F(UnitCellWindow, MakeUnitCellGivesASlabThePeriodicCellOfTheTypedHeight) {
    GLChild* d = crystalDocument(fcc(3.61, {2, 1, 1}));
    EXPECT_FALSE(enabled(ids::ID_MAKE_UNIT_CELL));
    // Two flags are enough to make the crystal count as a slab here, with no cleaving needed.
    d->doc.twoDimensional = 1;
    d->doc.periodicC = 0;
    EXPECT_TRUE(enabled(ids::ID_MAKE_UNIT_CELL));

    // Cancel changes nothing.
    answerModal<MakeUnitSaleDialog>(false, [&](MakeUnitSaleDialog& dialog) {
        EXPECT_EQ(std::string(dialog.getTitle().text()), "Make unit cell");
        EXPECT_EQ(text(dialog.fields[0]), "7.22");
        EXPECT_EQ(text(dialog.fields[2]), "3.61");
        // The slab fixes a and b, so just the height can be typed.
        EXPECT_FALSE(dialog.fields[0]->isEnabled());
        EXPECT_FALSE(dialog.fields[1]->isEnabled());
        EXPECT_TRUE(dialog.fields[2]->isEnabled());
        // The document already counts the modal dialog as active while it runs; the count has to
        // be back at 0 after Cancel.
        EXPECT_EQ(d->doc.dialogActive, 1);
        // Typed before Cancel, so the unchanged document below shows that the value was dropped.
        dialog.fields[2]->setText("20");
    });
    doc(ids::ID_MAKE_UNIT_CELL);
    EXPECT_EQ(modalRuns, 1);
    EXPECT_EQ(d->doc.twoDimensional, 1);
    EXPECT_EQ(d->doc.dialogActive, 0);
    EXPECT_EQ(d->doc.undoCount, 0);

    // A height that is no length is refused.
    answerModal<MakeUnitSaleDialog>(true, [](MakeUnitSaleDialog& dialog) { dialog.fields[2]->setText("0"); });
    doc(ids::ID_MAKE_UNIT_CELL);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(d->doc.twoDimensional, 1);
    // The height is checked before the snapshot is taken, so a refusal adds no undo step.
    EXPECT_EQ(d->doc.undoCount, 0);

    answerModal<MakeUnitSaleDialog>(true, [](MakeUnitSaleDialog& dialog) { dialog.fields[2]->setText("20"); });
    doc(ids::ID_MAKE_UNIT_CELL);
    EXPECT_EQ(d->doc.twoDimensional, 0);
    EXPECT_EQ(d->doc.periodicC, 1);
    EXPECT_DOUBLE_EQ(d->doc.cellA, 7.22);
    EXPECT_DOUBLE_EQ(d->doc.cellC, 20.0);
    // The repeat of 2 now sits in cellA, 2 x 3.61 = 7.22.
    EXPECT_EQ(d->doc.superCellN1, 1);
    // The atoms are now all listed one by one, with no symmetry left to generate some from others.
    EXPECT_EQ(d->doc.asymCount, d->doc.atomCount);
    EXPECT_TRUE(d->doc.modified());
    EXPECT_FALSE(enabled(ids::ID_MAKE_UNIT_CELL));
    // The slab can be had back.
    doc(ids::ID_UNDO);
    EXPECT_EQ(d->doc.twoDimensional, 1);
}

TEST_F(UnitCellWindow, LatticePropertiesOfSilicon) {
    CrystalDescription silicon = cubic(227, 5.431, {{"Si", "0", "0", "0"}});
    // Space group 227 has two origin choices. With the first, an atom at 0 0 0 gives the 8 atoms
    // of diamond; with the second, the same position would give 16.
    silicon.settingName = "Origin_1";
    GLChild* d = crystalDocument(silicon);
    ASSERT_EQ(d->doc.atomCount, 8);
    // The mass is set here so that the density does not hang on a table of elements.
    d->doc.typeMasses[0] = 28.0855;
    EXPECT_TRUE(enabled(ids::ID_LATTICE_PROPERTIES));
    doc(ids::ID_LATTICE_PROPERTIES);
    DialogLatticeProperties* view = dialogOf<DialogLatticeProperties>(d);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(view->getTitle().text()), "Lattice properties");
    EXPECT_EQ(text(view->cellFields[0]), "5.431");
    EXPECT_EQ(text(view->cellFields[2]), "5.431");
    EXPECT_EQ(text(view->cellFields[4]), "90");
    // 5.431 cubed is 160.2 Å³, or 0.1602 nm³. Eight atoms of 28.0855 u weigh 3.731E-22 g, and
    // dividing the two gives 2.329 g/cm³.
    EXPECT_EQ(text(view->volumeFields[0]), "0.1602");
    EXPECT_EQ(text(view->volumeFields[1]), "2.329");
    EXPECT_EQ(text(view->volumeFields[2]), "3.731E-22");
    // Several views may be open; what is typed into one is never read.
    view->cellFields[0]->setText("1");
    EXPECT_TRUE(enabled(ids::ID_LATTICE_PROPERTIES));
    doc(ids::ID_LATTICE_PROPERTIES);
    // The second command opens a new view and does not raise the first one.
    EXPECT_NE(dialogOf<DialogLatticeProperties>(d), view);
    press(view, DialogLatticeProperties::ID_HELP);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], appState->session.programFolder + "help/redefinelatdlg.htm");
    press(view, DialogLatticeProperties::ID_CLOSE_VIEW);
    EXPECT_FALSE(view->shown());
    // The 1 typed into the first view has not reached the cell.
    EXPECT_DOUBLE_EQ(d->doc.cellA, 5.431);
    press(dialogOf<DialogLatticeProperties>(d), DialogLatticeProperties::ID_CLOSE_VIEW);
    // Without atoms there is nothing to show.
    newDocument();
    EXPECT_FALSE(enabled(ids::ID_LATTICE_PROPERTIES));
}

// Coefficients within the dialog's range can ask for more atoms than the
// program makes: refused with a message, the document untouched.
TEST_F(UnitCellWindow, RedefinitionPastTheAtomLimitIsRefused) {
    GLChild* d = crystalDocument(cubic(1, 3.0, {{"Cu", "0", "0", "0"}}, {10, 10, 13}));
    ASSERT_EQ(d->doc.atomCount, 1300);
    const int undoBefore = d->doc.undoCount;
    doc(ids::ID_REDEFINE_LATTICE);
    RedefineLattice* r = dialogOf<RedefineLattice>(d);
    ASSERT_NE(r, nullptr);
    // Nine coefficients row by row, a row for each new vector. The determinant is 20 x 20 x 20 =
    // 8,000, and 1,300 atoms times 8,000 is 10,400,000.
    const int m[9] = {20, 0, 0, 0, 20, 0, 0, 0, 20};
    for (int k = 0; k < 9; ++k) spin(r->spinners[size_t(k)], m[k]);
    press(r, RedefineLattice::ID_REDEFINE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The new cell would hold more than 10000000 atoms: choose smaller coefficients");
    EXPECT_EQ(d->doc.atomCount, 1300);
    // The super cell is not even folded into a unit cell, so this refusal comes earlier than those
    // for bad vector sets in the next test.
    EXPECT_EQ(d->doc.superCellN3, 13);
    EXPECT_EQ(d->doc.undoCount, undoBefore);
    EXPECT_FALSE(d->doc.modified());
    // The dialog stays in editing state, so smaller coefficients can be tried at once.
    EXPECT_TRUE(r->redefineButton->isEnabled());
    press(r, RedefineLattice::ID_CLOSE_DIALOG);
}

TEST_F(UnitCellWindow, RedefinitionPreviewsRedefinesAndUndoes) {
    GLChild* d = crystalDocument(cubic(1, 3.0, {{"Cu", "0", "0", "0"}}, {1, 1, 2}));
    EXPECT_TRUE(enabled(ids::ID_REDEFINE_LATTICE));
    doc(ids::ID_REDEFINE_LATTICE);
    RedefineLattice* r = dialogOf<RedefineLattice>(d);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(d->doc.openDialogFlags.redefineLattice, 1);
    EXPECT_FALSE(enabled(ids::ID_REDEFINE_LATTICE));
    // The dialog starts from the whole super cell: two cells of 3 Å along c make 6 Å and a volume
    // of 3 x 3 x 6 = 54.
    EXPECT_EQ(text(r->cellFields[2]), "6");
    EXPECT_EQ(text(r->volumeFields[1]), "54");
    EXPECT_EQ(text(r->volumeFields[2]), "1");
    EXPECT_FALSE(r->undoButton->isEnabled());

    // The square rotated by 45 degrees: twice the volume.
    const int m[9] = {1, 1, 0, -1, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; ++k) spin(r->spinners[size_t(k)], m[k]);
    // The new a is the diagonal of a 3 Å square, 3 x √2.
    EXPECT_EQ(text(r->cellFields[0]), "4.24264");
    EXPECT_EQ(text(r->cellFields[5]), "90");
    EXPECT_EQ(text(r->volumeFields[0]), "108");
    EXPECT_EQ(text(r->volumeFields[2]), "2");
    press(r, RedefineLattice::ID_REDEFINE);
    EXPECT_TRUE(messages.empty());
    // Twice the volume holds twice the two atoms.
    EXPECT_EQ(d->doc.atomCount, 4);
    EXPECT_EQ(d->doc.spaceGroup, 1);
    EXPECT_EQ(d->doc.superCellN3, 1);
    EXPECT_EQ(text(r->cellFields[2]), "6");
    // After a redefinition the dialog allows nothing but its own undo, as the coefficients refer
    // to the cell from before.
    EXPECT_FALSE(r->spinners[0]->isEnabled());
    EXPECT_FALSE(r->redefineButton->isEnabled());
    EXPECT_TRUE(r->undoButton->isEnabled());

    press(r, RedefineLattice::ID_UNDO_REDEFINE);
    EXPECT_EQ(d->doc.atomCount, 2);
    EXPECT_EQ(d->doc.superCellN3, 2);
    EXPECT_TRUE(r->spinners[0]->isEnabled());
    EXPECT_FALSE(r->undoButton->isEnabled());
    EXPECT_EQ(r->spinners[3]->getValue(), -1);  // the user's matrix stays
    // The ratio is worked out again from the kept matrix against the restored cell, so it reads 2
    // as before.
    EXPECT_EQ(text(r->volumeFields[2]), "2");

    // Refused sets leave the document a unit cell, the dialog editing.
    struct Case {
        std::array<int, 9> m;
        const char* title;
    };
    // The first set swaps a and b, giving the determinant -1 and a left-handed cell. The second
    // repeats a row, giving 0 and no volume.
    const Case cases[] = {{{0, 1, 0, 1, 0, 0, 0, 0, 1}, "Invalid vectors set"},
                          {{1, 0, 0, 1, 0, 0, 0, 0, 1}, "Coplanar vectors"}};
    for (const Case& c : cases) {
        messages.clear();
        for (int k = 0; k < 9; ++k) spin(r->spinners[size_t(k)], c.m[size_t(k)]);
        press(r, RedefineLattice::ID_REDEFINE);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, c.title);
        // The document has been folded into one cell before the set is judged: the repeat is 1,
        // but both atoms are still there.
        EXPECT_EQ(d->doc.superCellN3, 1);
        EXPECT_EQ(d->doc.atomCount, 2);
        EXPECT_TRUE(r->redefineButton->isEnabled());
    }
    // A row of zeros previews a flat cell, not a failure.
    for (int k = 0; k < 3; ++k) spin(r->spinners[size_t(k)], 0);
    // A vector of length 0 has no angle to another, so 0 is shown.
    EXPECT_EQ(text(r->cellFields[4]), "0");
    EXPECT_EQ(text(r->volumeFields[0]), "0");

    press(r, RedefineLattice::ID_CLOSE_DIALOG);
    EXPECT_FALSE(r->shown());
    EXPECT_EQ(d->doc.openDialogFlags.redefineLattice, 0);
    EXPECT_TRUE(enabled(ids::ID_REDEFINE_LATTICE));
    // A slab has no third lattice vector to combine, so the command is off even with the dialog
    // closed.
    d->doc.twoDimensional = 1;
    EXPECT_FALSE(enabled(ids::ID_REDEFINE_LATTICE));
}

}  // namespace
