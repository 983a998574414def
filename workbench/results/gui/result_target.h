// The result commands of one document window: graphs of the job's result
// files, live graphs of a running job, analyses over frames, the animation
// player, movies and captures of the 3-D view.
#pragma once
#include <fx.h>

#include <memory>
#include <string>

#include "document/gui/feature_target.h"
#include "document/gui/menu_table.h"

class ResultWindows;
class GraphWindow;
class LocalRdfDialog;
struct AnimationWidgets;

class ResultTarget : public FeatureTarget {
    FXDECLARE_ABSTRACT(ResultTarget)
public:
    // `panel`: the main window's animation panel, which the shell owns; null
    // without one.
    ResultTarget(DocumentWindow& owner, AnimationWidgets* panel) : FeatureTarget(owner), animationPanel(panel) {}
    AnimationWidgets* const animationPanel;

    // The menus of the feature, in the order of the menu bar.
    static const MenuTable& menus();

    // Result graphs of the job's files
    long onCmdTotalEnergyGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdPotentialEnergyGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdKineticEnergyGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTemperatureGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdStressGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdStrainGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdParticleVelocityGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdShockVelocityGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdConductivityGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdVolumeTemperatureGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdVolumeVelocityGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdVolumeStressGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRdfGraph(FX::FXObject*, FX::FXSelector, void*);
    long onCmdMsdGraph(FX::FXObject*, FX::FXSelector, void*);
    long onUpdResultGraph(FX::FXObject*, FX::FXSelector, void*);
    // Live graphs of a running job (the job poll extends them through
    // updateLiveGraphs).
    void updateLiveGraphs();
    long onCmdLiveTotalEnergy(FX::FXObject*, FX::FXSelector, void*);
    long onUpdLiveTotalEnergy(FX::FXObject*, FX::FXSelector, void*);
    long onCmdLiveTemperature(FX::FXObject*, FX::FXSelector, void*);
    long onUpdLiveTemperature(FX::FXObject*, FX::FXSelector, void*);
    // Analyses over frames
    long onCmdTemperature(FX::FXObject*, FX::FXSelector, void*);
    long onUpdTemperature(FX::FXObject*, FX::FXSelector, void*);
    long onCmdLocalRdf(FX::FXObject*, FX::FXSelector, void*);
    long onUpdLocalRdf(FX::FXObject*, FX::FXSelector, void*);
    long onCmdMsd(FX::FXObject*, FX::FXSelector, void*);
    long onUpdMsd(FX::FXObject*, FX::FXSelector, void*);
    // A pick while the local RDF dialog is open feeds the dialog; true when
    // the pick was taken.
    bool localRdfPick(int atom);
    // Colours the atoms from the velocity file beside a shown frame.
    bool readFrameVelocities(const std::string& velocityPath);
    // Animation panel and its timer
    long onCmdOpenFrames(FX::FXObject*, FX::FXSelector, void*);
    long onUpdOpenFrames(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSelectFrame(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAnimate(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAnimate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdPauseAnimation(FX::FXObject*, FX::FXSelector, void*);
    long onUpdPauseAnimation(FX::FXObject*, FX::FXSelector, void*);
    long onCmdResumeAnimation(FX::FXObject*, FX::FXSelector, void*);
    long onUpdResumeAnimation(FX::FXObject*, FX::FXSelector, void*);
    long onCmdStopAnimation(FX::FXObject*, FX::FXSelector, void*);
    long onUpdStopAnimation(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClearFrames(FX::FXObject*, FX::FXSelector, void*);
    long onUpdClearFrames(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAnimationDelay(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAnimationDelay(FX::FXObject*, FX::FXSelector, void*);
    long onCmdMakeMpeg(FX::FXObject*, FX::FXSelector, void*);
    long onUpdMakeMpeg(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCreateAvi(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCreateAvi(FX::FXObject*, FX::FXSelector, void*);
    long onTimeoutAnimationFrame(FX::FXObject*, FX::FXSelector, void*);
    // Captures of the 3-D view
    long onCmdCaptureWindow(FX::FXObject*, FX::FXSelector, void*);
    long onTimeoutCaptureWindow(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCaptureImage(FX::FXObject*, FX::FXSelector, void*);
    long onLassoed(FX::FXObject*, FX::FXSelector, void*);
    bool saveImage(const FX::FXColor* pixels, int width, int height);

    // The windows and dialogs these commands opened, deleted with the document.
    std::shared_ptr<ResultWindows> resultWindows;
    GraphWindow* totalEnergyWindow = nullptr;  // read only while doc.liveGraphFlags[0] is set
    GraphWindow* temperatureWindow = nullptr;  // read only while doc.liveGraphFlags[1] is set
    LocalRdfDialog* localRdfDialog = nullptr;  // read only while pickDialogOpen is set
    bool pickDialogOpen = false;  // a dialog that takes its input from picks is shown
};
