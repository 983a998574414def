// Run, the job monitor and Reset in a document window, with the real engine:
// the run settings dialog, the review of the script and the confirmation
// answered through the seams, the engine started in the document's folder
// and followed by the window's 200 ms timer to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "document/gui/command_ids.h"
#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"

#include "results/gui/graph_window.h"
#include "results/gui/result_target.h"
#include "tasks/gui/lat_file_dialog.h"
#include "tasks/gui/run_dialog.h"
#include "platform/engine_launcher.h"
#include "platform/number_text.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/job_control.h"
#include "tasks/run_job.h"
#include "workbench/tasks/gui/task_fixture.h"

using namespace FX;
using testsupport::fileExists;
using testsupport::readFile;
namespace doc = DocumentCommand;

namespace tasktest {
namespace {

// A view that always wants drawing again, as one that takes longer to draw
// than the monitor's period does: every idle moment of the toolkit's loop
// goes to painting it, none to the idle-time update of the widgets.
class EndlessRepaints : public FXObject {
    FXDECLARE(EndlessRepaints)
    EndlessRepaints() = default;

public:
    explicit EndlessRepaints(FXWindow* view) : view_(view) { FXApp::instance()->addTimeout(this, ID_TICK, 0); }
    ~EndlessRepaints() override { FXApp::instance()->removeTimeout(this, ID_TICK); }
    long onTick(FXObject*, FXSelector, void*) {
        view_->update();
        FXApp::instance()->addTimeout(this, ID_TICK, 0);
        return 1;
    }
    enum { ID_TICK = 1 };

private:
    FXWindow* view_ = nullptr;
};

FXDEFMAP(EndlessRepaints) endlessRepaintsMap[] = {
    FXMAPFUNC(SEL_TIMEOUT, EndlessRepaints::ID_TICK, EndlessRepaints::onTick)};
FXIMPLEMENT(EndlessRepaints, FXObject, endlessRepaintsMap, ARRAYNUMBER(endlessRepaintsMap))

class JobMonitor : public TaskWindowTest {
protected:
    // Run with the dialog's values accepted, the script reviewed (and
    // replaced by `script` when given) and the folder confirmed.
    void run(const std::string& script = "") {
        steps.push_back([](FXDialogBox& d) {
            press(&as<RunDialog>(d), RunDialog::ID_OK);
            return d.shown() ? 0u : 1u;
        });
        steps.push_back([this, script](FXDialogBox& d) {
            LatFileDialog& review = as<LatFileDialog>(d);
            reviewed = review.text->getText().text();
            if (!script.empty()) review.text->setText(script.c_str());
            return accept(d);
        });
        answers.push_back(true);
        command(doc::ID_RUN);
    }
    bool ended() const { return endOfJob() != nullptr; }
    // The largest distance of a sphere of the view from its atom in the
    // document.
    double viewOffset() const {
        double largest = 0;
        for (const SceneSphere& sphere : child->atomBatch->spheres) {
            const uint32_t atom = uint32_t(sphere.atomIndex);
            const DocumentData& d = child->doc;
            largest = std::max({largest, std::abs(sphere.x - d.atomX[atom]), std::abs(sphere.y - d.atomY[atom]),
                                std::abs(sphere.z - d.atomZ[atom])});
        }
        return largest;
    }

    std::string reviewed;
};

TEST_F(JobMonitor, RunFollowsTheEngineToItsEnd) {
    argonDocument(4);
    child->doc.stepCount = 15000;  // long enough for several ticks, however fast the engine
    EXPECT_TRUE(enabled(doc::ID_RUN));
    EXPECT_TRUE(enabled(doc::ID_RESET));
    // A position with more digits than the engine's progress records carry.
    child->doc.atomX[3] += 0.0123456789;
    const std::string ownCoordinates = coordFileText(child->doc);
    fs::create_directory(job.file("pdb_v"));
    testsupport::writeFile(job.file("pdb_v/00000001.pdb"), "an old snapshot");
    testsupport::writeFile(job.file("pdb_v/mpg.mpg"), "the user's movie");
    testsupport::writeFile(job.file("abort.txt"), "");
    testsupport::writeFile(job.file("error.txt"), " Error in RUN: an earlier job's message\n");
    run();
    ASSERT_EQ(dialogs, (std::vector<std::string>{"RunDialog", "LatFileDialog"}));
    EXPECT_NE(reviewed.find("read coord coord.lat\n"), std::string::npos);
    EXPECT_NE(reviewed.find("run 15000\nfinish\n"), std::string::npos);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Confirm working directory");
    EXPECT_EQ(messages[0].text, "The working directory is\n" + job.path() + "\nStart MD simulation?");
    // The old stop file, message and snapshots are gone; the engine runs in
    // the folder.
    EXPECT_FALSE(fileExists(job.file("abort.txt")));
    EXPECT_FALSE(fileExists(job.file("error.txt")));
    EXPECT_FALSE(fileExists(job.file("pdb_v/00000001.pdb")));
    EXPECT_EQ(readFile(job.file("pdb_v/mpg.mpg")), "the user's movie");
    EXPECT_TRUE(fileExists(job.file("qeq_params.dat")));
    EXPECT_NE(child->doc.engineProcess.pid, 0);
    EXPECT_TRUE(pollArmed());
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(job.path()));
    // From its start the job holds Run back, before the monitor's first tick.
    EXPECT_FALSE(enabled(doc::ID_RUN));

    bool sawRunning = false;
    double largestOffset = 0;
    ASSERT_TRUE(waitFor([&] {
        if (jobRunningFlag() != 0 && !enabled(doc::ID_RUN)) sawRunning = true;
        if (!ended()) largestOffset = std::max(largestOffset, viewOffset());
        return ended();
    }));
    EXPECT_TRUE(sawRunning);
    // The view showed the atoms moving and shows the document at the end;
    // the job started from the document's structure, digit for digit.
    EXPECT_GT(largestOffset, 0.01);
    EXPECT_LT(viewOffset(), 1e-5);  // float spheres
    EXPECT_EQ(readFile(job.file("coord.lat")), ownCoordinates);
    EXPECT_EQ(endOfJob()->title, "Info");
    EXPECT_EQ(endOfJob()->text, "Solution is done");
    EXPECT_EQ(jobRunningFlag(), 0);
    EXPECT_EQ(child->doc.engineProcess.pid, 0);
    EXPECT_FALSE(pollArmed());
    EXPECT_TRUE(enabled(doc::ID_RUN));
    // The monitor kept the series of the live graphs.
    EXPECT_GE(child->doc.liveCount, 1);
    for (int k = 0; k < child->doc.liveCount; ++k) EXPECT_GT(child->doc.liveTemperature[uint32_t(k)], 0.0);
    EXPECT_TRUE(fileExists(job.file("PARAM.RES")));
    EXPECT_TRUE(fileExists(job.file("zuro.xyz")));
    EXPECT_FALSE(fileExists(job.file("error.txt")));
}

// When the run has ended the view stays where the engine left the atoms:
// the document takes the final coordinates with every digit the engine
// wrote, unsaved, and Undo or Reset bring back the structure saved before
// the run.
TEST_F(JobMonitor, TheRunsEndStateStaysInTheDocumentUntilUndoOrReset) {
    argonDocument(4);
    child->doc.stepCount = 200;
    const std::string saved = coordFileText(child->doc);
    run();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    ASSERT_EQ(endOfJob()->text, "Solution is done");
    std::vector<double> engineFinal;
    ASSERT_TRUE(readFinalPositions(job.file("zuro.xyz"), child->doc.atomCount, engineFinal));
    const DocumentData& d = child->doc;
    for (int i = 0; i < d.atomCount; ++i) {
        const uint32_t k = uint32_t(i);
        EXPECT_EQ(d.atomX[k], engineFinal[3 * k]) << i;
        EXPECT_EQ(d.atomY[k], engineFinal[3 * k + 1]) << i;
        EXPECT_EQ(d.atomZ[k], engineFinal[3 * k + 2]) << i;
    }
    // More digits than the progress records carry (four significant ones).
    bool finerThanTheRecords = false;
    for (double v : engineFinal) finerThanTheRecords |= std::stod(formatG(v, 4)) != v;
    EXPECT_TRUE(finerThanTheRecords);
    EXPECT_NE(coordFileText(d), saved);
    EXPECT_LT(viewOffset(), 1e-5);  // the view shows them
    EXPECT_TRUE(d.modified());
    EXPECT_TRUE(enabled(doc::ID_UNDO));

    command(doc::ID_UNDO);
    EXPECT_EQ(coordFileText(d), saved);
    EXPECT_FALSE(d.modified());
    EXPECT_LT(viewOffset(), 1e-5);
    command(doc::ID_REDO);
    EXPECT_EQ(d.atomX[5], engineFinal[15]);
    EXPECT_TRUE(d.modified());

    command(doc::ID_RESET);
    EXPECT_EQ(messages.size(), 2u) << messages.back().text;  // no question: no job runs
    EXPECT_EQ(coordFileText(d), saved);
    EXPECT_FALSE(d.modified());
    EXPECT_LT(viewOffset(), 1e-5);
}

TEST_F(JobMonitor, LiveGraphsOpenWhileTheJobRunsThoughTheViewKeepsTheLoopBusy) {
    argonDocument(4);
    child->doc.stepCount = 2000000;
    // The Graphs menu as the main window makes it.
    FXMenuPane graphs(harness->window());
    std::vector<FXMenuCommand*> items;
    for (FXuint id : {doc::ID_LIVE_TOTAL_ENERGY, doc::ID_LIVE_TEMPERATURE})
        items.push_back(new FXMenuCommand(&graphs, "live graph", nullptr, harness->client(), id, MENU_AUTOGRAY));
    graphs.create();
    testsupport::processEvents();
    for (FXMenuCommand* item : items) EXPECT_FALSE(item->isEnabled());  // no series yet
    run();
    {
        EndlessRepaints busy(child->getViewer());
        FXApp& app = testsupport::foxApp();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(items[0]->isEnabled() && items[1]->isEnabled()) && std::chrono::steady_clock::now() < deadline)
            app.runOneEvent(TRUE);
    }
    ASSERT_TRUE(items[0]->isEnabled() && items[1]->isEnabled());
    EXPECT_GT(child->doc.liveCount, 0);
    ASSERT_NE(child->doc.engineProcess.pid, 0);  // the job still runs
    // A click opens the graph, fed by the running job.
    items[0]->getTarget()->handle(items[0], FXSEL(SEL_COMMAND, items[0]->getSelector()), nullptr);
    EXPECT_EQ(child->doc.liveGraphFlags[0], 1);
    ASSERT_NE(child->results().totalEnergyWindow, nullptr);
    EXPECT_TRUE(child->results().totalEnergyWindow->shown());
}

// An engine that writes its records faster than the view is drawn: the
// monitor reads one per tick and leaves the redraw to the window's idle
// moments, so that a click waiting goes first; an open menu keeps the view
// as it is, and records that came meanwhile are shown once, the latest.
TEST_F(JobMonitor, TheViewFollowsTheRecordsInIdleMomentsAndNotUnderAnOpenMenu) {
    argonDocument(2);
    FakeLauncher launcher;
    setProcessLauncher(&launcher);
    struct Restore {
        ~Restore() { setProcessLauncher(nullptr); }
    } restore;
    child->tasks().startEngine(JobKind::Run);
    ASSERT_EQ(child->doc.engineProcess.pid, 4242);
    FXApp& app = testsupport::foxApp();
    app.removeTimeout(child, DocumentCommand::ID_JOB_POLL);  // the test ticks the monitor itself
    const DocumentData& d = child->doc;
    auto record = [&](int step, double shift) {
        std::string text = std::to_string(d.atomCount) + " " + std::to_string(step) + " 0.1 40 -0.08\n";
        for (int i = 0; i < d.atomCount; ++i)
            text += "1 " + std::to_string(d.atomX[i] + shift) + " " + std::to_string(d.atomY[i]) + " " +
                    std::to_string(d.atomZ[i]) + "\n";
        testsupport::writeFile(job.file("out_xyz.txt"), text);
    };
    auto tick = [&] { child->handle(child, FXSEL(SEL_TIMEOUT, DocumentCommand::ID_JOB_POLL), nullptr); };
    auto shown = [&] { return double(child->atomBatch->spheres[1].x) - d.atomX[1]; };

    record(10, 0.1);
    tick();
    EXPECT_EQ(d.liveCount, 1);
    EXPECT_NEAR(shown(), 0.0, 1e-5);  // not in the tick: at the next idle moment
    EXPECT_TRUE(app.hasChore(child, DocumentCommand::ID_JOB_POLL));
    EXPECT_TRUE(pollArmed());

    FXMenuPane menu(harness->window());
    new FXMenuCommand(&menu, "item");
    menu.create();
    menu.popup(nullptr, 20, 20);
    ASSERT_EQ(app.getPopupWindow(), &menu);
    testsupport::processEvents();
    EXPECT_NEAR(shown(), 0.0, 1e-5);
    record(20, 0.2);
    tick();
    testsupport::processEvents();
    EXPECT_NEAR(shown(), 0.0, 1e-5);
    EXPECT_EQ(d.liveCount, 2);
    menu.popdown();
    tick();  // no new record: the one waiting is shown
    testsupport::processEvents();
    EXPECT_NEAR(shown(), 0.2, 1e-5);
    EXPECT_FALSE(app.hasChore(child, DocumentCommand::ID_JOB_POLL));

    // A window that has no idle moment between two ticks still shows the
    // latest record, at the pace of the ticks.
    record(30, 0.3);
    tick();
    record(40, 0.4);
    tick();
    EXPECT_NEAR(shown(), 0.4, 1e-5);
    EXPECT_FALSE(app.hasChore(child, DocumentCommand::ID_JOB_POLL));

    launcher.next = {false, 0, 0};  // the engine ends
    tick();
    ASSERT_NE(endOfJob(), nullptr);
    EXPECT_EQ(endOfJob()->text, "Solution is done");
    EXPECT_NEAR(shown(), 0.0, 1e-5);  // its own structure again
}

TEST_F(JobMonitor, AFailingScriptShowsTheFirstLineOfItsError) {
    argonDocument(1);
    run("read coord missing.lat\nfinish\n");
    EXPECT_EQ(readFile(job.file("lat.txt")), "read coord missing.lat\nfinish\n");
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    // An error, in an error box.
    EXPECT_EQ(endOfJob()->title, "Error");
    EXPECT_EQ(endOfJob()->icon, MessageIcon::Error);
    EXPECT_NE(endOfJob()->text.find("Can't open file"), std::string::npos) << endOfJob()->text;
    // With the script line the engine stopped at.
    EXPECT_NE(endOfJob()->text.find(" (lat.txt line 1: read coord missing.lat)"), std::string::npos)
        << endOfJob()->text;
    EXPECT_EQ(endOfJob()->text.find('\n'), std::string::npos);
    EXPECT_FALSE(fileExists(job.file("error.txt")));  // read and deleted
    EXPECT_EQ(jobRunningFlag(), 0);
}

// The Hugoniostat compresses a copper cell of 108 atoms until the box is
// no longer twice the cut-off of its embedded-atom pair: the run stops, and
// the box at the end of the job gives the width the box had come to and the
// cut-off, says what to change, and stands whole on the screen.
TEST_F(JobMonitor, TheBoxSizeStopGivesItsNumbersInABoxWithinTheScreen) {
    argonDocument(3);
    DocumentData& d = child->doc;
    makeArgonCrystal(d, 3, 3.615);
    setTypes(d, {"Cu"}, {63.55});
    d.pairPotentials[0].kind = "EAM";
    d.pairPotentials[0].file = std::string(PROGRAM_DIR) + "/potentials/cu_u3.eam";
    d.stepCount = 5000;
    d.useNeighbourList = 1;
    d.constPressure = 1;
    d.bulkModulus = 1.4;
    d.pressureRelaxTime = 10;
    d.pressureZ = 1;  // Mbar
    d.hugoniostat = 1;
    FakeJobUi ui;
    ui.doc = &d;
    ASSERT_TRUE(::writeRunJob(d, ui));
    removeJobSignals(job.path());
    setMessageHandler({});
    testsupport::ToolkitBoxes boxes(harness->window());
    child->tasks().startEngine(JobKind::Run);
    ASSERT_TRUE(waitFor([&] { return !boxes.texts.empty(); }));
    std::string text = boxes.texts[0];
    for (char& c : text)
        if (c == '\n') c = ' ';
    EXPECT_EQ(text.rfind("  Error in subroutine CheckBoxSize:periodic box must be > 2*max cutoff radius: the box is ", 0), 0u)
        << text;
    EXPECT_NE(text.find(" A across c, the largest cut-off 4.95 A (lat.txt line "), std::string::npos) << text;
    EXPECT_NE(text.find("make the box larger (Lattice > Super Cell, or the box lengths of Tasks > Boundary Cond)"),
              std::string::npos)
        << text;
    const testsupport::ToolkitBoxes::Place place = boxes.places[0];
    const int screen = harness->window()->getRoot()->getWidth();
    EXPECT_GE(place.x, 0);
    EXPECT_LE(place.x + place.width, screen);
}

TEST_F(JobMonitor, ResetDuringAJobAbortsItAndReloadsTheSavedDocument) {
    argonDocument(4);
    child->doc.stepCount = 2000000;
    run();
    ASSERT_TRUE(waitFor([&] { return child->doc.liveCount > 0; }));
    EXPECT_EQ(jobRunningFlag(), 1);
    child->doc.cellA = 99;  // an unsaved change
    messages.clear();
    answers.push_back(true);
    command(doc::ID_RESET);
    // One question; the one box after it is the monitor's, once the engine
    // has stopped.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Abort job");
    EXPECT_EQ(messages[0].text, "Terminate process?");
    EXPECT_TRUE(fileExists(job.file("abort.txt")));
    EXPECT_EQ(child->doc.cellA, 4 * 5.26);
    EXPECT_FALSE(child->doc.modified());
    EXPECT_EQ(child->doc.documentPath, job.file("argon.tvr"));
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    EXPECT_NE(endOfJob()->text.find("Calculation was aborted by user"), std::string::npos) << endOfJob()->text;
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(jobRunningFlag(), 0);
    EXPECT_TRUE(fileExists(job.file("abort.txt")));  // until the next Run
}

// An engine that no window follows any more, as one whose workbench
// crashed: it runs on in the document's folder.
class LeftEngine : public JobMonitor {
protected:
    void leaveAnEngineRunning() {
        argonDocument(4);
        child->doc.stepCount = 2000000;
        run();
        ASSERT_TRUE(waitFor([&] { return child->doc.liveCount > 0; }));
        left = child->doc.engineProcess.pid;
        abandonJob(child->doc, jobRunningFlag());
        testsupport::foxApp().removeTimeout(child, DocumentCommand::ID_JOB_POLL);
        ASSERT_TRUE(engineRunsInFolder(job.path()));
        messages.clear();
        dialogs.clear();
    }
    void TearDown() override {
        if (left != 0) {
            requestStopInFolder(job.path());
            waitUntilNoEngineIn(job.path(), 60, nullptr);
            processLauncher().poll(left);  // reaped
        }
        JobMonitor::TearDown();
    }
    int left = 0;
};

// Run in its folder offers to stop it through the stop file every engine
// obeys, and runs its own job once it has ended.
TEST_F(LeftEngine, RunOffersToStopItAndThenRuns) {
    leaveAnEngineRunning();
    child->doc.stepCount = 30;
    answers.push_back(true);  // stop it; then run() confirms the folder
    run();
    ASSERT_GE(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Engine running");
    EXPECT_TRUE(messages[0].yesNo);
    EXPECT_EQ(messages[0].text, "An engine is running in the folder\n" + job.path() +
                                    "\nthat no window of this program follows (its workbench was closed, or it was "
                                    "started by hand).\nStop it at the end of its current step, and start this job "
                                    "when it has ended?\nNo: wait until it has ended, or save this document in a "
                                    "folder of its own.");
    EXPECT_FALSE(processLauncher().poll(left).running);
    left = 0;
    ASSERT_NE(child->doc.engineProcess.pid, 0) << messages.back().text;
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    EXPECT_EQ(endOfJob()->text, "Solution is done");
}

// No leaves it running and writes nothing.
TEST_F(LeftEngine, RunLeavesItRunningWhenTheUserWouldRatherWait) {
    leaveAnEngineRunning();
    answers.push_back(false);
    const std::string script = readFile(job.file("lat.txt"));
    steps.push_back([](FXDialogBox& d) {
        press(&as<RunDialog>(d), RunDialog::ID_OK);
        return d.shown() ? 0u : 1u;
    });
    command(doc::ID_RUN);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Engine running");
    EXPECT_EQ(readFile(job.file("lat.txt")), script);
    EXPECT_TRUE(engineRunsInFolder(job.path()));
    EXPECT_EQ(child->doc.engineProcess.pid, 0);
}

// Reset offers it too, and reloads the saved document.
TEST_F(LeftEngine, ResetOffersToStopIt) {
    leaveAnEngineRunning();
    child->doc.cellA = 99;  // an unsaved change
    answers.push_back(true);
    command(doc::ID_RESET);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].title, "Abort job");
    EXPECT_EQ(messages[0].text, "An engine is running in the folder\n" + job.path() +
                                    "\nthat no window of this program follows (its workbench was closed, or it was "
                                    "started by hand).\nTerminate it?");
    EXPECT_EQ(messages[1].title, "Info");
    EXPECT_EQ(messages[1].text, "Process will be terminated\n at the end of the current step");
    EXPECT_EQ(child->doc.cellA, 4 * 5.26);
    ASSERT_TRUE(waitUntilNoEngineIn(job.path(), 60, nullptr));
    EXPECT_NE(readFile(job.file("error.txt")).find("Calculation was aborted by user"), std::string::npos);
}

TEST_F(JobMonitor, ResetWithoutAJobReloadsWithoutAsking) {
    argonDocument(1, false);
    EXPECT_FALSE(enabled(doc::ID_RESET));
    ASSERT_TRUE(child->saveDocument(job.file("argon.tvr")));
    child->doc.documentPath = job.file("argon.tvr");
    EXPECT_TRUE(enabled(doc::ID_RESET));
    child->doc.atomX[0] = 3;
    child->doc.markModified();
    command(doc::ID_RESET);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(child->doc.atomX[0], 0);
    EXPECT_FALSE(child->doc.modified());
    EXPECT_FALSE(fileExists(job.file("abort.txt")));

    // A saved file that cannot be read back is reported; the document keeps
    // its changes and stays marked.
    std::filesystem::remove(job.file("argon.tvr"));
    child->doc.atomX[0] = 3;
    child->doc.markModified();
    command(doc::ID_RESET);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(child->doc.atomX[0], 3);
    EXPECT_TRUE(child->doc.modified());
    EXPECT_EQ(child->doc.atomCount, 4);
}

TEST_F(JobMonitor, RunIsOfferedForAtomsWhileNoJobRuns) {
    EXPECT_FALSE(enabled(doc::ID_RUN));
    argonDocument(1);
    EXPECT_TRUE(enabled(doc::ID_RUN));
    jobRunningFlag() = 1;  // a job of another document
    EXPECT_FALSE(enabled(doc::ID_RUN));
    jobRunningFlag() = 0;
}

TEST_F(JobMonitor, NothingStartsWhenTheRunIsNotConfirmed) {
    argonDocument(1, false);
    // Cancelled run settings: nothing is asked or written.
    steps.push_back(cancel);
    command(doc::ID_RUN);
    EXPECT_TRUE(fileRequests.empty());
    // An untitled document asks for a file name; cancelling it writes nothing.
    steps.push_back([](FXDialogBox& d) {
        as<RunDialog>(d).stepCount->setText("7");
        press(&d, RunDialog::ID_OK);
        return 1u;
    });
    command(doc::ID_RUN);
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(child->doc.stepCount, 7);  // the settings entered stay
    EXPECT_TRUE(fs::is_empty(job.path()));
    // A cancelled review asks nothing more; a refused working folder keeps
    // the generated script. Neither starts the engine.
    child->doc.documentPath = job.file("argon.tvr");
    auto ok = [](FXDialogBox& d) {
        press(&d, RunDialog::ID_OK);
        return 1u;
    };
    steps.insert(steps.end(), {ok, cancel});
    command(doc::ID_RUN);
    EXPECT_TRUE(messages.empty());
    steps.insert(steps.end(), {ok, [](FXDialogBox& d) {
                                   as<LatFileDialog>(d).text->setText("edited\n");
                                   return accept(d);
                               }});
    answers.push_back(false);
    command(doc::ID_RUN);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Confirm working directory");
    EXPECT_NE(readFile(job.file("lat.txt")).find("run 7\nfinish\n"), std::string::npos);
    EXPECT_EQ(child->doc.engineProcess.pid, 0);
    EXPECT_FALSE(pollArmed());
}

TEST_F(JobMonitor, ARunInAnotherJobsFolderAsksBeforeItWritesThere) {
    // A new document saved into the folder of an earlier job of another one.
    argonDocument(1, false);
    testsupport::writeFile(job.file("copper.tvr"), "another document");
    testsupport::writeFile(job.file("PARAM.RES"), "its results");
    fs::create_directory(job.file("pdb_v"));
    testsupport::writeFile(job.file("pdb_v/00000100.pdb"), "its snapshot");
    FileDialogAnswer saveHere;
    saveHere.accepted = true;
    saveHere.path = job.file("argon.tvr");
    saveHere.folder = job.path();
    fileChoices.push_back(saveHere);
    auto ok = [](FXDialogBox& d) {
        press(&d, RunDialog::ID_OK);
        return 1u;
    };
    steps.push_back(ok);
    answers.push_back(false);
    command(doc::ID_RUN);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Job folder");
    EXPECT_EQ(messages[0].text, "The folder\n" + job.path() +
                                    "\nholds the results of another job (copper.tvr), which this job would "
                                    "replace.\nStart the job in this folder?");
    EXPECT_TRUE(messages[0].yesNo);
    // No: nothing of the other job is touched.
    EXPECT_EQ(dialogs, std::vector<std::string>{"RunDialog"});
    EXPECT_FALSE(fileExists(job.file("lat.txt")));
    EXPECT_FALSE(fileExists(job.file("coord.lat")));
    EXPECT_EQ(readFile(job.file("PARAM.RES")), "its results");
    EXPECT_EQ(readFile(job.file("pdb_v/00000100.pdb")), "its snapshot");
    EXPECT_EQ(child->doc.engineProcess.pid, 0);

    // Yes: the job is written there and goes on to its review.
    steps.insert(steps.end(), {ok, cancel});
    answers.push_back(true);
    command(doc::ID_RUN);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].title, "Job folder");
    EXPECT_EQ(dialogs.back(), "LatFileDialog");
    EXPECT_TRUE(fileExists(job.file("lat.txt")));
}

// Run of an untitled document proposes a new folder of its own beside the
// last job's, never that job's folder.
TEST_F(JobMonitor, TheFirstRunOfAnUntitledDocumentProposesAFolderOfItsOwn) {
    testsupport::TempDir jobs;
    fs::create_directories(jobs.file("earlier"));
    testsupport::writeFile(jobs.file("earlier/lat.txt"), "an earlier job's script");
    state_.session.documentFolder = jobs.file("earlier");
    argonDocument(4, false);
    setFileDialogHandler([&](const FileDialogRequest& request, FileDialogMode) {
        fileRequests.push_back(request);
        EXPECT_TRUE(fs::is_directory(request.folder));  // shown while the dialog is open
        return FileDialogAnswer{true, request.folder + "/" + request.fileName, request.folder, 0, {}};
    });
    steps.push_back([](FXDialogBox& d) {
        press(&d, RunDialog::ID_OK);
        return 1u;
    });
    steps.push_back(cancel);
    command(doc::ID_RUN);
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].title, "Save as");
    EXPECT_EQ(fileRequests[0].folder, jobs.file("argon"));
    EXPECT_EQ(child->doc.documentPath, jobs.file("argon/argon.tvr"));
    EXPECT_TRUE(fileExists(jobs.file("argon/lat.txt")));
    EXPECT_EQ(readFile(jobs.file("earlier/lat.txt")), "an earlier job's script");
    EXPECT_FALSE(fileExists(jobs.file("earlier/coord.lat")));
}

// The results of a document's own job are never taken for another job's,
// whatever documents were saved beside them since.
TEST_F(JobMonitor, ADocumentsOwnResultsAreNotAnotherJobs) {
    argonDocument(4);
    run();
    ASSERT_TRUE(waitFor([&] { return ended(); }));
    EXPECT_EQ(endOfJob()->text, "Solution is done");
    EXPECT_TRUE(fileExists(job.file("PARAM.RES")));
    testsupport::writeFile(job.file("copper.tvr"), "a document saved here since");
    messages.clear();
    steps.push_back([](FXDialogBox& d) {
        press(&d, RunDialog::ID_OK);
        return 1u;
    });
    steps.push_back(cancel);
    command(doc::ID_RUN);
    EXPECT_EQ(dialogs.back(), "LatFileDialog");
    // Cancelled at the review: no question about the folder was asked.
    EXPECT_TRUE(messages.empty()) << messages[0].text;
}

TEST_F(JobMonitor, AStructureWithMoreTypesThanTheEngineKeepsIsRefusedBeforeTheRun) {
    argonDocument(1);
    for (const char* name : {"Kr", "Xe", "Ne", "He"}) child->doc.appendType(name);
    run();
    EXPECT_EQ(dialogs, std::vector<std::string>{"RunDialog"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].text, "The structure has 5 atom types; the engine takes at most 4.");
    EXPECT_FALSE(fileExists(job.file("lat.txt")));
    EXPECT_EQ(child->doc.engineProcess.pid, 0);
}

TEST_F(JobMonitor, AStartThatFailsIsReportedAndArmsNothing) {
    argonDocument(1);
    makeProgramFolder(false);
    run();
    EXPECT_TRUE(hasMessage("Can't start zuro")) << messages.back().text;
    EXPECT_EQ(child->doc.engineProcess.pid, 0);
    EXPECT_FALSE(pollArmed());

    fs::remove(program->file("watanabe.dat"));
    messages.clear();
    run();
    EXPECT_TRUE(hasMessage("CopyFile from " + program->file("watanabe.dat") + " to " + job.file("watanabe.dat") +
                           " failed!"));
    EXPECT_EQ(messages.back().icon, MessageIcon::Error);
    EXPECT_FALSE(pollArmed());
}

}  // namespace
}  // namespace tasktest

