// The bundled example jobs run to the end with the engine binary, shortened
// where they would take long, and give the physics their comments promise.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::runIn;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// One example folder copied into a temporary job folder, with whole lines of
// its script replaced (each must be there, so a changed example is noticed).
struct ExampleJob {
    TempDir dir;
    testsupport::RunResult result;

    ExampleJob(const std::string& name, const std::map<std::string, std::string>& replace) {
        std::filesystem::copy(std::string(REPO_DIR) + "/examples/" + name, dir.path(),
                              std::filesystem::copy_options::recursive);
        std::istringstream in(readFile(dir.file("lat.txt")));
        std::string script, line;
        std::map<std::string, int> found;
        while (std::getline(in, line)) {
            const auto r = replace.find(line);
            if (r != replace.end()) {
                ++found[line];
                line = r->second;
            }
            script += line + "\n";
        }
        for (const auto& r : replace) EXPECT_EQ(found[r.first], 1) << name << ": no line \"" << r.first << "\"";
        writeFile(dir.file("lat.txt"), script);
    }

    // Runs the engine; it must end normally without an error report.
    void run() {
        result = runIn(dir.path(), ZURO_BINARY, 120);
        ASSERT_EQ(result.status, 0) << result.output.substr(result.output.size() > 2000 ? result.output.size() - 2000 : 0);
        ASSERT_FALSE(fileExists(dir.file("error.txt"))) << readFile(dir.file("error.txt"));
    }

    // Whether the comments of the script say this (the numbers a test
    // checks are those the comments give).
    bool says(const std::string& text) const { return readFile(dir.file("lat.txt")).find(text) != std::string::npos; }

    // The rows of a result file below its header.
    std::vector<std::vector<double>> rows(const std::string& file) const {
        std::vector<std::vector<double>> out;
        std::istringstream in(readFile(dir.file(file)));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream l(line);
            std::vector<double> row;
            for (double v; l >> v;) row.push_back(v);
            if (!row.empty()) out.push_back(row);
        }
        return out;
    }
};

// PARAM.RES columns: 1 total and 2 potential energy per atom, 3 temperature.
constexpr size_t TOTAL = 1, POTENTIAL = 2, TEMPERATURE = 3;

double largestDrift(const std::vector<std::vector<double>>& rows, size_t from) {
    double worst = 0.0;
    for (size_t k = from; k < rows.size(); ++k) worst = std::max(worst, std::fabs(rows[k][TOTAL] - rows[from][TOTAL]));
    return worst;
}

double meanTemperature(const std::vector<std::vector<double>>& rows, size_t from) {
    double sum = 0.0;
    for (size_t k = from; k < rows.size(); ++k) sum += rows[k][TEMPERATURE];
    return sum / static_cast<double>(rows.size() - from);
}

// Sites of an fcc lattice of edge a (with the rock-salt type, 0 or 1, of
// each) closer than rc to the origin.
struct Site {
    double r;
    int parity;
};
std::vector<Site> fccSites(double a, double rc) {
    std::vector<Site> out;
    const int reach = static_cast<int>(2.0 * rc / a) + 1;
    for (int i = -reach; i <= reach; ++i)
        for (int j = -reach; j <= reach; ++j)
            for (int k = -reach; k <= reach; ++k) {
                // Points of the simple cubic lattice of edge a/2; the fcc
                // sites are those with an even sum of indices.
                const double r = 0.5 * a * std::sqrt(double(i * i + j * j + k * k));
                if (r > 0.0 && r < rc) out.push_back({r, ((i + j + k) % 2 + 2) % 2});
            }
    return out;
}

}  // namespace

TEST(Examples, CalculatorRunsToTheEnd) {
    ExampleJob job("calculator", {});
    job.run();
    EXPECT_NE(job.result.output.find("root=sqrt(a)"), std::string::npos);
}

TEST(Examples, ArgonMeltsNearTwoHundredKelvin) {
    ExampleJob job("argon", {{"run 3000", "run 500"}});
    job.run();
    const auto rows = job.rows("PARAM.RES");
    ASSERT_EQ(rows.size(), 11u);
    // The velocities drawn for 400 K are not rescaled; half their kinetic
    // energy goes into the potential energy.
    EXPECT_NEAR(rows[0][TEMPERATURE], 380.0, 0.5);
    EXPECT_NEAR(meanTemperature(rows, 2), 200.0, 25.0);
    EXPECT_GT(rows.back()[POTENTIAL], rows[0][POTENTIAL] + 0.015);
    EXPECT_LT(largestDrift(rows, 2), 1e-4);
}

TEST(Examples, SiliconHasTheStillingerWeberCohesiveEnergyAndKeepsItsEnergy) {
    ExampleJob job("silicon", {{"run 3000", "run 600"}});
    // The script alone: the potential needs no parameter file.
    EXPECT_FALSE(fileExists(job.dir.file("watanabe.dat")));
    job.run();
    const auto rows = job.rows("PARAM.RES");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_TRUE(job.says("-2 epsilon = -4.33641 eV"));
    EXPECT_NEAR(rows[0][POTENTIAL], -4.33641, 5e-6);
    EXPECT_LT(largestDrift(rows, 1), 1e-4);
    // Velocities drawn for 1200 K, not rescaled; half of their energy goes
    // into the potential energy.
    EXPECT_TRUE(job.says("first row shows 1092 K"));
    EXPECT_NEAR(rows[0][TEMPERATURE], 1092.0, 0.5);
    EXPECT_TRUE(job.says("settles near 530 K"));
    EXPECT_NEAR(meanTemperature(rows, 1), 530.0, 40.0);
}

TEST(Examples, RockSaltHasItsLatticeEnergyAndRadialDistribution) {
    ExampleJob job("rocksalt", {{"run 600", "run 60"}, {"rdf cl 1 600 0.05 8", "rdf cl 1 60 0.05 8"}});
    job.run();
    // The static lattice: Madelung energy plus the Born-Mayer and van der
    // Waals pairs within 8.4 A, per ion.
    const double a = 5.64, k = 14.3996454784, b = 0.338 / 1.602176634, rho = 0.317;
    const double radius[2] = {1.170, 1.585}, pauling[3] = {1.25, 1.0, 0.75};
    const double c6[3] = {1.68 / 1.602176634, 11.2 / 1.602176634, 116 / 1.602176634};
    double shortRange = 0.0;
    for (int centre = 0; centre < 2; ++centre)
        for (const Site& s : fccSites(a, 8.4)) {
            const int other = s.parity == 0 ? centre : 1 - centre;
            const int pair = centre + other;  // 0 Na-Na, 1 Na-Cl, 2 Cl-Cl
            const double A = pauling[pair] * b * std::exp((radius[centre] + radius[other]) / rho);
            shortRange += 0.5 * (A * std::exp(-s.r / rho) - c6[pair] / std::pow(s.r, 6));
        }
    const double perIon = 0.5 * (-1.747565 * k / (a / 2) + shortRange);
    EXPECT_NEAR(perIon, -4.013, 1e-3);
    const auto rows = job.rows("PARAM.RES");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NEAR(rows[0][POTENTIAL], perIon, 2e-4);
    EXPECT_NEAR(rows[0][TEMPERATURE], 590.0, 0.5);  // drawn for 650 K
    EXPECT_LT(largestDrift(rows, 1), 1e-4);
    // Around a chloride ion the g(r) peaks at the sodium shell, a/2.
    const auto g = job.rows("cl3");
    ASSERT_EQ(g.size(), 160u);
    size_t peak = 0;
    for (size_t i = 0; i < g.size(); ++i)
        if (g[i][1] > g[peak][1]) peak = i;
    EXPECT_NEAR(g[peak][0], a / 2, 0.1);
}

TEST(Examples, CopperRelaxesItsVacancyAndHoldsThreeHundredKelvin) {
    ExampleJob job("copper", {{"run 2000", "run 400"}, {"print 100", "print 20"}});
    job.run();
    // The perfect crystal of the tabulated functions (Sutton-Chen copper
    // switched off between 7.22 and 8.65 A).
    const double a = 3.61, eps = 1.2382e-2, c = 39.432;
    auto cut = [](double r) {
        if (r <= 7.22) return 1.0;
        const double x = (r - 7.22) / (8.65 - 7.22);
        return 1.0 - x * x * x * (10.0 - 15.0 * x + 6.0 * x * x);
    };
    double pair = 0.0, rho = 0.0;
    for (const Site& s : fccSites(a, 8.65)) {
        if (s.parity != 0) continue;
        pair += eps * std::pow(a / s.r, 9) * cut(s.r);
        rho += std::pow(a / s.r, 6) * cut(s.r);
    }
    const double perfect = 0.5 * pair - eps * c * std::sqrt(rho);
    EXPECT_NEAR(perfect, -3.4646, 1e-4);
    const auto rows = job.rows("PARAM.RES");
    ASSERT_EQ(rows.size(), 21u);
    // The relaxed vacancy: its formation energy from the first row.
    EXPECT_TRUE(job.says("-3.4629 eV; the perfect crystal at a = 3.61 A has -3.4646 eV per atom"));
    EXPECT_NEAR(rows[0][POTENTIAL], -3.4629, 5e-5);
    const double vacancy = 499 * (rows[0][POTENTIAL] - perfect);
    EXPECT_TRUE(job.says("= about 0.87 eV"));
    EXPECT_NEAR(vacancy, 0.87, 0.005);  // unrelaxed it costs 0.90 eV
    EXPECT_NEAR(rows[0][TEMPERATURE], 570.0, 1.0);  // drawn for 600 K
    EXPECT_NEAR(meanTemperature(rows, 10), 300.0, 25.0);
}

// A volume named like the example's table, with its stress file asked for,
// would write the stress header over the table and leave the next run of the
// job without a potential: the engine stops before the run, the table whole.
TEST(Examples, CopperRefusesAVolumeNamedLikeItsTable) {
    ExampleJob job("copper", {{"poten 1 1 eam cu_sc.eam", "poten 1 1 eam cu_sc.eam\nselect all\nget_particles cu_sc.eam\nstress on"}});
    const std::string table = readFile(std::string(REPO_DIR) + "/examples/copper/cu_sc.eam");
    job.result = runIn(job.dir.path(), ZURO_BINARY, 120);
    EXPECT_EQ(job.result.status, 1);
    EXPECT_EQ(readFile(job.dir.file("error.txt")),
              " Error in GET_PARTICLES: the result file cu_sc.eam of the volume cu_sc.eam is a file the script reads "
              "(lat.txt line 41: get_particles cu_sc.eam)\n");
    EXPECT_EQ(readFile(job.dir.file("cu_sc.eam")), table);
    EXPECT_FALSE(fileExists(job.dir.file("PARAM.RES")));
}

TEST(Examples, SurfaceAtomsOfTheArgonSlabMoveFurtherThanInnerOnes) {
    // The whole job (the slab takes a few picoseconds to settle).
    ExampleJob job("surface", {});
    job.run();
    const auto rows = job.rows("PARAM.RES");
    ASSERT_EQ(rows.size(), 81u);
    EXPECT_NEAR(meanTemperature(rows, 20), 50.0, 3.0);
    const auto inside = job.rows("inside4"), surface = job.rows("surface4");
    ASSERT_EQ(inside.size(), 80u);
    ASSERT_EQ(surface.size(), inside.size());
    EXPECT_LT(inside.back()[1], 0.6);
    EXPECT_GT(surface.back()[1], 3.0 * inside.back()[1]);
}
