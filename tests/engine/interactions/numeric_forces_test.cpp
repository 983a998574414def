// Numerical forces ("derive"): central differences of the energy in place of
// the analytic forces, with and without lists, for a whole system whatever
// the volume asked for; the embedding energy, computed once, adds nothing.
#include <cmath>
#include <random>

#include "interaction_fixture.h"
#include "interactions/force_routines.h"
#include "interactions/neighbour_list.h"
#include "metal_fixture.h"

using namespace zuro;

namespace {

class NumericForcesTest : public InteractionTest {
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

// One particle alone feels no force, nor do particles whose energy EPOT
// takes from the last analytic evaluation (RGL); a step of 0 is refused.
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

    morseBox();
    execAll({"poten 1 1 rgl", "rgl_a -0.1 1 1", "rgl_hi -1.2 1 1", "rgl_p 10 1 1", "rgl_q 3 1 1", "rgl_r0 2.9 1 1"});
    G.NUMERIC_FORCES = false;
    GLOBAL_FORCES();
    EXPECT_NE(G.FORCE_ENERGY, 0.0);
    exec("derive");
    for (double f : forcesOf()) EXPECT_EQ(f, 0.0);

    exec("derive 0");
    EXPECT_EQ(fatalMessage([] { CALC_FORCES_DIRECT(0); }),
              " Error in DERIVE: the difference step must be a non-zero number");
}

// The embedding energy comes from densities computed once before the
// differences, so numerical forces of an embedded-atom system are those of
// its pair functions alone.
TEST_F(NumericForcesTest, EmbeddingAddsNothing) {
    auto numericForces = [&](bool embedded, bool lists) {
        SET_DEFAULTS();
        setUnits(1, 1, 1);
        metal::writeEamFile(dir_.file("cu.eam"), {metal::COPPER}, 1.5, 5.3, 4001, 400.0, 4001, embedded);
        exec("poten 1 1 eam cu.eam");
        const double a = 3.61;
        setCell(3 * a, 3 * a, 3 * a);
        auto r = metal::fcc(3, 3, 3, a);
        std::mt19937 rng(8);
        std::uniform_real_distribution<double> u(-0.1, 0.1);
        for (auto& p : r)
            for (double& x : p) x += u(rng);
        place(r, {});
        if (lists) {
            G.LIST_ON = true;
            G.RLIST = 1.1;
            G.RCUT_MAX = 5.3;
            PREPARE_NEIGHBOUR_LIST();
        }
        exec("derive 1e-4");
        GLOBAL_FORCES();
        std::vector<double> f;
        for (int i = 1; i <= G.N_PARTICLES; ++i) f.push_back(G.FORCE_X[static_cast<size_t>(i)]);
        if (embedded) {
            // The densities were computed for the forces.
            EXPECT_GT(G.EAM_RHO[1], 50.0);
        }
        return f;
    };
    for (int lists = 0; lists <= 1; ++lists) {
        const std::vector<double> withEmbedding = numericForces(true, lists == 1);
        const std::vector<double> pairsOnly = numericForces(false, lists == 1);
        double largest = 0.0;
        for (size_t k = 0; k < pairsOnly.size(); ++k) {
            EXPECT_NEAR(withEmbedding[k], pairsOnly[k], 1e-8) << lists << " " << k;
            largest = std::max(largest, std::fabs(pairsOnly[k]));
        }
        EXPECT_GT(largest, 0.01);
    }
}
