// The Results and Graphs commands of the document window: graphs of the
// job's result files and of its analysis volumes, their messages and enable
// rules, and the live graphs a running job feeds.
#include <cstdlib>

#include "results/gui/graph_window.h"
#include "platform/number_text.h"
#include "results/result_files.h"
#include "results/result_graphs.h"
#include "document/gui/command_ids.h"
#include "results/gui/result_target.h"
#include "workbench/results/gui/results_fixture.h"

using namespace FX;
using resultstest::ResultsTest;
using testsupport::writeFile;
namespace doc = DocumentCommand;

namespace {

class ResultCommands : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        if (IsSkipped()) return;
        child->doc.documentPath = dir.file("job.tvr");
    }
    std::string text(const FXString& s) const { return s.text(); }
    std::vector<double> ys(GraphWindow* graph, int curve) const { return graph->data.curve(curve).y; }
    std::vector<double> xs(GraphWindow* graph, int curve) const { return graph->data.curve(curve).x; }

    testsupport::TempDir dir;
};

const FXuint GRAPH_IDS[] = {doc::ID_STRAIN_GRAPH,         doc::ID_RDF_GRAPH,
                            doc::ID_MSD_GRAPH,            doc::ID_TEMPERATURE_GRAPH,
                            doc::ID_STRESS_GRAPH,         doc::ID_TOTAL_ENERGY_GRAPH,
                            doc::ID_POTENTIAL_ENERGY_GRAPH, doc::ID_KINETIC_ENERGY_GRAPH,
                            doc::ID_VOLUME_TEMPERATURE_GRAPH, doc::ID_VOLUME_VELOCITY_GRAPH,
                            doc::ID_VOLUME_STRESS_GRAPH,  doc::ID_SHOCK_VELOCITY_GRAPH,
                            doc::ID_PARTICLE_VELOCITY_GRAPH, doc::ID_CONDUCTIVITY_GRAPH,
                            doc::ID_CAPTURE_WINDOW,       doc::ID_CAPTURE_IMAGE};

}  // namespace

TEST_F(ResultCommands, GraphCommandsNeedADocumentWithAtoms) {
    for (FXuint id : GRAPH_IDS) EXPECT_FALSE(enabled(id)) << id;
    argonAtoms(2);
    for (FXuint id : GRAPH_IDS) EXPECT_TRUE(enabled(id)) << id;
}

TEST_F(ResultCommands, EnergyGraphsReadTheRunsParameterFile) {
    argonAtoms(2);
    writeFile(dir.file("PARAM.RES"), " Time(pcsec)  Etot  Epot  T\n0 -3.5 -4.0 300\n0.1 -3.4 -3.95 310\n\n");
    child->doc.timeReduced = 0;
    command(doc::ID_TOTAL_ENERGY_GRAPH);
    GraphWindow* total = lastGraph();
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(text(total->getTitle()), "Total Energy Graph - " + std::string(child->getTitle().text()));
    EXPECT_EQ(text(total->title), "Total energy versus time");
    EXPECT_EQ(text(total->xTitle), "time (ps)");
    EXPECT_EQ(text(total->yTitle), "Energy (eV/atom)");
    EXPECT_EQ(total->legendKind, LEGEND_NONE);
    ASSERT_EQ(total->data.curveCount(), 1);
    EXPECT_EQ(xs(total, 0), (std::vector<double>{0, 0.1}));
    EXPECT_EQ(ys(total, 0), (std::vector<double>{-3.5, -3.4}));
    EXPECT_EQ(total->data.curve(0).color, Color(FXRGB(255, 0, 0)));

    child->doc.timeReduced = 1;
    command(doc::ID_KINETIC_ENERGY_GRAPH);
    GraphWindow* kinetic = lastGraph();
    ASSERT_NE(kinetic, total);
    EXPECT_EQ(text(kinetic->getTitle()), "Kinetic Energy Graph - " + std::string(child->getTitle().text()));
    EXPECT_EQ(text(kinetic->xTitle), "time (reduced)");
    EXPECT_DOUBLE_EQ(ys(kinetic, 0)[0], 0.5);
    command(doc::ID_TEMPERATURE_GRAPH);
    EXPECT_EQ(ys(lastGraph(), 0), (std::vector<double>{300, 310}));
    command(doc::ID_TEMPERATURE_GRAPH);
    EXPECT_EQ(shownGraphs().size(), 4u);
    EXPECT_TRUE(messages.empty());
}

// A graph's data are exported beside the document's results, not into the
// folder another job's export went to.
TEST_F(ResultCommands, GraphDataExportStartsInTheDocumentsFolder) {
    argonAtoms(2);
    writeFile(dir.file("PARAM.RES"), " Time(pcsec)  Etot  Epot  T\n0 -3.5 -4.0 300\n0.1 -3.4 -3.95 310\n\n");
    testsupport::TempDir otherJob;
    appState->session.importFolder = otherJob.path();
    command(doc::ID_TOTAL_ENERGY_GRAPH);
    GraphWindow* total = lastGraph();
    ASSERT_NE(total, nullptr);
    total->handle(nullptr, FXSEL(SEL_COMMAND, GraphWindow::ID_EXPORT), nullptr);  // cancelled
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Export graph data");
    EXPECT_EQ(fileDialogs[0].folder, dir.path());
}

TEST_F(ResultCommands, AMissingFileIsReportedAndOpensNoWindow) {
    argonAtoms(2);
    const struct {
        FXuint id;
        const char* message;
    } cases[] = {{doc::ID_POTENTIAL_ENERGY_GRAPH, "Can't open param.res file"},
                 {doc::ID_STRESS_GRAPH, "Can't open stress.res file"},
                 {doc::ID_SHOCK_VELOCITY_GRAPH, "Can't open STRESSB.RES file"},
                 {doc::ID_CONDUCTIVITY_GRAPH, "Can't open CONDUCTIVITY.RES file"}};
    for (const auto& c : cases) {
        messages.clear();
        command(c.id);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].title, "Error");
        EXPECT_EQ(messages[0].text, c.message);
    }
    // A document never saved has no job folder.
    child->doc.documentPath.clear();
    messages.clear();
    command(doc::ID_TOTAL_ENERGY_GRAPH);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Can't open param.res file"});
    EXPECT_TRUE(shownGraphs().empty());
}

TEST_F(ResultCommands, StressAndStrainGraphsCarryTheirLegends) {
    argonAtoms(2);
    writeFile(dir.file("STRESS.RES"), "header\n0 1 0.5 0.1 0.2 0.3\n1 1 0.6 0.2 0.3 0.4\n");
    writeFile(dir.file("STRESSB.RES"), "header\n0 0 0 0 0 0 0\n1 0.01 0.02 0.03 0 0 0\n");
    writeFile(dir.file("conductivity.res"), "header\n0 2.5 290 310 1\n5 2.7 290 310 1\n");
    command(doc::ID_STRESS_GRAPH);
    GraphWindow* stress = lastGraph();
    ASSERT_NE(stress, nullptr);
    EXPECT_EQ(stress->legendKind, LEGEND_STRESS);
    ASSERT_EQ(stress->data.curveCount(), 4);
    EXPECT_EQ(ys(stress, 0), (std::vector<double>{0.5, 0.6}));
    const Color colors[4] = {FXRGB(128, 0, 128), FXRGB(255, 0, 0), FXRGB(0, 255, 0), FXRGB(0, 0, 255)};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(stress->data.curve(k).color, colors[k]);
    ASSERT_NE(stress->legendWells[0], nullptr);
    command(doc::ID_STRAIN_GRAPH);
    GraphWindow* strain = lastGraph();
    EXPECT_EQ(strain->legendKind, LEGEND_STRAIN);
    EXPECT_EQ(text(strain->getTitle()), "Strain Graph - " + std::string(child->getTitle().text()));
    EXPECT_EQ(ys(strain, 2), (std::vector<double>{0, 0.03}));
    child->doc.timeReduced = 1;
    command(doc::ID_CONDUCTIVITY_GRAPH);
    EXPECT_EQ(text(lastGraph()->xTitle), "time (ps)");
    EXPECT_EQ(text(lastGraph()->yTitle), "Conductivity (watt/m/K)");
}

// A slab open along c whose particles span less than their interactions'
// reach has no volume: the engine says so in place of each report's
// stress until the reach is cut below the slab's thickness. The stress
// graph marks those times with dashed lines across the plot and says under
// it why there are no points there.
TEST_F(ResultCommands, StressReportsWithoutAValueAreMarkedOnTheGraph) {
    argonAtoms(2);
    writeFile(dir.file("lat.txt"),
              "rx 1\namx 1\nux 1\na=5.26\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 0 0 a\n1 a/2 a/2 a\ngen 3 3 0\n"
              "a 0 0\n0 a 0\n0 0 a\nbox 4 4 0\nmass 39.948\npoten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\n"
              "lj_n 12 1 1\nlj_m 6 1 1\nrc 8.5 1 1\nstress on\ntemp 30\ndtime 0.05\nprint 1\nrun 3\n"
              "rc 4 1 1\nrun 2\n");
    const std::string engine = "cd '" + dir.path() + "' && '" + ZURO_BINARY + "' < /dev/null > console.txt 2>&1";
    ASSERT_EQ(std::system(engine.c_str()), 0) << testsupport::readFile(dir.file("console.txt"));
    const std::string why =
        "the stress is not defined: the particles span less than 8.5 A across the open direction c, the reach of "
        "their interactions (a single layer has no volume)";
    std::vector<ResultRow> rows;
    std::vector<UndefinedRow> undefined;
    ASSERT_TRUE(readResultFile(dir.file("STRESS.RES"), 6, rows, &undefined));
    ASSERT_EQ(undefined.size(), 4u);
    for (const UndefinedRow& row : undefined) EXPECT_EQ(row.why, why);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_LT(undefined.back().time, rows[0][0]);
    command(doc::ID_STRESS_GRAPH);
    GraphWindow* graph = lastGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->data.curve(0).points(), int(rows.size()));
    std::vector<double> times;
    for (const UndefinedRow& row : undefined) times.push_back(row.time);
    EXPECT_EQ(graph->data.marks, times);
    EXPECT_TRUE(graph->noteLabel->shown());
    EXPECT_EQ(text(graph->noteLabel->getText()), "No point at 4 times (the dashed lines), from " +
                                                     formatG(times.front(), 6) + " to " + formatG(times.back(), 6) +
                                                     ": " + why + ".");
    // The axis reaches back to the mark, drawn grey across the plot.
    const GraphAxis& x = graph->data.xAxis;
    ASSERT_LE(x.min, undefined[0].time);
    graph->image->restore();
    const int column = graph->plotLeft + int((undefined[0].time - x.min) * graph->plotWidth / (x.max - x.min));
    int grey = 0;
    for (int y = graph->plotTop; y <= graph->plotTop + graph->plotHeight; ++y)
        if (graph->image->getPixel(column, y) == FXRGB(128, 128, 128)) ++grey;
    EXPECT_GT(grey, graph->plotHeight / 4);
}

TEST_F(ResultCommands, VolumeGraphsOpenOneWindowPerQualifyingVolume) {
    argonAtoms(2);
    command(doc::ID_MSD_GRAPH);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"MSD is not available"});
    EXPECT_EQ(messages[0].title, "Info");

    DocumentData& d = child->doc;
    d.volumeCount = 3;
    d.volumes[0].name = "vol1";
    d.volumes[0].used = 1;
    d.volumes[0].rdf = 1;
    d.volumes[1].name = "vol2";
    d.volumes[1].used = 1;
    d.volumes[2].name = "vol3";
    d.volumes[2].used = 1;
    writeFile(dir.file("vol13"), "R W\n1 0\n2 1.5\n");
    writeFile(dir.file("vol12"), "t TK\n0 300 0 0 0 1 2 3\n");
    writeFile(dir.file("vol32"), "t TK\n0 300 0 0 0 1 2 3\n");
    messages.clear();
    command(doc::ID_RDF_GRAPH);
    ASSERT_EQ(shownGraphs().size(), 1u);
    EXPECT_EQ(text(lastGraph()->title), "Radial distribution function (file vol13)");
    EXPECT_EQ(text(lastGraph()->xTitle), "R (A)");

    // The second volume's file is missing: the command ends there.
    command(doc::ID_VOLUME_VELOCITY_GRAPH);
    ASSERT_EQ(shownGraphs().size(), 2u);
    GraphWindow* velocity = lastGraph();
    EXPECT_EQ(text(velocity->title), "Velocity of the volume center mass (file vol12)");
    ASSERT_EQ(velocity->data.curveCount(), 3);
    EXPECT_EQ(ys(velocity, 2), std::vector<double>{3});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].text, "Can't open " + dir.file("vol22"));
}

TEST_F(ResultCommands, LiveGraphsGrowWithTheJobUntilTheyAreClosed) {
    argonAtoms(2);
    DocumentData& d = child->doc;
    EXPECT_FALSE(enabled(doc::ID_LIVE_TOTAL_ENERGY));
    EXPECT_FALSE(enabled(doc::ID_LIVE_TEMPERATURE));
    auto report = [&d](double t, double e, double temperature) {
        const uint32_t k = uint32_t(d.liveCount);
        d.liveTime.setAtGrow(k, t);
        d.liveEnergy.setAtGrow(k, e);
        d.liveTemperature.setAtGrow(k, temperature);
        ++d.liveCount;
    };
    report(0, -3.5, 300);
    EXPECT_TRUE(enabled(doc::ID_LIVE_TOTAL_ENERGY));
    d.timeReduced = 0;
    command(doc::ID_LIVE_TOTAL_ENERGY);
    GraphWindow* energy = lastGraph();
    ASSERT_NE(energy, nullptr);
    EXPECT_EQ(child->results().totalEnergyWindow, energy);
    EXPECT_EQ(text(energy->getTitle()), "Total Energy Graph - argon");  // whose job it follows
    EXPECT_EQ(text(energy->title), "Total Energy Graph");
    EXPECT_EQ(text(energy->xTitle), "time (ps)");
    EXPECT_EQ(text(energy->yTitle), "energy (eV/atom)");
    EXPECT_FALSE(enabled(doc::ID_LIVE_TOTAL_ENERGY));
    EXPECT_TRUE(enabled(doc::ID_LIVE_TEMPERATURE));
    command(doc::ID_LIVE_TEMPERATURE);
    GraphWindow* temperature = lastGraph();
    EXPECT_EQ(text(temperature->getTitle()), "Temperature Graph - argon");
    EXPECT_EQ(text(temperature->yTitle), "Temperature (K)");

    report(0.1, -3.4, 310);
    child->updateLiveGraphs();
    EXPECT_EQ(ys(energy, 0), (std::vector<double>{-3.5, -3.4}));
    EXPECT_EQ(ys(temperature, 0), (std::vector<double>{300, 310}));
    EXPECT_EQ(xs(temperature, 0), (std::vector<double>{0, 0.1}));

    // Closed: no longer fed, and the command opens a new window.
    energy->handle(nullptr, FXSEL(SEL_COMMAND, FXDialogBox::ID_CANCEL), nullptr);
    EXPECT_EQ(d.liveGraphFlags[0], 0);
    EXPECT_TRUE(enabled(doc::ID_LIVE_TOTAL_ENERGY));
    report(0.2, -3.3, 320);
    child->updateLiveGraphs();
    EXPECT_EQ(ys(temperature, 0).size(), 3u);
    command(doc::ID_LIVE_TOTAL_ENERGY);
    GraphWindow* again = child->results().totalEnergyWindow;
    EXPECT_EQ(again, lastGraph());
    EXPECT_EQ(ys(again, 0), (std::vector<double>{-3.5, -3.4, -3.3}));
    EXPECT_EQ(shownGraphs().size(), 2u);

    // The document takes its windows with it.
    delete child;
    child = nullptr;
    testsupport::processEvents();
}
