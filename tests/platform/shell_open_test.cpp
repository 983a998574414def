#include "platform/shell_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

using testsupport::TempDir;

TEST(ShellOpen, TestsCanReplaceTheOpener) {
    std::vector<std::string> opened;
    setShellOpenHandler([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    EXPECT_EQ(shellOpenOrReport("/opt/tavrel/help/run.htm"), 1);
    setShellOpenHandler(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "/opt/tavrel/help/run.htm");
}

namespace {

// Opens the path with a stand-in opener that records its arguments, one per
// line in brackets, and returns that record.
std::string argumentsSeenByOpener(const TempDir& dir, const std::string& path) {
    const std::string record = dir.file("args.txt");
    const std::string opener = dir.file("fake-opener");
    testsupport::writeFile(opener, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + record +
                                       ".tmp'\nmv '" + record + ".tmp' '" + record + "'\n");
    chmod(opener.c_str(), 0755);
    setShellOpenProgram(opener);
    // The file to open exists, where a relative path names it: in `dir`.
    char previous[4096];
    const bool moved = getcwd(previous, sizeof previous) != nullptr && chdir(dir.path().c_str()) == 0;
    testsupport::writeFile(path, "");
    bool started = platformShellOpen(path);
    if (moved) {
        EXPECT_EQ(chdir(previous), 0);
    }
    setShellOpenProgram("xdg-open");
    EXPECT_TRUE(started);
    for (int i = 0; i < 500 && !testsupport::fileExists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return testsupport::fileExists(record) ? testsupport::readFile(record) : std::string("(no record)");
}

}  // namespace

TEST(ShellOpen, PathReachesTheOpenerAsOneArgumentWithoutAShell) {
    TempDir dir;
    const std::string path = dir.path() + "/a b; touch pwned $(touch pwned2).htm";
    EXPECT_EQ(argumentsSeenByOpener(dir, path), "[" + path + "]\n");
    EXPECT_FALSE(testsupport::fileExists(dir.file("pwned")));
    EXPECT_FALSE(testsupport::fileExists("pwned2"));

    TempDir other;
    EXPECT_EQ(argumentsSeenByOpener(other, "-help.htm"), "[./-help.htm]\n");  // never read as an option
}

TEST(ShellOpen, ReportsAnOpenerThatCannotStartAndAMissingFile) {
    TempDir dir;
    const std::string page = dir.file("x.htm");
    testsupport::writeFile(page, "");
    setShellOpenProgram("/nonexistent/opener");
    std::string problem;
    EXPECT_FALSE(platformShellOpen(page, &problem));
    EXPECT_NE(problem.find("\"/nonexistent/opener\""), std::string::npos) << problem;
    setShellOpenProgram("xdg-open");
    EXPECT_FALSE(platformShellOpen(dir.file("missing.htm"), &problem));
    EXPECT_EQ(problem, "the file does not exist.");
}

// The set-up installs a viewer in which the desktop opener shows the help
// pages when the desktop has none of its own.
TEST(ShellOpen, TheDesktopHasAViewerForTheHelpPages) {
    FILE* query = popen("xdg-mime query default text/html 2>/dev/null", "r");
    ASSERT_NE(query, nullptr);
    char answer[256] = "";
    const bool read = std::fgets(answer, sizeof answer, query) != nullptr;
    pclose(query);
    EXPECT_TRUE(read && std::string(answer).find(".desktop") != std::string::npos) << answer;
}
