// A picture of the main window for a person to look at (not compared):
// build/artifacts/main_window.png.
#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "support/fox_harness.h"
#include "support/test_support.h"

using shelltest::ShellTest;

TEST_F(ShellTest, ScreenshotOfTheMainWindowIsKept) {
    testsupport::processEvents();
    const std::string path = std::string(ARTIFACT_DIR) + "/main_window.png";
    ASSERT_TRUE(shelltest::saveScreenshot(window, path));
    EXPECT_TRUE(testsupport::fileExists(path));
}
