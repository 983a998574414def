// In-process window tests: one toolkit application for the whole test program
// (the toolkit allows only one), windows created inside the test and events
// processed until the queue is empty. The X display comes from DISPLAY (the
// test script starts a virtual server).
#pragma once
#include <fx.h>
#include <fx3d.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// True when DISPLAY names a display that can be opened.
bool displayAvailable();

// The test program's application, initialised and created on first use.
FX::FXApp& foxApp();

// Handles every pending event, runs the GUI update and repaints, until the
// queue stays empty.
void processEvents();

// Every text a person reads in a window and the windows inside it: the
// window's title, and the texts of labels, buttons, check and radio
// buttons, group boxes and tab items, in tree order.
std::vector<std::string> windowTexts(FX::FXWindow* root);

// Runs a dialog's own modal loop, the toolkit's GUI update of every window
// included, while `action` works it from a timer, so that its buttons and
// close box end the loop as they do for a person. The dialog's result.
FX::FXuint executeWith(FX::FXDialogBox& dialog, std::function<void()> action);

// Keys as a person presses them, sent to the window that has them (a text
// field with the focus): one key press and release per character of
// `text`, or one press and release of the key `code`.
void typeKeys(FX::FXWindow* window, const std::string& text);
void pressKey(FX::FXWindow* window, FX::FXuint code);

// The left mouse button pressed, or released, over the middle of a window,
// as the toolkit hands a press and a release to the window under the
// pointer.
void mousePress(FX::FXWindow* window);
void mouseRelease(FX::FXWindow* window);

// The toolkit's own message boxes (the program's, not the seam a test
// answers), each closed with OK as a person would, from a timer of its own
// modal loop, while the object lives. The texts of the boxes closed, and
// where each stood on the screen.
class ToolkitBoxes {
public:
    explicit ToolkitBoxes(FX::FXWindow* owner);
    ~ToolkitBoxes();
    ToolkitBoxes(const ToolkitBoxes&) = delete;
    ToolkitBoxes& operator=(const ToolkitBoxes&) = delete;
    struct Place {
        int x, y, width, height;
    };
    std::vector<std::string> texts;
    std::vector<Place> places;

private:
    FX::FXObject* closer_ = nullptr;
};

// A shown main window holding an MDI client and the two counter fields of
// the program-wide object (atom count and selected count), for document
// windows. Installs the fields into `appState` while it lives, when there is one.
class MainWindowHarness {
public:
    MainWindowHarness(int width = 800, int height = 600);
    ~MainWindowHarness();
    MainWindowHarness(const MainWindowHarness&) = delete;
    MainWindowHarness& operator=(const MainWindowHarness&) = delete;

    FX::FXMainWindow* window() const { return window_; }
    FX::FXMDIClient* client() const { return client_; }
    FX::FXGLVisual* visual() const { return visual_; }
    FX::FXTextField* atomCountField() const { return atomCount_; }
    FX::FXTextField* selectedCountField() const { return selectedCount_; }

private:
    FX::FXMainWindow* window_ = nullptr;
    FX::FXMDIClient* client_ = nullptr;
    FX::FXGLVisual* visual_ = nullptr;
    FX::FXTextField* atomCount_ = nullptr;
    FX::FXTextField* selectedCount_ = nullptr;
};

}  // namespace testsupport
