// The document window's simulation-task commands: Run with its settings
// dialog, the job writers' review and confirmation, the engine start and
// the 200 ms job monitor, Reset with the abort request, and the run-control,
// surface-scan, pair and wall potential dialogs. The handlers call the
// FOX-free job functions and show what they report.
#include "tasks/gui/task_target.h"

#include <chrono>

#include "document/gui/command_ids.h"
#include "document/gui/long_work.h"
#include "document/gui/scene_viewer.h"
#include "platform/gui/dialog_support.h"
#include "platform/gui/modal_dialog.h"
#include "platform/message_box.h"
#include "tasks/gui/conductivity_dialog.h"
#include "tasks/gui/hard_sphere_dialog.h"
#include "tasks/gui/lat_file_dialog.h"
#include "tasks/gui/reduced_units_dialog.h"
#include "tasks/gui/run_dialog.h"
#include "tasks/gui/scan_surface_dialog.h"
#include "tasks/gui/set_potential_dialog.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/gui/wall_potential_dialog.h"
#include "tasks/job_control.h"
#include "tasks/job_text.h"
#include "tasks/run_job.h"
#include "tasks/task_settings.h"

using namespace FX;

// clang-format off
FXDEFMAP(TaskTarget) TaskCommandsMap[] = {
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_RUN, TaskTarget::onCmdRun),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_RUN, TaskTarget::onUpdRun),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_RESET, TaskTarget::onCmdReset),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_RESET, TaskTarget::onUpdReset),
    FXMAPFUNC(SEL_TIMEOUT, DocumentCommand::ID_JOB_POLL, TaskTarget::onTimeoutJobPoll),
    FXMAPFUNC(SEL_CHORE, DocumentCommand::ID_JOB_POLL, TaskTarget::onChoreLiveView),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_HARD_SPHERES, TaskTarget::onCmdHardSpheres),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_HARD_SPHERES, TaskTarget::onUpdAtomsPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_REDUCED_UNITS, TaskTarget::onCmdReducedUnits),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_REDUCED_UNITS, TaskTarget::onUpdAtomsPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_CALC_CONDUCTIVITY, TaskTarget::onCmdCalcConductivity),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_CALC_CONDUCTIVITY, TaskTarget::onUpdAtomsPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SCAN_SURFACE, TaskTarget::onCmdScanSurface),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SCAN_SURFACE, TaskTarget::onUpdScanSurface),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_START_SCAN, TaskTarget::onCmdStartScan),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SET_POTENTIAL, TaskTarget::onCmdSetPotential),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SET_POTENTIAL, TaskTarget::onUpdAtomsPresent),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_WALL_POTENTIAL, TaskTarget::onCmdWallPotential),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_WALL_POTENTIAL, TaskTarget::onUpdAtomsPresent),

};
// clang-format on

FXIMPLEMENT_ABSTRACT(TaskTarget, FXObject, TaskCommandsMap, ARRAYNUMBER(TaskCommandsMap))

// The Tasks menu (the model settings among its rows are answered by
// `SettingsTarget`).
const MenuTable& TaskTarget::menus() {
    static const MenuTable table = {
        {"&Tasks",
         {
             menuCommand("&Wall potential...\t\tSet potential for wall.", DocumentCommand::ID_WALL_POTENTIAL),
             menuCommand("&Set potential...\t\tSet type potential for different types of atoms.",
                         DocumentCommand::ID_SET_POTENTIAL),
             menuCommand("&Ewald sum...\t\tSet Ewald sum parameters.", DocumentCommand::ID_EWALD_SUM),
             menuCommand("&qEq...\t\tUse qEq for calculating charges.", DocumentCommand::ID_QEQ),
             menuCommand("Set &volumes...\t\tSet volumes and volume properties.", DocumentCommand::ID_SET_VOLUMES),
             menuCommand("&Boundary Cond...\t\tChange boundary condition.", DocumentCommand::ID_BOUNDARY_CONDITIONS),
             menuCommand("Set &atoms velocities...\t\tSet velocities for selected atoms.",
                         DocumentCommand::ID_ATOM_VELOCITIES),
             menuCommand("&Run...\t\tRun simulation.", DocumentCommand::ID_RUN),
             menuCommand("Rese&t\t\tReset lattice and all parameters to saved values.", DocumentCommand::ID_RESET),
             menuCommand("&Hard Spheres...\t\tAllows you to set hard spheres properties.",
                         DocumentCommand::ID_HARD_SPHERES),
             menuCommand("Add &fixed atoms\t\tAllows you to fix positions of the selected atoms.",
                         DocumentCommand::ID_ADD_FIXED_ATOMS),
             menuCommand("&Unfix atoms\t\tUse this command to unfix all atoms.", DocumentCommand::ID_UNFIX_ATOMS),
             menuCommand("Re&duced units...\t\tSet reduced units.", DocumentCommand::ID_REDUCED_UNITS),
             menuCommand("S&can surface...\t\tRun scan surface dialog.", DocumentCommand::ID_SCAN_SURFACE),
             menuCommand("Atom force...\t\tApply force on selected atom.", DocumentCommand::ID_ATOM_FORCE),
             menuCommand("Calc conductivity...\t\tCalculate conductivity.", DocumentCommand::ID_CALC_CONDUCTIVITY),
         }},
    };
    return table;
}

namespace {

// What the job writers ask of the window: its save-as dialog, error boxes,
// the script review dialog and the confirmation question.
class WindowJobUi : public JobUi {
public:
    explicit WindowJobUi(DocumentWindow& window) : window_(window) {}

    bool saveAs() override { return window_.commands.saveAs(); }

    void showError(const std::string& text) override { showMessage(MessageIcon::Error, "Error", text); }

    bool reviewScript(std::string& text) override {
        LatFileDialog dialog(&window_);
        dialog.text->setText(text.c_str(), FXint(text.size()));
        if (runModalDialog(dialog, PLACEMENT_CURSOR) == 0) return false;
        text = dialog.text->getText().text();
        return true;
    }

    bool askYesNo(const std::string& title, const std::string& text) override {
        return ::askYesNo(MessageIcon::Question, title, text);
    }

    bool runLong(const std::string& what, const std::function<bool(WorkProgress*)>& work) override {
        return runLongWork(&window_, what, [&](WorkProgress& progress) { return work(&progress); });
    }

private:
    DocumentWindow& window_;
};

}  // namespace

// --- The job

bool TaskTarget::writeRunJob() {
    WindowJobUi ui(window);
    return ::writeRunJob(doc, ui);
}

bool TaskTarget::writeScanSurfaceJob() {
    WindowJobUi ui(window);
    return ::writeScanSurfaceJob(doc, ui);
}

void TaskTarget::startEngine(JobKind kind) {
    const std::string folder = window.programFolder();
    std::string error;
    if (!::startEngine(doc, kind, folder, enginePathIn(folder), error)) {
        showMessage(MessageIcon::Error, "Error", error);
        return;
    }
    // Running from its start, not only from the monitor's first tick.
    jobRunningFlag() = 1;
    liveRebuildSeconds_ = 0;
    getApp()->addTimeout(&window, DocumentCommand::ID_JOB_POLL, JOB_POLL_MS);
}

bool TaskTarget::jobRunning() const { return ::jobRunning(doc); }

long TaskTarget::onCmdRun(FXObject*, FXSelector, void*) {
    RunDialog dialog(&window);
    dialog.load(doc);
    const std::vector<std::string> shown = settableState(&dialog);
    const bool accepted = runModalDialog(dialog, PLACEMENT_CURSOR) != 0;
    if (accepted) {
        // Settings changed on OK are the document's: marked, so that they
        // are not lost with it when the job is refused or not confirmed.
        if (settableState(&dialog) != shown) {
            saveUndoSnapshot();
            doc.markModified();
        }
        dialog.store(doc);
        if (SessionSettings* session = window.session()) rememberRunSettings(doc, session->lastRun);
    }
    dialog.hide();
    // A job that is not confirmed starts nothing; the settings stay.
    if (!accepted || !writeRunJob()) return 1;
    // The job's document is saved with it: what its file holds.
    if (window.commands.saveDocument(doc.documentPath)) doc.markSaved();
    const std::string folder = folderOf(doc.documentPath);
    FXSystem::setCurrentDirectory(folder.c_str());
    removeJobSignals(folder);
    clearLiveSeries(doc);
    startEngine(JobKind::Run);
    return 1;
}

long TaskTarget::onUpdRun(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, runEnabled(doc, jobRunning()));
}

// The monitor reads the progress file on its timer and leaves the redraw of
// the view to the toolkit's idle moments: a click on a menu, a key or a
// repaint waiting goes first, records that come faster than the view is
// drawn are shown once (the latest), and the next tick waits in proportion
// to what the last redraw cost.
long TaskTarget::onTimeoutJobPoll(FXObject*, FXSelector, void*) {
    const int32_t recordsBefore = doc.liveCount;
    const PollResult result = pollJob(doc, jobRunningFlag());
    if (result.status == PollStatus::Updated) {
        window.updateLiveGraphs();
        liveViewStale_ = true;
    }
    if (liveViewStale_ && result.rearm()) scheduleLiveView();
    // The toolkit updates what its menus and buttons offer only in idle
    // moments, which a view slower to draw than the poll period may not
    // leave it: the live graphs must open once the job has a record, and
    // Run come back when it ends.
    if ((recordsBefore == 0 && doc.liveCount > 0) || result.status == PollStatus::Ended) getApp()->forceRefresh();
    if (result.rearm()) {
        const SceneViewer* viewer = window.getViewer();
        const double redraw = liveRebuildSeconds_ + (viewer != nullptr ? viewer->lastPaintSeconds() : 0.0);
        getApp()->addTimeout(&window, DocumentCommand::ID_JOB_POLL, FXuint(nextPollDelayMs(redraw)));
    }
    if (result.status == PollStatus::Ended) {
        // The view shows the structure the run ended in, which is now the
        // document's (unsaved: Undo or Reset bring back the one saved before
        // the run), or else the document's own again.
        getApp()->removeChore(&window, DocumentCommand::ID_JOB_POLL);
        liveViewStale_ = false;
        if (!result.finalPositions.empty() && !atomsStandAt(doc, result.finalPositions)) {
            saveUndoSnapshot();
            moveAtomsTo(doc, result.finalPositions);
        }
        window.rebuildScene();
        showMessage(result.failed ? MessageIcon::Error : MessageIcon::Information, result.title, result.message);
    }
    return 1;
}

void TaskTarget::scheduleLiveView() {
    // A redraw asked for at the last tick that has not run yet: the window
    // had no idle moment since (a view that is always being repainted), so
    // the view follows at the pace of the ticks.
    if (getApp()->hasChore(&window, DocumentCommand::ID_JOB_POLL)) {
        getApp()->removeChore(&window, DocumentCommand::ID_JOB_POLL);
        showLiveView();
        return;
    }
    getApp()->addChore(&window, DocumentCommand::ID_JOB_POLL);
}

long TaskTarget::onChoreLiveView(FXObject*, FXSelector, void*) {
    // A menu that is open keeps the view as it is: its clicks come first; the
    // next tick asks again.
    if (getApp()->getPopupWindow() != nullptr) return 1;
    showLiveView();
    return 1;
}

void TaskTarget::showLiveView() {
    if (!liveViewStale_) return;
    const auto start = std::chrono::steady_clock::now();
    window.rebuildScene();
    liveRebuildSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    liveViewStale_ = false;
}

long TaskTarget::onCmdReset(FXObject*, FXSelector, void*) {
    const std::string folder = folderOf(doc.documentPath);
    if (jobRunningFlag() != 0) {
        if (!askYesNo(MessageIcon::Question, "Abort job", "Terminate process?")) return 1;
        // The monitor reports the end of the job once the engine has
        // stopped; a box about the stop to come would be left behind it.
        requestAbort(doc);
    } else if (engineRunsInFolder(folder)) {
        // An engine nobody here follows (its workbench was closed or
        // crashed): it may be stopped all the same, and no monitor will say
        // when it has.
        if (!askYesNo(MessageIcon::Question, "Abort job",
                      "An engine is running in the folder\n" + folder +
                          "\nthat no window of this program follows (its workbench was closed, or it was started by "
                          "hand).\nTerminate it?"))
            return 1;
        if (requestStopInFolder(folder))
            showMessage(MessageIcon::Information, "Info", "Process will be terminated\n at the end of the current step");
        else
            showMessage(MessageIcon::Error, "Error", "Can't create " + joinPath(folder, "abort.txt"));
    }
    // The running job, if any, goes on being watched until it ends.
    doc.loading = 1;
    const bool reloaded = window.commands.openDocument(doc.documentPath);
    doc.loading = 0;
    // A file that could not be read was reported and left the document as
    // it was, unsaved changes included.
    if (!reloaded) return 1;
    doc.markSaved();
    return 1;
}

long TaskTarget::onUpdReset(FXObject* sender, FXSelector, void*) { return enableIf(sender, resetEnabled(doc)); }

void TaskTarget::destroyTaskWindows() {
    getApp()->removeTimeout(&window, DocumentCommand::ID_JOB_POLL);
    getApp()->removeChore(&window, DocumentCommand::ID_JOB_POLL);
    // Nobody watches the engine once its window is gone: Run must not stay
    // disabled in the other documents.
    if (doc.engineProcess.pid != 0) abandonJob(doc, jobRunningFlag());
    for (FXDialogBox* dialog : {static_cast<FXDialogBox*>(scanSurfaceDialog),
                                static_cast<FXDialogBox*>(conductivityDialog)})
        delete dialog;
    scanSurfaceDialog = nullptr;
    conductivityDialog = nullptr;
}

// --- Run-control dialogs

long TaskTarget::onCmdHardSpheres(FXObject*, FXSelector, void*) {
    HardSphereDialog dialog(&window);
    dialog.diameter->setText(textG6(doc.hardSphereDiameter));
    dialog.emin->setText(textG6(doc.hardSphereEmin));
    dialog.useIntegrator->setCheck(doc.useHardSpheres != 0);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        saveUndoSnapshot();
        doc.markModified();
        doc.hardSphereDiameter = fieldDouble(dialog.diameter);
        doc.hardSphereEmin = fieldDouble(dialog.emin);
        doc.useHardSpheres = dialog.useIntegrator->getCheck() == TRUE;
    }
    dialog.hide();
    return 1;
}

long TaskTarget::onCmdReducedUnits(FXObject*, FXSelector, void*) {
    ReducedUnitsDialog dialog(&window);
    dialog.load();
    runModalDialog(dialog, PLACEMENT_CURSOR);
    dialog.hide();
    return 1;
}

long TaskTarget::onCmdCalcConductivity(FXObject*, FXSelector, void*) {
    // The new dialog replaces the last one, also one still shown, so that no
    // dialog outlives the window it writes to.
    delete conductivityDialog;
    conductivityDialog = new DialogConductivity(&window);
    conductivityDialog->create();
    conductivityDialog->show(PLACEMENT_SCREEN);
    return 1;
}

long TaskTarget::onCmdScanSurface(FXObject*, FXSelector, void*) {
    delete scanSurfaceDialog;  // hidden: the command is off while it is shown
    scanSurfaceDialog = new ScanSurfaceDialog(&window, this, DocumentCommand::ID_START_SCAN);
    doc.openDialogFlags.surfaceScan = 1;
    scanSurfaceDialog->load();
    scanSurfaceDialog->create();
    scanSurfaceDialog->show(PLACEMENT_SCREEN);
    return 1;
}

long TaskTarget::onUpdScanSurface(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, runEnabled(doc, jobRunning()) && doc.openDialogFlags.surfaceScan == 0);
}

bool TaskTarget::pickForScanSurface(int atom) {
    if (doc.openDialogFlags.surfaceScan == 0 || scanSurfaceDialog == nullptr) return false;
    if (atom < 0 || atom >= doc.atomCount) return true;
    doc.selectNone();
    doc.atomSelected[uint32_t(atom)] = 1;
    ++doc.selectedCount;
    doc.markChanged(DocumentChange::Selection);
    scanSurfaceDialog->showPickedAtom(atom);
    return true;
}

long TaskTarget::onCmdStartScan(FXObject*, FXSelector, void*) {
    if (!writeScanSurfaceJob()) return 1;
    doc.markModified();
    removeJobSignals(folderOf(doc.documentPath));
    startEngine(JobKind::SurfaceScan);
    return 1;
}

// --- Pair and wall potentials

long TaskTarget::onCmdSetPotential(FXObject*, FXSelector, void*) {
    SetPotentialDialog dialog(&window);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        saveUndoSnapshot();
        doc.markModified();
        dialog.commit();
    }
    dialog.hide();
    return 1;
}

long TaskTarget::onCmdWallPotential(FXObject*, FXSelector, void*) {
    WallPotentialDialog dialog(&window);
    dialog.u->setText(textG6(doc.wallU));
    dialog.alfa->setText(textG6(doc.wallAlfa));
    dialog.r0->setText(textG6(doc.wallR0));
    dialog.cutoff->setText(textG6(doc.wallCutoff));
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) {
        saveUndoSnapshot();
        doc.markModified();
        doc.wallAlfa = fieldDouble(dialog.alfa);
        doc.wallU = fieldDouble(dialog.u);
        doc.wallR0 = fieldDouble(dialog.r0);
        doc.wallCutoff = fieldDouble(dialog.cutoff);
    }
    return 1;
}
