#include "support/fox_harness.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "shell/gui/app_state.h"
#include "platform/gui/toolkit_dialogs.h"

using namespace FX;

namespace testsupport {

namespace {

// A connection held open until the application has its own: an X server
// resets when its last client leaves and refuses connections meanwhile, which
// happens between two test processes.
Display* probe = nullptr;

// Holds a lock on the display `name` for as long as the process lives;
// false when another process holds it and `wait` is false.
bool lockDisplay(const std::string& name, bool wait) {
    std::string file = "/tmp/tavrel-test-display-" + std::to_string(getuid()) + "-";
    for (char c : name) file += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // no lock to be had: go on unguarded
    while (flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR) {
            close(fd);
            return false;
        }
    }
    return true;  // (the descriptor stays open: the lock ends with the process)
}

// Window tests share a display's focus and pointer, so two never use one
// display at once. The test script starts several X servers and names them
// in TAVREL_TEST_DISPLAYS: a test process takes one no other holds and sets
// DISPLAY to it. Otherwise the tests take turns on DISPLAY.
void claimDisplay() {
    std::vector<std::string> pool;
    if (const char* list = std::getenv("TAVREL_TEST_DISPLAYS")) {
        std::istringstream in(list);
        for (std::string name; in >> name;) pool.push_back(name);
    }
    if (pool.empty()) {
        if (const char* name = std::getenv("DISPLAY"); name != nullptr && *name != '\0') lockDisplay(name, true);
        return;
    }
    for (;;) {
        for (const std::string& name : pool) {
            if (lockDisplay(name, false)) {
                setenv("DISPLAY", name.c_str(), 1);
                return;
            }
        }
        usleep(20000);
    }
}

Display* openDisplayWithRetries() {
    claimDisplay();
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return nullptr;
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Display* display = XOpenDisplay(name)) return display;
        usleep(100000);
    }
    return nullptr;
}

// Runs an action from a one-shot timer.
class TimedAction : public FXObject {
    FXDECLARE(TimedAction)
public:
    enum { ID_ACT = 1 };
    std::function<void()> action;
    long onTimeout(FXObject*, FXSelector, void*) {
        action();
        return 1;
    }
};
FXDEFMAP(TimedAction) TimedActionMap[] = {FXMAPFUNC(SEL_TIMEOUT, TimedAction::ID_ACT, TimedAction::onTimeout)};
FXIMPLEMENT(TimedAction, FXObject, TimedActionMap, ARRAYNUMBER(TimedActionMap))

}  // namespace

bool displayAvailable() {
    static int available = -1;
    if (available < 0) {
        probe = openDisplayWithRetries();
        available = probe != nullptr ? 1 : 0;
    }
    return available == 1;
}

FXApp& foxApp() {
    static FXApp* app = [] {
        displayAvailable();
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        FXApp* created = new FXApp("Tavrel", "Ormikon");
        created->init(argc, argv, TRUE);
        created->create();
        if (probe != nullptr) XCloseDisplay(probe);
        probe = nullptr;
        return created;
    }();
    return *app;
}

void processEvents() {
    FXApp& app = foxApp();
    for (int round = 0; round < 3; ++round) {
        app.flush(true);
        app.runWhileEvents();
        app.forceRefresh();
        app.repaint();
    }
    app.flush(true);
}

std::vector<std::string> windowTexts(FXWindow* root) {
    std::vector<std::string> texts;
    if (root == nullptr) return texts;
    if (root->isMemberOf(FXMETACLASS(FXTopWindow))) texts.push_back(static_cast<FXTopWindow*>(root)->getTitle().text());
    if (root->isMemberOf(FXMETACLASS(FXLabel))) texts.push_back(static_cast<FXLabel*>(root)->getText().text());
    if (root->isMemberOf(FXMETACLASS(FXGroupBox))) texts.push_back(static_cast<FXGroupBox*>(root)->getText().text());
    for (FXWindow* child = root->getFirst(); child != nullptr; child = child->getNext()) {
        const std::vector<std::string> inner = windowTexts(child);
        texts.insert(texts.end(), inner.begin(), inner.end());
    }
    return texts;
}

namespace {

void sendKey(FXWindow* window, FXuint code, const FXString& text) {
    FXEvent event{};
    event.code = code;
    event.state = 0;
    event.text = text;
    event.type = SEL_KEYPRESS;
    window->handle(window, FXSEL(SEL_KEYPRESS, 0), &event);
    event.type = SEL_KEYRELEASE;
    window->handle(window, FXSEL(SEL_KEYRELEASE, 0), &event);
}

}  // namespace

void typeKeys(FXWindow* window, const std::string& text) {
    // Printable characters have key codes of their own value.
    for (char c : text) sendKey(window, FXuint(static_cast<unsigned char>(c)), FXString(c, 1));
}

void pressKey(FXWindow* window, FXuint code) { sendKey(window, code, FXString::null); }

namespace {

void sendButton(FXWindow* window, FXuint type) {
    FXEvent event{};
    event.type = type;
    event.code = LEFTBUTTON;
    event.win_x = event.click_x = window->getWidth() / 2;
    event.win_y = event.click_y = window->getHeight() / 2;
    window->translateCoordinatesTo(event.root_x, event.root_y, window->getRoot(), event.win_x, event.win_y);
    event.rootclick_x = event.root_x;
    event.rootclick_y = event.root_y;
    event.click_button = LEFTBUTTON;
    event.click_count = 1;
    event.state = type == SEL_LEFTBUTTONRELEASE ? LEFTBUTTONMASK : 0;
    window->handle(window, FXSEL(type, 0), &event);
}

// Closes the message box whose modal loop runs, when one does.
class BoxCloser : public FXObject {
    FXDECLARE(BoxCloser)
public:
    enum { ID_LOOK = 1 };
    std::vector<std::string>* texts = nullptr;
    std::vector<ToolkitBoxes::Place>* places = nullptr;
    long onLook(FXObject*, FXSelector, void*) {
        FXApp& app = foxApp();
        FXWindow* modal = app.getModalWindow();
        if (modal != nullptr && modal->isMemberOf(FXMETACLASS(FXMessageBox)) && modal->shown()) {
            places->push_back({modal->getX(), modal->getY(), modal->getWidth(), modal->getHeight()});
            // The text is the box's label that is not a button.
            for (const std::string& t : windowTexts(modal))
                if (!t.empty() && t != "OK" && t != static_cast<FXTopWindow*>(modal)->getTitle().text())
                    texts->push_back(t);
            modal->handle(this, FXSEL(SEL_COMMAND, FXMessageBox::ID_CLICKED_OK), nullptr);
        }
        app.addTimeout(this, ID_LOOK, 30);
        return 1;
    }
};
FXDEFMAP(BoxCloser) BoxCloserMap[] = {FXMAPFUNC(SEL_TIMEOUT, BoxCloser::ID_LOOK, BoxCloser::onLook)};
FXIMPLEMENT(BoxCloser, FXObject, BoxCloserMap, ARRAYNUMBER(BoxCloserMap))

}  // namespace

void mousePress(FXWindow* window) { sendButton(window, SEL_LEFTBUTTONPRESS); }

void mouseRelease(FXWindow* window) { sendButton(window, SEL_LEFTBUTTONRELEASE); }

ToolkitBoxes::ToolkitBoxes(FXWindow* owner) {
    installToolkitDialogs(owner);
    BoxCloser* closer = new BoxCloser;
    closer->texts = &texts;
    closer->places = &places;
    closer_ = closer;
    foxApp().addTimeout(closer, BoxCloser::ID_LOOK, 30);
}

ToolkitBoxes::~ToolkitBoxes() {
    foxApp().removeTimeout(closer_, BoxCloser::ID_LOOK);
    delete closer_;
    removeToolkitDialogs();
}

FXuint executeWith(FXDialogBox& dialog, std::function<void()> action) {
    TimedAction timer;
    timer.action = std::move(action);
    dialog.getApp()->addTimeout(&timer, TimedAction::ID_ACT, 50);
    const FXuint result = dialog.execute(PLACEMENT_SCREEN);
    dialog.getApp()->removeTimeout(&timer, TimedAction::ID_ACT);
    return result;
}

MainWindowHarness::MainWindowHarness(int width, int height) {
    FXApp& app = foxApp();
    window_ = new FXMainWindow(&app, "Tavrel", nullptr, nullptr, DECOR_ALL, 0, 0, width, height);
    FXHorizontalFrame* status = new FXHorizontalFrame(window_, LAYOUT_SIDE_BOTTOM | LAYOUT_FILL_X);
    atomCount_ = new FXTextField(status, 8, nullptr, 0, FXuint(TEXTFIELD_READONLY) | FXuint(FRAME_SUNKEN));
    selectedCount_ = new FXTextField(status, 8, nullptr, 0, FXuint(TEXTFIELD_READONLY) | FXuint(FRAME_SUNKEN));
    client_ = new FXMDIClient(window_, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    visual_ = new FXGLVisual(&app, VISUAL_DOUBLEBUFFER);
    window_->create();
    visual_->create();
    window_->show(PLACEMENT_DEFAULT);
    if (appState != nullptr) {
        appState->atomCountField = atomCount_;
        appState->selectedCountField = selectedCount_;
    }
    processEvents();
}

MainWindowHarness::~MainWindowHarness() {
    if (appState != nullptr && appState->atomCountField == atomCount_) {
        appState->atomCountField = nullptr;
        appState->selectedCountField = nullptr;
    }
    delete window_;  // with the client and every document window in it
    delete visual_;
    processEvents();
}

}  // namespace testsupport
