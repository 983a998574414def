// Whole runs of the engine binary with many-body metals and numerical forces:
// velocity Verlet keeps the total energy of embedded-atom copper (over all
// pairs and over the list, alike) and of RGL silver, and a run on numerical
// forces follows the run on analytic forces.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "metal_fixture.h"
#include "support/test_support.h"

using testsupport::readFile;
using testsupport::runIn;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// An fcc crystal of (n+1)^3 cells of edge a, periodic, started at 300 K.
std::string crystalScript(double a, int n, double mass, const std::string& potential, const std::string& tail) {
    std::ostringstream s;
    s << "rx 1\namx 1\nux 1\na=" << a << "\n"
      << "group 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
      << "gen " << n << " " << n << " " << n << "\na 0 0\n0 a 0\n0 0 a\n"
      << "box " << n + 1 << " " << n + 1 << " " << n + 1 << "\n"
      << "mass " << mass << "\n" << potential << "temp 300\ndtime 0.2\n" << tail << "finish\n";
    return s.str();
}

struct Job {
    TempDir dir;
    testsupport::RunResult result;
    explicit Job(const std::string& script) { writeFile(dir.file("lat.txt"), script); }
    void run() { result = runIn(dir.path(), ZURO_BINARY, 300); }
    std::string file(const std::string& name) const { return readFile(dir.file(name)); }
};

// One column of every row of a result file, below its header.
std::vector<double> column(const std::string& text, size_t index) {
    std::vector<double> out;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::vector<double> values;
        for (double v; row >> v;) values.push_back(v);
        if (values.size() > index) out.push_back(values[index]);
    }
    return out;
}

// The largest departure from the first value (the file holds six digits).
double largestDrift(const std::vector<double>& energies) {
    double worst = 0.0;
    for (double e : energies) worst = std::max(worst, std::fabs(e - energies.front()));
    return worst;
}

// The coordinates of "zuro.xyz", in order: the last three items of each
// line below the two header lines (a type without a symbol has none).
std::vector<double> coordinates(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::vector<double> out;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::vector<std::string> items;
        for (std::string item; row >> item;) items.push_back(item);
        for (size_t k = items.size() < 3 ? 0 : items.size() - 3; k < items.size(); ++k)
            out.push_back(std::stod(items[k]));
    }
    return out;
}

}  // namespace

TEST(MetalRun, EmbeddedAtomCopperKeepsItsEnergyWithAndWithoutLists) {
    const double a = 3.61, rc = 5.3;
    std::vector<std::string> param;
    for (const char* lists : {"", "rlist 1.15\n"}) {
        Job job(crystalScript(a, 3, 63.546, std::string("poten 1 1 eam cu.eam\n") + lists, "print 10\nrun 400\n"));
        metal::writeEamFile(job.dir.file("cu.eam"), {metal::COPPER}, 1.5, rc, 4001, 400.0, 4001, true, true);
        job.run();
        ASSERT_EQ(job.result.status, 0) << job.result.output.substr(job.result.output.size() - 2000);
        const std::vector<double> total = column(job.file("PARAM.RES"), 1);
        ASSERT_EQ(total.size(), 41u);
        EXPECT_LT(largestDrift(total), 5e-5) << lists;
        // The perfect lattice at the start: the smoothed functions' lattice sum.
        const auto potential = column(job.file("PARAM.RES"), 2);
        double pair = 0.0, rho = 0.0;
        auto pairAt = metal::smoothAt(rc, [](double r) { return metal::COPPER.pair(r); });
        auto densityAt = metal::smoothAt(rc, [](double r) { return metal::COPPER.density(r); });
        for (double r : metal::fccShells(a, rc)) pair += pairAt(r), rho += densityAt(r);
        EXPECT_NEAR(potential.front(), 0.5 * pair + metal::COPPER.embedding(rho), 1e-4);
        const bool listed = job.result.output.find("List is updating. count=") != std::string::npos;
        EXPECT_EQ(listed, lists[0] != 0);
        param.push_back(job.file("PARAM.RES"));
    }
    // The list holds the same pairs in the same order as the all-pairs loops.
    EXPECT_EQ(param[0], param[1]);
}

// The RGL lines of silver with the cut-off 5.5 A.
std::string rglSilver() {
    const metal::Rgl& g = metal::SILVER;
    std::ostringstream p;
    p.precision(17);
    p << "poten 1 1 rgl\nrgl_a " << -g.A << " 1 1\nrgl_hi " << -g.xi << " 1 1\nrgl_p " << g.p << " 1 1\nrgl_q " << g.q
      << " 1 1\nrgl_r0 " << g.r0 << " 1 1\nrc 5.5 1 1\n";
    return p.str();
}

TEST(MetalRun, RglSilverKeepsItsEnergy) {
    const metal::Rgl& g = metal::SILVER;
    Job job(crystalScript(4.09, 2, 107.868, rglSilver(), "print 10\nrun 400\n"));
    job.run();
    ASSERT_EQ(job.result.status, 0) << job.result.output.substr(job.result.output.size() - 2000);
    const std::vector<double> total = column(job.file("PARAM.RES"), 1);
    ASSERT_EQ(total.size(), 41u);
    EXPECT_LT(largestDrift(total), 5e-5);
    EXPECT_NEAR(column(job.file("PARAM.RES"), 2).front(), metal::rglLattice(g, 4.09, 5.5), 1e-5);
}

TEST(MetalRun, RglOnTheListGivesTheFilesOfTheRunWithoutIt) {
    // Hot enough (with a thin skin) that the list is built again during the
    // run; the room asked for (5 partners per particle) is too small for
    // the rows and grows.
    std::vector<std::string> files;
    for (const char* list : {"", "rlist 1.1 5\n"}) {
        SCOPED_TRACE(list);
        Job job(crystalScript(4.09, 3, 107.868, rglSilver() + list,
                              "temp 1500\nstress on\nprint 10\nsave 50\nrun 200\n"));
        job.run();
        ASSERT_EQ(job.result.status, 0) << job.result.output.substr(job.result.output.size() - 2000);
        files.push_back(job.file("PARAM.RES") + job.file("STRESS.RES") + job.file("zuro.xyz"));
    }
    EXPECT_EQ(files[0], files[1]);
}

TEST(MetalRun, NumericalForcesFollowTheAnalyticRun) {
    const std::string lj = "poten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 8.5 1 1\n"
                           "rlist 1.1\n";
    Job analytic(crystalScript(5.26, 3, 39.948, lj, "print 5\nrun 10\n"));
    Job numeric(crystalScript(5.26, 3, 39.948, lj + "derive 1e-4\n", "print 5\nrun 10\n"));
    analytic.run();
    numeric.run();
    ASSERT_EQ(analytic.result.status, 0) << analytic.result.output;
    ASSERT_EQ(numeric.result.status, 0) << numeric.result.output;
    const std::vector<double> a = coordinates(analytic.file("zuro.xyz"));
    const std::vector<double> n = coordinates(numeric.file("zuro.xyz"));
    ASSERT_EQ(a.size(), 3u * 256u);
    ASSERT_EQ(n.size(), a.size());
    for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(n[k], a[k], 1e-6) << k;
    const auto ea = column(analytic.file("PARAM.RES"), 1), en = column(numeric.file("PARAM.RES"), 1);
    ASSERT_EQ(ea.size(), en.size());
    for (size_t k = 0; k < ea.size(); ++k) EXPECT_NEAR(en[k], ea[k], 1e-7);
}
