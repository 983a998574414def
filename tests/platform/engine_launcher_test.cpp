/*
 * Runs small shell scripts through the process launcher and checks what it reports about them. A
 * test writes a script into a temporary folder, starts it with a working folder and a console
 * file, polls until it ends and then compares the reported end with the files left behind. The
 * input descriptor that a start hands back stays open until closeInput, and a script waiting for a
 * line depends on that. The last test swaps the shared launcher for a local one and puts it back.
 */
#include "platform/engine_launcher.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Polls at most 1000 times, 10 ms apart, so a process that never ends costs about ten seconds
// instead of hanging the test.
ProcessPoll waitForEnd(ProcessLauncher& launcher, int pid) {
    for (int i = 0; i < 1000; ++i) {
        ProcessPoll p = launcher.poll(pid);
        if (!p.running) return p;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still marked as running, so a timeout fails the caller's checks.
    return {true, -1, 0};
}

}  // namespace

// The engine's console goes to its file, not to the workbench's own output
// (which the test holds in a file of its own meanwhile).
TEST(EngineLauncher, RunsInTheFolderWithInputOnAPipeUntilWeCloseIt) {
    TempDir dir;
    // Like the engine after an error: report, then wait for a line of input.
    const std::string program = dir.file("fake engine");
    // The read blocks while the pipe is open; at end of input the answer is empty, which gives
    // "[]" and exit status 3.
    writeFile(program, "#!/bin/sh\npwd > where.txt\necho ' Press Enter key...'\necho 'on error' >&2\n"
                       "read answer\necho \"[$answer]\" > answer.txt\nexit 3\n");
    chmod(program.c_str(), 0755);
    writeFile(dir.file("console.txt"), "an earlier run's console\n");
    // Text still buffered here would otherwise be flushed into the held file, which must stay
    // empty.
    std::fflush(stdout);
    const int ownOutput = dup(STDOUT_FILENO);
    const int heldOutput = open(dir.file("own output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(heldOutput, 0);
    dup2(heldOutput, STDOUT_FILENO);
    ProcessLauncher& launcher = processLauncher();
    LaunchedProcess process;
    const bool started = launcher.start(program, dir.path(), dir.file("console.txt"), process);
    // Restored before the assertions, so that their failure messages reach the real output.
    dup2(ownOutput, STDOUT_FILENO);
    close(ownOutput);
    close(heldOutput);
    ASSERT_TRUE(started);
    EXPECT_GT(process.pid, 0);
    EXPECT_GE(process.stdinFd, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(launcher.poll(process.pid).running);
    launcher.closeInput(process.stdinFd);
    EXPECT_EQ(process.stdinFd, -1);
    launcher.closeInput(process.stdinFd);  // a second close is harmless
    ProcessPoll end = waitForEnd(launcher, process.pid);
    EXPECT_FALSE(end.running);
    EXPECT_EQ(end.exitStatus, 3);
    EXPECT_EQ(readFile(dir.file("where.txt")), dir.path() + "\n");
    EXPECT_EQ(readFile(dir.file("answer.txt")), "[]\n");
    EXPECT_EQ(readFile(dir.file("console.txt")), " Press Enter key...\non error\n");
    EXPECT_EQ(readFile(dir.file("own output")), "");
    // Reaped: asking again finds no process.
    EXPECT_FALSE(launcher.poll(process.pid).running);
}

TEST(EngineLauncher, ReportsSignalsAndProgramsThatCannotStart) {
    TempDir dir;
    ProcessLauncher& launcher = processLauncher();
    LaunchedProcess process;
    EXPECT_FALSE(launcher.start(dir.file("no such engine"), dir.path(), dir.file("console.txt"), process));
    EXPECT_EQ(process.pid, 0);
    // Here the program exists but its working folder does not.
    EXPECT_FALSE(launcher.start("/bin/sh", dir.file("no such folder"), dir.file("no such folder/console.txt"), process));

    const std::string program = dir.file("self-stop");
    // $$ is the shell's own process id, so the signal hits the very process that was started.
    writeFile(program, "#!/bin/sh\nkill -9 $$\n");
    chmod(program.c_str(), 0755);
    ASSERT_TRUE(launcher.start(program, dir.path(), dir.file("console.txt"), process));
    ProcessPoll end = waitForEnd(launcher, process.pid);
    EXPECT_EQ(end.signal, 9);
    EXPECT_EQ(end.exitStatus, -1);
    launcher.closeInput(process.stdinFd);
}

TEST(EngineLauncher, TestsCanReplaceIt) {
    struct Null : ProcessLauncher {
        bool start(const std::string&, const std::string&, const std::string&, LaunchedProcess&) override {
            return false;
        }
        ProcessPoll poll(int) override { return {}; }
        void closeInput(int& fd) override { fd = -1; }
    } null;
    setProcessLauncher(&null);
    EXPECT_EQ(&processLauncher(), &null);
    // The replacement lives on this test's stack and must be unset before it goes out of scope.
    setProcessLauncher(nullptr);
    EXPECT_NE(&processLauncher(), &null);
}
