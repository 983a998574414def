#include "formats/start_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class StartFolders : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        savedHome_ = home != nullptr ? home : "";
        setenv("HOME", user.file("home").c_str(), 1);
        fs::create_directories(user.file("home"));
        fs::create_directories(program.file("Template/database"));
        fs::create_directories(user.file("job/pdb_v"));
        fs::create_directories(user.file("elsewhere"));
        session.programFolder = program.path() + "/";
        session.documentFolder = program.file("Template");  // as at start
    }
    void TearDown() override { setenv("HOME", savedHome_.c_str(), 1); }

    testsupport::TempDir user, program;
    SessionSettings session;
    DocumentData doc;
    std::string savedHome_;
};

TEST_F(StartFolders, SaveAsStartsWhereTheUserWorksNeverInTheTemplates) {
    EXPECT_EQ(homeFolder(), user.file("home"));
    // An untitled document, nothing saved yet: home, not the templates.
    EXPECT_EQ(saveAsStartFolder(doc, session), user.file("home"));
    // A database or template document counts as untitled there too.
    doc.documentPath = program.file("Template/database/NaCl.tvr");
    EXPECT_EQ(saveAsStartFolder(doc, session), user.file("home"));
    // The last folder a document went to or came from.
    session.documentFolder = user.file("elsewhere");
    EXPECT_EQ(saveAsStartFolder(doc, session), user.file("elsewhere"));
    // A document of the user's own: its folder.
    doc.documentPath = user.file("job/argon.tvr");
    EXPECT_EQ(saveAsStartFolder(doc, session), user.file("job"));
    // A folder that has gone is passed over.
    session.documentFolder = user.file("gone");
    doc.documentPath.clear();
    EXPECT_EQ(saveAsStartFolder(doc, session), user.file("home"));
}

// The first save (and job) of an untitled document gets a folder of its
// own: beside the last folder used when that holds a job or a document, in
// it when it holds neither, never in the program's folders.
TEST_F(StartFolders, TheFirstJobOfAnUntitledDocumentGetsANewFolder) {
    EXPECT_EQ(newJobFolder(session, "Cu"), user.file("home/Cu"));  // the templates: home
    session.documentFolder = user.file("elsewhere");
    EXPECT_EQ(newJobFolder(session, "Cu"), user.file("elsewhere/Cu"));
    testsupport::writeFile(user.file("elsewhere/Cu.tvr"), "another document, no job yet");
    EXPECT_EQ(newJobFolder(session, "Cu"), user.file("Cu"));
    fs::remove(user.file("elsewhere/Cu.tvr"));
    testsupport::writeFile(user.file("job/lat.txt"), "a job's script");
    session.documentFolder = user.file("job");
    EXPECT_EQ(newJobFolder(session, "Cu"), user.file("Cu"));
    fs::create_directories(user.file("Cu"));
    fs::create_directories(user.file("Cu-2"));
    EXPECT_EQ(newJobFolder(session, "Cu"), user.file("Cu-3"));
    EXPECT_EQ(newJobFolder(session, "a/b c"), user.file("a_b_c"));
    EXPECT_EQ(newJobFolder(session, ".."), user.file("job-2"));  // "job" is taken
    EXPECT_EQ(newJobFolder(session, ""), user.file("job-2"));
}

TEST_F(StartFolders, FramesStartInTheJobsSnapshotsAndExportInTheDocumentsFolder) {
    doc.documentPath = user.file("job/argon.tvr");
    session.frameFolder = user.file("elsewhere");
    session.exportFolder = user.file("elsewhere");
    EXPECT_EQ(frameStartFolder(doc, session), user.file("job/pdb_v"));
    EXPECT_EQ(exportStartFolder(doc, session), user.file("job"));
    // Without snapshots of its own: the last frames' folder.
    fs::remove(user.file("job/pdb_v"));
    EXPECT_EQ(frameStartFolder(doc, session), user.file("elsewhere"));
    session.frameFolder.clear();
    EXPECT_EQ(frameStartFolder(doc, session), user.file("job"));
    // An untitled document: the last folders used, then home.
    doc.documentPath.clear();
    EXPECT_EQ(exportStartFolder(doc, session), user.file("elsewhere"));
    EXPECT_EQ(frameStartFolder(doc, session), user.file("home"));
    session.exportFolder = program.file("Template");
    EXPECT_EQ(exportStartFolder(doc, session), user.file("home"));
}

// A graph's data go beside the document's results, not into the folder of
// the job exported from last.
TEST_F(StartFolders, GraphDataExportStartsInTheDocumentsFolder) {
    session.importFolder = user.file("elsewhere");
    doc.documentPath = user.file("job/argon.tvr");
    EXPECT_EQ(graphExportStartFolder(doc, session), user.file("job"));
    doc.documentPath.clear();
    EXPECT_EQ(graphExportStartFolder(doc, session), user.file("elsewhere"));
    EXPECT_EQ(graphExportStartFolder(doc, session), importStartFolder(session));
}

}  // namespace
