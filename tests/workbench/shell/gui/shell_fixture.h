// In-process tests of the main window under an X server (DISPLAY): the test
// program's one application, the program-wide object set up as start-up does
// it from the build's program folder, a created main window, and the seams
// (message boxes, file dialogs, modal dialogs, the shell opener) answered
// and recorded by the test.
#pragma once
#include <fx.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "shell/gui/gl_view_window.h"

class GLChild;

namespace shelltest {

// HOME of the test program: a private folder, set before the toolkit reads
// its registry, so the tests never read or change the settings of the
// person running them.
const std::string& homeFolder();
FX::FXApp& application();

// Saves what the window shows on the screen, child windows and 3-D views
// included, as a PNG file; false when it could not.
bool saveScreenshot(FX::FXWindow* window, const std::string& path);

struct AskedFile {
    FileDialogRequest request;
    FileDialogMode mode;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and creates the main window (SetUp does it once).
    void openMainWindow();
    // Sends a command to the main window as a menu item does.
    long command(FX::FXuint id, void* data = nullptr);
    // Sends a command through the MDI client, as a document item does.
    long documentCommand(FX::FXuint id, void* data = nullptr);
    // Asks an item whether it is enabled, as the toolkit's update does.
    static bool enabledAfterUpdate(FX::FXWindow* item);
    // A toolkit message box for the request, answered from a timer.
    void runToolkitBox(const MessageRequest& request, bool answer);
    // The document windows in the MDI client, in order.
    std::vector<GLChild*> documents() const;
    GLChild* activeDocument() const;

    GLViewWindow* window = nullptr;
    std::vector<MessageRequest> messages;
    std::deque<bool> answers;               // Yes (true) or No to questions, in order; then No
    // The boxes are the toolkit's own, each running its modal loop (with the
    // GUI update of every window) until the answer is given from a timer.
    bool toolkitBoxes = false;
    std::vector<AskedFile> fileDialogs;
    std::deque<FileDialogAnswer> fileChoices;  // then cancel
    std::vector<std::string> opened;        // paths given to the shell opener
};

}  // namespace shelltest
