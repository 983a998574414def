// The modal settings dialogs driven through their widgets: Ewald sum and
// type charges, charge equilibration, boundary conditions with the moving
// walls, and the configuration of the outside DFT and quantum-chemistry
// programs reached from the pair potential dialog.
#include <fxkeys.h>
#include <gtest/gtest.h>

#include "tasks/gui/boundary_dialogs.h"
#include "tasks/gui/charge_dialogs.h"
#include "tasks/gui/external_engine_dialogs.h"
#include "tasks/gui/set_potential_dialog.h"
#include "workbench/shell/gui/shell_fixture.h"
#include "workbench/tasks/gui/task_fixture.h"

using namespace FX;
using testsupport::readFile;
namespace doc = DocumentCommand;

namespace tasktest {
namespace {

// Each test queues its dialog steps before it sends the command, because the dialogs are modal and
// the command returns only once they have closed. Every dialog that opens takes the next step from
// the queue, so the order of the steps is the order of opening. What a step returns ends its
// dialog, mostly through accept or cancel, and what the document holds is checked afterwards.
class SettingsDialogs : public TaskWindowTest {
protected:
    // Two types, Si and O, in the argon crystal's places.
    void siliconOxide(int n = 1) {
        argonDocument(n);
        DocumentData& d = child->doc;
        setTypes(d, {"Si", "O"}, {28.0855, 15.9994});
        // The types on atoms count from 1 while names and charges by type count from 0. Type 2 is
        // therefore O, with its charge in typeCharges[1]. Every second atom becomes O and the rest
        // keep their type.
        for (int i = 1; i < d.atomCount; i += 2) d.atomTypes[uint32_t(i)] = 2;
        d.typeCharges[0] = 2.4;
        // This has more digits than the six that "%g" prints, so a charge that went through its
        // list text comes back as -1.23457 and can be told from one left alone.
        d.typeCharges[1] = -1.2345678;
        child->rebuildScene();
    }
    static bool isEnabled(FXWindow* window) { return window->isEnabled() != FALSE; }
    static std::string itemText(FXList* list, int item) { return list->getItemText(item).text(); }
    static void chooseItem(SetEwaldSumDialog& dialog, int item) {
        // Moving the current item from code sends no message, so the list's command is passed to
        // the dialog by hand, with the item's index in the pointer as the toolkit's list sends it.
        // The dialog may refuse the choice and put the old item back, so a caller must not assume
        // that the item is current afterwards.
        dialog.types->setCurrentItem(item);
        dialog.handle(dialog.types, FXSEL(SEL_COMMAND, SetEwaldSumDialog::ID_TYPE_LIST),
                      reinterpret_cast<void*>(FXival(item)));
    }
    static void retype(FXTextField* field, const char* text) {
        // Clearing the field from code sends no change message. The dialog hears only of the text
        // that is typed next, not of an empty field in between.
        field->setText(FXString::null);
        type(field, text);
    }
    static std::string cell(FXTable* table, int row, int column) { return table->getItemText(row, column).text(); }
};

// --- Ewald sum

TEST_F(SettingsDialogs, EwaldChecksExcludeEachOtherAndDriveTheFields) {
    // No document is open yet, so the command must be greyed out. The same command is enabled once
    // the fixture has made one.
    EXPECT_FALSE(enabled(doc::ID_EWALD_SUM));
    siliconOxide(2);  // a box wider than the cut-off below
    EXPECT_TRUE(enabled(doc::ID_EWALD_SUM));
    DocumentData& d = child->doc;
    // The step keeps a reference to d and runs inside the command below, while both the test's
    // locals and the document are alive.
    steps.push_back([&](FXDialogBox& box) {
        SetEwaldSumDialog& dialog = as<SetEwaldSumDialog>(box);
        EXPECT_EQ(d.dialogActive, 1);
        EXPECT_FALSE(dialog.useDirect->getCheck());
        EXPECT_FALSE(dialog.useEwald->getCheck());
        // The fields and the button have different classes, and a braced list in a range loop
        // needs one element type, hence the casts to the common base.
        for (FXWindow* w : {static_cast<FXWindow*>(dialog.cutoff), static_cast<FXWindow*>(dialog.alfa),
                            static_cast<FXWindow*>(dialog.kmax), static_cast<FXWindow*>(dialog.kmay),
                            static_cast<FXWindow*>(dialog.kmaz), static_cast<FXWindow*>(dialog.calculate)})
            EXPECT_FALSE(isEnabled(w));
        EXPECT_EQ(text(dialog.cutoff), "0");
        // An item is the type's name, three spaces and the charge in "%g" form: 2.4 stays "2.4",
        // while -1.2345678 is cut to "-1.23457".
        EXPECT_EQ(itemText(dialog.types, 0), "Si   2.4");
        EXPECT_EQ(itemText(dialog.types, 1), "O   -1.23457");
        EXPECT_EQ(text(dialog.charge), "2.4");
        EXPECT_TRUE(shelltest::saveScreenshot(&dialog, std::string(ARTIFACT_DIR) + "/ewald_sum_dialog.png"));

        // The direct sum needs a cut-off and nothing else, so alfa and Calculate stay disabled.
        // The Ewald sum, ticked next, enables those as well and clears this check.
        click(dialog.useDirect, true);
        EXPECT_TRUE(isEnabled(dialog.cutoff));
        EXPECT_FALSE(isEnabled(dialog.alfa));
        EXPECT_FALSE(isEnabled(dialog.calculate));
        click(dialog.useEwald, true);
        EXPECT_FALSE(dialog.useDirect->getCheck());
        for (FXWindow* w : {static_cast<FXWindow*>(dialog.cutoff), static_cast<FXWindow*>(dialog.kmaz),
                            static_cast<FXWindow*>(dialog.calculate)})
            EXPECT_TRUE(isEnabled(w));
        // Clearing Ewald does not bring the direct sum back. With neither check set there is no
        // use for a cut-off, and the field is disabled again.
        click(dialog.useEwald, false);
        EXPECT_FALSE(isEnabled(dialog.cutoff));
        EXPECT_FALSE(isEnabled(dialog.calculate));
        click(dialog.useDirect, true);
        click(dialog.useDirect, false);
        EXPECT_FALSE(isEnabled(dialog.cutoff));
        // Both checks are clicked in turn just before OK, so the stored pair shows that the
        // exclusion reaches the document too: useEwald 1 and directCoulomb 0.
        click(dialog.useDirect, true);
        click(dialog.useEwald, true);
        dialog.cutoff->setText("9.5");
        return accept(box);
    });
    command(doc::ID_EWALD_SUM);
    EXPECT_EQ(d.dialogActive, 0);
    EXPECT_EQ(d.useEwald, 1);
    EXPECT_EQ(d.directCoulomb, 0);
    // The first of the five Ewald parameters is the cut-off. The next is alfa and the third is
    // kmax, as the tests below rely on.
    EXPECT_EQ(d.ewaldParams[0], 9.5);
    // OK read every charge back from its "%g" item.
    EXPECT_EQ(d.typeCharges[1], -1.23457);
    // Check, cut-off and rounded charge together make a single undo step, one for each OK and not
    // one for each value.
    EXPECT_EQ(d.undoCount, 1);
    EXPECT_TRUE(d.modified());

    // Stored settings come back with their enabling; OK without a change
    // changes nothing: no snapshot, no mark, every digit of the charges.
    d.markSaved();
    // The first OK had cut this charge to -1.23457. The long value is put back so that the second
    // OK has digits to lose: had it written the list text back, the comparison at the end would
    // fail.
    d.typeCharges[1] = -1.2345678;
    steps.push_back([&](FXDialogBox& box) {
        SetEwaldSumDialog& dialog = as<SetEwaldSumDialog>(box);
        EXPECT_TRUE(dialog.useEwald->getCheck());
        EXPECT_TRUE(isEnabled(dialog.alfa));
        EXPECT_EQ(text(dialog.cutoff), "9.5");
        return accept(box);
    });
    command(doc::ID_EWALD_SUM);
    EXPECT_EQ(d.undoCount, 1);
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(d.typeCharges[1], -1.2345678);
}

// Calculate that proposes the parameters the document holds already, then
// OK: nothing changed, so the document is not marked modified and no undo
// step is added; a field that does change is stored and marked.
TEST_F(SettingsDialogs, EwaldCalculateAndOkWithNothingChangedLeavesTheDocumentUnmodified) {
    siliconOxide(2);
    DocumentData& d = child->doc;
    // With an edge of 5.43 the doubled cell measures 2 x 5.43 = 10.86, which is more than the
    // cut-off of 8.
    setCubicCell(d, 5.43);
    // A super cell of 2 x 2 x 2, whose box holds the cut-off of 8 A.
    d.superCellN1 = d.superCellN2 = d.superCellN3 = 2;
    d.boxA = d.boxB = d.boxC = 2;
    d.useEwald = 1;
    // One round through the dialog: the cut-off is typed first because Calculate works from it,
    // and kmax is replaced only after Calculate, which would overwrite an earlier entry. A null
    // kmax leaves the proposal as it is.
    auto calculateAndOk = [&](const char* kmax) {
        steps.push_back([&, kmax](FXDialogBox& box) {
            SetEwaldSumDialog& dialog = as<SetEwaldSumDialog>(box);
            dialog.cutoff->setText("8");
            press(&dialog, SetEwaldSumDialog::ID_CALCULATE);
            if (kmax != nullptr) dialog.kmax->setText(kmax);
            return accept(box);
        });
        command(doc::ID_EWALD_SUM);
    };
    calculateAndOk(nullptr);
    // The first round has to store something, or the second would prove nothing. These are
    // assertions because the counts below build on them.
    ASSERT_EQ(d.undoCount, 1);
    ASSERT_TRUE(d.modified());
    const std::array<double, 5> stored = d.ewaldParams;
    EXPECT_EQ(stored[0], 8);
    d.markSaved();
    // The same cut-off gives the same proposals, which equal what the first round stored. The undo
    // count therefore stays at 1, although every field was written again.
    calculateAndOk(nullptr);
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(d.undoCount, 1);
    EXPECT_EQ(d.ewaldParams, stored);
    // Only kmax differs from the proposal now. One changed field is enough for a snapshot and the
    // modified mark, and it lands in the third parameter.
    calculateAndOk("7");
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(d.undoCount, 2);
    EXPECT_EQ(d.ewaldParams[2], 7);
}

// Type names of three and more characters keep their charges through OK.
TEST_F(SettingsDialogs, EwaldKeepsTheChargesOfLongTypeNames) {
    siliconOxide();
    DocumentData& d = child->doc;
    // The item texts now hold names of three and six characters, so the charge begins at a
    // different place in each. The dialog has to find it whatever the length of the name.
    d.typeNames[0] = "Si1";
    d.typeNames[1] = "Carbon";
    d.typeCharges[0] = 1.25;
    d.typeCharges[1] = -0.5;
    steps.push_back([&](FXDialogBox& box) {
        SetEwaldSumDialog& dialog = as<SetEwaldSumDialog>(box);
        EXPECT_EQ(text(dialog.charge), "1.25");
        // Choosing the second type makes the Charge field show the value belonging to "Carbon", so
        // the reading is checked both in the field and, after OK, in the document.
        chooseItem(dialog, 1);
        EXPECT_EQ(text(dialog.charge), "-0.5");
        return accept(box);
    });
    command(doc::ID_EWALD_SUM);
    EXPECT_EQ(d.typeCharges[0], 1.25);
    EXPECT_EQ(d.typeCharges[1], -0.5);
}

// Calculate fills in the dialog's fields and leaves the document alone until OK. This test ends
// with Cancel, so ewaldParams and the undo count must stay at zero even though proposals were
// shown.
TEST_F(SettingsDialogs, EwaldCalculateProposesParametersForTheCutoff) {
    siliconOxide(2);
    DocumentData& d = child->doc;
    setCubicCell(d, 5.43);
    d.superCellN1 = d.superCellN2 = d.superCellN3 = 2;
    d.useEwald = 1;
    steps.push_back([&](FXDialogBox& box) {
        SetEwaldSumDialog& dialog = as<SetEwaldSumDialog>(box);
        dialog.cutoff->setText("8");
        press(&dialog, SetEwaldSumDialog::ID_CALCULATE);
        EXPECT_EQ(text(dialog.alfa), "0.42");
        // The cell is cubic and doubled equally along the three axes, so the three k limits come
        // out the same.
        EXPECT_EQ(text(dialog.kmax), "5");
        EXPECT_EQ(text(dialog.kmay), "5");
        EXPECT_EQ(text(dialog.kmaz), "5");
        EXPECT_EQ(d.ewaldParams[1], 0);  // nothing stored before OK
        // A cut-off of no use is refused and changes no field.
        EXPECT_TRUE(messages.empty());
        dialog.cutoff->setText("0");
        press(&dialog, SetEwaldSumDialog::ID_CALCULATE);
        EXPECT_EQ(text(dialog.alfa), "0.42");
        // Help is opened from within the modal dialog, which stays open. The page is recorded in
        // opened and compared after the command.
        press(&dialog, SetEwaldSumDialog::ID_HELP);
        // The toolkit's close command does not close it.
        press(&dialog, FXTopWindow::ID_CLOSE);
        EXPECT_TRUE(dialog.shown());
        return cancel(box);
    });
    command(doc::ID_EWALD_SUM);
    // The size is asserted before the first message is read, since indexing an empty list would be
    // undefined. Exactly one message also shows that the first Calculate, with a cut-off of 8,
    // raised none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Warning");
    EXPECT_EQ(messages[0].text, "The cutoff must be a positive number.");
    EXPECT_EQ(opened, std::vector<std::string>{state_.session.programFolder + "help/ewaldsumdlg.htm"});
    EXPECT_EQ(d.ewaldParams[1], 0);
    EXPECT_EQ(d.undoCount, 0);
}

TEST_F(SettingsDialogs, EwaldChargesAreEditedInTheirListItems) {
    siliconOxide();
    DocumentData& d = child->doc;
    d.markSaved();
    steps.push_back([&](FXDialogBox& box) {
        SetEwaldSumDialog& dialog = as<SetEwaldSumDialog>(box);
        chooseItem(dialog, 1);
        EXPECT_EQ(text(dialog.charge), "-1.23457");
        // Typing changes the item of the chosen type right away and leaves the other one alone.
        // The items hold the edits until OK reads them, which is why switching between types loses
        // nothing.
        retype(dialog.charge, "-2");
        EXPECT_EQ(itemText(dialog.types, 1), "O   -2");
        EXPECT_EQ(itemText(dialog.types, 0), "Si   2.4");
        EXPECT_TRUE(messages.empty());
        // Beyond the range: a warning at once, the text stays as typed.
        retype(dialog.charge, "2000000000");
        EXPECT_EQ(itemText(dialog.types, 1), "O   2000000000");
        EXPECT_FALSE(messages.empty());
        // Going back to the first type shows its own charge again. The large number stays in the
        // item of the second and is stored from there by OK, as the warning does not hold it back.
        chooseItem(dialog, 0);
        EXPECT_EQ(text(dialog.charge), "2.4");
        return accept(box);
    });
    command(doc::ID_EWALD_SUM);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(messages[0].title, "Tavrel");
    EXPECT_EQ(messages[0].text, "Please enter a number -1000000000 and 10000000000.");
    EXPECT_EQ(d.typeCharges[0], 2.4);
    EXPECT_EQ(d.typeCharges[1], 2e9);
    // The document also keeps the number that stood in the Charge field at OK. Si was chosen last,
    // so that is 2.4 and not the 2e9 of O.
    EXPECT_EQ(d.ewaldChargeEntry, 2.4);

    // Cancel keeps every charge and setting and takes no snapshot.
    d.markSaved();
    // Both the typed charge and the ticked check live in the dialog only. The undo count of 1
    // below is still the one from the OK above.
    steps.push_back([&](FXDialogBox& box) {
        SetEwaldSumDialog& dialog = as<SetEwaldSumDialog>(box);
        retype(dialog.charge, "5");
        click(dialog.useDirect, true);
        return cancel(box);
    });
    command(doc::ID_EWALD_SUM);
    EXPECT_EQ(d.typeCharges[0], 2.4);
    EXPECT_EQ(d.directCoulomb, 0);
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(d.undoCount, 1);
    EXPECT_EQ(d.dialogActive, 0);
}

// Whether the keys typed into the dialog reach `window`: it is on the chain
// of focus from the dialog down.
bool keysReach(FXWindow* window) {
    // The climb goes from the window to its shell, and at each level the parent must name the
    // child it came from as its focus. One parent with its focus elsewhere breaks the chain. It
    // stops at the shell because the dialog's own focus chain ends there, and for the shell itself
    // the answer is true without a step.
    for (FXWindow* w = window; w->getParent() != nullptr && w != w->getShell(); w = w->getParent())
        if (w->getParent()->getFocus() != w) return false;
    return true;
}

// After a box the keyboard follows the clicks again. Leaving Charge empty,
// by a click on Cutoff or by Tab, raises the toolkit's box from inside the
// toolkit's move of the focus, and the box's loop takes the release of the
// click: afterwards Cutoff holds no grab of the mouse, Charge has the keys
// with its text selected, and a click moves them as before. The type list
// shows the charge as typed, also when it is emptied.
TEST_F(SettingsDialogs, AfterABoxTheKeyboardFollowsTheClicks) {
    siliconOxide(2);  // a box wider than the cut-off
    DocumentData& d = child->doc;
    // Three digits give three presses of Backspace: 98, 9 and then an empty charge, whose item
    // still keeps the name and the three spaces.
    d.typeCharges[0] = 980;
    // Cutoff is enabled only while one of the sums is ticked. Without this it would be disabled
    // and could not take the click that the test is about.
    d.useEwald = 1;
    d.ewaldParams[0] = 8;
    // The other tests have their messages recorded in place of a box. Here the handler is taken
    // away so that the toolkit's own box appears and runs its own event loop, which is what
    // disturbs focus and grab. The texts of these boxes are collected in boxes, which has to live
    // until the command has returned.
    setMessageHandler({});
    testsupport::ToolkitBoxes boxes(harness->window());
    steps.push_back([&](FXDialogBox& box) {
        SetEwaldSumDialog& dialog = as<SetEwaldSumDialog>(box);
        // Press and release are separate calls because one case below needs the press alone: the
        // box opens between the two.
        auto clickOn = [](FXWindow* w) {
            testsupport::mousePress(w);
            testsupport::mouseRelease(w);
        };
        clickOn(dialog.charge);
        EXPECT_TRUE(keysReach(dialog.charge));
        const char* shown[] = {"Si   98", "Si   9", "Si   "};
        for (const char* item : shown) {
            // End puts the cursor behind the last digit and drops a selection, so that Backspace
            // removes one digit and not the whole text.
            testsupport::pressKey(&dialog, KEY_End);
            testsupport::pressKey(&dialog, KEY_BackSpace);
            EXPECT_EQ(itemText(dialog.types, 0), item);
        }
        // The event loop has been idle once the box has gone: the toolkit
        // then runs what waits for the end of an event.
        auto idle = [&] {
            // This waits for at most 50 rounds of 10 ms, half a second, and stops as soon as
            // Charge has the keys. Running out of rounds is no failure here; the expectations
            // after the call report it.
            for (int round = 0; round < 50 && !keysReach(dialog.charge); ++round) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                testsupport::processEvents();
            }
        };
        // The click on Cutoff: the box, which takes the release.
        testsupport::mousePress(dialog.cutoff);
        idle();
        EXPECT_EQ(boxes.texts, std::vector<std::string>{"Charge: a number is needed."});
        EXPECT_FALSE(dialog.cutoff->grabbed());
        EXPECT_TRUE(keysReach(dialog.charge));
        EXPECT_FALSE(keysReach(dialog.cutoff));
        // A full click on Charge and a typed digit show where the keys go. The 2 must arrive in
        // Charge and its list item, while Cutoff still reads 8.
        clickOn(dialog.charge);
        testsupport::typeKeys(&dialog, "2");
        EXPECT_EQ(text(dialog.charge), "2");
        EXPECT_EQ(text(dialog.cutoff), "8");
        EXPECT_EQ(itemText(dialog.types, 0), "Si   2");
        // Clicks move the keys as they did before the box.
        clickOn(dialog.cutoff);
        EXPECT_TRUE(keysReach(dialog.cutoff));
        clickOn(dialog.charge);
        EXPECT_TRUE(keysReach(dialog.charge));

        // Tab out of an emptied Charge: the box, and Charge keeps the keys.
        testsupport::pressKey(&dialog, KEY_End);
        testsupport::pressKey(&dialog, KEY_BackSpace);
        testsupport::pressKey(&dialog, KEY_Tab);
        idle();
        EXPECT_EQ(boxes.texts.size(), 2u);
        EXPECT_TRUE(keysReach(dialog.charge));
        testsupport::typeKeys(&dialog, "3");
        EXPECT_EQ(text(dialog.charge), "3");
        // Another type is chosen only once the charge is a number.
        testsupport::pressKey(&dialog, KEY_BackSpace);
        // The helper has already moved the list to the second item, so finding item 0 afterwards
        // shows that the dialog put the choice back when the empty charge was refused. The third
        // box belongs to this refusal.
        chooseItem(dialog, 1);
        EXPECT_EQ(dialog.types->getCurrentItem(), 0);
        EXPECT_EQ(boxes.texts.size(), 3u);
        testsupport::typeKeys(&dialog, "4");
        chooseItem(dialog, 1);
        EXPECT_EQ(dialog.types->getCurrentItem(), 1);
        return accept(box);
    });
    command(doc::ID_EWALD_SUM);
    // The 4 was typed for the first type, yet the second was chosen at OK. It is stored in the
    // right place because each charge stays with its own item.
    EXPECT_EQ(d.typeCharges[0], 4);
}

// --- Charge equilibration

TEST_F(SettingsDialogs, QeqCheckDrivesThePeriodField) {
    EXPECT_FALSE(enabled(doc::ID_QEQ));
    siliconOxide();
    DocumentData& d = child->doc;
    d.markSaved();
    steps.push_back([&](FXDialogBox& box) {
        SetQEQDialog& dialog = as<SetQEQDialog>(box);
        EXPECT_STREQ(dialog.getTitle().text(), "Set qEq parameters");
        EXPECT_EQ(d.dialogActive, 1);
        EXPECT_FALSE(dialog.useQeq->getCheck());
        EXPECT_FALSE(isEnabled(dialog.period));
        EXPECT_EQ(text(dialog.period), "1");
        EXPECT_TRUE(shelltest::saveScreenshot(&dialog, std::string(ARTIFACT_DIR) + "/qeq_dialog.png"));
        click(dialog.useQeq, true);
        EXPECT_TRUE(isEnabled(dialog.period));
        dialog.period->setText("2.5");
        // Clearing the check disables the period but keeps its text, so ticking it again would not
        // lose what was typed.
        click(dialog.useQeq, false);
        EXPECT_FALSE(isEnabled(dialog.period));
        EXPECT_EQ(text(dialog.period), "2.5");
        press(&dialog, SetQEQDialog::ID_HELP);
        // A refused OK gives 0 and leaves the dialog open, so the same step can correct the period
        // and accept a second time.
        EXPECT_EQ(accept(box), 0u);  // a period is a whole number of steps
        EXPECT_EQ(messages.back().text, "Call qeq every: \"2.5\" is not a whole number.");
        dialog.period->setText("2");
        return accept(box);
    });
    command(doc::ID_QEQ);
    // The check is off and the period disabled, but OK stores the period all the same: it goes
    // from 1 to 2, and that change alone marks the document.
    EXPECT_EQ(d.useQeq, 0);
    EXPECT_EQ(d.qeqPeriod, 2);
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(d.undoCount, 1);
    EXPECT_EQ(d.dialogActive, 0);
    EXPECT_EQ(opened, std::vector<std::string>{state_.session.programFolder + "help/qeqdlg.htm"});

    steps.push_back([&](FXDialogBox& box) {
        SetQEQDialog& dialog = as<SetQEQDialog>(box);
        click(dialog.useQeq, true);
        dialog.period->setText("25");
        return accept(box);
    });
    command(doc::ID_QEQ);
    EXPECT_EQ(d.useQeq, 1);
    EXPECT_EQ(d.qeqPeriod, 25);
    // Cancel after both values were changed must leave 1 and 25 from the OK before it. The undo
    // count of 2 stands for the two accepted dialogs.
    steps.push_back([&](FXDialogBox& box) {
        SetQEQDialog& dialog = as<SetQEQDialog>(box);
        EXPECT_TRUE(isEnabled(dialog.period));
        dialog.period->setText("7");
        click(dialog.useQeq, false);
        return cancel(box);
    });
    command(doc::ID_QEQ);
    EXPECT_EQ(d.useQeq, 1);
    EXPECT_EQ(d.qeqPeriod, 25);
    EXPECT_EQ(d.undoCount, 2);
}

// --- Boundaries and walls

TEST_F(SettingsDialogs, BoundaryChecksSwitchBetweenBoxSizeAndWalls) {
    EXPECT_FALSE(enabled(doc::ID_BOUNDARY_CONDITIONS));
    argonDocument(1);
    EXPECT_TRUE(enabled(doc::ID_BOUNDARY_CONDITIONS));
    DocumentData& d = child->doc;
    d.markSaved();
    steps.push_back([&](FXDialogBox& box) {
        SetBondCondDialog& dialog = as<SetBondCondDialog>(box);
        EXPECT_EQ(d.dialogActive, 1);
        // The three axes a, b and c are the indices 0 to 2. A periodic axis has a box size to edit
        // and no wall; an open one has it the other way round.
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(text(dialog.boxSize[k]), "1");
            EXPECT_TRUE(dialog.periodic[k]->getCheck());
            EXPECT_TRUE(isEnabled(dialog.boxSize[k]));
            EXPECT_FALSE(isEnabled(dialog.wall[k]));
        }
        EXPECT_TRUE(shelltest::saveScreenshot(&dialog, std::string(ARTIFACT_DIR) + "/boundary_dialog.png"));
        // Only the middle axis is switched, there and back, so the test sees that size and wall
        // swap in both directions.
        click(dialog.periodic[1], false);
        EXPECT_FALSE(isEnabled(dialog.boxSize[1]));
        EXPECT_TRUE(isEnabled(dialog.wall[1]));
        click(dialog.periodic[1], true);
        EXPECT_TRUE(isEnabled(dialog.boxSize[1]));
        EXPECT_FALSE(isEnabled(dialog.wall[1]));
        click(dialog.periodic[2], false);
        dialog.boxSize[0]->setText("");
        dialog.boxSize[1]->setText("2.5");
        dialog.boxSize[2]->setText("3");  // disabled, stored all the same
        EXPECT_EQ(accept(box), 0u);
        EXPECT_EQ(messages.back().text, "Box size a: a number is needed.");
        // An empty size is refused with the axis named in the message, whereas 0 is a number and
        // is accepted and stored.
        dialog.boxSize[0]->setText("0");
        return accept(box);
    });
    command(doc::ID_BOUNDARY_CONDITIONS);
    EXPECT_EQ(d.dialogActive, 0);
    EXPECT_EQ(d.boxA, 0);
    EXPECT_EQ(d.boxB, 2.5);
    EXPECT_EQ(d.boxC, 3);
    // The three flags are packed into one number with the weights 1, 2 and 4. Only c was opened,
    // so 1 + 2 + 0 = 3.
    EXPECT_EQ(d.periodicA + 2 * d.periodicB + 4 * d.periodicC, 3);
    // The refused OK before the accepted one took no snapshot, or the count would be 2.
    EXPECT_EQ(d.undoCount, 1);
    EXPECT_TRUE(d.modified());

    // Close stores nothing and leaves the modified flag.
    d.markSaved();
    steps.push_back([&](FXDialogBox& box) {
        SetBondCondDialog& dialog = as<SetBondCondDialog>(box);
        click(dialog.periodic[0], false);
        dialog.boxSize[1]->setText("9");
        return cancel(box);
    });
    command(doc::ID_BOUNDARY_CONDITIONS);
    EXPECT_EQ(d.periodicA, 1);
    EXPECT_EQ(d.boxB, 2.5);
    EXPECT_EQ(d.undoCount, 1);
    EXPECT_FALSE(d.modified());
}

TEST_F(SettingsDialogs, AStructureWithoutCellOpensWithEveryAxisOpen) {
    argonDocument(1);
    DocumentData& d = child->doc;
    d.nonPeriodic = 1;
    steps.push_back([&](FXDialogBox& box) {
        SetBondCondDialog& dialog = as<SetBondCondDialog>(box);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FALSE(dialog.periodic[k]->getCheck());
            // Nothing to repeat: its job runs as an open system.
            EXPECT_FALSE(isEnabled(dialog.periodic[k]));
            EXPECT_FALSE(isEnabled(dialog.boxSize[k]));
            EXPECT_TRUE(isEnabled(dialog.wall[k]));
        }
        return cancel(box);
    });
    command(doc::ID_BOUNDARY_CONDITIONS);
    // The flags read 0 after Close as well, and no undo step goes with it.
    EXPECT_EQ(d.periodicA + d.periodicB + d.periodicC, 0);
    EXPECT_EQ(d.undoCount, 0);
}

TEST_F(SettingsDialogs, MovingWallsEditTheirAxisRecordDirectly) {
    argonDocument(1);
    DocumentData& d = child->doc;
    // Walls belong to open axes only. Opening a and b makes their buttons usable, while c stays
    // periodic.
    d.periodicA = d.periodicB = 0;
    d.markSaved();
    // This step runs first and stays active while the others run: each button opens a wall dialog
    // on top of this one, and that dialog takes the next step in the queue. Three presses
    // therefore need the three steps below, in the order a, a, b.
    steps.push_back([&](FXDialogBox& box) {
        press(&box, SetBondCondDialog::ID_WALL_A);
        press(&box, SetBondCondDialog::ID_WALL_A);
        press(&box, SetBondCondDialog::ID_WALL_B);
        return cancel(box);  // Close: what the walls stored stays
    });
    steps.push_back([&](FXDialogBox& box) {
        MovingWallDialog& wall = as<MovingWallDialog>(box);
        EXPECT_STREQ(wall.getTitle().text(), "Moving wall");
        EXPECT_EQ(text(wall.offsetLow), "-1000");
        EXPECT_EQ(text(wall.offsetHigh), "1000");
        for (FXTextField* f : {wall.velocityLow, wall.velocityHigh, wall.relaxLow, wall.relaxHigh})
            EXPECT_EQ(text(f), "0");
        EXPECT_TRUE(wall.freeLow->getCheck());
        EXPECT_TRUE(wall.freeHigh->getCheck());
        EXPECT_FALSE(wall.restartOnly->getCheck());
        for (FXTextField* f : {wall.offsetLow, wall.velocityLow, wall.offsetHigh, wall.velocityHigh})
            EXPECT_FALSE(isEnabled(f));
        EXPECT_TRUE(isEnabled(wall.relaxLow));
        EXPECT_TRUE(isEnabled(wall.relaxHigh));
        EXPECT_TRUE(shelltest::saveScreenshot(&wall, std::string(ARTIFACT_DIR) + "/moving_wall_dialog.png"));
        // A free wall shows the far offsets -1000 and 1000 and cannot be edited. Clearing the
        // check sets the lower offset to 0 and enables its fields; ticking it again puts -1000
        // back. It is cleared once more at the end because the values typed next need a wall that
        // is not free.
        click(wall.freeLow, false);
        EXPECT_EQ(text(wall.offsetLow), "0");
        EXPECT_EQ(text(wall.velocityLow), "0");
        EXPECT_TRUE(isEnabled(wall.offsetLow));
        click(wall.freeLow, true);
        EXPECT_EQ(text(wall.offsetLow), "-1000");
        EXPECT_FALSE(isEnabled(wall.velocityLow));
        click(wall.freeLow, false);
        wall.offsetLow->setText("2.5");
        wall.velocityLow->setText("0.01");
        wall.relaxHigh->setText("-3");
        click(wall.restartOnly, true);
        return accept(box);
    });
    // The second opening of the same axis shows what the first one stored, although the boundary
    // dialog beneath is still open. The edits to the upper wall are cancelled, so its offset must
    // still be 1000 at the end.
    steps.push_back([&](FXDialogBox& box) {
        MovingWallDialog& wall = as<MovingWallDialog>(box);
        EXPECT_EQ(text(wall.offsetLow), "2.5");
        EXPECT_EQ(text(wall.velocityLow), "0.01");
        EXPECT_TRUE(isEnabled(wall.offsetLow));
        EXPECT_TRUE(wall.restartOnly->getCheck());
        click(wall.freeHigh, false);
        wall.offsetHigh->setText("99");
        return cancel(box);
    });
    steps.push_back([&](FXDialogBox& box) {
        MovingWallDialog& wall = as<MovingWallDialog>(box);
        // Axes count from 0, so the button for wall B opens axis 1.
        EXPECT_EQ(wall.axis(), 1);
        return cancel(box);
    });
    command(doc::ID_BOUNDARY_CONDITIONS);
    // The names are listed in the order of opening: the boundary dialog first, then one wall
    // dialog for each press.
    EXPECT_EQ(dialogs, (std::vector<std::string>{"SetBondCondDialog", "MovingWallDialog", "MovingWallDialog",
                                                 "MovingWallDialog"}));
    // The record keeps the lower and the upper wall side by side. The relaxation of -3 was typed
    // for the upper one and arrives in relaxTime2 with its sign.
    const WallRecord& a = d.walls[0];
    EXPECT_EQ(a.lowerOffset, 2.5);
    EXPECT_EQ(a.lowerVelocity, 0.01);
    EXPECT_EQ(a.lowerFree, 0);
    EXPECT_EQ(a.upperFree, 1);
    EXPECT_EQ(a.upperOffset, 1000);
    EXPECT_EQ(a.relaxTime2, -3);
    EXPECT_EQ(d.wallRestartOnly[0], 1);
    EXPECT_EQ(d.wallRestartOnly[1], 0);
    // The wall that changed took a snapshot and marked the document (it
    // would be lost on Exit otherwise); the cancelled ones and Close did not.
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(d.undoCount, 1);
}

TEST_F(SettingsDialogs, WallLabelsFollowTheAxis) {
    argonDocument(1);
    // The dialogs are built and created directly but never run, as only their labels are read. No
    // step and no command is needed.
    MovingWallDialog b(harness->window(), 1), c(harness->window(), 2);
    b.create();
    c.create();
    std::vector<std::string> labels;
    for (MovingWallDialog* wall : {&b, &c})
        for (FXTextField* field : {wall->offsetLow, wall->velocityHigh})
            labels.push_back(static_cast<FXLabel*>(field->getPrev())->getText().text());
    EXPECT_EQ(labels, (std::vector<std::string>{"DB1", "VB2", "DC1", "VC2"}));
}

// --- Outside programs

TEST_F(SettingsDialogs, AbinitConfigWritesItsFilesAndStoresTheSettings) {
    argonDocument(1);
    DocumentData& d = child->doc;
    setTypes(d, {"Si", "O", "C"}, {28.0855, 15.9994, 12.011});
    // The places 4 to 11 get the types 1 + i % 3, so atom 4 is O, atom 5 is C and atom 6 is Si.
    // All three types are then in use. The atom count is raised after the atoms are set.
    for (int i = 4; i < 12; ++i) d.setAtom(uint32_t(i), i, 0, 0, 1 + i % 3, 0, 0);
    d.atomCount = 12;
    d.typePseudoFiles[1] = "/psp/o.psp";
    d.externalEngineSettings.abinitProgram = "/opt/abinit/bin/abinit";
    // The kind of the pair potential decides which configuration dialog the properties button of
    // the potential dialog opens.
    d.pairPotentials[0].kind = "Abinit";
    child->rebuildScene();
    steps.push_back([](FXDialogBox& box) {
        press(&box, SetPotentialDialog::ID_SET_PROPERTIES);
        return cancel(box);  // the settings are the document's already
    });
    steps.push_back([&](FXDialogBox& box) {
        AbinitConfigDialog& dialog = as<AbinitConfigDialog>(box);
        EXPECT_EQ(dialog.table->getNumRows(), 3);
        // With a different number of rows the cell checks below would read outside the table, so
        // the step gives up here.
        if (dialog.table->getNumRows() != 3) return cancel(box);
        EXPECT_EQ(cell(dialog.table, 0, 0), "Si");
        EXPECT_EQ(cell(dialog.table, 2, 0), "C");
        EXPECT_EQ(cell(dialog.table, 1, 1), "/psp/o.psp");
        EXPECT_EQ(std::string(dialog.table->getRowText(2).text()), "3");
        EXPECT_EQ(std::string(dialog.table->getColumnText(1).text()), "Pseudopotential file");
        EXPECT_TRUE(dialog.table->isRowSelected(0));
        EXPECT_EQ(text(dialog.location), "/opt/abinit/bin/abinit");
        EXPECT_TRUE(shelltest::saveScreenshot(&dialog, std::string(ARTIFACT_DIR) + "/abinit_config_dialog.png"));
        // "..." beside the table fills the selected row's file only.
        dialog.table->setCurrentItem(2, 0);
        // Making a cell current does not select its row. The table's command lets the dialog do
        // that, and the file chooser then fills the selected row.
        press(&dialog, AbinitConfigDialog::ID_TABLE);
        EXPECT_TRUE(dialog.table->isRowSelected(2));
        EXPECT_FALSE(dialog.table->isRowSelected(0));
        // The answer has to be queued before the button is pressed, because the file chooser takes
        // it while the press is being handled. Its folder also becomes the one where the next
        // chooser starts.
        fileChoices.push_back({true, "/psp/c.psp", "/psp", 0, {}});
        press(&dialog, AbinitConfigDialog::ID_BROWSE_FILE);
        EXPECT_EQ(cell(dialog.table, 2, 1), "/psp/c.psp");
        EXPECT_EQ(cell(dialog.table, 0, 1), "");
        fileChoices.push_back({true, "/usr/local/bin/abinit", "/usr/local/bin", 0, {}});
        press(&dialog, AbinitConfigDialog::ID_BROWSE_PROGRAM);
        dialog.templateEditor->setText("ecut 20\nnstep 30");
        press(&dialog, AbinitConfigDialog::ID_CREATE);
        return 1u;  // "Create" ended it accepted
    });
    command(doc::ID_SET_POTENTIAL);
    ASSERT_EQ(fileRequests.size(), 2u);
    EXPECT_EQ(fileRequests[0].title, "Open file");
    EXPECT_EQ(fileRequests[0].width, 500);
    EXPECT_EQ(fileRequests[0].height, 300);
    EXPECT_EQ(fileRequests[0].patterns, "All Files (*)");
    EXPECT_EQ(fileRequests[0].folder, job.path());
    EXPECT_EQ(fileRequests[1].folder, "/psp");  // the remembered folder follows
    EXPECT_EQ(state_.session.documentFolder, "/usr/local/bin");

    // Si was never selected while browsing, so its file stays empty even though the file of C
    // below it was set.
    EXPECT_EQ(d.typePseudoFiles[0], "");
    EXPECT_EQ(d.typePseudoFiles[2], "/psp/c.psp");
    EXPECT_EQ(d.externalEngineSettings.abinitProgram, "/usr/local/bin/abinit");
    EXPECT_EQ(d.externalEngineSettings.abinitTemplate, "ecut 20\nnstep 30");
    const std::string batch = readFile(job.file("r_Abinit.bat"));
    EXPECT_NE(batch.find("'/usr/local/bin/abinit' < Abinit.files > log\n"), std::string::npos) << batch;
    EXPECT_NE(batch.find("\"cartesian forces (eV/Angstrom) at end:\" -12 6 80 > forces.txt\n"), std::string::npos);
    EXPECT_NE(batch.find("'" + state_.session.programFolder + "tgx'"), std::string::npos);
    // Five fixed names come first, then one line for each type in order. Si has no file and leaves
    // an empty line, followed by those of O and C.
    EXPECT_EQ(readFile(job.file("Abinit.files")),
              "Abinit.in\nAbinit.out\nAbinit_i\nAbinit_o\nAbinit_x\n\n/psp/o.psp\n/psp/c.psp\n");
    // The template is written with a line end and one more empty line after it.
    EXPECT_EQ(readFile(job.file("Abinit.in_Template")), "ecut 20\nnstep 30\n\n");
}

TEST_F(SettingsDialogs, AbinitCreateNeedsASavedDocumentAndCancelStoresNothing) {
    // The second argument gives a document that has not been saved, so Create has no folder for
    // its files and must refuse.
    argonDocument(1, false);
    DocumentData& d = child->doc;
    d.pairPotentials[0].kind = "Abinit";
    auto openConfig = [](FXDialogBox& box) {
        press(&box, SetPotentialDialog::ID_SET_PROPERTIES);
        return cancel(box);
    };
    steps.push_back(openConfig);
    steps.push_back([&](FXDialogBox& box) {
        AbinitConfigDialog& dialog = as<AbinitConfigDialog>(box);
        press(&dialog, AbinitConfigDialog::ID_CREATE);
        EXPECT_TRUE(dialog.shown());  // stays open
        // The chosen file goes into the table only. Create was refused and the dialog is cancelled
        // afterwards, so the document's entry stays empty.
        fileChoices.push_back({true, "/psp/ar.psp", "/psp", 0, {}});
        press(&dialog, AbinitConfigDialog::ID_BROWSE_FILE);
        EXPECT_EQ(cell(dialog.table, 0, 1), "/psp/ar.psp");
        return cancel(box);
    });
    command(doc::ID_SET_POTENTIAL);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(messages[0].title, "Info");
    EXPECT_EQ(messages[0].text, "You must save document");
    EXPECT_EQ(d.typePseudoFiles[0], "");
    EXPECT_FALSE(testsupport::fileExists(job.file("r_Abinit.bat")));

    // An empty template writes two empty lines.
    ASSERT_TRUE(child->saveDocument(job.file("argon.tvr")));
    // The document now has a path in the job folder, and Create writes its files there.
    d.documentPath = job.file("argon.tvr");
    steps.push_back(openConfig);
    steps.push_back([](FXDialogBox& box) {
        press(&box, AbinitConfigDialog::ID_CREATE);
        return 1u;
    });
    command(doc::ID_SET_POTENTIAL);
    EXPECT_EQ(readFile(job.file("Abinit.in_Template")), "\n\n");
    // The single type has no file, so its place is one empty line after the five names.
    EXPECT_EQ(readFile(job.file("Abinit.files")), "Abinit.in\nAbinit.out\nAbinit_i\nAbinit_o\nAbinit_x\n\n");
}

TEST_F(SettingsDialogs, GaussianConfigShowsTheDefaultsAndWritesTheChosenVersion) {
    argonDocument(1);
    DocumentData& d = child->doc;
    d.pairPotentials[0].kind = "Gaussian";
    auto openConfig = [](FXDialogBox& box) {
        press(&box, SetPotentialDialog::ID_SET_PROPERTIES);
        return cancel(box);
    };
    steps.push_back(openConfig);
    steps.push_back([&](FXDialogBox& box) {
        GaussianConfigDialog& dialog = as<GaussianConfigDialog>(box);
        EXPECT_EQ(text(dialog.method), "PM3");
        EXPECT_EQ(dialog.charge->getValue(), 0);
        // The list counts from 0 and the multiplicities from 1, so item 0 is "1-Singlet" and item
        // 9 is "10-Dectet".
        EXPECT_EQ(dialog.spin->getNumItems(), 10);
        EXPECT_EQ(std::string(dialog.spin->getItemText(dialog.spin->getCurrentItem()).text()), "1-Singlet");
        EXPECT_EQ(std::string(dialog.spin->getItemText(9).text()), "10-Dectet");
        EXPECT_TRUE(dialog.energyLine->getCheck());
        EXPECT_FALSE(dialog.scfDone->getCheck());
        EXPECT_TRUE(dialog.gaussian03->getCheck());
        EXPECT_FALSE(dialog.gaussian98->getCheck());
        // The list has one entry for each atom, not one for each type: the four argon atoms give
        // four equal lines.
        EXPECT_EQ(dialog.atoms->getNumItems(), 4);
        EXPECT_EQ(std::string(dialog.atoms->getItemText(dialog.atoms->getNumItems() - 1).text()), "Ar");
        EXPECT_EQ(text(dialog.program), "");
        EXPECT_TRUE(shelltest::saveScreenshot(&dialog, std::string(ARTIFACT_DIR) + "/gaussian_config_dialog.png"));
        // Cancel after changes writes and stores nothing.
        click(dialog.gaussian98, true);
        EXPECT_FALSE(dialog.gaussian03->getCheck());
        dialog.method->setText("B3LYP/6-31G");
        return cancel(box);
    });
    command(doc::ID_SET_POTENTIAL);
    EXPECT_EQ(d.externalEngineSettings.gaussianMethod, "PM3");
    EXPECT_EQ(d.externalEngineSettings.gaussian98, 0);
    EXPECT_FALSE(testsupport::fileExists(job.file("r_Gaussian.bat")));

    steps.push_back(openConfig);
    steps.push_back([&](FXDialogBox& box) {
        GaussianConfigDialog& dialog = as<GaussianConfigDialog>(box);
        // The two pairs of checks are independent: one picks the program version, the other the
        // place the energy is read from. Within a pair, ticking one clears the other.
        click(dialog.gaussian98, true);
        click(dialog.scfDone, true);
        EXPECT_FALSE(dialog.energyLine->getCheck());
        // Item 1 is multiplicity 2. With the charge of -2 it makes the line "-2 2" that ends the
        // template.
        dialog.spin->setCurrentItem(1);
        dialog.charge->setValue(-2);
        fileChoices.push_back({true, "/opt/g98/g98", "/opt/g98", 0, {}});
        press(&dialog, GaussianConfigDialog::ID_BROWSE_PROGRAM);
        press(&dialog, GaussianConfigDialog::ID_CREATE);
        return 1u;
    });
    command(doc::ID_SET_POTENTIAL);
    const ExternalEngineSettings& s = d.externalEngineSettings;
    EXPECT_EQ(s.gaussianProgram, "/opt/g98/g98");
    EXPECT_EQ(s.gaussianCharge, -2);
    EXPECT_EQ(s.spinIndex, 1);
    // The four flags are packed with the weights 1, 2, 4 and 8. Version 98 and the energy from
    // "SCF Done:" give 1 + 4 = 5, and any flag of the other choices would change the sum.
    EXPECT_EQ(s.gaussian98 + 2 * s.gaussian03 + 4 * s.energyFromScfDone + 8 * s.energyFromEnergyLine, 5);
    const std::string batch = readFile(job.file("r_Gaussian.bat"));
    EXPECT_NE(batch.find("g98 < g98.gjf"), std::string::npos) << batch;
    // The version name is part of the command and of the file names, so nothing of the other
    // version may be left in the batch file.
    EXPECT_EQ(batch.find("g03"), std::string::npos);
    EXPECT_NE(batch.find("\"SCF Done:\" 1 30 43 > energy.txt"), std::string::npos);
    EXPECT_NE(batch.find("\"Forces (Hartrees/Bohr)\" 7 > forces.txt"), std::string::npos);
    // This is the folder of the chosen program, without its file name.
    EXPECT_NE(batch.find("'/opt/g98'"), std::string::npos);
    EXPECT_EQ(readFile(job.file("g98_Names.gjf")), "Ar\nAr\nAr\nAr\n");
    // The method is still PM3, as the one typed in the first round was cancelled.
    EXPECT_EQ(readFile(job.file("g98_Template.gjf")), "#N PM3 force\n\ntitle\n\n-2 2\n");
}

}  // namespace
}  // namespace tasktest
