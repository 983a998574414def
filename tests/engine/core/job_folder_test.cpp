// One engine at a time in a job folder, and a run that starts without the
// signals an earlier run left: the engine program run as the workbench runs
// it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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

// The engine holds its lock on the folder itself, so a clean-up that
// removes the lock file while it runs lets no second engine in either.
TEST(JobFolder, ASecondEngineStopsWithoutTouchingTheFirstOnesFiles) {
    for (const bool lockFileRemoved : {false, true}) {
        SCOPED_TRACE(lockFileRemoved ? "lock file removed during the run" : "lock file in place");
        TempDir dir;
        writeFile(dir.file("lat.txt"), argonRun("100000000"));
        testsupport::RunResult first;
        std::thread running([&] { first = runCommand(dir.path(), {{ZURO_BINARY}}, 120); });
        if (!engineprocess::waitForProgress(dir.file("out_xyz.txt"))) {
            writeFile(dir.file("abort.txt"), "");
            running.join();
            FAIL() << "the first engine did not start its run: " << first.output;
        }
        if (lockFileRemoved) std::filesystem::remove(dir.file("zuro.lock"));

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
        EXPECT_EQ(readFile(dir.file("error.txt")),
                  " Calculation was aborted by user" + engineprocess::placeOf(argonRun("100000000"), "run 100000000") +
                      "\n");
        EXPECT_EQ(readFile(dir.file("out_xyz.txt")), END_LINE);

        // Once it has ended the folder is free again.
        std::filesystem::remove(dir.file("abort.txt"));
        writeFile(dir.file("lat.txt"), argonRun("5"));
        EXPECT_EQ(runCommand(dir.path(), {{ZURO_BINARY}}, 60).status, 0);
        EXPECT_TRUE(fileExists(dir.file("zuro.xyz")));
    }
}

// Engines started at one moment in one folder: one runs, the others refuse
// with a word on the console alone and leave its files to it.
TEST(JobFolder, OfEnginesStartedTogetherOneRuns) {
    TempDir dir;
    writeFile(dir.file("lat.txt"), argonRun("100000000"));
    constexpr int ENGINES = 4;
    testsupport::RunResult results[ENGINES];
    std::atomic<int> ended{0};
    std::vector<std::thread> engines;
    for (int k = 0; k < ENGINES; ++k)
        engines.emplace_back([&, k] {
            results[k] = runCommand(dir.path(), {{ZURO_BINARY}}, 120);
            ++ended;
        });
    const bool started = engineprocess::waitForProgress(dir.file("out_xyz.txt"));
    // The refused ones end at once; then the one that runs is stopped. (Were
    // two running, the wait would end at its bound with two to stop.)
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ended < ENGINES - 1 && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    writeFile(dir.file("abort.txt"), "");
    for (std::thread& engine : engines) engine.join();
    ASSERT_TRUE(started);
    int ran = 0;
    for (const auto& r : results) {
        EXPECT_EQ(r.status, 1) << r.output;
        if (r.output.find("another engine is running in the folder") == std::string::npos) ++ran;
    }
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(readFile(dir.file("error.txt")),
              " Calculation was aborted by user" + engineprocess::placeOf(argonRun("100000000"), "run 100000000") + "\n");
    EXPECT_EQ(readFile(dir.file("out_xyz.txt")), END_LINE);
}

// A look whether an engine runs in the folder (the workbench's, before it
// starts one) holds a shared lock for a moment: an engine that starts then
// waits for it, so however often the folder is looked at, every engine
// runs. A shared lock that another program keeps stops the run through the
// error path, since no engine's files are in the way.
TEST(JobFolder, ASharedLockOnTheFolderIsWaitedFor) {
    TempDir dir;
    writeFile(dir.file("lat.txt"), argonRun("2"));
    std::atomic<bool> stop{false};
    std::thread looking([&] {
        while (!stop) {
            const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) continue;
            flock(fd, LOCK_SH | LOCK_NB);
            close(fd);
        }
    });
    int refused = 0;
    std::string output;
    for (int start = 0; start < 30; ++start) {
        const auto r = runCommand(dir.path(), {{ZURO_BINARY}}, 60);
        if (r.status != 0) ++refused, output = r.output;
    }
    stop = true;
    looking.join();
    EXPECT_EQ(refused, 0) << output;

    const int held = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_SH), 0);
    const auto r = runCommand(dir.path(), {{ZURO_BINARY}}, 60);
    close(held);
    EXPECT_EQ(r.status, 1) << r.output;
    const std::string message = " Error: another program holds a lock on the folder " +
                                std::filesystem::canonical(dir.path()).string() +
                                " and keeps the engine out; end that program, or run this job in a folder of its own\n";
    EXPECT_EQ(readFile(dir.file("error.txt")), message);
    EXPECT_EQ(readFile(dir.file("out_xyz.txt")), END_LINE);
}

TEST(JobFolder, ARunStartsWithoutTheSignalsOfAnEarlierRun) {
    using std::chrono::milliseconds;
    struct Case {
        const char* file;
        const char* text;
        milliseconds age;  // of the file when the engine starts
        int status;
        std::string error;
    };
    const Case cases[] = {
        {"error.txt", " Calculation was aborted by user\n", milliseconds(60000), 0, ""},
        {"abort.txt", "", milliseconds(60000), 0, ""},
        // Older than the start by more than 0.05 s, though within its second:
        // a leftover too.
        {"abort.txt", "", milliseconds(200), 0, ""},
        // Made since the engine was started: the workbench's stop request,
        // sent at once, stops the run.
        {"abort.txt", "", milliseconds(-10000), 1,
         " Calculation was aborted by user" + engineprocess::placeOf(argonRun("10"), "run 10") + "\n"},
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
    for (const Case& c :
         {Case{argonRun("10"), 0, ""}, Case{"1abc\n", 1, " Invalid command (lat.txt line 1: 1abc)\n"}}) {
        TempDir dir;
        writeFile(dir.file("lat.txt"), c.script);
        const auto r = runCommand(dir.path(), {{loader, ZURO_BINARY}}, 60);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_EQ(readFile(dir.file("error.txt")), c.error);
        EXPECT_EQ(readFile(dir.file("out_xyz.txt")), END_LINE);
    }
}

// The lock file is cut at every end of the engine: one that is no regular
// file of the engine's user with a single name (a link left by a copied or
// unpacked folder, a pipe, a folder, another user's file) is not used, and
// the run stops through the error path. Nothing outside the folder is
// emptied or made, and nothing waits for the other end of a pipe.
TEST(JobFolder, ALockFileThatIsNotTheEnginesOwnStopsTheRun) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&, const std::string& outside)> make;
        const char* reason;
    };
    const std::string lock = "zuro.lock";
    const Case cases[] = {
        {"a link to a file elsewhere",
         [&](const TempDir& d, const std::string& outside) {
             std::filesystem::create_symlink(outside, d.file(lock));
         },
         "is a symbolic link"},
        {"a link to nothing",
         [&](const TempDir& d, const std::string& outside) {
             std::filesystem::remove(outside);
             std::filesystem::create_symlink(outside, d.file(lock));
         },
         "is a symbolic link"},
        {"a second name of a file elsewhere",
         [&](const TempDir& d, const std::string& outside) {
             std::filesystem::create_hard_link(outside, d.file(lock));
         },
         "has other names (hard links)"},
        {"a pipe", [&](const TempDir& d, const std::string&) { ASSERT_EQ(mkfifo(d.file(lock).c_str(), 0644), 0); },
         "is not a regular file"},
        {"a folder", [&](const TempDir& d, const std::string&) { std::filesystem::create_directory(d.file(lock)); },
         "is a folder"},
        {"another user's file",
         [&](const TempDir& d, const std::string&) {
             writeFile(d.file(lock), "");
             ASSERT_EQ(chown(d.file(lock).c_str(), geteuid() == 65534 ? 65533 : 65534, 65534), 0);
         },
         "belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "another user's file" && geteuid() != 0) continue;  // only root gives files away
        TempDir outside, dir;
        const std::string precious = outside.file("results.txt");
        writeFile(precious, "kept\n");
        c.make(dir, precious);
        writeFile(dir.file("lat.txt"), argonRun("5"));
        const auto r = runCommand(dir.path(), {{ZURO_BINARY}}, 60);
        EXPECT_EQ(r.status, 1) << r.output;
        const std::string message = " Error: the file zuro.lock in the folder " +
                                    std::filesystem::canonical(dir.path()).string() + " " + c.reason +
                                    "; the engine uses only a regular file of its own there: remove it\n";
        EXPECT_EQ(readFile(dir.file("error.txt")), message);
        EXPECT_EQ(readFile(dir.file("out_xyz.txt")), END_LINE);
        EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
        EXPECT_FALSE(fileExists(dir.file("zuro.xyz")));
        // The file elsewhere is as it was, or still missing.
        if (std::string(c.what) == "a link to nothing") {
            EXPECT_FALSE(fileExists(precious));
        } else {
            EXPECT_EQ(readFile(precious), "kept\n");
        }
    }
}
