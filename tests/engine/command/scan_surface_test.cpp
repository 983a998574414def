// "scan_surface": one particle moved over a grid, one energy row per point.
#include <cmath>
#include <sstream>

#include "engine_fixture.h"

using namespace zuro;

namespace {

class ScanSurfaceTest : public EngineTest {
protected:
    std::vector<std::vector<double>> rows() const {
        std::vector<std::vector<double>> result;
        std::istringstream in(file("ScanSurface.res"));
        for (std::string line; std::getline(in, line);) {
            std::istringstream l(line);
            std::vector<double> row;
            for (double v; l >> v;) row.push_back(v);
            result.push_back(row);
        }
        return result;
    }
};

// Two argon atoms; the second one is scanned.
const std::string ARGON = "rx 2\namx 1\nux 1\nmass 39.948\npoten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\n"
                          "lj_n 12 1 1\nlj_m 6 1 1\nrc 12 1 1\ngroup 2\n1 0 0 0\n1 2 0 0\n";

double lj(double r) {
    const double s6 = std::pow(3.405 / r, 6);
    return 4.0 * 0.0104 * (s6 * s6 - s6);
}

}  // namespace

TEST_F(ScanSurfaceTest, GridRowsWithTheEnergyOfEachPoint) {
    // Lines after the command are read as they are: upper case and commas too.
    ASSERT_EQ(runScript(ARGON + "scan_surface 3 2 1 2\n3.5, 0, 0 ! origin\n2 0 0\n0 0.5E0 0\n9 9 9\n"), 0);
    const auto r = rows();
    ASSERT_EQ(r.size(), 6u);
    const double expected[6][3] = {{3.5, 0, 0}, {4.5, 0, 0}, {5.5, 0, 0}, {3.5, 0.5, 0}, {4.5, 0.5, 0}, {5.5, 0.5, 0}};
    for (size_t k = 0; k < 6; ++k) {
        ASSERT_EQ(r[k].size(), 7u);
        EXPECT_EQ(r[k][0], static_cast<double>(k % 3));
        EXPECT_EQ(r[k][1], static_cast<double>(k / 3));
        EXPECT_EQ(r[k][2], 0.0);
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(r[k][3 + c], expected[k][c], 1e-6);
        const double d = std::hypot(expected[k][0], expected[k][1]);
        // The energy per particle of the pair.
        EXPECT_NEAR(r[k][6], lj(d) / 2.0, 1e-9) << k;
    }
    // The particle stays at the last point, in internal units.
    EXPECT_EQ(POS_X(2), 5.5 / 2.0);
    EXPECT_EQ(POS_Y(2), 0.5 / 2.0);
    EXPECT_NE(file("timer.txt"), "");
    // The layout: three integers of width 5, four fields of width 16.
    std::istringstream in(file("ScanSurface.res"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.size(), 15u + 4 * 16);
    EXPECT_EQ(line.substr(0, 15), "    0    0    0");
}

TEST_F(ScanSurfaceTest, SinglePointsAndEmptyGrids) {
    ASSERT_EQ(runScript(ARGON + "scan_surface 1 1 1 2\n4 0 0\n1 0 0\n0 1 0\n0 0 1\n"), 0);
    auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_NEAR(r[0][3], 4.0, 1e-6);  // a single point lies at the origin
    ASSERT_EQ(runScript(ARGON + "scan_surface 0 3 3 2\n4 0 0\n1 0 0\n0 1 0\n0 0 1\n"), 0);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(testsupport::fileExists(dir_.file("ScanSurface.res")));
}

TEST_F(ScanSurfaceTest, RefusedScans) {
    const std::pair<std::string, std::string> cases[] = {
        {"scan_surface\n", "Error in scan_surface: Missing operand: nA"},
        {"scan_surface 1\n", "Error in scan_surface: Missing operand: nB"},
        {"scan_surface 1 1\n", "Error in scan_surface: Missing operand: nC"},
        {"scan_surface 1 1 1\n", "Error in scan_surface: Missing operand: AtomNumber"},
        {"scan_surface 1 1 1 2\n0 0 0\n1 0\n", "Error in scan_surface: the line of the vector A must hold three numbers"},
        {"scan_surface 1 1 1 2\n0 0 0\n", "Error in scan_surface: the line of the vector A must hold three numbers"},
        {"scan_surface 1 1 1 3\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n", "Error in scan_surface: particle 3 does not exist"},
    };
    for (const auto& [tail, message] : cases) {
        EXPECT_EQ(runScript(ARGON + tail), 1) << tail;
        EXPECT_EQ(file("error.txt"), " " + message + "\n") << tail;
    }
    testsupport::writeFile(dir_.file("abort.txt"), "");
    EXPECT_EQ(runScript(ARGON + "scan_surface 2 1 1 2\n4 0 0\n1 0 0\n0 1 0\n0 0 1\n"), 1);
    EXPECT_EQ(file("error.txt"), " Calculation was aborted by user\n");
    EXPECT_TRUE(rows().empty());
}
