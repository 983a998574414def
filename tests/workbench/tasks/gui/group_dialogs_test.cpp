// The commands and modeless dialogs that name groups of atoms: analysis
// volumes, shock-wave groups, the applied force's two atoms, fixed atoms,
// and centring of the structure.
#include <gtest/gtest.h>

#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "tasks/gui/atom_force_dialog.h"
#include "tasks/gui/settings_target.h"
#include "tasks/gui/shock_wave_dialogs.h"
#include "tasks/gui/volume_dialog.h"
#include "tasks/atom_groups.h"
#include "tasks/run_job.h"
#include "workbench/shell/gui/shell_fixture.h"
#include "workbench/tasks/gui/task_fixture.h"

using namespace FX;
namespace doc = DocumentCommand;

namespace tasktest {
namespace {

// Each test opens a modeless dialog on the child window's document, changes the selection or the
// widgets behind its back as a user would, and compares the dialog's own copy with the document.
// The open functions return the dialog the window's settings hold at that moment, so a test asks
// again after each reopening instead of keeping the old pointer.
class GroupDialogs : public TaskWindowTest {
protected:
    // Sets the flags directly instead of clicking. The atoms are indices from 0 and must differ,
    // since the length of the list becomes the selected count. The events are processed at the end
    // so that buttons that depend on the selection are up to date when a test looks at them.
    void select(const std::vector<int>& atoms) {
        DocumentData& d = child->doc;
        d.selectNone();
        for (int i : atoms) d.atomSelected[uint32_t(i)] = 1;
        d.selectedCount = int32_t(atoms.size());
        child->rebuildScene();
        testsupport::processEvents();
    }
    // Reads the flags and not the count, in rising order: after selecting 9, 3, 4 it returns 3, 4,
    // 9. Tests that care about the count compare selectedCount separately.
    std::vector<int> selected() const {
        std::vector<int> atoms;
        for (int i = 0; i < child->doc.atomCount; ++i)
            if (child->doc.atomSelected[uint32_t(i)] == 1) atoms.push_back(i);
        return atoms;
    }
    // Takes just the first `count` entries, because the number of members is kept beside the array
    // and not in it.
    static std::vector<int> members(const IntArray& list, int count) {
        std::vector<int> atoms;
        for (int k = 0; k < count; ++k) atoms.push_back(list[uint32_t(k)]);
        return atoms;
    }
    // Sends the viewer's own selection message with a list of picked objects that ends in a null
    // pointer. The pick lives on the stack, which is enough because the message is handled before
    // the function returns. The atom is an index from 0, while the force dialog shows numbers from
    // 1.
    void pick(int atom) {
        ScenePick pick(atom);
        FXGLObject* picked[2] = {&pick, nullptr};
        child->handle(child->getViewer(), FXSEL(SEL_SELECTED, doc::ID_VIEWER), picked);
    }
    // A click on a table cell, as the table reports it.
    static void clickCell(FXTable* table, int row) {
        // The message carries no data, so the row has to be made the table's current item before
        // it is sent.
        table->setCurrentItem(row, 0);
        table->getTarget()->handle(table, FXSEL(SEL_CLICKED, table->getSelector()), nullptr);
    }
    static bool isEnabled(FXWindow* window) { return window->isEnabled() != FALSE; }
    static std::string cell(FXTable* table, int row, int column) { return table->getItemText(row, column).text(); }

    // Null if the command opened nothing, which is why the first use in a test checks the pointer.
    SetVolumeDialog* openVolumes() {
        command(doc::ID_SET_VOLUMES);
        testsupport::processEvents();
        return child->settings().volumeDialog;
    }
    ShockWavesDialog* openShockWaves() {
        command(doc::ID_ATOM_VELOCITIES);
        testsupport::processEvents();
        return child->settings().shockWavesDialog;
    }
    AtomFreqDialog* openForce() {
        command(doc::ID_ATOM_FORCE);
        testsupport::processEvents();
        return child->settings().atomForceDialog;
    }
};

// --- Analysis volumes

TEST_F(GroupDialogs, VolumesAreMadeFromTheSelection) {
    // No atoms yet, so there is nothing to make a volume from and no volume to select.
    EXPECT_FALSE(enabled(doc::ID_SET_VOLUMES));
    EXPECT_FALSE(enabled(doc::ID_SELECT_VOLUMES));
    argonDocument(2);
    DocumentData& d = child->doc;
    // From here on modified() tells what the dialog did and not what building the document did.
    d.markSaved();
    SetVolumeDialog* dialog = openVolumes();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->shown());
    EXPECT_EQ(d.dialogActive, 1);
    EXPECT_FALSE(enabled(doc::ID_SET_VOLUMES));
    EXPECT_FALSE(enabled(doc::ID_UNDO));
    EXPECT_EQ(dialog->table->getNumRows(), 0);
    for (FXWindow* w : {static_cast<FXWindow*>(dialog->addVolume), static_cast<FXWindow*>(dialog->delVolume),
                        static_cast<FXWindow*>(dialog->calcRdf), static_cast<FXWindow*>(dialog->calcMsd),
                        static_cast<FXWindow*>(dialog->rdfFields[0]),
                        static_cast<FXWindow*>(dialog->msdFields[2])})
        EXPECT_FALSE(isEnabled(w));
    // While it is shown the window stays open.
    child->close();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, "Please close all dialogs.");

    select({9, 3, 4});
    EXPECT_TRUE(isEnabled(dialog->addVolume));
    click(dialog->calcRdf, true);  // no row yet: only the check changes
    // The counter goes on from one test to the next, so the expected names are worked out from its
    // value before the press: after 4 given names the next two are vol5 and vol6.
    const int given = volumeNamesGiven();
    press(dialog, SetVolumeDialog::ID_ADD_VOLUME);
    testsupport::processEvents();
    ASSERT_EQ(dialog->table->getNumRows(), 1);
    EXPECT_EQ(cell(dialog->table, 0, 0), "vol" + std::to_string(given + 1));
    // The members are atom indices from 0 in rising order, whatever the order of selection. The
    // shock-wave groups further down count from 1.
    EXPECT_EQ(members(dialog->working(0).atoms, dialog->working(0).atomCount), (std::vector<int>{3, 4, 9}));
    EXPECT_EQ(dialog->working(0).rdf, 1);
    EXPECT_EQ(dialog->working(0).msd, 0);
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(d.modified());
    // The first Add takes the undo snapshot at once, long before OK stores the volumes.
    EXPECT_EQ(d.undoCount, 1);
    EXPECT_EQ(dialog->selectedRow(), 0);
    EXPECT_TRUE(isEnabled(dialog->delVolume));
    // The fields of a calculation follow its check on the current volume: RDF was checked before
    // the Add, MSD was not.
    EXPECT_TRUE(isEnabled(dialog->rdfFields[2]));
    EXPECT_FALSE(isEnabled(dialog->msdFields[0]));
    EXPECT_FALSE(isEnabled(dialog->addVolume));  // nothing selected now
    EXPECT_EQ(text(dialog->rdfFields[2]), "0.1");
    EXPECT_EQ(text(dialog->rdfFields[3]), "5");
    EXPECT_EQ(text(dialog->msdFields[1]), "1000");
    EXPECT_TRUE(shelltest::saveScreenshot(dialog, std::string(ARTIFACT_DIR) + "/volume_dialog.png"));

    // A value goes to the volume that is current when the field reports it.
    setText(dialog->rdfFields[1], "500");
    setText(dialog->rdfFields[3], "7.5");
    // The new volume takes over the checks, but its numbers start from the defaults: its rdfType2
    // is 1 although the field showed 500 for the first volume.
    select({0, 1});
    press(dialog, SetVolumeDialog::ID_ADD_VOLUME);
    EXPECT_EQ(cell(dialog->table, 1, 0), "vol" + std::to_string(given + 2));
    EXPECT_EQ(dialog->working(1).rdf, 1);  // inherits the checks
    EXPECT_EQ(dialog->working(1).rdfType2, 1);
    EXPECT_EQ(dialog->working(0).rdfType2, 500);
    EXPECT_EQ(dialog->working(0).rdfRmax, 7.5);
    EXPECT_EQ(d.undoCount, 1);  // one snapshot per dialog

    // A click shows a volume: its atoms selected, its values in the fields.
    clickCell(dialog->table, 0);
    testsupport::processEvents();
    EXPECT_EQ(selected(), (std::vector<int>{3, 4, 9}));
    EXPECT_EQ(d.selectedCount, 3);
    EXPECT_EQ(text(dialog->rdfFields[1]), "500");
    EXPECT_EQ(text(dialog->rdfFields[3]), "7.5");
    click(dialog->calcMsd, true);
    click(dialog->calcStress, true);
    setText(dialog->msdFields[2], "10");
    clickCell(dialog->table, 1);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));
    // MSD was checked while the first volume was current, so the second one shows its own,
    // unchecked state.
    EXPECT_FALSE(dialog->calcMsd->getCheck());

    dialog->table->setItemText(0, 0, "core");
    press(dialog, SetVolumeDialog::ID_HELP);
    press(dialog, SetVolumeDialog::ID_OK);
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(d.dialogActive, 0);
    EXPECT_EQ(d.openDialogFlags.volumes, 0);
    EXPECT_TRUE(selected().empty());
    ASSERT_EQ(d.volumeCount, 2);
    EXPECT_EQ(d.volumes[0].name, "core");
    // Puts both checks into one number: msd 1 and rdf 1 give 1 + 4 = 5. MSD alone would give 1 and
    // RDF alone 4.
    EXPECT_EQ(d.volumes[0].msd + 4 * d.volumes[0].rdf, 5);
    EXPECT_EQ(d.writeStress, 1);  // the run's one switch
    EXPECT_EQ(d.volumes[0].msdPeriod, 10);
    EXPECT_EQ(d.volumes[0].rdfRmax, 7.5);
    EXPECT_EQ(members(d.volumes[1].atoms, d.volumes[1].atomCount), (std::vector<int>{0, 1}));
    EXPECT_EQ(opened, std::vector<std::string>{state_.session.programFolder + "help/Setvlmdlg.htm"});
    EXPECT_TRUE(enabled(doc::ID_SET_VOLUMES));
    EXPECT_TRUE(enabled(doc::ID_SELECT_VOLUMES));

    // Select volumes: each shared atom once, the old selection gone.
    d.volumes[1].atoms.setAtGrow(2, 4);
    d.volumes[1].atomCount = 3;
    // The volumes now hold 3, 4, 9 and 0, 1, 4. Atom 4 is in both, so the selected count must be 5
    // and not 6, and atom 20 must be dropped.
    select({20});
    command(doc::ID_SELECT_VOLUMES);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 3, 4, 9}));
    EXPECT_EQ(d.selectedCount, 5);
    // Selecting the volumes takes a snapshot of its own, beside the one of the dialog.
    EXPECT_EQ(d.undoCount, 2);
}

TEST_F(GroupDialogs, VolumeTableEditsReachTheDocumentOnlyOnOk) {
    argonDocument(2);
    DocumentData& d = child->doc;
    SetVolumeDialog* dialog = openVolumes();
    // Volumes of one, two and three atoms, so that a mix-up of rows shows in the member count as
    // well as in the names.
    for (const std::vector<int>& atoms : std::vector<std::vector<int>>{{1}, {2, 3}, {4, 5, 6}}) {
        select(atoms);
        press(dialog, SetVolumeDialog::ID_ADD_VOLUME);
    }
    const std::string third = cell(dialog->table, 2, 0);
    press(dialog, SetVolumeDialog::ID_OK);
    ASSERT_EQ(d.volumeCount, 3);

    // A new dialog shows them with no row selected; deleting the middle one
    // keeps the others in order; Cancel stores nothing but the mark stays.
    d.markSaved();
    dialog = openVolumes();
    ASSERT_EQ(dialog->table->getNumRows(), 3);
    EXPECT_EQ(dialog->selectedRow(), -1);
    EXPECT_FALSE(isEnabled(dialog->delVolume));
    clickCell(dialog->table, 1);
    testsupport::processEvents();
    EXPECT_TRUE(isEnabled(dialog->delVolume));
    press(dialog, SetVolumeDialog::ID_DEL_VOLUME);
    testsupport::processEvents();
    ASSERT_EQ(dialog->table->getNumRows(), 2);
    // The third volume moves up with its name and its atoms together. The slot it leaves is
    // emptied, so nothing of it stays behind the last row.
    EXPECT_EQ(cell(dialog->table, 1, 0), third);
    EXPECT_EQ(members(dialog->working(1).atoms, dialog->working(1).atomCount), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(dialog->working(2).atomCount, 0);
    EXPECT_FALSE(isEnabled(dialog->delVolume));
    EXPECT_TRUE(d.modified());
    // Counted after the deletion, which may have taken its snapshot already. Cancel must neither
    // add one nor take one back.
    const int snapshots = d.undoCount;
    press(dialog, FXDialogBox::ID_CANCEL);
    EXPECT_EQ(d.volumeCount, 3);
    EXPECT_EQ(d.undoCount, snapshots);
    EXPECT_EQ(d.dialogActive, 0);

    // Members keep their numbers when atoms go; a click selects the rest.
    d.volumes[2].atoms[2] = d.atomCount + 5;
    dialog = openVolumes();
    clickCell(dialog->table, 2);
    // The third member now lies beyond the last atom. It is passed over when the atoms are
    // selected, as there is no flag for it, and OK still stores all three members.
    EXPECT_EQ(selected(), (std::vector<int>{4, 5}));
    press(dialog, SetVolumeDialog::ID_OK);
    EXPECT_EQ(d.volumes[2].atomCount, 3);
}

// A name is refused where it is typed, with the message the job would give,
// and the dialog keeps what was typed: the volume's name in its table, the
// shock-wave group's in "Add shock wave".
TEST_F(GroupDialogs, NamesThatCannotNameTheJobsFilesAreRefusedWhereTheyAreTyped) {
    argonDocument(2);
    DocumentData& d = child->doc;
    SetVolumeDialog* dialog = openVolumes();
    select({1, 2});
    press(dialog, SetVolumeDialog::ID_ADD_VOLUME);
    dialog->table->setItemText(0, 0, "my core");
    // A refused OK stores nothing at all: the dialog stays open and the document has no volume
    // until the name is corrected.
    press(dialog, SetVolumeDialog::ID_OK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].text, volumeNameMessage("my core"));
    EXPECT_EQ(messages[0].text.rfind("Invalid volume name \"my core\".", 0), 0u);
    EXPECT_TRUE(dialog->shown());
    EXPECT_EQ(d.volumeCount, 0);
    dialog->table->setItemText(0, 0, "core");
    press(dialog, SetVolumeDialog::ID_OK);
    EXPECT_FALSE(dialog->shown());
    ASSERT_EQ(d.volumeCount, 1);
    EXPECT_EQ(d.volumes[0].name, "core");

    messages.clear();
    ShockWavesDialog* shocks = openShockWaves();
    select({3, 4});
    // The step is queued before the press because "Add" runs a modal box, and the step is what
    // answers it. An accept that returns 0 was refused and leaves the box open, so the same step
    // can correct the name and accept again.
    steps.push_back([&](FXDialogBox& box) {
        AddShockWaveDialog& add = as<AddShockWaveDialog>(box);
        add.name->setText("pis\nton");
        EXPECT_EQ(accept(box), 0u);
        EXPECT_EQ(text(add.name), "pis\nton");
        add.name->setText("piston");
        return accept(box);
    });
    press(shocks, ShockWavesDialog::ID_ADD);
    // The list was cleared after the volume's message, so this one comes from the shock-wave name
    // alone.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, shockGroupNameMessage("pis\nton"));
    ASSERT_EQ(d.shockGroupCount, 1);
    EXPECT_EQ(d.shockWaves[0].name, "piston");
}

// The names the dialog gives never make the engine stop: one that would share
// a result file with a volume of the table (vol12 beside vol1) is passed
// over, and a typed one that would is refused with the engine's words. The
// stress check is the run's one switch, not the current volume's.
TEST_F(GroupDialogs, VolumeNamesNeverShareAResultFileAndStressIsTheRunsSwitch) {
    argonDocument(2);
    DocumentData& d = child->doc;
    // Both stress settings start at 0, so that the stress line of the script below can come from
    // the dialog's check alone.
    d.writeStress = 0;
    d.thermalStress = 0;
    SetVolumeDialog* dialog = openVolumes();
    EXPECT_STREQ(dialog->calcStress->getText().text(), "Calc stress (every volume)");
    EXPECT_TRUE(isEnabled(dialog->calcStress));  // without a row too
    std::vector<std::string> names;
    // Enough volumes to bring the given names into conflict: with vol1 in the table, vol10 to
    // vol19 would have to be passed over. Each name is then compared with all the names before it.
    for (int k = 0; k < 20; ++k) {
        select({k});
        press(dialog, SetVolumeDialog::ID_ADD_VOLUME);
        names.push_back(cell(dialog->table, k, 0));
    }
    for (size_t second = 1; second < names.size(); ++second)
        for (size_t first = 0; first < second; ++first)
            EXPECT_EQ(sharedVolumeResultFile(names[first], names[second]), "") << names[first] << " " << names[second];
    // (Names no earlier test of the process can have given: the counter
    // behind the given names is the program's.)
    dialog->table->setItemText(0, 0, "zz1");
    // The two names differ in case, and still they clash, so the comparison of result files
    // ignores case.
    dialog->table->setItemText(1, 0, "ZZ12");
    click(dialog->calcStress, true);
    press(dialog, SetVolumeDialog::ID_OK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "The volumes \"zz1\" and \"ZZ12\" can't both be written: the result file ZZ12 of the "
                                "volume ZZ12 is a result file of the volume zz1 too.\nRename one of them in Tasks > "
                                "Set volumes.");
    // The stress check was set before this OK, but it is stored together with the volumes, so a
    // refused OK leaves writeStress at 0 too.
    EXPECT_TRUE(dialog->shown());
    EXPECT_EQ(d.volumeCount, 0);
    EXPECT_EQ(d.writeStress, 0);
    dialog->table->setItemText(1, 0, "vol2x");
    press(dialog, SetVolumeDialog::ID_OK);
    ASSERT_EQ(d.volumeCount, 20);
    EXPECT_EQ(d.writeStress, 1);

    // The script has the run's stress line only.
    const JobScript job = buildRunScript(d);
    // Counts each place where the word stands, starting the next search one character further.
    // With twenty volumes a line written for each volume would show as more than one.
    size_t lines = 0;
    for (size_t at = job.script.find("stress "); at != std::string::npos; at = job.script.find("stress ", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << job.script;
    EXPECT_NE(job.script.find("\nstress on\n"), std::string::npos);
}

// --- Shock waves

TEST_F(GroupDialogs, ShockGroupsAreAddedFromTheSelectionAndEdited) {
    EXPECT_FALSE(enabled(doc::ID_ATOM_VELOCITIES));
    argonDocument(2);
    DocumentData& d = child->doc;
    d.markSaved();
    ShockWavesDialog* dialog = openShockWaves();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(enabled(doc::ID_ATOM_VELOCITIES));
    EXPECT_EQ(d.dialogActive, 1);
    EXPECT_STREQ(dialog->factor->getText().text(), "Velocity reduced factor=9.8226 km/s");
    EXPECT_EQ(dialog->table->getNumColumns(), 6);
    EXPECT_STREQ(dialog->table->getColumnText(2).text(), "Velocity");

    // Without a selection: a warning, no group, but the one snapshot.
    press(dialog, ShockWavesDialog::ID_ADD);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Warning");
    EXPECT_EQ(messages[0].text, "You must select atoms.");
    // The snapshot is taken before the selection is looked at, so an Add that fails already uses
    // the dialog's one snapshot. The Add that succeeds below leaves the count at 1.
    EXPECT_EQ(d.undoCount, 1);
    EXPECT_FALSE(d.modified());

    select({3, 4, 7, 8, 9});
    // The name proposed is "Shock" and the number of rows plus one, here 1. The first accept is
    // refused for the step 12.7, the second one stores 12.
    steps.push_back([](FXDialogBox& box) {
        AddShockWaveDialog& add = as<AddShockWaveDialog>(box);
        EXPECT_EQ(text(add.name), "Shock1");
        EXPECT_EQ(text(add.step), "1");
        EXPECT_EQ(text(add.velocity), "0");
        EXPECT_EQ(text(add.direction[2]), "0");
        EXPECT_TRUE(shelltest::saveScreenshot(&add, std::string(ARTIFACT_DIR) + "/add_shock_wave_dialog.png"));
        add.step->setText("12.7");
        add.velocity->setText("0.123456789");
        add.direction[0]->setText("1");
        EXPECT_EQ(accept(box), 0u);  // a step is a whole number
        add.step->setText("12");
        return accept(box);
    });
    press(dialog, ShockWavesDialog::ID_ADD);
    ASSERT_EQ(d.shockGroupCount, 1);
    // The group stores atom numbers from 1: the selected indices 3, 4, 7, 8, 9 become 4, 5, 8, 9,
    // 10. A volume's members are indices from 0, so the two lists must not be mixed.
    EXPECT_EQ(members(d.shockWaves[0].atoms, d.shockWaves[0].atomCount), (std::vector<int>{4, 5, 8, 9, 10}));
    EXPECT_EQ(d.shockWaves[0].startStep, 12);
    EXPECT_EQ(cell(dialog->table, 0, 1), "12");  // as typed
    EXPECT_STREQ(dialog->table->getRowText(0).text(), "1");
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(d.undoCount, 1);

    // The loop value is both the atom and the base of the expected name: with one row present atom
    // 0 gets Shock2, then atom 1 gets Shock3.
    for (int atom : {0, 1}) {
        select({atom});
        steps.push_back([atom](FXDialogBox& box) {
            EXPECT_EQ(text(as<AddShockWaveDialog>(box).name), "Shock" + std::to_string(atom + 2));
            return accept(box);
        });
        press(dialog, ShockWavesDialog::ID_ADD);
    }
    ASSERT_EQ(d.shockGroupCount, 3);
    testsupport::processEvents();
    EXPECT_TRUE(shelltest::saveScreenshot(dialog, std::string(ARTIFACT_DIR) + "/shock_waves_dialog.png"));

    // A click shows the group's atoms.
    clickCell(dialog->table, 0);
    // Back from the stored numbers to indices, so the click shows the atoms first selected.
    EXPECT_EQ(selected(), (std::vector<int>{3, 4, 7, 8, 9}));
    EXPECT_EQ(d.selectedCount, 5);

    // Delete the second: the third takes its place, rows renumbered.
    clickCell(dialog->table, 1);
    press(dialog, ShockWavesDialog::ID_DELETE);
    ASSERT_EQ(d.shockGroupCount, 2);
    EXPECT_EQ(d.shockWaves[1].name, "Shock3");
    // The atoms move with the name: Shock3 was made from index 1, which is stored as 2.
    EXPECT_EQ(members(d.shockWaves[1].atoms, d.shockWaves[1].atomCount), (std::vector<int>{2}));
    EXPECT_EQ(cell(dialog->table, 1, 0), "Shock3");
    EXPECT_STREQ(dialog->table->getRowText(1).text(), "2");
    EXPECT_EQ(d.undoCount, 1);
    // Del and Edit without a selected row do nothing.
    press(dialog, ShockWavesDialog::ID_DELETE);
    press(dialog, ShockWavesDialog::ID_EDIT);
    EXPECT_EQ(d.shockGroupCount, 2);

    // Edit starts from the cells and changes the values, not the atoms.
    clickCell(dialog->table, 0);
    steps.push_back([](FXDialogBox& box) {
        AddShockWaveDialog& edit = as<AddShockWaveDialog>(box);
        EXPECT_EQ(text(edit.step), "12");
        // The cell still holds the text as typed, so all nine digits come back. After a reopening
        // the cell is written from the stored number with six digits, 0.123457.
        EXPECT_EQ(text(edit.velocity), "0.123456789");
        edit.name->setText("Piston");
        edit.step->setText("40");
        return accept(box);
    });
    press(dialog, ShockWavesDialog::ID_EDIT);
    EXPECT_EQ(d.shockWaves[0].name, "Piston");
    EXPECT_EQ(d.shockWaves[0].startStep, 40);
    EXPECT_EQ(d.shockWaves[0].atomCount, 5);
    EXPECT_EQ(cell(dialog->table, 0, 0), "Piston");
    // An accepted edit takes another snapshot beside that of the Add. The cancelled one that
    // follows takes none.
    EXPECT_EQ(d.undoCount, 2);
    steps.push_back(cancel);
    press(dialog, ShockWavesDialog::ID_EDIT);
    EXPECT_EQ(d.undoCount, 2);

    // The check is stored at once; Close clears the selection and keeps it.
    click(dialog->keepVelocity, true);
    EXPECT_EQ(d.keepShockVelocity, 1);
    press(dialog, ShockWavesDialog::ID_HELP);
    EXPECT_EQ(opened.back(), state_.session.programFolder + "help/shockwavedlg.htm");
    clickCell(dialog->table, 0);
    press(dialog, ShockWavesDialog::ID_CLOSE_DIALOG);
    EXPECT_FALSE(dialog->shown());
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(d.keepShockVelocity, 1);
    EXPECT_EQ(d.dialogActive, 0);
    EXPECT_TRUE(enabled(doc::ID_ATOM_VELOCITIES));

    // Reopened: the stored numbers with "%g", the next name from the rows.
    dialog = openShockWaves();
    ASSERT_EQ(dialog->table->getNumRows(), 2);
    EXPECT_EQ(cell(dialog->table, 0, 1), "40");
    // The number of digits is that of the cell's format. The group itself was not changed by
    // closing the dialog.
    EXPECT_EQ(cell(dialog->table, 0, 2), "0.123457");
    EXPECT_TRUE(dialog->keepVelocity->getCheck());
    select({5});
    steps.push_back([](FXDialogBox& box) {
        EXPECT_EQ(text(as<AddShockWaveDialog>(box).name), "Shock3");
        return cancel(box);
    });
    press(dialog, ShockWavesDialog::ID_ADD);
    EXPECT_EQ(d.shockGroupCount, 2);
    EXPECT_EQ(d.undoCount, 3);  // the new dialog's first Add
}

// --- The applied force

TEST_F(GroupDialogs, ForceAtomsArePickedInTheView) {
    EXPECT_FALSE(enabled(doc::ID_ATOM_FORCE));
    argonDocument(2);
    DocumentData& d = child->doc;
    d.markSaved();
    select({1});
    AtomFreqDialog* dialog = openForce();
    ASSERT_NE(dialog, nullptr);
    // Opening clears the selection, because from now on the selected atom marks the last pick.
    EXPECT_TRUE(selected().empty());
    EXPECT_FALSE(enabled(doc::ID_ATOM_FORCE));
    EXPECT_EQ(d.dialogActive, 1);
    // Without a stored force the dialog proposes atoms 1 and 2 with force and frequency 0.
    EXPECT_EQ(text(dialog->atom1), "1");
    EXPECT_EQ(text(dialog->atom2), "2");
    EXPECT_EQ(text(dialog->force), "0");
    EXPECT_EQ(text(dialog->frequency), "0");
    EXPECT_STREQ(dialog->prompt->getText().text(), "");
    EXPECT_TRUE(shelltest::saveScreenshot(dialog, std::string(ARTIFACT_DIR) + "/atom_force_dialog.png"));

    // Picks fill the two fields in turn: the first sets the atom the force acts on, the second its
    // direction, the third starts over with the first field. Index 4 shows as atom 5.
    pick(4);
    EXPECT_EQ(text(dialog->atom1), "5");
    EXPECT_STREQ(dialog->prompt->getText().text(), "Click atom to set the force direction.");
    EXPECT_EQ(selected(), (std::vector<int>{4}));
    pick(9);
    EXPECT_EQ(text(dialog->atom2), "10");
    EXPECT_EQ(selected(), (std::vector<int>{9}));
    // The same atom twice: no direction, asked again.
    pick(6);
    pick(6);
    // Only the second pick is refused. Atom 7 stays as the first atom and the dialog still waits
    // for the direction, so the next pick goes to the second field.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "");
    EXPECT_EQ(messages[0].text, "Coincident atoms. Click another atom.");
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(text(dialog->atom1), "7");
    pick(2);
    EXPECT_EQ(text(dialog->atom2), "3");
    pick(11);  // a new pair
    EXPECT_EQ(text(dialog->atom1), "12");
    EXPECT_EQ(text(dialog->atom2), "3");

    // Cancel stores nothing.
    press(dialog, AtomFreqDialog::ID_CANCEL_FORCE);
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(d.applyForce, 0);
    // The document keeps its first atom 1 although the dialog last showed 12.
    EXPECT_EQ(d.forceAtom1, 1);
    EXPECT_EQ(d.openDialogFlags.applyForce, 0);
    // Without the dialog a pick selects as usual.
    pick(0);
    EXPECT_EQ(d.atomSelected[0], 1);

    // A new dialog starts a new pair; OK takes whole atom numbers only.
    dialog = openForce();
    // The cancelled dialog ended in the middle of a pair. The new one does not carry that on: its
    // first pick goes to the first atom.
    pick(3);
    EXPECT_EQ(text(dialog->atom1), "4");
    dialog->atom1->setText("7.9");
    dialog->force->setText("0.5");
    dialog->frequency->setText("1e12");
    press(dialog, AtomFreqDialog::ID_HELP);
    EXPECT_EQ(opened.back(), state_.session.programFolder + "help/copydlg.htm");
    messages.clear();
    // A refused number leaves the dialog open and the document without a force, even though the
    // other fields are valid.
    press(dialog, AtomFreqDialog::ID_OK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Atom1: \"7.9\" is not a whole number.");
    EXPECT_TRUE(dialog->shown());
    EXPECT_EQ(d.applyForce, 0);
    dialog->atom1->setText("7");
    press(dialog, AtomFreqDialog::ID_OK);
    EXPECT_EQ(d.applyForce, 1);
    EXPECT_EQ(d.forceAtom1, 7);
    // The second atom was not picked in this dialog, so the proposed 2 is stored.
    EXPECT_EQ(d.forceAtom2, 2);
    EXPECT_EQ(d.forceValue, 0.5);
    EXPECT_EQ(d.forceFrequency, 1e12);
    EXPECT_TRUE(d.modified());
    // Storing the force marks the document as changed but takes no snapshot, so Undo does not
    // bring the old force back.
    EXPECT_EQ(d.undoCount, 0);
    EXPECT_EQ(d.dialogActive, 0);
    EXPECT_TRUE(selected().empty());

    // A stored force shows; Delete keeps the values but not the force.
    dialog = openForce();
    EXPECT_EQ(text(dialog->atom1), "7");
    // The field is written from the stored number and not from the typed text, so 1e12 comes back
    // in another form.
    EXPECT_EQ(text(dialog->frequency), "1E+12");
    EXPECT_STREQ(dialog->prompt->getText().text(), "Click atom to apply force.");
    d.markSaved();
    press(dialog, AtomFreqDialog::ID_DELETE);
    EXPECT_EQ(d.applyForce, 0);
    EXPECT_EQ(d.forceAtom1, 7);
    EXPECT_FALSE(d.modified());
    dialog = openForce();
    // The document still holds atom 7, but without an active force the dialog starts from its
    // proposals again.
    EXPECT_EQ(text(dialog->atom1), "1");
    EXPECT_EQ(text(dialog->force), "0");
    child->close();
    EXPECT_EQ(messages.back().text, "Please close all dialogs.");
    // Closing the window is refused while the dialog is shown. The dialog's own close box works
    // and makes the command available again.
    dialog->handle(dialog, FXSEL(SEL_CLOSE, 0), nullptr);  // the close box
    EXPECT_FALSE(dialog->shown());
    EXPECT_TRUE(enabled(doc::ID_ATOM_FORCE));
}

// --- Fixed atoms and centring

TEST_F(GroupDialogs, FixedAtomsAreListedFromTheSelection) {
    argonDocument(2);
    DocumentData& d = child->doc;
    d.markSaved();
    EXPECT_FALSE(enabled(doc::ID_ADD_FIXED_ATOMS));
    EXPECT_FALSE(enabled(doc::ID_UNFIX_ATOMS));
    EXPECT_FALSE(enabled(doc::ID_SELECT_FIXED_ATOMS));
    // Adding needs a selection. The other two commands need a list of fixed atoms, so they come
    // alive after the Add.
    select({2, 5, 8});
    EXPECT_TRUE(enabled(doc::ID_ADD_FIXED_ATOMS));
    command(doc::ID_ADD_FIXED_ATOMS);
    EXPECT_EQ(d.fixedCount, 3);
    EXPECT_TRUE(selected().empty());
    EXPECT_TRUE(enabled(doc::ID_UNFIX_ATOMS));
    EXPECT_TRUE(enabled(doc::ID_SELECT_FIXED_ATOMS));
    select({5});
    command(doc::ID_ADD_FIXED_ATOMS);
    // The new atoms are put at the end without a search for doubles: 5 is listed twice. fixedCount
    // is therefore the length of the list and can exceed the number of fixed atoms. The entries
    // are indices from 0.
    EXPECT_EQ(members(d.fixedAtoms, d.fixedCount), (std::vector<int>{2, 5, 8, 5}));

    select({0});
    command(doc::ID_SELECT_FIXED_ATOMS);
    // Unlike the volumes, the fixed atoms join the old selection, so atom 0 stays. The double
    // entry of 5 counts once, which makes 4 and not 5.
    EXPECT_EQ(selected(), (std::vector<int>{0, 2, 5, 8}));
    EXPECT_EQ(d.selectedCount, 4);
    command(doc::ID_UNFIX_ATOMS);
    EXPECT_EQ(d.fixedCount, 0);
    EXPECT_FALSE(enabled(doc::ID_UNFIX_ATOMS));
    EXPECT_FALSE(enabled(doc::ID_SELECT_FIXED_ATOMS));
    // Neither fixing nor unfixing marks the document as changed or takes a snapshot, so Undo has
    // nothing to bring back here.
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(d.undoCount, 0);
}

TEST_F(GroupDialogs, CentringMovesTheCentroidToTheOriginAndUndoes) {
    EXPECT_FALSE(enabled(doc::ID_CENTRE_ATOMS));
    argonDocument(1);
    DocumentData& d = child->doc;
    // Two atoms at 0 0 0 and 2 4 6 have their centroid at 1 2 3, so they must end at -1 -2 -3 and
    // 1 2 3. Setting the count to 2 drops the rest of the argon atoms.
    d.setAtom(0, 0, 0, 0, 1, 0, 0);
    d.setAtom(1, 2, 4, 6, 1, 0, 0);
    d.atomCount = 2;
    child->rebuildScene();
    d.markSaved();
    EXPECT_TRUE(enabled(doc::ID_CENTRE_ATOMS));
    command(doc::ID_CENTRE_ATOMS);
    EXPECT_EQ(d.atomX[0], -1);
    EXPECT_EQ(d.atomY[0], -2);
    EXPECT_EQ(d.atomZ[0], -3);
    EXPECT_EQ(d.atomZ[1], 3);
    EXPECT_EQ(d.undoCount, 1);
    // The atoms have moved and a snapshot was taken, yet the document is not marked as changed.
    EXPECT_FALSE(d.modified());
    // The centroid is at the origin already, so nothing moves, but this call takes a snapshot too.
    // That is why two Undo commands are needed to get back to 2 and 6.
    command(doc::ID_CENTRE_ATOMS);
    EXPECT_EQ(d.atomX[1], 1);
    command(doc::ID_UNDO);
    command(doc::ID_UNDO);
    EXPECT_EQ(d.atomCount, 2);
    EXPECT_EQ(d.atomX[1], 2);
    EXPECT_EQ(d.atomZ[1], 6);
}

// A real click: the table reports it, and the dialog chooses the row.
TEST_F(GroupDialogs, MouseClickOnAVolumeRowChoosesIt) {
    argonDocument(1);
    select({1, 2});
    SetVolumeDialog* dialog = openVolumes();
    press(dialog, SetVolumeDialog::ID_ADD_VOLUME);
    select({3});
    press(dialog, SetVolumeDialog::ID_ADD_VOLUME);
    testsupport::processEvents();
    FXTable* table = dialog->table;
    FXEvent event{};
    event.type = SEL_LEFTBUTTONPRESS;
    event.code = LEFTBUTTON;
    // A point just inside the first cell: right of the row header, and below the column header by
    // the row's own offset. The table finds the row from this position, unlike in clickCell, where
    // the row is set beforehand.
    event.win_x = event.click_x = table->getRowHeaderWidth() + 5;
    event.win_y = event.click_y = table->getColumnHeaderHeight() + table->getRowY(0) + 3;
    event.state = 0;
    event.click_button = LEFTBUTTON;
    event.click_count = 1;
    // Press and release are both sent, as a click is complete only with the release. The same
    // event is used again with its type changed.
    table->handle(table, FXSEL(SEL_LEFTBUTTONPRESS, 0), &event);
    event.type = SEL_LEFTBUTTONRELEASE;
    table->handle(table, FXSEL(SEL_LEFTBUTTONRELEASE, 0), &event);
    testsupport::processEvents();
    EXPECT_EQ(dialog->selectedRow(), 0);
    // The second Add had cleared the selection, so atoms 1 and 2 can be selected here only because
    // the dialog took the click on the first row.
    EXPECT_EQ(selected(), (std::vector<int>{1, 2}));
    // Closes the dialog, since the window refuses to close while one is shown.
    press(dialog, FXDialogBox::ID_CANCEL);
}

}  // namespace
}  // namespace tasktest
