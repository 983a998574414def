// Document windows seen from the main window: New, Open, recent files,
// Import, the documents of the command line, routing of document and view
// commands to the active document, and Exit with documents open.
#include <fx.h>
#include <fxkeys.h>
#include <fx3d.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <string>
#include <vector>

#include "shell/gui/app_state.h"
#include "shell/gui/gl_child.h"
#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "formats/document_format.h"
#include "formats/document_lock.h"
#include "formats/structure_formats.h"
#include "platform/gui/file_chooser_dialog.h"
#include "platform/gui/modal_dialog.h"
#include "document/gui/command_ids.h"
#include "shell_fixture.h"
#include "support/fox_harness.h"
#include "support/test_support.h"
#include "tasks/gui/run_dialog.h"

using namespace FX;
using shelltest::ShellTest;
using testsupport::TempDir;

namespace {

// A small document file: silicon in the diamond structure, 8 atoms.
void writeSilicon(const std::string& path) {
    DocumentData d;
    d.numTypes = 1;
    d.typeNames[0] = "Si";
    d.typeRadii[0] = 0.6;
    d.typeColors[0] = makeColor(240, 200, 160);
    d.typeMasses[0] = 28.0855;
    d.cellA = d.cellB = d.cellC = 5.431;
    d.cellVectorsFromParameters();
    const double fractions[8][3] = {{0, 0, 0},          {0, 0.5, 0.5},     {0.5, 0, 0.5},     {0.5, 0.5, 0},
                                    {0.25, 0.25, 0.25}, {0.25, 0.75, 0.75}, {0.75, 0.25, 0.75}, {0.75, 0.75, 0.25}};
    for (int i = 0; i < 8; ++i) {
        Vec3 r = d.fractionalToCartesian(fractions[i][0], fractions[i][1], fractions[i][2]);
        d.setAtom(uint32_t(i), r[0], r[1], r[2], 1, 0, 0);
    }
    d.atomCount = 8;
    ASSERT_TRUE(writeDocumentFile(path, d, DocumentView{}));
}

std::string title(FXMDIChild* child) { return child->getTitle().text(); }

class Documents : public ShellTest {
protected:
    // Restarts the main window as the program does with these arguments.
    void startWith(const std::vector<std::string>& arguments) {
        delete window;
        window = nullptr;
        testsupport::processEvents();
        appState->session.argumentCount = int(arguments.size());
        for (size_t i = 0; i < arguments.size(); ++i) appState->session.commandLine[i] = arguments[i];
        openMainWindow();
    }

    TempDir dir;
};

TEST_F(Documents, NewTwiceGivesTwoUntitledWindowsTheSecondActive) {
    EXPECT_EQ(command(GLViewWindow::ID_NEW), 1);
    EXPECT_EQ(command(GLViewWindow::ID_NEW), 1);
    testsupport::processEvents();
    std::vector<GLChild*> docs = documents();
    ASSERT_EQ(docs.size(), 2u);
    for (GLChild* doc : docs) {
        EXPECT_EQ(title(doc), "Untitled");
        EXPECT_EQ(doc->getIcon(), window->getDocumentIcon());
        ASSERT_NE(doc->getViewer(), nullptr);
        EXPECT_TRUE(doc->shown());
        EXPECT_EQ(doc->doc.atomCount, 0);
    }
    EXPECT_EQ(activeDocument(), docs[1]);
    EXPECT_TRUE(messages.empty());
    // The active window fills the client; so does the other once chosen.
    EXPECT_TRUE(docs[1]->isMaximized());
    window->getMdiClient()->handle(nullptr, FXSEL(SEL_COMMAND, FXMDIClient::ID_MDI_1), nullptr);
    EXPECT_EQ(activeDocument(), docs[0]);
    EXPECT_TRUE(docs[0]->isMaximized());
}

TEST_F(Documents, CommandLineDocumentsOpenInOrderTheLastActive) {
    writeSilicon(dir.file("a.tvr"));
    writeSilicon(dir.file("b.tvr"));
    startWith({dir.file("a.tvr"), dir.file("b.tvr")});
    std::vector<GLChild*> docs = documents();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(title(docs[0]), "a");
    EXPECT_EQ(title(docs[1]), "b");
    EXPECT_EQ(activeDocument(), docs[1]);
    EXPECT_EQ(docs[1]->doc.atomCount, 8);
    EXPECT_EQ(docs[1]->doc.documentPath, dir.file("b.tvr"));
    EXPECT_TRUE(messages.empty());
    // Both opened files are remembered, the last first.
    EXPECT_EQ(std::string(window->getRecentFiles().getFile(1).text()), dir.file("b.tvr"));
    EXPECT_EQ(std::string(window->getRecentFiles().getFile(2).text()), dir.file("a.tvr"));
    // The status bar shows the active document.
    EXPECT_EQ(std::string(appState->atomCountField->getText().text()), "8");
}

TEST_F(Documents, AnUnreadableArgumentIsReportedAndOnlyItsWindowCloses) {
    writeSilicon(dir.file("a.tvr"));
    writeSilicon(dir.file("b.tvr"));
    const std::string missing = dir.file("missing.tvr");
    startWith({dir.file("a.tvr"), missing, dir.file("b.tvr")});
    std::vector<GLChild*> docs = documents();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(title(docs[0]), "a");
    EXPECT_EQ(title(docs[1]), "b");
    EXPECT_EQ(activeDocument(), docs[1]);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].text, "Can't open file " + missing);
}

TEST_F(Documents, OpenRemembersTheFolderAndTheFile) {
    writeSilicon(dir.file("quartz.tvr"));
    fileChoices.push_back({true, dir.file("quartz.tvr"), dir.path(), 0, {}});
    EXPECT_EQ(command(GLViewWindow::ID_OPEN), 1);
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(title(activeDocument()), "quartz");
    EXPECT_TRUE(activeDocument()->isMaximized());
    EXPECT_EQ(appState->session.documentFolder, dir.path());
    EXPECT_EQ(std::string(window->getRecentFiles().getFile(1).text()), dir.file("quartz.tvr"));

    command(GLViewWindow::ID_OPEN);  // cancelled
    ASSERT_EQ(fileDialogs.size(), 2u);
    EXPECT_EQ(fileDialogs[1].request.folder, dir.path());
}

TEST_F(Documents, AnOpenThatFailsLeavesNoWindowBehind) {
    toolkitBoxes = true;
    testsupport::writeFile(dir.file("notes.tvr"), "just some text\n");
    fileChoices.push_back({true, dir.file("notes.tvr"), dir.path(), 0, {}});
    command(GLViewWindow::ID_OPEN);
    testsupport::processEvents();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, dir.file("notes.tvr") + ":\nUnknown file");
    EXPECT_TRUE(documents().empty());
}

TEST_F(Documents, RecentFileEntriesOpenTheirDocument) {
    writeSilicon(dir.file("recent.tvr"));
    window->getRecentFiles().appendFile(dir.file("recent.tvr").c_str());
    // What the File menu's first entry does.
    window->getRecentFiles().handle(nullptr, FXSEL(SEL_COMMAND, FXRecentFiles::ID_FILE_1), nullptr);
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(title(activeDocument()), "recent");
    EXPECT_EQ(activeDocument()->doc.atomCount, 8);

    // A file that went away is reported and leaves the list.
    window->getRecentFiles().appendFile(dir.file("gone.tvr").c_str());
    command(GLViewWindow::ID_OPEN_RECENT, const_cast<char*>(dir.file("gone.tvr").c_str()));
    EXPECT_EQ(documents().size(), 1u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Can't open file " + dir.file("gone.tvr"));
    EXPECT_EQ(std::string(window->getRecentFiles().getFile(1).text()), dir.file("recent.tvr"));
}

TEST_F(Documents, OpenFileServesTheDatabaseWindow) {
    writeSilicon(dir.file("found.tvr"));
    window->openFile(dir.file("found.tvr").c_str());
    EXPECT_EQ(std::string(window->openedPath.text()), dir.file("found.tvr"));
    ASSERT_NE(activeDocument(), nullptr);
    EXPECT_EQ(title(activeDocument()), "found");
}

// Documents of the program folder are copies for the user: Save and Run ask
// for a file of the user's and never write beside the shipped ones.
TEST_F(Documents, DatabaseAndTemplateDocumentsAreUntitled) {
    const std::string folder = std::string(PROGRAM_DIR) + "/Template/database";
    auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    window->openTemplate((folder + "/NaCl.tvr").c_str());
    fileChoices.push_back({true, folder + "/Si.tvr", folder, 0, {}});
    command(GLViewWindow::ID_TEMPLATE);
    ASSERT_EQ(documents().size(), 2u);
    for (GLChild* child : documents()) {
        EXPECT_TRUE(child->doc.documentPath.empty());
        EXPECT_GT(child->doc.atomCount, 0);
    }
    EXPECT_EQ(title(documents()[0]), "NaCl");
    EXPECT_EQ(title(documents()[1]), "Si");
    EXPECT_EQ(window->getRecentFiles().getFile(1), FXString::null);

    // Save asks where to save; cancelled, nothing is written anywhere. Run
    // (its settings accepted) stops before asking: a database crystal comes
    // without a potential, and a job whose pairs were never set is refused.
    setModalDialogHandler([](FXDialogBox& dialog, FXuint) -> FXuint {
        dialog.handle(nullptr, FXSEL(SEL_COMMAND, FXDialogBox::ID_ACCEPT), nullptr);
        return 1;
    });
    const size_t asked = fileDialogs.size();
    documentCommand(DocumentCommand::ID_SAVE);
    ASSERT_EQ(fileDialogs.size(), asked + 1);
    EXPECT_EQ(fileDialogs[asked].request.title, "Save as");
    EXPECT_EQ(fileDialogs[asked].request.fileName, "Si.tvr");
    documentCommand(DocumentCommand::ID_RUN);
    EXPECT_EQ(fileDialogs.size(), asked + 1);
    EXPECT_EQ(listing(), before);
    EXPECT_TRUE(activeDocument()->doc.documentPath.empty());
    EXPECT_EQ(activeDocument()->doc.engineProcess.pid, 0);
}

// A template's copy is saved for the first time while the last document
// saved is another copy of the same template (HOME/Cu/Cu.tvr): Save never
// proposes that document's file or folder, but a new folder of its own
// beside it, gone again when the save is cancelled. Exit then names each
// document's file, the two windows being both called Cu.
TEST_F(Documents, ATemplatesFirstSaveProposesAFolderOfItsOwn) {
    const std::string templates = std::string(PROGRAM_DIR) + "/Template/database";
    fileChoices.push_back({true, templates + "/Cu.tvr", templates, 0, {}});
    command(GLViewWindow::ID_TEMPLATE);
    ASSERT_EQ(documents().size(), 1u);
    GLChild* first = activeDocument();
    first->doc.selectNone();
    first->doc.atomSelected[0] = 1;
    first->doc.selectedCount = 1;
    documentCommand(DocumentCommand::ID_DELETE_SELECTED);
    ASSERT_TRUE(first->doc.modified());
    const std::string home = shelltest::homeFolder();
    fileChoices.push_back({true, home + "/Cu/Cu.tvr", home + "/Cu", 0, {}});
    documentCommand(DocumentCommand::ID_SAVE);
    ASSERT_EQ(first->doc.documentPath, home + "/Cu/Cu.tvr");
    const std::string saved = testsupport::readFile(home + "/Cu/Cu.tvr");

    fileChoices.push_back({true, templates + "/Cu.tvr", templates, 0, {}});
    command(GLViewWindow::ID_TEMPLATE);
    ASSERT_EQ(documents().size(), 2u);
    GLChild* second = activeDocument();
    ASSERT_NE(second, first);
    second->doc.selectNone();
    second->doc.atomSelected[1] = 1;
    second->doc.selectedCount = 1;
    documentCommand(DocumentCommand::ID_DELETE_SELECTED);
    const size_t asked = fileDialogs.size();
    documentCommand(DocumentCommand::ID_SAVE);  // cancelled
    ASSERT_EQ(fileDialogs.size(), asked + 1);
    const FileDialogRequest& request = fileDialogs[asked].request;
    EXPECT_EQ(request.title, "Save as");
    EXPECT_EQ(request.folder, home + "/Cu-2");
    EXPECT_EQ(request.fileName, "Cu.tvr");
    EXPECT_FALSE(std::filesystem::exists(home + "/Cu-2"));
    EXPECT_EQ(testsupport::readFile(home + "/Cu/Cu.tvr"), saved);
    EXPECT_TRUE(second->doc.documentPath.empty());

    first->doc.markModified();
    messages.clear();
    setMessageHandler([&](const MessageRequest& request) {
        messages.push_back(request);
        return false;  // No: the changes are discarded
    });
    EXPECT_EQ(command(GLViewWindow::ID_EXIT), 1);
    window = nullptr;  // the toolkit deleted it
    std::vector<std::string> texts;
    for (const MessageRequest& m : messages) texts.push_back(m.text);
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Document Cu (" + home + "/Cu/Cu.tvr) was modified. Do you want to save changes?",
                         "Document Cu (not saved yet) was modified. Do you want to save changes?"}));
    std::filesystem::remove_all(home + "/Cu");
}

TEST_F(Documents, ImportRefusesFoldersAndUnknownTypesWithoutLeavingAWindow) {
    fileChoices.push_back({true, dir.path(), dir.path(), 0, {}});
    command(GLViewWindow::ID_IMPORT);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Can't open file: " + dir.path());

    testsupport::writeFile(dir.file("notes.txt"), "hello\n");
    fileChoices.push_back({true, dir.file("notes.txt"), dir.path(), 4, {}});
    command(GLViewWindow::ID_IMPORT);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].title, "Error");
    EXPECT_EQ(messages[1].text, dir.file("notes.txt") + ":\nUnknown file extension");
    // The choices of an accepted dialog are remembered even so.
    EXPECT_EQ(appState->session.importFilterIndex, 4);
    EXPECT_EQ(appState->session.importFolder, dir.path());
    EXPECT_TRUE(documents().empty());
}

// The error box of a failed import runs the toolkit's modal loop, whose GUI
// update reaches the new document window before it has been realised.
TEST_F(Documents, AFailedImportThroughTheMenuShowsItsErrorAndLeavesTheOtherDocuments) {
    toolkitBoxes = true;
    command(GLViewWindow::ID_NEW);  // a document the failure must not take along
    FXMenuCommand* import = nullptr;
    for (FXWindow* w = window->getMenuPane(0)->getFirst(); w != nullptr; w = w->getNext())
        if (w->isMemberOf(FXMETACLASS(FXMenuCommand)) && w->getSelector() == GLViewWindow::ID_IMPORT)
            import = static_cast<FXMenuCommand*>(w);
    ASSERT_NE(import, nullptr);
    std::string noise;
    for (int i = 0; i < 600; ++i) noise.push_back(char((i * 131 + 7) & 0xff));
    // The box names the file, and the line and symbol where there are such.
    struct Failed {
        const char* name;
        std::string bytes;
        std::string reason;  // "" where the reader's own words are not the point
    };
    const Failed files[] = {
        {"unknown.xyz", "2\nbad element\nQq 0 0 0\nSi 1 1 1\n", "Invalid atomic symbol \"Qq\" in line 3"},
        {"bad.pdb", "REMARK made by hand\nATOM        Zz                   0.000   0.000   0.000\n",
         "Invalid atomic symbol \"Zz\" in line 2"},
        {"noise.cif", noise, ""},
        {"nogroup.cif", "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n"
                        "_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
                        "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nSi1 Si 0 0 0\n", ""},
        {"notes.txt", "hello\n", "Unknown file extension"},
    };
    for (const auto& [name, bytes, reason] : files) {
        testsupport::writeFile(dir.file(name), bytes);
        fileChoices.push_back({true, dir.file(name), dir.path(), 0, {}});
        messages.clear();
        import->handle(import, FXSEL(SEL_COMMAND, FXWindow::ID_ACCEL), nullptr);
        testsupport::processEvents();
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_EQ(messages[0].title, "Error") << name;
        EXPECT_EQ(messages[0].text.rfind(dir.file(name) + ":\n", 0), 0u) << messages[0].text;
        if (!reason.empty()) EXPECT_EQ(messages[0].text, dir.file(name) + ":\n" + reason);
        ASSERT_EQ(documents().size(), 1u) << name;
        EXPECT_EQ(title(documents()[0]), "Untitled");
    }
    EXPECT_EQ(fileDialogs.size(), 5u);
}

TEST_F(Documents, ImportOfAStructureFileGivesAWindowWithoutIcon) {
    if (structureFormat(StructureType::Xyz).reader == nullptr) GTEST_SKIP() << "no XYZ reader in this build";
    testsupport::writeFile(dir.file("water.xyz"), "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n");
    fileChoices.push_back({true, dir.file("water.xyz"), dir.path(), 4, {}});
    command(GLViewWindow::ID_IMPORT);
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(title(activeDocument()), "water");
    EXPECT_EQ(activeDocument()->getIcon(), nullptr);
    EXPECT_EQ(activeDocument()->doc.atomCount, 3);
    // "Show bonds" and "Auto rebuild" are on: the two O-H bonds are shown at once.
    EXPECT_EQ(activeDocument()->doc.bondCount, 2);
    EXPECT_EQ(activeDocument()->bondBatch->bonds.size(), 2u);
    // Imports are not remembered as recent documents.
    EXPECT_EQ(window->getRecentFiles().getFile(1), FXString::null);
}

TEST_F(Documents, DocumentCommandsReachTheActiveDocumentOnly) {
    writeSilicon(dir.file("a.tvr"));
    writeSilicon(dir.file("b.tvr"));
    startWith({dir.file("a.tvr"), dir.file("b.tvr")});
    // Save As asks for a file named after the document it runs on.
    documentCommand(DocumentCommand::ID_SAVE_AS);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].request.fileName, "b.tvr");
    EXPECT_EQ(fileDialogs[0].mode, FileDialogMode::Save);

    // Choosing the first window in the Windows menu makes it the target.
    window->getMdiClient()->handle(nullptr, FXSEL(SEL_COMMAND, FXMDIClient::ID_MDI_1), nullptr);
    EXPECT_EQ(title(activeDocument()), "a");
    documentCommand(DocumentCommand::ID_SAVE_AS);
    ASSERT_EQ(fileDialogs.size(), 2u);
    EXPECT_EQ(fileDialogs[1].request.fileName, "a.tvr");

    // Close closes the active one only.
    documentCommand(DocumentCommand::ID_CLOSE);
    std::vector<GLChild*> docs = documents();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(title(docs[0]), "b");
    EXPECT_EQ(activeDocument(), docs[0]);
}

TEST_F(Documents, MenuItemsFollowTheActiveDocument) {
    auto item = [this](int menu, FXuint id) -> FXWindow* {
        for (FXWindow* w = window->getMenuPane(menu)->getFirst(); w != nullptr; w = w->getNext())
            if (w->getSelector() == id && w->getTarget() == window->getMdiClient()) return w;
        ADD_FAILURE() << "no item " << id;
        return window;
    };
    FXWindow* save = item(0, DocumentCommand::ID_SAVE);
    FXWindow* close = item(0, DocumentCommand::ID_CLOSE);
    FXWindow* undo = item(1, DocumentCommand::ID_UNDO);
    FXWindow* front = item(2, FXGLViewer::ID_FRONT);
    FXWindow* selectAll = item(6, DocumentCommand::ID_SELECT_ALL);

    command(GLViewWindow::ID_NEW);  // no atoms
    EXPECT_FALSE(enabledAfterUpdate(save));
    EXPECT_TRUE(enabledAfterUpdate(close));
    EXPECT_FALSE(enabledAfterUpdate(undo));
    EXPECT_TRUE(enabledAfterUpdate(front));  // the viewer answers
    EXPECT_FALSE(enabledAfterUpdate(selectAll));  // nobody handles it yet

    writeSilicon(dir.file("si.tvr"));
    window->openFile(dir.file("si.tvr").c_str());
    EXPECT_TRUE(enabledAfterUpdate(save));
}

TEST_F(Documents, ViewCommandsReachTheActiveDocumentsViewer) {
    command(GLViewWindow::ID_NEW);
    command(GLViewWindow::ID_NEW);
    std::vector<GLChild*> docs = documents();
    ASSERT_EQ(docs.size(), 2u);
    const FXuint before = docs[0]->getViewer()->getProjection();
    for (FXuint id : {FXuint(FXGLViewer::ID_PERSPECTIVE), FXuint(FXGLViewer::ID_PARALLEL)}) {
        EXPECT_EQ(documentCommand(id), 1);
        EXPECT_EQ(docs[1]->getViewer()->getProjection(),
                  id == FXGLViewer::ID_PERSPECTIVE ? FXuint(FXGLViewer::PERSPECTIVE) : FXuint(FXGLViewer::PARALLEL));
        EXPECT_EQ(docs[0]->getViewer()->getProjection(), before);
    }
}

TEST_F(Documents, ExitAsksEveryModifiedDocumentAfterWritingTheSettings) {
    writeSilicon(dir.file("a.tvr"));
    writeSilicon(dir.file("b.tvr"));
    startWith({dir.file("a.tvr"), dir.file("b.tvr")});
    for (GLChild* doc : documents()) doc->doc.markModified();
    appState->session.imageFolder = "/data/pictures";
    std::vector<std::string> imageFolderSeen;
    setMessageHandler([&](const MessageRequest& request) {
        messages.push_back(request);
        imageFolderSeen.push_back(shelltest::application().reg().readStringEntry("ImagePath", "Path", "?"));
        return false;  // No: the changes are discarded
    });

    EXPECT_EQ(command(GLViewWindow::ID_EXIT), 1);
    window = nullptr;  // the toolkit deleted it
    ASSERT_EQ(messages.size(), 2u);
    for (const MessageRequest& m : messages) {
        EXPECT_EQ(m.title, "Save document");
        EXPECT_TRUE(m.yesNo);
        EXPECT_TRUE(m.cancel);
        EXPECT_EQ(m.icon, MessageIcon::Question);
    }
    EXPECT_EQ(messages[0].text, "Document a (" + dir.file("a.tvr") + ") was modified. Do you want to save changes?");
    EXPECT_EQ(messages[1].text, "Document b (" + dir.file("b.tvr") + ") was modified. Do you want to save changes?");
    EXPECT_EQ(imageFolderSeen, (std::vector<std::string>{"/data/pictures", "/data/pictures"}));
}

// A mistaken Close or Exit is cancelled: every document stays as it was and
// Exit asks no further document.
TEST_F(Documents, CloseAndExitCanBeCancelled) {
    writeSilicon(dir.file("a.tvr"));
    writeSilicon(dir.file("b.tvr"));
    startWith({dir.file("a.tvr"), dir.file("b.tvr")});
    for (GLChild* doc : documents()) doc->doc.markModified();
    setMessageHandler([&](const MessageRequest& request) -> MessageReply {
        messages.push_back(request);
        return MessageReply::Cancel;
    });

    documentCommand(DocumentCommand::ID_CLOSE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].cancel);
    EXPECT_EQ(messages[0].text, "Document b (" + dir.file("b.tvr") + ") was modified. Do you want to save changes?");
    ASSERT_EQ(documents().size(), 2u);
    EXPECT_EQ(title(activeDocument()), "b");

    EXPECT_EQ(command(GLViewWindow::ID_EXIT), 1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].title, "Save document");
    EXPECT_TRUE(window->shown());
    ASSERT_EQ(documents().size(), 2u);
    for (GLChild* doc : documents()) EXPECT_TRUE(doc->doc.modified());
    EXPECT_EQ(testsupport::readFile(dir.file("a.tvr")), testsupport::readFile(dir.file("b.tvr")));
}

TEST_F(Documents, RecentFilesSurviveARestart) {
    writeSilicon(dir.file("kept.tvr"));
    window->openFile(dir.file("kept.tvr").c_str());
    EXPECT_EQ(command(GLViewWindow::ID_EXIT), 1);
    window = nullptr;
    FXRegistry stored("Tavrel", "Ormikon");
    stored.read();
    EXPECT_EQ(std::string(stored.readStringEntry("Recent Files", "FILE1", "")), dir.file("kept.tvr"));
}

TEST_F(Documents, ExitWithADialogOpenWarnsAndStillEnds) {
    command(GLViewWindow::ID_NEW);
    activeDocument()->doc.markModified();
    activeDocument()->doc.openDialogFlags.display = 1;
    EXPECT_EQ(command(GLViewWindow::ID_EXIT), 1);
    window = nullptr;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Warning");
    EXPECT_EQ(messages[0].text, "Please close all dialogs.");
}

}  // namespace

namespace {

// A document opened at start-up is drawn once, at the size it is shown in
// (a large structure takes a while to draw), and that frame is what the
// window shows, not a black view.
TEST_F(Documents, AnOpenedDocumentIsDrawnOnceAndShown) {
    writeSilicon(dir.file("a.tvr"));
    startWith({dir.file("a.tvr")});
    testsupport::processEvents();
    ASSERT_EQ(documents().size(), 1u);
    SceneViewer* viewer = documents()[0]->getViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_GT(viewer->getWidth(), 400);  // maximised in the main window
    EXPECT_EQ(viewer->paintCount(), 1u);

    // The window's pixels as the X server holds them, and the frame GL draws.
    const FXint w = viewer->getWidth(), h = viewer->getHeight();
    FXImage shown(viewer->getApp(), nullptr, IMAGE_KEEP, w, h);
    shown.create();
    {
        FXDCWindow dc(&shown);
        dc.drawArea(viewer, 0, 0, w, h, 0, 0);
    }
    shown.restore();
    std::vector<FXColor> drawn;
    FXint dw = 0, dh = 0;
    ASSERT_TRUE(viewer->captureFrame(drawn, dw, dh));
    ASSERT_EQ(dw, w);
    ASSERT_EQ(dh, h);
    size_t same = 0;
    for (FXint y = 0; y < h; ++y)
        for (FXint x = 0; x < w; ++x) same += (shown.getPixel(x, y) & 0xFFFFFF) == (drawn[size_t(y) * w + x] & 0xFFFFFF);
    EXPECT_GT(double(same), 0.95 * w * h);
}

// While a document opens, the status line says so instead of "Ready.".
TEST_F(Documents, TheStatusLineSaysWhatRunsWhileADocumentOpens) {
    const std::string missing = dir.file("missing.tvr");
    auto status = [&] { return std::string(window->getStatusBar()->getStatusLine()->getNormalText().text()); };
    std::string during;
    setMessageHandler([&](const MessageRequest& request) -> MessageReply {
        messages.push_back(request);
        during = status();
        return true;
    });
    window->openFile(missing.c_str());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(during, "Opening " + missing + "...");
    testsupport::processEvents();
    EXPECT_EQ(status(), "Ready.");
}

// The view's tool tips and picks draw the scene in selection mode; that must
// work with atoms in two documents at once.
TEST_F(Documents, PickingInAViewWithAtomsWorks) {
    writeSilicon(dir.file("a.tvr"));
    writeSilicon(dir.file("b.tvr"));
    startWith({dir.file("a.tvr"), dir.file("b.tvr")});
    for (GLChild* doc : documents()) {
        SceneViewer* viewer = doc->getViewer();
        ASSERT_NE(viewer, nullptr);
        for (FXint x = 0; x < viewer->getWidth(); x += viewer->getWidth() / 8 + 1)
            for (FXint y = 0; y < viewer->getHeight(); y += viewer->getHeight() / 8 + 1) viewer->pick(x, y);
    }
    testsupport::processEvents();
    EXPECT_EQ(documents().size(), 2u);
}

}  // namespace

namespace {

// The user answers Yes but the file can no longer be written (its folder is
// gone): the workbench stays open with the document, which would otherwise
// be lost with the main window.
TEST_F(Documents, ExitStopsWhenAWantedSaveFails) {
    const std::string folder = dir.file("gone");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    writeSilicon(folder + "/a.tvr");
    writeSilicon(dir.file("b.tvr"));
    startWith({folder + "/a.tvr", dir.file("b.tvr")});
    for (GLChild* doc : documents()) doc->doc.markModified();
    // The folder goes with all it holds (the lock of the open document too).
    std::filesystem::remove_all(folder);
    ASSERT_FALSE(std::filesystem::exists(folder));
    setMessageHandler([&](const MessageRequest& request) {
        messages.push_back(request);
        return true;  // Yes: keep the changes
    });

    EXPECT_EQ(command(GLViewWindow::ID_EXIT), 1);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(title(documents()[0]), "a");
    EXPECT_TRUE(documents()[0]->doc.modified());
    // b was saved and closed; a's failure was reported.
    bool reported = false;
    for (const MessageRequest& m : messages) reported = reported || m.icon == MessageIcon::Error;
    EXPECT_TRUE(reported);
}

}  // namespace

namespace {

namespace doccmd = DocumentCommand;

TEST_F(Documents, FileDialogsStartWhereTheUserWorks) {
    // The first Save As of an untitled document and of a database entry: a
    // new folder of its own in the home folder, never the program's
    // templates.
    command(GLViewWindow::ID_NEW);
    documentCommand(doccmd::ID_SAVE_AS);
    window->openFile((std::string(PROGRAM_DIR) + "/Template/database/NaCl.tvr").c_str());
    testsupport::processEvents();
    documentCommand(doccmd::ID_SAVE_AS);
    ASSERT_EQ(fileDialogs.size(), 2u);
    EXPECT_EQ(fileDialogs[0].request.folder, shelltest::homeFolder() + "/Untitled");
    EXPECT_EQ(fileDialogs[1].request.folder, shelltest::homeFolder() + "/NaCl");

    // A job's document: its frames are chosen in its snapshots, its
    // structure is exported beside it, also after frames were chosen.
    writeSilicon(dir.file("silicon.tvr"));
    std::filesystem::create_directory(dir.file("pdb_v"));
    window->openFile(dir.file("silicon.tvr").c_str());
    testsupport::processEvents();
    FileDialogAnswer frames;
    frames.accepted = true;
    frames.path = dir.file("pdb_v/00000000.pdb");
    frames.paths = {frames.path};
    frames.folder = dir.file("pdb_v");
    testsupport::writeFile(frames.path, "ATOM      Si                   0.000   0.000   0.000\n");
    fileChoices.push_back(frames);
    documentCommand(doccmd::ID_ANIMATION_OPEN_FILES);
    documentCommand(doccmd::ID_EXPORT);
    ASSERT_EQ(fileDialogs.size(), 4u);
    EXPECT_EQ(fileDialogs[2].request.folder, dir.file("pdb_v"));
    EXPECT_EQ(fileDialogs[3].request.folder, dir.path());
}

TEST_F(Documents, FileDialogsFollowTheUserAndSaveAsIsRemembered) {
    // At the first start Import passes over the program folder for home;
    // afterwards it starts where the last import came from.
    command(GLViewWindow::ID_IMPORT);
    testsupport::writeFile(dir.file("water.xyz"), "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n");
    fileChoices.push_back({true, dir.file("water.xyz"), dir.path(), 4, {}});
    command(GLViewWindow::ID_IMPORT);
    command(GLViewWindow::ID_IMPORT);
    ASSERT_EQ(fileDialogs.size(), 3u);
    EXPECT_EQ(fileDialogs[0].request.folder, shelltest::homeFolder());
    EXPECT_EQ(fileDialogs[2].request.folder, dir.path());

    // Save As to a path typed while the dialog showed another folder: Open
    // starts in the folder of the file saved, which heads the recent files.
    std::filesystem::create_directory(dir.file("mine"));
    command(GLViewWindow::ID_NEW);
    activeDocument()->doc.markModified();
    fileChoices.push_back({true, dir.file("mine/model.tvr"), dir.path(), 0, {}});
    documentCommand(DocumentCommand::ID_SAVE_AS);
    EXPECT_TRUE(testsupport::fileExists(dir.file("mine/model.tvr")));
    EXPECT_EQ(std::string(window->getRecentFiles().getFile(1).text()), dir.file("mine/model.tvr"));
    command(GLViewWindow::ID_OPEN);
    ASSERT_EQ(fileDialogs.size(), 5u);
    EXPECT_EQ(fileDialogs[4].request.folder, dir.file("mine"));
}

// A new or imported document starts with the time settings of the last run
// the user confirmed, not with the built-in ones.
TEST_F(Documents, NewDocumentsTakeTheTimeSettingsOfTheLastRun) {
    command(GLViewWindow::ID_NEW);
    const DocumentData& first = activeDocument()->doc;
    // The first run of a session: 1 fs × 1000 steps.
    EXPECT_EQ(first.timeFemtoseconds, 1);
    EXPECT_EQ(first.timeStep, 1);
    EXPECT_EQ(first.stepCount, 1000);
    setModalDialogHandler([](FXDialogBox& dialog, FXuint) -> FXuint {
        RunDialog& run = dynamic_cast<RunDialog&>(dialog);
        run.create();
        run.handle(nullptr, FXSEL(SEL_COMMAND, RunDialog::ID_FEMTOSECONDS), nullptr);
        run.timeStep->setText("2");
        run.stepCount->setText("5000");
        return 1;
    });
    documentCommand(DocumentCommand::ID_RUN);  // its Save As is cancelled
    setModalDialogHandler([](FXDialogBox&, FXuint) -> FXuint { return 0; });

    command(GLViewWindow::ID_NEW);
    testsupport::writeFile(dir.file("water.xyz"), "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n");
    fileChoices.push_back({true, dir.file("water.xyz"), dir.path(), 4, {}});
    command(GLViewWindow::ID_IMPORT);
    ASSERT_EQ(documents().size(), 3u);
    for (size_t k : {size_t(1), size_t(2)}) {
        const DocumentData& d = documents()[k]->doc;
        EXPECT_EQ(d.timeReduced, 0) << k;
        EXPECT_EQ(d.timeFemtoseconds, 1) << k;
        EXPECT_EQ(d.timeStep, 2) << k;
        EXPECT_EQ(d.stepCount, 5000) << k;
    }
}

// A pattern wider than its field shows its start, its name, also after the
// user chose it again from the list.
TEST_F(Documents, TheFileDialogShowsTheNameOfALongPattern) {
    FileChooserDialog dialog(window, "Open file", 500, 300);
    dialog.setPatternList(
        "All Supported Files (*.pdb,*.cif,*.xtl,*.xyz,*.mop,POSCAR.*,*.xyzc,*.some,*.more,*.patterns)\n"
        "PDB Files (*.pdb)");
    dialog.setCurrentPattern(0);
    dialog.showPatternStart();
    dialog.create();
    dialog.show(PLACEMENT_SCREEN);
    testsupport::processEvents();
    FXComboBox* box = dialog.patternBox();
    ASSERT_NE(box, nullptr);
    FXTextField* field = nullptr;
    for (FXWindow* w = box->getFirst(); w != nullptr; w = w->getNext())
        if (w->isMemberOf(FXMETACLASS(FXTextField))) field = static_cast<FXTextField*>(w);
    ASSERT_NE(field, nullptr);
    ASSERT_FALSE(field->isPosVisible(field->getText().length()));  // wider than the field
    EXPECT_TRUE(field->isPosVisible(0));
    box->setCurrentItem(1);
    box->setCurrentItem(0);
    box->getTarget()->handle(box, FXSEL(SEL_COMMAND, box->getSelector()), (void*)box->getText().text());
    testsupport::processEvents();
    EXPECT_EQ(dialog.getCurrentPattern(), 0);
    EXPECT_TRUE(field->isPosVisible(0));
    dialog.hide();
}

TEST_F(Documents, AFolderTypedIntoTheFileDialogIsEnteredOnReturn) {
    std::filesystem::create_directories(dir.file("frames/run 1"));
    for (FXuint mode : {FXuint(SELECTFILE_MULTIPLE), FXuint(SELECTFILE_ANY)}) {
        FileChooserDialog dialog(window, "Open files", 500, 300);
        dialog.setSelectMode(mode);
        dialog.setDirectory(dir.path().c_str());
        dialog.create();
        FXTextField* name = dialog.nameField();
        ASSERT_NE(name, nullptr);
        auto enter = [&](const char* text) {
            name->setText(text);
            FXEvent event{};
            event.type = SEL_KEYPRESS;
            event.code = KEY_Return;
            event.state = 0;
            event.text = "\r";
            name->handle(name, FXSEL(SEL_KEYPRESS, 0), &event);
        };
        enter(dir.file("frames").c_str());  // absolute
        EXPECT_EQ(std::string(dialog.getDirectory().text()), dir.file("frames")) << mode;
        EXPECT_EQ(std::string(name->getText().text()), "");
        enter("run 1");  // relative to the folder shown
        EXPECT_EQ(std::string(dialog.getDirectory().text()), dir.file("frames/run 1")) << mode;
        enter("~");
        EXPECT_EQ(std::string(dialog.getDirectory().text()), shelltest::homeFolder()) << mode;
    }
}

// A document that another running copy of the program has open is said to
// be so when it is opened here, naming that copy: the saves of the two would
// replace each other's. A copy that has ended, however (here it is killed, as
// by a crash), holds the document no more, though its lock file stays.
TEST_F(Documents, ADocumentOpenInAnotherRunningCopyIsWarnedOf) {
    const std::string path = dir.file("a.tvr");
    writeSilicon(path);
    // The other copy: the program itself, with the document on its command line.
    std::vector<std::string> words = {TAVREL_BINARY, path};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t other = 0;
    ASSERT_EQ(posix_spawn(&other, TAVREL_BINARY, nullptr, nullptr, argv.data(), environ), 0);
    struct Reap {
        pid_t pid;
        ~Reap() {
            if (pid <= 0) return;
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } reap{other};
    for (int wait = 0; wait < 600 && !otherLockHolder(path).held; ++wait) usleep(100000);
    const DocumentLockHolder holder = otherLockHolder(path);
    ASSERT_TRUE(holder.held);
    EXPECT_EQ(holder.pid, long(other));
    char host[256] = "";
    gethostname(host, sizeof host - 1);

    answers.push_back(false);
    window->openFile(path.c_str());
    testsupport::processEvents();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Document open");
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(messages[0].text, "The document\n" + path + "\nis open in another running copy of Tavrel (process " +
                                    std::to_string(other) + " on " + host +
                                    ").\nWhat is saved in one copy replaces what was saved in the other.\nOpen it "
                                    "here too?");
    EXPECT_TRUE(documents().empty());  // No: the window made for it has gone

    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
    reap.pid = 0;
    EXPECT_TRUE(std::filesystem::exists(documentLockPath(path)));  // left behind, and no lock
    messages.clear();
    window->openFile(path.c_str());
    testsupport::processEvents();
    EXPECT_TRUE(messages.empty()) << messages[0].text;
    ASSERT_EQ(documents().size(), 1u);
    // Now this copy holds it: a second window of it is no other copy, and
    // the lock goes with the last window.
    EXPECT_FALSE(otherLockHolder(path).held);
    window->openFile(path.c_str());
    testsupport::processEvents();
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(documents().size(), 2u);
    documents()[1]->close(FALSE);
    testsupport::processEvents();
    EXPECT_TRUE(std::filesystem::exists(documentLockPath(path)));
    documents()[0]->close(FALSE);
    testsupport::processEvents();
    EXPECT_FALSE(std::filesystem::exists(documentLockPath(path)));
}

}  // namespace
