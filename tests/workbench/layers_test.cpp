// The workbench's core (every folder but gui/) is built and tested without
// a display: it includes no window code and names no window or widget, so
// that what it needs (reference data, session settings) is passed to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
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

}  // namespace

// The windows of a feature reach the document window through its face in
// document/gui, and the shell makes the windows that hold the features: no
// two folders include each other, so a dialog is added in its feature's
// folder alone. The one pair left is the document model and the formats:
// the formats read into DocumentData, and the document's file commands
// (document_commands.cpp, undo_history.cpp) read and write through them.
TEST(WorkbenchLayers, FoldersIncludeEachOtherOneWayOnly) {
    const std::filesystem::path repo(REPO_DIR);
    const std::regex include(R"re(^\s*#include\s+"([^"]+)")re");
    std::map<std::pair<std::string, std::string>, std::string> arrows;  // (from, to) -> one file that includes
    for (const char* top : {"workbench", "platform"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(repo / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            const std::filesystem::path folder = std::filesystem::relative(entry.path(), repo).parent_path();
            std::ifstream in(entry.path());
            std::smatch match;
            for (std::string line; std::getline(in, line);) {
                if (!std::regex_search(line, match, include)) continue;
                const std::filesystem::path to = includedFolder(folder, match[1].str());
                if (!to.empty() && to != folder)
                    arrows.emplace(std::make_pair(folder.string(), to.string()),
                                   std::filesystem::relative(entry.path(), repo).string());
            }
        }
    EXPECT_GT(arrows.size(), 40u);
    const std::set<std::pair<std::string, std::string>> known{{"workbench/document", "workbench/formats"}};
    std::ostringstream both;
    for (const auto& [pair, file] : arrows) {
        const auto back = arrows.find({pair.second, pair.first});
        if (pair.first < pair.second && back != arrows.end() && known.count(pair) == 0)
            both << pair.first << " <-> " << pair.second << " (" << file << ", " << back->second << ")\n";
    }
    EXPECT_TRUE(both.str().empty()) << both.str();
}
