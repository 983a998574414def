/*
 * Drives the save, open, close, import and export commands of a document against a fake host, on
 * real files in temporary folders. A test queues dialog and question answers in the host, runs a
 * command, then checks the dialogs, questions and messages the host recorded, the document's state
 * and the files on disk. Session settings carry the last used folders from one command object to
 * the next, so several tests depend on the order of their saves. The last export type is static
 * and outlives a test, so the export tests set it back to 0.
 */
#include "formats/document_file_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "document/reference_data.h"
#include "document/session_settings.h"
#include "formats/structure_formats.h"
#include "support/test_support.h"
#include "workbench/formats/document_samples.h"
#include "workbench/formats/fake_document_host.h"

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// The session settings and an unloaded periodic table of a program folder
// inside a test folder.
class TestSession {
public:
    // Both members get the same folder. The callers pass it with a trailing slash.
    explicit TestSession(const std::string& programFolder) {
        session_.programFolder = programFolder;
        reference_.folder = programFolder;
    }
    SessionSettings* session() { return &session_; }
    // Like session(), this hands out a pointer into the object, so the TestSession must be
    // declared before the documents and commands that use it and so outlive them.
    const ReferenceData* reference() const { return &reference_; }

private:
    SessionSettings session_;
    ReferenceData reference_;
};

// Builds the answer of a user who accepted the dialog. The folder is derived from the path:
// /t/jobs/Cu.tvr gives /t/jobs. The pattern is a zero-based index into the lines of the dialog's
// pattern list.
FileDialogAnswer chosen(const std::string& path, int pattern = 0) {
    FileDialogAnswer a;
    a.accepted = true;
    a.path = path;
    a.folder = std::filesystem::path(path).parent_path().string();
    a.pattern = pattern;
    return a;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory iterator returns entries in no defined order, so the names are sorted to compare
    // equal to a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// A folder where no file can be created, also for root.
std::string unwritableFolder(const TempDir& dir) {
    std::string folder = dir.file("locked");
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    // Root passes the access check despite mode 0555, and a save into the folder would then
    // succeed. /proc refuses new files even from root.
    if (::access(folder.c_str(), W_OK) == 0) return "/proc";  // permissions do not stop root
    return folder;
}

}  // namespace

TEST(DocumentCommands, SaveAsThenOpenRestoresTheDocumentAndItsView) {
    TempDir dir;
    TestSession g(dir.file("prog/"));
    g.session()->documentFolder = dir.path();
    DocumentData d(g.reference());
    populateDocument(d);
    d.markModified();
    FakeDocumentHost host;
    host.title = "model";
    // This zoom is followed through the file: saveAs stores the viewer's view, and opening hands
    // it to the second host as lastView.
    host.viewerView.zoom = 1.5;
    host.dialogAnswer = chosen(dir.file("first.tvr"));
    DocumentFileCommands commands(d, host, g.session());

    ASSERT_TRUE(commands.saveAs());
    // An ASSERT, since the lines below index the first dialog and must not run on an empty list.
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].title, "Save as");
    EXPECT_EQ(host.dialogs[0].patterns, "Tavrel Files (*.tvr)");
    // The proposed name is the window title plus the extension. After the save the title follows
    // the chosen file instead, so "model" becomes "first".
    EXPECT_EQ(host.dialogs[0].fileName, "model.tvr");
    EXPECT_TRUE(host.questions.empty());
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(d.documentPath, dir.file("first.tvr"));
    EXPECT_EQ(host.title, "first");
    EXPECT_EQ(g.session()->documentFolder, dir.path());
    // No temporary file left; the document's lock marks it open here.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{".~first.tvr.lock", "first.tvr"}));

    // Save over it keeps the file's permissions.
    ::chmod(dir.file("first.tvr").c_str(), 0640);
    // The step count changes without markModified, after saveAs has cleared the modified state.
    // That 777 is read back below shows that save writes even when the document is not marked as
    // modified.
    d.stepCount = 777;
    ASSERT_TRUE(commands.save());
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("first.tvr").c_str(), &info), 0);
    // The mask drops the file type bits. With a umask of 022 a newly created file would get 0644,
    // so 0640 has to be carried over from the file being replaced.
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    DocumentData opened(g.reference());
    FakeDocumentHost openHost;
    DocumentFileCommands openCommands(opened, openHost, g.session());
    {
        // The inner block limits the changed working directory to the open call. The checks after
        // it use absolute paths.
        testsupport::ChangeDir in(dir.path());
        ASSERT_TRUE(openCommands.openDocument("first.tvr"));  // a relative path becomes absolute
    }
    EXPECT_EQ(opened.documentPath, dir.file("first.tvr"));
    EXPECT_EQ(opened.stepCount, 777);
    EXPECT_EQ(openHost.recentFiles, std::vector<std::string>{dir.file("first.tvr")});
    EXPECT_EQ(openHost.title, "first");
    EXPECT_EQ(openHost.viewersCreated, 1);
    EXPECT_EQ(openHost.lastView.zoom, 1.5);
    // Comparing the stored bytes covers everything the format writes, not just the fields checked
    // above.
    EXPECT_EQ(storeToBytes(opened), storeToBytes(d));
}

// The first save of an untitled document (and so its first job) goes to a
// new folder of its own: the dialog starts there; a folder the document did
// not go to is removed again.
TEST(DocumentCommands, TheFirstSaveStartsInANewFolderOfTheDocumentsOwn) {
    namespace fs = std::filesystem;
    TempDir dir;
    TestSession g(dir.file("prog/"));
    fs::create_directories(dir.file("jobs/argon"));
    writeFile(dir.file("jobs/argon/lat.txt"), "the last job's script");
    // The last used folder holds another job, so the proposal is a sibling named after the window
    // title: jobs/argon with the title Cu gives jobs/Cu.
    g.session()->documentFolder = dir.file("jobs/argon");
    DocumentData d(g.reference());
    populateDocument(d);
    FakeDocumentHost host;
    host.title = "Cu";
    DocumentFileCommands commands(d, host, g.session());

    EXPECT_FALSE(commands.saveAs());  // cancelled
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].title, "Save as");
    EXPECT_EQ(host.dialogs[0].folder, dir.file("jobs/Cu"));
    EXPECT_EQ(host.dialogs[0].fileName, "Cu.tvr");
    // The host notes during the dialog whether the folder exists. Together with the next check
    // this proves the sequence: create the folder, show the dialog, remove the folder on cancel.
    EXPECT_TRUE(host.dialogFolderExisted[0]);
    EXPECT_FALSE(fs::exists(dir.file("jobs/Cu")));

    host.dialogAnswer = chosen(dir.file("jobs/argon/Cu.tvr"));  // into the last job's folder after all
    // The folder is prepared again for this dialog and removed although the save succeeds, because
    // the file went elsewhere.
    ASSERT_TRUE(commands.saveAs());
    EXPECT_EQ(host.dialogs[1].folder, dir.file("jobs/Cu"));
    EXPECT_FALSE(fs::exists(dir.file("jobs/Cu")));
    EXPECT_EQ(d.documentPath, dir.file("jobs/argon/Cu.tvr"));

    DocumentData second(g.reference());
    populateDocument(second);
    FakeDocumentHost secondHost;
    secondHost.title = "Cu";
    DocumentFileCommands secondCommands(second, secondHost, g.session());
    // Sets the starting folder explicitly, so the proposal for the second document does not rest
    // on what the first save left in the shared session.
    g.session()->documentFolder = dir.file("jobs/argon");
    secondHost.dialogAnswer = chosen(dir.file("jobs/Cu/Cu.tvr"));
    ASSERT_TRUE(secondCommands.saveAs());
    EXPECT_EQ(secondHost.dialogs[0].folder, dir.file("jobs/Cu"));
    EXPECT_EQ(second.documentPath, dir.file("jobs/Cu/Cu.tvr"));
    EXPECT_TRUE(fileExists(dir.file("jobs/Cu/Cu.tvr")));
    // A document with a file of its own starts in its folder.
    secondHost.dialogAnswer = {};
    // The default answer is a cancel. The cleanup must leave jobs/Cu alone here, since it is the
    // document's own folder and holds its file.
    EXPECT_FALSE(secondCommands.saveAs());
    EXPECT_EQ(secondHost.dialogs[1].folder, dir.file("jobs/Cu"));
    EXPECT_TRUE(fileExists(dir.file("jobs/Cu/Cu.tvr")));

    // A third copy of the template while the last folder used is the
    // second's, which holds its Cu.tvr but no job yet: Save proposes a
    // folder beside it, never the other document's file.
    DocumentData third(g.reference());
    populateDocument(third);
    third.markModified();
    FakeDocumentHost thirdHost;
    thirdHost.title = "Cu";
    DocumentFileCommands thirdCommands(third, thirdHost, g.session());
    // Precondition of the third case: the second document's save left its folder in the session.
    // Without it the expected name below would test something else.
    ASSERT_EQ(g.session()->documentFolder, dir.file("jobs/Cu"));
    EXPECT_FALSE(thirdCommands.save());
    ASSERT_EQ(thirdHost.dialogs.size(), 1u);
    // jobs/Cu is already taken, so the proposal gets the suffix -2 while the file name stays
    // Cu.tvr.
    EXPECT_EQ(thirdHost.dialogs[0].folder, dir.file("jobs/Cu-2"));
    EXPECT_EQ(thirdHost.dialogs[0].fileName, "Cu.tvr");
    EXPECT_TRUE(thirdHost.dialogFolderExisted[0]);
    EXPECT_FALSE(fs::exists(dir.file("jobs/Cu-2")));
    EXPECT_TRUE(third.modified());
}

TEST(DocumentCommands, SaveOfANewDocumentAsksForANameAndCancelKeepsItModified) {
    DocumentData d;
    d.markModified();
    FakeDocumentHost host;
    // The session argument is optional. With an empty document path, save turns into the Save as
    // dialog, and the fake's default answer cancels it.
    DocumentFileCommands commands(d, host);
    EXPECT_FALSE(commands.save());
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].title, "Save as");
    EXPECT_TRUE(d.modified());
    EXPECT_TRUE(d.documentPath.empty());
}

TEST(DocumentCommands, OverwriteAndTemplateQuestionsComeInOrderAndNoWritesNothing) {
    TempDir dir;
    // The temporary folder itself acts as the program folder, which makes its Template subfolder
    // the one that triggers the warning.
    TestSession g(dir.path() + "/");
    std::filesystem::create_directory(dir.file("Template"));
    const std::string target = dir.file("Template/old.tvr");
    writeFile(target, "old contents");

    // One run of saveAs: the answers are consumed in order, and asked lists the titles of the
    // questions expected. A No ends the run, so {false} must never reach the template question.
    struct Case {
        std::deque<bool> answers;
        std::vector<std::string> asked;
        bool saved;
    };
    const std::vector<Case> cases = {
        {{false}, {"Overwrite file"}, false},
        {{true, false}, {"Overwrite file", "Template directory"}, false},
        {{true, true}, {"Overwrite file", "Template directory"}, true},
    };
    std::filesystem::create_directory(dir.file("work"));
    g.session()->documentFolder = dir.file("work");
    for (const Case& c : cases) {
        // Restored for each case, because a case that saves replaces the contents and would spoil
        // the comparison in a later one.
        writeFile(target, "old contents");
        DocumentData d(g.reference());
        d.markModified();
        FakeDocumentHost host;
        host.answers = c.answers;
        host.dialogAnswer = chosen(target);
        DocumentFileCommands commands(d, host, g.session());
        EXPECT_EQ(commands.saveAs(), c.saved);
        EXPECT_EQ(host.questions, c.asked);
        // Compares two truth values: the old text must still be there exactly when the case did
        // not save.
        EXPECT_EQ(readFile(target) == "old contents", !c.saved);
        EXPECT_EQ(d.modified(), !c.saved);
    }

    // Save of a document whose file is in the Template folder warns first.
    DocumentData d(g.reference());
    // Setting the path directly makes this the document's own file, so save shows no dialog and
    // asks no overwrite question, just the template one.
    d.documentPath = target;
    d.markModified();
    FakeDocumentHost host;
    host.answers = {false};
    DocumentFileCommands commands(d, host, g.session());
    // The last case above saved into this file, so its old text has to be put back before checking
    // that No writes nothing.
    writeFile(target, "old contents");
    EXPECT_FALSE(commands.save());
    EXPECT_EQ(host.questions, std::vector<std::string>{"Template directory"});
    EXPECT_EQ(readFile(target), "old contents");
    EXPECT_TRUE(d.modified());
}

TEST(DocumentCommands, AFailedSaveKeepsTheDocumentAndCloseStillAsks) {
    TempDir dir;
    const std::string locked = unwritableFolder(dir);
    DocumentData d;
    populateDocument(d);
    d.markModified();
    // This file is never created. The path serves as a marker: saveAs may switch to the new path
    // only after the write succeeded.
    d.documentPath = dir.file("kept.tvr");
    FakeDocumentHost host;
    host.dialogAnswer = chosen(locked + "/doc.tvr");
    DocumentFileCommands commands(d, host);

    EXPECT_FALSE(commands.saveAs());
    EXPECT_EQ(host.lastMessage(), "Can't save file");
    EXPECT_EQ(host.messages.back().title, "Error");
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(d.documentPath, dir.file("kept.tvr"));
    EXPECT_FALSE(fileExists(locked + "/doc.tvr"));

    // Now the unwritable path is the document's own, so save fails without going through a dialog.
    d.documentPath = locked + "/doc.tvr";
    host.messages.clear();
    EXPECT_FALSE(commands.save());
    EXPECT_EQ(host.lastMessage(), "Can't save file");
    EXPECT_TRUE(d.modified());

    // Close asks, the save fails again, and the window stays with its document.
    host.questions.clear();
    host.title = "doc";
    // No answer is queued, and the fake's default counts as Yes here. Close therefore tries to
    // save, and its result depends on that save.
    EXPECT_FALSE(commands.close());
    EXPECT_EQ(host.questions, std::vector<std::string>{"Save document"});
    EXPECT_EQ(host.windowCloses, 0);
    EXPECT_TRUE(d.modified());

    // Answering No closes it.
    host.answers = {false};
    EXPECT_TRUE(commands.close());
    EXPECT_EQ(host.windowCloses, 1);
    EXPECT_EQ(host.statusClears, 1);
    ::chmod(dir.file("locked").c_str(), 0755);
}

TEST(DocumentCommands, CloseWithAnOpenDialogIsRefused) {
    DocumentData d;
    FakeDocumentHost host;
    DocumentFileCommands commands(d, host);
    // A single nonzero flag is enough to refuse the close, and the refusal comes before any
    // question about saving.
    d.openDialogFlags.measurement[2] = 1;
    EXPECT_FALSE(commands.close());
    EXPECT_EQ(host.lastMessage(), "Please close all dialogs.");
    EXPECT_EQ(host.messages.back().title, "Warning");
    EXPECT_EQ(host.windowCloses, 0);

    d.openDialogFlags.measurement[2] = 0;
    EXPECT_TRUE(commands.close());  // not modified: no question
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(host.windowCloses, 1);
    EXPECT_TRUE(commands.canClose());
    EXPECT_FALSE(commands.canSave());
    EXPECT_FALSE(commands.canExport());
}

TEST(DocumentCommands, OpenFailuresAreReportedAndLeaveTheDocument) {
    TempDir dir;
    writeFile(dir.file("notes.tvr"), "just some text\n");

    // A file that cannot be opened: empty viewer, message, off the recent
    // list, and the window closes.
    {
        DocumentData d;
        FakeDocumentHost host;
        // The missing file is put on the recent list first, so that its removal can be seen.
        host.recentFiles = {dir.file("gone.tvr")};
        DocumentFileCommands commands(d, host);
        EXPECT_FALSE(commands.openDocument(dir.file("gone.tvr")));
        EXPECT_EQ(host.emptyViewersCreated, 1);
        EXPECT_EQ(host.lastMessage(), "Can't open file " + dir.file("gone.tvr"));
        EXPECT_TRUE(host.recentFiles.empty());
        EXPECT_EQ(host.windowCloses, 1);
    }
    // A foreign file: reported, nothing changed, and the window made for
    // it closes.
    {
        DocumentData d;
        populateDocument(d);
        // The document is filled and its bytes are kept, so a reader that changed anything before
        // rejecting the file would show up in the comparison below.
        const std::vector<uint8_t> before = storeToBytes(d);
        FakeDocumentHost host;
        DocumentFileCommands commands(d, host);
        EXPECT_FALSE(commands.openDocument(dir.file("notes.tvr")));
        EXPECT_EQ(host.lastMessage(), dir.file("notes.tvr") + ":\nUnknown file");
        EXPECT_EQ(host.messages.back().title, "Error");
        EXPECT_EQ(host.windowCloses, 1);
        EXPECT_TRUE(d.documentPath.empty());
        EXPECT_EQ(storeToBytes(d), before);
    }
    // A snapshot that is damaged leaves the window as it is.
    {
        DocumentData d;
        // This flag is the difference from the case above: the same file gives the same message,
        // but the window is not closed.
        d.loading = 1;
        FakeDocumentHost host;
        DocumentFileCommands commands(d, host);
        EXPECT_FALSE(commands.openDocument(dir.file("notes.tvr")));
        EXPECT_EQ(host.lastMessage(), dir.file("notes.tvr") + ":\nUnknown file");
        EXPECT_EQ(host.windowCloses, 0);
    }
}

TEST(DocumentCommands, ImportIsDispatchedByTheFileName) {
    struct Case {
        const char* name;
        std::optional<StructureType> type;
    };
    // The cases pin the matching rules. Letter case is ignored, and the last extension counts, so
    // x.pdb.bak is unknown and pdb.xyzc is Xyzc. POSCAR files are known by their base name, with
    // or without an extension, and a dot in a folder name such as run.1 does not matter.
    const Case cases[] = {
        {"POSCAR", StructureType::Poscar},      {"poscar.vasp", StructureType::Poscar},
        {"/data/run.1/POSCAR", StructureType::Poscar}, {"x.PDB", StructureType::Pdb},
        {"data.PDB", StructureType::Pdb},       {"a.cif", StructureType::Cif},
        {"a.Xyz", StructureType::Xyz},          {"a.xtl", StructureType::Xtl},
        {"a.mop", StructureType::Mopac},        {"a.xyzc", StructureType::Xyzc},
        {"pdb.xyzc", StructureType::Xyzc},      {"data.txt", std::nullopt},
        {"README", std::nullopt},               {"x.pdb.bak", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(importTypeForPath(c.name), c.type) << c.name;

    TempDir dir;
    writeFile(dir.file("data.txt"), "1 2 3\n");
    writeFile(dir.file("x.PDB"), "END\n");
    DocumentData d;
    FakeDocumentHost host;
    DocumentFileCommands commands(d, host);
    EXPECT_FALSE(commands.importFile(dir.file("data.txt")));
    EXPECT_EQ(host.lastMessage(), dir.file("data.txt") + ":\nUnknown file extension");
    EXPECT_EQ(host.messages.back().title, "Error");

    host.messages.clear();
    EXPECT_FALSE(commands.importFile(dir.file("missing.pdb")));  // cannot be opened: no message
    EXPECT_TRUE(host.messages.empty());

    // The PDB file reaches the PDB entry of the table.
    commands.importFile(dir.file("x.PDB"));
    // The import's result is not checked, as it depends on whether this build has a PDB reader.
    // What matters is that the upper-case extension was recognised.
    EXPECT_EQ(host.lastMessage().find("Unknown file extension"), std::string::npos);
    if (structureFormat(StructureType::Pdb).reader == nullptr) {
        EXPECT_EQ(host.lastMessage(), "PDB import is not available in this build");
    }
}

TEST(DocumentCommands, ExportWritesTheTagSideFileAndAddsTheExtension) {
    TempDir dir;
    TestSession g(std::string(PROGRAM_DIR) + "/");  // the CIF writer reads its symmetry file
    DocumentData d(g.reference());
    populateDocument(d);  // atom 3 carries TAG_INTERFACE_1
    d.atomTags[5] = TAG_INTERFACE_2;
    // A surface tag is not an interface tag, so atom 6 must come out as 0 in the side file.
    d.atomTags[6] = TAG_SURFACE;
    FakeDocumentHost host;
    DocumentFileCommands commands(d, host, g.session());
    // The type is shared by all command objects. Starting from 0 makes the first dialog propose
    // *.pdb whatever ran before.
    DocumentFileCommands::setLastExportType(0);

    host.dialogAnswer = chosen(dir.file("model"), int(StructureType::Cif));
    commands.exportCommand();
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_EQ(host.dialogs[0].title, "Export file");
    EXPECT_EQ(host.dialogs[0].fileName, "*.pdb");
    EXPECT_EQ(host.dialogs[0].currentPattern, 0);
    EXPECT_EQ(host.dialogs[0].patterns,
              "PDB Files (*.pdb)\nCIF Files (*.cif)\nXTL Files (*.xtl)\nXYZ Files (*.xyz)\nMopac Files (*.mop)\n"
              "POSCAR Files (poscar.*)\nXYZC Files (*.xyzc)");
    // The chosen pattern index doubles as the structure type: CIF is the second line of the list,
    // hence 1.
    EXPECT_EQ(DocumentFileCommands::lastExportType(), 1);
    // Export keeps a folder of its own, apart from the frames' and imports'.
    EXPECT_EQ(g.session()->exportFolder, dir.path());
    EXPECT_EQ(g.session()->importFolder, "");
    // One line per atom in index order, 1 for an interface tag and 0 otherwise: atoms 3 and 5 give
    // the two ones among seven lines. The side file is expected even in a build without a CIF
    // writer.
    EXPECT_EQ(readFile(dir.file("model.tag")), "0\n0\n0\n1\n0\n1\n0\n");
    if (structureFormat(StructureType::Cif).writer != nullptr) {
        EXPECT_TRUE(fileExists(dir.file("model.cif")));
    } else {
        EXPECT_EQ(host.lastMessage(), "CIF export is not available in this build");
    }

    // The next Export starts with the CIF pattern.
    host.dialogAnswer.accepted = false;
    // The dialog is cancelled, but the host still records how it was set up, which is all this
    // step needs.
    commands.exportCommand();
    EXPECT_EQ(host.dialogs.back().fileName, "*.cif");
    EXPECT_EQ(host.dialogs.back().currentPattern, 1);

    host.messages.clear();
    // The seven patterns have the indices 0 to 6, so 7 is the first value past them.
    EXPECT_FALSE(commands.exportFile(dir.file("x.dat"), 7));
    EXPECT_EQ(host.lastMessage(), "Unknown extension");

    // Without interface marks no side file.
    d.interfaceLabels = 0;
    commands.exportFile(dir.file("plain.xyz"), int(StructureType::Xyz));
    EXPECT_FALSE(fileExists(dir.file("plain.tag")));
    DocumentFileCommands::setLastExportType(0);
}

TEST(DocumentCommands, ExportAsksBeforeReplacingTheFileItWouldWrite) {
    TempDir dir;
    writeFile(dir.file("model.cif"), "keep");
    DocumentData d;
    populateDocument(d);
    FakeDocumentHost host;
    host.answers = {false};
    // The chosen path has no extension and no file of that name exists. The question can come up
    // only if .cif is added before the check for an existing file.
    host.dialogAnswer = chosen(dir.file("model"), int(StructureType::Cif));
    DocumentFileCommands commands(d, host);
    commands.exportCommand();
    EXPECT_EQ(host.questions, std::vector<std::string>{"Overwrite file"});
    EXPECT_EQ(readFile(dir.file("model.cif")), "keep");
    // The populated document carries an interface tag and would get a side file, so its absence
    // shows that the question comes before both writes.
    EXPECT_FALSE(fileExists(dir.file("model.tag")));
    DocumentFileCommands::setLastExportType(0);
}
