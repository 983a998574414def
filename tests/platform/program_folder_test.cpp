/*
 * Checks that the program's folder comes out absolute and with a closing slash, first from table
 * rows of path and current folder, then for the running test binary against the kernel's own link
 * to it.
 */
#include "platform/program_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

TEST(ProgramFolder, IsTheAbsoluteFolderOfTheProgramPath) {
    struct Case {
        const char* path;
        const char* current;
        const char* folder;
    };
    const Case cases[] = {
        {"/opt/tavrel/tavrel", "/home/user", "/opt/tavrel/"},
        {"./tavrel", "/home/user/bin", "/home/user/bin/./"},
        {"bin/tavrel", "/home/user", "/home/user/bin/"},
        {"bin/tavrel", "/home/user/", "/home/user/bin/"},
        {"tavrel", "/home/user", "/home/user/"},
        {"/tavrel", "/home/user", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string folder = programFolderFromPath(c.path, c.current);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(folder.front(), '/');
        EXPECT_EQ(folder.back(), '/');
    }
}

TEST(ProgramFolder, OfTheRunningProgramIsFoundWhateverArgumentZeroSays) {
    char own[4096] = {0};
    // readlink writes no terminator, so the zeroed buffer keeps its last byte free.
    ASSERT_GT(readlink("/proc/self/exe", own, sizeof own - 1), 0);
    std::string expected = own;
    expected.erase(expected.rfind('/') + 1);
    // Started through PATH, argument 0 has no folder at all.
    EXPECT_EQ(runningProgramFolder("workbench_tests"), expected);
    EXPECT_EQ(runningProgramFolder(nullptr), expected);
}
