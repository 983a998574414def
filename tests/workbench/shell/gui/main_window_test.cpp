// The main window's own commands and its life: status bar, Help Topics,
// About, the file dialogs of Open, Template and Import, and the six settings
// kept in the registry from one run to the next.
#include <fx.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "shell/gui/app_state.h"
#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/gui/modal_dialog.h"
#include "platform/shell_open.h"
#include "shell/gui/about_dlg.h"
#include "shell/startup.h"
#include "shell_fixture.h"
#include "support/fox_harness.h"
#include "support/test_support.h"

using namespace FX;
using shelltest::ShellTest;

namespace {

// Gives an owned std::string, so comparisons are by content and failures print readable text. The
// copy ends at the first null character.
std::string str(const FXString& s) { return s.text(); }

using MainWindow = ShellTest;

// The state right after the fixture has opened the window: fixed size, no document, zero counts.
TEST_F(MainWindow, StartsEmptyWithItsStatusBarAndIsRegistered) {
    EXPECT_EQ(str(window->getTitle()), "Tavrel");
    EXPECT_EQ(window->getWidth(), 900);
    EXPECT_EQ(window->getHeight(), 700);
    EXPECT_TRUE(window->shown());
    EXPECT_EQ(appState->mainWindow, window);
    EXPECT_EQ(window->getMdiClient()->getActiveChild(), nullptr);
    EXPECT_EQ(window->getMdiClient()->numChildren(), 0);

    // Fatal because the loop below dereferences both fields.
    ASSERT_NE(appState->atomCountField, nullptr);
    ASSERT_NE(appState->selectedCountField, nullptr);
    for (FXTextField* field : {appState->atomCountField, appState->selectedCountField}) {
        EXPECT_EQ(str(field->getText()), "0");
        // A disabled field takes no typing, so the counts can be changed only by the program.
        EXPECT_FALSE(field->isEnabled());
    }
    // The normal text is what the status line falls back to when no widget under the pointer
    // offers a help text.
    EXPECT_EQ(str(window->getStatusBar()->getStatusLine()->getNormalText()), "Ready.");
    // Registering a name a second time returns the identifier it already has, so equality shows
    // that the clipboard format was registered under exactly this name.
    EXPECT_EQ(privateClipboardFormat(&shelltest::application()),
              shelltest::application().registerDragType("Tavrel2"));
}

// The counts of a million atoms, and of one less after a deletion, show
// every digit: the fields are wide enough for any atom count.
TEST_F(MainWindow, TheCountsShowEveryDigitOfAMillionAtoms) {
    for (FXTextField* field : {appState->atomCountField, appState->selectedCountField}) {
        // The pixels left for the digits once padding and the border on both sides are taken off:
        // a field 80 wide with 2 of padding left and right and a border of 2 leaves 80 - 2 - 2 - 4
        // = 72.
        const FXint room = field->getWidth() - field->getPadLeft() - field->getPadRight() - 2 * field->getBorderWidth();
        // The last value is the largest a signed 32-bit count can hold. 999999 is measured as well
        // as 1000000 because in a proportional font fewer digits need not mean a narrower text.
        for (const char* count : {"1000000", "999999", "2147483647"}) {
            field->setText(count);
            EXPECT_EQ(str(field->getText()), count);
            EXPECT_GE(room, field->getFont()->getTextWidth(field->getText())) << count;
        }
    }
}

TEST_F(MainWindow, HelpTopicsOpensTheUserManualOfTheProgramFolder) {
    EXPECT_EQ(command(GLViewWindow::ID_HELP), 1);
    // Fatal because opened[0] is read next.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::string(PROGRAM_DIR) + "/Doc/UserManual.htm");
}

TEST_F(MainWindow, HelpThatCannotOpenSaysWhy) {
    // The desktop's opener is missing: Help Topics and a dialog's Help
    // button say so instead of doing nothing.
    setShellOpenHandler(nullptr);
    // Takes effect only because the handler was cleared just before, which sends the request on to
    // a real program start.
    setShellOpenProgram("/nonexistent/xdg-open");
    // The result 1 tells the toolkit that the command was handled. It stays 1 even though the page
    // could not be opened, since the failure is reported in a message.
    EXPECT_EQ(command(GLViewWindow::ID_HELP), 1);
    openHelpPage(appSessionSettings(), "rundlg.htm");
    // The program name outlives the calls above, so it is put back before the first ASSERT. A
    // failing ASSERT leaves the test at once and would skip a later reset.
    setShellOpenProgram("xdg-open");
    ASSERT_EQ(messages.size(), 2u);
    // Listed in the order of the two calls above: the manual lies under Doc, the page of a dialog
    // under help.
    const std::string pages[2] = {"/Doc/UserManual.htm", "/help/rundlg.htm"};
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(messages[k].icon, MessageIcon::Error);
        EXPECT_EQ(messages[k].title, "Error");
        EXPECT_EQ(messages[k].text, "Can't open " + std::string(PROGRAM_DIR) + pages[k] +
                                        ": the program \"/nonexistent/xdg-open\" that opens files on this desktop "
                                        "could not be started (on Debian it comes with the package xdg-utils).");
    }
    // A page missing from the program folder is named too.
    EXPECT_EQ(shellOpenOrReport(std::string(PROGRAM_DIR) + "/help/nosuchpage.htm"), 0);
    // The reason names the file and not the opener, so a missing page can be told from a missing
    // program.
    EXPECT_EQ(messages.back().text,
              "Can't open " + std::string(PROGRAM_DIR) + "/help/nosuchpage.htm: the file does not exist.");
}

TEST_F(MainWindow, HelpWhoseOpenerFailsNamesThePage) {
    // The opener starts but finds nothing to show the page with, as
    // xdg-open does on a desktop without a browser.
    testsupport::TempDir bin;
    // Stands in for an opener that starts properly and then ends with status 3, the number
    // expected in the message below.
    testsupport::writeFile(bin.file("opener"), "#!/bin/sh\nexit 3\n");
    // The script can only be started with its execute permission set. Without it the test would
    // meet the failure to start instead of the failing exit.
    ASSERT_EQ(chmod(bin.file("opener").c_str(), 0755), 0);
    setShellOpenHandler(nullptr);
    setShellOpenProgram(bin.file("opener"));
    EXPECT_EQ(command(GLViewWindow::ID_HELP), 1);
    openHelpPage(appSessionSettings(), "rundlg.htm");
    // The exit of the opener can become known after the call has returned, so events are processed
    // until both messages are in. The limit is 500 rounds of 10 ms, about 5 seconds; if a message
    // is still missing then, the comparison of the texts fails.
    for (int wait = 0; wait < 500 && messages.size() < 2; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        testsupport::processEvents();
    }
    setShellOpenProgram("xdg-open");
    std::vector<std::string> texts;
    for (const MessageRequest& m : messages) {
        EXPECT_EQ(m.icon, MessageIcon::Error);
        EXPECT_EQ(m.title, "Error");
        texts.push_back(m.text);
    }
    // Sorting goes by byte value, where the D of "/Doc" comes before the h of "/help", and that
    // fixes the order expected below.
    std::sort(texts.begin(), texts.end());  // the two openers end in either order
    const std::string why = ": the program \"" + bin.file("opener") +
                            "\" that opens files on this desktop failed (exit status 3): is a web browser installed?";
    EXPECT_EQ(texts, (std::vector<std::string>{"Can't open " + std::string(PROGRAM_DIR) + "/Doc/UserManual.htm" + why,
                                               "Can't open " + std::string(PROGRAM_DIR) + "/help/rundlg.htm" + why}));
}

TEST_F(MainWindow, AboutBoxShowsItsButtonsAndOpensTheWebSite) {
    // The checks sit inside the handler, which would be skipped unnoticed if the dialog never ran.
    // The count rules that out, and also a second run.
    int runs = 0;
    // The handler gets the dialog in place of a modal loop, and the number it returns stands for
    // the result of that loop. Nobody has to click, so the test cannot block.
    setModalDialogHandler([&](FXDialogBox& dialog, FXuint placement) -> FXuint {
        ++runs;
        EXPECT_EQ(placement, FXuint(PLACEMENT_CURSOR));
        EXPECT_EQ(str(dialog.getTitle()), "About Tavrel");
        // Without the close decoration the frame offers no close button, which leaves the dialog's
        // own buttons to end it.
        EXPECT_EQ(dialog.getDecorations() & DECOR_CLOSE, 0u);
        EXPECT_EQ(dialog.getOwner(), window);
        dialog.create();

        std::vector<FXButton*> buttons;
        // A walk with an explicit stack instead of recursion: take a window, keep it if it is a
        // button, push its children. It visits the whole tree, however deeply the buttons are
        // nested, though in no useful order, so they are told apart by their text below.
        std::vector<FXWindow*> pending{&dialog};
        while (!pending.empty()) {
            FXWindow* w = pending.back();
            pending.pop_back();
            if (w->isMemberOf(FXMETACLASS(FXButton))) buttons.push_back(static_cast<FXButton*>(w));
            for (FXWindow* c = w->getFirst(); c != nullptr; c = c->getNext()) pending.push_back(c);
        }
        FXButton* ok = nullptr;
        FXButton* web = nullptr;
        for (FXButton* b : buttons) {
            if (str(b->getText()) == "OK") ok = b;
            if (str(b->getText()) == "Web Site") web = b;
        }
        EXPECT_EQ(buttons.size(), 2u);
        // ASSERT cannot be used here, because it expands to a plain return and this lambda returns
        // a value. The failure is recorded by hand and the handler leaves before the null pointers
        // are used.
        if (ok == nullptr || web == nullptr) {
            ADD_FAILURE() << "the OK and Web Site buttons are missing";
            return 0;
        }
        // OK needs no code of the dialog's own: the accept command of the toolkit's dialog box
        // ends the modal loop.
        EXPECT_EQ(ok->getTarget(), &dialog);
        EXPECT_EQ(ok->getSelector(), FXuint(FXDialogBox::ID_ACCEPT));
        EXPECT_TRUE(ok->getButtonStyle() & BUTTON_DEFAULT);
        EXPECT_EQ(web->getTarget(), &dialog);
        EXPECT_EQ(web->getSelector(), FXSelector(AboutDlg::ID_WEB_SITE));
        // The two buttons stand one under the other.
        dialog.layout();
        // In whole pixels this means the bottom of OK is at or above the top of Web Site. With OK
        // at y 10 and 24 high, a top of 34 passes (34 < 35) and 33 fails (34 < 34). Positions
        // count from the parent, so the comparison makes sense only while both buttons share one.
        EXPECT_LT(ok->getY() + ok->getHeight(), web->getY() + 1);

        // Sends the message a click would send, with the button as sender, so the route from
        // button to dialog is tested without mouse events.
        web->getTarget()->handle(web, FXSEL(SEL_COMMAND, web->getSelector()), nullptr);
        EXPECT_EQ(opened, std::vector<std::string>{AboutDlg::WEB_SITE});
        return 1;
    });
    EXPECT_EQ(command(GLViewWindow::ID_ABOUT), 1);
    EXPECT_EQ(runs, 1);
}

TEST_F(MainWindow, OpenAndTemplateAskInTheirFolders) {
    // First run: documents are looked for in the program's Template folder.
    const std::string templates = std::string(PROGRAM_DIR) + "/Template";
    // No choice is queued for the file dialogs in this test, so each ends as cancelled and only
    // the recorded request is looked at.
    EXPECT_EQ(command(GLViewWindow::ID_OPEN), 1);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].request.title, "Open file");
    EXPECT_EQ(fileDialogs[0].request.width, 500);
    EXPECT_EQ(fileDialogs[0].request.height, 300);
    EXPECT_EQ(fileDialogs[0].request.patterns, "Tavrel Files (*.tvr)");
    EXPECT_EQ(fileDialogs[0].request.fileName, "*.tvr");
    EXPECT_EQ(fileDialogs[0].request.folder, templates);
    EXPECT_EQ(fileDialogs[0].mode, FileDialogMode::Open);

    // Template always starts in the Template folder and leaves the
    // remembered document folder alone.
    appState->session.documentFolder = "/data/elsewhere";
    EXPECT_EQ(command(GLViewWindow::ID_TEMPLATE), 1);
    ASSERT_EQ(fileDialogs.size(), 2u);
    EXPECT_EQ(fileDialogs[1].request.folder, templates);
    EXPECT_EQ(fileDialogs[1].request.patterns, "Tavrel Files (*.tvr)");
    // Checked before the next Open, which relies on the remembered folder still being this one.
    EXPECT_EQ(appState->session.documentFolder, "/data/elsewhere");

    EXPECT_EQ(command(GLViewWindow::ID_OPEN), 1);
    EXPECT_EQ(fileDialogs[2].request.folder, "/data/elsewhere");
    // Cancelled dialogs made no window and showed nothing.
    EXPECT_EQ(window->getMdiClient()->numChildren(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindow, ImportOfAMissingFileIsReportedAndRemembersNothing) {
    // The remembered filter and folder differ from those in the queued answer below (3 against 2),
    // so the checks at the end can tell whether a failed import overwrote them.
    appState->session.importFilterIndex = 3;
    const testsupport::TempDir structures;
    appState->session.importFolder = structures.path();
    // The answer of the file dialog: accepted, with a path that does not exist. The import
    // therefore fails after the dialog, not by being cancelled.
    fileChoices.push_back({true, "/nonexistent/folder/quartz.cif", "/nonexistent/folder", 2, {}});
    EXPECT_EQ(command(GLViewWindow::ID_IMPORT), 1);

    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].request.title, "Open file");
    EXPECT_EQ(fileDialogs[0].mode, FileDialogMode::Open);
    EXPECT_EQ(fileDialogs[0].request.patterns,
              "All Supported Files (*.pdb,*.cif,*.xtl,*.xyz,*.mop,POSCAR.*,*.xyzc)\n"
              "PDB Files (*.pdb)\nCIF Files (*.cif)\nXTL Files (*.xtl)\nXYZ Files (*.xyz)\n"
              "Mopac Files (*.mop)\nVasp Files (POSCAR.*)\nXYZC Files (*.xyzc)");
    EXPECT_EQ(fileDialogs[0].request.currentPattern, 3);
    EXPECT_EQ(fileDialogs[0].request.folder, structures.path());

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, MessageIcon::Error);
    // A plain notice, not a question, so the user has nothing to decide.
    EXPECT_FALSE(messages[0].yesNo);
    EXPECT_EQ(messages[0].title, "Error");
    EXPECT_EQ(messages[0].text, "Can't open file: /nonexistent/folder/quartz.cif");
    // Only the filter that was remembered before may be left here. A 2 would mean that the choice
    // was stored although the file could not be opened.
    EXPECT_EQ(appState->session.importFilterIndex, 3);
    EXPECT_EQ(appState->session.importFolder, structures.path());
    EXPECT_EQ(window->getMdiClient()->numChildren(), 0);
}

// --- Settings ---------------------------------------------------------------

using Settings = ShellTest;

// These are keys of stored settings, so their spelling is fixed: under a changed name, such as a
// corrected "RezultFilter", values saved by earlier runs would no longer be found.
const char* const SECTIONS[] = {"ImportPath", "FileFilter", "DocPath", "ImagePath", "ImageFilter", "RezultFilter"};

// One full round: change the session, leave the program, look at the file on disk, then start
// again and compare. The three folders differ from one another, and so do the three numbers, so
// two settings swapped on the way would be noticed.
TEST_F(Settings, AreWrittenOnExitAndRestoredAtTheNextStart) {
    appState->session.importFolder = "/data/my structures";
    appState->session.importFilterIndex = 2;
    appState->session.documentFolder = "/data/documents";
    appState->session.imageFolder = "/data/pictures";
    appState->session.imageFilterIndex = 4;
    appState->session.resultFilterIndex = 1;

    EXPECT_EQ(command(GLViewWindow::ID_EXIT), 1);
    // The exit command ends the window's life, so the pointer is dropped to keep anything from
    // using or deleting it again.
    window = nullptr;  // closed and deleted by the toolkit
    testsupport::processEvents();

    // What the next run will read: the registry file under HOME.
    const std::string file = shelltest::homeFolder() + "/.foxrc/Ormikon/Tavrel";
    ASSERT_TRUE(testsupport::fileExists(file)) << file;
    // The application name comes first and the vendor second, the reverse of their order in the
    // path. A separate registry object reads the file itself, not the entries the running
    // application still holds in memory.
    FXRegistry stored("Tavrel", "Ormikon");
    stored.read();
    // The fallbacks "?" and -1 here and below match none of the values set above, so an entry that
    // was not written cannot pass as one that was.
    EXPECT_EQ(std::string(stored.readStringEntry("ImportPath", "Path", "?")), "/data/my structures");
    EXPECT_EQ(stored.readIntEntry("FileFilter", "Filter", -1), 2);
    EXPECT_EQ(std::string(stored.readStringEntry("DocPath", "Path", "?")), "/data/documents");
    EXPECT_EQ(std::string(stored.readStringEntry("ImagePath", "Path", "?")), "/data/pictures");
    EXPECT_EQ(stored.readIntEntry("ImageFilter", "Filter", -1), 4);
    EXPECT_EQ(stored.readIntEntry("RezultFilter", "Filter", -1), 1);

    // Next start: start-up values first, then what the registry holds.
    setStartFolders(appState->session, std::string(PROGRAM_DIR) + "/");
    FXRegistry& registry = shelltest::application().reg();
    // The test stays in one process, so the entries in memory are dropped and read anew. Otherwise
    // the second start could succeed on leftovers without the file being used.
    registry.clear();
    registry.read();
    openMainWindow();
    EXPECT_EQ(appState->session.importFolder, "/data/my structures");
    EXPECT_EQ(appState->session.importFilterIndex, 2);
    EXPECT_EQ(appState->session.documentFolder, "/data/documents");
    EXPECT_EQ(appState->session.imageFolder, "/data/pictures");
    EXPECT_EQ(appState->session.imageFilterIndex, 4);
    EXPECT_EQ(appState->session.resultFilterIndex, 1);
}

TEST_F(Settings, AbsentSectionsKeepTheStartValuesAndEmptyOnesClearThem) {
    // The fixture's window has already read its settings. It is removed so that openMainWindow
    // below goes through the start again with the registry prepared here.
    delete window;
    window = nullptr;
    FXRegistry& registry = shelltest::application().reg();
    for (const char* section : SECTIONS) registry.deleteSection(section);
    // Present without their keys.
    registry.writeStringEntry("DocPath", "Other", "x");
    // The section exists but its "Filter" entry does not, which the program treats differently
    // from a section that is absent altogether.
    registry.writeStringEntry("ImageFilter", "Other", "x");
    setStartFolders(appState->session, std::string(PROGRAM_DIR) + "/");
    // Any value but 0 would do: it has to change for the reset to be visible.
    appState->session.imageFilterIndex = 5;

    openMainWindow();
    const std::string folder = std::string(PROGRAM_DIR) + "/";
    EXPECT_EQ(appState->session.importFolder, folder);
    EXPECT_EQ(appState->session.imageFolder, folder);
    // The start value was the program folder, so the empty text shows that a section without its
    // "Path" entry clears the setting, whereas the two absent sections above keep theirs.
    EXPECT_EQ(appState->session.documentFolder, "");
    EXPECT_EQ(appState->session.imageFilterIndex, 0);
    // The registry belongs to the shared application object, so the "Other" entries are removed to
    // keep them from the tests that follow.
    for (const char* section : SECTIONS) registry.deleteSection(section);
}

}  // namespace
