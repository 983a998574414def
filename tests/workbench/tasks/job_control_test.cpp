#include "tasks/job_control.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/engine_launcher.h"
#include "support/test_support.h"
#include "workbench/tasks/job_fixtures.h"

using testsupport::TempDir;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

struct JobControlTest : ::testing::Test {
    TempDir program, job;
    FakeLauncher launcher;
    DocumentData doc;
    uint8_t jobRunning = 0;

    void SetUp() override {
        setProcessLauncher(&launcher);
        writeFile(program.file("qeq_params.dat"), "qeq\n");
        writeFile(program.file("watanabe.dat"), "w\n");
        makeArgonCrystal(doc, 1);
        doc.documentPath = job.file("argon.tvr");
    }
    void TearDown() override { setProcessLauncher(nullptr); }

    std::string programFolder() const { return program.path() + "/"; }
    // Where the job's last record puts atom i, coordinate c (0 x, 1 y, 2 z).
    double live(int i, int c) const { return doc.livePositions.at(size_t(3 * i + c)); }
    void start() {
        std::string error;
        ASSERT_TRUE(startEngine(doc, JobKind::Run, programFolder(), "/opt/zuro", error)) << error;
    }
};

}  // namespace

TEST_F(JobControlTest, StartPreparesTheJobFolderAndRunsTheEngineThere) {
    std::filesystem::create_directory(job.file("pdb_v"));
    writeFile(job.file("pdb_v/00000001.pdb"), "old");
    writeFile(job.file("pdb_v/000000020.v"), "old");
    // The user's movies and notes beside the snapshots stay.
    const char* kept[] = {"mpg.mpg", "output.avi", "notes.txt", "1.pdb", "run2.pdb", "0000001a.pdb"};
    for (const char* name : kept) writeFile(job.file(std::string("pdb_v/") + name), "mine");
    writeFile(job.file("qeq_params.dat"), "stale");
    start();
    EXPECT_EQ(launcher.program, "/opt/zuro");
    EXPECT_EQ(launcher.folder, job.path());
    EXPECT_EQ(launcher.console, job.file("tavrel-console-of-the-last-run.txt"));
    EXPECT_EQ(doc.engineProcess.pid, 4242);
    EXPECT_TRUE(std::filesystem::is_directory(job.file("pdb_v")));
    EXPECT_FALSE(fileExists(job.file("pdb_v/00000001.pdb")));
    EXPECT_FALSE(fileExists(job.file("pdb_v/000000020.v")));
    for (const char* name : kept) EXPECT_EQ(readFile(job.file(std::string("pdb_v/") + name)), "mine") << name;
    EXPECT_EQ(readFile(job.file("qeq_params.dat")), "qeq\n");
    EXPECT_EQ(readFile(job.file("watanabe.dat")), "w\n");
    EXPECT_EQ(enginePathIn("/usr/lib/tavrel/"), "/usr/lib/tavrel/zuro");
}

TEST_F(JobControlTest, StartFailuresLeaveNoEngine) {
    std::string error;
    std::filesystem::remove(program.file("watanabe.dat"));
    EXPECT_FALSE(startEngine(doc, JobKind::Run, programFolder(), "/opt/zuro", error));
    EXPECT_EQ(error, "CopyFile from " + programFolder() + "watanabe.dat to " + job.file("watanabe.dat") + " failed!");
    EXPECT_TRUE(launcher.program.empty());

    // A document saved in the program folder would copy the files onto
    // themselves: refused, and the file stays whole.
    writeFile(program.file("watanabe.dat"), "w\n");
    doc.documentPath = program.file("argon.tvr");
    EXPECT_FALSE(startEngine(doc, JobKind::Run, programFolder(), "/opt/zuro", error));
    EXPECT_EQ(error, "CopyFile from " + programFolder() + "qeq_params.dat to " + program.file("qeq_params.dat") +
                         " failed!");
    EXPECT_EQ(readFile(program.file("qeq_params.dat")), "qeq\n");

    doc.documentPath = job.file("argon.tvr");
    launcher.startWorks = false;
    EXPECT_FALSE(startEngine(doc, JobKind::Run, programFolder(), "/opt/zuro", error));
    EXPECT_EQ(error, "Can't start zuro");
    EXPECT_EQ(doc.engineProcess.pid, 0);
}

TEST_F(JobControlTest, RunAndResetEnabling) {
    EXPECT_TRUE(runEnabled(doc, 0));
    EXPECT_FALSE(runEnabled(doc, 1));
    EXPECT_TRUE(resetEnabled(doc));
    DocumentData empty;
    EXPECT_FALSE(runEnabled(empty, 0));
    EXPECT_FALSE(resetEnabled(empty));
}

TEST_F(JobControlTest, RunRemovesTheOldSignalsAndSeries) {
    writeFile(job.file("abort.txt"), "");
    writeFile(job.file("out_xyz.txt"), "0 0 0 0 0\n");
    writeFile(job.file("error.txt"), "an earlier job's message\n");
    removeJobSignals(job.path());
    removeJobSignals(job.path());  // missing files are no error
    for (const char* name : {"abort.txt", "out_xyz.txt", "error.txt"}) EXPECT_FALSE(fileExists(job.file(name))) << name;
    doc.liveTime.setAtGrow(0, 1);
    doc.liveCount = 1;
    clearLiveSeries(doc);
    EXPECT_EQ(doc.liveCount, 0);
    EXPECT_EQ(doc.liveTime.size(), 0u);
}

TEST_F(JobControlTest, PollTakesEachNewRecordOnce) {
    doc.timeReduced = 1;  // the engine's times as they stand
    const double x3 = doc.atomX[3], z0 = doc.atomZ[0];
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::NoJob);
    start();
    // No progress file yet.
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Waiting);
    EXPECT_EQ(jobRunning, 1);

    std::string record = "4 20 0.5 301.5 -1.25E+01\n";
    for (int i = 0; i < 4; ++i) record += "1 " + std::to_string(i + 0.5) + " 2.0 3.0\n";
    writeFile(job.file("out_xyz.txt"), record);
    PollResult r = pollJob(doc, jobRunning);
    EXPECT_EQ(r.status, PollStatus::Updated);
    EXPECT_TRUE(r.rearm());
    EXPECT_EQ(doc.liveCount, 1);
    EXPECT_EQ(doc.liveTime[0], 0.5);
    EXPECT_EQ(doc.liveEnergy[0], -12.5);
    EXPECT_EQ(doc.liveTemperature[0], 301.5);
    EXPECT_EQ(live(3, 0), 3.5);
    EXPECT_EQ(live(0, 2), 3.0);
    // The positions are for the view: the document keeps its own.
    EXPECT_EQ(doc.atomX[3], x3);
    EXPECT_EQ(doc.atomZ[0], z0);

    // The same step again changes nothing.
    doc.livePositions[9] = 9;
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Waiting);
    EXPECT_EQ(doc.liveCount, 1);
    EXPECT_EQ(live(3, 0), 9);

    // A record cut short is not taken at all.
    writeFile(job.file("out_xyz.txt"), "4 40 1.0 310 -12\n1 7 7 7\n1 7 7");
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Waiting);
    EXPECT_EQ(doc.liveCount, 1);
    EXPECT_EQ(live(0, 0), 0.5);

    // More atoms than the document has: only the document's atoms are
    // shown there, and only while the view is built.
    record = "6 60 1.5 320 -11 \n";
    for (int i = 0; i < 6; ++i) record += "1 " + std::to_string(10 + i) + " 0 0\n";
    writeFile(job.file("out_xyz.txt"), record);
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Updated);
    EXPECT_EQ(doc.liveCount, 2);
    {
        const LivePositionsShown shown(doc);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(doc.atomX[uint32_t(i)], 10 + i);
        EXPECT_EQ(doc.atomY[3], 0);
    }
    EXPECT_EQ(doc.atomX[3], x3);
    EXPECT_EQ(doc.atomZ[0], z0);
    EXPECT_EQ(doc.atomCount, 4);

    // A new job takes its first record even with the step of the last one.
    launcher.next = {false, 0, 0};
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Ended);
    EXPECT_TRUE(doc.livePositions.empty());  // the view shows the document again
    start();
    launcher.next = {true, -1, 0};
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Updated);
}

// A run that reaches the end of its script leaves its final coordinates in
// "zuro.xyz", with all the digits the view needs: the monitor brings them at
// the end of the job. A file of an earlier job, a run stopped early, a
// surface scan and a file that does not fit the atoms bring none.
TEST_F(JobControlTest, ARunThatEndedWellBringsItsFinalPositions) {
    const std::string good = "4\ntime 1.0 = 1.0E-14 s\n"
                             "Ar       0.123456789012345      1.5 2.5\n"
                             "Ar    -2.25 1.0E+01 3\nAr 4 5 6\n"
                             "Ar   7   8   9.000000000000001\n";
    const std::vector<double> goodPositions = {0.123456789012345, 1.5, 2.5, -2.25, 10, 3, 4, 5, 6, 7, 8, 9.000000000000001};
    struct Case {
        const char* what;
        JobKind kind;
        const char* before;  // the file when the engine starts; nullptr: none
        const char* after;   // the file when it ends; nullptr: left as it was
        ProcessPoll exit;
        bool positions;
    };
    const Case cases[] = {
        {"a run to its end", JobKind::Run, nullptr, good.c_str(), {false, 0, 0}, true},
        {"over an earlier job's file", JobKind::Run, "4\nold\nAr 0 0 0\nAr 0 0 0\nAr 0 0 0\nAr 0 0 0\n", good.c_str(),
         {false, 0, 0}, true},
        {"the earlier job's file left", JobKind::Run, good.c_str(), nullptr, {false, 0, 0}, false},
        {"no file", JobKind::Run, nullptr, nullptr, {false, 0, 0}, false},
        {"a stop on an error", JobKind::Run, nullptr, good.c_str(), {false, 1, 0}, false},
        {"a surface scan", JobKind::SurfaceScan, nullptr, good.c_str(), {false, 0, 0}, false},
        {"other atoms", JobKind::Run, nullptr, "3\nt\nAr 1 2 3\nAr 1 2 3\nAr 1 2 3\n", {false, 0, 0}, false},
        {"a file cut short", JobKind::Run, nullptr, "4\nt\nAr 1 2 3\nAr 1 2 3\nAr 1 2 3\nAr 1 2\n", {false, 0, 0}, false},
        {"a number that is none", JobKind::Run, nullptr, "4\nt\nAr 1 2 3\nAr 1 2 3\nAr 1 2 3\nAr 1 2 nan\n",
         {false, 0, 0}, false},
    };
    const std::string path = job.file(FINAL_COORDINATES_FILE);
    for (const Case& c : cases) {
        std::remove(path.c_str());
        if (c.before) writeFile(path, c.before);
        std::string error;
        ASSERT_TRUE(startEngine(doc, c.kind, programFolder(), "/opt/zuro", error)) << error;
        if (c.after) {
            // A file written afresh, as the engine writes it.
            std::remove(path.c_str());
            writeFile(path, c.after);
        }
        launcher.next = c.exit;
        const PollResult r = pollJob(doc, jobRunning);
        EXPECT_EQ(r.status, PollStatus::Ended) << c.what;
        EXPECT_EQ(r.finalPositions, c.positions ? goodPositions : std::vector<double>{}) << c.what;
    }
}

TEST_F(JobControlTest, TheAtomsTakeTheFinalPositionsAsOneChange) {
    std::vector<double> positions;
    for (int i = 0; i < doc.atomCount; ++i)
        positions.insert(positions.end(), {doc.atomX[uint32_t(i)], doc.atomY[uint32_t(i)], doc.atomZ[uint32_t(i)]});
    doc.markSaved();
    const uint64_t revision = doc.structureRevision();
    // Where they stand already: nothing to change, nothing marked.
    EXPECT_TRUE(atomsStandAt(doc, positions));
    EXPECT_FALSE(moveAtomsTo(doc, positions));
    EXPECT_FALSE(doc.modified());
    EXPECT_EQ(doc.structureRevision(), revision);
    // One atom a last digit away is a change.
    positions[3 * 2 + 1] = std::nextafter(positions[3 * 2 + 1], 1e9);
    EXPECT_FALSE(atomsStandAt(doc, positions));
    EXPECT_TRUE(moveAtomsTo(doc, positions));
    EXPECT_EQ(doc.atomY[2], positions[3 * 2 + 1]);
    EXPECT_TRUE(doc.modified());
    EXPECT_NE(doc.structureRevision(), revision);
    // Positions of other atoms are never taken.
    positions.resize(positions.size() - 3);
    EXPECT_FALSE(moveAtomsTo(doc, positions));
}

TEST_F(JobControlTest, LiveSeriesTakeTheEnginesDigitsAndTheAxisUnit) {
    // The engine's header carries the digits of its report; the time is in
    // its own unit, which is about 10.18 fs for eV, amu and Angstrom.
    doc.timeReduced = 0;
    start();
    std::string record = "         4        20  0.144000E+004  0.600125E+003 -0.416123E+001\n";
    for (int i = 0; i < 4; ++i) record += "    1   0.100E+01   0.250E+01  -0.400E+01\n";
    writeFile(job.file("out_xyz.txt"), record);
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Updated);
    EXPECT_NEAR(doc.liveTime[0], 14.660, 0.001);  // ps
    EXPECT_EQ(doc.liveEnergy[0], -4.16123);
    EXPECT_EQ(doc.liveTemperature[0], 600.125);
    EXPECT_EQ(live(3, 2), -4);

    // The short layout of older engines reads too; reduced time stays as it is.
    doc.timeReduced = 1;
    record = "         4        40   0.145E+04   0.601E+03  -0.417E+01\n";
    for (int i = 0; i < 4; ++i) record += "    1   0.100E+01   0.250E+01  -0.400E+01\n";
    writeFile(job.file("out_xyz.txt"), record);
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Updated);
    EXPECT_EQ(doc.liveTime[1], 1450);
    EXPECT_EQ(doc.liveEnergy[1], -4.17);

    // Other units scale the time as the run dialog's reduced time factor does.
    DocumentData units;
    units.timeReduced = 0;
    units.massUnit = 39.948;
    units.energyUnit = 0.0104;
    units.lengthUnit = 3.4;
    EXPECT_NEAR(liveGraphTime(units, 100), 214.528, 0.001);
}

TEST_F(JobControlTest, ARecordAlreadyTakenCostsOnlyItsHeader) {
    doc.timeReduced = 1;  // the engine's times as they stand
    start();
    // A large structure: the atom lines are read once, when the record is new.
    std::string record = "200000 20 0.5 301.5 -12.5\n";
    record.reserve(200000 * 40);
    for (int i = 0; i < 200000; ++i) record += "1 1.2345678901 2.3456789012 3.4567890123\n";
    writeFile(job.file("out_xyz.txt"), record);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point t0 = Clock::now();
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Updated);
    const Clock::duration taken = Clock::now() - t0;
    // Reading the numbers is linear in the size of the file.
    EXPECT_LT(taken, std::chrono::seconds(10));
    const Clock::time_point t1 = Clock::now();
    for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Waiting);
    const Clock::duration repeated = Clock::now() - t1;
    EXPECT_LT(repeated, taken);
    EXPECT_EQ(doc.liveCount, 1);
    EXPECT_DOUBLE_EQ(live(2, 1), 2.3456789012);

    // A header spread over lines is still read, with its atoms.
    writeFile(job.file("out_xyz.txt"), "1 30\n 0.75 300\n -12\n1 4 5 6\n");
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Updated);
    EXPECT_EQ(doc.liveCount, 2);
    EXPECT_EQ(doc.liveTime[1], 0.75);
    EXPECT_EQ(live(0, 0), 4);
}

TEST_F(JobControlTest, EndOfTheJobAndItsMessage) {
    const std::string longMessage = " Error in READ_TABLE: Missing operand in file " + std::string(100, 'f') +
                                    " (lat.txt line 312: poten 1 1 eam " + std::string(60, 'f') + ")\n";
    struct Case {
        const char* errorText;  // nullptr: no "error.txt"
        ProcessPoll exit;
        std::string message;
        bool failed;              // reported as an error
        bool abortAsked = false;  // the user asked for the stop
    };
    const std::vector<Case> cases = {
        {nullptr, {false, 0, 0}, "Solution is done", false},
        {" Calculation was aborted by user\r\n", {false, 1, 0}, " Calculation was aborted by user", false, true},
        {"first\nsecond\n", {false, 1, 0}, "first", true},
        {nullptr, {false, 3, 0}, "The engine stopped with exit status 3", true},
        {nullptr, {false, -1, 9}, "The engine was stopped by signal 9", true},
        {"Killed\n", {false, -1, 9}, "Killed", true},
        // A run that succeeded is never reported with a message it did not write.
        {"an old message\n", {false, 0, 0}, "Solution is done", false},
        // A long message is shown whole: the place of the script line at its end.
        {longMessage.c_str(), {false, 1, 0}, longMessage.substr(0, longMessage.size() - 1), true},
        // What only the run finds is said with what to change.
        {" Error in subroutine CheckBoxSize:periodic box must be > 2*max cutoff radius (lat.txt line 60: run 100)\n",
         {false, 1, 0},
         " Error in subroutine CheckBoxSize:periodic box must be > 2*max cutoff radius (lat.txt line 60: run 100)\n"
         "The periodic box must stay wider than twice the largest cut-off, also where the run compresses it (a pressure "
         "clamp, the Hugoniostat): make the box larger (Lattice > Super Cell, or the box lengths of Tasks > Boundary "
         "Cond), or the cut-offs shorter (Tasks > Set potential, Tasks > Ewald sum).",
         true},
        {"Rcut for ewald sum =0 (lat.txt line 40: run 100)\n", {false, 1, 0},
         "Rcut for ewald sum =0 (lat.txt line 40: run 100)\nGive the Coulomb sum a cut-off above 0 in Tasks > Ewald sum.",
         true},
        {"Ewald sum: the estimated RMS force error of the reciprocal sum, 0.105 eV/A, exceeds 0.001 (lat.txt line 53: "
         "run 1000)\n",
         {false, 1, 0},
         "Ewald sum: the estimated RMS force error of the reciprocal sum, 0.105 eV/A, exceeds 0.001 (lat.txt line 53: "
         "run 1000)\nIn Tasks > Ewald sum, press Calculate for the box of the job (or raise KMAX, KMAY and KMAZ, or "
         "lower Alfa), then OK.",
         true},
        {"Ewald sum: the estimated RMS force error of the real-space sum, 0.2 eV/A, exceeds 0.001\n", {false, 1, 0},
         "Ewald sum: the estimated RMS force error of the real-space sum, 0.2 eV/A, exceeds 0.001\nIn Tasks > Ewald "
         "sum, raise Alfa (Calculate proposes it for the Cutoff) or the Cutoff, then OK.",
         true},
    };
    for (const Case& c : cases) {
        start();
        launcher.next = {true, -1, 0};
        EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Waiting);
        if (c.errorText) writeFile(job.file("error.txt"), c.errorText);
        if (c.abortAsked) EXPECT_TRUE(requestAbort(doc));
        launcher.next = c.exit;
        PollResult r = pollJob(doc, jobRunning);
        EXPECT_EQ(r.status, PollStatus::Ended);
        EXPECT_FALSE(r.rearm());
        EXPECT_EQ(r.failed, c.failed) << c.message;
        EXPECT_EQ(r.title, c.failed ? "Error" : "Info") << c.message;
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(jobRunning, 0);
        EXPECT_EQ(doc.engineProcess.pid, 0);
        EXPECT_EQ(doc.engineProcess.stdinFd, -1);
        const bool failed = c.exit.exitStatus != 0 || c.exit.signal != 0;
        EXPECT_EQ(fileExists(job.file("error.txt")), c.errorText != nullptr && !failed) << c.message;
        EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::NoJob);
        std::remove(job.file("error.txt").c_str());
        std::remove(job.file("abort.txt").c_str());
    }
}

// An engine that found another one in its folder writes no message there
// (the files are the running one's), nor does one that found no room on the
// disk: the end of the job says what the workbench finds.
TEST_F(JobControlTest, AFailedEngineWithoutAMessageIsExplained) {
    start();
    const int held = open(job.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    launcher.next = {false, 1, 0};
    EXPECT_EQ(pollJob(doc, jobRunning).message,
              "The engine stopped with exit status 1: another engine is running in the folder " + job.path());
    close(held);

    TempDir outer;
    const std::string folder = outer.file("small");
    std::filesystem::create_directory(folder);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "mounting is not permitted here";
    doc.documentPath = folder + "/argon.tvr";
    std::string error;
    const bool started = startEngine(doc, JobKind::Run, programFolder(), "/opt/zuro", error);
    if (started) {
        // The disk fills up while the engine runs.
        FILE* filler = std::fopen((folder + "/filler").c_str(), "w");
        const std::string block(4096, 'x');
        while (filler != nullptr && std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        if (filler != nullptr) std::fclose(filler);
        launcher.next = {false, 1, 0};
        EXPECT_EQ(pollJob(doc, jobRunning).message,
                  "The engine stopped with exit status 1: no room is left on the disk of the folder " + folder);
    }
    umount2(folder.c_str(), MNT_DETACH);
    EXPECT_TRUE(started) << error;
}

TEST_F(JobControlTest, ZeroRecordKeepsWatchingAndReleasesAnEngineThatStopped) {
    start();
    // The end of one run of several: keep watching, the engine goes on.
    writeFile(job.file("out_xyz.txt"), "         0         0   0.000E+00   0.000E+00   0.000E+00\n");
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Waiting);
    EXPECT_EQ(launcher.closes, 0);
    // A stop on an error: the engine waits for Enter, which closing its
    // input gives it; the message comes with its exit.
    writeFile(job.file("error.txt"), " Error in RUN: Potential type was not defined\n");
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Waiting);
    EXPECT_EQ(launcher.closes, 1);
    launcher.next = {false, 1, 0};
    EXPECT_EQ(pollJob(doc, jobRunning).message, " Error in RUN: Potential type was not defined");
}

TEST_F(JobControlTest, AbortCreatesTheStopFileOnce) {
    start();
    EXPECT_TRUE(requestAbort(doc));
    EXPECT_TRUE(fileExists(job.file("abort.txt")));
    EXPECT_EQ(launcher.closes, 1);
    writeFile(job.file("abort.txt"), "kept");
    EXPECT_TRUE(requestAbort(doc));
    EXPECT_EQ(readFile(job.file("abort.txt")), "kept");
    doc.documentPath = job.file("missing/argon.tvr");
    EXPECT_FALSE(requestAbort(doc));
}

TEST_F(JobControlTest, AJobWhoseWindowGoesIsForgottenAndFreesRun) {
    start();
    EXPECT_EQ(pollJob(doc, jobRunning).status, PollStatus::Waiting);
    EXPECT_EQ(jobRunning, 1);
    abandonJob(doc, jobRunning);
    EXPECT_EQ(jobRunning, 0);
    EXPECT_EQ(doc.engineProcess.pid, 0);
    EXPECT_EQ(doc.engineProcess.stdinFd, -1);
    EXPECT_EQ(launcher.closes, 1);
    EXPECT_TRUE(runEnabled(doc, jobRunning));
    // Nothing more to forget.
    jobRunning = 1;
    abandonJob(doc, jobRunning);
    EXPECT_EQ(jobRunning, 1);
    EXPECT_EQ(launcher.closes, 1);
}

// The monitor looks every 200 ms, but never so often that redrawing the
// view would take more than a fifth of the window's time.
TEST(JobMonitorPace, TheNextLookWaitsFourTimesTheLastRedraw) {
    const struct {
        double redrawSeconds;
        int delayMs;
    } cases[] = {{0, 200}, {0.01, 200}, {0.05, 200}, {0.1, 400}, {0.25, 1000}, {0.4, 1600}, {3, 2000}, {-1, 200}};
    for (const auto& c : cases) EXPECT_EQ(nextPollDelayMs(c.redrawSeconds), c.delayMs) << c.redrawSeconds;
}
