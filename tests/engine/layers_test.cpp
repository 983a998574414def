// The engine's floors: a folder includes its own headers and those of the
// floors below it, so the core stands alone and no two folders need each
// other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each folder and the folders below it that it may include.
const std::map<std::string, std::set<std::string>> BELOW = {
    {"core", {}},
    {"interactions", {"core"}},
    {"qeq", {"core", "interactions"}},
    {"output", {"core", "interactions"}},
    {"dynamics", {"core", "interactions", "output"}},
    {"command", {"core", "interactions", "qeq", "output", "dynamics"}},
};

TEST(EngineLayers, EachFolderIncludesOnlyTheFloorsBelowIt) {
    const fs::path engine = fs::path(REPO_DIR) / "engine";
    const std::regex include(R"re(^\s*#\s*include\s*"([A-Za-z_]+)/)re");
    std::string faults;
    for (const auto& entry : fs::recursive_directory_iterator(engine)) {
        const fs::path file = fs::relative(entry.path(), engine);
        const std::string ext = file.extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string folder = file.begin()->string();
        const auto floor = BELOW.find(folder);
        if (floor == BELOW.end()) {
            faults += file.string() + ": a folder on no floor\n";
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        for (int number = 1; std::getline(in, line); ++number) {
            if (!std::regex_search(line, m, include)) continue;
            if (m[1] != folder && floor->second.count(m[1]) == 0)
                faults += file.string() + ":" + std::to_string(number) + ": " + line + "\n";
        }
    }
    EXPECT_EQ(faults, "");
}

// The neighbour lists are built below every force routine: the pair kinds'
// forces over the list call the builds, never the other way round.
TEST(EngineLayers, NeighbourListsIncludeNoForceRoutine) {
    const fs::path interactions = fs::path(REPO_DIR) / "engine" / "interactions";
    const std::regex forceHeader(
        R"re(^\s*#\s*include\s*"interactions/(forces|energy|force_routines|pair_list_kernels|eam|many_body)\.h")re");
    std::string faults;
    for (const char* name : {"neighbour_list.h", "neighbour_list.cpp"}) {
        std::ifstream in(interactions / name);
        ASSERT_TRUE(in) << name;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line, forceHeader))
                faults += std::string(name) + ":" + std::to_string(number) + ": " + line + "\n";
    }
    EXPECT_EQ(faults, "");
}

}  // namespace
