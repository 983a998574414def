// Radial distribution of a volume and the coordination histogram.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dynamics/run_helpers.h"
#include "engine_fixture.h"
#include "interactions/box_geometry.h"
#include "output/volume_analyses.h"

using namespace zuro;

namespace {

struct Row {
    double r, g;
};

// The rows of one distribution block, up to its closing line.
std::vector<Row> rdfRows(const std::string& text, bool header) {
    std::vector<Row> rows;
    std::istringstream in(text);
    std::string line;
    if (header) std::getline(in, line);
    while (std::getline(in, line) && line != "  ") {
        EXPECT_EQ(line.size(), 28u) << line;
        rows.push_back({std::stod(line.substr(0, 14)), std::stod(line.substr(14, 14))});
    }
    return rows;
}

class RdfTest : public EngineTest {
protected:
    // Particles in a periodic cubic box of edge `box`, the identity cell,
    // and volume "c" holding particle 1 only.
    void periodicBox(const std::vector<std::array<double, 3>>& positions, double box) {
        runtest::makeParticles(std::vector<int>(positions.size(), 1), positions);
        runtest::setUnits(1.0, 1.0, 1.0);
        G.BOX_LX = G.BOX_LY = G.BOX_LZ = box;
        SET_PERIODIC_FLAGS();
        CELL_INVERSE();
        G.PI = 3.141592653589793;
        G.N_VOLUMES = 1;
        G.VOL_NAME[1] = "c";
        G.VOL_COUNT[1] = 1;
        G.VOL_MEMBERS = {0, 1};
    }
};

}  // namespace

TEST_F(RdfTest, FccCrystalHasTwelveNeighboursInItsFirstShell) {
    const double a = 5.3;
    std::filesystem::create_directory(dir_.file("pdb_v"));
    ASSERT_EQ(runScript(runtest::fccArgonScript("5.3", 3, runtest::argonLjScript("8.5")) +
                        "dtime 0.2\nselect all\nget_particles crystal\nrdf crystal 2 4 0.05 8\nrun 5\nfinish\n"),
              0)
        << consoleText();

    const std::vector<Row> rows = rdfRows(file("crystal3"), true);
    ASSERT_EQ(rows.size(), 160u);
    EXPECT_NEAR(rows[0].r, 0.05, 1e-9);
    EXPECT_NEAR(rows[159].r, 8.0, 1e-9);
    // The highest peak is the nearest-neighbour shell at a / sqrt(2).
    size_t peak = 0;
    for (size_t j = 0; j < rows.size(); ++j) {
        if (rows[j].g > rows[peak].g) peak = j;
    }
    EXPECT_LE(std::fabs(rows[peak].r - a / std::sqrt(2.0)), 0.025 + 1e-9);
    // g(r) 4 pi r^2 dr / (volume per particle) counts the neighbours of a
    // shell: 12 up to the gap before the second shell, 6 more at a.
    const double v = a * a * a / 4.0;
    double count = 0.0;
    for (const Row& row : rows) {
        if (row.r > 0.5 * (a / std::sqrt(2.0) + a)) break;
        count += row.g * 4.0 * M_PI * row.r * row.r * 0.05 / v;
    }
    EXPECT_NEAR(count, 12.0, 1e-3);
    double second = 0.0;
    for (const Row& row : rows) {
        if (row.r > 0.5 * (a / std::sqrt(2.0) + a) && row.r < 0.5 * (a + a * std::sqrt(1.5))) {
            second += row.g * 4.0 * M_PI * row.r * row.r * 0.05 / v;
        }
    }
    EXPECT_NEAR(second, 6.0, 1e-3);
}

TEST_F(RdfTest, WindowOfTheFirstStepSamplesTheStartingConfiguration) {
    // A perfect fcc crystal with Maxwell velocities: the window of step 1
    // alone is the distribution of the lattice itself, 12 neighbours at
    // a / sqrt(2) in one shell and none in the shells beside it.
    const double a = 5.3;
    std::filesystem::create_directory(dir_.file("pdb_v"));
    ASSERT_EQ(runScript(runtest::fccArgonScript("5.3", 3, runtest::argonLjScript("8.5")) +
                        "temp 300\ndtime 0.2\nselect all\nget_particles crystal\nrdf crystal 1 1 0.05 8\n"
                        "run 5\nfinish\n"),
              0)
        << consoleText();
    const std::vector<Row> rows = rdfRows(file("crystal3"), true);
    ASSERT_EQ(rows.size(), 160u);
    // a / sqrt(2) = 3.748 lies in the shell of 3.75 (row 75).
    const double v = a * a * a / 4.0;
    const auto neighbours = [&](size_t j) { return rows[j].g * 4.0 * M_PI * rows[j].r * rows[j].r * 0.05 / v; };
    EXPECT_NEAR(rows[74].r, 3.75, 1e-9);
    EXPECT_NEAR(neighbours(74), 12.0, 1e-3);
    EXPECT_EQ(rows[73].g, 0.0);
    EXPECT_EQ(rows[75].g, 0.0);
}

TEST_F(RdfTest, ShellBoundsImagesAndSingleSampleWindow) {
    // Centre particle 1 near the face x = 0; particle 2 exactly at the upper
    // bound of shell 1 (0.75), particle 3 exactly at the upper bound of shell
    // 2 (1.25), particle 4 across the face, 1.5 away through the image.
    periodicBox({{0.25, 5.0, 5.0}, {1.0, 5.0, 5.0}, {0.25, 3.75, 5.0}, {8.75, 5.0, 5.0}}, 10.0);
    RdfSettings& r = G.RDF_SETTINGS[1];
    r.FIRST_STEP = r.LAST_STEP = 7;
    r.DR = 0.5;
    r.RMAX = 2.0;
    G.ISTEP = 6;
    CORRFUNC(1);  // before the window
    EXPECT_EQ(r.SAMPLE_COUNT, 0);
    G.ISTEP = 7;
    CORRFUNC(1);
    G.VOL_FILES[1] = {};
    const std::vector<Row> rows = rdfRows(file("c3"), false);
    ASSERT_EQ(rows.size(), 4u);
    const double v = 1000.0 / 4.0;
    const double counts[] = {1, 1, 1, 0};
    for (size_t j = 0; j < 4; ++j) {
        EXPECT_NEAR(rows[j].r, 0.5 * (j + 1), 1e-12);
        const double expected = counts[j] * v / (rows[j].r * rows[j].r * 4.0 * M_PI * 0.5);
        EXPECT_NEAR(rows[j].g, expected, 5e-5 * std::max(1.0, expected)) << j;
    }
    // The window is over: the arrays are gone and a new window starts anew.
    EXPECT_EQ(r.SAMPLE_COUNT, 0);
    EXPECT_TRUE(r.SUMS.empty());
}

TEST_F(RdfTest, GeometricCentreAndWindowsAveraged) {
    // Two particles 1 apart; the volume holds both, so its mean position
    // lies halfway between them: both count in the shell at 0.5.
    periodicBox({{5.0, 5.0, 5.0}, {6.0, 5.0, 5.0}}, 10.0);
    G.VOL_COUNT[1] = 2;
    G.VOL_MEMBERS = {0, 1, 2};
    RdfSettings& r = G.RDF_SETTINGS[1];
    r.FIRST_STEP = 1;
    r.LAST_STEP = 2;
    r.DR = 0.5;
    r.RMAX = 1.0;
    r.GEOCENTER = true;
    G.ISTEP = 1;
    CORRFUNC(1);
    EXPECT_EQ(r.SAMPLE_COUNT, 1);
    EXPECT_EQ(r.SUMS[0], 2.0);
    G.ISTEP = 2;
    CORRFUNC(1);
    G.VOL_FILES[1] = {};
    const std::vector<Row> rows = rdfRows(file("c3"), false);
    ASSERT_EQ(rows.size(), 2u);
    // Two samples of two particles each: the mean count is 2.
    EXPECT_NEAR(rows[0].g, 2.0 * 500.0 / (0.25 * 4.0 * M_PI * 0.5), 1e-3);
    EXPECT_EQ(rows[1].g, 0.0);
}

TEST_F(RdfTest, NeedsPeriodicityInAllDirections) {
    periodicBox({{5.0, 5.0, 5.0}, {6.0, 5.0, 5.0}}, 10.0);
    G.BOX_LZ = 0.0;
    SET_PERIODIC_FLAGS();
    G.RDF_SETTINGS[1].FIRST_STEP = 1;
    G.RDF_SETTINGS[1].LAST_STEP = 5;
    G.ISTEP = 1;
    EXPECT_EQ(fatalMessage([] { CORRFUNC(1); }), " Periodicity in all directions are required");
}

TEST_F(RdfTest, NoRequestNoWork) {
    periodicBox({{5.0, 5.0, 5.0}}, 0.0);
    G.ISTEP = 1;
    G.RDF_SETTINGS[1].LAST_STEP = 100;
    CORRFUNC(1);  // the first step -1: no request, no periodicity needed
    EXPECT_FALSE(testsupport::fileExists(dir_.file("c3")));
}

TEST_F(RdfTest, CoordinationHistogramEndsTheEngine) {
    // Centre: the type-2 particle nearest the mean of type 2 (particle 2).
    const std::string script =
        "group 7\n2 -3 0 0\n2 0 0 0\n2 1 0 10\n1 0.5 0 0\n1 0 1 0\n1 0 0 -1\n3 1.5 0 0\n"
        "cord_num 2 0.5 4\nno_such_command\n";
    EXPECT_EQ(runScript(script), 0);
    EXPECT_EQ(file("coordnum2.txt"),
              "        r(i)   typ1   typ2   typ3   typ4\n"
              "     0.50000      1      0      0      0\n"
              "     1.00000      2      0      0      0\n"
              "     1.50000      0      0      1      0\n"
              "     2.00000      0      0      0      0\n");
    // The engine ended without the final files of "finish".
    EXPECT_FALSE(testsupport::fileExists(dir_.file("zuro.xyz")));

    // A type that no particle has centres on particle 1.
    SET_DEFAULTS();
    EXPECT_EQ(runScript("group 2\n1 0 0 0\n1 0 0 1\ncord_num 4 1 1\n"), 0);
    EXPECT_EQ(file("coordnum4.txt"), "        r(i)   typ1   typ2   typ3   typ4\n     1.00000      1      0      0      0\n");

    // Shells far beyond the structure are lines of zeros (no room is taken for them).
    SET_DEFAULTS();
    EXPECT_EQ(runScript("group 2\n1 0 0 0\n1 0 0 1\ncord_num 1 1 300000\n"), 0);
    const std::string many = file("coordnum1.txt");
    EXPECT_EQ(std::count(many.begin(), many.end(), '\n'), 300001);
    EXPECT_EQ(many.substr(many.size() - 41), "300000.00000      0      0      0      0\n");
    EXPECT_EQ(many.substr(41, 82), "     1.00000      1      0      0      0\n     2.00000      0      0      0      0\n");
}
