// The engine's floors: a folder includes its own headers and those of the
// floors below it, and its library calls only routines of its own floor and
// the floors below, so the core stands alone and no two folders need each
// other; inside a floor, files include each other in no circle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "support/include_circles.h"
#include "support/object_symbols.h"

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

// Each floor's static library, as the build made it.
const std::map<std::string, std::string> LIBRARY = {
    {"core", FLOOR_LIBRARY_CORE},         {"interactions", FLOOR_LIBRARY_INTERACTIONS},
    {"qeq", FLOOR_LIBRARY_QEQ},           {"output", FLOOR_LIBRARY_OUTPUT},
    {"dynamics", FLOOR_LIBRARY_DYNAMICS}, {"command", FLOOR_LIBRARY_COMMAND},
};

TEST(EngineLayers, EachFloorCallsOnlyItselfAndTheFloorsBelowIt) {
    std::map<std::string, testsupport::Symbols> floors;
    for (const auto& [floor, library] : LIBRARY) {
        // The engine's own symbols: those of namespace zuro.
        floors[floor] = testsupport::symbolsOf(NM_PROGRAM, library, "4zuro");
        ASSERT_FALSE(floors[floor].defined.empty()) << "no engine symbols read from " << library;
    }
    std::string faults;
    for (const auto& [floor, symbols] : floors) {
        std::set<std::string> reachable = BELOW.at(floor);
        reachable.insert(floor);
        for (const std::string& name : symbols.undefined) {
            bool below = false;
            std::string where;
            for (const auto& [other, otherSymbols] : floors) {
                if (otherSymbols.defined.count(name) == 0) continue;
                if (reachable.count(other)) below = true;
                else where += " " + other;
            }
            if (!below)
                faults += floor + " calls " + name + ", defined in" + (where.empty() ? " no floor" : where) + "\n";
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
    for (const char* name : {"neighbour_list.h", "neighbour_list.cpp", "neighbour_list_internal.h", "cell_grid.h",
                             "cell_grid.cpp", "skin_test.cpp", "row_sort.cpp", "work_parts.h", "work_parts.cpp"}) {
        std::ifstream in(interactions / name);
        ASSERT_TRUE(in) << name;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line, forceHeader))
                faults += std::string(name) + ":" + std::to_string(number) + ": " + line + "\n";
    }
    EXPECT_EQ(faults, "");
}

// Inside a floor the files stand on each other too: a source with its header
// includes the others of its folder in no circle, so each can be read, and
// changed, above what it uses. (The core and the command folder are not held
// to this yet.)
TEST(EngineLayers, NoCircleOfIncludesInsideAFloor) {
    const fs::path engine = fs::path(REPO_DIR) / "engine";
    for (const std::string folder : {"interactions", "qeq", "output", "dynamics"}) {
        const std::regex include("^\\s*#\\s*include\\s*\"" + folder + "/([A-Za-z_/]+)\\.h\"");
        // A file and its header are one node, named by the path without extension.
        testsupport::Arrows arrows;
        for (const auto& entry : fs::recursive_directory_iterator(engine / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const fs::path file = fs::relative(entry.path(), engine / folder);
            const std::string node = fs::path(file).replace_extension().string();
            std::ifstream in(entry.path());
            std::smatch m;
            for (std::string line; std::getline(in, line);)
                if (std::regex_search(line, m, include) && m[1] != node) arrows[node].emplace(m[1], file.string());
        }
        EXPECT_EQ(testsupport::firstCircle(arrows), "") << folder;
    }
}

// What a kernel keeps from one force evaluation to the next for the run it
// serves lives in G.KERNEL_WORKSPACE, which SET_DEFAULTS drops with the rest
// of the state. Any other object a kernel source keeps alive between calls
// (a function's static or thread_local variable) must hold nothing a run can
// tell: each thread's scratch, written before it is read; memory kept mapped;
// a table kept while the numbers it was made from stay the same. These are
// they, by file and name; a new one is either of that sort (add it here) or
// belongs in the workspace.
TEST(EngineLayers, KernelsKeepNoOtherStateBetweenEvaluations) {
    const std::set<std::string> allowed = {
        "eam.cpp: buffers",                      // each thread's scratch of the density rows
        "eam.cpp: out",                          // each thread's scratch of the sum records
        "eam.cpp: lastGrid",                     // where the all-pairs density pass starts its search of grids
        "list_rows.h: slots",                    // the in-order sums' memory, kept mapped
        "periodic_pairs.cpp: row",               // each thread's row of partners
        "stillinger_weber.cpp: keptNumbers",     // the angle table, with the numbers it is made from
        "stillinger_weber.cpp: kept",
        "stillinger_weber.cpp: scratch",         // each thread's scratch
        "stillinger_weber_parameters.cpp: guard",  // the parameter file's numbers, with its stamp
        "stillinger_weber_parameters.cpp: keptPath",
        "stillinger_weber_parameters.cpp: kept",
        "stillinger_weber_parameters.cpp: keptNumbers",
        "tersoff.cpp: terms",                    // each thread's terms of one centre
    };
    // `static` or `thread_local` objects; not constants, and not functions.
    const std::regex kept(
        R"re(^\s*(?:static\s+thread_local|thread_local\s+static|thread_local|static)\s+(?!const\b|constexpr\b|inline\b)([^=;(]*?)\s*([A-Za-z_]\w*)\s*(?:\{[^}]*\}|=[^;]*)?;)re");
    const fs::path interactions = fs::path(REPO_DIR) / "engine" / "interactions";
    std::string faults;
    for (const auto& entry : fs::recursive_directory_iterator(interactions)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        const std::string file = fs::relative(entry.path(), interactions).string();
        std::ifstream in(entry.path());
        std::smatch m;
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line, m, kept) && allowed.count(file + ": " + m[2].str()) == 0)
                faults += file + ":" + std::to_string(number) + ": " + line + "\n";
    }
    EXPECT_EQ(faults, "");
}

}  // namespace
