#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "dynamics/lbfgs.h"
#include "dynamics/run.h"
#include "engine_fixture.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/forces.h"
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

TEST_F(MinimiseTest, EvaluationLimit) {
    crystal(0.04);
    const std::vector<double> start = positions();
    runtest::exec("minimize 0");
    EXPECT_EQ(positions(), start);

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
