// Numerical forces ("derive"): central differences of the energy in place of
// the analytic forces, with and without lists, for a whole system whatever
// the volume asked for, for every kind that does not run an external engine.
#include <cmath>
#include <functional>
#include <random>

#include "interactions/force_routines.h"
#include "interactions/neighbour_list.h"
#include "many_body_fixture.h"
#include "metal_fixture.h"

using namespace zuro;

namespace {

class NumericForcesTest : public ManyBodyTest {
protected:
    // 48 Morse particles of two types, perturbed from a cubic lattice in a
    // periodic box of 4 x 4 x 3 spacings of 2.6 Å.
    static void morseBox() {
        for (const char* pair : {"1 1", "1 2", "2 2"})
            execAll({std::string("poten ") + pair + " morse", std::string("r0 2.6 ") + pair,
                     std::string("u 0.34 ") + pair, std::string("alfa 1.4 ") + pair, std::string("rc 4.2 ") + pair});
        const double a = 2.6;
        setCell(4 * a, 4 * a, 3 * a);
        std::mt19937 rng(4);
        std::uniform_real_distribution<double> u(-0.3, 0.3);
        std::vector<std::array<double, 3>> r;
        std::vector<int> t;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 3; ++k) {
                    r.push_back({a * i + u(rng), a * j + u(rng), a * k + u(rng)});
                    t.push_back(1 + (i + j + k) % 2);
                }
        place(r, t);
    }

    static std::vector<double> forcesOf(int volume = 0) {
        for (auto* f : {&G.FORCE_X, &G.FORCE_Y, &G.FORCE_Z}) std::fill(f->begin(), f->end(), 0.0);
        CALC_FORCES_DIRECT(volume);
        return forceList();
    }

    static void listsOn() {
        G.LIST_ON = true;
        G.RLIST = 1.2;
        G.RCUT_MAX = 4.2;
        PREPARE_NEIGHBOUR_LIST();
    }
};

}  // namespace

// The differences of the energy give the analytic forces, over all pairs and
// over the list; every coordinate gets back its exact value; stresses and
// the energy of the force routines are left as they were.
TEST_F(NumericForcesTest, DifferencesOfTheEnergyGiveTheForces) {
    morseBox();
    const std::vector<double> analytic = forcesOf();
    exec("derive");
    EXPECT_EQ(G.DERIVE_STEP, 9.999999974752427e-07);
    for (int lists = 0; lists <= 1; ++lists) {
        if (lists) listsOn();
        const std::vector<double> positions = G.POSITIONS;
        for (auto& c : G.STRESS_SUM) c.fill(0.5);
        G.FORCE_ENERGY = 1.5;
        G.STRESS_ON = true;
        G.CLAMP_MODE = true;
        console_.str("");
        const std::vector<double> numeric = forcesOf(3);  // a volume: still the whole system
        for (size_t k = 0; k < analytic.size(); ++k) EXPECT_NEAR(numeric[k], analytic[k], 2e-6) << lists << " " << k;
        EXPECT_EQ(G.POSITIONS, positions);
        for (const auto& c : G.STRESS_SUM) EXPECT_EQ(c[0], 0.5);
        EXPECT_EQ(G.FORCE_ENERGY, 1.5);
        // The list is built by the numerical forces when it is due.
        EXPECT_EQ(consoleText().find("List is updating. count=") != std::string::npos, lists == 1) << consoleText();
    }
    // A larger step, a plain number.
    exec("derive 1e-4");
    const std::vector<double> coarse = forcesOf();
    for (size_t k = 0; k < analytic.size(); ++k) EXPECT_NEAR(coarse[k], analytic[k], 1e-5);
}

// One particle alone feels no force; a step of 0 is refused.
TEST_F(NumericForcesTest, ZeroForcesAndAZeroStep) {
    morseBox();
    place({{1, 1, 1}}, {1});
    exec("derive");
    // The forces are set, not added to.
    G.FORCE_X[1] = 9.0;
    CALC_FORCES_DIRECT(0);
    EXPECT_EQ(G.FORCE_X[1], 0.0);
    EXPECT_EQ(G.FORCE_Y[1], 0.0);
    EXPECT_EQ(G.FORCE_Z[1], 0.0);

    exec("derive 0");
    EXPECT_EQ(fatalMessage([] { CALC_FORCES_DIRECT(0); }),
              " Error in DERIVE: the difference step must be a non-zero number");
}

// Every kind differentiates the energy the reports give, recomputing what
// the moved particle changes (the embedding densities, the Ewald structure
// factors, the energies the many-body routines leave): the forces are the
// analytic ones, and the energy reported afterwards is that of the
// positions.
TEST_F(NumericForcesTest, EveryKindDifferentiatesTheEnergyItReports) {
    auto jittered = [](std::vector<std::array<double, 3>> r, double by, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-by, by);
        for (auto& p : r)
            for (double& x : p) x += u(rng);
        return r;
    };
    auto copper = [&](bool lists) {
        metal::writeEamFile(dir_.file("cu.eam"), {metal::COPPER}, 1.5, 5.3, 40001, 400.0, 40001, true, true);
        exec("poten 1 1 eam cu.eam");
        const double a = 3.61;
        setCell(3 * a, 3 * a, 3 * a);
        place(jittered(metal::fcc(3, 3, 3, a), 0.1, 8), {});
        if (lists) {
            G.LIST_ON = true;
            G.RLIST = 1.1;
            G.RCUT_MAX = 5.3;
            PREPARE_NEIGHBOUR_LIST();
        }
    };
    struct Case {
        const char* what;
        std::function<void()> setup;
        const char* step;
        double tolerance;  // eV/Å
    };
    const Case cases[] = {
        {"eam", [&] { copper(false); }, "1e-3", 5e-5},
        {"eam with lists", [&] { copper(true); }, "1e-3", 5e-5},
        {"rgl",
         [&] {
             execAll({"poten 1 1 rgl", "rgl_a -0.1028 1 1", "rgl_hi -1.178 1 1", "rgl_p 10.928 1 1",
                      "rgl_q 3.139 1 1", "rgl_r0 2.889 1 1", "rc 5.5 1 1"});
             setCell(3 * 4.09, 3 * 4.09, 3 * 4.09);
             place(jittered(metal::fcc(3, 3, 3, 4.09), 0.1, 9), {});
         },
         "1e-5", 1e-6},
        {"ewald",
         [&] {
             G.TYPE_CHARGE[1] = 1.0;
             G.TYPE_CHARGE[2] = -1.0;
             G.N_TYPES = 2;
             const double a = 5.64;
             setCell(2, 2, 2, {a, 0, 0}, {0, a, 0}, {0, 0, a});
             std::vector<std::array<double, 3>> r;
             std::vector<int> t;
             for (const auto& p : metal::fcc(2, 2, 2, a))
                 for (int kind = 0; kind < 2; ++kind) {
                     r.push_back({p[0] + 0.5 * a * kind, p[1], p[2]});
                     t.push_back(1 + kind);
                 }
             place(jittered(r, 0.3, 3), t);
             G.EWALD_ON = true;
             G.EWALD_RCUT = 5.6;
             G.EWALD_ALPHA = 1.0;
             G.EWALD_KMAX = {16, 16, 16};
             G.FRESH_START = true;
             EWALD_SETUP();
         },
         "1e-5", 1e-5},
        {"sw", [&] { exec("poten 1 1 sw"), diamond(5.431, 2, 0.2); }, "1e-5", 1e-6},
        {"tersoff", [&] { exec("poten 1 1 tersoff b"), diamond(5.431, 2, 0.2); }, "1e-5", 1e-6},
        {"maruyama", [&] { exec("poten 1 1 maruyama"), diamond(3.567, 2, 0.1); }, "1e-5", 5e-5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SET_DEFAULTS();
        setUnits(1, 1, 1);
        c.setup();
        prepare();
        GLOBAL_FORCES();
        const std::vector<double> analytic = forceList();
        const double energy = EPOT();
        exec(std::string("derive ") + c.step);
        const std::vector<double> positions = G.POSITIONS;
        GLOBAL_FORCES();
        const std::vector<double> numeric = forceList();
        double largest = 0.0;
        for (size_t k = 0; k < analytic.size(); ++k) {
            ASSERT_NEAR(numeric[k], analytic[k], c.tolerance) << k;
            largest = std::max(largest, std::fabs(analytic[k]));
        }
        EXPECT_GT(largest, 0.05);
        EXPECT_EQ(G.POSITIONS, positions);
        EXPECT_NEAR(EPOT(), energy, 1e-12 * std::fabs(energy));
    }
}

// The external engines give forces of their own: differencing them is refused.
TEST_F(NumericForcesTest, ExternalKindsAreRefused) {
    morseBox();
    exec("derive");
    for (const auto& [kind, name] : {std::pair{KIND_ABINIT, "abinit"}, std::pair{KIND_SIESTA, "siesta"},
                                     std::pair{KIND_GAUSSIAN, "gaussian"}}) {
        G.POTENTIAL_KIND = kind;
        EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }),
                  std::string(" Error in DERIVE: numerical forces are not available for the ") + name +
                      " potential; remove derive");
    }
}
