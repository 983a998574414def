// One engine at a time in a job folder, and a run that starts without the
// signals an earlier run left: the engine program run as the workbench runs
// it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine_process.h"

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::runCommand;
using testsupport::TempDir;
using testsupport::writeFile;

using engineprocess::END_LINE;

namespace {

// 108 argon atoms, `steps` steps with a progress record at every step.
std::string argonRun(const std::string& steps) {
    return engineprocess::argonJob(3, "print 1\nrun " + steps + "\nfinish\n");
}

}  // namespace

TEST(JobFolder, ASecondEngineStopsWithoutTouchingTheFirstOnesFiles) {
    TempDir dir;
    writeFile(dir.file("lat.txt"), argonRun("100000000"));
    testsupport::RunResult first;
    std::thread running([&] { first = runCommand(dir.path(), {{ZURO_BINARY}}, 120); });
    if (!engineprocess::waitForProgress(dir.file("out_xyz.txt"))) {
        writeFile(dir.file("abort.txt"), "");
        running.join();
        FAIL() << "the first engine did not start its run: " << first.output;
    }

    const auto second = runCommand(dir.path(), {{ZURO_BINARY}}, 60);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.output.find(" Error: another engine is running in the folder " +
                                 std::filesystem::canonical(dir.path()).string()),
              std::string::npos)
        << second.output;
    // It wrote no message, no end line and no result of its own.
    EXPECT_FALSE(fileExists(dir.file("error.txt")));
    EXPECT_FALSE(fileExists(dir.file("zuro.xyz")));
    EXPECT_NE(readFile(dir.file("out_xyz.txt")).compare(0, 10, END_LINE, 0, 10), 0);

    // The first engine runs on until it is stopped, with its own message.
    writeFile(dir.file("abort.txt"), "");
    running.join();
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(readFile(dir.file("error.txt")), " Calculation was aborted by user\n");
    EXPECT_EQ(readFile(dir.file("out_xyz.txt")), END_LINE);

    // Once it has ended the folder is free again.
    std::filesystem::remove(dir.file("abort.txt"));
    writeFile(dir.file("lat.txt"), argonRun("5"));
    EXPECT_EQ(runCommand(dir.path(), {{ZURO_BINARY}}, 60).status, 0);
    EXPECT_TRUE(fileExists(dir.file("zuro.xyz")));
}

TEST(JobFolder, ARunStartsWithoutTheSignalsOfAnEarlierRun) {
    using std::chrono::milliseconds;
    struct Case {
        const char* file;
        const char* text;
        milliseconds age;  // of the file when the engine starts
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"error.txt", " Calculation was aborted by user\n", milliseconds(60000), 0, ""},
        {"abort.txt", "", milliseconds(60000), 0, ""},
        // Older than the start by more than 0.05 s, though within its second:
        // a leftover too.
        {"abort.txt", "", milliseconds(200), 0, ""},
        // Made since the engine was started: the workbench's stop request,
        // sent at once, stops the run.
        {"abort.txt", "", milliseconds(-10000), 1, " Calculation was aborted by user\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file(c.file), c.text);
        std::filesystem::last_write_time(dir.file(c.file), std::filesystem::file_time_type::clock::now() - c.age);
        writeFile(dir.file("lat.txt"), argonRun("10"));
        const auto r = runCommand(dir.path(), {{ZURO_BINARY}}, 60);
        EXPECT_EQ(r.status, c.status) << c.file << "\n" << r.output;
        EXPECT_EQ(readFile(dir.file("error.txt")), c.error) << c.file;
        EXPECT_EQ(fileExists(dir.file("zuro.xyz")), c.status == 0) << c.file;
    }
}

// The engine started through the dynamic loader, as a program that may not
// be executed directly is.
TEST(JobFolder, AnEngineStartedThroughTheDynamicLoaderRuns) {
    const std::string loader = "/lib64/ld-linux-x86-64.so.2";
    if (!fileExists(loader)) GTEST_SKIP() << "no " << loader;
    struct Case {
        std::string script;
        int status;
        const char* error;
    };
    for (const Case& c : {Case{argonRun("10"), 0, ""}, Case{"1abc\n", 1, " Invalid command\n"}}) {
        TempDir dir;
        writeFile(dir.file("lat.txt"), c.script);
        const auto r = runCommand(dir.path(), {{loader, ZURO_BINARY}}, 60);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_EQ(readFile(dir.file("error.txt")), c.error);
        EXPECT_EQ(readFile(dir.file("out_xyz.txt")), END_LINE);
    }
}
