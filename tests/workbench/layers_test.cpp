// The workbench's core and the platform (every folder but gui/) are built
// and tested without a display: they include neither the toolkit nor window
// code and name no window or widget, so that what the core needs (reference
// data, session settings) is passed to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/include_circles.h"
#include "support/object_symbols.h"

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

namespace {

// The workbench's floors, each a folder with its gui/ folder, and the floors
// below each that it may include and call: the shell makes the windows that
// hold the features; tasks build on editing's dialogs; editing, the builders
// and the results stand side by side on the formats, the formats on the
// document, the document on the platform.
const std::set<std::string> UNDER_FEATURES = {"formats", "document", "platform"};
const std::map<std::string, std::set<std::string>> BELOW = {
    {"platform", {}},
    {"document", {"platform"}},
    {"formats", {"document", "platform"}},
    {"editing", UNDER_FEATURES},
    {"builders", UNDER_FEATURES},
    {"results", UNDER_FEATURES},
    {"tasks", {"editing", "builders", "results", "formats", "document", "platform"}},
    {"shell", {"tasks", "editing", "builders", "results", "formats", "document", "platform"}},
};

// The floor of a path relative to the repository; empty outside the floors.
std::string floorOf(const std::filesystem::path& path) {
    auto part = path.begin();
    if (part == path.end()) return {};
    if (*part == "platform") return "platform";
    if (*part != "workbench" || ++part == path.end()) return {};
    return BELOW.count(part->string()) ? part->string() : std::string();
}

bool mayReach(const std::string& from, const std::string& to) { return from == to || BELOW.at(from).count(to) > 0; }

// Each source and header of the floors, with its floor.
std::vector<std::pair<std::filesystem::path, std::string>> floorFiles(bool headersOnly) {
    const std::filesystem::path repo(REPO_DIR);
    std::vector<std::pair<std::filesystem::path, std::string>> files;
    for (const char* top : {"workbench", "platform"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(repo / top)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && (headersOnly || ext != ".cpp"))) continue;
            const std::filesystem::path file = std::filesystem::relative(entry.path(), repo);
            files.emplace_back(file, floorOf(file));
        }
    return files;
}

// The floor of an object file of the workbench's libraries, from the source
// path the build mirrors under the library's folder (platform sources,
// outside workbench/, come under "__/").
std::string floorOfObject(const std::string& object) {
    std::filesystem::path source;
    const size_t dir = object.find(".dir/");
    if (dir == std::string::npos) return {};
    bool inside = false;
    for (const auto& part : std::filesystem::path(object.substr(dir + 5))) {
        if (part == "." || (!inside && part == "__")) continue;
        inside = true;
        source /= part;
    }
    return floorOf(*source.begin() == "platform" ? source : "workbench" / source);
}

// The objects of the workbench's libraries by floor.
std::map<std::string, std::vector<std::string>> objectsByFloor() {
    std::map<std::string, std::vector<std::string>> objects;
    std::ifstream list(WORKBENCH_OBJECTS);
    for (std::string object; std::getline(list, object);)
        if (!object.empty()) objects[floorOfObject(object)].push_back(object);
    return objects;
}

// The symbols of each object of the workbench's libraries, read once.
const testsupport::Symbols& symbolsOfObject(const std::string& object) {
    static const std::map<std::string, testsupport::Symbols> each = [] {
        std::vector<std::string> all;
        for (const auto& [floor, objects] : objectsByFloor()) all.insert(all.end(), objects.begin(), objects.end());
        return testsupport::symbolsOfEach(NM_PROGRAM, all);
    }();
    static const testsupport::Symbols none;
    const auto found = each.find(object);
    return found != each.end() ? found->second : none;
}

}  // namespace

TEST(WorkbenchLayers, EachFloorIncludesOnlyTheFloorsBelowIt) {
    const std::filesystem::path repo(REPO_DIR);
    const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)")re");
    std::string faults;
    for (const auto& [file, floor] : floorFiles(false)) {
        if (floor.empty()) {
            faults += file.string() + ": a folder on no floor\n";
            continue;
        }
        std::ifstream in(repo / file);
        std::smatch m;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (!std::regex_search(line, m, include)) continue;
            const std::filesystem::path to = includedFolder(file.parent_path(), m[1].str());
            if (to.empty()) continue;  // the system's and the toolkit's headers
            const std::string toFloor = floorOf(to);
            if (toFloor.empty() || !mayReach(floor, toFloor))
                faults += file.string() + ":" + std::to_string(number) + ": " + line + "\n";
        }
    }
    EXPECT_EQ(faults, "");
}

TEST(WorkbenchLayers, EachFloorCallsOnlyItselfAndTheFloorsBelowIt) {
    std::map<std::string, testsupport::Symbols> floors;
    for (const auto& [floor, objects] : objectsByFloor()) {
        ASSERT_FALSE(floor.empty()) << "an object on no floor: " << objects.front();
        for (const std::string& object : objects) {
            const testsupport::Symbols& symbols = symbolsOfObject(object);
            floors[floor].defined.insert(symbols.defined.begin(), symbols.defined.end());
            floors[floor].undefined.insert(symbols.undefined.begin(), symbols.undefined.end());
        }
    }
    for (const auto& [floor, below] : BELOW)
        if (floor != "shell") EXPECT_FALSE(floors[floor].defined.empty()) << "no symbols read of " << floor;
    std::string faults;
    for (const auto& [floor, symbols] : floors)
        for (const std::string& name : symbols.undefined) {
            bool below = false;
            std::string where;
            for (const auto& [other, otherSymbols] : floors) {
                if (otherSymbols.defined.count(name) == 0) continue;
                if (mayReach(floor, other)) below = true;
                else where += " " + other;
            }
            if (!below && !where.empty()) faults += floor + " calls " + name + ", defined in" + where + "\n";
        }
    EXPECT_EQ(faults, "");
}

// What a floor's headers declare, a floor above cannot be the one to define:
// a lower floor could then call it. (Checked for the functions outside
// classes and namespaces, which a header declares at the start of a line.)
TEST(WorkbenchLayers, EachFloorDefinesWhatItsHeadersDeclare) {
    const std::filesystem::path repo(REPO_DIR);
    const std::regex declaration(
        R"re(^(?!(?:return|using|typedef|friend|class|struct|enum|namespace|template|static|inline|constexpr)\b)[A-Za-z_][\w:<>,]*(?:\s+[\w:<>,]+)*[\s*&]+([A-Za-z_]\w*)\()re");
    // Unqualified functions, by their mangled name's start, and the floor
    // whose objects define them.
    std::map<std::string, std::string> definedBy;
    for (const auto& [floor, objects] : objectsByFloor())
        for (const std::string& object : objects)
            for (const auto& [name, type] : symbolsOfObject(object).defined) {
                size_t used = 0;
                if (type != 'T' || name.rfind("_Z", 0) != 0 || !std::isdigit(static_cast<unsigned char>(name[2])))
                    continue;
                const int length = std::stoi(name.substr(2), &used);
                definedBy[name.substr(2 + used, length)] = floor;
            }
    ASSERT_FALSE(definedBy.empty());
    std::string faults;
    for (const auto& [file, floor] : floorFiles(true)) {
        std::ifstream in(repo / file);
        std::smatch m;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (!std::regex_search(line, m, declaration)) continue;
            const auto definer = definedBy.find(m[1].str());
            if (definer != definedBy.end() && definer->second != floor)
                faults += file.string() + ":" + std::to_string(number) + ": " + m[1].str() + ", defined in " +
                          definer->second + "\n";
        }
    }
    EXPECT_EQ(faults, "");
}

// The program-wide object is the shell's: a feature takes the session
// settings, the help pages and the animation panel from what its window
// hands it, never from the object behind the window.
TEST(WorkbenchLayers, OnlyTheShellReachesTheProgramWideObject) {
    const std::filesystem::path repo(REPO_DIR);
    const std::regex programWide(R"(\b(appState|AppState|appSessionSettings|appReferenceData)\b)");
    std::string faults;
    for (const auto& [file, floor] : floorFiles(false)) {
        if (floor == "shell") continue;
        std::ifstream in(repo / file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line, programWide))
                faults += file.string() + ":" + std::to_string(number) + ": " + line + "\n";
    }
    EXPECT_EQ(faults, "");
}
