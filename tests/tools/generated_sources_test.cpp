// Sources written by the generators in tools/ are what their generators
// write today: nobody edited the output by hand, and a changed generator was
// run before its change was committed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/test_support.h"

using testsupport::readFile;

TEST(GeneratedSources, ToolBarPicturesAreTheGeneratorsOutput) {
    const std::string python = "/usr/bin/python3";
    if (!testsupport::fileExists(python)) GTEST_SKIP() << "no " << python;
    testsupport::TempDir dir;
    const std::string command = python + " '" + std::string(REPO_DIR) + "/tools/make_toolbar_icons.py' '" +
                                dir.file("tool_bar_icons.cpp") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string committed = std::string(REPO_DIR) + "/workbench/shell/gui/";
    EXPECT_EQ(readFile(dir.file("tool_bar_icons.cpp")), readFile(committed + "tool_bar_icons.cpp"));
    EXPECT_EQ(readFile(dir.file("tool_bar_icons.h")), readFile(committed + "tool_bar_icons.h"));
}
