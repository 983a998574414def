// The toolkit's message boxes of the program, as the user sees them.
#include <fx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/message_box.h"
#include "support/fox_harness.h"
#include "support/test_support.h"

using namespace FX;

namespace {

// However long its message (an engine's stop with the script line it came
// from, a path deep in folders), a box stands whole on the screen, its text
// in lines that read well, every word of it kept.
TEST(MessageBoxes, ALongMessageIsWrappedIntoABoxWithinTheScreen) {
    if (!testsupport::displayAvailable()) GTEST_SKIP() << "no X display";
    testsupport::MainWindowHarness harness;
    testsupport::ToolkitBoxes boxes(harness.window());
    const std::string engineStop =
        "Ewald sum: the estimated RMS force error of the reciprocal sum, 0.105 eV/A, exceeds 0.001 of the force "
        "between two unit charges 1 A apart (14.4 eV/A): lower alpha or raise the k-limits (0 derives them from the "
        "box) (lat.txt line 53: run 1000)";
    const std::string deepPath = "Can't open file: /home/user/" + std::string(40, 'x') + "/" +
                                 std::string(60, 'y') + "/" + std::string(70, 'z') + "/lat.txt";
    for (const std::string& text : {engineStop, deepPath, std::string("Solution is done")}) {
        showMessage(MessageIcon::Error, "Error", text);
        ASSERT_FALSE(boxes.places.empty()) << text;
        const testsupport::ToolkitBoxes::Place place = boxes.places.back();
        const int screen = harness.window()->getRoot()->getWidth();
        EXPECT_GE(place.x, 0) << text;
        EXPECT_LE(place.x + place.width, screen) << text;
        EXPECT_LE(place.width, screen / 2 + 200) << text;
        // The words as they were, the lines joined again.
        std::string shown = boxes.texts.back();
        for (char& c : shown)
            if (c == '\n') c = ' ';
        std::string expected = text;
        if (text == deepPath) {
            // A path is broken after its folders, without a blank.
            shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
            expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
        }
        EXPECT_EQ(shown, expected);
    }
    EXPECT_EQ(boxes.texts.back(), "Solution is done");  // short: as it is
}

}  // namespace
