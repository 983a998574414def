// A picture of the main window showing a crystal, for a person to look at
// (not compared): build/artifacts/main_window.png.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "document/gui/gl_child.h"
#include "formats/document_format.h"
#include "formats/structure_formats.h"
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

TEST_F(ShellTest, ScreenshotOfTheMainWindowWithACrystalIsKept) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("rocksalt.xyz"), rockSaltXyz());
    if (structureFormat(StructureType::Xyz).importer != nullptr) {
        fileChoices.push_back({true, dir.file("rocksalt.xyz"), dir.path(), 4, {}});
        command(GLViewWindow::ID_IMPORT);
    } else {
        // Until the structure readers are in, the same crystal as a document.
        DocumentData d;
        d.numTypes = 2;
        d.typeNames[0] = "Na";
        d.typeNames[1] = "Cl";
        d.typeRadii[0] = 0.6;
        d.typeRadii[1] = 0.9;
        d.typeColors[0] = makeColor(170, 90, 240);
        d.typeColors[1] = makeColor(30, 240, 30);
        d.cellA = d.cellB = d.cellC = 11.28;
        d.cellVectorsFromParameters();
        d.cellBoxMode = 1;
        int n = 0;
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                for (int k = 0; k < 2; ++k)
                    for (int b = 0; b < 8; ++b) {
                        const double h = 0.5;
                        const double basis[8][3] = {{0, 0, 0}, {0, h, h}, {h, 0, h}, {h, h, 0},
                                                    {h, 0, 0}, {0, h, 0}, {0, 0, h}, {h, h, h}};
                        d.setAtom(uint32_t(n++), (i + basis[b][0]) * 5.64, (j + basis[b][1]) * 5.64,
                                  (k + basis[b][2]) * 5.64, b < 4 ? 1 : 2, 0, 0);
                    }
        d.atomCount = n;
        ASSERT_TRUE(writeDocumentFile(dir.file("rocksalt.tvr"), d, DocumentView{}));
        window->openFile(dir.file("rocksalt.tvr").c_str());
    }
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(documents().size(), 1u);
    EXPECT_EQ(documents()[0]->doc.atomCount, 64);
    testsupport::processEvents();
    const std::string path = std::string(ARTIFACT_DIR) + "/main_window.png";
    ASSERT_TRUE(shelltest::saveScreenshot(window, path));
    EXPECT_TRUE(testsupport::fileExists(path));
}

// The tool bar as the user sees it, for a person to look at (not compared):
// build/artifacts/tool_bar_idle.png without a document (the document's
// buttons disabled) and tool_bar.png with a new document.
TEST_F(ShellTest, ScreenshotsOfTheToolBarAreKept) {
    testsupport::processEvents();
    const std::string idle = std::string(ARTIFACT_DIR) + "/tool_bar_idle.png";
    ASSERT_TRUE(shelltest::saveScreenshot(window->getToolBar(), idle));
    command(GLViewWindow::ID_NEW);
    ASSERT_EQ(documents().size(), 1u);
    testsupport::processEvents();
    const std::string path = std::string(ARTIFACT_DIR) + "/tool_bar.png";
    ASSERT_TRUE(shelltest::saveScreenshot(window->getToolBar(), path));
    EXPECT_TRUE(testsupport::fileExists(idle));
    EXPECT_TRUE(testsupport::fileExists(path));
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
