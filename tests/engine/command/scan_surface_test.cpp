// "scan_surface": one particle moved over a grid, one energy row per point.
#include <cmath>
#include <sstream>

#include "engine_fixture.h"
#include "interactions/metal_fixture.h"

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

// A periodic fcc crystal of 3 x 3 x 3 cells of edge a, with `potential`;
// particle 1 (at the origin) is scanned over the grid of `grid`.
std::string crystalScan(double a, double mass, const std::string& potential, const std::string& grid) {
    std::ostringstream s;
    s.precision(17);
    s << "rx 1\namx 1\nux 1\na=" << a << "\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
      << "gen 2 2 2\na 0 0\n0 a 0\n0 0 a\nbox 3 3 3\nmem_free\nmass " << mass << "\n"
      << potential << "scan_surface " << grid << "finish\n";
    return s.str();
}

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

// The energy column is in eV whatever the engine's energy unit: the pair
// energy per particle of the same two atoms under any "ux".
TEST_F(ScanSurfaceTest, EnergiesAreInElectronVoltsWhateverTheEnergyUnit) {
    for (const char* unit : {"ux 1", "ux 4", "ux 0.25"}) {
        std::string script = ARGON;
        script.replace(script.find("ux 1"), 4, unit);
        ASSERT_EQ(runScript(script + "scan_surface 3 1 1 2\n3.5 0 0\n2 0 0\n0 1 0\n0 0 1\n"), 0) << unit;
        const auto r = rows();
        ASSERT_EQ(r.size(), 3u) << unit;
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(r[k][6], lj(3.5 + k) / 2.0, 1e-9) << unit << " " << k;
    }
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
        EXPECT_EQ(errorText(), " " + message + "\n") << tail;
    }
    testsupport::writeFile(dir_.file("abort.txt"), "");
    EXPECT_EQ(runScript(ARGON + "scan_surface 2 1 1 2\n4 0 0\n1 0 0\n0 1 0\n0 0 1\n"), 1);
    EXPECT_EQ(errorText(), " Calculation was aborted by user\n");
    EXPECT_TRUE(rows().empty());
}

// Energies that the force routines leave behind (the neighbour list, the
// embedding densities, the tight-binding energy) follow the moved particle
// from point to point.
TEST_F(ScanSurfaceTest, EnergiesFollowTheMovedParticle) {
    const std::string argon = "poten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 7 1 1\n";
    const std::string farGrid = "7 2 1 1\n-1 0.7 0.4\n6 0 0\n0 2 0\n0 0 1\n";
    ASSERT_EQ(runScript(crystalScan(5.26, 39.948, argon, farGrid)), 0) << consoleText();
    const auto allPairs = rows();
    ASSERT_EQ(runScript(crystalScan(5.26, 39.948, argon + "rlist 1.1\n", farGrid)), 0) << consoleText();
    const auto listed = rows();
    ASSERT_EQ(listed.size(), 14u);
    ASSERT_EQ(allPairs.size(), 14u);
    for (size_t k = 0; k < listed.size(); ++k)
        EXPECT_NEAR(listed[k][6], allPairs[k][6], 1e-6 * std::fabs(allPairs[k][6]) + 1e-9) << "point " << k;

    // Through the particle's own site: the lattice energy there, more on
    // either side and the same at both by symmetry.
    const std::string siteGrid = "3 1 1 1\n-0.3 0 0\n0.6 0 0\n0 1 0\n0 0 1\n";
    const metal::Rgl& g = metal::SILVER;
    std::ostringstream rgl;
    rgl.precision(17);
    rgl << "poten 1 1 rgl\nrgl_a " << -g.A << " 1 1\nrgl_hi " << -g.xi << " 1 1\nrgl_p " << g.p << " 1 1\nrgl_q "
        << g.q << " 1 1\nrgl_r0 " << g.r0 << " 1 1\nrc 5.5 1 1\n";
    const double rc = 5.3;
    double pair = 0.0, rho = 0.0;
    const auto pairAt = metal::smoothAt(rc, [](double r) { return metal::COPPER.pair(r); });
    const auto densityAt = metal::smoothAt(rc, [](double r) { return metal::COPPER.density(r); });
    for (double r : metal::fccShells(3.61, rc)) pair += pairAt(r), rho += densityAt(r);
    struct Case {
        const char* name;
        double a, mass;
        std::string potential;
        double siteEnergy, tolerance;
    };
    const Case cases[] = {
        {"rgl", 4.09, 107.868, rgl.str(), metal::rglLattice(g, 4.09, 5.5), 1e-5},
        {"eam", 3.61, 63.546, "poten 1 1 eam cu.eam\n", 0.5 * pair + metal::COPPER.embedding(rho), 1e-4},
        {"eam with lists", 3.61, 63.546, "poten 1 1 eam cu.eam\nrlist 1.15\n", 0.5 * pair + metal::COPPER.embedding(rho),
         1e-4},
    };
    metal::writeEamFile(dir_.file("cu.eam"), {metal::COPPER}, 1.5, rc, 4001, 400.0, 4001, true, true);
    for (const Case& c : cases) {
        ASSERT_EQ(runScript(crystalScan(c.a, c.mass, c.potential, siteGrid)), 0) << c.name << consoleText();
        const auto r = rows();
        ASSERT_EQ(r.size(), 3u) << c.name;
        EXPECT_NEAR(r[1][6], c.siteEnergy, c.tolerance) << c.name;
        EXPECT_NEAR(r[0][6], r[2][6], 1e-6) << c.name;
        EXPECT_GT(r[0][6] - r[1][6], 1e-3) << c.name;
    }
}

// With charge equilibration the charges are equilibrated again at every
// point, so the energy is the Coulomb energy of the charges that belong to
// the particle's place.
TEST_F(ScanSurfaceTest, EquilibratedChargesFollowTheMovedParticle) {
    testsupport::writeFile(dir_.file("qeq_params.dat"),
                           testsupport::readFile(std::string(REPO_DIR) + "/data/qeq_params.dat"));
    std::ostringstream s;
    s << "rx 1\namx 1\nux 1\ngroup 3\n1 10 10 10\n2 10.757 10.586 10\n2 9.243 10.586 10\n"
      << "select type 1\nmass 15.999\nq -0.8\nselect all\nselect type 2\nmass 1.008\nq 0.4\nselect all\n";
    for (const char* pair : {" 1 1", " 1 2", " 2 2"})
        s << "poten" << pair << " lj\nlj_sigma 1" << pair << "\nu 0" << pair << "\nlj_n 12" << pair << "\nlj_m 6" << pair
          << "\nrc 8" << pair << "\n";
    s << "direct_columb 8\nqeq 0 o h\nscan_surface 3 1 1 2\n10.6 10.5 10\n0.4 0 0\n0 1 0\n0 0 1\nfinish\n";
    ASSERT_EQ(runScript(s.str()), 0) << file("error.txt");
    const auto r = rows();
    ASSERT_EQ(r.size(), 3u);
    size_t waits = 0;
    const std::string console = consoleText();
    for (size_t p = console.find("Waiting for qEq..."); p != std::string::npos; p = console.find("Waiting for qEq...", p + 1))
        ++waits;
    EXPECT_EQ(waits, 3u);
    // The charges of the last point, not those of the "q" lines.
    EXPECT_NEAR(G.CHARGE[1] + G.CHARGE[2] + G.CHARGE[3], 0.0, 1e-5);
    EXPECT_GT(std::fabs(G.CHARGE[2] - 0.4), 1e-3);
    double coulomb = 0.0;
    for (int i = 1; i <= 3; ++i)
        for (int j = i + 1; j <= 3; ++j) {
            const double dx = POS_X(j) - POS_X(i), dy = POS_Y(j) - POS_Y(i), dz = POS_Z(j) - POS_Z(i);
            coulomb += 14.399773 * G.CHARGE[static_cast<size_t>(i)] * G.CHARGE[static_cast<size_t>(j)] /
                       std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    EXPECT_NEAR(r[2][6], coulomb / 3.0, 1e-5 * std::fabs(coulomb));
}
