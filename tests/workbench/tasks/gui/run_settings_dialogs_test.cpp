// The run-control dialogs driven through their widgets: run settings,
// script review, reduced units, hard spheres and the conductivity task.
#include <fxkeys.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/gui/dialog_support.h"
#include "tasks/gui/conductivity_dialog.h"
#include "tasks/gui/hard_sphere_dialog.h"
#include "tasks/gui/lat_file_dialog.h"
#include "tasks/gui/reduced_units_dialog.h"
#include "tasks/gui/run_dialog.h"
#include "tasks/gui/task_target.h"
#include "tasks/job_text.h"
#include "tasks/run_job.h"
#include "tasks/task_settings.h"
#include "workbench/shell/gui/shell_fixture.h"
#include "workbench/tasks/gui/task_fixture.h"

using namespace FX;
namespace doc = DocumentCommand;

namespace tasktest {
namespace {

using testsupport::executeWith;

// The fixture adds nothing of its own: the window, the argon document and the recorders for
// messages, opened pages and dialog names come from its base. Tests that build a dialog themselves
// follow one path: load fills the widgets from a document, messages sent to widgets or dialog
// change them, OK checks the texts, and a separate store call writes them back. Tests that go
// through a menu command queue callbacks in steps first, because a modal dialog runs inside the
// command and takes the next callback while it is open.
class RunSettingsDialogs : public TaskWindowTest {};

// Constructing the dialog already raises dialogActive and hiding it lowers the flag again, so the
// count is checked right after the constructor and once more after hide.
TEST_F(RunSettingsDialogs, RunDialogShowsTheDefaultsWithTheirEnabledStates) {
    argonDocument(1);
    DocumentData defaults;
    RunDialog dialog(child);
    EXPECT_EQ(child->doc.dialogActive, 1);
    dialog.load(defaults);
    // The values are compared as texts, so this table also fixes the number format of the fields:
    // 0.623 must show as exactly those characters, without trailing zeros.
    const std::pair<FXTextField*, const char*> shown[] = {
        {dialog.timeStep, "1"},           {dialog.stepCount, "1000"},     {dialog.initialTemperature, "293"},
        {dialog.temperature, "293"},      {dialog.temperatureRelaxation, "10"}, {dialog.maxNeighbours, "300"},
        {dialog.cutoffFactor, "1.2"},     {dialog.hmin, "0.01"},          {dialog.hmax, "0.01"},
        {dialog.savePeriod, "20"},        {dialog.printPeriod, "20"},     {dialog.px, "0"},
        {dialog.py, "0"},                 {dialog.pz, "0"},               {dialog.pressureRelaxation, "0.1"},
        {dialog.bulkModulus, "0.623"},    {dialog.ux, "1"},               {dialog.rx, "1"},
        {dialog.amx, "1"},
    };
    for (const auto& [field, value] : shown) EXPECT_EQ(text(field), value);
    // A first run of 1 fs × 1000 steps: a picosecond, in which atoms move.
    EXPECT_EQ(dialog.reduced->getCheck(), FALSE);
    // The two radio buttons are checked separately because they must always show opposite states;
    // the label text and the unit of the step field depend on them.
    EXPECT_EQ(dialog.femtoseconds->getCheck(), TRUE);
    EXPECT_STREQ(dialog.timeStepLabel->getText().text(), "Time step (fs)");
    // The factor is RX times the square root of AMX / UX, in Å, amu and eV. With all three at 1
    // that is 1.01806e-14 s, so one reduced time unit is 10.1806 fs; later tests convert steps
    // with this number.
    EXPECT_STREQ(dialog.timeFactorLabel->getText().text(), "Reduced time factor =1.01806e-14 s");
    // These fields belong to groups whose check is off by default, apart from UX, RX and AMX,
    // which the dialog displays with their values but does not let the user edit here.
    for (FXWindow* off : std::initializer_list<FXWindow*>{dialog.temperature, dialog.temperatureRelaxation, dialog.px,
                                                          dialog.py, dialog.pz, dialog.isotropy,
                                                          dialog.pressureRelaxation, dialog.bulkModulus,
                                                          dialog.thermalStress, dialog.ux, dialog.rx, dialog.amx})
        EXPECT_FALSE(off->isEnabled());
    for (FXWindow* on : std::initializer_list<FXWindow*>{dialog.maxNeighbours, dialog.cutoffFactor, dialog.hmin,
                                                         dialog.hmax, dialog.useNeighbourList,
                                                         dialog.initialTemperature, dialog.constPressure,
                                                         dialog.hugoniostat, dialog.stress, dialog.restart})
        EXPECT_TRUE(on->isEnabled());
    // FOX needs the window's server-side resources before it can be shown, so create comes first;
    // the pending events then run so that layout and painting are done when the picture is taken.
    dialog.create();
    dialog.show(PLACEMENT_SCREEN);
    testsupport::processEvents();
    ASSERT_TRUE(shelltest::saveScreenshot(&dialog, std::string(ARTIFACT_DIR) + "/run_dialog.png"));
    dialog.hide();
    EXPECT_EQ(child->doc.dialogActive, 0);

    // A document whose time unit is reduced says so.
    defaults.timeFemtoseconds = 0;
    // The unit is held in two complementary flags, so a test that changes one has to change the
    // other as well.
    defaults.timeReduced = 1;
    RunDialog second(child);
    second.load(defaults);
    EXPECT_STREQ(second.timeStepLabel->getText().text(), "Time step (reduced)");
}

// The help page of the dialog lists the values a new document's dialog
// opens with.
TEST_F(RunSettingsDialogs, TheHelpPageListsTheDefaultsTheDialogOpensWith) {
    argonDocument(1);
    DocumentData defaults;
    RunDialog dialog(child);
    dialog.load(defaults);
    // Gives a check's state in the words the page uses, so that checks and text fields can be
    // compared by the same string test.
    auto onOff = [](FXCheckButton* check) { return std::string(check->getCheck() ? "on" : "off"); };
    // Each row of the page's tables with a Default column, by its field.
    const std::vector<std::pair<std::string, std::function<std::string()>>> shown = {
        {"\"Time step (fs)\" or \"Time step (reduced)\"", [&] { return text(dialog.timeStep); }},
        {"\"Number steps\"", [&] { return text(dialog.stepCount); }},
        {"\"Initial temperature (K)\"", [&] { return text(dialog.initialTemperature); }},
        {"\"Temperature (K)\"", [&] { return text(dialog.temperature); }},
        {"\"Relaxation time (reduced)\"", [&] { return text(dialog.temperatureRelaxation); }},
        {"\"const temperature\"", [&] { return onOff(dialog.constTemperature); }},
        {"\"Max neighbors\"", [&] { return text(dialog.maxNeighbours); }},
        {"\"Cutoff factor\"", [&] { return text(dialog.cutoffFactor); }},
        {"\"Hmin\", \"Hmax\"", [&] { return text(dialog.hmin) + ", " + text(dialog.hmax); }},
        {"\"use neighbors list\"", [&] { return onOff(dialog.useNeighbourList); }},
        {"\"Save step\"", [&] { return text(dialog.savePeriod); }},
        {"\"Print step\"", [&] { return text(dialog.printPeriod); }},
        {"\"Reduced\" / \"Femtoseconds\"",
         [&] { return std::string(dialog.femtoseconds->getCheck() ? "Femtoseconds" : "Reduced"); }},
        {"\"Const pressure\"", [&] { return onOff(dialog.constPressure); }},
        {"\"Px(Mbar)\", \"Py(Mbar)\", \"Pz(Mbar)\"",
         [&] { return text(dialog.px) == text(dialog.py) && text(dialog.py) == text(dialog.pz) ? text(dialog.px) : "?"; }},
        {"\"Isotropy\"", [&] { return onOff(dialog.isotropy); }},
        {"\"Relaxation time (reduced)\"", [&] { return text(dialog.pressureRelaxation); }},
        {"\"Bulk modulus(Mbar)\"", [&] { return text(dialog.bulkModulus); }},
        {"\"Hugoniostat\"", [&] { return onOff(dialog.hugoniostat); }},
    };
    // The rows "<tr><td>field</td><td>default</td>..." of the tables whose
    // header names a Default column, in page order.
    const std::string page = testsupport::readFile(std::string(PROGRAM_DIR) + "/help/rundlg.htm");
    std::vector<std::pair<std::string, std::string>> listed;
    // Each search starts one character after the last hit, so the loop moves on to the next table
    // and ends at npos.
    for (size_t table = page.find("<table>"); table != std::string::npos; table = page.find("<table>", table + 1)) {
        const std::string body = page.substr(table, page.find("</table>", table) - table);
        // Tables without a Default column have nothing to compare and would upset the row count
        // tested below.
        if (body.find("<th>Default</th>") == std::string::npos) continue;
        for (size_t row = body.find("<tr><td>"); row != std::string::npos; row = body.find("<tr><td>", row + 1)) {
            // The offsets are the lengths of the markup just found: 8 characters open a row and
            // its first cell, and 9 close one cell and open the next. The two substrings therefore
            // hold the bare cell texts, and a row written with other spacing or attributes would
            // not be picked up.
            const size_t field = row + 8, fieldEnd = body.find("</td><td>", field);
            const size_t value = fieldEnd + 9, valueEnd = body.find("</td>", value);
            listed.emplace_back(body.substr(field, fieldEnd - field), body.substr(value, valueEnd - value));
        }
    }
    // This has to stop the test, not just record a failure: the loop below indexes both lists with
    // the same k, and a shorter page would be read past its end.
    ASSERT_EQ(listed.size(), shown.size());
    // Rows are matched by position, not looked up by name, because \"Relaxation time (reduced)\"
    // occurs twice, once for the temperature and once for the pressure. A new row on the page
    // therefore needs an entry at the same place in the table above.
    for (size_t k = 0; k < shown.size(); ++k) {
        EXPECT_EQ(listed[k].first, shown[k].first);
        EXPECT_EQ(listed[k].second, shown[k].second()) << shown[k].first;
    }
}

// One dialog is carried through all the rules in turn, so the later checks rely on the state the
// earlier clicks have left.
TEST_F(RunSettingsDialogs, RunDialogRulesFollowItsChecks) {
    argonDocument(1);
    child->doc.timeReduced = 1;
    child->doc.timeFemtoseconds = 0;
    RunDialog dialog(child);
    dialog.load(child->doc);
    dialog.create();

    // The time unit converts the step with the reduced time unit.
    dialog.timeStep->setText("0.01");
    // The step is converted with the reduced time unit of 10.1806 fs: 0.01 × 10.1806 = 0.101806.
    // Clicking back to reduced divides by the same number and gives 0.01 again.
    click(dialog.femtoseconds, true);
    EXPECT_EQ(text(dialog.timeStep), "0.101806");
    EXPECT_STREQ(dialog.timeStepLabel->getText().text(), "Time step (fs)");
    EXPECT_EQ(dialog.reduced->getCheck(), FALSE);
    click(dialog.femtoseconds, true);  // already shown: nothing happens
    EXPECT_EQ(text(dialog.timeStep), "0.101806");
    click(dialog.reduced, true);
    EXPECT_EQ(text(dialog.timeStep), "0.01");
    EXPECT_STREQ(dialog.timeStepLabel->getText().text(), "Time step (reduced)");

    // Restart takes the list and the initial temperature away.
    click(dialog.restart, true);
    for (FXWindow* w : std::initializer_list<FXWindow*>{dialog.maxNeighbours, dialog.cutoffFactor, dialog.hmin,
                                                        dialog.hmax, dialog.useNeighbourList,
                                                        dialog.initialTemperature})
        EXPECT_FALSE(w->isEnabled());
    // Neither the changes of unit nor the Restart check has marked the document up to here, which
    // lets the later check pin the mark on the neighbour list.
    EXPECT_FALSE(child->doc.modified());
    // The list check is changed while Restart still has it disabled. When Restart is cleared the
    // check itself is enabled again, but its number fields stay off because the list is now
    // unchecked: their state depends on both checks together.
    click(dialog.useNeighbourList, false);
    click(dialog.restart, false);
    EXPECT_TRUE(dialog.useNeighbourList->isEnabled());
    EXPECT_TRUE(dialog.initialTemperature->isEnabled());
    EXPECT_FALSE(dialog.maxNeighbours->isEnabled());
    EXPECT_TRUE(child->doc.modified());  // the list check marks the document

    // Isotropic pressure copies Px into Py and Pz while typing.
    click(dialog.constPressure, true);
    EXPECT_TRUE(dialog.px->isEnabled());
    EXPECT_FALSE(dialog.py->isEnabled());
    // The field is emptied first so that the keys typed next make up its whole text. They are sent
    // as key events because the copying into Py and Pz is done in answer to typing.
    dialog.px->setText(FXString::null);
    for (const char* key : {"0", ".", "5"}) type(dialog.px, key);
    EXPECT_EQ(text(dialog.px), "0.5");
    EXPECT_EQ(text(dialog.py), "0.5");
    EXPECT_EQ(text(dialog.pz), "0.5");
    // Ending the isotropy frees Py and Pz for editing but keeps the copied 0.5 in them as the
    // starting value.
    click(dialog.isotropy, false);
    EXPECT_TRUE(dialog.py->isEnabled());
    EXPECT_EQ(text(dialog.pz), "0.5");
    EXPECT_EQ(child->doc.isotropicPressure, 0);  // stored at once, also after Cancel
    click(dialog.stress, true);
    EXPECT_TRUE(dialog.thermalStress->isEnabled());

    // Every key is taken as typed; OK checks the whole text.
    dialog.stepCount->setText(FXString::null);
    for (const char* key : {"-", "5", "x"}) type(dialog.stepCount, key);
    EXPECT_EQ(text(dialog.stepCount), "-5x");
    dialog.timeStep->setText(FXString::null);
    for (const char* key : {"0", ".", "5"}) type(dialog.timeStep, key);
    EXPECT_EQ(text(dialog.timeStep), "0.5");
    dialog.px->setText(FXString::null);
    type(dialog.px, "-");
    type(dialog.px, "2");
    EXPECT_EQ(text(dialog.px), "-2");  // pressures may be negative

    press(&dialog, RunDialog::ID_HELP);
    // Exactly one page must have been opened, and the test stops otherwise, since the next line
    // reads the first entry.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], state_.session.programFolder + "help/rundlg.htm");
}

// A step no run can take is refused in either unit of the dialog, and the
// field is selected for a new one.
TEST_F(RunSettingsDialogs, ATimeStepNoRunCanTakeIsRefused) {
    argonDocument(1);
    RunDialog dialog(child);
    dialog.load(child->doc);
    dialog.create();
    dialog.show(PLACEMENT_SCREEN);
    // Pairs the button that selects a unit with the beginning of the message expected in that
    // unit.
    struct Case {
        FXuint unit;
        const char* message;
    };
    const Case cases[] = {
        {RunDialog::ID_FEMTOSECONDS, "Time step must not be above 100 fs."},
        {RunDialog::ID_REDUCED, "Time step must not be above 100 fs ("},
    };
    for (const Case& c : cases) {
        // The unit is pressed before the text is set, because a change of unit converts whatever
        // the field holds; the other way round the 1e9 would be rewritten before OK sees it.
        press(&dialog, c.unit);
        dialog.timeStep->setText("1e9");
        messages.clear();
        press(&dialog, RunDialog::ID_OK);
        ASSERT_EQ(messages.size(), 1u) << c.unit;
        // A search anchored at position 0 tests for a prefix. In reduced units the message goes on
        // after the bracket with text that the table leaves open.
        EXPECT_EQ(messages[0].text.rfind(c.message, 0), 0u) << messages[0].text;
        EXPECT_TRUE(dialog.shown());
        // Testing the first character is enough to see that the refused text has been selected for
        // overtyping.
        EXPECT_TRUE(dialog.timeStep->isPosSelected(0));
    }
    // The dialog is still in reduced units from the last case, so 2 is a reduced step and the
    // press turns it into 2 × 10.1806 = 20.3612 fs, below the limit of 100.
    dialog.timeStep->setText("2");
    press(&dialog, RunDialog::ID_FEMTOSECONDS);
    messages.clear();
    press(&dialog, RunDialog::ID_OK);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(dialog.shown());
}

TEST_F(RunSettingsDialogs, RunDialogOkChecksTheTimesAndStoresEveryField) {
    argonDocument(1);
    // The length unit gets more digits than its field shows, so that the check after store can
    // tell whether the value went through the text: 3.401234567 comes back as 3.40123.
    child->doc.lengthUnit = 3.401234567;
    child->doc.constTemperature = 0;
    RunDialog dialog(child);
    dialog.load(child->doc);
    dialog.create();
    dialog.show(PLACEMENT_SCREEN);
    // A zero relaxation time blocks OK even in the disabled temperature group.
    dialog.temperatureRelaxation->setText("0");
    press(&dialog, RunDialog::ID_OK);
    EXPECT_TRUE(dialog.shown());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].text, "Relaxation time must be > 0.");
    EXPECT_TRUE(dialog.temperatureRelaxation->isPosSelected(0));
    dialog.temperatureRelaxation->setText("0.2");
    dialog.timeStep->setText("0");
    press(&dialog, RunDialog::ID_OK);
    EXPECT_EQ(messages.back().text, "Time step must be > 0.");
    EXPECT_TRUE(dialog.shown());
    dialog.timeStep->setText("1e-3");

    // A text that is no number of its field's kind and range is named, and
    // the dialog stays open with that field's text selected.
    struct Refused {
        FXTextField* field;
        const char* text;
        const char* message;
    };
    // The messages distinguish three faults: a text that is no number, a number of the wrong kind,
    // and one outside its range. 99999999999 is there because it does not fit the 32-bit step
    // count, whose largest value is 2147483647; the message then names both ends of the range.
    const Refused refused[] = {
        {dialog.stepCount, "-5", "Number steps: -5 is out of range; it must be at least 0."},
        {dialog.stepCount, "7.9", "Number steps: \"7.9\" is not a whole number."},
        {dialog.stepCount, "99999999999", "Number steps: 99999999999 is out of range; it must be from 0 to 2147483647."},
        {dialog.initialTemperature, "-300", "Initial temperature (K): -300 is out of range; it must be at least 0."},
        {dialog.timeStep, "", "Time step: a number is needed."},
        {dialog.px, "5 bar", "Px(Mbar): \"5 bar\" is not a number."},
        // A list radius below the cut-off would drop pairs.
        {dialog.cutoffFactor, "0.5", "Cutoff factor: 0.5 is out of range; it must be at least 1."},
        // A run without a snapshot or a report has nothing to show.
        {dialog.savePeriod, "0", "Save step: 0 is out of range; it must be at least 1."},
        {dialog.printPeriod, "0", "Print step: 0 is out of range; it must be at least 1."},
    };
    for (const Refused& r : refused) {
        // The good text is put back after each case, so that a dialog holds one wrong field at a
        // time and the single message can be tied to it.
        const FXString kept = r.field->getText();
        r.field->setText(r.text);
        messages.clear();
        press(&dialog, RunDialog::ID_OK);
        ASSERT_EQ(messages.size(), 1u) << r.text;
        EXPECT_EQ(messages[0].title, "Error");
        EXPECT_EQ(messages[0].text, r.message);
        EXPECT_TRUE(dialog.shown());
        // The selection is demanded just for an enabled field with some text: an empty text has no
        // character to select, and a disabled field may be refused without being selected.
        EXPECT_TRUE(*r.text == '\0' || !r.field->isEnabled() || r.field->isPosSelected(0)) << r.text;
        r.field->setText(kept);
    }
    dialog.stepCount->setText("7");
    messages.clear();
    press(&dialog, RunDialog::ID_OK);
    EXPECT_FALSE(dialog.shown());
    EXPECT_TRUE(messages.empty());
    // OK checks the texts and closes the dialog, while writing to the document is this separate
    // call. The widgets keep their texts after hiding, so store can still read them here.
    dialog.store(child->doc);
    EXPECT_EQ(child->doc.timeStep, 1e-3);
    EXPECT_EQ(child->doc.stepCount, 7);
    EXPECT_EQ(child->doc.temperatureRelaxTime, 0.2);
    EXPECT_EQ(child->doc.lengthUnit, 3.40123);  // through its 6-digit text
    EXPECT_EQ(child->doc.timeReduced, 0);
    EXPECT_EQ(child->doc.timeFemtoseconds, 1);  // as loaded from the test document

    // The dialog's own loop: OK gives true, the close box false.
    RunDialog modal(child);
    modal.load(child->doc);
    // The same dialog object goes through its modal loop twice, which also shows that it can be
    // executed again after it has been closed.
    EXPECT_EQ(executeWith(modal, [&] { press(&modal, RunDialog::ID_OK); }), 1u);
    EXPECT_EQ(executeWith(modal, [&] { modal.handle(&modal, FXSEL(SEL_CLOSE, 0), nullptr); }), 0u);
    EXPECT_EQ(child->doc.dialogActive, 0);
}

// The thermostat's relaxation time: switched on with one shorter than a
// time step (the old default 0.1 against a step of 5 fs), it gets a hundred
// steps; OK refuses one shorter than a step, in either time unit.
TEST_F(RunSettingsDialogs, TheThermostatGetsAHundredStepsAndNoLessThanOne) {
    argonDocument(1);
    child->doc.constTemperature = 0;
    child->doc.temperatureRelaxTime = 0.1;
    RunDialog dialog(child);
    dialog.load(child->doc);
    dialog.create();
    dialog.show(PLACEMENT_SCREEN);
    // The unit is settled before the text is set, so that 5 is taken as femtoseconds and is not
    // converted.
    press(&dialog, RunDialog::ID_FEMTOSECONDS);
    dialog.timeStep->setText("5");
    // The conversion uses the units shown in the dialog's own fields: 5 fs / 10.1806 fs is about
    // 0.491, and a hundred steps are then about 49.1.
    const double step = 5.0 / reducedTimeUnitFs(fieldDouble(dialog.amx), fieldDouble(dialog.ux), fieldDouble(dialog.rx));
    // The rest depends on this: with a step of 0.1 or less the stored relaxation time would
    // already span a step and would not be replaced.
    ASSERT_GT(step, 0.1);
    // Setting the check in code sends no message, so the command is pressed as well; the handler
    // then reads the new state of the check.
    dialog.constTemperature->setCheck(TRUE);
    press(&dialog, RunDialog::ID_CONST_TEMPERATURE);
    EXPECT_EQ(dialog.temperatureRelaxation->getText(), FXString(fmtLowerG(100 * step).c_str()));
    // One that spans a step already is kept.
    dialog.constTemperature->setCheck(FALSE);
    press(&dialog, RunDialog::ID_CONST_TEMPERATURE);
    // The time is set while the thermostat is off, and 10 is well above the step of about 0.491,
    // so switching on has no reason to change it.
    dialog.temperatureRelaxation->setText("10");
    dialog.constTemperature->setCheck(TRUE);
    press(&dialog, RunDialog::ID_CONST_TEMPERATURE);
    EXPECT_EQ(dialog.temperatureRelaxation->getText(), "10");

    for (const bool femtoseconds : {true, false}) {
        SCOPED_TRACE(femtoseconds);
        // On the second pass this converts the 5 fs in the step field into about 0.491 reduced.
        // The relaxation time is not converted, so the same 0.9 × step, about 0.442, is too short
        // in both passes.
        press(&dialog, femtoseconds ? RunDialog::ID_FEMTOSECONDS : RunDialog::ID_REDUCED);
        dialog.temperatureRelaxation->setText(fmtLowerG(0.9 * step).c_str());
        messages.clear();
        press(&dialog, RunDialog::ID_OK);
        ASSERT_EQ(messages.size(), 1u);
        // The expected number is worked out from the step field's text, not from the variable, so
        // that it carries the same rounding as the dialog. In femtoseconds the text is multiplied
        // by step / 5, the reduced time per femtosecond; in reduced units it is used as it stands.
        EXPECT_EQ(messages[0].text, "Relaxation time must be at least one time step (" + fmtLowerG(fieldDouble(dialog.timeStep) *
                                        (femtoseconds ? step / 5.0 : 1.0)) + " in reduced units).");
        EXPECT_TRUE(dialog.shown());
        EXPECT_TRUE(dialog.temperatureRelaxation->isPosSelected(0));
    }
    // A relaxation time of exactly one step passes, so the limit belongs to the allowed range.
    dialog.temperatureRelaxation->setText(fmtLowerG(step).c_str());
    messages.clear();
    press(&dialog, RunDialog::ID_OK);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(dialog.shown());
}

// The engine has no neighbour list for the Coulomb sums: with one on the
// dialog shows the list off and why, and leaves the setting for later jobs.
TEST_F(RunSettingsDialogs, ACoulombSumKeepsTheNeighbourListOffAndSaysWhy) {
    argonDocument(1);
    // A dialog without the Coulomb sum is the baseline: the note is hidden and the list on, so the
    // differences below come from the Ewald flag alone.
    RunDialog plain(child);
    plain.load(child->doc);
    EXPECT_FALSE(plain.neighbourListNote->shown());
    EXPECT_EQ(plain.useNeighbourList->getCheck(), TRUE);

    child->doc.useEwald = 1;
    RunDialog dialog(child);
    dialog.load(child->doc);
    dialog.create();
    dialog.show(PLACEMENT_SCREEN);
    EXPECT_EQ(dialog.useNeighbourList->getCheck(), FALSE);
    for (FXWindow* off : std::initializer_list<FXWindow*>{dialog.useNeighbourList, dialog.maxNeighbours,
                                                          dialog.cutoffFactor, dialog.hmin, dialog.hmax})
        EXPECT_FALSE(off->isEnabled());
    // Restart disables the initial temperature together with the list; the Ewald sum must leave it
    // editable.
    EXPECT_TRUE(dialog.initialTemperature->isEnabled());
    EXPECT_TRUE(dialog.neighbourListNote->shown());
    EXPECT_STREQ(dialog.neighbourListNote->getText().text(), "Off with the Ewald sum:\nthe engine has no list for it.");
    // The whole note is seen.
    testsupport::processEvents();
    // A window smaller than its default size would cut the two-line note off. The sizes mean
    // something after the layout has run, hence the events processed before.
    EXPECT_GE(dialog.neighbourListNote->getHeight(), dialog.neighbourListNote->getDefaultHeight());
    EXPECT_GE(dialog.neighbourListNote->getWidth(), dialog.neighbourListNote->getDefaultWidth());
    ASSERT_TRUE(shelltest::saveScreenshot(&dialog, std::string(ARTIFACT_DIR) + "/run_dialog_ewald.png"));
    press(&dialog, RunDialog::ID_OK);
    EXPECT_FALSE(dialog.shown());
    // The check shows off, yet store must not write that to the document, or the list would be
    // lost for good by opening the dialog once with the Ewald sum on.
    dialog.store(child->doc);
    EXPECT_EQ(child->doc.useNeighbourList, 1);  // for a job without the Ewald sum
}

TEST_F(RunSettingsDialogs, RunCommandStoresTheSettingsOnOkOnly) {
    argonDocument(1);
    // The callback is queued before the command because the command does not return until the
    // dialog has closed; the callback's value serves as the dialog's result.
    steps.push_back([](FXDialogBox& d) {
        as<RunDialog>(d).stepCount->setText("555");
        return cancel(d);
    });
    command(doc::ID_RUN);
    // The test document starts with 60 steps, and the 555 typed before Cancel must not reach it.
    EXPECT_EQ(child->doc.stepCount, 60);
    EXPECT_EQ(child->doc.dialogActive, 0);
    steps.push_back([](FXDialogBox& d) {
        as<RunDialog>(d).stepCount->setText("555");
        press(&d, RunDialog::ID_OK);
        return 1u;
    });
    command(doc::ID_RUN);  // then the review is cancelled
    EXPECT_EQ(child->doc.stepCount, 555);
    // The order shows the path of the command: a cancelled run dialog ends it at once, while an
    // accepted one leads on to the script review. Cancelling that review keeps the settings
    // already stored but starts no engine, so the process id stays 0.
    EXPECT_EQ(dialogs, (std::vector<std::string>{"RunDialog", "RunDialog", "LatFileDialog"}));
    EXPECT_EQ(child->doc.engineProcess.pid, 0);
}

TEST_F(RunSettingsDialogs, ScriptReviewKeepsLinesAndLineBreaks) {
    argonDocument(1);
    LatFileDialog dialog(child);
    EXPECT_STREQ(dialog.getTitle().text(), "MD Script File");
    dialog.text->setText("print 20\n");
    dialog.create();
    dialog.show(PLACEMENT_SCREEN);
    // The key acts at the cursor of the focused text, so focus and cursor are placed first; at the
    // end of the text the new line break simply follows the last one.
    dialog.text->setFocus();
    dialog.text->setCursorPos(dialog.text->getLength());
    // The Return key is built by hand and given straight to the text widget. It has to insert a
    // line break there and must not act as the dialog's default button, which would close the
    // review in the middle of an edit.
    FXEvent enter{};
    enter.type = SEL_KEYPRESS;
    enter.code = KEY_Return;
    enter.state = 0;
    enter.text = "\r";
    dialog.text->handle(&dialog, FXSEL(SEL_KEYPRESS, 0), &enter);
    EXPECT_TRUE(dialog.shown());
    EXPECT_EQ(std::string(dialog.text->getText().text()), "print 20\n\n");
    // With wrapping on, one long script line would look like several, although the line breaks are
    // part of what is being reviewed.
    EXPECT_EQ(dialog.text->getTextStyle() & TEXT_WORDWRAP, 0u);
    testsupport::processEvents();
    ASSERT_TRUE(shelltest::saveScreenshot(&dialog, std::string(ARTIFACT_DIR) + "/script_review_dialog.png"));
    // The close box counts as Cancel.
    EXPECT_EQ(executeWith(dialog, [&] { dialog.handle(&dialog, FXSEL(SEL_CLOSE, 0), nullptr); }), 0u);
}

TEST_F(RunSettingsDialogs, ReducedUnitsApplyWithAnUndoSnapshotEach) {
    argonDocument(1);
    EXPECT_TRUE(enabled(doc::ID_REDUCED_UNITS));
    steps.push_back([this](FXDialogBox& d) {
        ReducedUnitsDialog& units = as<ReducedUnitsDialog>(d);
        EXPECT_EQ(child->doc.dialogActive, 1);
        EXPECT_EQ(text(units.ux), "1");
        EXPECT_EQ(text(units.rx), "1");
        EXPECT_EQ(text(units.amx), "1");
        EXPECT_EQ(text(units.timeFactor), "1.01806e-14 s");
        EXPECT_EQ(text(units.velocityFactor), "9.8226 km/s");
        units.ux->setText("0.0104");
        units.rx->setText("3.4");
        units.amx->setText("39.948");
        // With these units the square root of 39.948 / 0.0104 is about 61.977. The time factor
        // becomes 3.4 × 61.977 × 1.01806e-14 = 2.14528e-12 s, and the velocity factor 9.8226 /
        // 61.977 = 0.158488 km/s.
        press(&units, ReducedUnitsDialog::ID_APPLY);
        EXPECT_EQ(text(units.timeFactor), "2.14528e-12 s");
        EXPECT_EQ(text(units.velocityFactor), "0.158488 km/s");
        // A second Apply with nothing changed still takes its own snapshot, which is why two are
        // counted after the dialog.
        press(&units, ReducedUnitsDialog::ID_APPLY);
        // Units the engine cannot take are refused here, not at run time.
        for (const char* tiny : {"1e-300", "0"}) {
            units.amx->setText(tiny);
            messages.clear();
            press(&units, ReducedUnitsDialog::ID_APPLY);
            EXPECT_EQ(messages.size(), 1u);
            // The fatal googletest assertions need a function returning void and this callback
            // returns a result, so the access to the first message is guarded by hand.
            if (!messages.empty())
                EXPECT_EQ(messages[0].text, "AMX(amu): " + std::string(tiny) + " is out of range; it must be from 1e-30 to 1e+30.");
        }
        // A refused Apply leaves the document as it was; it also takes no snapshot, since the
        // count stays at 2 after both refusals.
        EXPECT_EQ(child->doc.massUnit, 39.948);
        units.amx->setText("39.948");
        units.ux->setText("5");  // not applied
        return cancel(d);
    });
    // Cancel does not take back what Apply has stored: the document keeps 0.0104, and the 5 typed
    // afterwards is dropped.
    command(doc::ID_REDUCED_UNITS);
    EXPECT_EQ(child->doc.dialogActive, 0);
    EXPECT_EQ(child->doc.energyUnit, 0.0104);
    EXPECT_EQ(child->doc.lengthUnit, 3.4);
    EXPECT_EQ(child->doc.massUnit, 39.948);
    EXPECT_TRUE(child->doc.modified());
    EXPECT_EQ(child->doc.undoCount, 2);
    // The first undo goes back to the state before the second Apply, which held the same units.
    // The original 1 returns with the second undo.
    command(doc::ID_UNDO);
    command(doc::ID_UNDO);
    EXPECT_EQ(child->doc.energyUnit, 1);
    EXPECT_EQ(child->doc.lengthUnit, 1);
}

TEST_F(RunSettingsDialogs, HardSpheresStoreOnOkWithASnapshot) {
    argonDocument(1);
    EXPECT_TRUE(enabled(doc::ID_HARD_SPHERES));
    steps.push_back([](FXDialogBox& d) {
        HardSphereDialog& spheres = as<HardSphereDialog>(d);
        EXPECT_EQ(text(spheres.diameter), "1.4");
        EXPECT_EQ(text(spheres.emin), "1E+19");
        EXPECT_EQ(spheres.useIntegrator->getCheck(), FALSE);
        spheres.diameter->setText("2.5");
        return cancel(d);
    });
    command(doc::ID_HARD_SPHERES);
    // Cancel must leave all three untouched: the value, the undo count and the modified mark.
    EXPECT_EQ(child->doc.hardSphereDiameter, 1.4);
    EXPECT_EQ(child->doc.undoCount, 0);
    EXPECT_FALSE(child->doc.modified());
    // OK with unchanged fields still takes a snapshot and marks the document, as there is no
    // comparison with the old values.
    steps.push_back(accept);
    command(doc::ID_HARD_SPHERES);
    EXPECT_EQ(child->doc.undoCount, 1);
    EXPECT_TRUE(child->doc.modified());
    steps.push_back([this](FXDialogBox& d) {
        HardSphereDialog& spheres = as<HardSphereDialog>(d);
        spheres.diameter->setText("2.5");
        spheres.emin->setText("abc");
        spheres.useIntegrator->setCheck(TRUE);
        // The result 0 means that the dialog has not ended, so the same callback can correct the
        // field and accept again.
        EXPECT_EQ(accept(d), 0u);  // refused: the dialog stays
        EXPECT_EQ(messages.back().text, "emin(eV): \"abc\" is not a number.");
        spheres.emin->setText("0");
        return accept(d);
    });
    command(doc::ID_HARD_SPHERES);
    EXPECT_EQ(child->doc.hardSphereDiameter, 2.5);
    EXPECT_EQ(child->doc.hardSphereEmin, 0);
    EXPECT_EQ(child->doc.useHardSpheres, 1);
    EXPECT_EQ(child->doc.dialogActive, 0);
    const std::string script = buildRunScript(child->doc).script;
    EXPECT_NE(script.find("diam 2.5\n"), std::string::npos);
    // The text is matched to the character, including the two spaces after emin, and the
    // integrator line must follow directly.
    EXPECT_NE(script.find("emin  0\nintegrator hard_spheres\n"), std::string::npos);
}

TEST_F(RunSettingsDialogs, ConductivityCloseStoresTheCloseBoxDrops) {
    EXPECT_FALSE(enabled(doc::ID_CALC_CONDUCTIVITY));
    argonDocument(1);
    EXPECT_TRUE(enabled(doc::ID_CALC_CONDUCTIVITY));
    // This dialog is not modal: the command returns with it still shown, so the test reaches it
    // through the window's tasks and needs no queued callback.
    command(doc::ID_CALC_CONDUCTIVITY);
    DialogConductivity* dialog = child->tasks().conductivityDialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->shown());
    EXPECT_EQ(child->doc.dialogActive, 1);
    EXPECT_STREQ(dialog->getTitle().text(), "Conductivity calculation ");
    // The order is that of the fields, which differs from the script: calc_cond writes the third
    // value, 50, before the second, 5000, and the fifth, 100000, becomes the length of the NVE
    // run.
    const char* values[5] = {"20", "5000", "50", "100", "100000"};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(text(dialog->fields[k]), values[k]);
        EXPECT_FALSE(dialog->fields[k]->isEnabled());
    }
    // The NVE check is already on but cannot be changed until the calculation itself is switched
    // on, and the same holds for the number fields.
    EXPECT_EQ(dialog->runNve->getCheck(), TRUE);
    EXPECT_FALSE(dialog->runNve->isEnabled());
    EXPECT_EQ(dialog->calcConductivity->getCheck(), FALSE);
    click(dialog->calcConductivity, true);
    EXPECT_TRUE(dialog->fields[0]->isEnabled());
    EXPECT_TRUE(dialog->runNve->isEnabled());
    testsupport::processEvents();
    ASSERT_TRUE(shelltest::saveScreenshot(dialog, std::string(ARTIFACT_DIR) + "/conductivity_dialog.png"));
    press(dialog, DialogConductivity::ID_STORE_CLOSE);
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(child->doc.dialogActive, 0);
    EXPECT_EQ(child->doc.calcConductivity, 1);
    // Unlike the reduced units and the hard spheres, these settings are stored without marking the
    // document as modified.
    EXPECT_FALSE(child->doc.modified());
    std::string script = buildRunScript(child->doc).script;
    // The ordinary 60 steps come first; the temperature and pressure clamps are then switched off
    // before the 100000 steps of the NVE run, so that run has neither of them acting.
    EXPECT_NE(script.find("calc_cond 20 50 5000 100\nrun 60\nclamp temp off\nclamp press off\nrun 100000\nfinish\n"),
              std::string::npos)
        << script;

    // The close box keeps the stored settings.
    command(doc::ID_CALC_CONDUCTIVITY);
    // The pointer is read again after each command, because the command may have put a new dialog
    // in the place of the old one.
    dialog = child->tasks().conductivityDialog;
    EXPECT_EQ(dialog->calcConductivity->getCheck(), TRUE);
    dialog->fields[0]->setText("21");
    click(dialog->runNve, false);
    dialog->handle(dialog, FXSEL(SEL_CLOSE, 0), nullptr);
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(child->doc.conductivitySettings[0], 20);
    EXPECT_EQ(child->doc.conductivityRunNve, 1);

    // A second command replaces a dialog still shown.
    command(doc::ID_CALC_CONDUCTIVITY);
    command(doc::ID_CALC_CONDUCTIVITY);
    dialog = child->tasks().conductivityDialog;
    EXPECT_TRUE(dialog->shown());
    // The flag stays at 1 with the replacement, so closing the old dialog and opening the new one
    // must balance.
    EXPECT_EQ(child->doc.dialogActive, 1);

    // Without the NVE run a single run follows calc_cond.
    dialog->fields[0]->setText("21x");
    // Setting the check without a message is enough here, since storing reads the state of the
    // widget.
    dialog->runNve->setCheck(FALSE);
    press(dialog, DialogConductivity::ID_STORE_CLOSE);
    EXPECT_EQ(messages.back().text, "Num divisions: \"21x\" is not a number.");
    EXPECT_TRUE(dialog->shown());
    // A refused text stores nothing and leaves the dialog open, so the 20 from the first round is
    // still in the document.
    EXPECT_EQ(child->doc.conductivitySettings[0], 20);
    dialog->fields[0]->setText("21");
    press(dialog, DialogConductivity::ID_STORE_CLOSE);
    EXPECT_EQ(child->doc.conductivitySettings[0], 21);
    script = buildRunScript(child->doc).script;
    EXPECT_NE(script.find("calc_cond 21 50 5000 100\nrun 60\nfinish\n"), std::string::npos) << script;
    // The dialog has been closed by now but still exists and answers messages: closing hides it
    // and does not delete it at once.
    press(dialog, DialogConductivity::ID_HELP);
    EXPECT_EQ(opened.back(), state_.session.programFolder + "help/conductivity.htm");
}

}  // namespace
}  // namespace tasktest
