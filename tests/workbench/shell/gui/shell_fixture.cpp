/*
 * Puts the program around one main window for each test and reads window pixels back from the X
 * server. HOME is moved while static objects are initialised; SetUp then makes the application
 * state, installs handlers that record requests in the fixture's members and answer from its
 * queues, and opens the window. Commands are handed straight to handle(), so they have run when
 * the call returns. TearDown takes the window down first, then the handlers and the state.
 */
#include "shell_fixture.h"

#include <FXPNGImage.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "shell/gui/app_state.h"
#include "shell/gui/gl_child.h"
#include "platform/gui/modal_dialog.h"
#include "platform/shell_open.h"
#include "shell/startup.h"
#include "support/fox_harness.h"

using namespace FX;

namespace shelltest {

const std::string& homeFolder() {
    // Kept on the heap for the whole run: a static string would be destroyed
    // before the removal registered while it was being made, which would then
    // find no name and leave the folder behind.
    static const std::string* const folder = [] {
        std::string pattern = "/tmp/tavrel-home-XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so it needs a writable copy ending
        // in a null character.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // When no folder of its own can be made, the fixed path is returned before any removal is
        // registered.
        if (mkdtemp(buffer.data()) == nullptr) return new std::string("/tmp/tavrel-home");
        // atexit takes a plain function, so the lambda captures nothing and asks homeFolder() for
        // the path again; the error code overload keeps a failed removal from throwing during
        // exit.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(homeFolder(), ignored);
        });
        return new std::string(buffer.data());
    }();
    return *folder;
}

namespace {
// Before main, so before any test creates the application.
const bool homeMoved = setenv("HOME", homeFolder().c_str(), 1) == 0;
}  // namespace

FXApp& application() { return testsupport::foxApp(); }

// The result runs row by row from the top left: pixel (x, y) is at y * width + x.
std::vector<FXColor> grabWindow(FXWindow* window) {
    const FXint width = window->getWidth(), height = window->getHeight();
    // IMAGE_KEEP keeps the client-side pixels after create(); restore() fills them and getData()
    // reads them.
    FXImage image(&application(), nullptr, IMAGE_KEEP | IMAGE_OWNED, width, height);
    image.create();
    {
        // The inner scope ends the drawing context before restore() reads the image back.
        FXDCWindow dc(&image);
        dc.clipChildren(FALSE);  // take the child windows' pixels too
        dc.drawArea(window, 0, 0, width, height, 0, 0);
    }
    image.restore();
    return std::vector<FXColor>(image.getData(), image.getData() + size_t(width) * size_t(height));
}

bool savePng(const std::vector<FXColor>& pixels, FXint width, FXint height, const std::string& path) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    FXFileStream stream;
    if (!stream.open(path.c_str(), FXStreamSave)) return false;
    bool saved = fxsavePNG(stream, pixels.data(), width, height);
    // close() stands first so that the stream is closed even when the encoding failed.
    return stream.close() && saved;
}

bool saveScreenshot(FXWindow* window, const std::string& path) {
    return savePng(grabWindow(window), window->getWidth(), window->getHeight(), path);
}

void ShellTest::SetUp() {
    ASSERT_TRUE(homeMoved);
    // Google Test runs TearDown after a skipped SetUp too, so TearDown repeats this check.
    if (!testsupport::displayAvailable()) GTEST_SKIP() << "no X display";
    application();
    appState = new AppState();
    setStartFolders(appState->session, std::string(PROGRAM_DIR) + "/");
    ASSERT_TRUE(appState->reference.loadReferenceData(appState->session.programFolder));

    setMessageHandler([this](const MessageRequest& request) {
        messages.push_back(request);
        bool answer = false;
        // Only yes/no questions use up an answer; a plain message leaves the queue as it is.
        if (request.yesNo && !answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (toolkitBoxes) runToolkitBox(request, answer);
        return answer;
    });
    setFileDialogHandler([this](const FileDialogRequest& request, FileDialogMode mode) {
        fileDialogs.push_back({request, mode});
        if (fileChoices.empty()) return FileDialogAnswer{};
        FileDialogAnswer choice = fileChoices.front();
        fileChoices.pop_front();
        return choice;
    });
    // Returning 0 at once lets the test go on to report the failure instead of waiting in a modal
    // loop for a click.
    setModalDialogHandler([](FXDialogBox&, FXuint) -> FXuint {
        ADD_FAILURE() << "a modal dialog was run that the test did not expect";
        return 0;
    });
    setShellOpenHandler([this](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    // Every test starts as a first run: nothing remembered.
    FXRegistry& registry = application().reg();
    for (const char* section :
         {"ImportPath", "FileFilter", "DocPath", "ImagePath", "ImageFilter", "RezultFilter", "Recent Files"})
        registry.deleteSection(section);
    // Comes last, so that the state, the handlers and the cleared registry are in place when the
    // window is built.
    openMainWindow();
}

void ShellTest::runToolkitBox(const MessageRequest& request, bool answer) {
    const FXuint buttons = request.yesNo ? MBOX_YES_NO : MBOX_OK;
    FXMessageBox box(window, request.title.c_str(), request.text.c_str(), nullptr, buttons);
    const FXuint clicked = !request.yesNo ? FXMessageBox::ID_CLICKED_OK
                           : answer       ? FXMessageBox::ID_CLICKED_YES
                                          : FXMessageBox::ID_CLICKED_NO;
    testsupport::executeWith(box, [&] {
        // Every window is asked for its state once more before the answer.
        application().forceRefresh();
        box.handle(&box, FXSEL(SEL_COMMAND, clicked), nullptr);
    });
}

void ShellTest::openMainWindow() {
    window = new GLViewWindow(&application());
    window->create();
    testsupport::processEvents();
}

void ShellTest::TearDown() {
    if (!testsupport::displayAvailable()) return;
    // The window goes while the state and the handlers it may call still exist.
    delete window;
    window = nullptr;
    testsupport::processEvents();
    setMessageHandler(nullptr);
    setFileDialogHandler(nullptr);
    setModalDialogHandler(nullptr);
    setShellOpenHandler(nullptr);
    delete appState;
    appState = nullptr;
}

long ShellTest::command(FXuint id, void* data) { return window->handle(window, FXSEL(SEL_COMMAND, id), data); }

long ShellTest::documentCommand(FXuint id, void* data) {
    return window->getMdiClient()->handle(window, FXSEL(SEL_COMMAND, id), data);
}

bool ShellTest::enabledAfterUpdate(FXWindow* item) {
    // The update message lets the item's target enable or disable it now; otherwise the state
    // would be that of the last refresh.
    item->handle(item, FXSEL(SEL_UPDATE, 0), nullptr);
    return item->isEnabled();
}

std::vector<GLChild*> ShellTest::documents() const {
    std::vector<GLChild*> list;
    for (FXWindow* w = window->getMdiClient()->getFirst(); w != nullptr; w = w->getNext())
        if (w->isMemberOf(FXMETACLASS(GLChild))) list.push_back(static_cast<GLChild*>(w));
    return list;
}

// Null both when no child is active and when the active one is not a GLChild.
GLChild* ShellTest::activeDocument() const {
    FXMDIChild* active = window->getMdiClient()->getActiveChild();
    return active != nullptr && active->isMemberOf(FXMETACLASS(GLChild)) ? static_cast<GLChild*>(active) : nullptr;
}

}  // namespace shelltest
