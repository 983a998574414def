// The result commands of a document window: graphs of the job's result files
// and of its analysis volumes, the live graphs of a running job, the
// temperature, local RDF and MSD analyses, and the captures of the 3-D view.
// The handlers read the document, call the results core and show what it
// made in graph windows or message boxes.
#include <algorithm>
#include <vector>

#include "document/gui/command_ids.h"
#include "document/gui/long_work.h"
#include "results/gui/result_target.h"
#include "document/gui/scene_viewer.h"
#include "platform/gui/dialog_support.h"
#include "formats/format_support.h"
#include "formats/frame_files.h"
#include "formats/structure_file_io.h"
#include "platform/message_box.h"
#include "results/document_frames.h"
#include "results/gui/graph_window.h"
#include "results/gui/rdf_dialog.h"
#include "results/gui/animation_panel.h"
#include "results/gui/result_windows.h"
#include "results/gui/temperature_dialog.h"
#include "results/msd_analysis.h"
#include "results/result_graphs.h"
#include "document/gui/command_ids.h"

using namespace FX;

// clang-format off
FXDEFMAP(ResultTarget) ResultCommandsMap[] = {
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_TOTAL_ENERGY_GRAPH, ResultTarget::onCmdTotalEnergyGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_TOTAL_ENERGY_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_POTENTIAL_ENERGY_GRAPH, ResultTarget::onCmdPotentialEnergyGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_POTENTIAL_ENERGY_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_KINETIC_ENERGY_GRAPH, ResultTarget::onCmdKineticEnergyGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_KINETIC_ENERGY_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_TEMPERATURE_GRAPH, ResultTarget::onCmdTemperatureGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_TEMPERATURE_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_STRESS_GRAPH, ResultTarget::onCmdStressGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_STRESS_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_STRAIN_GRAPH, ResultTarget::onCmdStrainGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_STRAIN_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_PARTICLE_VELOCITY_GRAPH, ResultTarget::onCmdParticleVelocityGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_PARTICLE_VELOCITY_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SHOCK_VELOCITY_GRAPH, ResultTarget::onCmdShockVelocityGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SHOCK_VELOCITY_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_CONDUCTIVITY_GRAPH, ResultTarget::onCmdConductivityGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_CONDUCTIVITY_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_VOLUME_TEMPERATURE_GRAPH, ResultTarget::onCmdVolumeTemperatureGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_VOLUME_TEMPERATURE_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_VOLUME_VELOCITY_GRAPH, ResultTarget::onCmdVolumeVelocityGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_VOLUME_VELOCITY_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_VOLUME_STRESS_GRAPH, ResultTarget::onCmdVolumeStressGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_VOLUME_STRESS_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_RDF_GRAPH, ResultTarget::onCmdRdfGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_RDF_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_MSD_GRAPH, ResultTarget::onCmdMsdGraph),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_MSD_GRAPH, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_LIVE_TOTAL_ENERGY, ResultTarget::onCmdLiveTotalEnergy),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_LIVE_TOTAL_ENERGY, ResultTarget::onUpdLiveTotalEnergy),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_LIVE_TEMPERATURE, ResultTarget::onCmdLiveTemperature),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_LIVE_TEMPERATURE, ResultTarget::onUpdLiveTemperature),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_TEMPERATURE, ResultTarget::onCmdTemperature),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_TEMPERATURE, ResultTarget::onUpdTemperature),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_LOCAL_RDF, ResultTarget::onCmdLocalRdf),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_LOCAL_RDF, ResultTarget::onUpdLocalRdf),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_MSD, ResultTarget::onCmdMsd),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_MSD, ResultTarget::onUpdMsd),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ANIMATION_OPEN_FILES, ResultTarget::onCmdOpenFrames),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ANIMATION_OPEN_FILES, ResultTarget::onUpdOpenFrames),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ANIMATION_LIST, ResultTarget::onCmdSelectFrame),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ANIMATE, ResultTarget::onCmdAnimate),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ANIMATE, ResultTarget::onUpdAnimate),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ANIMATION_PAUSE, ResultTarget::onCmdPauseAnimation),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ANIMATION_PAUSE, ResultTarget::onUpdPauseAnimation),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ANIMATION_RESUME, ResultTarget::onCmdResumeAnimation),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ANIMATION_RESUME, ResultTarget::onUpdResumeAnimation),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ANIMATION_STOP, ResultTarget::onCmdStopAnimation),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ANIMATION_STOP, ResultTarget::onUpdStopAnimation),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ANIMATION_CLEAR, ResultTarget::onCmdClearFrames),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ANIMATION_CLEAR, ResultTarget::onUpdClearFrames),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ANIMATION_FIELDS, ResultTarget::onCmdAnimationDelay),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ANIMATION_FIELDS, ResultTarget::onUpdAnimationDelay),
    FXMAPFUNC(SEL_CHANGED, DocumentCommand::ID_ANIMATION_FIELDS, ResultTarget::onCmdAnimationDelay),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_MAKE_MPEG, ResultTarget::onCmdMakeMpeg),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_MAKE_MPEG, ResultTarget::onUpdMakeMpeg),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ANIMATION_CHECKS, ResultTarget::onCmdCreateAvi),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ANIMATION_CHECKS, ResultTarget::onUpdCreateAvi),
    FXMAPFUNC(SEL_TIMEOUT, DocumentCommand::ID_ANIMATION_TIMER, ResultTarget::onTimeoutAnimationFrame),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_CAPTURE_WINDOW, ResultTarget::onCmdCaptureWindow),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_CAPTURE_WINDOW, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_TIMEOUT, DocumentCommand::ID_CAPTURE_TIMER, ResultTarget::onTimeoutCaptureWindow),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_CAPTURE_IMAGE, ResultTarget::onCmdCaptureImage),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_CAPTURE_IMAGE, ResultTarget::onUpdResultGraph),
    FXMAPFUNC(SEL_LASSOED, DocumentCommand::ID_VIEWER, ResultTarget::onLassoed),

};
// clang-format on

FXIMPLEMENT_ABSTRACT(ResultTarget, FXObject, ResultCommandsMap, ARRAYNUMBER(ResultCommandsMap))

// The Results and Graphs menus.
const MenuTable& ResultTarget::menus() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Tabs split each text in the FOX manner into label, accelerator and help; the
    // empty middle part means no accelerator. An entry does its work only through its command id,
    // which ResultCommandsMap must tie to a handler.
    static const MenuTable table = {
        {"&Results",
         {
             menuCommand("&Local Rdf...\t\tCalculating local RDF.", DocumentCommand::ID_LOCAL_RDF),
             menuCommand("&Msd...\t\tCalculating MSD.", DocumentCommand::ID_MSD),
             menuCommand("&Temperature...\t\tCalculating temperature.", DocumentCommand::ID_TEMPERATURE),
             menuSeparator(),
             menuCommand("&Tavrel RDF...\t\tShows the RDF graph.", DocumentCommand::ID_RDF_GRAPH),
             menuCommand("Tavre&l MSD...\t\tShows the MSD graph.", DocumentCommand::ID_MSD_GRAPH),
             menuCommand("T&avrel Temperature...\t\tShows the temperature graph.",
                         DocumentCommand::ID_TEMPERATURE_GRAPH),
             menuCommand("Ta&vrel Stresses...\t\tShows the stresses graph.", DocumentCommand::ID_STRESS_GRAPH),
             menuCommand("Tavrel St&rain...\t\tShows the strain graph.", DocumentCommand::ID_STRAIN_GRAPH),
             menuCommand("Tavrel T&otal Energy...\t\tShows the total energy graph.",
                         DocumentCommand::ID_TOTAL_ENERGY_GRAPH),
             menuCommand("Tavrel &Potential Energy...\t\tShows the potential energy graph.",
                         DocumentCommand::ID_POTENTIAL_ENERGY_GRAPH),
             menuCommand("Tavrel &Kinetic Energy...\t\tShows the kinetic energy graph.",
                         DocumentCommand::ID_KINETIC_ENERGY_GRAPH),
             menuCommand("Tavrel Temp in Volumes...\t\tShows the volumes temperature graph.",
                         DocumentCommand::ID_VOLUME_TEMPERATURE_GRAPH),
             menuCommand("Tavrel Velocities in Volumes...\t\tShows the velocity of the volume center mass graph.",
                         DocumentCommand::ID_VOLUME_VELOCITY_GRAPH),
             menuCommand("Tavrel Stresses in Volumes...\t\tShows the volume stresses graph.",
                         DocumentCommand::ID_VOLUME_STRESS_GRAPH),
             menuCommand("Tavrel S&hock Velocity...\t\tDisplays the lammps shock velocity graph",
                         DocumentCommand::ID_SHOCK_VELOCITY_GRAPH),
             menuCommand("Tavrel Particle &Velocity...\t\tDisplays the lammps particle velocity graph",
                         DocumentCommand::ID_PARTICLE_VELOCITY_GRAPH),
             menuCommand("Tavrel &Conductivity...\t\tShows the conductivity graph.",
                         DocumentCommand::ID_CONDUCTIVITY_GRAPH),
         }},
        {"&Graphs",
         {
             menuCommand("&Total energy\t\tShows the total energy graph.", DocumentCommand::ID_LIVE_TOTAL_ENERGY),
             menuCommand("&Temperature\t\tShows the temperature graph.", DocumentCommand::ID_LIVE_TEMPERATURE),
         }},
    };
    return table;
}

namespace {

// Common path of the graphs drawn from the job's result files. makeResultGraph gets the document's
// path and time units and answers with either a graph or a message. When opened is false the graph
// is not used and the message goes to the user, so the handlers need no error handling of their
// own.
void showResultGraph(ResultTarget& child, ResultGraph which) {
    const DocumentData& doc = child.doc;
    // The shock reference is passed for every kind of graph, which lets all the handlers share
    // this one call.
    const ResultGraphOutcome outcome = makeResultGraph(which, doc.documentPath, doc.timeReduced != 0, shockReference(doc));
    if (!outcome.opened) {
        showMessage(MessageIcon::Error, "Error", outcome.message);
        return;
    }
    resultWindowsOf(child).openGraph(outcome.graph);
}

// Like showResultGraph, but one request may give several graphs, each in its own window, and a
// message may come along with them. Graphs and message are independent: some graphs can open and a
// note still follow, or there can be a message and no graph.
void showVolumeGraphs(ResultTarget& child, VolumeGraph which) {
    const DocumentData& doc = child.doc;
    const VolumeGraphOutcome outcome =
        makeVolumeGraphs(which, volumeEntries(doc), doc.documentPath, doc.timeReduced != 0);
    // The windows open first, so the message box, if there is one, appears after the graphs it may
    // refer to.
    for (const GraphContent& graph : outcome.graphs) resultWindowsOf(child).openGraph(graph);
    if (outcome.messageKind == VolumeGraphOutcome::Message::Info)
        showMessage(MessageIcon::Information, "Info", outcome.message);
    else if (outcome.messageKind == VolumeGraphOutcome::Message::Error)
        showMessage(MessageIcon::Error, "Error", outcome.message);
}

}  // namespace

// --- Result graphs

long ResultTarget::onCmdTotalEnergyGraph(FXObject*, FXSelector, void*) {
    // This handler and those after it up to conductivity differ only in the ResultGraph value they
    // pass. Returning 1 tells FOX the message was handled, also when showResultGraph could only
    // report an error.
    showResultGraph(*this, ResultGraph::TotalEnergy);
    return 1;
}

long ResultTarget::onCmdPotentialEnergyGraph(FXObject*, FXSelector, void*) {
    showResultGraph(*this, ResultGraph::PotentialEnergy);
    return 1;
}

long ResultTarget::onCmdKineticEnergyGraph(FXObject*, FXSelector, void*) {
    showResultGraph(*this, ResultGraph::KineticEnergy);
    return 1;
}

long ResultTarget::onCmdTemperatureGraph(FXObject*, FXSelector, void*) {
    showResultGraph(*this, ResultGraph::Temperature);
    return 1;
}

long ResultTarget::onCmdStressGraph(FXObject*, FXSelector, void*) {
    showResultGraph(*this, ResultGraph::Stresses);
    return 1;
}

long ResultTarget::onCmdStrainGraph(FXObject*, FXSelector, void*) {
    showResultGraph(*this, ResultGraph::Strain);
    return 1;
}

long ResultTarget::onCmdParticleVelocityGraph(FXObject*, FXSelector, void*) {
    showResultGraph(*this, ResultGraph::ParticleVelocity);
    return 1;
}

long ResultTarget::onCmdShockVelocityGraph(FXObject*, FXSelector, void*) {
    showResultGraph(*this, ResultGraph::ShockVelocity);
    return 1;
}

long ResultTarget::onCmdConductivityGraph(FXObject*, FXSelector, void*) {
    showResultGraph(*this, ResultGraph::Conductivity);
    return 1;
}

long ResultTarget::onCmdVolumeTemperatureGraph(FXObject*, FXSelector, void*) {
    // The volume handlers from here on go through showVolumeGraphs, which also hands over the
    // document's volume entries.
    showVolumeGraphs(*this, VolumeGraph::Temperature);
    return 1;
}

long ResultTarget::onCmdVolumeVelocityGraph(FXObject*, FXSelector, void*) {
    showVolumeGraphs(*this, VolumeGraph::Velocity);
    return 1;
}

long ResultTarget::onCmdVolumeStressGraph(FXObject*, FXSelector, void*) {
    showVolumeGraphs(*this, VolumeGraph::Stresses);
    return 1;
}

long ResultTarget::onCmdRdfGraph(FXObject*, FXSelector, void*) {
    // This is the graph of the job's analysis volumes; the RDF computed from the atoms themselves
    // starts in onCmdLocalRdf.
    showVolumeGraphs(*this, VolumeGraph::Rdf);
    return 1;
}

long ResultTarget::onCmdMsdGraph(FXObject*, FXSelector, void*) {
    showVolumeGraphs(*this, VolumeGraph::Msd);
    return 1;
}

// Shared by all the result graph commands and by both capture commands. It asks only whether the
// document has atoms; whether result files exist comes out when the command runs.
long ResultTarget::onUpdResultGraph(FXObject* sender, FXSelector, void*) { return enableSender(sender, doc.atomCount != 0); }

// --- Live graphs

namespace {

// Opens a window on the points the running job has reported so far and ties it to the document.
// The graph gets exactly one curve, at index 0, which is the index updateLiveGraphs later
// replaces. The caller must keep the returned pointer and set the matching liveGraphFlags entry,
// otherwise the window shows this first state and gets no more points from updateLiveGraphs.
GraphWindow* openLiveGraph(ResultTarget& child, bool energy) {
    const DocumentData& doc = child.doc;
    GraphContent graph;
    graph.title = energy ? "Total Energy Graph" : "Temperature Graph";
    graph.caption = graph.title;  // the window adds whose job it follows
    graph.xTitle = timeAxisTitle(doc.timeReduced != 0);
    graph.yTitle = energy ? "energy (eV/atom)" : "Temperature (K)";
    // Clamped before the cast: a negative count turned into uint32_t would become a huge loop
    // bound, -1 for example 4294967295.
    const uint32_t n = uint32_t(std::max(doc.liveCount, 0));
    const DoubleArray& y = energy ? doc.liveEnergy : doc.liveTemperature;
    CurveData curve;
    for (uint32_t i = 0; i < n; ++i) {
        curve.x.push_back(doc.liveTime[i]);
        curve.y.push_back(y[i]);
    }
    graph.curves.push_back(curve);
    GraphWindow* window = resultWindowsOf(child).openGraph(graph);
    // Marks the window as live and says which of the two quantities it follows; openGraph gets
    // only the content, so this has to be set on the window afterwards.
    window->liveOwner = &child.window;
    if (energy) window->liveTotalEnergy = true;
    else window->liveTemperature = true;
    // The live curve keeps one point per progress report; the run's table
    // has a row every print step, and its mean is the run's.
    const ResultGraph table = energy ? ResultGraph::TotalEnergy : ResultGraph::Temperature;
    // Path and time units are captured by value, so the function can run long after this call
    // without reaching back into the document. It reads the table anew at each call. On failure,
    // or when the table has no curves, it returns false and leaves the caller's curves untouched.
    window->meanTable = [table, path = doc.documentPath, reduced = doc.timeReduced != 0](std::vector<CurveData>& curves) {
        ResultGraphOutcome outcome = makeResultGraph(table, path, reduced);
        if (!outcome.opened || outcome.graph.curves.empty()) return false;
        curves = std::move(outcome.graph.curves);
        return true;
    };
    window->meanTableName = "PARAM.RES";
    return window;
}

}  // namespace

long ResultTarget::onCmdLiveTotalEnergy(FXObject*, FXSelector, void*) {
    // Entry 0 of liveGraphFlags belongs to the energy window and entry 1 to the temperature
    // window. Setting the flag does two things: onUpdLiveTotalEnergy greys the command, so a
    // second window cannot be opened from the menu, and updateLiveGraphs starts to feed this one.
    totalEnergyWindow = openLiveGraph(*this, true);
    doc.liveGraphFlags[0] = 1;
    return 1;
}

long ResultTarget::onUpdLiveTotalEnergy(FXObject* sender, FXSelector, void*) {
    // Needs at least one reported point, since a live graph opened earlier would have nothing to
    // draw.
    return enableSender(sender, doc.liveCount != 0 && doc.liveGraphFlags[0] == 0);
}

long ResultTarget::onCmdLiveTemperature(FXObject*, FXSelector, void*) {
    temperatureWindow = openLiveGraph(*this, false);
    doc.liveGraphFlags[1] = 1;
    return 1;
}

long ResultTarget::onUpdLiveTemperature(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.liveCount != 0 && doc.liveGraphFlags[1] == 0);
}

// Hands the open live windows the whole series again, not just the new points, so a call may cover
// any number of reports. Flag and pointer are both tested: the pointer is not reset in these
// handlers, so a flag back at 0 is what keeps an old window from being used. The count is clamped
// as in openLiveGraph.
void ResultTarget::updateLiveGraphs() {
    const int n = std::max(doc.liveCount, 0);
    if (doc.liveGraphFlags[0] != 0 && totalEnergyWindow != nullptr)
        totalEnergyWindow->setCurve(doc.liveTime.data(), doc.liveEnergy.data(), n, 0);
    if (doc.liveGraphFlags[1] != 0 && temperatureWindow != nullptr)
        temperatureWindow->setCurve(doc.liveTime.data(), doc.liveTemperature.data(), n, 0);
}

// --- Temperature over frames

long ResultTarget::onCmdTemperature(FXObject*, FXSelector, void*) {
    TemperatureDialog* dialog = new TemperatureDialog(this);
    // The dialog is registered in place of an earlier one before it is filled and shown. The flag
    // set next greys the Temperature command through onUpdTemperature while it is nonzero.
    resultWindowsOf(*this).replaceTemperatureDialog(dialog);
    doc.openDialogFlags.temperature = 1;
    dialog->typeCombo->setEditable(FALSE);
    dialog->typeCombo->setNumVisible(3);
    // The choices depend on whether atoms are selected at this moment; the list is not rebuilt
    // here when the selection changes later.
    for (const std::string& item : temperatureChoiceItems(doc.selectedCount > 0, doc.typeNames, doc.typeCount()))
        dialog->typeCombo->appendItem(item.c_str());
    dialog->typeCombo->setCurrentItem(0);
    dialog->temperatureField->setText(" ");
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return 1;
}

long ResultTarget::onUpdTemperature(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, doc.atomCount != 0 && doc.openDialogFlags.temperature == 0);
}

// Gathers the colour range for a frame's velocities from the animation panel and passes it on.
// Without a panel or reference data nothing is read and the result is false. A missing temperature
// field falls back to its default, 0 for the lower end or 1000 for the upper, and a missing check
// box means the colours are not inverted.
bool ResultTarget::readFrameVelocities(const std::string& velocityPath) {
    if (animationPanel == nullptr || doc.referenceData() == nullptr) return false;
    const AnimationWidgets& panel = *animationPanel;
    double tMin = 0, tMax = 1000;
    if (panel.minTemperatureField != nullptr) tMin = fieldDouble(panel.minTemperatureField);
    if (panel.maxTemperatureField != nullptr) tMax = fieldDouble(panel.maxTemperatureField);
    const bool invert = panel.invertColorsCheck != nullptr && panel.invertColorsCheck->getCheck() == TRUE;
    // The leading :: is needed: without it the name would find this member function instead of the
    // free one that does the reading.
    return ::readFrameVelocities(doc, *doc.referenceData(), velocityPath, tMin, tMax, invert);
}

// --- Local RDF

long ResultTarget::onCmdLocalRdf(FXObject*, FXSelector, void*) {
    // The dialog has a single centre, so several selected atoms are refused before anything is
    // created. None at all is fine, as the centre can be typed or picked later.
    if (doc.selectedCount > 1) {
        showMessage(MessageIcon::Information, "Info", "Please, select one atom.");
        return 1;
    }
    LocalRdfDialog* dialog = new LocalRdfDialog(this);
    resultWindowsOf(*this).replaceRdfDialog(dialog);
    localRdfDialog = dialog;
    // Atom numbers shown to the user start at 1, so 0 can mean "none found yet" and ends the
    // search at the first hit. If the marked atom is at index 4, the field shows 5; with no
    // selection it shows 0.
    int selected = 0;
    for (int i = 0; i < doc.atomCount && selected == 0; ++i)
        if (doc.atomSelected[uint32_t(i)] != 0) selected = i + 1;
    dialog->centreField->setText(FXStringVal(doc.selectedCount == 1 ? selected : 0));
    dialog->rMinField->setText("0");
    dialog->rMaxField->setText("6");
    dialog->drField->setText("0.05");
    // Matches the check box, which starts unchecked in a new dialog.
    dialog->coordinationNumbers = false;
    // From here localRdfPick accepts picks and onUpdLocalRdf greys the command.
    // LocalRdfDialog::hide takes back both this flag and dialogActive, so the three places must be
    // changed together.
    pickDialogOpen = true;
    // The dialog's document stays open, and unchanged by Undo, while it is shown.
    doc.dialogActive = 1;
    // More than one selected atom has already been refused, so a single atom stays marked as the
    // centre and otherwise the selection is cleared.
    if (doc.selectedCount != 1) doc.selectNone();
    dialog->create();
    dialog->show(PLACEMENT_SCREEN);
    return 1;
}

long ResultTarget::onUpdLocalRdf(FXObject* sender, FXSelector, void*) {
    // Not while another dialog takes the picks in the view.
    const bool picksTaken = pickDialogOpen || doc.openDialogFlags.surfaceScan != 0 || doc.openDialogFlags.applyForce != 0;
    return enableSender(sender, doc.atomCount != 0 && !picksTaken);
}

// Takes an atom picked in the view, given by its index from 0, as the new centre of the dialog. It
// returns false, with nothing changed, when no dialog is taking picks or the index is outside the
// document. After a pick the atom is the only one selected, so the view marks the same centre as
// the field names.
bool ResultTarget::localRdfPick(int atom) {
    if (!pickDialogOpen || localRdfDialog == nullptr || atom < 0 || atom >= doc.atomCount) return false;
    doc.selectNone();
    const int type = doc.atomTypes[uint32_t(atom)];
    // Type 2 selects entry 1 of the list. A type outside the list leaves the entry as it was,
    // while the centre is still set. FALSE keeps the widgets from sending messages to a target.
    if (type >= 1 && type <= localRdfDialog->type1List->getNumItems())
        localRdfDialog->type1List->setCurrentItem(type - 1, FALSE);
    localRdfDialog->centreField->setText(FXStringVal(atom + 1), FALSE);
    doc.atomSelected[uint32_t(atom)] = 1;
    doc.selectedCount += 1;
    doc.markChanged(DocumentChange::Selection);
    return true;
}

// --- Mean-square displacement over frames

long ResultTarget::onCmdMsd(FXObject*, FXSelector, void*) {
    if (doc.referenceData() == nullptr) return 1;
    if (doc.selectedCount == 0) {
        showMessage(MessageIcon::Error, "Error", "You must select atoms for which to calculate MSD");
        return 1;
    }
    const std::vector<std::string> paths = askFrameFiles(doc, window.session());
    if (paths.empty()) return 1;

    // The indices are collected now because the selection belongs to the atoms on show, which the
    // frames are about to replace. The same indices are then used for all frames.
    std::vector<int> atoms;
    for (int i = 0; i < doc.atomCount; ++i)
        if (doc.atomSelected[uint32_t(i)] != 0) atoms.push_back(i);
    // The frames are the job's snapshots: they move in its periodic box.
    const JobBox box = jobBoxOf(doc);
    // The frames replace the atoms; without a copy nothing could restore them.
    DocumentCopy copy(window.commands, "kyqtemp_msd.tmp");
    // Nothing has been changed yet, so this return needs no restore. Every later exit has to call
    // copy.restore().
    if (!copy.saved()) return 1;
    std::vector<double> msd;
    // The result comes back through msd, captured by reference, and the return value says whether
    // the run was completed. After a stop msd may hold only part of the frames, so it must not be
    // drawn.
    const bool finished = runLongWork(&window, "Calculating MSD...", [&](WorkProgress& progress) {
        const FormatContext ctx = formatContextFor(window, *doc.referenceData());
        DocumentFrames frames(doc, paths, ctx);
        ProgressTicker ticker(&progress, int64_t(paths.size()), 1);
        msd = msdOverFrames(frames, atoms, box, &ticker);
        return !ticker.stopped();
    });
    if (!finished) {  // cancelled: the document as it was, no graph
        doc.frameIndex = 0;
        copy.restore();
        return 1;
    }
    if (msd.size() < 2) {
        // The displacements are measured from the first frame: one frame
        // alone would be a single point at 0 that says nothing.
        doc.frameIndex = 0;
        copy.restore();
        showMessage(MessageIcon::Warning, "Warning",
                    "MSD needs at least two frames: the displacements are measured from the first one, and " +
                        countText(int64_t(msd.size()), "frame") + (msd.size() == 1 ? " was" : " were") + " read.");
        return 1;
    }
    GraphContent graph;
    graph.caption = "MSD Graph";
    graph.title = "MSD Graph";
    graph.yTitle = "MSD (A^2)";
    CurveData curve;
    // Against the time since the first frame where the frames are the
    // engine's snapshots, which carry their time; else against their order.
    std::vector<double> seconds(msd.size());
    // One file name without a time switches the whole axis to file numbers, so the two scales are
    // never mixed in a curve. paths[k] is taken as the file of msd[k]: the values must come in the
    // order of the chosen files, and there must be no more of them than files.
    bool timed = !msd.empty();
    for (size_t k = 0; k < msd.size() && timed; ++k) timed = snapshotTime(paths[k], seconds[k]);
    graph.xTitle = timed ? "Time (ps)" : "File number";
    for (size_t k = 0; k < msd.size(); ++k) {
        // Snapshot times are in seconds and the axis is in picoseconds. Times of 2e-12 and 5e-12
        // give 0 and 3; without times the points sit at 0, 1, 2 and so on.
        curve.x.push_back(timed ? (seconds[k] - seconds[0]) * 1e12 : double(k));
        curve.y.push_back(msd[k]);
    }
    graph.curves.push_back(curve);
    resultWindowsOf(*this).openGraph(graph);
    // The graph holds its own copy of the numbers, so the document can go back to its atoms now.
    // The selection is cleared after the restore, so that it applies to the restored atoms and not
    // to those of the last frame.
    doc.frameIndex = 0;
    copy.restore();
    doc.selectNone();
    return 1;
}

// Enabled without a selection too: onCmdMsd then explains that atoms must be selected, which a
// greyed command could not do.
long ResultTarget::onUpdMsd(FXObject* sender, FXSelector, void*) { return enableSender(sender, doc.atomCount != 0); }

// --- Captures of the view

long ResultTarget::onCmdCaptureWindow(FXObject*, FXSelector, void*) {
    // Late enough for the menu to have closed and the view to be redrawn.
    armDocumentTimer(*this, DocumentCommand::ID_CAPTURE_TIMER, 500);
    return 1;
}

long ResultTarget::onTimeoutCaptureWindow(FXObject*, FXSelector, void*) {
    // The viewer is looked up when the timer fires, not when the command was given, as it may have
    // gone in between. Without a view or a captured frame no file dialog appears.
    SceneViewer* view = getViewer();
    std::vector<FXColor> pixels;
    FXint width = 0, height = 0;
    if (view == nullptr || !view->captureFrame(pixels, width, height)) return 1;
    saveImage(pixels.data(), width, height);
    return 1;
}

long ResultTarget::onCmdCaptureImage(FXObject*, FXSelector, void*) {
    SceneViewer* view = getViewer();
    if (view == nullptr) return 1;
    // Starts a capture that ends in another handler: the flag is set, the viewer is put into lasso
    // mode, and once the user has drawn the rectangle the viewer's SEL_LASSOED arrives in
    // onLassoed. There the flag tells a capture from an ordinary selection, so it has to be set
    // before the lasso starts.
    doc.captureState.active = 1;
    view->handle(this, FXSEL(SEL_COMMAND, FXGLViewer::ID_LASSO_SELECT), nullptr);
    return 1;
}

// Receives every finished lasso of the viewer. The return value decides what follows: 1 means the
// lasso was dealt with here, and 0 leaves it to the viewer.
long ResultTarget::onLassoed(FXObject*, FXSelector, void* ptr) {
    if (window.lassoForbidden()) {
        showMessage(MessageIcon::Information, "Info", "You are running some dialog which forbids the lasso mode.");
        return 1;
    }
    if (doc.captureState.active == 0) return 0;  // the view selects the atoms in the lasso itself
    const FXEvent* event = static_cast<const FXEvent*>(ptr);
    SceneViewer* view = getViewer();
    std::vector<FXColor> frame;
    FXint width = 0, height = 0;
    if (event == nullptr || view == nullptr || !view->captureFrame(frame, width, height)) return 1;
    // The rectangle in view rows from the top, kept inside the view.
    const int x1 = std::clamp(int(event->click_x), 0, width - 1), x2 = std::clamp(int(event->win_x), 0, width - 1);
    const int y1 = std::clamp(int(event->click_y), 0, height - 1), y2 = std::clamp(int(event->win_y), 0, height - 1);
    // The lasso may be dragged in any direction, so the smaller coordinate of each pair is the
    // upper left corner. Both end pixels belong to the picture, hence the added 1. In a view 800
    // wide, a drag from x 850 back to 790 is clamped to 799 and 790, which gives left 790 and a
    // width of 10.
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    const int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
    std::vector<FXColor> pixels(size_t(w) * size_t(h));
    // The frame is stored row after row at the full view width, so the cut-out is copied one row
    // at a time. With width 800, top 10 and left 20, row 2 starts at 12 * 800 + 20 = 9620 in the
    // frame and at 2 * w in the cut-out.
    for (int row = 0; row < h; ++row)
        std::copy_n(frame.begin() + std::ptrdiff_t(size_t(top + row) * size_t(width) + size_t(left)), w,
                    pixels.begin() + std::ptrdiff_t(size_t(row) * size_t(w)));
    saveImage(pixels.data(), w, h);
    // One command captures one rectangle: the next lasso selects atoms again, whether or not the
    // image was saved.
    doc.captureState.active = 0;
    return 1;
}

bool ResultTarget::saveImage(const FXColor* pixels, int width, int height) {
    // The window's title and session go along with the pixels, and the dialog's result is passed
    // back; both capture handlers ignore it.
    return saveImageWithDialog(pixels, width, height, window.windowTitle(), window.session());
}
