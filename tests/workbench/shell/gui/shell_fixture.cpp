#include "shell_fixture.h"

#include <FXPNGImage.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "document/app_globals.h"
#include "platform/gui/modal_dialog.h"
#include "platform/shell_open.h"
#include "shell/startup.h"

using namespace FX;

namespace shelltest {

const std::string& homeFolder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/tavrel-home-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        std::string made = mkdtemp(buffer.data()) != nullptr ? buffer.data() : "/tmp";
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(homeFolder(), ignored);
        });
        return made;
    }();
    return folder;
}

bool displayAvailable() {
    static int available = -1;
    if (available < 0) {
        // A local display ":N" listens on the socket /tmp/.X11-unix/XN.
        const char* name = std::getenv("DISPLAY");
        std::string display = name != nullptr ? name : "";
        size_t colon = display.find(':');
        std::string number = colon == std::string::npos ? "" : display.substr(colon + 1);
        number = number.substr(0, number.find('.'));
        struct stat info;
        available = !number.empty() && stat(("/tmp/.X11-unix/X" + number).c_str(), &info) == 0 ? 1 : 0;
    }
    return available == 1;
}

FXApp& application() {
    if (FXApp::instance() != nullptr) return *FXApp::instance();
    setenv("HOME", homeFolder().c_str(), 1);
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    FXApp* app = new FXApp("Tavrel", "Ormikon");
    app->init(argc, argv, TRUE);
    app->create();
    return *app;
}

void processEvents() {
    FXApp& app = application();
    for (int round = 0; round < 3; ++round) {
        app.flush(true);
        app.runWhileEvents();
        app.forceRefresh();
        app.repaint();
    }
    app.flush(true);
}

bool saveScreenshot(FXWindow* window, const std::string& path) {
    const FXint width = window->getWidth(), height = window->getHeight();
    FXImage image(&application(), nullptr, IMAGE_KEEP | IMAGE_OWNED, width, height);
    image.create();
    {
        FXDCWindow dc(&image);
        dc.clipChildren(FALSE);  // take the child windows' pixels too
        dc.drawArea(window, 0, 0, width, height, 0, 0);
    }
    image.restore();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    FXFileStream stream;
    if (!stream.open(path.c_str(), FXStreamSave)) return false;
    bool saved = fxsavePNG(stream, image.getData(), width, height);
    return stream.close() && saved;
}

void ShellTest::SetUp() {
    if (!displayAvailable()) GTEST_SKIP() << "no X display";
    application();
    appGlobals = new AppGlobals();
    setStartFolders(*appGlobals, std::string(PROGRAM_DIR) + "/");
    ASSERT_TRUE(appGlobals->loadReferenceData(appGlobals->programFolder));

    setMessageHandler([this](MessageKind kind, const std::string& title, const std::string& text) {
        messages.push_back({kind, title, text});
        if (kind != MessageKind::Question) return MessageAnswer::Ok;
        if (answers.empty()) return MessageAnswer::No;
        MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    });
    setFileDialogHandler([this](const FileDialogRequest& request) {
        fileDialogs.push_back(request);
        if (fileChoices.empty()) return FileDialogResult{};
        FileDialogResult choice = fileChoices.front();
        fileChoices.pop_front();
        return choice;
    });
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
    openMainWindow();
}

void ShellTest::openMainWindow() {
    window = new GLViewWindow(&application());
    window->create();
    processEvents();
}

void ShellTest::TearDown() {
    if (!displayAvailable()) return;
    delete window;
    window = nullptr;
    processEvents();
    setMessageHandler(nullptr);
    setFileDialogHandler(nullptr);
    setModalDialogHandler(nullptr);
    setShellOpenHandler(nullptr);
    delete appGlobals;
    appGlobals = nullptr;
}

long ShellTest::command(FXuint id, void* data) { return window->handle(window, FXSEL(SEL_COMMAND, id), data); }

long ShellTest::documentCommand(FXuint id, void* data) {
    return window->getMdiClient()->handle(window, FXSEL(SEL_COMMAND, id), data);
}

bool ShellTest::enabledAfterUpdate(FXWindow* item) {
    item->handle(item, FXSEL(SEL_UPDATE, 0), nullptr);
    return item->isEnabled();
}

}  // namespace shelltest
