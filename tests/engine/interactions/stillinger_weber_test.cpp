// The silicon-oxygen Stillinger-Weber potential: the diamond lattice energy,
// forces and stresses against derivatives of the energy for silicon, for
// silicon-oxygen-helium clusters and in scaled units, the list path against
// the all-pairs path, its errors, and energy conservation in a run.
#include <filesystem>
#include <sstream>

#include "core/particles.h"
#include "interactions/many_body.h"
#include "interactions/stillinger_weber_parameters.h"
#include "lammps_reference.h"
#include "many_body_fixture.h"
#include "metal_fixture.h"

using namespace zuro;

namespace {

constexpr double EPSILON_EV = 2.1682048957027753;
constexpr double SIGMA_A = 2.0951;

class SwTest : public ManyBodyTest {
protected:
    void SetUp() override {
        ManyBodyTest::SetUp();
        exec("poten 1 1 sw");
    }

    // Silicon, oxygen and helium in an open box: an oxygen bridging two
    // silicon atoms, a third silicon at 1.3 sigma from it (inside the band
    // where its coordination share falls from 1 to 0), a second oxygen, and
    // helium atoms near both species.
    static void mixedCluster() {
        const double s = SIGMA_A;
        place({{0, 0, 0},
               {0.78 * s, 0.12 * s, 0.05 * s},
               {-0.74 * s, 0.2 * s, -0.1 * s},
               {0.1 * s, 1.3 * s, 0.15 * s},
               {1.55 * s, 0.9 * s, 0.3 * s},
               {-0.3 * s, -1.1 * s, 0.9 * s},
               {1.2 * s, -0.8 * s, -0.6 * s},
               {-1.4 * s, 1.1 * s, 0.4 * s}},
              {2, 1, 1, 1, 2, 3, 3, 1});
        setCell(0, 0, 0);
        prepare();
    }

    // The engine afresh with this potential, with or without lists.
    static void freshEngine(bool lists) {
        SET_DEFAULTS();
        setUnits(1.0, 1.0, 1.0);
        exec("poten 1 1 sw");
        if (lists) exec("rlist");
    }

    static double swEnergy() {
        double e = 0.0;
        ANALYTICSTILLINGERWEBER(0, true, e, false);
        return e;
    }
};

TEST_F(SwTest, DiamondSiliconHasTheCohesiveEnergyOfTwoEpsilon) {
    // At a = 5.431 A the nearest neighbours sit at the minimum of the pair
    // term (-epsilon) and every bond angle is tetrahedral.
    for (const bool lists : {false, true}) {
        SCOPED_TRACE(lists ? "with lists" : "without lists");
        freshEngine(lists);
        diamond(5.431, 2);
        const double perAtom = energy() / G.N_PARTICLES;
        EXPECT_NEAR(perAtom, -2.0 * EPSILON_EV, 2e-6);
        EXPECT_NEAR(perAtom, -4.3366, 5e-4);
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            ASSERT_NEAR(G.FORCE_X[static_cast<size_t>(i)], 0.0, 1e-9);
            ASSERT_NEAR(G.FORCE_Y[static_cast<size_t>(i)], 0.0, 1e-9);
            ASSERT_NEAR(G.FORCE_Z[static_cast<size_t>(i)], 0.0, 1e-9);
        }
    }
}

TEST_F(SwTest, ForcesAreTheNegativeGradientOfTheEnergy) {
    diamond(5.431, 2, 0.25);
    expectForcesFromEnergy({1, 2, 7, 30, 64}, 1e-5, 1e-6);
    for (const double s : forceSum()) EXPECT_NEAR(s, 0.0, 1e-10);

    // The same in other units: lengths of 2 A and energies of 0.5 eV.
    SET_DEFAULTS();
    exec("poten 1 1 sw");
    setUnits(2.0, 0.5, 1.0);
    diamond(5.431 / 2.0, 2);
    EXPECT_NEAR(energy() / G.N_PARTICLES * 0.5, -2.0 * EPSILON_EV, 2e-6);
    diamond(5.431 / 2.0, 2, 0.1);
    expectForcesFromEnergy({3, 40}, 1e-5, 1e-5);
}

TEST_F(SwTest, SiliconOxygenHeliumForcesFollowTheEnergy) {
    mixedCluster();
    // The third silicon lies in the band where its share of the oxygen's
    // coordination changes, so the coordination factor moves with it.
    double fc = 0.0, dfc = 0.0;
    WATANABE_COORDINATION(std::sqrt(0.1 * 0.1 + 1.3 * 1.3 + 0.15 * 0.15), fc, dfc);
    EXPECT_GT(fc, 0.0);
    EXPECT_LT(fc, 1.0);
    const double e = energy();
    EXPECT_TRUE(std::isfinite(e));
    std::vector<int> all;
    for (int i = 1; i <= G.N_PARTICLES; ++i) all.push_back(i);
    expectForcesFromEnergy(all, 1e-6, 2e-6);
    for (const double s : forceSum()) EXPECT_NEAR(s, 0.0, 1e-9);
}

TEST_F(SwTest, CoordinationShareAndBondFactor) {
    struct Case {
        double r, fc;
    };
    for (const Case& c : {Case{1.0, 1.0}, Case{1.1999, 1.0}, Case{1.3, 0.5}, Case{1.4, 0.0}, Case{1.9, 0.0}}) {
        double fc = -1.0, dfc = -1.0;
        WATANABE_COORDINATION(c.r, fc, dfc);
        EXPECT_NEAR(fc, c.fc, 1e-6) << c.r;
    }
    // The derivatives are those of the values.
    for (const double r : {1.22, 1.27, 1.33, 1.38}) {
        double f1, f2, d, unused;
        WATANABE_COORDINATION(r + 1e-6, f1, unused);
        WATANABE_COORDINATION(r - 1e-6, f2, unused);
        WATANABE_COORDINATION(r, unused, d);
        EXPECT_NEAR(d, (f1 - f2) / 2e-6, 1e-6) << r;
    }
    for (const double z : {0.0, 1.0, 2.0, 2.7, 4.0}) {
        double dg, unused;
        const double g = WATANABE_G(z, dg);
        EXPECT_GT(g, 0.0);
        EXPECT_NEAR(dg, (WATANABE_G(z + 1e-6, unused) - WATANABE_G(z - 1e-6, unused)) / 2e-6, 1e-6 * (1 + std::fabs(dg)));
    }
    // An oxygen with two silicon neighbours keeps its bonds nearly unscaled.
    double unused;
    EXPECT_NEAR(WATANABE_G(2.0, unused), 1.0, 2e-3);
}

TEST_F(SwTest, StressIsTheStrainDerivativeOfTheEnergy) {
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    diamond(5.431, 2, 0.2);
    const double e = 1e-6;
    for (int a = 0; a < 3; ++a) {
        energy();
        const double stress = G.STRESS_SUM[static_cast<size_t>(a)][0];
        EXPECT_NEAR(stress, (strainedEnergy(a, e) - strainedEnergy(a, -e)) / (2 * e), 1e-5) << a;
    }
    // A shear of an open cluster: the xy sum follows the diagonal's
    // convention, the derivative itself.
    mixedCluster();
    energy();
    const double xy = G.STRESS_SUM[3][0];
    EXPECT_NEAR(xy, (strainedEnergy(3, e) - strainedEnergy(3, -e)) / (2 * e), 1e-5);
}

TEST_F(SwTest, ListForcesEqualTheAllPairsForces) {
    diamond(5.431, 3, 0.3);
    GLOBAL_FORCES();
    const std::vector<double> fx = G.FORCE_X, fy = G.FORCE_Y, fz = G.FORCE_Z;
    const double e0 = G.FORCE_ENERGY;
    exec("rlist");
    GLOBAL_FORCES();
    EXPECT_NEAR(G.FORCE_ENERGY, e0, 1e-10);
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        ASSERT_NEAR(G.FORCE_X[k], fx[k], 1e-10);
        ASSERT_NEAR(G.FORCE_Y[k], fy[k], 1e-10);
        ASSERT_NEAR(G.FORCE_Z[k], fz[k], 1e-10);
    }
}

TEST_F(SwTest, StoredCoordinatesAreLeftAsTheyWere) {
    diamond(5.431, 2, 0.3);
    const std::vector<double> before = G.POSITIONS;
    const double box = G.BOX_LX;
    exec("rlist");
    GLOBAL_FORCES();
    EXPECT_EQ(G.POSITIONS, before);
    EXPECT_EQ(G.BOX_LX, box);
}

TEST_F(SwTest, EnergyOnlyLeavesForcesButFillsDueStress) {
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    diamond(5.431, 2, 0.2);
    std::fill(G.FORCE_X.begin(), G.FORCE_X.end(), 7.0);
    for (auto& c : G.STRESS_SUM) c[0] = 0.0;
    const double e = swEnergy();
    EXPECT_LT(e, 0.0);
    EXPECT_EQ(G.FORCE_X[5], 7.0);
    EXPECT_NE(G.STRESS_SUM[0][0], 0.0);
}

TEST_F(SwTest, Errors) {
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"a folder for the parameter file",
         [&] {
             std::filesystem::remove(dir_.file("watanabe.dat"));
             std::filesystem::create_directory(dir_.file("watanabe.dat"));
         },
         // (named with the command the engine is in: here the fixture's poten)
         " Error in POTEN: watanabe.dat is not a regular file"},
        {"short parameter file", [&] { testsupport::writeFile(dir_.file("watanabe.dat"), "1\n2\n3\n"); },
         " Error in watanabe.dat: 33 numbers are needed, one at the start of each line"},
        {"a number beyond the range of a double",
         [&] { testsupport::writeFile(dir_.file("watanabe.dat"), "1\n2\n3\n-1D999\n"); },
         " Error in file watanabe.dat, line 4: the number -1D999 is not finite"},
        {"a fourth type", [] { G.PARTICLE_TYPE[2] = 4; }, "  not ((SiType) or (O_type) or (HeType)) "},
        {"helium with a fourth type", [] { G.PARTICLE_TYPE[1] = 3, G.PARTICLE_TYPE[2] = 4; },
         "  not ((SiType) or (O_type) or (HeType)) "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place({{0, 0, 0}, {2.5, 0, 0}}, {1, 1});
        setCell(0, 0, 0);
        testsupport::writeFile(dir_.file("watanabe.dat"),
                               testsupport::readFile(std::string(REPO_DIR) + "/data/watanabe.dat"));
        c.setup();
        EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }).substr(0, c.message.size()), c.message);
        std::filesystem::remove_all(dir_.file("watanabe.dat"));
    }
    double e = 0.0;
    EXPECT_EQ(fatalMessage([&] { ANALYTICSTILLINGERWEBER(0, false, e, false); }),
              " ?????????????????????????????????????? ,   .NOT.(lPot .OR .lForces)");
}

// The numbers are kept between evaluations, but a file rewritten in the
// working folder (same length, one digit changed) is read again.
TEST_F(SwTest, ARewrittenParameterFileIsReadAgain) {
    const std::string original = testsupport::readFile(std::string(REPO_DIR) + "/data/watanabe.dat");
    EXPECT_EQ(sw::READ_WATANABE()[16], 21.0);
    std::string changed = original;
    changed.replace(changed.find("21.0 "), 5, "23.0 ");
    testsupport::writeFile(dir_.file("watanabe.dat"), changed);
    EXPECT_EQ(sw::READ_WATANABE()[16], 23.0);
    testsupport::writeFile(dir_.file("watanabe.dat"), original);
    EXPECT_EQ(sw::READ_WATANABE()[16], 21.0);
}

// A script of plain silicon runs without "watanabe.dat" in its folder: the
// engine then takes the published numbers, which are those of the program
// folder's file, so silicon, oxygen and helium get the same energy, forces
// and stress with the file and without it.
TEST_F(SwTest, WithoutItsFileTheKindTakesTheNumbersOfTheProgramFoldersFile) {
    const std::string programFolders = testsupport::readFile(dir_.file("watanabe.dat"));
    EXPECT_EQ(sw::READ_WATANABE(), sw::PUBLISHED_NUMBERS);
    struct Evaluation {
        double energy;
        std::vector<double> forces;
        std::array<double, 6> stress;
    };
    const auto evaluate = [] {
        G.STRESS_ON = true;
        G.PRINT_PERIOD = 1;
        Evaluation e;
        e.energy = energy();
        for (int i = 1; i <= G.N_PARTICLES; ++i)
            for (double f : {G.FORCE_X[static_cast<size_t>(i)], G.FORCE_Y[static_cast<size_t>(i)],
                             G.FORCE_Z[static_cast<size_t>(i)]})
                e.forces.push_back(f);
        for (size_t k = 0; k < 6; ++k) e.stress[k] = G.STRESS_SUM[k][0];
        return e;
    };
    // (An engine that has read no file: one that has keeps the numbers it read.)
    std::filesystem::remove(dir_.file("watanabe.dat"));
    freshEngine(false);
    mixedCluster();
    EXPECT_EQ(sw::READ_WATANABE(), sw::PUBLISHED_NUMBERS);
    const Evaluation without = evaluate();
    testsupport::writeFile(dir_.file("watanabe.dat"), programFolders);
    const Evaluation withFile = evaluate();
    EXPECT_NE(withFile.energy, 0.0);
    EXPECT_EQ(without.energy, withFile.energy);
    EXPECT_EQ(without.forces, withFile.forces);
    EXPECT_EQ(without.stress, withFile.stress);
}

// A custom parameter file that a run read and that is removed while the run
// goes on leaves its numbers in use, with a word on the console: the
// potential never changes to the published numbers in the middle of a
// simulation. An engine that never read one takes the published numbers.
TEST_F(SwTest, AParameterFileThatVanishesLeavesItsNumbers) {
    std::string custom = testsupport::readFile(dir_.file("watanabe.dat"));
    custom.replace(custom.find("21.0 "), 5, "25.0 ");
    std::filesystem::remove(dir_.file("watanabe.dat"));
    freshEngine(false);
    mixedCluster();
    const double published = energy();
    testsupport::writeFile(dir_.file("watanabe.dat"), custom);
    const double read = energy();
    ASSERT_NE(read, published);  // the cluster feels the changed angle term
    std::filesystem::remove(dir_.file("watanabe.dat"));
    EXPECT_EQ(energy(), read);
    EXPECT_EQ(energy(), read);
    EXPECT_EQ(sw::READ_WATANABE()[16], 25.0);
    const std::string warning = " WARNING: watanabe.dat is gone: the numbers read from it stay in use\n";
    const std::string console = consoleText();
    ASSERT_NE(console.find(warning), std::string::npos) << console;
    EXPECT_EQ(console.find(warning), console.rfind(warning));  // said once
    freshEngine(false);
    mixedCluster();
    EXPECT_EQ(energy(), published);
}

// Silicon squeezed onto an fcc lattice of 2.15 A between neighbours: 42
// neighbours within the reach of the terms (1.8 sigma) and more within the
// bond radius, where a crystal has 4 to 16. The engine makes room for them
// and gives LAMMPS's energy, forces and stress with the same constants.
TEST_F(SwTest, CrowdedSiliconAsLammps) {
    // About 42 particles within the bond radius of each, and about 54: more
    // pushes on one particle than the sums' first pass may take unmeasured.
    for (const double nearest : {2.15, 1.8}) {
        SCOPED_TRACE(nearest);
        const double a = nearest * std::sqrt(2.0);
        const int n = 4;
        const std::array<double, 3> box = {n * a, n * a, n * a};
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> jitter(-0.05, 0.05);
        std::vector<std::array<double, 3>> sites = metal::fcc(n, n, n, a);
        std::vector<lammps::Atom> atoms;
        for (auto& r : sites) {
            for (double& x : r) x += jitter(rng);
            atoms.push_back({1, r[0], r[1], r[2]});
        }
        testsupport::writeFile(dir_.file("Si.sw"), "Si Si Si 2.1682048957027753 2.0951 1.8 21.0 1.2 -0.3333333333333333 "
                                                   "7.049556227 0.6022245584 4.0 0.0 0.0\n");
        const lammps::Result peer = lammps::run(dir_.path(), box, atoms, {28.0855}, "pair_style sw\npair_coeff * * Si.sw Si");
        ASSERT_EQ(peer.forces.size(), sites.size());
        for (const bool lists : {false, true}) {
            SCOPED_TRACE(lists ? "with lists" : "without lists");
            freshEngine(lists);
            setCell(box[0], box[1], box[2]);
            place(sites, std::vector<int>(sites.size(), 1));
            prepare();
            G.STRESS_ON = true;
            G.PRINT_PERIOD = 1;
            const double e = energy();
            EXPECT_NEAR(e / G.N_PARTICLES, peer.energy / G.N_PARTICLES, 1e-9 * std::fabs(peer.energy / G.N_PARTICLES));
            double worst = 0.0, largest = 1.0;
            for (size_t i = 0; i < sites.size(); ++i) {
                const size_t k = i + 1;
                const double f[3] = {G.FORCE_X[k], G.FORCE_Y[k], G.FORCE_Z[k]};
                for (int c = 0; c < 3; ++c) {
                    worst = std::max(worst, std::fabs(f[c] - peer.forces[i][static_cast<size_t>(c)]));
                    largest = std::max(largest, std::fabs(f[c]));
                }
            }
            EXPECT_LT(worst, 1e-8 * largest);
            constexpr double BAR_PER_EV_A3 = 1.602176634e6;
            const double volume = box[0] * box[1] * box[2];
            for (size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(-G.STRESS_SUM[c][0] / volume * BAR_PER_EV_A3, peer.pressure[c], 1e-6 * std::fabs(peer.pressure[c]))
                    << c;
        }
    }
}

// A silicon dimer of 3 Å in a cubic box of 6.5 Å has a second image within
// the reach of the potential, which the minimum image would drop: the run
// is refused. In a box of 8 Å the energy is LAMMPS's with the same constants.
TEST_F(SwTest, BoxTooSmallForTheReachIsRefused) {
    const std::vector<lammps::Atom> dimer = {{1, 1.0, 1.0, 1.0}, {1, 4.0, 1.0, 1.0}};
    ASSERT_EQ(runScript(lammps::engineScript({6.5, 6.5, 6.5}, dimer, 28.0855, "poten 1 1 sw")), 1);
    EXPECT_EQ(errorText(),
              "  Error in subroutine CheckBoxSize:periodic box must be > 2*cutoff radius of the sw potential, 3.98069 A; "
              "the box is 6.5 A across a\n");

    const std::array<double, 3> box = {8.0, 8.0, 8.0};
    ASSERT_EQ(runScript(lammps::engineScript(box, dimer, 28.0855, "poten 1 1 sw")), 0) << file("error.txt");
    testsupport::writeFile(dir_.file("Si.sw"), "Si Si Si 2.1682048957027753 2.0951 1.8 21.0 1.2 -0.3333333333333333 "
                                               "7.049556227 0.6022245584 4.0 0.0 0.0\n");
    const lammps::Result peer = lammps::run(dir_.path(), box, dimer, {28.0855}, "pair_style sw\npair_coeff * * Si.sw Si");
    ASSERT_FALSE(paramColumn(2).empty());
    EXPECT_NEAR(paramColumn(2).front(), peer.energy / 2.0, 1e-6);
}

TEST_F(SwTest, ConservesEnergyInARun) {
    std::ostringstream s;
    s << "rx 1\namx 1\nux 1\na=5.431\ngroup 8\n"
      << "1 0 0 0\n1 0 a/2 a/2\n1 a/2 0 a/2\n1 a/2 a/2 0\n"
      << "1 a/4 a/4 a/4\n1 a/4 3*a/4 3*a/4\n1 3*a/4 a/4 3*a/4\n1 3*a/4 3*a/4 a/4\n"
      << "gen 1 1 1\na 0 0\n0 a 0\n0 0 a\nbox 2 2 2\n"
      << "mass 28.0855\npoten 1 1 sw\nrlist\ntemp 1200\ndtime 0.1\nprint 20\nrun 400\nfinish\n";
    ASSERT_EQ(runScript(s.str()), 0) << consoleText();
    const std::vector<double> total = paramColumn(1);
    ASSERT_GE(total.size(), 20u);
    EXPECT_GT(paramColumn(3).back(), 200.0);
    const auto [lo, hi] = std::minmax_element(total.begin(), total.end());
    EXPECT_LT(*hi - *lo, 2e-4) << "total energy per atom drifts";
    EXPECT_NEAR(total.front(), -4.3364 + 3 * 8.617e-5 * 600, 0.05);
}

}  // namespace
