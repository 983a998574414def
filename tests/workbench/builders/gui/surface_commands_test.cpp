// The surface commands of the document window: cleaving a crystal into a
// slab, atoms added above it, its super cell and its surface parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "builder_gui_fixture.h"
#include "builders/gui/builder_target.h"
#include "builders/gui/surface_dialogs.h"
#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "platform/gui/modal_dialog.h"

using namespace FX;
namespace ids = DocumentCommand;

namespace {

// Drives the surface dialogs through the commands of the document window and checks the widgets
// and the document data together. A test makes a crystal or a cut slab, sends the menu command,
// finds the dialog with dialogOf, types or spins values, presses buttons and then reads d->doc.
// The dialogs work directly on the document: cutting and adding atoms change it and take undo
// snapshots, while Cancel has to put it back. Order matters, since the atom, super cell and
// parameter commands need a slab, and an open cleave dialog blocks undo, picking and closing.
constexpr double A = 3.61;  // fcc copper

class SurfaceWindow : public BuilderWindowTest {
protected:
    // Opens the dialog by its menu command and hands it back. The check inside does not end the
    // test, so a null result reaches the caller, which has to test it before touching a field.
    CleaveDialog* openCleave(GLChild* d) {
        doc(ids::ID_CLEAVE_SURFACE);
        CleaveDialog* c = dialogOf<CleaveDialog>(d);
        EXPECT_NE(c, nullptr);
        return c;
    }
    // The (001) slab of two layers over the 1 x 1 cell of fcc copper.
    GLChild* slabDocument() {
        GLChild* d = crystalDocument(fcc(A));
        CleaveDialog* c = openCleave(d);
        // Without a dialog the uncut crystal is returned, so the caller's own checks report the
        // failure instead of a null pointer ending the run.
        if (c == nullptr) return d;
        enter(c->miller, "0 0 1");
        // A depth of one cell edge, 3.61 Å, takes in two (001) layers, because they lie 1.805 Å
        // apart.
        enter(c->depthAngstrom, formatG(A, 6));
        press(c, CleaveDialog::ID_ACCEPT_CUT);
        return d;
    }
    // Selects an atom the way the viewer reports a pick: a list of objects ended by a null
    // pointer. The pick object lives on this stack frame, so the events are processed before it
    // goes out of scope.
    void pick(GLChild* d, int atom) {
        ScenePick pick(atom);
        FXGLObject* picked[2] = {&pick, nullptr};
        d->handle(d->getViewer(), FXSEL(SEL_SELECTED, ids::ID_VIEWER), picked);
        testsupport::processEvents();
    }
    int atomWithTag(const DocumentData& dd, int32_t tag) {
        for (int i = 0; i < dd.atomCount; ++i)
            if (dd.atomTags[i] == tag) return i;
        return -1;
    }
};

// Opening the dialog already changes the document: the 2 x 2 x 2 super cell is turned into one
// unit cell. Cancel therefore has real work to do, and the checks after it compare against the
// state from before the dialog.
TEST_F(SurfaceWindow, CancellingTheCleaveRestoresTheCrystal) {
    GLChild* d = crystalDocument(fcc(A, {2, 2, 2}));
    // Four atoms per fcc cell times 2 x 2 x 2 cells.
    ASSERT_EQ(d->doc.atomCount, 32);
    EXPECT_TRUE(enabled(ids::ID_CLEAVE_SURFACE));
    CleaveDialog* c = openCleave(d);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::string(c->getTitle().text()), "Cleave Untitled");
    // The starting plane is (-1 0 0), and both starting vectors lie in it: their products with the
    // indices are 0.
    EXPECT_EQ(text(c->miller), "-1 0 0");
    EXPECT_EQ(text(c->vectorU), "0 1 0");
    EXPECT_EQ(text(c->vectorV), "0 0 1");
    EXPECT_EQ(text(c->angle), "90");
    EXPECT_EQ(text(c->lengths[0]), "7.22");  // the super cell became the unit cell
    // Three times the 7.22 Å edge of the folded cell.
    EXPECT_EQ(text(c->maxLength), "21.66");
    EXPECT_EQ(text(c->angle1), "89");
    EXPECT_EQ(text(c->angle2), "91");
    EXPECT_EQ(text(c->topAngstrom), "0");
    EXPECT_EQ(c->depth->getValue(), 1.0);
    // The repeat count drops from 2 to 1 because the doubled edge now belongs to the cell itself.
    EXPECT_EQ(d->doc.superCellN1, 1);
    EXPECT_GT(d->lineGroup->no(), 0);  // the box is drawn
    // While it is open: no second cleave, no undo, no picks, no closing.
    EXPECT_FALSE(enabled(ids::ID_CLEAVE_SURFACE));
    EXPECT_FALSE(enabled(ids::ID_UNDO));
    // The pick is sent straight to the document, so its own handler has to ignore it; a disabled
    // menu entry would not be enough.
    pick(d, 3);
    EXPECT_EQ(d->doc.selectedCount, 0);
    d->close();
    testsupport::processEvents();
    // The close request was refused: the document is still listed and the user was told why.
    EXPECT_EQ(documents().size(), 1u);
    EXPECT_EQ(texts().back(), "Please close all dialogs.");

    press(c, CleaveDialog::ID_CANCEL_CUT);
    EXPECT_FALSE(c->shown());
    EXPECT_EQ(d->doc.atomCount, 32);
    // The repeats and space group 225 return together. The folded cell had lost both the 3.61 Å
    // edge and the repeat count, so neither could be restored alone.
    EXPECT_EQ(d->doc.superCellN1, 2);
    EXPECT_EQ(d->doc.spaceGroup, 225);
    // The cleave flag and dialogActive must both be cleared, as a leftover value would go on
    // blocking commands.
    EXPECT_EQ(d->doc.openDialogFlags.cleave, 0);
    EXPECT_EQ(d->doc.dialogActive, 0);
    EXPECT_EQ(std::string(d->getTitle().text()), "Untitled");
    EXPECT_TRUE(enabled(ids::ID_CLEAVE_SURFACE));
}

TEST_F(SurfaceWindow, OkCutsATaggedSlabThatUndoTakesBack) {
    GLChild* d = slabDocument();
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(d->doc.twoDimensional, 1);
    // The surface cell has the full edge A, so a (001) layer holds a corner atom and a centre
    // atom; two layers give 4.
    EXPECT_EQ(d->doc.atomCount, 4);  // two layers of two atoms
    // Every atom of the fresh cut carries the surface tag. The super cell command later finds its
    // 1 x 1 cell by these tags.
    EXPECT_EQ(countTag(d->doc, TAG_SURFACE), 4);
    EXPECT_NEAR(d->doc.cellA, A, 1e-9);
    EXPECT_NEAR(d->doc.cellC, A, 1e-9);
    // The slab is named after the crystal and its plane: the old title, three underscores, then
    // the indices joined by single ones.
    EXPECT_EQ(std::string(d->getTitle().text()), "Untitled___0_0_1");
    EXPECT_TRUE(d->doc.documentPath.empty());
    EXPECT_EQ(d->doc.openDialogFlags.cleave, 0);
    EXPECT_EQ(d->doc.dialogActive, 0);
    EXPECT_TRUE(d->doc.modified());
    // A slab cannot be cleaved again, rebuilt as a crystal or redefined; the commands that need a
    // slab become available in their place.
    EXPECT_FALSE(enabled(ids::ID_CLEAVE_SURFACE));
    EXPECT_FALSE(enabled(ids::ID_BUILD_CRYSTAL));
    EXPECT_FALSE(enabled(ids::ID_REDEFINE_LATTICE));
    EXPECT_TRUE(enabled(ids::ID_MAKE_UNIT_CELL));
    EXPECT_TRUE(enabled(ids::ID_ADD_ATOM_TO_SURFACE));
    EXPECT_TRUE(enabled(ids::ID_SURFACE_SUPER_CELL));
    EXPECT_TRUE(enabled(ids::ID_UNDO));
    doc(ids::ID_UNDO);
    EXPECT_EQ(d->doc.twoDimensional, 0);
    EXPECT_EQ(d->doc.spaceGroup, 225);
    // Undo brings back the crystal's atoms without surface tags, so no slab marking survives the
    // round trip.
    EXPECT_EQ(countTag(d->doc, TAG_SURFACE), 0);
}

// Indices that name no plane are refused, on Enter and on OK; indices typed
// and not entered are taken by OK; Undo brings back the crystal with its name
// and its file.
TEST_F(SurfaceWindow, TheSlabIsCutFromAPlaneAndUndoGivesTheNameBack) {
    GLChild* d = crystalDocument(fcc(A));
    // A name and a path are set by hand so that there is something for the cut to replace and for
    // Undo to return.
    d->setTitle("Cu");
    d->doc.documentPath = "/work/Cu.tvr";
    CleaveDialog* c = openCleave(d);
    ASSERT_NE(c, nullptr);
    const std::string zeroPlane = "Miller indexes: 0 0 0 is no plane; give at least one index other than 0.";
    enter(c->miller, "0 0 0");
    EXPECT_EQ(texts(), std::vector<std::string>{zeroPlane});
    // The refused indices never reach the session: it keeps (-1 0 0), and the vectors derived from
    // it stay as they were.
    EXPECT_EQ(c->session.miller, (IndexTriple{-1, 0, 0}));
    EXPECT_EQ(text(c->vectorU), "0 1 0");
    messages.clear();
    // OK reads the field again. The refused text is still there, so the same message appears a
    // second time and the dialog stays open with nothing cut.
    press(c, CleaveDialog::ID_ACCEPT_CUT);
    EXPECT_EQ(texts(), std::vector<std::string>{zeroPlane});
    EXPECT_TRUE(c->shown());
    EXPECT_EQ(d->doc.twoDimensional, 0);

    messages.clear();
    // setText sends no message to the dialog, so the new indices are unknown to it until OK reads
    // the field.
    c->miller->setText("0 0 1");  // typed, not entered
    press(c, CleaveDialog::ID_ACCEPT_CUT);
    EXPECT_TRUE(texts().empty());
    EXPECT_FALSE(c->shown());
    EXPECT_EQ(d->doc.twoDimensional, 1);
    EXPECT_NEAR(d->doc.surfacePlane.normal[2], 1.0, 1e-9);
    EXPECT_EQ(std::string(d->getTitle().text()), "Cu___0_0_1");
    // The slab must not keep the crystal's path, since Cu.tvr holds the crystal and not the slab.
    EXPECT_TRUE(d->doc.documentPath.empty());

    doc(ids::ID_UNDO);
    EXPECT_EQ(d->doc.twoDimensional, 0);
    EXPECT_EQ(std::string(d->getTitle().text()), "Cu");
    EXPECT_EQ(d->doc.documentPath, "/work/Cu.tvr");
    // Name and path travel with the snapshots in both directions: Redo shows the slab's title and
    // empties the path again.
    doc(ids::ID_REDO);
    EXPECT_EQ(d->doc.twoDimensional, 1);
    EXPECT_EQ(std::string(d->getTitle().text()), "Cu___0_0_1");
    EXPECT_TRUE(d->doc.documentPath.empty());
}

TEST_F(SurfaceWindow, FieldsOfTheCleaveDialogCheckWhatIsTypedAndStepByLayers) {
    GLChild* d = crystalDocument(fcc(A));
    CleaveDialog* c = openCleave(d);
    ASSERT_NE(c, nullptr);
    // Indices without blanks are one number: an error, and the search goes on.
    enter(c->miller, "110");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Miller indexes: enter 3 integers");
    // The session is put back on a known plane, because the vector cases below depend on (-1 0 0).
    enter(c->miller, "-1 0 0");
    struct Case {
        const char* typed;
        const char* message;
    };
    // For (-1 0 0) the vector 1 1 1 gives the product -1, so it leaves the plane. 0 0 0 gives 0
    // and would pass that test, which is why it has a message of its own. "1 x" fails as text
    // before any geometry.
    const Case cases[] = {{"1 1 1", "Vector U must be in cleave plane."},
                          {"0 0 0", "0 0 0 not allowed."},
                          {"1 x", "Input integer values"}};
    for (const Case& k : cases) {
        messages.clear();
        enter(c->vectorU, k.typed);
        ASSERT_EQ(messages.size(), 1u) << k.typed;
        EXPECT_EQ(messages[0].text, k.message);
        EXPECT_EQ(messages[0].title, "Error");
        // After a refusal the session still holds the last good vector, whatever the field shows.
        EXPECT_EQ(c->session.vectorU, (IndexTriple{0, 1, 0}));
    }
    messages.clear();
    // 0 1 1 lies in the plane, its product with (-1 0 0) being 0, and its angle to U = 0 1 0 has
    // the cosine 1/√2, hence 45 degrees.
    enter(c->vectorV, "0 1 1");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(text(c->angle), "45");

    // The layers of (100) lie half a cell apart: one step up reaches the
    // next; past the last one the plane turns back.
    EXPECT_NEAR(c->session.reach, A / 2, 1e-9);
    spin(c->top, 0.5);
    EXPECT_EQ(text(c->topAngstrom), "1.805000");
    // The plane kept in the document moves at once with the spinner, before OK is pressed.
    EXPECT_NEAR(d->doc.surfacePlane.offset, A / 2, 1e-9);
    spin(c->top, 1.5);
    EXPECT_EQ(text(c->topAngstrom), "0.000000");
    // The depth in Å and as a fraction of the reach follow each other.
    enter(c->depthAngstrom, "0.9025");
    // 0.9025 Å divided by the reach of 1.805 Å is 0.5.
    EXPECT_NEAR(c->depth->getValue(), 0.5, 1e-9);
    // The other direction: 2.0 times 1.805 Å gives 3.61 Å, written back with six decimals.
    spin(c->depth, 2.0);
    EXPECT_EQ(text(c->depthAngstrom), "3.610000");
    EXPECT_NEAR(d->doc.surfacePlane.depth, A, 1e-9);
    // A refused depth in Å leaves the box as it was, and the field shows it
    // again beside the fractional depth.
    for (const char* refused : {"-1", "2 A"}) {
        messages.clear();
        // "-1" is a number outside the range and "2 A" is no number, so both ways of refusing are
        // covered.
        enter(c->depthAngstrom, refused);
        ASSERT_EQ(messages.size(), 1u) << refused;
        // Finding the label at position 0 means the message starts with it. The rest is left open
        // because the two inputs may be refused in different words.
        EXPECT_EQ(messages[0].text.rfind("Depth (Angstrom): ", 0), 0u) << messages[0].text;
        EXPECT_NEAR(c->depth->getValue(), 2.0, 1e-9);
        EXPECT_EQ(text(c->depthAngstrom), "3.610000");
        EXPECT_NEAR(d->doc.surfacePlane.depth, A, 1e-9);
    }
    press(c, CleaveDialog::ID_CANCEL_CUT);
}

TEST_F(SurfaceWindow, GeneratedVectorPairsAreListedFoundAndTaken) {
    GLChild* d = crystalDocument(fcc(A));
    CleaveDialog* c = openCleave(d);
    ASSERT_NE(c, nullptr);
    // In FOX an update handler enables or disables whichever widget sent the message. This button
    // acts as the sender, so its state afterwards tells whether the command is available.
    FXButton probe(c, "probe");
    c->handle(&probe, FXSEL(SEL_UPDATE, CleaveDialog::ID_SET_VECTORS), nullptr);
    // No pairs have been generated yet, so there is nothing to take.
    EXPECT_FALSE(probe.isEnabled());
    // The limit of 8 leaves room for 7.22, twice the cell edge, which the search further down asks
    // for.
    c->maxLength->setText("8");
    c->angle1->setText("60");
    c->angle2->setText("120");
    press(c, CleaveDialog::ID_GENERATE);
    const FXint rows = c->pairs->getNumRows();
    ASSERT_GT(rows, 1);
    // Row labels count from 1, while row numbers and the session's pairs count from 0.
    EXPECT_EQ(std::string(c->pairs->getRowText(0).text()), "1");
    // Column 3 must not decrease from row to row. Equal neighbours are allowed, since different
    // pairs can share a value.
    for (FXint r = 1; r < rows; ++r)
        EXPECT_LE(std::atof(c->pairs->getItemText(r - 1, 3).text()), std::atof(c->pairs->getItemText(r, 3).text()));
    // The first row is selected by generating the list, so the vectors can be set without a click.
    EXPECT_TRUE(c->pairs->isRowSelected(0));
    c->handle(&probe, FXSEL(SEL_UPDATE, CleaveDialog::ID_SET_VECTORS), nullptr);
    EXPECT_TRUE(probe.isEnabled());

    // setCheck alone does not notify the dialog, so the press that follows is what refills the
    // table.
    c->fractional->setCheck(TRUE);
    press(c, CleaveDialog::ID_FRACTIONAL);
    // The same cell of the table changes its content: indices while the box is checked, the length
    // 3.61 Å when it is not.
    EXPECT_EQ(std::string(c->pairs->getItemText(0, 0).text()), tripleText(c->session.pairs[0].u));
    c->fractional->setCheck(FALSE);
    press(c, CleaveDialog::ID_FRACTIONAL);
    EXPECT_EQ(std::string(c->pairs->getItemText(0, 0).text()), "3.61");

    // The row nearest to |U| = |V| = 7.22 at 90 degrees.
    c->wanted[0]->setText("7.22");
    c->wanted[1]->setText("7.22");
    c->wanted[2]->setText("90");
    press(c, CleaveDialog::ID_FIND);
    const int found = c->pairs->getCurrentRow();
    // A table row and its entry in session.pairs share one index, so the list has to keep the
    // order of the pairs.
    const SurfacePair& p = c->session.pairs[size_t(found)];
    EXPECT_NEAR(p.lengthU, 7.22, 1e-9);
    EXPECT_NEAR(p.angle, 90, 1e-9);
    c->tabs->setCurrent(1, TRUE);
    press(c, CleaveDialog::ID_SET_VECTORS);
    // Taking a pair returns to the first tab, where the vector fields show what was set.
    EXPECT_EQ(c->tabs->getCurrent(), 0);
    EXPECT_EQ(text(c->vectorU), tripleText(p.u));
    EXPECT_EQ(c->session.vectorV, p.v);
    // A generated pair passes the checks that a typed vector has to pass, so no message appears.
    EXPECT_TRUE(messages.empty());
    // Help opens the dialog's page on either tab.
    press(c, CleaveDialog::ID_HELP);
    c->tabs->setCurrent(1, TRUE);
    press(c, CleaveDialog::ID_HELP);
    const std::string page = appState->session.programFolder + "help/Clvsurdlg.htm";
    EXPECT_EQ(opened, (std::vector<std::string>{page, page}));
    press(c, CleaveDialog::ID_CANCEL_CUT);
}

TEST_F(SurfaceWindow, AtomsAddedAboveTheSlabAreMovedAndPicked) {
    GLChild* d = slabDocument();
    const int slabAtoms = d->doc.atomCount;
    const int snapshots = d->doc.undoCount;
    doc(ids::ID_ADD_ATOM_TO_SURFACE);
    AddAtomsToSurface* s = dialogOf<AddAtomsToSurface>(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->getTitle().text()), "Add atoms to surface");
    EXPECT_FALSE(enabled(ids::ID_ADD_ATOM_TO_SURFACE));
    EXPECT_FALSE(enabled(ids::ID_UNDO));
    // The spinners hold fractions of the cell and the fields beside them Å: 0.5 times 3.61 is
    // 1.805.
    EXPECT_DOUBLE_EQ(s->spinners[0]->getValue(), 0.5);
    EXPECT_EQ(text(s->angstrom[0]), "1.805");
    EXPECT_EQ(text(s->angstrom[2]), "0");

    choose(s->elements, "O");
    press(s, AddAtomsToSurface::ID_ADD_ATOM);
    press(s, AddAtomsToSurface::ID_ADD_ATOM);
    ASSERT_EQ(d->doc.atomCount, slabAtoms + 2);
    // The first added atom takes the snapshot and the second does not, so the count grows by 1 and
    // not by 2.
    EXPECT_EQ(d->doc.undoCount, snapshots + 1);  // one snapshot for the series
    // The two new atoms have the indices slabAtoms and slabAtoms + 1. The later one is the atom
    // the spinners move.
    const int added = slabAtoms + 1;
    EXPECT_EQ(d->builders().surfaceMarkerAtom, added);
    // Atom types count from 1 and typeNames from 0, hence the subtraction. The second oxygen
    // reuses the type made for the first, leaving two types.
    EXPECT_EQ(d->doc.typeNames[size_t(d->doc.atomTypes[added] - 1)], "O");
    EXPECT_EQ(d->doc.typeCount(), 2);
    EXPECT_EQ(d->doc.atomTags[added], TAG_SURFACE);  // a 1 x 1 cell
    // The spinners were not moved between the two presses, so both atoms sit at the same place
    // until one is moved.
    EXPECT_DOUBLE_EQ(d->doc.atomX[added], d->doc.atomX[added - 1]);
    EXPECT_NEAR(d->doc.atomZ[added], 0.0, 1e-12);

    spin(s->spinners[2], 0.5);
    // Half of the cell height of 3.61 Å.
    EXPECT_NEAR(d->doc.atomZ[added], A / 2, 1e-9);
    EXPECT_EQ(text(s->angstrom[2]), "1.805");
    enter(s->angstrom[2], "100");  // far above the slab: the spinner's top
    // 100 Å would be about 27.7 cell heights. The value is held at 2.0, which puts the atom at
    // 7.22 Å.
    EXPECT_DOUBLE_EQ(s->spinners[2]->getValue(), 2.0);
    EXPECT_NEAR(d->doc.atomZ[added], 2 * A, 1e-9);
    // Along a the rule differs: 4 Å is longer than the 3.61 Å edge and is refused with a message
    // instead of being held at a limit.
    enter(s->angstrom[0], "4");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Vector length exceeds limits");
    EXPECT_NEAR(d->doc.atomZ[added], 2 * A, 1e-9);

    // A picked slab atom becomes the one the spinners move.
    pick(d, 1);
    EXPECT_EQ(d->builders().surfaceMarkerAtom, 1);
    EXPECT_EQ(d->doc.selectedCount, 1);
    EXPECT_EQ(d->doc.atomSelected[1], 1);
    // The spinners must take over the picked atom's own fractions. Otherwise the next step would
    // throw it to the place of the atom moved before.
    const Vec3 f = d->doc.cartesianToFractional(d->doc.atomX[1], d->doc.atomY[1], d->doc.atomZ[1]);
    EXPECT_NEAR(s->spinners[2]->getValue(), f[2], 1e-9);
    spin(s->spinners[1], 0.25);
    EXPECT_NEAR(d->doc.atomY[1], 0.25 * A, 1e-9);

    // Closing by the window's close command has to clean up as well: flag, active dialog and the
    // selection left by the pick.
    press(s, FXTopWindow::ID_CLOSE);
    EXPECT_FALSE(s->shown());
    EXPECT_EQ(d->doc.openDialogFlags.addAtomsToSurface, 0);
    EXPECT_EQ(d->doc.dialogActive, 0);
    EXPECT_EQ(d->doc.selectedCount, 0);
    // One Undo removes both oxygen atoms and their type, because the series shares a single
    // snapshot.
    doc(ids::ID_UNDO);
    EXPECT_EQ(d->doc.atomCount, slabAtoms);
    EXPECT_EQ(d->doc.typeCount(), 1);
}

TEST_F(SurfaceWindow, SurfaceSuperCellStartsFromTheTaggedCellAndParametersShowIt) {
    GLChild* d = slabDocument();
    const int n = d->doc.atomCount;
    int runs = 0;
    int repeatU = 3, repeatV = 2;
    bool accept = true;
    // Answers the dialog in place of a user. The repeats and the accept flag are captured by
    // reference, so changing them below changes the next answer; 1 stands for OK and 0 for Cancel.
    setModalDialogHandler([&](FXDialogBox& box, FXuint) -> FXuint {
        SurfSuperCell* dialog = dynamic_cast<SurfSuperCell*>(&box);
        EXPECT_NE(dialog, nullptr);
        if (dialog == nullptr) return 0;
        ++runs;
        EXPECT_EQ(std::string(dialog->getTitle().text()), "Make super cell");
        FXint low = 0, high = 0;
        dialog->repeatU->getRange(low, high);
        EXPECT_EQ(low, 1);
        EXPECT_EQ(high, 100);
        dialog->repeatU->setValue(repeatU);
        dialog->repeatV->setValue(repeatV);
        return accept ? 1 : 0;
    });
    doc(ids::ID_SURFACE_SUPER_CELL);
    // 3 x 2 repeats of 4 atoms make 24.
    EXPECT_EQ(d->doc.atomCount, 6 * n);
    // The repeated copies carry no surface tag. Just the original cell stays tagged, and that lets
    // a later call find it again.
    EXPECT_EQ(countTag(d->doc, TAG_SURFACE), n);
    EXPECT_EQ(d->doc.superCellN1, 3);
    EXPECT_EQ(d->doc.superCellN2, 2);
    EXPECT_NEAR(d->doc.cellA, A, 1e-9);  // the cell stays the 1 x 1 one
    accept = false;
    doc(ids::ID_SURFACE_SUPER_CELL);
    // The repeats were typed before Cancel, yet the document keeps its 24 atoms.
    EXPECT_EQ(d->doc.atomCount, 6 * n);
    accept = true;
    repeatU = repeatV = 1;
    doc(ids::ID_SURFACE_SUPER_CELL);
    // 1 x 1 leads back to 4 atoms. Had the command started from the present super cell, there
    // would still be 24.
    EXPECT_EQ(d->doc.atomCount, n);
    EXPECT_EQ(runs, 3);

    EXPECT_TRUE(enabled(ids::ID_SHOW_SURFACE_PARAMETERS));
    doc(ids::ID_SHOW_SURFACE_PARAMETERS);
    ShowSurfaceParameters* p = dialogOf<ShowSurfaceParameters>(d);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(text(p->fields[0]), "3.61");
    EXPECT_EQ(text(p->fields[2]), "90");
    // The area of the surface cell, 3.61 x 3.61 Å for edges at 90 degrees.
    EXPECT_EQ(text(p->fields[3]), "13.0321");
    EXPECT_FALSE(p->fields[0]->isEditable());
    EXPECT_FALSE(enabled(ids::ID_SHOW_SURFACE_PARAMETERS));
    EXPECT_FALSE(enabled(ids::ID_UNDO));
    press(p, FXDialogBox::ID_ACCEPT);
    EXPECT_FALSE(p->shown());
    EXPECT_EQ(d->doc.openDialogFlags.surfaceParameters, 0);
    EXPECT_EQ(d->doc.dialogActive, 0);
    EXPECT_TRUE(enabled(ids::ID_SHOW_SURFACE_PARAMETERS));
    // Not for a crystal that is no slab.
    crystalDocument(fcc(A));
    EXPECT_FALSE(enabled(ids::ID_SHOW_SURFACE_PARAMETERS));
    EXPECT_FALSE(enabled(ids::ID_SURFACE_SUPER_CELL));
    EXPECT_FALSE(enabled(ids::ID_ADD_ATOM_TO_SURFACE));
}

// A slab that lost its surface tags, or a super cell past the atom limit,
// is refused with a message before anything changes.
TEST_F(SurfaceWindow, SurfaceSuperCellsThatCannotBeMadeAreRefused) {
    GLChild* d = slabDocument();
    const int n = d->doc.atomCount;
    int repeat = 2;
    setModalDialogHandler([&](FXDialogBox& box, FXuint) -> FXuint {
        SurfSuperCell* dialog = dynamic_cast<SurfSuperCell*>(&box);
        if (dialog == nullptr) return 0;
        dialog->repeatU->setValue(repeat);
        dialog->repeatV->setValue(repeat);
        return 1;
    });
    const int undoBefore = d->doc.undoCount;
    // The tags are cleared by hand. Without them the command cannot tell which atoms form the 1 x
    // 1 cell.
    for (int i = 0; i < n; ++i) d->doc.atomTags[i] = 0;
    doc(ids::ID_SURFACE_SUPER_CELL);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_NE(messages[0].text.find("surface tag"), std::string::npos) << messages[0].text;
    EXPECT_EQ(d->doc.atomCount, n);
    EXPECT_EQ(d->doc.typeCount(), 1);
    // The refusal comes before the snapshot, so Undo gains no step that does nothing.
    EXPECT_EQ(d->doc.undoCount, undoBefore);

    // 1,001 tagged atoms, 100 x 100: past ten million.
    for (int i = 0; i < n; ++i) d->doc.atomTags[i] = TAG_SURFACE;
    while (d->doc.atomCount < 1001) d->doc.setAtom(uint32_t(d->doc.atomCount++), 0, 0, 0, 1, 0, TAG_SURFACE);
    // 1,001 x 100 x 100 is 10,010,000. With 1,000 atoms the product would equal the limit, which
    // the message does not forbid.
    repeat = 100;
    doc(ids::ID_SURFACE_SUPER_CELL);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "The super cell would hold more than 10000000 atoms: choose fewer repeats along a and b");
    EXPECT_EQ(d->doc.atomCount, 1001);
    EXPECT_EQ(d->doc.superCellN1, 1);
    EXPECT_EQ(d->doc.undoCount, undoBefore);
}

TEST_F(SurfaceWindow, ScreenshotOfTheCleaveDialogIsKept) {
    GLChild* d = crystalDocument(fcc(A, {2, 2, 2}));
    CleaveDialog* c = openCleave(d);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(keepPicture(c, "cleave_dialog"));
    // An open cleave dialog keeps its document from closing, so it is cancelled before the test
    // ends.
    press(c, CleaveDialog::ID_CANCEL_CUT);
}

}  // namespace
