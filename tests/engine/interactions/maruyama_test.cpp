// The Maruyama carbon potential: the carbon dimer and its cut-off, the
// Morse term of the second species, the bond order of diamond, the forces
// against the derivative of the energy, the analytic forces and virial
// against the central differences they replace, lists on and off, its
// errors, and a run of a C60 cage.
#include <functional>
#include <random>
#include <sstream>

#include "interactions/many_body.h"
#include "many_body_fixture.h"

using namespace zuro;

namespace {

constexpr double DE = 6.325, S = 1.29, BETA = 1.5, RE = 1.315, DELTA = 0.80469;

// Bond energy of a carbon pair at r whose bond order is b.
double bond(double r, double b) {
    const double vr = DE / (S - 1.0) * std::exp(-BETA * std::sqrt(2.0 * S) * (r - RE));
    const double va = DE * S / (S - 1.0) * std::exp(-BETA * std::sqrt(2.0 / S) * (r - RE));
    return MARUYAMA_FC(r) * (vr - b * va);
}

double morse(double r) {
    const double x = r - 2.33;
    return 0.4 * (std::exp(-2.5 * x) - 2.0 * std::exp(-1.25 * x));
}

class MaruyamaTest : public ManyBodyTest {
protected:
    void SetUp() override {
        ManyBodyTest::SetUp();
        exec("poten 1 1 maruyama");
    }
    static double pairEnergy(double r, int t1, int t2) {
        place({{0, 0, 0}, {r, 0, 0}}, {t1, t2});
        setCell(0, 0, 0);
        prepare();
        return MARUYAMAPOTENTIAL();
    }
};

TEST_F(MaruyamaTest, DimersAndTheSecondSpecies) {
    // A carbon dimer at the equilibrium distance has the well depth.
    EXPECT_NEAR(pairEnergy(RE, 1, 1), -DE, 1e-6);
    for (const double r : {1.2, 1.7, 1.85, 1.99, 2.0, 2.5}) EXPECT_NEAR(pairEnergy(r, 1, 1), bond(r, 1.0), 1e-6) << r;
    EXPECT_EQ(MARUYAMA_FC(1.7), 1.0);
    EXPECT_NEAR(MARUYAMA_FC(1.85), 0.5, 1e-15);
    EXPECT_EQ(MARUYAMA_FC(2.0), 0.0);
    // Carbon with the second species: Morse up to 10 A; the second species
    // does not interact with itself. Types other than 2 are carbon.
    EXPECT_NEAR(pairEnergy(2.33, 1, 2), -0.4, 1e-7);
    EXPECT_NEAR(pairEnergy(3.0, 2, 3), morse(3.0), 1e-7);
    EXPECT_NEAR(pairEnergy(9.99, 2, 1), morse(9.99), 1e-9);
    EXPECT_EQ(pairEnergy(10.0, 1, 2), 0.0);
    EXPECT_EQ(pairEnergy(2.33, 2, 2), 0.0);
    EXPECT_NEAR(pairEnergy(RE, 1, 3), -DE, 1e-6);
}

TEST_F(MaruyamaTest, SecondSpeciesEntersTheBondOrderOfCarbon) {
    // A second-species atom about 1.5 A from the first carbon and beyond
    // 2 A from the second weakens the bond of the dimer from one end.
    const double x[3] = {-0.3, 1.5, 0.0};
    place({{0, 0, 0}, {RE, 0, 0}, {x[0], x[1], x[2]}}, {1, 1, 2});
    setCell(0, 0, 0);
    prepare();
    const double r1 = std::hypot(x[0], x[1]), r2 = std::hypot(RE - x[0], x[1]);
    ASSERT_GT(r2, 2.0);
    const double c = x[0] / r1;  // the angle at the first carbon
    const double g = 0.011304 * (1.0 + 361.0 / 6.25 - 361.0 / (6.25 + (1.0 + c) * (1.0 + c)));
    const double b = (std::pow(1.0 + g, -DELTA) + 1.0) / 2.0;
    const double expected = bond(RE, b) + morse(r1) + morse(r2);
    EXPECT_NEAR(MARUYAMAPOTENTIAL(), expected, 1e-6);
}

TEST_F(MaruyamaTest, DiamondBondOrder) {
    const double a = 3.567;
    diamond(a, 2);
    const double r = a * std::sqrt(3.0) / 4.0;
    const double g = 0.011304 * (1.0 + 361.0 / 6.25 - 361.0 / (6.25 + 4.0 / 9.0));  // cos = -1/3
    const double b = std::pow(1.0 + 3.0 * g, -DELTA);
    EXPECT_NEAR(energy() / G.N_PARTICLES, 2.0 * bond(r, b), 1e-6);
    EXPECT_NEAR(energy() / G.N_PARTICLES, -7.34, 0.01);
    for (int i = 1; i <= G.N_PARTICLES; ++i) ASSERT_NEAR(G.FORCE_Z[static_cast<size_t>(i)], 0.0, 1e-7);
}

TEST_F(MaruyamaTest, NumericalForcesFollowTheEnergy) {
    diamond(3.567, 2, 0.12);
    expectForcesFromEnergy({1, 5, 6, 40}, 1e-4, 5e-5);
    for (const double s : forceSum()) EXPECT_NEAR(s, 0.0, 1e-4);
    // A carbon cluster with atoms of the second species around it, one of
    // them close enough to enter the bond orders.
    auto r = diamondSites(3.567, 1, 0.1);
    r.push_back({-1.2, 0.3, 0.5});
    r.push_back({4.5, 2.0, 1.0});
    r.push_back({1.0, 5.5, -2.0});
    std::vector<int> t(r.size(), 1);
    t[8] = t[9] = t[10] = 2;
    place(r, t);
    setCell(0, 0, 0);
    prepare();
    expectForcesFromEnergy({1, 2, 9, 10, 11}, 1e-4, 5e-5);
    for (const double s : forceSum()) EXPECT_NEAR(s, 0.0, 1e-4);
    // Other units: lengths of 2 A, energies of 0.5 eV.
    SET_DEFAULTS();
    setUnits(2.0, 0.5, 1.0);
    exec("poten 1 1 maruyama");
    diamond(3.567 / 2.0, 2, 0.05);
    expectForcesFromEnergy({3, 17}, 1e-4, 1e-4);
}

// The stress sums are the strain derivatives of the energy: a squeezed and
// disordered diamond crystal, and a carbon cluster with atoms of the second
// species in a skewed periodic cell wide enough for their Morse term.
TEST_F(MaruyamaTest, StressIsTheStrainDerivativeOfTheEnergy) {
    diamond(3.45, 2, 0.12);
    expectStressFromStrain(1e-4, 1e-6);
    auto r = diamondSites(3.567, 1, 0.1);
    for (const auto& p : std::vector<std::array<double, 3>>{{-1.2, 0.3, 0.5}, {4.5, 2.0, 1.0}, {1.0, 5.5, -2.0}, {8, 9, 7}})
        r.push_back(p);
    std::vector<int> t(r.size(), 1);
    t[8] = t[9] = t[10] = t[11] = 2;
    setCell(21.0, 21.5, 22.0, {1, 0, 0}, {0.1, 0.99, 0}, {0.05, 0.1, 0.99});
    place(r, t);
    prepare();
    expectStressFromStrain(1e-4, 1e-6);
}

// Carbon structures with some bonds in the switching region 1.7 .. 2.0 Å
// and atoms of the second species among them, some close enough to enter
// the bond orders: the analytic forces and stress sums of a run against the
// central differences of the energy (steps 0.0005 Å and a strain of 1e-5)
// that gave them before, within the truncation error of those differences
// (h^2/6 times the third derivative: up to some 1e-4 eV/Å in the
// switching region).
TEST_F(MaruyamaTest, AnalyticForcesAndVirialMatchTheDifferences) {
    struct Case {
        const char* what;
        std::function<void()> setup;
    };
    // Graphite sheets of bond length `bond`, stacked `gap` apart (AB).
    const auto graphite = [](double bond, double gap, int cells, double jitter) {
        const double a = bond * std::sqrt(3.0);
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(-jitter, jitter);
        std::vector<std::array<double, 3>> r;
        const double basis[4][3] = {{0, 0, 0}, {0, bond, 0}, {0.5 * a, 1.5 * bond, 0}, {0.5 * a, 2.5 * bond, 0}};
        for (int layer = 0; layer < 2; ++layer)
            for (int x = 0; x < cells; ++x)
                for (int y = 0; y < cells; ++y)
                    for (const auto& b : basis)
                        r.push_back({a * x + b[0] + u(rng), 3.0 * bond * y + b[1] + layer * bond + u(rng),
                                     gap * layer + u(rng)});
        return r;
    };
    const std::vector<Case> cases = {
        {"stretched diamond with the second species on some sites",
         [&] {
             auto r = diamondSites(4.15, 2, 0.15, 9);
             std::vector<int> t(r.size(), 1);
             t[3] = t[20] = t[45] = 2;
             setCell(8.3, 8.3, 8.3);
             place(r, t);
         }},
        {"squeezed diamond in a skewed cell",
         [&] {
             const auto r = diamondSites(3.45, 2, 0.12);
             setCell(6.9, 6.9, 6.9, {1, 0, 0}, {0.05, 0.998, 0}, {0.02, 0.04, 0.999});
             place(r, std::vector<int>(r.size(), 1));
         }},
        {"stretched graphite with the second species between the sheets",
         [&] {
             auto r = graphite(1.72, 3.0, 3, 0.12);
             std::vector<int> t(r.size(), 1);
             r.push_back({0.7, 0.9, 1.5});
             r.push_back({2.0, 4.0, 1.6});
             t.push_back(2), t.push_back(2);
             setCell(0, 0, 0);
             place(r, t);
         }},
        {"zigzag chains with short, switching and broken bonds",
         [&] {
             std::vector<std::array<double, 3>> r;
             std::vector<int> t;
             const double step[6] = {1.25, 1.45, 1.78, 1.93, 1.36, 1.84};
             double x = 0.0;
             for (int chain = 0; chain < 2; ++chain)
                 for (int i = 0; i < 12; ++i) {
                     x += step[i % 6] * 0.85;
                     r.push_back({x, (i % 2) * 0.6 + 0.05 * (i % 3), 1.9 * chain + 0.1 * (i % 4)});
                     t.push_back(i == 7 && chain == 1 ? 2 : 1);
                 }
             setCell(0, 0, 0);
             place(r, t);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup();
        prepare();
        // Some pairs are inside the switching region of the cut-off.
        const ScaledFrame frame(1.0);
        int switching = 0;
        for (int i = 1; i <= G.N_PARTICLES; ++i)
            for (int j = 1; j < i; ++j) {
                double d[3];
                frame.separation(i, j, d[0], d[1], d[2]);
                const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                if (r > 1.7 && r < 2.0) ++switching;
                // The cut-off's second derivative jumps at 1.7 and 2.0 Å: a
                // difference across the jump has a larger error of its own.
                ASSERT_GT(std::min(std::fabs(r - 1.7), std::fabs(r - 2.0)), 1e-3) << i << " " << j;
            }
        EXPECT_GE(switching, 4);
        G.STRESS_ON = true;
        G.PRINT_PERIOD = 1;
        GLOBAL_FORCES();
        const std::vector<double> analytic[3] = {G.FORCE_X, G.FORCE_Y, G.FORCE_Z};
        const auto stress = G.STRESS_SUM;
        for (auto* f : {&G.FORCE_X, &G.FORCE_Y, &G.FORCE_Z}) std::fill(f->begin(), f->end(), 0.0);
        for (auto& component : G.STRESS_SUM) component[0] = 0.0;
        MARUYAMANUMERICFORCES(0);
        STRESS_FROM_VIRIAL(0);
        const std::vector<double> numeric[3] = {G.FORCE_X, G.FORCE_Y, G.FORCE_Z};
        double largest = 0.0;
        for (int i = 1; i <= G.N_PARTICLES; ++i)
            for (int a = 0; a < 3; ++a) {
                const size_t k = static_cast<size_t>(i);
                ASSERT_NEAR(analytic[a][k], numeric[a][k], 2e-4) << "particle " << i << " axis " << a;
                largest = std::max(largest, std::fabs(analytic[a][k]));
            }
        // The gap is that truncation error: the differences of steps h and
        // h/2 extrapolated to a zero step (error of order h^4) meet the
        // analytic forces far closer.
        for (const int i : {1, 4, G.N_PARTICLES})
            for (int a = 0; a < 3; ++a) {
                double& x = G.POSITIONS[3 * static_cast<size_t>(i) + static_cast<size_t>(a)];
                const double u = x;
                const auto difference = [&](double h) {
                    x = u + h;
                    const double plus = MARUYAMAPOTENTIAL();
                    x = u - h;
                    const double minus = MARUYAMAPOTENTIAL();
                    x = u;
                    return -(plus - minus) / (2.0 * h);
                };
                const double extrapolated = (4.0 * difference(5e-4) - difference(1e-3)) / 3.0;
                EXPECT_NEAR(analytic[a][static_cast<size_t>(i)], extrapolated, 2e-7) << "particle " << i << " axis " << a;
            }
        EXPECT_GT(largest, 1.0);
        for (size_t s = 0; s < 6; ++s) EXPECT_NEAR(stress[s][0], G.STRESS_SUM[s][0], 1e-6 * (1.0 + std::fabs(stress[s][0]))) << s;
    }
}

TEST_F(MaruyamaTest, ListsOnAndOffGiveTheSameForces) {
    diamond(3.567, 2, 0.1);
    GLOBAL_FORCES();
    const std::vector<double> fx = G.FORCE_X;
    const double e = EPOT();
    exec("rlist 1.1 300");
    GLOBAL_FORCES();
    EXPECT_NEAR(EPOT(), e, 1e-12);
    for (int i = 1; i <= G.N_PARTICLES; ++i) ASSERT_NEAR(G.FORCE_X[static_cast<size_t>(i)], fx[static_cast<size_t>(i)], 1e-9);
}

TEST_F(MaruyamaTest, Errors) {
    diamond(3.567, 1);
    EXPECT_EQ(fatalMessage([] { MARUYAMANUMERICFORCES(2); }), " MaruyamaNumericForces : nVol /= 0");
    G.BOND_LIST_CAPACITY = 4;
    EXPECT_EQ(fatalMessage([] { MARUYAMANUMERICFORCES(0); }), " (N_BondNeighbors > MaxBondNeighbor) ");
    EXPECT_EQ(fatalMessage([] { MARUYAMAFORCES(1); }), " MaruyamaNumericForces : nVol /= 0");
    // Carbon alone lists its bond partners only: the four of each atom and
    // itself fit in five places per particle. With the second species
    // present the full list reaches the Morse term's 10 A and needs room for
    // every particle here.
    exec("rlist 1.1 5");
    prepare();
    GLOBAL_FORCES();
    G.PARTICLE_TYPE[1] = 2;
    EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }), "  BuildFullList : List too small");
}

TEST_F(MaruyamaTest, CageConservesEnergyInARun) {
    const std::string script =
        "rx 1\namx 1\nux 1\nbuckyball 1\nmass 12.011\npoten 1 1 maruyama\nrlist 1.1 100\n"
        "temp 1500\ndtime 0.05\nprint 10\nrun 120\nfinish\n";
    ASSERT_EQ(runScript(script), 0) << consoleText();
    const std::vector<double> total = paramColumn(1);
    ASSERT_GE(total.size(), 10u);
    const auto [lo, hi] = std::minmax_element(total.begin(), total.end());
    EXPECT_LT(*hi - *lo, 5e-4) << "total energy per atom drifts";
    EXPECT_LT(total.front(), -6.5);
}

}  // namespace
