// A whole job with the real engine: the writer's files, the engine started
// as a child process in the job folder, the monitor following it to the end.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/test_support.h"
#include "tasks/job_control.h"
#include "tasks/run_job.h"
#include "workbench/tasks/job_fixtures.h"

using testsupport::TempDir;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const std::string NOT_BUILT = ": not available in this build";

struct EngineJob {
    TempDir program, job;
    DocumentData doc;
    uint8_t jobRunning = 0;
    std::vector<std::string> removedCommands;
    int updates = 0;

    EngineJob() {
        // An argon run reads neither file; stand-ins let the start copy them.
        writeFile(program.file("qeq_params.dat"), "\n");
        writeFile(program.file("watanabe.dat"), "\n");
        makeArgonCrystal(doc, 4);
        doc.documentPath = job.file("argon.tvr");
        doc.timeReduced = 0;
        doc.timeStep = 2;  // fs
        doc.initialTemperature = 40;
        doc.printPeriod = 10;
        doc.savePeriod = 25;
        doc.stepCount = 200;
        doc.useNeighbourList = 0;  // the engine's neighbour lists come later
    }

    bool write() {
        FakeJobUi ui;
        ui.doc = &doc;
        return writeRunJob(doc, ui);
    }

    // Starts the engine and polls until the job ends; the end message.
    std::string runToEnd(const std::function<void()>& onFirstUpdate = {}) {
        removeJobSignals(job.path());
        clearLiveSeries(doc);
        std::string error;
        if (!startEngine(doc, program.path() + "/", ZURO_BINARY, error)) return "start failed: " + error;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (std::chrono::steady_clock::now() < deadline) {
            PollResult r = pollJob(doc, jobRunning);
            if (r.status == PollStatus::Ended) return r.message;
            if (r.status == PollStatus::Updated && updates++ == 0 && onFirstUpdate) onFirstUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "timed out";
    }

    // Drops from the script the lines of a command this engine build does not
    // have yet, as a user would in the review dialog; false for any other
    // message.
    bool dropCommandNotBuilt(const std::string& message) {
        const size_t at = message.find(NOT_BUILT);
        if (at == std::string::npos) return false;
        std::string command = message.substr(0, at);
        command.erase(0, command.find_first_not_of(' '));
        std::istringstream in(readFile(job.file("lat.txt")));
        std::string line, kept;
        while (std::getline(in, line)) {
            std::string lowered = line;
            for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (lowered == command || lowered.rfind(command + " ", 0) == 0) continue;
            kept += line + "\n";
        }
        writeFile(job.file("lat.txt"), kept);
        removedCommands.push_back(command);
        return true;
    }

    std::string runAdapting(const std::function<void()>& onFirstUpdate = {}) {
        std::string message;
        for (int attempt = 0; attempt < 20; ++attempt) {
            updates = 0;
            message = runToEnd(onFirstUpdate);
            if (!dropCommandNotBuilt(message)) break;
        }
        return message;
    }
};

int countLines(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) ++n;
    return n;
}

}  // namespace

TEST(EngineJob, ArgonCrystalRunsToTheEnd) {
    EngineJob j;
    ASSERT_TRUE(j.write());
    const double x0 = j.doc.atomX[5];
    const std::string message = j.runAdapting();
    for (const auto& c : j.removedCommands) std::cout << "not in this engine build yet: " << c << "\n";
    EXPECT_EQ(message, "Solution is done");
    EXPECT_EQ(j.jobRunning, 0);
    EXPECT_EQ(j.doc.engineProcess.pid, 0);
    EXPECT_FALSE(fileExists(j.job.file("error.txt")));
    // Reports every 10 steps of 200; the monitor sees some of them.
    EXPECT_GE(j.doc.liveCount, 1);
    EXPECT_LE(j.doc.liveCount, 21);
    EXPECT_NE(j.doc.atomX[5], x0);
    for (int32_t k = 0; k < j.doc.liveCount; ++k) {
        EXPECT_GT(j.doc.liveTemperature[uint32_t(k)], 0.0);
        EXPECT_LT(j.doc.liveEnergy[uint32_t(k)], 0.0);  // a bound crystal
    }
    EXPECT_GE(countLines(j.job.file("PARAM.RES")), 2);
    int snapshots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(j.job.file("pdb_v")))
        if (entry.path().extension() == ".pdb") ++snapshots;
    EXPECT_GE(snapshots, 2);
    EXPECT_TRUE(fileExists(j.job.file("qeq_params.dat")));
}

TEST(EngineJob, AbortStopsTheEngineWithItsMessage) {
    EngineJob j;
    j.doc.stepCount = 2000000;
    ASSERT_TRUE(j.write());
    const std::string message = j.runAdapting([&] { EXPECT_TRUE(requestAbort(j.doc)); });
    EXPECT_EQ(message, " Calculation was aborted by user");
    EXPECT_TRUE(fileExists(j.job.file("abort.txt")));
    EXPECT_FALSE(fileExists(j.job.file("error.txt")));
    EXPECT_EQ(j.jobRunning, 0);
}

TEST(EngineJob, EngineThatStopsOnAnErrorIsReleasedAndReported) {
    EngineJob j;
    ASSERT_TRUE(j.write());
    writeFile(j.job.file("lat.txt"), "rx 1\n123 line\nfinish\n");
    const std::string message = j.runToEnd();
    EXPECT_NE(message.find("Invalid command"), std::string::npos) << message;
    EXPECT_EQ(j.doc.engineProcess.stdinFd, -1);
}
