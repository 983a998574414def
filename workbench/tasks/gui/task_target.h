// The simulation-task commands of one document window: run, the job
// monitor and reset, the run-control dialogs, pair and wall potentials.
#pragma once
#include <fx.h>

#include "document/gui/feature_target.h"
#include "document/gui/menu_table.h"
#include "tasks/job_control.h"

class ScanSurfaceDialog;
class DialogConductivity;

class TaskTarget : public FeatureTarget {
    FXDECLARE_ABSTRACT(TaskTarget)
public:
    explicit TaskTarget(DocumentWindow& owner) : FeatureTarget(owner) {}

    // The menus of the feature, in the order of the menu bar.
    static const MenuTable& menus();
    ~TaskTarget() override { destroyTaskWindows(); }


    long onCmdRun(FX::FXObject*, FX::FXSelector, void*);
    long onUpdRun(FX::FXObject*, FX::FXSelector, void*);
    long onCmdReset(FX::FXObject*, FX::FXSelector, void*);
    long onUpdReset(FX::FXObject*, FX::FXSelector, void*);
    long onTimeoutJobPoll(FX::FXObject*, FX::FXSelector, void*);
    long onChoreLiveView(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHardSpheres(FX::FXObject*, FX::FXSelector, void*);
    long onCmdReducedUnits(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCalcConductivity(FX::FXObject*, FX::FXSelector, void*);
    long onCmdScanSurface(FX::FXObject*, FX::FXSelector, void*);
    long onUpdScanSurface(FX::FXObject*, FX::FXSelector, void*);
    long onCmdStartScan(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSetPotential(FX::FXObject*, FX::FXSelector, void*);
    long onCmdWallPotential(FX::FXObject*, FX::FXSelector, void*);

    // The job writers with this window's boxes and the script review dialog;
    // true when the reviewed script was confirmed and written back.
    bool writeRunJob();
    bool writeScanSurfaceJob();
    // Prepares the job folder, starts the engine there and arms the monitor;
    // a failure is reported and starts nothing.
    void startEngine(JobKind kind);
    // An engine of some document runs: no further job may start (one job at
    // a time, and never two in one folder).
    bool jobRunning() const;
    // A pick while the scan dialog is open goes to it; false otherwise.
    bool pickForScanSurface(int atom);
    // The window is going: its timer, its task dialogs and its job.
    void destroyTaskWindows();

    ScanSurfaceDialog* scanSurfaceDialog = nullptr;    // the latest scan dialog
    DialogConductivity* conductivityDialog = nullptr;  // the latest conductivity dialog

private:
    // The view shows the job's latest record: at the next idle moment, or
    // now when the window has had none since the last tick.
    void scheduleLiveView();
    void showLiveView();
    bool liveViewStale_ = false;      // a record not shown yet
    double liveRebuildSeconds_ = 0;  // of the last redraw's scene
};
