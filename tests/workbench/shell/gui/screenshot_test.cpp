// Pictures of the main window showing a crystal and of its tool bar, kept
// for a person to look at under build/artifacts/; the tool bar's buttons are
// also checked as they appear on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/gui/gl_child.h"
#include "shell/gui/tool_bar_icons.h"
#include "shell_fixture.h"
#include "support/fox_harness.h"
#include "support/test_support.h"

using shelltest::ShellTest;

namespace {

// Rock salt, 2 x 2 x 2 conventional cells (64 atoms), as an XYZ file.
std::string rockSaltXyz() {
    const double a = 5.64;
    std::string lines;
    int count = 0;
    const double basis[8][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0},
                                {0.5, 0, 0}, {0, 0.5, 0}, {0, 0, 0.5}, {0.5, 0.5, 0.5}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                for (int b = 0; b < 8; ++b) {
                    char line[128];
                    std::snprintf(line, sizeof line, "%s %.4f %.4f %.4f\n", b < 4 ? "Na" : "Cl",
                                  (i + basis[b][0]) * a, (j + basis[b][1]) * a, (k + basis[b][2]) * a);
                    lines += line;
                    ++count;
                }
    return std::to_string(count) + "\nrock salt\n" + lines;
}

}  // namespace

// The main window with the rock salt crystal imported into a document.
class ScreenshotTest : public ShellTest {
protected:
    void openRockSalt() {
        testsupport::TempDir dir;
        testsupport::writeFile(dir.file("rocksalt.xyz"), rockSaltXyz());
        fileChoices.push_back({true, dir.file("rocksalt.xyz"), dir.path(), 4, {}});
        command(GLViewWindow::ID_IMPORT);
        EXPECT_TRUE(messages.empty());
        ASSERT_EQ(documents().size(), 1u);
        EXPECT_EQ(documents()[0]->doc.atomCount, 64);
    }
};

TEST_F(ScreenshotTest, ScreenshotOfTheMainWindowWithACrystalIsKept) {
    openRockSalt();
    if (HasFatalFailure()) return;
    testsupport::processEvents();
    const std::string path = std::string(ARTIFACT_DIR) + "/main_window.png";
    ASSERT_TRUE(shelltest::saveScreenshot(window, path));
    EXPECT_TRUE(testsupport::fileExists(path));
}

namespace {

// What one tool bar button shows inside its frame.
struct ButtonPicture {
    std::string tip;
    bool enabled = false;
    std::vector<FXColor> pixels;  // row by row, inside the frame
    int drawn = 0;                // pixels not of the button's background
    int boxArea = 0;              // the smallest rectangle holding them
    size_t colours = 0;           // distinct colours among them
};

// The buttons of the bar in a screenshot of it. The background of a button
// is the colour most of its pixels have (a pressed toggle button has a
// lighter one than the bar).
std::vector<ButtonPicture> buttonPictures(FXToolBar* bar, const std::vector<FXColor>& shot) {
    std::vector<ButtonPicture> pictures;
    const FXint width = bar->getWidth();
    for (FXWindow* child = bar->getFirst(); child != nullptr; child = child->getNext()) {
        auto* button = dynamic_cast<FXLabel*>(child);
        if (button == nullptr || button->getIcon() == nullptr || !button->shown()) continue;
        ButtonPicture picture;
        picture.tip = button->getTipText().text();
        picture.enabled = button->isEnabled();
        const FXint inset = button->getBorderWidth();
        const FXint x0 = button->getX() + inset, y0 = button->getY() + inset;
        const FXint w = button->getWidth() - 2 * inset, h = button->getHeight() - 2 * inset;
        std::map<FXColor, int> counts;
        for (FXint y = y0; y < y0 + h; ++y)
            for (FXint x = x0; x < x0 + w; ++x) {
                picture.pixels.push_back(shot[size_t(y) * size_t(width) + size_t(x)]);
                ++counts[picture.pixels.back()];
            }
        FXColor background = 0;
        int most = 0;
        for (const auto& [colour, count] : counts)
            if (count > most) most = count, background = colour;
        int left = w, top = h, right = -1, bottom = -1;
        std::set<FXColor> colours;
        for (FXint y = 0; y < h; ++y)
            for (FXint x = 0; x < w; ++x) {
                const FXColor c = picture.pixels[size_t(y) * size_t(w) + size_t(x)];
                if (c == background) continue;
                ++picture.drawn;
                colours.insert(c);
                left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
            }
        picture.boxArea = picture.drawn > 0 ? (right - left + 1) * (bottom - top + 1) : 0;
        picture.colours = colours.size();
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

}  // namespace

// The tool bar as the user sees it with a crystal open, grabbed from the
// screen: every button shows a drawing of its own, in several shades and
// not a plate filling its box (as the old lettered stamps did). The
// screenshots stay for a person to look at: build/artifacts/tool_bar.png,
// and tool_bar_idle.png without a document (the document's buttons grey).
TEST_F(ScreenshotTest, ToolBarButtonsShowPicturesOnTheScreen) {
    testsupport::processEvents();
    ASSERT_TRUE(shelltest::saveScreenshot(window->getToolBar(), std::string(ARTIFACT_DIR) + "/tool_bar_idle.png"));
    openRockSalt();
    if (HasFatalFailure()) return;
    testsupport::processEvents();
    FXToolBar* bar = window->getToolBar();
    const std::vector<FXColor> shot = shelltest::grabWindow(bar);
    ASSERT_TRUE(shelltest::savePng(shot, bar->getWidth(), bar->getHeight(), std::string(ARTIFACT_DIR) + "/tool_bar.png"));

    const std::vector<ButtonPicture> pictures = buttonPictures(bar, shot);
    ASSERT_GE(pictures.size(), 28u);  // New, Open, Save, Save As and the 24 drawn here
    const std::set<std::string> filePictures = {"New", "Open", "Save", "Save As"};
    int enabled = 0;
    std::set<std::vector<FXColor>> seen;
    for (const ButtonPicture& picture : pictures) {
        SCOPED_TRACE(picture.tip);
        EXPECT_GT(picture.drawn, 20);
        EXPECT_TRUE(seen.insert(picture.pixels).second) << "looks like another button";
        // The program's older file pictures are not the generator's, and
        // disabled pictures are etched in two shades.
        if (filePictures.count(picture.tip) != 0) continue;
        EXPECT_LT(picture.drawn, picture.boxArea);
        if (!picture.enabled) continue;
        ++enabled;
        EXPECT_GE(picture.colours, 5u);
    }
    EXPECT_GE(enabled, 16);  // all but the edit, undo, reset and "none" commands
}

// Every button of the tool bar shows a drawing of its own: none is a
// framed plate with letters on it (a plate fills the box it stands in), and
// no two are the same.
TEST(ToolBarPictures, AreDrawingsEachOfItsOwn) {
    const char** pictures[] = {
        icons::undoIcon,        icons::redoIcon,      icons::printIcon,      icons::cutIcon,
        icons::copyIcon,        icons::pasteIcon,     icons::perspectiveIcon, icons::parallelIcon,
        icons::frontIcon,       icons::backIcon,      icons::leftIcon,       icons::rightIcon,
        icons::topIcon,         icons::bottomIcon,    icons::resetViewIcon,  icons::fitViewIcon,
        icons::addBondIcon,     icons::removeBondIcon, icons::boundaryIcon,  icons::runIcon,
        icons::resetIcon,       icons::selectAllIcon, icons::selectNoneIcon, icons::selectInvertIcon};
    std::set<std::vector<FXColor>> seen;
    int index = 0;
    for (const char** xpm : pictures) {
        SCOPED_TRACE("picture " + std::to_string(index++));
        FXColor* data = nullptr;
        FXint width = 0, height = 0;
        ASSERT_TRUE(fxloadXPM(xpm, data, width, height));
        ASSERT_EQ(width, 16);
        ASSERT_EQ(height, 16);
        int x0 = width, y0 = height, x1 = -1, y1 = -1, opaque = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (FXALPHAVAL(data[y * width + x]) != 0) {
                    ++opaque;
                    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        ASSERT_GT(opaque, 20);
        EXPECT_LT(opaque, (x1 - x0 + 1) * (y1 - y0 + 1));
        seen.insert(std::vector<FXColor>(data, data + width * height));
        FXFREE(&data);
    }
    EXPECT_EQ(seen.size(), std::size(pictures));
}
