#include "shell/startup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "document/app_globals.h"

TEST(Startup, ArgumentsAfterTheProgramAreTheDocumentsToOpen) {
    AppGlobals globals;
    std::vector<std::string> words = {"/opt/tavrel/tavrel", "a.tvr", "/data/b.tvr"};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    std::ostringstream diagnostics;
    storeCommandLine(globals, int(argv.size()), argv.data(), diagnostics);
    EXPECT_EQ(globals.argumentCount, 2);
    EXPECT_EQ(globals.commandLine[0], "a.tvr");
    EXPECT_EQ(globals.commandLine[1], "/data/b.tvr");
    EXPECT_EQ(diagnostics.str(), "");

    AppGlobals none;
    storeCommandLine(none, 1, argv.data(), diagnostics);
    EXPECT_EQ(none.argumentCount, 0);
}

TEST(Startup, MoreDocumentsThanTheStoreHoldsAreReportedNotOverrun) {
    AppGlobals globals;
    std::vector<std::string> words = {"tavrel"};
    for (int i = 1; i <= MAX_ARGUMENTS + 3; ++i) words.push_back("d" + std::to_string(i) + ".tvr");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    std::ostringstream diagnostics;
    storeCommandLine(globals, int(argv.size()), argv.data(), diagnostics);
    EXPECT_EQ(globals.argumentCount, MAX_ARGUMENTS);
    EXPECT_EQ(globals.commandLine[MAX_ARGUMENTS - 1], "d50.tvr");
    EXPECT_EQ(diagnostics.str(), "Only the first 50 documents of the command line are opened.\n");
}

TEST(Startup, FoldersStartInTheProgramFolder) {
    AppGlobals globals;
    globals.importFilterIndex = 4;
    globals.imageFilterIndex = 2;
    globals.resultFilterIndex = 1;
    setStartFolders(globals, "/opt/tavrel/");
    EXPECT_EQ(globals.programFolder, "/opt/tavrel/");
    EXPECT_EQ(globals.imageFolder, "/opt/tavrel/");
    EXPECT_EQ(globals.importFolder, "/opt/tavrel/");
    EXPECT_EQ(globals.documentFolder, "/opt/tavrel/Template");
    EXPECT_EQ(globals.importFilterIndex, 0);
    EXPECT_EQ(globals.imageFilterIndex, 0);
    EXPECT_EQ(globals.resultFilterIndex, 0);
}
