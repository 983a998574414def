// Whole runs of the engine binary on 1, 2 and 8 threads give every result
// file byte for byte alike: a pair-kind mixture and a two-metal embedded-atom
// crystal, large enough for the cell build and several parts of the list
// loops, with the stress sums, per-particle virials, a volume and a clamp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "metal_fixture.h"
#include "support/test_support.h"

namespace {

// A crystal of 6912 atoms (12^3 fcc cells), types 1 and 2 alternating.
std::string crystal(double a, const std::string& interactions) {
    std::ostringstream s;
    s << "rx 1\namx 1\nux 1\na=" << a << "\n"
      << "group 4\n1 0 0 0\n2 a/2 a/2 0\n1 a/2 0 a/2\n2 0 a/2 a/2\n"
      << "gen 11 11 11\na 0 0\n0 a 0\n0 0 a\nbox 12 12 12\n"
      << "mass 40\nselect type 2\nmass 60\nselect box -1 -1 -1 3*a 3*a 3*a\nget_particles corner\nselect all\n"
      << interactions << "stress on\nstress_map\ntemp 300\nclamp temp 250 20\ndtime 0.3\nprint 10\nsave 20\n"
      << "run 60\nfinish\n";
    return s.str();
}

// Every file a run leaves in its folder but the console and the timings.
std::map<std::string, std::string> results(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string name = std::filesystem::relative(e.path(), dir).string();
        if (name == "timer.txt" || name == "rlist.res") continue;
        out[name] = testsupport::readFile(e.path().string());
    }
    return out;
}

}  // namespace

TEST(ThreadCountRun, ResultFilesAreAlikeOnAnyNumberOfThreads) {
    struct Case {
        const char* name;
        std::string script;
        bool metal;
    };
    const std::vector<Case> cases = {
        {"Lennard-Jones and Morse",
         crystal(5.3, "poten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 8.5 1 1\n"
                      "poten 1 2 morse\nr0 3.8 1 2\nu 0.012 1 2\nalfa 1.4 1 2\nrc 8.5 1 2\n"
                      "poten 2 2 lj\nlj_sigma 3.6 2 2\nu 0.014 2 2\nlj_n 12 2 2\nlj_m 6 2 2\nrc 8.5 2 2\nrlist 1.1\n"),
         false},
        {"embedded-atom copper and nickel", crystal(3.58, "poten 1 1 eam cuni.eam\nrlist 1.2\n"), true},
    };
    const char* kept = std::getenv("OMP_NUM_THREADS");
    const std::string keep = kept ? kept : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> first;
        for (const char* threads : {"1", "2", "8"}) {
            testsupport::TempDir dir;
            testsupport::writeFile(dir.file("lat.txt"), c.script);
            if (c.metal) metal::writeEamFile(dir.file("cuni.eam"), {metal::COPPER, metal::NICKEL}, 1.5, 5.3, 2001);
            setenv("OMP_NUM_THREADS", threads, 1);
            const auto run = testsupport::runIn(dir.path(), ZURO_BINARY, 600);
            ASSERT_EQ(run.status, 0) << run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000 : 0);
            auto files = results(dir.path());
            files.erase("console.txt");
            if (first.empty()) {
                first = files;
                EXPECT_TRUE(first.count("STRESS.RES") && first.count("corner2") && first.count("zuro.xyz"));
                continue;
            }
            ASSERT_EQ(files.size(), first.size()) << threads;
            for (const auto& [name, text] : first) EXPECT_TRUE(files[name] == text) << name << " on " << threads << " threads";
        }
    }
    if (kept) setenv("OMP_NUM_THREADS", keep.c_str(), 1);
    else unsetenv("OMP_NUM_THREADS");
}
