/*
 * Checks how the command line and the start folder are stored in a SessionSettings, with no window
 * or display. The command line tests build argv from strings they own and pass a string stream for
 * the diagnostics, so that the exact text can be compared.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "document/session_settings.h"

TEST(Startup, ArgumentsAfterTheProgramAreTheDocumentsToOpen) {
    SessionSettings session;
    std::vector<std::string> words = {"/opt/tavrel/tavrel", "a.tvr", "/data/b.tvr"};
    std::vector<char*> argv;
    // The pointers lead into the strings of words, so words must be complete before this loop and
    // outlive argv.
    for (std::string& w : words) argv.push_back(w.data());
    std::ostringstream diagnostics;
    storeCommandLine(session, int(argv.size()), argv.data(), diagnostics);
    EXPECT_EQ(session.argumentCount, 2);
    EXPECT_EQ(session.commandLine[0], "a.tvr");
    EXPECT_EQ(session.commandLine[1], "/data/b.tvr");
    EXPECT_EQ(diagnostics.str(), "");

    SessionSettings none;
    // A count of 1 is the program's name alone; the two documents still in argv lie past the count
    // and must not be taken.
    storeCommandLine(none, 1, argv.data(), diagnostics);
    EXPECT_EQ(none.argumentCount, 0);
}

TEST(Startup, MoreDocumentsThanTheStoreHoldsAreReportedNotOverrun) {
    SessionSettings session;
    std::vector<std::string> words = {"tavrel"};
    // Three documents too many: d1 goes to entry 0, d50 to the last entry, and d51 to d53 are
    // dropped.
    for (int i = 1; i <= MAX_ARGUMENTS + 3; ++i) words.push_back("d" + std::to_string(i) + ".tvr");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    std::ostringstream diagnostics;
    storeCommandLine(session, int(argv.size()), argv.data(), diagnostics);
    EXPECT_EQ(session.argumentCount, MAX_ARGUMENTS);
    EXPECT_EQ(session.commandLine[MAX_ARGUMENTS - 1], "d50.tvr");
    EXPECT_EQ(diagnostics.str(), "Only the first 50 documents of the command line are opened.\n");
}

TEST(Startup, FoldersStartInTheProgramFolder) {
    SessionSettings session;
    // Set to values other than 0 so that the reset shows.
    session.importFilterIndex = 4;
    session.imageFilterIndex = 2;
    session.resultFilterIndex = 1;
    setStartFolders(session, "/opt/tavrel/");
    EXPECT_EQ(session.programFolder, "/opt/tavrel/");
    EXPECT_EQ(session.imageFolder, "/opt/tavrel/");
    EXPECT_EQ(session.importFolder, "/opt/tavrel/");
    EXPECT_EQ(session.documentFolder, "/opt/tavrel/Template");
    EXPECT_EQ(session.importFilterIndex, 0);
    EXPECT_EQ(session.imageFilterIndex, 0);
    EXPECT_EQ(session.resultFilterIndex, 0);
}
