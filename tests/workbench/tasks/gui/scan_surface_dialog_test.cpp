// The surface-scan dialog: its start values, the atom chosen by spinner or
// pick, origins typed into the fields, and the scan job it starts.
#include <gtest/gtest.h>

#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "tasks/gui/lat_file_dialog.h"
#include "tasks/gui/run_dialog.h"
#include "tasks/gui/scan_surface_dialog.h"
#include "tasks/gui/task_target.h"
#include "workbench/shell/gui/shell_fixture.h"
#include "workbench/tasks/gui/task_fixture.h"

using namespace FX;
using testsupport::readFile;
namespace doc = DocumentCommand;

namespace tasktest {
namespace {

// The tests drive the surface-scan dialog while it stays open beside the document window. Spinner
// and scene picks choose an atom and fill the origin fields, typing an origin moves that atom at
// once, and OK stores the grid, has the script reviewed and starts the engine. The dialog and the
// document share the atom selection and dialogActive, so the tests check both sides after each
// action. Callbacks and answers for the review must be queued before OK is pressed.
class ScanSurface : public TaskWindowTest {
protected:
    // The pointer is fetched anew on every opening, after the pending events have run, so callers
    // should replace any pointer they hold from an earlier one.
    ScanSurfaceDialog* open() {
        command(doc::ID_SCAN_SURFACE);
        testsupport::processEvents();
        return child->tasks().scanSurfaceDialog;
    }
    // Atoms are numbered from 0 here and from 1 in the spinner, so pick(2) shows atom 3. The
    // selection message carries a list ended by a null pointer, and the pick lives on the stack
    // just for the length of the call.
    void pick(int atom) {
        ScenePick pick(atom);
        FXGLObject* picked[2] = {&pick, nullptr};
        child->handle(child->getViewer(), FXSEL(SEL_SELECTED, doc::ID_VIEWER), picked);
    }
    // Setting the value in code sends no message, so the command a user's change would cause is
    // sent to the spinner's target by hand, with the new value packed into the data pointer.
    void spin(FXSpinner* spinner, int value) {
        spinner->setValue(value);
        spinner->getTarget()->handle(spinner, FXSEL(SEL_COMMAND, spinner->getSelector()),
                                     reinterpret_cast<void*>(FXival(value)));
    }
};

TEST_F(ScanSurface, StartsFromTheSuperCellAndTheStoredAtom) {
    EXPECT_FALSE(enabled(doc::ID_SCAN_SURFACE));
    argonDocument(1);
    DocumentData& d = child->doc;
    setCubicCell(d, 4);
    // The super cell stretches the first two vectors: a cubic cell of 4 taken twice gives 8 along
    // x and y, while the third vector remains 4.
    d.superCellN1 = d.superCellN2 = 2;
    EXPECT_TRUE(enabled(doc::ID_SCAN_SURFACE));
    ScanSurfaceDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->shown());
    // The command is disabled while its dialog is open, so a second one cannot be opened from the
    // menu.
    EXPECT_FALSE(enabled(doc::ID_SCAN_SURFACE));
    EXPECT_EQ(d.dialogActive, 1);
    const char* vectors[3][3] = {{"8", "0", "0"}, {"0", "8", "0"}, {"0", "0", "4"}};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(text(dialog->vectors[v][k]), vectors[v][k]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(text(dialog->origin[k]), "0");
        EXPECT_EQ(dialog->points[k]->getValue(), 1);
    }
    EXPECT_EQ(dialog->atom->getValue(), 1);
    EXPECT_EQ(d.atomSelected[0], 1);
    EXPECT_EQ(d.selectedCount, 1);
    testsupport::processEvents();
    ASSERT_TRUE(shelltest::saveScreenshot(dialog, std::string(ARTIFACT_DIR) + "/scan_surface_dialog.png"));

    // Close keeps nothing of the vectors, clears the selection and offers
    // the command again.
    press(dialog, FXDialogBox::ID_CANCEL);
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(d.selectedCount, 0);
    EXPECT_EQ(d.dialogActive, 0);
    EXPECT_EQ(d.scanStored, 0);
    EXPECT_TRUE(enabled(doc::ID_SCAN_SURFACE));

    // A stored atom beyond the atoms is shown within them.
    d.scanAtom = 9;
    dialog = open();
    EXPECT_EQ(dialog->atom->getValue(), 4);
    EXPECT_EQ(d.atomSelected[3], 1);
    press(dialog, FXDialogBox::ID_CANCEL);
}

TEST_F(ScanSurface, SpinnerAndPicksShowAnAtomTypingTheOriginMovesIt) {
    argonDocument(1);
    DocumentData& d = child->doc;
    ScanSurfaceDialog* dialog = open();
    // The height is kept to show that choosing an atom just copies its position into the fields;
    // an atom must not move until an origin is typed.
    const double z1 = d.atomZ[1];
    spin(dialog->atom, 2);
    EXPECT_EQ(text(dialog->origin[0]), "2.63");
    EXPECT_EQ(text(dialog->origin[1]), "2.63");
    EXPECT_EQ(text(dialog->origin[2]), "0");
    EXPECT_EQ(d.atomSelected[1], 1);
    EXPECT_EQ(d.atomSelected[0], 0);
    EXPECT_EQ(d.atomZ[1], z1);  // nothing moved
    // Typing takes effect at once in both the atom and the stored scan origin, and no undo
    // snapshot is taken for it.
    setText(dialog->origin[2], "1.5");
    EXPECT_EQ(d.atomZ[1], 1.5);
    EXPECT_EQ(d.scanOrigin[2], 1.5);
    EXPECT_EQ(d.undoCount, 0);

    pick(2);
    EXPECT_EQ(dialog->atom->getValue(), 3);
    EXPECT_EQ(text(dialog->origin[0]), "2.63");
    EXPECT_EQ(text(dialog->origin[1]), "0");
    EXPECT_EQ(d.selectedCount, 1);
    EXPECT_EQ(d.atomSelected[2], 1);
    EXPECT_EQ(d.scanOrigin[0], 0);  // a pick stores nothing

    press(dialog, ScanSurfaceDialog::ID_HELP);
    EXPECT_EQ(opened.back(), state_.session.programFolder + "help/Scansurfdlg.htm");
    press(dialog, FXDialogBox::ID_CANCEL);
    EXPECT_EQ(d.atomZ[1], 1.5);  // the edit stays
    // Without the dialog a pick selects as usual.
    pick(0);
    EXPECT_EQ(d.atomSelected[0], 1);
    EXPECT_EQ(text(dialog->origin[0]), "2.63");
}

TEST_F(ScanSurface, OkStoresTheGridAndRunsTheScanJob) {
    argonDocument(4);
    DocumentData& d = child->doc;
    ScanSurfaceDialog* dialog = open();
    dialog->points[0]->setValue(3);
    dialog->points[1]->setValue(2);
    // Atom 5 lies at 0 0 5.26, and that position becomes the origin line of the script.
    spin(dialog->atom, 5);
    for (int k = 0; k < 3; ++k) dialog->vectors[0][k]->setText(k == 0 ? "2" : "0");
    dialog->vectors[1][1]->setText("1.5");
    dialog->vectors[2][2]->setText("0");
    testsupport::writeFile(job.file("abort.txt"), "");  // left by an aborted run
    std::string reviewed;
    steps.push_back([&](FXDialogBox& box) {
        reviewed = as<LatFileDialog>(box).text->getText().text();
        return accept(box);
    });
    answers.push_back(true);
    press(dialog, ScanSurfaceDialog::ID_OK);
    EXPECT_FALSE(dialog->shown());
    EXPECT_EQ(d.scanStored, 1);
    EXPECT_EQ(d.scanAtom, 5);
    EXPECT_EQ(d.scanPoints, (std::array<int32_t, 3>{3, 2, 1}));
    EXPECT_EQ(d.scanVectorA, (Vec3{2, 0, 0}));
    EXPECT_EQ(d.scanVectorB[1], 1.5);
    EXPECT_TRUE(d.modified());
    // The first line holds the three point counts and then the atom; the origin and the three
    // vectors follow, one to a line.
    EXPECT_NE(reviewed.find("scan_surface 3 2 1 5\n0 0 5.26\n2 0 0\n0 1.5 0\n0 0 0\nfinish\n"), std::string::npos)
        << reviewed;
    EXPECT_EQ(readFile(job.file("coord.lat")).substr(0, 75),
              "256\n         1            0.000000            0.000000            0.000000\n");
    EXPECT_FALSE(testsupport::fileExists(job.file("abort.txt")));
    EXPECT_TRUE(pollArmed());
    ASSERT_TRUE(waitFor([&] { return endOfJob() != nullptr; }));
    EXPECT_EQ(endOfJob()->text, "Solution is done");
    const std::string rows = readFile(job.file("ScanSurface.res"));
    EXPECT_FALSE(rows.empty());

    // Reopened, the stored grid comes back.
    dialog = open();
    EXPECT_EQ(text(dialog->vectors[0][0]), "2");
    EXPECT_EQ(dialog->points[0]->getValue(), 3);
    EXPECT_EQ(dialog->atom->getValue(), 5);
    press(dialog, FXDialogBox::ID_CANCEL);
}

// A run job owns its folder: the scan neither rewrites its script nor starts
// a second engine there while it runs.
TEST_F(ScanSurface, WaitsWhileARunJobIsGoing) {
    argonDocument(4);
    // The run must still be going when the later checks are made, so it gets far more steps than
    // it can finish meanwhile.
    child->doc.stepCount = 2000000;
    ScanSurfaceDialog* dialog = open();
    FXButton* ok = nullptr;
    for (FXWindow* w = dialog->getFirst(); w != nullptr && ok == nullptr; w = w->getNext()) {
        // The button may be nested in any depth of frames, so each child's subtree is searched
        // with an explicit stack; the class is tested before the cast.
        std::vector<FXWindow*> pending{w};
        while (!pending.empty() && ok == nullptr) {
            FXWindow* v = pending.back();
            pending.pop_back();
            if (v->isMemberOf(FXMETACLASS(FXButton)) && v->getSelector() == ScanSurfaceDialog::ID_OK)
                ok = static_cast<FXButton*>(v);
            for (FXWindow* c = v->getFirst(); c != nullptr; c = c->getNext()) pending.push_back(c);
        }
    }
    ASSERT_NE(ok, nullptr);
    auto okEnabled = [&] {
        // FOX refreshes a button's state through update messages, so one is sent by hand before
        // the state is read.
        ok->handle(ok, FXSEL(SEL_UPDATE, 0), nullptr);
        return ok->isEnabled() != FALSE;
    };
    EXPECT_TRUE(okEnabled());

    steps.push_back([](FXDialogBox& d) {
        press(&d, RunDialog::ID_OK);
        return 1u;
    });
    steps.push_back(accept);
    answers.push_back(true);
    command(doc::ID_RUN);
    const int engine = child->doc.engineProcess.pid;
    ASSERT_NE(engine, 0);
    const std::string script = readFile(job.file("lat.txt"));
    EXPECT_FALSE(enabled(doc::ID_RUN));
    EXPECT_FALSE(okEnabled());

    const size_t dialogsBefore = dialogs.size();
    // The message goes straight to the dialog and passes by the disabled button, so the handler
    // itself has to refuse: no review, no change to the script, the same engine and nothing
    // stored.
    press(dialog, ScanSurfaceDialog::ID_OK);
    EXPECT_EQ(dialogs.size(), dialogsBefore);  // no script review
    EXPECT_EQ(readFile(job.file("lat.txt")), script);
    EXPECT_EQ(child->doc.engineProcess.pid, engine);
    EXPECT_EQ(child->doc.scanStored, 0);
    press(dialog, FXDialogBox::ID_CANCEL);
    // Closing the dialog does not bring the command back here, as the run job is still going.
    EXPECT_FALSE(enabled(doc::ID_SCAN_SURFACE));
}

}  // namespace
}  // namespace tasktest
