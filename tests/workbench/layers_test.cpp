// The workbench's core (every folder but gui/) is built and tested without
// a display: it includes no window code and names no window or widget, so
// that what it needs (reference data, session settings) is passed to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool inGuiFolder(const std::filesystem::path& path) {
    for (const auto& part : path)
        if (part == "gui") return true;
    return false;
}

}  // namespace

TEST(WorkbenchLayers, CoreFilesReachNoWindowOrWidget) {
    const std::regex window(
        R"(#include\s+"[^"]*/gui/|\b(GLChild|GLViewWindow|AppState|appState|FXList|FXRecentFiles|FXTextField|FXCheckButton|FXWindow|FXMDIChild)\b)");
    std::vector<std::string> offenders;
    int scanned = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(REPO_DIR) + "/workbench")) {
        const std::filesystem::path& path = entry.path();
        const std::string ext = path.extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
        if (inGuiFolder(std::filesystem::relative(path, std::string(REPO_DIR) + "/workbench"))) continue;
        ++scanned;
        std::ifstream in(path);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line, window))
                offenders.push_back(path.string() + ":" + std::to_string(number) + ": " + line);
    }
    EXPECT_GT(scanned, 50);
    std::ostringstream shown;
    for (const std::string& offender : offenders) shown << offender << '\n';
    EXPECT_TRUE(offenders.empty()) << shown.str();
}
