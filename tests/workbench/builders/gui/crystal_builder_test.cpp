// The space-group crystal builder driven as a user drives it: opened by
// Build/Rebuild on a document, a group chosen by symbol, number, filter and
// setting, parameters typed under the locks, atoms listed, the unit cell
// built and the crystal applied.
#include <fxkeys.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "builder_gui_fixture.h"
#include "builders/gui/lattice_builder.h"
#include "document/gui/long_work.h"
#include "document/gui/scene_objects.h"
#include "shell/gui/gl_view_window.h"

using namespace FX;
namespace ids = DocumentCommand;

namespace {

// Drives the crystal builder dialog through the messages its widgets send and compares the
// widgets, the document and the recorded message boxes with what a user should see. The usual path
// is to open the builder, choose a group, type parameters and list asymmetric atoms; building
// fills the unit cell table, and Apply writes the super cell into the document as an undo step. Ok
// applies and closes, Cancel just closes. The document keeps flags for its open builder, which
// disable the command and stop the window from closing, so tests end by closing the dialog.
class CrystalBuilderWindow : public BuilderWindowTest {
protected:
    // Takes the newest builder of the document, since a closed one may still be in its list. A
    // null result is reported here without stopping, so callers assert on the pointer before using
    // it.
    LatticeBuilder* open(GLChild* d) {
        doc(ids::ID_BUILD_CRYSTAL);
        LatticeBuilder* b = dialogOf<LatticeBuilder>(d);
        EXPECT_NE(b, nullptr);
        return b;
    }
    // The order is a, b, c, alpha, beta, gamma, here and in the lock flags below.
    static std::array<std::string, 6> parameterTexts(const LatticeBuilder* b) {
        std::array<std::string, 6> t;
        for (size_t k = 0; k < 6; ++k) t[k] = text(b->parameters[k]);
        return t;
    }
    // False marks a parameter that the crystal system fixes or copies from another one, so that it
    // can't be typed.
    static std::array<bool, 6> parameterEnabled(const LatticeBuilder* b) {
        std::array<bool, 6> e{};
        for (size_t k = 0; k < 6; ++k) e[k] = b->parameters[k]->isEnabled() != FALSE;
        return e;
    }
    // Column 0 is the element and columns 1 to 3 are the coordinates. Rows count from 0, while the
    // row titles on screen begin at 1.
    static std::string cell(const FXTable* t, int r, int c) { return t->getItemText(r, c).text(); }
    // Rock salt typed into the builder: Fm-3m, a = 5.64, Na and Cl.
    void typeRockSalt(LatticeBuilder* b) {
        // The group comes first: its cubic locks are what copy the a typed next into b and c.
        choose(b->symbols, "Fm-3m");
        // A fatal failure here leaves this helper but not the calling test, which then goes on
        // with a half-filled builder.
        ASSERT_TRUE(type(b->parameters[0], "5.64"));
        // The element list names the atom that Add Atom appends, and then
        // renames the current row.
        choose(b->asymmetric.elements, "Na");
        press(b, LatticeBuilder::ID_ADD_ASYMMETRIC_ATOM);
        // The second press appends another Na and makes it the current row, so choosing Cl next
        // renames that row and leaves the first alone.
        press(b, LatticeBuilder::ID_ADD_ASYMMETRIC_ATOM);
        choose(b->asymmetric.elements, "Cl");
        // The three coordinates go to the current row, the Cl; the Na stays at 0, 0, 0.
        for (FXTextField* field : b->asymmetric.fields) type(field, "0.5");
    }
};

TEST_F(CrystalBuilderWindow, ANewDocumentOpensAnEmptyTriclinicBuilder) {
    GLChild* d = newDocument();
    EXPECT_TRUE(enabled(ids::ID_BUILD_CRYSTAL));
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->shown());
    EXPECT_EQ(std::string(b->getTitle().text()), "LatticeBuilder");
    EXPECT_EQ(d->doc.openDialogFlags.crystalBuilder, 1);
    EXPECT_EQ(d->doc.dialogActive, 1);
    // The command is disabled by the open builder itself, so a second one can't be opened on the
    // same document.
    EXPECT_FALSE(enabled(ids::ID_BUILD_CRYSTAL));
    EXPECT_EQ(b->groupNumber->getValue(), 1);
    EXPECT_EQ(text(b->symbols), "P1");
    EXPECT_EQ(text(b->filter), "All");
    EXPECT_EQ(text(b->systemLabel), "Crystal system: Triclinic");
    EXPECT_EQ(parameterTexts(b), (std::array<std::string, 6>{"1", "1", "1", "90", "90", "90"}));
    EXPECT_EQ(parameterEnabled(b), (std::array<bool, 6>{true, true, true, true, true, true}));
    EXPECT_FALSE(b->settings->shown());
    EXPECT_FALSE(b->otherNamesList->shown());
    EXPECT_EQ(b->asymmetric.table->getNumRows(), 0);
    EXPECT_EQ(b->unit.table->getNumRows(), 0);
    for (FXTextField* f : b->asymmetric.fields) EXPECT_EQ(text(f), "0.");
    EXPECT_EQ(text(b->densityField), "0");
    EXPECT_EQ(text(b->boxSizes[0]), "1");
    EXPECT_FALSE(b->boxSizes[0]->isEnabled());
    EXPECT_FALSE(b->manualBoxCheck->isEnabled());
    // Nothing to build or apply yet.
    EXPECT_FALSE(b->getFirst() == nullptr);
    // An update handler enables or disables whichever widget asks, so a spare button shows the
    // state of a command without a search for the real one.
    FXButton probe(b, "probe");
    b->handle(&probe, FXSEL(SEL_UPDATE, LatticeBuilder::ID_APPLY), nullptr);
    EXPECT_FALSE(probe.isEnabled());
    b->handle(&probe, FXSEL(SEL_UPDATE, LatticeBuilder::ID_BUILD_UNIT_CELL), nullptr);
    EXPECT_FALSE(probe.isEnabled());
    // Opening changed nothing that needs saving.
    EXPECT_FALSE(d->doc.modified());
    // Opening the builder must not create an undo step, or Undo would first step over something
    // the user never did.
    EXPECT_EQ(d->doc.undoCount, 0);

    press(b, FXDialogBox::ID_CANCEL);
    EXPECT_FALSE(b->shown());
    EXPECT_EQ(d->doc.openDialogFlags.crystalBuilder, 0);
    EXPECT_EQ(d->doc.dialogActive, 0);
    EXPECT_TRUE(enabled(ids::ID_BUILD_CRYSTAL));
}

TEST_F(CrystalBuilderWindow, RockSaltIsBuiltAppliedAndUndoneStepByStep) {
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    typeRockSalt(b);
    EXPECT_EQ(b->groupNumber->getValue(), 225);
    EXPECT_EQ(text(b->systemLabel), "Crystal system: Cubic");
    EXPECT_EQ(parameterTexts(b), (std::array<std::string, 6>{"5.64", "5.64", "5.64", "90", "90", "90"}));
    ASSERT_EQ(b->asymmetric.table->getNumRows(), 2);
    EXPECT_EQ(cell(b->asymmetric.table, 0, 0), "Na");
    EXPECT_EQ(cell(b->asymmetric.table, 1, 0), "Cl");
    EXPECT_EQ(cell(b->asymmetric.table, 1, 3), "0.5");
    EXPECT_EQ(cell(b->asymmetric.table, 0, 1), "0");

    press(b, LatticeBuilder::ID_BUILD_UNIT_CELL);
    // The face-centred group turns the two listed atoms into 4 Na and 4 Cl.
    EXPECT_EQ(b->unit.table->getNumRows(), 8);
    EXPECT_EQ(std::string(b->unit.table->getRowText(7).text()), "8");
    EXPECT_EQ(d->doc.unitCount, 8);
    EXPECT_EQ(d->doc.atomCount, 0);  // the structure changes only on Apply
    // The unit cell is already stored in the document, which makes it modified although no atom of
    // the structure exists yet.
    EXPECT_TRUE(d->doc.modified());
    // The density is the unit cell's, shown before Apply and whatever the
    // counts: four NaCl in a cube of 5.64 Å.
    const double rockSalt = 4 * (22.98977 + 35.453) * 1.660565586e-24 / (5.64 * 5.64 * 5.64 * 1e-24);
    // Worked out: 4 x 58.44277 mass units times 1.660565586e-24 g, over 179.406e-24 cm^3, is about
    // 2.1638 g/cm^3.
    EXPECT_NEAR(std::atof(text(b->densityField).c_str()), rockSalt, 2e-3);

    for (FXSpinner* count : b->counts) spin(count, 2);
    EXPECT_EQ(text(b->boxSizes[2]), "2");
    EXPECT_NEAR(std::atof(text(b->densityField).c_str()), rockSalt, 2e-3);
    // With this check on, the unit cell is made again from the asymmetric atoms on Apply instead
    // of being taken from the table.
    b->rebuildCheck->setCheck(TRUE);
    press(b, LatticeBuilder::ID_APPLY);
    // The text after << is evaluated when the expectation fails, and then there is a first message
    // to read.
    EXPECT_TRUE(messages.empty()) << texts()[0];
    // 8 atoms in the unit cell times 2 x 2 x 2 cells.
    EXPECT_EQ(d->doc.atomCount, 64);
    EXPECT_EQ(d->doc.typeNames[0], "Na");
    EXPECT_EQ(d->doc.typeNames[1], "Cl");
    EXPECT_EQ(d->doc.selectedCount, 0);
    EXPECT_EQ(d->doc.cellBoxMode, CellBoxMode::Lattice);
    EXPECT_EQ(d->doc.boxA, 2.0);
    EXPECT_EQ(d->doc.undoCount, 1);
    // The drawn spheres are a separate copy of the atoms, so this shows that Apply rebuilt the
    // scene too.
    EXPECT_EQ(d->atomBatch->spheres.size(), 64u);
    EXPECT_NEAR(std::atof(text(b->densityField).c_str()), rockSalt, 2e-3);
    EXPECT_EQ(text(b->densityField).size(), 7u);  // six significant digits

    // Ok applies once more, building the same structure in an undo step of
    // its own, and closes the builder.
    press(b, LatticeBuilder::ID_OK);
    EXPECT_FALSE(b->shown());
    EXPECT_EQ(d->doc.dialogActive, 0);
    EXPECT_EQ(d->doc.atomCount, 64);
    EXPECT_EQ(d->doc.undoCount, 2);
    // The first undo goes from Ok's structure back to Apply's, which has the same 64 atoms. The
    // second reaches the empty document.
    doc(ids::ID_UNDO);
    EXPECT_EQ(d->doc.atomCount, 64);
    doc(ids::ID_UNDO);
    EXPECT_EQ(d->doc.atomCount, 0);
    EXPECT_TRUE(messages.empty()) << texts().front();
}

// A large super cell shows its progress; Cancel leaves the document, its
// undo steps and its view as they were, and the builder open.
TEST_F(CrystalBuilderWindow, CancelOfALargeSuperCellLeavesTheDocumentAsItWas) {
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    typeRockSalt(b);
    for (FXSpinner* count : b->counts) spin(count, 2);
    press(b, LatticeBuilder::ID_APPLY);
    ASSERT_EQ(d->doc.atomCount, 64);
    // The last atom's position is kept to show that a cancelled build did not write over the old
    // atoms.
    const double x = d->doc.atomX[63];

    // 13 x 13 x 13 cells of 8 atoms, enough for the progress dialog to appear.
    for (FXSpinner* count : b->counts) spin(count, 13);  // 17,576 atoms
    std::vector<std::string> statusTexts;
    // The handler runs while Apply is still working and presses Cancel from inside it. It holds
    // references to local variables, so it has to be removed before they go out of scope.
    setProgressDialogHandler([&](FXProgressDialog& progress) {
        statusTexts.push_back(window->getStatusBar()->getStatusLine()->getNormalText().text());
        progress.handle(&progress, FXSEL(SEL_COMMAND, FXDialogBox::ID_CANCEL), nullptr);
    });
    press(b, LatticeBuilder::ID_APPLY);
    // Removed here also so that the second Apply below can run to its end.
    setProgressDialogHandler(nullptr);
    // Comparing the whole list also proves that the progress dialog came up exactly once.
    EXPECT_EQ(statusTexts, std::vector<std::string>{"Building the crystal..."});
    EXPECT_EQ(d->doc.atomCount, 64);
    EXPECT_EQ(d->doc.atomX[63], x);
    EXPECT_EQ(d->doc.superCellN1, 2);
    EXPECT_EQ(d->doc.undoCount, 1);
    EXPECT_EQ(d->atomBatch->spheres.size(), 64u);
    EXPECT_TRUE(b->shown());
    EXPECT_TRUE(messages.empty()) << texts().front();

    // The counts are still 13, so the same build now succeeds, and it adds one undo step to the
    // earlier one: the cancelled attempt left none.
    press(b, LatticeBuilder::ID_APPLY);
    EXPECT_EQ(d->doc.atomCount, 17576);
    EXPECT_EQ(d->doc.undoCount, 2);
    press(b, FXDialogBox::ID_CANCEL);
}

TEST_F(CrystalBuilderWindow, ABuiltCrystalShowsItsBondsAtOnce) {
    // Copper: each atom has 12 neighbours at 2.55 Å, within its bond band.
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    choose(b->symbols, "Fm-3m");
    ASSERT_TRUE(type(b->parameters[0], "3.61"));
    choose(b->asymmetric.elements, "Cu");
    press(b, LatticeBuilder::ID_ADD_ASYMMETRIC_ATOM);
    press(b, LatticeBuilder::ID_BUILD_UNIT_CELL);
    for (FXSpinner* count : b->counts) spin(count, 2);
    press(b, LatticeBuilder::ID_APPLY);
    // Four atoms in a face-centred cell times 2 x 2 x 2 cells. Neighbours lie at a / sqrt(2) =
    // 3.61 / 1.41421, about 2.553.
    ASSERT_EQ(d->doc.atomCount, 32);
    EXPECT_EQ(d->doc.showBonds, 1);
    EXPECT_EQ(d->doc.autoBonds, 1);
    EXPECT_GT(d->doc.bondCount, 0);
    // The bonds drawn must match the bonds found; a scene built before the bond search would show
    // none.
    EXPECT_EQ(d->bondBatch->bonds.size(), size_t(d->doc.bondCount));
    press(b, FXDialogBox::ID_CANCEL);
}

TEST_F(CrystalBuilderWindow, TheElementListShowsFifteenRowsAndJumpsOnTypedLetters) {
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    ChoiceBox* elements = b->asymmetric.elements;
    EXPECT_EQ(elements->getNumVisible(), 15);
    // Keys reach the list as a person's keys do: through the dialog to the
    // widget with the focus.
    elements->setFocus();
    // Sends the key to the dialog and not to the list, so the test also covers the way the dialog
    // hands keys to the focused widget.
    auto key = [&](const char* letter) {
        FXEvent event{};
        event.type = SEL_KEYPRESS;
        event.code = FXuint(letter[0]);
        event.state = 0;
        event.text = letter;
        b->handle(b, FXSEL(SEL_KEYPRESS, 0), &event);
    };
    // Letters collect into one name: S and then i select Si. A letter that fits no longer name
    // starts over, so C selects carbon and u extends it to Cu.
    key("S");
    key("i");
    EXPECT_EQ(text(elements), "Si");
    key("C");  // no "SiC": a new name begins
    EXPECT_EQ(text(elements), "C");
    key("u");
    EXPECT_EQ(text(elements), "Cu");
    press(b, FXDialogBox::ID_CANCEL);
}

// Escape on the open element list closes the list; the builder stays.
TEST_F(CrystalBuilderWindow, EscapeInTheOpenElementListClosesOnlyTheList) {
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    // Brings the tab with the asymmetric atoms to the front, so that the list is on screen when it
    // is clicked.
    b->tabs->setCurrent(2, TRUE);
    ChoiceBox* elements = b->asymmetric.elements;
    elements->setFocus();
    // A click on the list's text opens it, as on the screen.
    FXEvent click{};
    click.type = SEL_LEFTBUTTONPRESS;
    click.code = LEFTBUTTON;
    elements->handle(elements, FXSEL(SEL_LEFTBUTTONPRESS, FXComboBox::ID_TEXT), &click);
    testsupport::processEvents();
    // Fatal, because with the list closed the Escape below would close the builder and the test
    // would check something else.
    ASSERT_TRUE(elements->isPaneShown());
    FXEvent escape{};
    escape.type = SEL_KEYPRESS;
    escape.code = KEY_Escape;
    escape.state = 0;
    // The dialog gets the key first and would close on it, so it has to let an open list have
    // Escape before acting itself.
    b->handle(b, FXSEL(SEL_KEYPRESS, 0), &escape);
    testsupport::processEvents();
    EXPECT_FALSE(elements->isPaneShown());
    EXPECT_TRUE(b->shown());
    // Escape on the closed list is the dialog's own again.
    b->handle(b, FXSEL(SEL_KEYPRESS, 0), &escape);
    EXPECT_FALSE(b->shown());
}

// A number the builder refuses is shown on its own tab, with the focus.
TEST_F(CrystalBuilderWindow, AFieldRefusedOnAnotherTabIsShown) {
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    // Apply stays disabled in an empty builder; one atom is needed for it to get as far as the
    // parameters.
    press(b, LatticeBuilder::ID_ADD_ASYMMETRIC_ATOM);
    // P1 locks no parameter, so b can be typed here.
    ASSERT_TRUE(type(b->parameters[1], "abc"));
    b->tabs->setCurrent(5, TRUE);  // "Super Cell"
    press(b, LatticeBuilder::ID_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "b: \"abc\" is not a number.");
    EXPECT_EQ(b->tabs->getCurrent(), 1);  // "Cell"
    // The builder keeps its own tab number beside the tab widget's, and a change made by the
    // program has to update both.
    EXPECT_EQ(b->currentTab, 1);          // Help follows the tab
    EXPECT_TRUE(b->parameters[1]->hasFocus());
    // Angles no cell has: the Cell tab as well.
    ASSERT_TRUE(type(b->parameters[1], "2"));
    // gamma = 150 is more than alpha + beta = 120. Each number is in range by itself, so it is the
    // check of the three together that refuses them.
    ASSERT_TRUE(type(b->parameters[5], "150"));
    ASSERT_TRUE(type(b->parameters[3], "60"));
    ASSERT_TRUE(type(b->parameters[4], "60"));
    b->tabs->setCurrent(5, TRUE);
    press(b, LatticeBuilder::ID_APPLY);
    ASSERT_EQ(messages.size(), 2u);
    // rfind with start 0 tests for a prefix, so the rest of the message may change without
    // breaking the test.
    EXPECT_EQ(messages[1].text.rfind("No cell has these angles", 0), 0u) << messages[1].text;
    EXPECT_EQ(b->tabs->getCurrent(), 1);
    EXPECT_EQ(d->doc.atomCount, 0);
    press(b, FXDialogBox::ID_CANCEL);
}

TEST_F(CrystalBuilderWindow, ReopeningShowsTheCrystalTheLastApplyStored) {
    GLChild* d = newDocument();
    LatticeBuilder* first = open(d);
    ASSERT_NE(first, nullptr);
    typeRockSalt(first);
    for (FXSpinner* count : first->counts) spin(count, 2);
    // Ok is pressed without building the unit cell first, yet the reopened builder below shows 8
    // unit cell atoms.
    press(first, LatticeBuilder::ID_OK);
    // Read from the closed builder, whose widgets still exist at this point because closing just
    // hides it.
    const std::string density = text(first->densityField);

    LatticeBuilder* b = open(d);
    // A different object, so what it shows was read from the document and not left over in old
    // widgets.
    ASSERT_NE(b, first);
    EXPECT_EQ(b->groupNumber->getValue(), 225);
    EXPECT_EQ(text(b->symbols), "Fm-3m");
    EXPECT_EQ(d->doc.spaceGroupSymbol, "Fm-3m");
    EXPECT_EQ(text(b->systemLabel), "Crystal system: Cubic");
    // A cubic system leaves a free and locks the rest.
    EXPECT_EQ(parameterEnabled(b), (std::array<bool, 6>{true, false, false, false, false, false}));
    EXPECT_EQ(b->asymmetric.table->getNumRows(), 2);
    EXPECT_EQ(b->unit.table->getNumRows(), 8);
    EXPECT_EQ(text(b->asymmetric.fields[0]), "0");  // the first row's coordinates
    EXPECT_EQ(text(b->asymmetric.elements), "Na");
    EXPECT_EQ(b->counts[0]->getValue(), 2);
    EXPECT_EQ(text(b->densityField), density);
    EXPECT_EQ(text(b->vectorFields[0]), "5.64");
    press(b, FXDialogBox::ID_CANCEL);
}

// A crystal of the structure database opens in the builder with its space
// group, its system's locks and its asymmetric cell, and a super cell of it
// keeps the symmetry.
TEST_F(CrystalBuilderWindow, ADatabaseCrystalOpensWithItsSpaceGroup) {
    struct Case {
        const char* file;
        int group;
        const char* symbol;
        const char* system;
        // Rows expected in the two atom tables. Doubling the three counts then gives 8 times
        // unitCell atoms: 32 for copper and 48 for rutile.
        int asymmetric, unitCell;
        std::array<bool, 6> enabled;
    };
    // Tetragonal rutile frees a and c, since b follows a and the angles are fixed. Its 2 listed
    // atoms become 2 Ti and 4 O.
    const Case cases[] = {
        {"Cu.tvr", 225, "Fm-3m", "Crystal system: Cubic", 1, 4, {true, false, false, false, false, false}},
        {"TiO2_rutile.tvr", 136, "P42/mnm", "Crystal system: Tetragonal", 2, 6, {true, false, true, false, false, false}},
    };
    for (const Case& c : cases) {
        window->openTemplate((std::string(PROGRAM_DIR) + "/Template/database/" + c.file).c_str());
        testsupport::processEvents();
        GLChild* d = activeDocument();
        ASSERT_NE(d, nullptr);
        LatticeBuilder* b = open(d);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->groupNumber->getValue(), c.group) << c.file;
        EXPECT_EQ(text(b->symbols), c.symbol);
        EXPECT_EQ(text(b->systemLabel), c.system);
        EXPECT_EQ(parameterEnabled(b), c.enabled) << c.file;
        EXPECT_EQ(b->asymmetric.table->getNumRows(), c.asymmetric) << c.file;
        EXPECT_EQ(b->unit.table->getNumRows(), c.unitCell) << c.file;
        for (FXSpinner* count : b->counts) spin(count, 2);
        press(b, LatticeBuilder::ID_OK);
        EXPECT_EQ(d->doc.atomCount, 8 * c.unitCell) << c.file;
        // The super cell must not reduce the document to group 1, or reopening the builder would
        // lose the locks and the asymmetric cell.
        EXPECT_EQ(d->doc.spaceGroup, c.group) << c.file;
    }
}

TEST_F(CrystalBuilderWindow, FiltersNumbersAndSettingsChooseTheGroupAndItsLocks) {
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    choose(b->filter, "Cubic");
    FXint low = 0, high = 0;
    // The filter narrows the number spinner as well as the symbol list; cubic groups run from 195
    // to 230.
    b->groupNumber->getRange(low, high);
    EXPECT_EQ(low, 195);
    EXPECT_EQ(high, 230);
    EXPECT_EQ(text(b->symbols), appState->reference.spaceGroupSymbols[488]);
    EXPECT_EQ(text(b->systemLabel), "Crystal system: Cubic");

    choose(b->filter, "Monoclinic");
    choose(b->symbols, "P112");  // an alternative symbol of 3:c
    EXPECT_EQ(b->groupNumber->getValue(), 3);
    EXPECT_TRUE(b->settings->shown());
    EXPECT_EQ(text(b->settings), "c");
    EXPECT_TRUE(b->otherNamesList->shown());
    EXPECT_EQ(text(b->otherNamesList), "P2");
    EXPECT_EQ(parameterEnabled(b), (std::array<bool, 6>{true, true, true, false, true, false}));

    // The number range follows the filter, so 166 can't be reached until the filter is back at
    // All.
    choose(b->filter, "All");
    spin(b->groupNumber, 166);
    EXPECT_TRUE(b->settings->shown());
    EXPECT_FALSE(b->otherNamesList->shown());
    EXPECT_EQ(text(b->systemLabel), "Crystal system: Trigonal(Hexagonal axes)");
    EXPECT_EQ(text(b->parameters[5]), "120");
    ASSERT_TRUE(type(b->parameters[0], "3"));
    // Changing the axes keeps a = 3 and copies it to b and c, but sets the angles to 90, because
    // the 120 of the hexagonal axes does not apply here.
    choose(b->settings, "Rhombohedral");
    EXPECT_EQ(b->settingName, "Rhombohedral");
    EXPECT_EQ(text(b->systemLabel), "Crystal system: Trigonal(Rhombohedral axes)");
    EXPECT_EQ(parameterTexts(b), (std::array<std::string, 6>{"3", "3", "3", "90", "90", "90"}));
    EXPECT_EQ(parameterEnabled(b), (std::array<bool, 6>{true, false, false, true, false, false}));
    // One angle is free in this setting, and entering alpha copies it to beta and gamma. In the
    // same way the a typed below reaches c.
    enter(b->parameters[3], "60");
    EXPECT_EQ(text(b->parameters[4]), "60");
    EXPECT_EQ(text(b->parameters[5]), "60");
    ASSERT_TRUE(type(b->parameters[0], "4.5"));
    EXPECT_EQ(text(b->parameters[2]), "4.5");

    // An orthorhombic group with several settings offers "None" for its
    // plain key, which chooses the symbol of that key.
    spin(b->groupNumber, 17);
    ASSERT_TRUE(b->settings->shown());
    choose(b->settings, "None");
    EXPECT_EQ(b->settingName, "None");
    EXPECT_EQ(text(b->symbols), appState->reference.spaceGroupSymbol(17, ""));

    // Rhombohedral axes are kept by a document that reopens the builder.
    spin(b->groupNumber, 166);
    choose(b->settings, "Rhombohedral");
    choose(b->asymmetric.elements, "C");
    // Ok needs an atom to apply, and it is Ok that stores the setting in the document.
    press(b, LatticeBuilder::ID_ADD_ASYMMETRIC_ATOM);
    ASSERT_TRUE(type(b->parameters[0], "3"));
    enter(b->parameters[3], "70");
    press(b, LatticeBuilder::ID_OK);
    // The document stores the short key R while the list shows the long name. Reopening has to
    // translate it back, or the hexagonal axes would come up.
    EXPECT_EQ(d->doc.spaceGroupSetting, "R");
    LatticeBuilder* again = open(d);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(text(again->settings), "Rhombohedral");
    EXPECT_EQ(parameterTexts(again), (std::array<std::string, 6>{"3", "3", "3", "70", "70", "70"}));
    EXPECT_EQ(parameterEnabled(again), (std::array<bool, 6>{true, false, false, true, false, false}));
    press(again, FXDialogBox::ID_CANCEL);
}

TEST_F(CrystalBuilderWindow, ParametersAreTypedFreelyCheckedOnApplyAndTheCellVectorsFollowThem) {
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    // Key by key, as a person types: "0.5" is "0.5", not "5".
    b->parameters[0]->setText(FXString::null);
    for (const char* key : {"0", ".", "5"}) {
        // Text is inserted at the cursor, so the cursor is moved to the end to append the keys in
        // the order typed.
        b->parameters[0]->setCursorPos(b->parameters[0]->getText().length());
        b->parameters[0]->handle(b->parameters[0], FXSEL(SEL_COMMAND, FXTextField::ID_INSERT_STRING),
                                 const_cast<char*>(key));
    }
    EXPECT_EQ(text(b->parameters[0]), "0.5");
    // Letters and values out of range stay as typed; the vectors keep the
    // last parameters that were whole.
    EXPECT_TRUE(type(b->parameters[1], "abc"));
    EXPECT_TRUE(type(b->parameters[4], "-5"));
    testsupport::processEvents();
    // The nine fields are the cell matrix row by row, so entries 0, 4 and 8 are its diagonal.
    // Entry 0 took the valid a = 0.5; entry 4 keeps the b = 1 from before "abc".
    EXPECT_EQ(text(b->vectorFields[0]), "0.5");
    EXPECT_EQ(text(b->vectorFields[4]), "1");

    // Apply refuses, naming the field; nothing is built, the builder stays.
    press(b, LatticeBuilder::ID_ADD_ASYMMETRIC_ATOM);
    press(b, LatticeBuilder::ID_APPLY);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error");
    // Two fields are wrong, b and beta, but one message is shown at a time, in the order of the
    // fields. beta is reported after b is mended.
    EXPECT_EQ(messages[0].text, "b: \"abc\" is not a number.");
    EXPECT_EQ(d->doc.atomCount, 0);
    EXPECT_TRUE(b->shown());
    EXPECT_TRUE(type(b->parameters[1], "2"));
    // Ok has to stay open on a refusal just as Apply does, or the user would lose what was typed.
    press(b, LatticeBuilder::ID_OK);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "beta: -5 is out of range; it must be between 0 and 360 (both excluded).");
    EXPECT_EQ(d->doc.atomCount, 0);
    EXPECT_TRUE(b->shown());
    EXPECT_TRUE(type(b->parameters[4], "90"));
    press(b, LatticeBuilder::ID_APPLY);
    EXPECT_EQ(messages.size(), 2u);
    // P1 adds no symmetry copies, so one listed atom gives one atom.
    EXPECT_EQ(d->doc.atomCount, 1);
    EXPECT_EQ(d->doc.cellA, 0.5);

    for (int k = 0; k < 3; ++k) ASSERT_TRUE(type(b->parameters[size_t(k)], "2"));
    testsupport::processEvents();
    EXPECT_EQ(text(b->vectorFields[0]), "2");
    EXPECT_EQ(text(b->vectorFields[4]), "2");
    EXPECT_EQ(text(b->vectorFields[8]), "2");
    EXPECT_EQ(text(b->vectorFields[1]), "0");
    for (int k = 0; k < 2; ++k) ASSERT_TRUE(type(b->parameters[size_t(k)], "1"));
    ASSERT_TRUE(type(b->parameters[5], "120"));
    testsupport::processEvents();
    // b lies along y and a in the xy plane, so a = (sin 120, cos 120, 0) = (0.866025, -0.5, 0) for
    // length 1.
    EXPECT_EQ(text(b->vectorFields[0]), "0.866025");
    EXPECT_EQ(text(b->vectorFields[1]), "-0.5");
    EXPECT_EQ(text(b->vectorFields[2]), "0");
    press(b, FXDialogBox::ID_CANCEL);
}

// Angles no cell has (one above the sum of the other two, a flat cell, a
// sum of 360) show no vectors but say that the cell cannot be built, and
// Apply refuses them; possible angles show numbers, never "nan".
TEST_F(CrystalBuilderWindow, AnglesNoCellHasShowNoVectorsAndAreRefused) {
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    press(b, LatticeBuilder::ID_ADD_ASYMMETRIC_ATOM);
    struct Case {
        const char* alpha;
        const char* beta;
        const char* gamma;
        bool cell;
    };
    // 150 exceeds 60 + 60, 180 equals 90 + 90, and both 3 x 120 and 170 + 170 + 20 come to 360.
    // The last case sums to 330 and no angle reaches the sum of the other two. The possible cells
    // must stay at the end: once one is applied the document holds an atom, and a refused case
    // after it would not find 0.
    const Case cases[] = {
        {"60", "60", "150", false}, {"90", "90", "180", false}, {"120", "120", "120", false},
        {"170", "170", "20", false}, {"60", "60", "60", true},   {"100", "110", "120", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.alpha) + " " + c.beta + " " + c.gamma);
        // Messages collect over the whole test, so they are cleared to count those of this case
        // alone.
        messages.clear();
        ASSERT_TRUE(type(b->parameters[3], c.alpha));
        ASSERT_TRUE(type(b->parameters[4], c.beta));
        ASSERT_TRUE(type(b->parameters[5], c.gamma));
        testsupport::processEvents();
        for (FXTextField* field : b->vectorFields) {
            const std::string shown = text(field);
            EXPECT_EQ(shown.find("nan"), std::string::npos);
            EXPECT_EQ(shown.find("inf"), std::string::npos);
            // Fields are blank exactly when there is no cell; old vectors left standing would look
            // like an answer to the new angles.
            EXPECT_EQ(shown.empty(), !c.cell) << shown;
        }
        const std::string said = b->noCellLabel->getText().text();
        // The label is the reverse of the vectors: it speaks when they are blank.
        EXPECT_EQ(said.empty(), c.cell) << said;
        press(b, LatticeBuilder::ID_APPLY);
        EXPECT_EQ(d->doc.atomCount, c.cell ? 1 : 0);
        if (c.cell) {
            EXPECT_TRUE(messages.empty());
            EXPECT_NE(text(b->densityField), "");
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].title, "Error");
            EXPECT_EQ(messages[0].text.rfind("No cell has these angles", 0), 0u) << messages[0].text;
        }
    }
    press(b, FXDialogBox::ID_CANCEL);
}

TEST_F(CrystalBuilderWindow, AtomTablesAreEditedRowByRow) {
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    LatticeBuilder::AtomPanel& p = b->asymmetric;
    // Typing into x of an empty table makes row 1 without an element.
    type(p.fields[0], "0.25");
    // One typed coordinate is enough to create the row; the element stays blank until it is
    // chosen.
    ASSERT_EQ(p.table->getNumRows(), 1);
    EXPECT_EQ(std::string(p.table->getRowText(0).text()), "1");
    EXPECT_EQ(cell(p.table, 0, 0), "");
    EXPECT_EQ(cell(p.table, 0, 1), "0.25");
    press(b, LatticeBuilder::ID_DELETE_ASYMMETRIC_ATOM);
    EXPECT_EQ(p.table->getNumRows(), 0);
    for (FXTextField* f : p.fields) EXPECT_EQ(text(f), "0");

    const char* elements[3] = {"O", "Si", "H"};
    // A new row becomes the current one, so the element and x that follow go to it: O at 0, Si at
    // 1, H at 2.
    for (int k = 0; k < 3; ++k) {
        press(b, LatticeBuilder::ID_ADD_ASYMMETRIC_ATOM);
        choose(p.elements, elements[k]);
        type(p.fields[0], std::to_string(k));
    }
    ASSERT_EQ(p.table->getNumRows(), 3);
    EXPECT_EQ(cell(p.table, 2, 0), "H");
    // A click on row 1 loads its coordinates and element.
    p.table->setCurrentItem(0, 2);
    // Moving the current cell from code does not tell the builder, so the click message is sent by
    // hand. The handler then reads the table's current row.
    send(b, SEL_CLICKED, LatticeBuilder::ID_ASYMMETRIC_TABLE);
    EXPECT_EQ(text(p.fields[0]), "0");
    EXPECT_EQ(text(p.elements), "O");
    EXPECT_TRUE(p.table->isRowSelected(0));
    choose(p.elements, "N");
    EXPECT_EQ(cell(p.table, 0, 0), "N");
    // Deleting the middle row renumbers the rest and loads the new current row.
    p.table->setCurrentItem(1, 0);
    press(b, LatticeBuilder::ID_DELETE_ASYMMETRIC_ATOM);
    // Si was removed from the middle, leaving N and H. The title of H changes from 3 to 2 so that
    // titles stay without gaps.
    ASSERT_EQ(p.table->getNumRows(), 2);
    EXPECT_EQ(std::string(p.table->getRowText(1).text()), "2");
    EXPECT_EQ(cell(p.table, 1, 0), "H");
    // Compared with whichever row is current after the deletion, so the test does not fix which
    // neighbour takes over.
    EXPECT_EQ(text(p.fields[0]), cell(p.table, p.table->getCurrentRow(), 1));
    press(b, LatticeBuilder::ID_CLEAR_ASYMMETRIC_CELL);
    EXPECT_EQ(p.table->getNumRows(), 0);
    // Clicking a header selects nothing.
    EXPECT_EQ(p.table->getColumnHeader()->getTarget(), b);
    press(b, FXDialogBox::ID_CANCEL);
}

TEST_F(CrystalBuilderWindow, AHandEditedUnitCellEntersUnchangedWithoutRebuild) {
    GLChild* d = crystalDocument(cubic(225, 5.64, {{"Na", "0", "0", "0"}, {"Cl", "0.5", "0.5", "0.5"}}));
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    // With the check off, the table is used as it stands. Left on, Apply would make the unit cell
    // again and bring the deleted atom back.
    b->rebuildCheck->setCheck(FALSE);
    b->unit.table->setCurrentItem(3, 0);
    press(b, LatticeBuilder::ID_DELETE_UNIT_ATOM);
    press(b, LatticeBuilder::ID_APPLY);
    // 8 atoms less the deleted one, in a single cell.
    EXPECT_EQ(d->doc.atomCount, 7);
    EXPECT_EQ(d->doc.rebuildUnitCellOnOk, 0);
    // Counts below 1 are refused with a message naming the count, and change
    // nothing. A count typed is kept as typed, not turned into another.
    FXTextField* typed = static_cast<FXTextField*>(b->counts[1]->getFirst());
    // The first child of a spinner is its text field; typing there takes the path of a user, which
    // setValue would bypass.
    ASSERT_TRUE(typed->isMemberOf(FXMETACLASS(FXTextField)));
    typed->setText(FXString::null);
    typed->handle(typed, FXSEL(SEL_COMMAND, FXTextField::ID_INSERT_STRING), const_cast<char*>("-3"));
    // Return makes the spinner take over the typed text. The value must stay -3, because a spinner
    // that corrected it to 1 would hide the mistake from the check on Ok.
    testsupport::pressKey(typed, KEY_Return);
    EXPECT_EQ(b->counts[1]->getValue(), -3);
    EXPECT_EQ(text(typed), "-3");
    press(b, LatticeBuilder::ID_OK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].text, "Number of unit cells in b direction: -3 is out of range; it must be at least 1.");
    EXPECT_TRUE(b->shown());
    EXPECT_EQ(d->doc.atomCount, 7);
    // b is put right first, since its message would otherwise come before the one for c. 0 is the
    // nearest value below the allowed range.
    spin(b->counts[1], 1);
    spin(b->counts[2], 0);
    press(b, LatticeBuilder::ID_OK);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, "Number of unit cells in c direction: 0 is out of range; it must be at least 1.");
    press(b, FXDialogBox::ID_CANCEL);
}

TEST_F(CrystalBuilderWindow, AMissingOperatorListIsSaidNotSilent) {
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    spin(b->groupNumber, 2);
    press(b, LatticeBuilder::ID_ADD_ASYMMETRIC_ATOM);
    // Set directly because the settings list offers no such name. Number and setting form the key
    // 2:zz, which the warning must name.
    b->settingName = "zz";  // a setting the operator file does not list
    press(b, LatticeBuilder::ID_BUILD_UNIT_CELL);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Warning");
    EXPECT_NE(messages[0].text.find("2:zz"), std::string::npos) << messages[0].text;
    // No rows at all: a cell holding just the listed atoms would look like a finished one without
    // its symmetry.
    EXPECT_EQ(b->unit.table->getNumRows(), 0);
    press(b, FXDialogBox::ID_CANCEL);
}

TEST_F(CrystalBuilderWindow, HelpOpensThePageOfTheCurrentTab) {
    GLChild* d = newDocument();
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    press(b, LatticeBuilder::ID_HELP);
    // TRUE makes the tab widget report the change as a click does, and the builder's own tab
    // number, which Help uses, follows from that.
    b->tabs->setCurrent(2, TRUE);
    press(b, LatticeBuilder::ID_HELP);
    b->tabs->setCurrent(5, TRUE);
    press(b, LatticeBuilder::ID_HELP);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], appState->session.programFolder + "help/spacegrptab.htm");
    EXPECT_EQ(opened[1], appState->session.programFolder + "help/asymtab.htm");
    EXPECT_EQ(opened[2], appState->session.programFolder + "help/supercelltab.htm");
    press(b, FXDialogBox::ID_CANCEL);
}

TEST_F(CrystalBuilderWindow, TheCommandWaitsForSlabsAndOtherBuilders) {
    GLChild* d = crystalDocument(fcc());
    EXPECT_TRUE(enabled(ids::ID_BUILD_CRYSTAL));
    // Each flag is set by itself and put back, so each is shown to disable the command without
    // help from the others.
    d->doc.twoDimensional = 1;
    EXPECT_FALSE(enabled(ids::ID_BUILD_CRYSTAL));
    d->doc.twoDimensional = 0;
    d->doc.nonPeriodic = 1;
    EXPECT_FALSE(enabled(ids::ID_BUILD_CRYSTAL));
    d->doc.nonPeriodic = 0;
    d->doc.openDialogFlags.coincidenceSiteLattice = 1;
    EXPECT_FALSE(enabled(ids::ID_BUILD_CRYSTAL));
    d->doc.openDialogFlags.coincidenceSiteLattice = 0;
    // A two-dimensional CSL bicrystal keeps its count along c.
    d->doc.interfaceLabels = 1;
    d->doc.cslSettings.choices[0] = 1;
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    // The locked c count is the point of the case; b is checked too, to show that the other
    // directions are not locked with it.
    EXPECT_FALSE(b->counts[2]->isEnabled());
    EXPECT_TRUE(b->counts[1]->isEnabled());
    // While it is open the window refuses to close.
    d->close();
    testsupport::processEvents();
    // The document survives its close request, so the builder is not left pointing at one that is
    // gone.
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(texts().back(), "Please close all dialogs.");
    press(b, FXDialogBox::ID_CANCEL);
}

TEST_F(CrystalBuilderWindow, ScreenshotOfTheBuilderIsKept) {
    GLChild* d = crystalDocument(cubic(225, 5.64, {{"Na", "0", "0", "0"}, {"Cl", "0.5", "0.5", "0.5"}}));
    LatticeBuilder* b = open(d);
    ASSERT_NE(b, nullptr);
    // Shows the asymmetric atoms in the picture, the tab where this crystal has something to see.
    b->tabs->setCurrent(2, TRUE);
    // The test fails if the picture can't be saved; how it looks is left to a person.
    EXPECT_TRUE(keepPicture(b, "crystal_builder"));
    press(b, FXDialogBox::ID_CANCEL);
}

}  // namespace
