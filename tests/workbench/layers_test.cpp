// The workbench's core and the platform (every folder but gui/) are built
// and tested without a display: they include neither the toolkit nor window
// code and name no window or widget, so that what the core needs (reference
// data, session settings) is passed to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/include_circles.h"

using testsupport::Arrows;
using testsupport::firstCircle;

namespace {

bool inGuiFolder(const std::filesystem::path& path) {
    for (const auto& part : path)
        if (part == "gui") return true;
    return false;
}

}  // namespace

TEST(WorkbenchLayers, CoreFilesReachNoWindowOrWidget) {
    const std::regex window(
        R"(#include\s+"[^"]*/gui/|#include\s+<(fx|FX)|\b(GLChild|GLViewWindow|AppState|appState|FXList|FXRecentFiles|FXTextField|FXCheckButton|FXWindow|FXMDIChild)\b)");
    std::vector<std::string> offenders;
    int scanned = 0;
    for (const char* top : {"/workbench", "/platform"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(REPO_DIR) + top)) {
            const std::filesystem::path& path = entry.path();
            const std::string ext = path.extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc")) continue;
            if (inGuiFolder(std::filesystem::relative(path, std::string(REPO_DIR) + top))) continue;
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

namespace {

// The folder a quoted include of a file in `folder` names, relative to the
// repository; empty when it is none of the repository's files.
std::filesystem::path includedFolder(const std::filesystem::path& folder, const std::string& include) {
    const std::filesystem::path repo(REPO_DIR);
    for (const std::filesystem::path& base : {repo / "workbench", repo, repo / folder})
        if (std::filesystem::exists(base / include))
            return std::filesystem::relative((base / include).lexically_normal(), repo).parent_path();
    return {};
}

// The feature a folder belongs to: the folder under workbench/ with its gui/
// folder, or the platform with its own.
std::string featureOf(const std::filesystem::path& folder) {
    auto part = folder.begin();
    if (part == folder.end()) return {};
    if (*part == "platform") return "platform";
    if (*part != "workbench" || ++part == folder.end()) return {};
    return "workbench/" + part->string();
}

}  // namespace

// The windows of a feature reach the document window through its face in
// document/gui, and the shell makes the windows that hold the features.
// Folders, and the features they make up (a folder with its gui/ folder),
// include each other one way only, with no circle through several, so a
// dialog is added in its feature's folder alone and what two features share
// lives below both. The document's file commands are a face the formats
// carry out, handed to the window by the shell, so the document includes
// no format.
TEST(WorkbenchLayers, FoldersAndFeaturesIncludeEachOtherOneWayOnly) {
    const std::filesystem::path repo(REPO_DIR);
    const std::regex include(R"re(^\s*#include\s+"([^"]+)")re");
    Arrows folders, features;
    for (const char* top : {"workbench", "platform"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(repo / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::string file = std::filesystem::relative(entry.path(), repo).string();
            const std::filesystem::path folder = std::filesystem::relative(entry.path(), repo).parent_path();
            std::ifstream in(entry.path());
            std::smatch match;
            for (std::string line; std::getline(in, line);) {
                if (!std::regex_search(line, match, include)) continue;
                const std::filesystem::path to = includedFolder(folder, match[1].str());
                if (to.empty() || to == folder) continue;
                folders[folder.string()].emplace(to.string(), file);
                if (featureOf(to) != featureOf(folder)) features[featureOf(folder)].emplace(featureOf(to), file);
            }
        }
    size_t count = 0;
    for (const auto& [from, targets] : folders) count += targets.size();
    EXPECT_GT(count, 40u);
    EXPECT_GT(features.size(), 5u);
    EXPECT_EQ(firstCircle(folders), "");
    EXPECT_EQ(firstCircle(features), "");
}
