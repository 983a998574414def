// In-process tests of the main window under an X server (DISPLAY): one
// toolkit application for the test program, the program-wide object set up
// as start-up does it from the build's program folder, a created main
// window, and the seams (message boxes, file dialogs, modal dialogs, the
// shell opener) answered and recorded by the test.
#pragma once
#include <fx.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "shell/gui/gl_view_window.h"

namespace shelltest {

// The test program's application. HOME is moved to a private folder before
// the toolkit reads its registry, so the tests never read or change the
// settings of the person running them.
FX::FXApp& application();
const std::string& homeFolder();
bool displayAvailable();
void processEvents();
// Saves what the window shows on the screen, child windows and 3-D views
// included, as a PNG file; false when it could not.
bool saveScreenshot(FX::FXWindow* window, const std::string& path);

struct ShownMessage {
    MessageKind kind;
    std::string title;
    std::string text;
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

    GLViewWindow* window = nullptr;
    std::vector<ShownMessage> messages;
    std::deque<MessageAnswer> answers;          // answers to questions, in order; then No
    std::vector<FileDialogRequest> fileDialogs;
    std::deque<FileDialogResult> fileChoices;   // then cancel
    std::vector<std::string> opened;            // paths given to the shell opener
};

}  // namespace shelltest
