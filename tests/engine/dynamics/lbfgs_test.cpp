#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "dynamics/lbfgs.h"
#include "dynamics/run.h"
#include "engine_fixture.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/forces.h"
#include "interactions/lammps_reference.h"
#include "interactions/metal_fixture.h"
#include "run_helpers.h"

using namespace zuro;

namespace {

constexpr double SIGMA = 3.405, EPS = 0.0104, A = 5.2, RC = 8.6;

class MinimiseTest : public EngineTest {
protected:
    // Argon in reduced units (sigma, eps, amu): an fcc crystal of 4^3 cells
    // with every atom pushed off its site by up to `shift` sigma.
    void crystal(double shift) {
        for (const char* l : {"rx 3.405", "amx 1", "ux 0.0104", "mass 39.948", "poten 1 1 lj", "lj_sigma 3.405 1 1",
                              "u 0.0104 1 1", "lj_n 12 1 1", "lj_m 6 1 1", "rc 8.6 1 1"}) {
            runtest::exec(l);
        }
        runtest::fccCrystal(4, A / SIGMA);
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            POS_X(i) += shift * std::sin(1.3 * i);
            POS_Y(i) += shift * std::sin(2.9 * i + 1.0);
            POS_Z(i) += shift * std::cos(0.7 * i * i);
        }
    }

    static double rmsForce() {
        GLOBAL_FORCES();
        double sum = 0.0;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const size_t k = static_cast<size_t>(i);
            sum += G.FORCE_X[k] * G.FORCE_X[k] + G.FORCE_Y[k] * G.FORCE_Y[k] + G.FORCE_Z[k] * G.FORCE_Z[k];
        }
        return std::sqrt(sum / (3.0 * G.N_PARTICLES));
    }

    static double largestForce() {
        double largest = 0.0;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const size_t k = static_cast<size_t>(i);
            largest = std::max(largest, std::hypot(G.FORCE_X[k], G.FORCE_Y[k], G.FORCE_Z[k]));
        }
        return largest;
    }

    static std::vector<double> positions() {
        return std::vector<double>(G.POSITIONS.begin() + 3, G.POSITIONS.begin() + 3 * (G.N_PARTICLES + 1));
    }
};

// The extended Rosenbrock function of n variables and its gradient.
double rosenbrock(const std::vector<double>& x, std::vector<double>& g) {
    double f = 0.0;
    for (size_t i = 0; i < x.size(); i += 2) {
        const double t1 = 1.0 - x[i];
        const double t2 = 10.0 * (x[i + 1] - x[i] * x[i]);
        g[i + 1] = 20.0 * t2;
        g[i] = -2.0 * (x[i] * g[i + 1] + t1);
        f += t1 * t1 + t2 * t2;
    }
    return f;
}

}  // namespace

TEST_F(MinimiseTest, CrystalRelaxesToTheLatticeEnergyWithoutForces) {
    // Before any run: the minimiser sees the periodic box all the same.
    crystal(0.04);
    const double lattice = runtest::fccLatticeEnergy(A, EPS, SIGMA, RC) / EPS;
    ASSERT_GT(EPOT(), lattice + 0.05);
    runtest::exec("minimize 1000");
    EXPECT_NEAR(EPOT(), lattice, 1e-6);
    EXPECT_LE(rmsForce(), static_cast<double>(0.01f));
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        for (double c : {POS_X(i), POS_Y(i), POS_Z(i)}) {
            EXPECT_GE(c, 0.0);
            EXPECT_LT(c, G.BOX_LX);
        }
    }
    // The work vectors are gone.
    EXPECT_TRUE(G.LBFGS_WORK.W.empty());
}

TEST_F(MinimiseTest, NeighbourListFollowsTheMinimiser) {
    // The atoms travel further than the skin of the list.
    crystal(0.12);
    runtest::exec("minimize 1000");
    const double withoutList = EPOT();
    SET_DEFAULTS();
    crystal(0.12);
    runtest::exec("rlist 1.02");
    runtest::exec("minimize 1000");
    EXPECT_NEAR(EPOT(), withoutList, 1e-9);
}

TEST_F(MinimiseTest, EmbeddedAtomListBeforeAnyRun) {
    // A copper crystal (embedded-atom table) relaxed before any run: the list
    // takes its radius from the table's cut-off at the first evaluation, so
    // the minimiser sees the forces and ends where the all-pairs one does.
    metal::writeEamFile(dir_.file("cu.eam"), {metal::COPPER}, 1.5, 5.3, 2001, 400.0, 2001, true, true);
    std::vector<double> relaxed;
    for (const bool lists : {false, true}) {
        SCOPED_TRACE(lists ? "with lists" : "without lists");
        SET_DEFAULTS();
        for (const char* l : {"rx 1", "amx 1", "ux 1", "mass 63.546", "poten 1 1 eam cu.eam"}) runtest::exec(l);
        if (lists) runtest::exec("rlist 1.04");
        runtest::fccCrystal(4, 3.61);
        for (int i = 1; i <= G.N_PARTICLES; ++i) POS_X(i) += 0.05 * std::sin(1.3 * i);
        // The minimiser makes the first evaluation.
        runtest::exec("minimize 1000");
        relaxed.push_back(EPOT());
        EXPECT_LE(rmsForce(), static_cast<double>(0.01f));
    }
    EXPECT_NEAR(relaxed[1], relaxed[0], 1e-9);
    // Both went down from the jittered start.
    SET_DEFAULTS();
    for (const char* l : {"rx 1", "amx 1", "ux 1", "mass 63.546", "poten 1 1 eam cu.eam"}) runtest::exec(l);
    runtest::fccCrystal(4, 3.61);
    for (int i = 1; i <= G.N_PARTICLES; ++i) POS_X(i) += 0.05 * std::sin(1.3 * i);
    PREPARE_CELL();
    GLOBAL_FORCES();
    EXPECT_GT(rmsForce(), 0.05);
    EXPECT_LT(relaxed[0], EPOT() - 1e-3);
}

TEST_F(MinimiseTest, TightBindingMetalBeforeAnyRun) {
    // RGL silver pushed off its sites relaxes to the perfect lattice, with
    // the minimiser as the first force evaluation of the script.
    const metal::Rgl& g = metal::SILVER;
    auto setUp = [&] {
        SET_DEFAULTS();
        for (const char* l : {"rx 1", "amx 1", "ux 1", "mass 107.868", "poten 1 1 rgl", "rc 5.5 1 1"})
            runtest::exec(l);
        G.PAIR_POT[1].P1 = -g.A;
        G.PAIR_POT[1].P2 = -g.xi;
        G.PAIR_POT[1].P3 = g.p;
        G.PAIR_POT[1].P4 = g.q;
        G.PAIR_POT[1].P5 = g.r0;
        runtest::fccCrystal(3, 4.09);
        for (int i = 1; i <= G.N_PARTICLES; ++i) POS_X(i) += 0.05 * std::sin(1.3 * i);
    };
    setUp();
    runtest::exec("minimize 1000");
    const double relaxed = EPOT();
    EXPECT_LE(rmsForce(), static_cast<double>(0.01f));
    EXPECT_NEAR(relaxed, metal::rglLattice(g, 4.09, 5.5), 5e-5);
    setUp();
    PREPARE_CELL();
    GLOBAL_FORCES();
    EXPECT_LT(relaxed, EPOT() - 1e-3);
}

TEST_F(MinimiseTest, EwaldCrystalBeforeAnyRun) {
    // Rock salt (Born-Mayer pairs and the Ewald sum) with one ion pushed off
    // its site: the minimiser, as the first evaluation of the script, sets
    // the wave vectors up and brings the ion back.
    auto setUp = [](double shift) {
        SET_DEFAULTS();
        for (const char* l : {"rx 1", "amx 1", "ux 1", "mass 22.99", "poten 1 1 bks", "poten 1 2 bks",
                              "poten 2 2 bks", "bksa 423.59 1 1", "bksa 1254.86 1 2", "bksa 3485.08 2 2",
                              "bksb 1/0.317 1 1", "bksb 1/0.317 1 2", "bksb 1/0.317 2 2", "bksc 1.0486 1 1",
                              "bksc 6.9905 1 2", "bksc 72.4015 2 2", "rc 5.6 1 1", "rc 5.6 1 2", "rc 5.6 2 2",
                              "ewald 5.6 0.6 8"})
            runtest::exec(l);
        const double a = 5.64;
        const double fcc[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
        std::vector<int> types;
        std::vector<std::array<double, 3>> r;
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y)
                for (int z = 0; z < 2; ++z)
                    for (const auto& b : fcc)
                        for (int kind = 0; kind < 2; ++kind) {
                            r.push_back({a * (x + b[0] + 0.5 * kind) + 0.01, a * (y + b[1]) + 0.01, a * (z + b[2]) + 0.01});
                            types.push_back(1 + kind);
                        }
        r[0][0] += shift;
        r[0][1] += 0.5 * shift;
        runtest::makeParticles(types, r);
        G.N_TYPES = 2;
        G.TYPE_CHARGE[1] = 1.0;
        G.TYPE_CHARGE[2] = -1.0;
        G.BOX_LX = G.BOX_LY = G.BOX_LZ = 2 * a;
    };
    setUp(0.0);
    PREPARE_CELL();
    EWALD_SETUP();
    GLOBAL_FORCES();
    const double perfect = EPOT();
    EXPECT_NEAR(perfect, -4.01, 0.01);  // per ion, eV
    setUp(0.3);
    runtest::exec("minimize 500");
    const double relaxed = EPOT();
    ASSERT_TRUE(std::isfinite(relaxed));
    EXPECT_NEAR(relaxed, perfect, 1e-4);
    EXPECT_LE(rmsForce(), static_cast<double>(0.01f));
}

// A vacancy in Stillinger-Weber silicon from a start with every atom pushed
// 0.05 to 0.1 Å off its site: the relaxed vacancy leaves the neighbours on
// their sites, four bonds broken and no bond angle bent, so its formation
// energy is twice the bond energy (LAMMPS gives the same to 1e-7 eV).
TEST_F(MinimiseTest, SiliconVacancyRelaxesToTwiceTheBondEnergy) {
    constexpr double BOND_EV = 2.1682048957027753, A_SI = 5.431;
    const double fcc[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    testsupport::writeFile(dir_.file("watanabe.dat"), testsupport::readFile(std::string(REPO_DIR) + "/data/watanabe.dat"));
    auto setUp = [&](bool vacancy) {
        SET_DEFAULTS();
        for (const char* l : {"rx 1", "amx 1", "ux 1", "mass 28.0855", "poten 1 1 sw"}) runtest::exec(l);
        std::vector<std::array<double, 3>> r;
        for (int x = 0; x < 2; ++x)
            for (int y = 0; y < 2; ++y)
                for (int z = 0; z < 2; ++z)
                    for (const auto& b : fcc)
                        for (double d : {0.0, 0.25})
                            r.push_back({A_SI * (x + b[0] + d), A_SI * (y + b[1] + d), A_SI * (z + b[2] + d)});
        if (vacancy) {
            r.erase(r.begin());
            for (size_t i = 0; i < r.size(); ++i) {
                const double k = static_cast<double>(i);
                const double u[3] = {std::sin(1.3 * k + 0.4), std::cos(2.9 * k), std::sin(0.7 * k * k + 1.0)};
                const double scale = (0.05 + 0.05 * std::fabs(std::sin(5.1 * k))) /
                                     std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
                for (int c = 0; c < 3; ++c) r[i][static_cast<size_t>(c)] += scale * u[c];
            }
        }
        runtest::makeParticles(std::vector<int>(r.size(), 1), r);
        G.BOX_LX = G.BOX_LY = G.BOX_LZ = 2 * A_SI;
    };
    setUp(false);
    PREPARE_CELL();
    GLOBAL_FORCES();
    const double perfect = EPOT();
    setUp(true);
    runtest::exec("minimize 5000");
    GLOBAL_FORCES();
    EXPECT_NEAR(EPOT() * 63 - perfect * 63, 2.0 * BOND_EV, 1e-6);
    EXPECT_LE(largestForce(), 1e-10);
    EXPECT_NE(consoleText().find("every force is below 1.0E-10 eV/A"), std::string::npos) << consoleText();
}

// Sutton-Chen copper as LAMMPS reads an embedded-atom alloy file: the
// functions of the engine's table, on fine grids from r = 0 and rho = 0
// (below rmin, where no atoms come, the values at rmin).
void writeAlloyFile(const std::string& path, double rmin, double rc) {
    const metal::SuttonChen& cu = metal::COPPER;
    const auto pair = metal::smoothAt(rc, [&](double r) { return cu.pair(r); });
    const auto dens = metal::smoothAt(rc, [&](double r) { return cu.density(r); });
    const int nr = 26501, nrho = 40001;
    const double dr = rc / (nr - 1), drho = 400.0 / (nrho - 1);
    std::FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "Sutton-Chen copper\n\n\n1 Cu\n%d %.17g %d %.17g %.17g\n29 63.546 3.61 fcc\n", nrho, drho, nr,
                 dr, rc);
    for (int k = 0; k < nrho; ++k) std::fprintf(out, "%.17g\n", cu.embedding(k * drho));
    for (int k = 0; k < nr; ++k) std::fprintf(out, "%.17g\n", dens(std::max(k * dr, rmin)));
    for (int k = 0; k < nr; ++k) std::fprintf(out, "%.17g\n", k * dr * pair(std::max(k * dr, rmin)));
    std::fclose(out);
}

// A Cu(100) slab of twelve layers (4 x 4 cells across, 20 Å of vacuum)
// relaxed from its bulk sites: the energy LAMMPS reaches with the same
// functions, and so its relaxation energy, not a fraction of it.
TEST_F(MinimiseTest, CopperSlabRelaxesAsLammpsRelaxesIt) {
    const double a = metal::COPPER_LATTICE, rmin = 1.5, rc = 5.3;
    metal::writeEamFile(dir_.file("cu.eam"), {metal::COPPER}, rmin, rc, 26501, 400.0, 40001, true, true);
    writeAlloyFile(dir_.file("cu.setfl"), rmin, rc);
    std::vector<lammps::Atom> atoms;
    for (const auto& p : metal::fcc(4, 4, 6, a)) atoms.push_back({1, p[0] + 0.01, p[1] + 0.01, p[2] + 0.01});
    const std::array<double, 3> box = {4 * a, 4 * a, 6 * a + 20.0};
    const std::string potential = "pair_style eam/alloy\npair_coeff * * cu.setfl Cu";
    const lammps::Result bulkSites = lammps::run(dir_.path(), box, atoms, {63.546}, potential);
    const lammps::Result relaxed = lammps::run(dir_.path(), box, atoms, {63.546}, potential,
                                               {.action = "min_style cg\nminimize 0 1e-10 100000 1000000"});

    for (const char* l : {"rx 1", "amx 1", "ux 1", "mass 63.546", "poten 1 1 eam cu.eam"}) runtest::exec(l);
    std::vector<std::array<double, 3>> r;
    for (const auto& p : atoms) r.push_back({p.x, p.y, p.z});
    runtest::makeParticles(std::vector<int>(r.size(), 1), r);
    G.BOX_LX = box[0];
    G.BOX_LY = box[1];
    G.BOX_LZ = box[2];
    PREPARE_CELL();
    GLOBAL_FORCES();
    const double start = EPOT() * G.N_PARTICLES;
    EXPECT_NEAR(start, bulkSites.energy, 1e-5);
    runtest::exec("minimize 5000");
    GLOBAL_FORCES();
    const double end = EPOT() * G.N_PARTICLES;
    EXPECT_NEAR(start - end, bulkSites.energy - relaxed.energy, 1e-5 * (bulkSites.energy - relaxed.energy));
    // Linear interpolation in the tables leaves the forces a little off the
    // energy's gradient (1e-4 eV/Å here): the minimiser goes on until the
    // energy stops falling and says so.
    EXPECT_LE(largestForce(), 1e-3);
    EXPECT_NE(consoleText().find("the energy no longer decreases at machine precision; largest force"),
              std::string::npos)
        << consoleText();
}

TEST_F(MinimiseTest, EvaluationLimit) {
    crystal(0.04);
    const std::vector<double> start = positions();
    runtest::exec("minimize 0");
    EXPECT_EQ(positions(), start);
    EXPECT_EQ(consoleText().find("Minimize"), std::string::npos);

    // One evaluation: the particles move to the first trial point, twice
    // the unit gradient downhill.
    PREPARE_CELL();
    GLOBAL_FORCES();
    std::vector<double> force(start.size());
    double norm = 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i), e = 3 * k - 3;
        force[e] = G.FORCE_X[k];
        force[e + 1] = G.FORCE_Y[k];
        force[e + 2] = G.FORCE_Z[k];
    }
    for (double f : force) norm += f * f;
    norm = std::sqrt(norm);
    runtest::exec("minimize 1");
    EXPECT_NE(consoleText().find(" Minimize stopped after 1 evaluations: the limit of evaluations is reached; "
                                 "largest force"),
              std::string::npos)
        << consoleText();
    const std::vector<double> moved = positions();
    // (folded into the box)
    const double L = G.BOX_LX;
    for (size_t e = 0; e < start.size(); ++e) {
        const double d = moved[e] - (start[e] + 2.0 * force[e] / norm);
        EXPECT_NEAR(d - L * std::round(d / L), 0.0, 1e-12) << e;
    }
}

TEST_F(MinimiseTest, ReverseCommunicationSolvesRosenbrock) {
    const int n = 10, m = 5;
    std::vector<double> x(n), g(n), diag(n), w(static_cast<size_t>(n * (2 * m + 1) + 2 * m));
    for (int i = 0; i < n; i += 2) {
        x[static_cast<size_t>(i)] = -1.2;
        x[static_cast<size_t>(i) + 1] = 1.0;
    }
    G.LBFGS_WORK.gtol = 0.9;
    int iflag = 0, evaluations = 0;
    do {
        const double f = rosenbrock(x, g);
        ++evaluations;
        LBFGS(n, m, x, f, g, false, diag, 1e-7, 1e-16, w, iflag, 1.0);
    } while (iflag == 1 && evaluations < 500);
    EXPECT_EQ(iflag, 0);
    EXPECT_LT(evaluations, 100);
    for (double v : x) EXPECT_NEAR(v, 1.0, 1e-5);

    iflag = 0;
    std::vector<double> none;
    LBFGS(0, m, none, 0.0, none, false, none, 1e-5, 1e-16, none, iflag, 1.0);
    EXPECT_EQ(iflag, -3);
}

TEST_F(MinimiseTest, LineSearchAcceptsTheMinimumOfAParabola) {
    // f(x) = (x - 3)^2 from x = 0 along S = +1: the first trial step 1 has
    // sufficient decrease but too steep a slope, the search extrapolates.
    G.LBFGS_WORK.gtol = 0.1;
    double x = 0.0, stp = 1.0, wa = 0.0;
    double f = 9.0, g = -6.0;
    const double s = 1.0;
    int info = 0, nfev = 0;
    for (int k = 0; k < 20; ++k) {
        MCSRCH(1, &x, f, &g, &s, stp, 1e-4, 1e-16, 20, info, nfev, &wa);
        if (info != -1) break;
        f = (x - 3.0) * (x - 3.0);
        g = 2.0 * (x - 3.0);
    }
    EXPECT_EQ(info, 1);
    EXPECT_NEAR(x, 3.0, 0.3);
    EXPECT_LE(std::fabs(g), 0.1 * 6.0);

    // Uphill is no search direction.
    x = 0.0;
    stp = 1.0;
    f = 9.0;
    g = 6.0;
    info = 0;
    MCSRCH(1, &x, f, &g, &s, stp, 1e-4, 1e-16, 20, info, nfev, &wa);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(x, 0.0);
}

TEST_F(MinimiseTest, DotProductAndScaledSum) {
    const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7}, y = {7, 6, 5, 4, 3, 2, 1};
    EXPECT_EQ(DDOTS(7, x.data(), 1, y.data(), 1), 84.0);
    EXPECT_EQ(DDOTS(3, x.data(), 2, y.data(), 3), 1 * 7 + 3 * 4 + 5 * 1);
    EXPECT_EQ(DDOTS(0, x.data(), 1, y.data(), 1), 0.0);
    std::vector<double> z = y;
    DAXPYS(7, 2.0, x.data(), 1, z.data(), 1);
    EXPECT_EQ(z, (std::vector<double>{9, 10, 11, 12, 13, 14, 15}));
    // A zero factor leaves y alone, whatever x holds.
    const std::vector<double> bad(7, std::numeric_limits<double>::quiet_NaN());
    DAXPYS(7, 0.0, bad.data(), 1, z.data(), 1);
    EXPECT_EQ(z[0], 9.0);
    DAXPYS(2, 1.0, x.data(), 3, z.data(), 2);
    EXPECT_EQ(z[0], 10.0);
    EXPECT_EQ(z[2], 15.0);
}
