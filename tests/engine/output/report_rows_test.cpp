// Rows of the result files over runs of every kind: the hard-sphere rows of
// PARAM.RES, the time of a result series started anew from a state file,
// and the snapshots of "save".
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dynamics/run_helpers.h"
#include "engine_fixture.h"

using namespace zuro;

namespace {

class ReportRowsTest : public EngineTest {
protected:
    // An argon crystal of 3 x 3 x 3 fcc cells at 40 K.
    static std::string crystal() {
        return runtest::fccArgonScript("5.26", 2, runtest::argonLjScript("7.7")) + "temp 40\n";
    }

    std::vector<std::string> rows(const std::string& name) const { return runtest::linesOf(file(name)); }

    static size_t fieldCount(const std::string& row) {
        std::istringstream in(row);
        size_t n = 0;
        for (std::string field; in >> field;) ++n;
        return n;
    }
};

}  // namespace

// A hard-sphere run writes its rows of PARAM.RES in the 13 columns and the
// layout of the first row, which every other run writes.
TEST_F(ReportRowsTest, HardSphereRowsHaveTheColumnsOfEveryOtherRow) {
    ASSERT_EQ(runScript(crystal() + "integrator hard_spheres\ndiam 3\ndtime 1\nprint 20\nsave 0\nrun 100\n"), 0)
        << file("error.txt");
    const auto param = rows("PARAM.RES");
    ASSERT_GT(param.size(), 3u);
    for (size_t k = 1; k < param.size(); ++k) {
        EXPECT_EQ(fieldCount(param[k]), 13u) << param[k];
        EXPECT_EQ(param[k].size(), param[1].size()) << param[k];
    }
}

// "read state file replace" starts a new series of result files, but the
// simulation goes on: its time with its step numbers. The rows it writes are
// those of the same steps run in one go.
TEST_F(ReportRowsTest, ReadStateReplaceGoesOnWithTheTimeOfTheSavedRun) {
    const std::string settings = "dtime 0.5\nprint 1\nsave 0\n";
    ASSERT_EQ(runScript(crystal() + settings + "run 20\n"), 0) << file("error.txt");
    const auto whole = rows("PARAM.RES");
    ASSERT_EQ(whole.size(), 22u);  // header, the start and 20 steps

    ASSERT_EQ(runScript(crystal() + settings + "run 10\nwrite state\n"), 0) << file("error.txt");
    ASSERT_EQ(runScript("read state resume.bin replace\nrun 10\n"), 0) << file("error.txt");
    const auto second = rows("PARAM.RES");
    ASSERT_EQ(second.size(), 11u);
    EXPECT_EQ(second[0], whole[0]);
    for (size_t k = 1; k < second.size(); ++k) EXPECT_EQ(second[k], whole[k + 11]) << k;
}

// "save 0" writes no snapshot at all, not even the start; "save n" writes the
// start, every n steps and the end.
TEST_F(ReportRowsTest, SaveZeroWritesNoSnapshot) {
    struct Case {
        const char* save;
        std::vector<std::string> snapshots;
    };
    const Case cases[] = {
        {"save 0", {}},
        {"save 5", {"00000000.pdb", "00000005.pdb", "00000010.pdb", "00000012.pdb"}},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir_.file("pdb_v"));
        std::filesystem::create_directory(dir_.file("pdb_v"));
        ASSERT_EQ(runScript(crystal() + "dtime 0.2\nprint 5\n" + c.save + "\nrun 12\n"), 0) << file("error.txt");
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.file("pdb_v")))
            if (entry.path().extension() == ".pdb") written.push_back(entry.path().filename().string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.snapshots) << c.save;
        if (c.snapshots.empty()) {
            EXPECT_EQ(std::filesystem::file_size(dir_.file("LENT.BIN")), 0u);
        }
    }
}
