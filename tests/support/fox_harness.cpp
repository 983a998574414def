#include "support/fox_harness.h"

#include <X11/Xlib.h>

#include <cstdlib>

#include "document/app_globals.h"

using namespace FX;

namespace testsupport {

bool displayAvailable() {
    static int available = -1;
    if (available < 0) {
        const char* name = std::getenv("DISPLAY");
        Display* display = (name != nullptr && *name != '\0') ? XOpenDisplay(name) : nullptr;
        available = display != nullptr ? 1 : 0;
        if (display != nullptr) XCloseDisplay(display);
    }
    return available == 1;
}

FXApp& foxApp() {
    static FXApp* app = [] {
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        FXApp* created = new FXApp("Tavrel", "Ormikon");
        created->init(argc, argv, TRUE);
        created->create();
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
    if (appGlobals != nullptr) {
        appGlobals->atomCountField = atomCount_;
        appGlobals->selectedCountField = selectedCount_;
    }
    processEvents();
}

MainWindowHarness::~MainWindowHarness() {
    if (appGlobals != nullptr && appGlobals->atomCountField == atomCount_) {
        appGlobals->atomCountField = nullptr;
        appGlobals->selectedCountField = nullptr;
    }
    delete window_;  // with the client and every document window in it
    delete visual_;
    processEvents();
}

}  // namespace testsupport
