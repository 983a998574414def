// The results of a real engine run, end to end: Run starts the engine on an
// argon crystal, the live graphs follow the job poll, and afterwards
// the result graphs read the engine's "PARAM.RES", the temperatures over the
// snapshots' velocity files agree with the engine's own, and the animation
// replays the snapshots coloured by temperature.
#include <algorithm>
#include <cmath>

#include "results/gui/graph_dialogs.h"
#include "results/gui/graph_window.h"
#include "results/gui/result_target.h"
#include "results/gui/result_windows.h"
#include "results/gui/temperature_dialog.h"
#include "results/result_files.h"
#include "shell/gui/control_panel.h"
#include "tasks/gui/lat_file_dialog.h"
#include "tasks/gui/run_dialog.h"
#include "workbench/tasks/gui/task_fixture.h"

using namespace FX;
namespace doc = DocumentCommand;
namespace fs = std::filesystem;

namespace {

class EngineResults : public tasktest::TaskWindowTest {
protected:
    void SetUp() override {
        TaskWindowTest::SetUp();
        if (IsSkipped()) return;
        state_.reference.elements[17].symbol = "Ar";
        state_.reference.elements[17].mass = 39.948;
        FXVerticalFrame* panel = new FXVerticalFrame(harness->window(), LAYOUT_SIDE_RIGHT | LAYOUT_FILL_Y);
        buildAnimationPanel(panel, harness->client());
        panel->create();
    }
    // Run with the dialog's values, the script and the folder accepted.
    void run() {
        steps.push_back([](FXDialogBox& d) {
            press(&as<RunDialog>(d), RunDialog::ID_OK);
            return d.shown() ? 0u : 1u;
        });
        steps.push_back([](FXDialogBox& d) { return accept(d); });
        answers.push_back(true);
        command(doc::ID_RUN);
    }
    GraphWindow* lastGraph() const {
        GraphWindow* last = nullptr;
        for (GraphWindow* g : child->results().resultWindows->graphs())
            if (g->shown()) last = g;
        return last;
    }
    // The next file dialog chooses these snapshots of the run.
    void chooseSnapshots(const std::vector<std::string>& files) {
        FileDialogAnswer choice;
        choice.accepted = true;
        choice.paths = files;
        choice.path = files.front();
        choice.folder = job.file("pdb_v");
        fileChoices.push_back(choice);
    }
    // The snapshots of the run, in time order.
    std::vector<std::string> snapshots(const std::string& extension) const {
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(job.file("pdb_v")))
            if (entry.path().extension() == extension) files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

}  // namespace

TEST_F(EngineResults, ARunFeedsTheLiveGraphsAndLeavesWhatTheResultsRead) {
    argonDocument(4);
    DocumentData& d = child->doc;
    const int atoms = d.atomCount;
    // Long enough that the poll sees reports before the engine is done,
    // however fast the engine runs.
    d.stepCount = 5000;
    d.printPeriod = 10;
    d.savePeriod = 1250;
    d.initialTemperature = 60;
    run();
    ASSERT_NE(d.engineProcess.pid, 0);
    ASSERT_TRUE(waitFor([&] { return d.liveCount > 0 || endOfJob() != nullptr; }));
    ASSERT_GT(d.liveCount, 0);
    command(doc::ID_LIVE_TOTAL_ENERGY);
    GraphWindow* energy = child->results().totalEnergyWindow;
    command(doc::ID_LIVE_TEMPERATURE);
    GraphWindow* temperature = child->results().temperatureWindow;
    ASSERT_NE(energy, nullptr);
    ASSERT_NE(temperature, nullptr);
    ASSERT_TRUE(waitFor([&] { return endOfJob() != nullptr; }));
    EXPECT_EQ(endOfJob()->text, "Solution is done");

    // The live curves hold every report the poll took.
    const uint32_t n = uint32_t(d.liveCount);
    ASSERT_EQ(energy->data.curve(0).points(), int(n));
    ASSERT_EQ(temperature->data.curve(0).points(), int(n));
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(energy->data.curve(0).y[i], d.liveEnergy[i]);
        EXPECT_EQ(temperature->data.curve(0).x[i], d.liveTime[i]);
    }
    EXPECT_EQ(d.liveGraphFlags[0], 1);

    // The result graphs read the engine's table: one point per report, the
    // kinetic energy the difference of the total and the potential energy.
    messages.clear();
    command(doc::ID_TOTAL_ENERGY_GRAPH);
    GraphWindow* total = lastGraph();
    command(doc::ID_KINETIC_ENERGY_GRAPH);
    GraphWindow* kinetic = lastGraph();
    ASSERT_NE(total, kinetic);
    std::vector<ResultRow> rows;
    ASSERT_TRUE(readResultFile(job.file("PARAM.RES"), 4, rows));
    ASSERT_GE(rows.size(), 100u);
    EXPECT_EQ(total->data.curve(0).points(), int(rows.size()));
    const size_t last = rows.size() - 1;
    EXPECT_DOUBLE_EQ(kinetic->data.curve(0).y[last], rows[last][1] - rows[last][2]);
    // Energy is conserved in this NVE run to a small part of the kinetic energy.
    const GraphCurve& e = total->data.curve(0);
    const auto [lowest, highest] = std::minmax_element(e.y.begin(), e.y.end());
    EXPECT_LT(*highest - *lowest, 0.05 * std::fabs(kinetic->data.curve(0).y[0]) + 1e-6);
    EXPECT_TRUE(messages.empty());

    // The live graphs plot what the report says, in picoseconds as their
    // axis is titled, with the report's digits, and the second window does
    // not hide the first.
    EXPECT_EQ(std::string(energy->xTitle.text()), "time (ps)");
    for (uint32_t i = 0; i < n; ++i) {
        const double t = d.liveTime[i];
        const auto row = std::min_element(rows.begin(), rows.end(), [t](const ResultRow& a, const ResultRow& b) {
            return std::fabs(a[0] - t) < std::fabs(b[0] - t);
        });
        EXPECT_NEAR((*row)[0], t, 1e-4 * t) << i;
        EXPECT_DOUBLE_EQ((*row)[1], d.liveEnergy[i]) << i;
    }
    EXPECT_TRUE(energy->getX() != temperature->getX() || energy->getY() != temperature->getY());

    // The live graph's Mean is the mean of the run's rows inside its ranges,
    // as the results graph gives it, not of the few points the poll took;
    // the dialog says so.
    std::string shownMean, source;
    steps.push_back([&](FXDialogBox& d) {
        MeanDialog& mean = as<MeanDialog>(d);
        shownMean = mean.meanFields[0]->getText().text();
        source = mean.sourceLabel->getText().text();
        EXPECT_TRUE(mean.sourceLabel->shown());
        return cancel(d);
    });
    energy->handle(nullptr, FXSEL(SEL_COMMAND, GraphWindow::ID_MEAN), nullptr);
    const GraphAxis& xs = energy->data.xAxis;
    const GraphAxis& ys = energy->data.yAxis;
    double sum = 0;
    int counted = 0;
    for (const ResultRow& row : rows) {
        if (row[0] < xs.min || row[0] > xs.max || row[1] < ys.min || row[1] > ys.max) continue;
        sum += row[1];
        ++counted;
    }
    ASSERT_GT(counted, int(n));
    EXPECT_EQ(shownMean, formatG6(sum / counted));
    EXPECT_EQ(source, "Of the " + std::to_string(counted) +
                          " rows of PARAM.RES inside the graph's ranges,\nnot only of the points drawn (one per "
                          "progress report).");

    // The temperatures of the snapshots' velocity files, as the engine
    // reported them at the same steps, up to the state the run ended in.
    const std::vector<std::string> velocities = snapshots(".v");
    ASSERT_EQ(velocities.size(), 5u);
    EXPECT_EQ(fs::path(velocities.back()).filename().string(), "00005000.v");
    d.openedFilePath = snapshots(".pdb").front();
    command(doc::ID_TEMPERATURE);
    TemperatureDialog* dialog = child->results().resultWindows->temperatureDialog();
    ASSERT_NE(dialog, nullptr);
    chooseSnapshots(velocities);
    press(dialog, TemperatureDialog::ID_FROM_FILES);
    GraphWindow* overFiles = lastGraph();
    ASSERT_EQ(overFiles->data.curve(0).points(), int(velocities.size()));
    for (size_t k = 1; k < velocities.size(); ++k) {
        // The snapshot after n steps against the report after as many.
        const int steps = std::stoi(fs::path(velocities[k]).stem().string());
        const size_t row = size_t(steps / d.printPeriod);
        ASSERT_LT(row, rows.size());
        const double engineTemperature = rows[row][3];
        EXPECT_NEAR(overFiles->data.curve(0).y[k], engineTemperature, 1e-3 * engineTemperature) << velocities[k];
    }
    EXPECT_EQ(d.atomCount, atoms);

    // The animation over the snapshots, coloured from their velocity files.
    const std::vector<std::string> frames = snapshots(".pdb");
    chooseSnapshots(frames);
    command(doc::ID_ANIMATION_OPEN_FILES);
    state_.animationWidgets.showTempCheck->setCheck(TRUE);
    d.animationDelay = 0;
    command(doc::ID_ANIMATE);
    ASSERT_TRUE(waitFor([&] { return d.animationPlaying == 0; }, 30));
    EXPECT_EQ(d.atomColors.size(), size_t(atoms));
    EXPECT_TRUE(state_.animationWidgets.showTempCheck->getCheck());
    EXPECT_TRUE(messages.empty() || messages.back().title != "Error");
}

TEST_F(EngineResults, TheMsdOfASuperCellJobsSnapshotsIsThatOfAVibratingSolid) {
    // The crystal as the builder leaves a super cell: the unit cell of fcc
    // argon and a periodic box of 4 x 4 x 4 cells.
    argonDocument(4);
    DocumentData& d = child->doc;
    setCubicCell(d, 5.26);
    d.superCellN1 = d.superCellN2 = d.superCellN3 = 4;
    d.boxA = d.boxB = d.boxC = 4;
    d.stepCount = 600;
    d.printPeriod = 50;
    d.savePeriod = 100;
    d.initialTemperature = 60;
    run();
    ASSERT_TRUE(waitFor([&] { return endOfJob() != nullptr; }));
    ASSERT_EQ(endOfJob()->text, "Solution is done");

    // Atoms on the faces of the box cross them to and fro; the solid's MSD
    // stays a small part of an Angstrom squared.
    const std::vector<std::string> frames = snapshots(".pdb");
    ASSERT_EQ(frames.size(), 7u);  // the start, every 100 steps, the end
    EXPECT_EQ(fs::path(frames.back()).filename().string(), "00000600.pdb");
    d.selectAll();
    chooseSnapshots(frames);
    command(doc::ID_MSD);
    GraphWindow* graph = lastGraph();
    ASSERT_NE(graph, nullptr);
    const GraphCurve& msd = graph->data.curve(0);
    ASSERT_EQ(msd.points(), int(frames.size()));
    EXPECT_GT(msd.y.back(), 0.0);
    for (double value : msd.y) EXPECT_LT(value, 0.5);
}
