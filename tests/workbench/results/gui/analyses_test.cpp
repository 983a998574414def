// The analyses over frames as the document window runs them: the temperature
// dialog, the local RDF dialog with picks in the view, and the MSD command.
// Each loads frames into the document and must leave it as it was.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <thread>

#include "document/gui/scene_objects.h"
#include "results/gui/rdf_dialog.h"
#include "results/gui/temperature_dialog.h"
#include "results/temperature_analysis.h"
#include "document/gui/command_ids.h"
#include "editing/gui/editing_target.h"
#include "results/gui/result_target.h"
#include "workbench/results/gui/results_fixture.h"
#include "workbench/shell/gui/shell_fixture.h"

using namespace FX;
using pdbframes::argonFrame;
using resultstest::ARGON_MASS;
using resultstest::ResultsTest;
using testsupport::writeFile;
namespace doc = DocumentCommand;

namespace {

class Analyses : public ResultsTest {
protected:
    std::string text(const FXString& s) const { return s.text(); }
    std::vector<std::string> items(FXComboBox* combo) const {
        std::vector<std::string> list;
        for (int i = 0; i < combo->getNumItems(); ++i) list.push_back(combo->getItemText(i).text());
        return list;
    }
    void select(int atom) {
        child->doc.atomSelected[uint32_t(atom)] = 1;
        ++child->doc.selectedCount;
    }
    TemperatureDialog* temperatureDialog() const { return child->results().resultWindows->temperatureDialog(); }
    LocalRdfDialog* rdfDialog() const { return child->results().localRdfDialog; }
    long dialogCommand(FXDialogBox* dialog, FXuint id) { return dialog->handle(nullptr, FXSEL(SEL_COMMAND, id), nullptr); }
    // No temporary copy is left behind in the document's folder.
    bool copiesLeft() const {
        for (const auto& entry : std::filesystem::directory_iterator(child->doc.tempFolder.path()))
            if (entry.path().filename().string().rfind("kyq", 0) == 0) return true;
        return false;
    }

    testsupport::TempDir dir;
};

}  // namespace

TEST_F(Analyses, TheTemperatureDialogOffersTheAtomChoicesAndReadsTheVelocityFile) {
    argonAtoms(2);
    EXPECT_TRUE(enabled(doc::ID_TEMPERATURE));
    command(doc::ID_TEMPERATURE);
    TemperatureDialog* dialog = temperatureDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog->getTitle()), "Calculate temperature");
    EXPECT_EQ(items(dialog->typeCombo), (std::vector<std::string>{"All types", "Ar"}));
    EXPECT_FALSE(enabled(doc::ID_TEMPERATURE));

    // The velocity file beside the structure last opened: atom 0 moves
    // against atom 1, so no centre-of-mass motion remains to subtract.
    std::filesystem::create_directory(dir.file("pdb_v"));
    child->doc.openedFilePath = dir.file("pdb_v/00000020.pdb");
    writeFile(dir.file("pdb_v/00000020.v"), "1000\n0.5 0 0\n-0.5 0 0\n");
    dialogCommand(dialog, TemperatureDialog::ID_CALCULATE);
    const double expected = ARGON_MASS * 500 * 500 * KINETIC_TEMPERATURE_FACTOR;
    EXPECT_EQ(text(dialog->temperatureField->getText()), formatG6(expected));

    child->doc.openedFilePath = dir.file("pdb_v/00000040.pdb");
    dialogCommand(dialog, TemperatureDialog::ID_CALCULATE);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Can not open file " + dir.file("pdb_v/00000040.v")});
    EXPECT_EQ(text(dialog->temperatureField->getText()), formatG6(expected));

    // Cancel hides it; the next command makes a new one that offers the selection.
    dialogCommand(dialog, FXDialogBox::ID_CANCEL);
    EXPECT_EQ(child->doc.openDialogFlags.temperature, 0);
    EXPECT_TRUE(enabled(doc::ID_TEMPERATURE));
    select(1);
    command(doc::ID_TEMPERATURE);
    EXPECT_EQ(items(temperatureDialog()->typeCombo), (std::vector<std::string>{"Selected", "All types", "Ar"}));
}

TEST_F(Analyses, TemperaturesFromFilesGiveOneValueOrAGraphAndRestoreTheDocument) {
    argonAtoms(4);
    child->doc.openedFilePath = dir.file("00000000.pdb");
    for (int k = 0; k < 3; ++k) {
        const std::string base = dir.file("0000000" + std::to_string(k));
        // Frames of two atoms moving against each other, faster each time.
        writeFile(base + ".pdb", argonFrame({{0, 0, 0}, {3, 0, 0}}));
        writeFile(base + ".v", "100\n" + std::to_string(k + 1) + " 0 0\n-" + std::to_string(k + 1) + "\n0 0\n");
    }
    command(doc::ID_TEMPERATURE);
    TemperatureDialog* dialog = temperatureDialog();

    chooseFiles({dir.file("00000001.v")}, dir.path());
    dialogCommand(dialog, TemperatureDialog::ID_FROM_FILES);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Open files");
    EXPECT_EQ(fileDialogs[0].patterns, "Velocity Files (*.v)");
    EXPECT_EQ(fileModes[0], FileDialogMode::OpenMultiple);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Temperature (K)");
    EXPECT_EQ(messages[0].text, "T=" + formatG6(ARGON_MASS * 200 * 200 * KINETIC_TEMPERATURE_FACTOR));
    EXPECT_TRUE(shownGraphs().empty());
    EXPECT_EQ(child->doc.atomCount, 4);

    chooseFiles({dir.file("00000000.v"), dir.file("00000001.v"), dir.file("00000002.v")}, dir.path());
    dialogCommand(dialog, TemperatureDialog::ID_FROM_FILES);
    GraphWindow* graph = lastGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(text(graph->getTitle()), "Temperature Graph - " + std::string(child->getTitle().text()));
    EXPECT_EQ(text(graph->title), "Temperature versus file number");
    EXPECT_EQ(text(graph->xTitle), "File number");
    EXPECT_EQ(graph->data.curve(0).x, (std::vector<double>{0, 1, 2}));
    EXPECT_NEAR(graph->data.curve(0).y[2], ARGON_MASS * 300 * 300 * KINETIC_TEMPERATURE_FACTOR, 1e-9);
    EXPECT_EQ(child->doc.atomCount, 4);
    EXPECT_DOUBLE_EQ(child->doc.atomX[3], 6);
    EXPECT_FALSE(copiesLeft());

    // A velocity file that cannot be read: its name, no value, the document back.
    messages.clear();
    chooseFiles({dir.file("00000000.v"), dir.file("00000009.v")}, dir.path());
    dialogCommand(dialog, TemperatureDialog::ID_FROM_FILES);
    const std::vector<std::string> texts = messageTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Can not open file " + dir.file("00000009.v"));
    EXPECT_EQ(child->doc.atomCount, 4);
    EXPECT_FALSE(copiesLeft());
}

TEST_F(Analyses, LocalRdfAroundTheAtomNearestTheCentre) {
    argonAtoms(4);  // x = 0, 2, 4, 6
    select(0);
    select(1);
    command(doc::ID_LOCAL_RDF);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Please, select one atom."});
    EXPECT_EQ(rdfDialog(), nullptr);
    child->doc.selectNone();
    child->saveUndoSnapshot();
    EXPECT_TRUE(enabled(doc::ID_UNDO));

    command(doc::ID_LOCAL_RDF);
    LocalRdfDialog* dialog = rdfDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog->getTitle()), "Local RDF");
    EXPECT_EQ(text(dialog->centreField->getText()), "0");
    EXPECT_EQ(text(dialog->rMaxField->getText()), "6");
    EXPECT_EQ(text(dialog->drField->getText()), "0.05");
    EXPECT_EQ(items(dialog->type1List), (std::vector<std::string>{"Ar", "All types"}));
    // The dialog says what it leaves out.
    const std::vector<std::string> said = testsupport::windowTexts(dialog);
    EXPECT_NE(std::find(said.begin(), said.end(),
                        "Periodic images are not counted: only the atoms of the structure itself."),
              said.end());
    EXPECT_FALSE(enabled(doc::ID_LOCAL_RDF));
    EXPECT_FALSE(enabled(doc::ID_UNDO));
    testsupport::processEvents();
    EXPECT_TRUE(shelltest::saveScreenshot(dialog, std::string(ARTIFACT_DIR) + "/local_rdf_dialog.png"));

    dialogCommand(dialog, LocalRdfDialog::ID_CALCULATE);
    GraphWindow* rdf = lastGraph();
    ASSERT_NE(rdf, nullptr);
    EXPECT_EQ(text(rdf->getTitle()), "RDF Graph - " + std::string(child->getTitle().text()));
    EXPECT_EQ(text(rdf->title), "RDF for the current structure");
    EXPECT_EQ(text(rdf->yTitle), "RDF");
    ASSERT_EQ(rdf->data.curve(0).points(), 121);
    EXPECT_DOUBLE_EQ(rdf->data.curve(0).x[0], 0);

    // The centre is atom 2 (x = 2, nearest the centroid at 3, first of two):
    // two neighbours at 2 Å and one at 4 Å.
    dialog->coordinationCheck->setCheck(TRUE);
    dialogCommand(dialog, LocalRdfDialog::ID_COORDINATION);
    dialogCommand(dialog, LocalRdfDialog::ID_CALCULATE);
    GraphWindow* counts = lastGraph();
    EXPECT_EQ(text(counts->title), "Coordination numbers");
    EXPECT_EQ(text(counts->yTitle), "N(r)");
    const std::vector<double>& h = counts->data.curve(0).y;
    EXPECT_DOUBLE_EQ(std::accumulate(h.begin(), h.end(), 0.0), 3);
    EXPECT_DOUBLE_EQ(h[40], 2);
    EXPECT_DOUBLE_EQ(h[80], 1);

    // A pick chooses the centre: atom 4 (x = 6) sees atoms at 2, 4 and 6 Å.
    ScenePick fourth(3);
    child->editing().pickAtoms(&fourth);
    EXPECT_EQ(text(dialog->centreField->getText()), "4");
    EXPECT_EQ(child->doc.selectedCount, 1);
    EXPECT_EQ(child->doc.atomSelected[3], 1);
    dialogCommand(dialog, LocalRdfDialog::ID_CALCULATE);
    const std::vector<double>& fromEnd = lastGraph()->data.curve(0).y;
    EXPECT_DOUBLE_EQ(fromEnd[40] + fromEnd[80] + fromEnd[120], 3);

    // Unusable settings are refused before anything is counted.
    const size_t graphs = shownGraphs().size();
    dialog->rMaxField->setText("-1");
    dialogCommand(dialog, LocalRdfDialog::ID_CALCULATE);
    EXPECT_EQ(messageTexts().back(), "Rmax must be greater than Rmin");
    dialog->rMaxField->setText("6");
    dialog->centreField->setText("9");
    dialogCommand(dialog, LocalRdfDialog::ID_CALCULATE);
    EXPECT_EQ(messageTexts().back(), "Center atom must be 0 or an atom number from 1 to 4");
    EXPECT_EQ(shownGraphs().size(), graphs);
    // A step of 0 greys Calculate and From files (which would ask for the
    // files first), and the dialog says why until the step is usable again.
    const std::string why = "Calculate and From files need a step dr(A) other than 0.";
    auto shows = [&](const std::string& text) {
        testsupport::processEvents();
        const std::vector<std::string> texts = testsupport::windowTexts(dialog);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_FALSE(shows(why));
    dialog->drField->setText("0");
    FXButton probe(harness->window(), "probe");
    for (const FXuint id : {FXuint(LocalRdfDialog::ID_CALCULATE), FXuint(LocalRdfDialog::ID_FROM_FILES)}) {
        probe.enable();
        dialog->handle(&probe, FXSEL(SEL_UPDATE, id), nullptr);
        EXPECT_FALSE(probe.isEnabled()) << id;
    }
    EXPECT_TRUE(shows(why));
    // The whole line is seen, within the dialog.
    FXLabel* hint = nullptr;
    for (FXWindow* w = dialog->getFirst()->getFirst(); w != nullptr; w = w->getNext())
        if (w->getSelector() == FXuint(LocalRdfDialog::ID_CALCULATE_HINT)) hint = static_cast<FXLabel*>(w);
    ASSERT_NE(hint, nullptr);
    testsupport::processEvents();
    const FXPacker* frame = static_cast<const FXPacker*>(hint->getParent());
    EXPECT_GE(hint->getHeight(), hint->getDefaultHeight());
    EXPECT_LE(hint->getY() + hint->getHeight(), frame->getHeight() - frame->getBorderWidth() - frame->getPadBottom());
    EXPECT_LE(frame->getY() + frame->getHeight(), dialog->getHeight());
    dialog->raise();  // over the graphs opened since
    for (int round = 0; round < 5; ++round) {  // the grown window is painted anew
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        testsupport::processEvents();
    }
    EXPECT_TRUE(shelltest::saveScreenshot(dialog, std::string(ARTIFACT_DIR) + "/local_rdf_dialog_hint.png"));
    dialog->drField->setText("0.05");
    EXPECT_FALSE(shows(why));

    // Close ends the picks, clears the selection and frees the command.
    dialogCommand(dialog, LocalRdfDialog::ID_CLOSE_RDF);
    EXPECT_FALSE(dialog->shown());
    EXPECT_FALSE(child->results().pickDialogOpen);
    EXPECT_EQ(child->doc.selectedCount, 0);
    EXPECT_EQ(child->doc.dialogActive, 0);
    EXPECT_TRUE(enabled(doc::ID_LOCAL_RDF));
    child->doc.openDialogFlags.surfaceScan = 1;
    EXPECT_FALSE(enabled(doc::ID_LOCAL_RDF));
}

TEST_F(Analyses, LocalRdfOverFramesAveragesTheCountsAndKeepsTheDocument) {
    argonAtoms(4);
    const int neon = addType(child->doc, "Ne", makeColor(255, 0, 0), 0.4);
    addAtom(child->doc, 9, 9, 9, neon);
    child->rebuildScene();
    writeFile(dir.file("a.pdb"), argonFrame({{0, 0, 0}, {1, 0, 0}, {5, 0, 0}}));
    writeFile(dir.file("b.pdb"), argonFrame({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    select(0);
    command(doc::ID_LOCAL_RDF);
    LocalRdfDialog* dialog = rdfDialog();
    EXPECT_EQ(text(dialog->centreField->getText()), "1");
    dialog->coordinationCheck->setCheck(TRUE);
    dialogCommand(dialog, LocalRdfDialog::ID_COORDINATION);
    appState->session.resultFilterIndex = 1;
    chooseFiles({dir.file("a.pdb"), dir.file("b.pdb")}, dir.path(), 0);
    dialogCommand(dialog, LocalRdfDialog::ID_FROM_FILES);
    EXPECT_EQ(fileDialogs[0].currentPattern, 1);
    EXPECT_EQ(fileDialogs[0].patterns, "PDB Files (*.pdb)\nCIF Files (*.cif)");
    EXPECT_EQ(appState->session.resultFilterIndex, 0);
    EXPECT_EQ(appState->session.frameFolder, dir.path());
    GraphWindow* graph = lastGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(text(graph->title), "Average RDF from files");
    EXPECT_DOUBLE_EQ(graph->data.curve(0).y[20], 1.5);
    EXPECT_DOUBLE_EQ(graph->data.curve(0).y[100], 0.5);
    EXPECT_EQ(child->doc.atomCount, 5);
    EXPECT_EQ(child->doc.frameIndex, 2);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(copiesLeft());

    // A centre that is not of Type1 is reported; the graph still opens.
    dialog->centreField->setText("5");
    dialogCommand(dialog, LocalRdfDialog::ID_CALCULATE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Function CalcRdf");
    EXPECT_EQ(messages[0].text, "ERROR: (typem[CenterAtomNumber]!=(FXuint)typ1)");
    EXPECT_NE(lastGraph(), graph);
}

// The MSD is measured from the first frame: a single frame (chosen alone,
// or the only one that could be read) draws no point at (0, 0) but says
// why there is nothing to draw, and leaves the document and its selection.
TEST_F(Analyses, MsdOfASingleFrameSaysWhyThereIsNoGraph) {
    argonAtoms(3);
    select(0);
    writeFile(dir.file("0.pdb"), argonFrame({{1, 1, 1}, {5, 5, 5}, {8.5, 5, 5}}));
    const std::string once = "MSD needs at least two frames: the displacements are measured from the first one, and 1 "
                             "frame was read.";
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {{dir.file("0.pdb")}, {once}},
        {{dir.file("0.pdb"), dir.file("gone.pdb")}, {"Can not open file " + dir.file("gone.pdb"), once}},
    };
    for (const Case& c : cases) {
        messages.clear();
        chooseFiles(c.files, dir.path(), 0);
        command(doc::ID_MSD);
        EXPECT_EQ(messageTexts(), c.messages) << c.files.size();
        EXPECT_EQ(messages.back().icon, MessageIcon::Warning);
        EXPECT_EQ(lastGraph(), nullptr);
        EXPECT_EQ(child->doc.atomCount, 3);
        EXPECT_DOUBLE_EQ(child->doc.atomX[2], 4);
        EXPECT_EQ(child->doc.selectedCount, 1);
        EXPECT_FALSE(copiesLeft());
    }
}

TEST_F(Analyses, MsdFollowsTheSelectedAtomsThroughTheCellFaces) {
    argonAtoms(3);
    command(doc::ID_MSD);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"You must select atoms for which to calculate MSD"});
    EXPECT_TRUE(fileDialogs.empty());
    messages.clear();

    select(0);
    select(2);
    // Atom 1 moves 1 Å, atom 3 leaves through the face x = 10 by 3 Å and
    // comes back at the other side.
    writeFile(dir.file("0.pdb"), argonFrame({{1, 1, 1}, {5, 5, 5}, {8.5, 5, 5}}));
    writeFile(dir.file("1.pdb"), argonFrame({{2, 1, 1}, {5, 5, 5}, {1.5, 5, 5}}));
    writeFile(dir.file("2.pdb"), argonFrame({{2, 1, 1}, {5, 5, 5}, {1.5, 5, 5}}));
    chooseFiles({dir.file("0.pdb"), dir.file("1.pdb"), dir.file("2.pdb"), dir.file("3.pdb")}, dir.path(), 0);
    command(doc::ID_MSD);
    ASSERT_EQ(fileModes.size(), 1u);
    EXPECT_EQ(fileModes[0], FileDialogMode::OpenMultiple);
    GraphWindow* graph = lastGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(text(graph->getTitle()), "MSD Graph - " + std::string(child->getTitle().text()));
    EXPECT_EQ(text(graph->yTitle), "MSD (A^2)");
    // Frames that give no time are drawn in their order. The missing fourth
    // file ends the series after three points.
    EXPECT_EQ(text(graph->xTitle), "File number");
    EXPECT_EQ(graph->data.curve(0).x, (std::vector<double>{0, 1, 2}));
    EXPECT_NEAR(graph->data.curve(0).y[1], (1.0 + 9.0) / 2, 1e-9);
    EXPECT_NEAR(graph->data.curve(0).y[2], 5.0, 1e-9);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Can not open file " + dir.file("3.pdb")});
    // The document is back, with nothing selected.
    EXPECT_EQ(child->doc.atomCount, 3);
    EXPECT_DOUBLE_EQ(child->doc.atomX[2], 4);
    EXPECT_EQ(child->doc.selectedCount, 0);
    EXPECT_EQ(child->doc.frameIndex, 0);
    EXPECT_FALSE(copiesLeft());

    // The engine's snapshots give their time: the MSD is drawn against the
    // time since the first one.
    select(0);
    const char* remarks[] = {"REMARK    4.0000000000E+01 = 4.0000000000E-13 s\n",
                             "REMARK    5.0000000000E+01 = 5.0000000000E-13 s\n",
                             "REMARK    6.0000000000E+01 = 6.0000000000E-13 s\n"};
    const std::vector<std::array<double, 3>> places[] = {{{1, 1, 1}, {5, 5, 5}, {8.5, 5, 5}},
                                                         {{2, 1, 1}, {5, 5, 5}, {1.5, 5, 5}},
                                                         {{4, 1, 1}, {5, 5, 5}, {1.5, 5, 5}}};
    std::vector<std::string> snapshots;
    for (int k = 0; k < 3; ++k) {
        const std::string frame = argonFrame(places[k]);
        snapshots.push_back(dir.file("0000000" + std::to_string(k) + ".pdb"));
        writeFile(snapshots.back(), remarks[k] + frame.substr(frame.find('\n') + 1));
    }
    chooseFiles(snapshots, dir.path(), 0);
    command(doc::ID_MSD);
    GraphWindow* timed = lastGraph();
    ASSERT_NE(timed, graph);
    EXPECT_EQ(text(timed->xTitle), "Time (ps)");
    ASSERT_EQ(timed->data.curve(0).x.size(), 3u);
    EXPECT_DOUBLE_EQ(timed->data.curve(0).x[0], 0);
    EXPECT_NEAR(timed->data.curve(0).x[1], 0.1, 1e-12);
    EXPECT_NEAR(timed->data.curve(0).x[2], 0.2, 1e-12);
    EXPECT_NEAR(timed->data.curve(0).y[2], 9, 1e-9);
}
