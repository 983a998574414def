// The Tersoff potential: diamond silicon with both parameter sets, the
// bond energy of a dimer and its cut-off, the numerical forces against the
// derivative of the energy, lists on and off, its errors, and a whole run.
#include <sstream>

#include "interactions/many_body.h"
#include "interactions/neighbour_list.h"
#include "lammps_reference.h"
#include "many_body_fixture.h"

using namespace zuro;

namespace {

class TersoffTest : public ManyBodyTest {};

TEST_F(TersoffTest, DiamondSiliconCohesiveEnergy) {
    struct Case {
        const char* set;
        double a;
    };
    for (const Case& c : {Case{"b", 5.431}, Case{"c", 5.432}}) {
        for (const bool lists : {false, true}) {
            SCOPED_TRACE(std::string(c.set) + (lists ? " with lists" : ""));
            SET_DEFAULTS();
            setUnits(1.0, 1.0, 1.0);
            exec(std::string("poten 1 1 tersoff ") + c.set);
            if (lists) exec("rlist");
            diamond(c.a, 2);
            EXPECT_NEAR(energy() / G.N_PARTICLES, -4.63, 0.01);
            for (int i = 1; i <= G.N_PARTICLES; ++i) ASSERT_NEAR(G.FORCE_Y[static_cast<size_t>(i)], 0.0, 1e-7);
        }
    }
}

TEST_F(TersoffTest, DimerBondEnergyAndCutoff) {
    // Set b: R = 3.0, D = 0.2. Without a third atom the bond order is 1.
    exec("poten 1 1 tersoff b");
    const auto bond = [](double r) {
        return FC(r) * (3264.7 * std::exp(-3.2394 * r) - 95.373 * std::exp(-1.3258 * r));
    };
    for (const double r : {2.35, 2.8, 2.95, 3.1, 3.2, 3.3}) {
        place({{0, 0, 0}, {r, 0, 0}}, {1, 1});
        setCell(0, 0, 0);
        prepare();
        EXPECT_NEAR(TERSOFFPOTENTIAL(0), bond(r), 1e-12) << r;
    }
    EXPECT_EQ(FC(2.8), 1.0);
    EXPECT_EQ(FC(3.2), 0.0);
    EXPECT_NEAR(FC(3.0), 0.5, 1e-15);
    exec("poten 1 1 tersoff c");
    EXPECT_EQ(FC(2.7), 1.0);
    EXPECT_EQ(FC(3.0), 0.0);
}

// The analytic forces follow the energy and sum to zero. The central
// differences of the local energies differ from them by the differences'
// truncation error only: halving the step of a difference of the total
// energy brings it four times closer.
TEST_F(TersoffTest, ForcesAreTheDifferencesOfTheEnergy) {
    for (const char* set : {"b", "c"}) {
        SCOPED_TRACE(set);
        SET_DEFAULTS();
        setUnits(1.0, 1.0, 1.0);
        exec(std::string("poten 1 1 tersoff ") + set);
        diamond(5.431, 2, 0.25);
        expectForcesFromEnergy({1, 9, 33, 64}, 1e-4, 2e-5);
        for (const double s : forceSum()) EXPECT_NEAR(s, 0.0, 1e-10);
        const std::vector<double> analytic = forceList();
        for (auto* f : {&G.FORCE_X, &G.FORCE_Y, &G.FORCE_Z}) std::fill(f->begin(), f->end(), 0.0);
        TERSOFFNUMERICFORCES(0);
        const std::vector<double> differences = forceList();
        double worst = 0.0;
        for (size_t k = 0; k < analytic.size(); ++k) worst = std::max(worst, std::fabs(analytic[k] - differences[k]));
        EXPECT_LT(worst, 1e-5);
        for (const int i : {1, 9, 33, 64}) {
            for (int a = 0; a < 3; ++a) {
                double& x = G.POSITIONS[3 * static_cast<size_t>(i) + static_cast<size_t>(a)];
                const double u = x;
                auto difference = [&](double h) {
                    x = u + h;
                    const double plus = TERSOFFPOTENTIAL(0);
                    x = u - h;
                    const double minus = TERSOFFPOTENTIAL(0);
                    x = u;
                    return -(plus - minus) / (2.0 * h);
                };
                const double f = analytic[3 * static_cast<size_t>(i - 1) + static_cast<size_t>(a)];
                const double coarse = std::fabs(difference(4e-3) - f), fine = std::fabs(difference(2e-3) - f);
                EXPECT_LT(coarse, 1e-3);
                EXPECT_NEAR(fine, coarse / 4.0, 0.05 * coarse + 1e-9) << i << " " << a;
            }
        }
    }
    // Other units: lengths of 2 A, energies of 0.5 eV.
    SET_DEFAULTS();
    setUnits(2.0, 0.5, 1.0);
    exec("poten 1 1 tersoff b");
    diamond(5.431 / 2.0, 2);
    EXPECT_NEAR(energy() / G.N_PARTICLES * 0.5, -4.63, 0.01);
    diamond(5.431 / 2.0, 2, 0.1);
    expectForcesFromEnergy({5, 20}, 1e-4, 1e-4);
}

// LAMMPS's tersoff pair style with the engine's constants on a randomly
// displaced crystal of 216 atoms: energy, forces, pressure and every
// component of the stress file.
TEST_F(TersoffTest, SameEnergyForcesAndStressAsLammps) {
    struct Case {
        const char* set;
        const char* lammpsLine;
    };
    const Case cases[] = {
        {"b", "Si Si Si 3.0 1.0 1.3258 4.8381 2.0417 0.0 22.956 0.33675 1.3258 95.373 3.0 0.2 3.2394 3264.7"},
        {"c", "Si Si Si 3.0 1.0 1.7322 100390.0 16.218 -0.59826 0.78734 1.0999e-6 1.7322 471.18 2.85 0.15 2.4799 "
              "1830.8"}};
    const double a = 5.35;  // squeezed
    const auto sites = diamondSites(a, 3, 0.2);
    std::vector<lammps::Atom> atoms;
    for (const auto& r : sites) atoms.push_back({1, r[0], r[1], r[2]});
    const std::array<double, 3> box = {3 * a, 3 * a, 3 * a};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        testsupport::writeFile(dir_.file("Si.tersoff"), std::string(c.lammpsLine) + "\n");
        const lammps::Result peer =
            lammps::run(dir_.path(), box, atoms, {28.0855}, "pair_style tersoff\npair_coeff * * Si.tersoff Si");
        ASSERT_EQ(peer.forces.size(), sites.size());

        SET_DEFAULTS();
        setUnits(1.0, 1.0, 1.0);
        exec(std::string("poten 1 1 tersoff ") + c.set);
        setCell(box[0], box[1], box[2]);
        place(sites, {});
        prepare();
        GLOBAL_FORCES();
        EXPECT_NEAR(EPOT() * G.N_PARTICLES, peer.energy, 1e-10 * std::fabs(peer.energy));
        double largest = 0.0;
        for (const auto& f : peer.forces) largest = std::max({largest, std::fabs(f[0]), std::fabs(f[1]), std::fabs(f[2])});
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const auto& f = peer.forces[static_cast<size_t>(i - 1)];
            const size_t k = static_cast<size_t>(i);
            ASSERT_NEAR(G.FORCE_X[k], f[0], 1e-8 * largest) << i;
            ASSERT_NEAR(G.FORCE_Y[k], f[1], 1e-8 * largest) << i;
            ASSERT_NEAR(G.FORCE_Z[k], f[2], 1e-8 * largest) << i;
        }

        ASSERT_EQ(runScript(lammps::engineScript(box, atoms, 28.0855, std::string("poten 1 1 tersoff ") + c.set)), 0)
            << file("error.txt");
        lammps::expectFirstStressRow(file("STRESS.RES"), peer);
    }
}

// In a skewed cell, which LAMMPS's orthogonal box does not cover, the
// stress sums are the strain derivatives of the energy.
TEST_F(TersoffTest, StressIsTheStrainDerivativeOfTheEnergy) {
    exec("poten 1 1 tersoff c");
    const auto r = diamondSites(5.3, 2, 0.2);
    setCell(10.6, 10.6, 10.6, {1, 0, 0}, {0.1, 0.99, 0}, {0.05, 0.1, 0.99});
    std::vector<std::array<double, 3>> skewed;
    for (const auto& p : r)
        skewed.push_back({p[0] + 0.1 * p[1] + 0.05 * p[2], 0.99 * p[1] + 0.1 * p[2], 0.99 * p[2]});
    place(skewed, {});
    prepare();
    expectStressFromStrain(1e-4, 1e-6);
}

// The pressure clamp sees the Tersoff virial: a crystal squeezed to
// a = 5.3 Å swells back towards its lattice constant.
TEST_F(TersoffTest, PressureClampRelievesASqueezedCrystal) {
    std::ostringstream s;
    s << "rx 1\namx 1\nux 1\na=5.3\ngroup 8\n"
      << "1 0 0 0\n1 0 a/2 a/2\n1 a/2 0 a/2\n1 a/2 a/2 0\n"
      << "1 a/4 a/4 a/4\n1 a/4 3*a/4 3*a/4\n1 3*a/4 a/4 3*a/4\n1 3*a/4 3*a/4 a/4\n"
      << "gen 1 1 1\na 0 0\n0 a 0\n0 0 a\nbox 2 2 2\n"
      << "mass 28.0855\npoten 1 1 tersoff b\ndtime 0.5\nprint 50\nstress on\n"
      << "clamp pressb 1 20\npress 0 0 0\nrun 400\nfinish\n";
    ASSERT_EQ(runScript(s.str()), 0) << file("error.txt");
    const auto stress = lammps::resultRows(file("STRESS.RES"));
    ASSERT_GE(stress.size(), 2u);
    EXPECT_LT(stress.front()[2], -0.05);  // compressed: a mean stress below -50 kbar
    EXPECT_LT(std::fabs(stress.back()[2]), 1e-6);
    // Two cells along the cell vector, which now carries the box length.
    const double edge = std::hypot(G.CELL_A[0], G.CELL_A[1], G.CELL_A[2]) * G.BOX_LX;
    EXPECT_NEAR(edge / 2.0, 5.432, 0.002);
}

TEST_F(TersoffTest, ListsOnAndOffGiveTheSameForces) {
    exec("poten 1 1 tersoff c");
    diamond(5.432, 2, 0.2);
    GLOBAL_FORCES();
    const std::vector<double> fx = G.FORCE_X;
    const double e = EPOT();
    exec("rlist");
    GLOBAL_FORCES();
    EXPECT_NEAR(EPOT(), e, 1e-12);
    for (int i = 1; i <= G.N_PARTICLES; ++i) ASSERT_NEAR(G.FORCE_X[static_cast<size_t>(i)], fx[static_cast<size_t>(i)], 1e-9);
    // The energy of a configuration moved since the last force evaluation
    // is that of the new positions.
    POS_X(3) += 0.3;
    LIST_DISPLACE(3, 0.3, 0.0, 0.0);
    const double moved = EPOT();
    G.LIST_ON = false;
    EXPECT_NEAR(EPOT(), moved, 1e-12);
}

TEST_F(TersoffTest, SurfaceScanSeesEveryPoint) {
    // With lists on, each point of the scan moves the atom far beyond the
    // skin; the energy must be that of the point, not of a stale list.
    ASSERT_EQ(runScript("rx 1\namx 1\nux 1\nmass 28.0855\npoten 1 1 tersoff b\nrlist\ngroup 2\n1 0 0 0\n"
                        "1 2.3 0 0\nscan_surface 4 1 1 2\n2.3 0 0\n0.9 0 0\n0 1 0\n0 0 1\n"),
              0)
        << consoleText();
    std::istringstream in(file("ScanSurface.res"));
    int k = 0;
    for (std::string line; std::getline(in, line); ++k) {
        std::istringstream l(line);
        double a, b, c, x, y, z, e;
        l >> a >> b >> c >> x >> y >> z >> e;
        EXPECT_NEAR(e, FC(x) * (3264.7 * std::exp(-3.2394 * x) - 95.373 * std::exp(-1.3258 * x)) / 2.0, 1e-6) << x;
    }
    EXPECT_EQ(k, 4);
}

TEST_F(TersoffTest, Errors) {
    exec("poten 1 1 tersoff b");
    diamond(5.431, 2);
    EXPECT_EQ(fatalMessage([] { TERSOFFNUMERICFORCES(1); }), " TersoffNumericForces : nVol /= 0");
    EXPECT_EQ(fatalMessage([] { TERSOFFFORCES(1); }), " TersoffNumericForces : nVol /= 0");
    // Each bond row of the differences holds the atom and its four neighbours.
    G.BOND_LIST_CAPACITY = 5 * G.N_PARTICLES;
    EXPECT_NO_THROW(TERSOFFNUMERICFORCES(0));
    G.BOND_LIST_CAPACITY = 5 * G.N_PARTICLES - 1;
    EXPECT_EQ(fatalMessage([] { TERSOFFNUMERICFORCES(0); }), " (N_BondNeighbors > MaxBondNeighbor) ");
    // 32 atoms within R + D of one.
    std::vector<std::array<double, 3>> r = {{0, 0, 0}};
    for (int k = 0; k < 32; ++k) r.push_back({2.5 * std::cos(0.2 * k), 2.5 * std::sin(0.2 * k), 0.1 * k - 1.6});
    place(r, {});
    setCell(0, 0, 0);
    prepare();
    EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }), " (NumBondNeighbors >= MaxBondNeighbor) ");
}

TEST_F(TersoffTest, ConservesEnergyInARunAndTunesTheList) {
    std::ostringstream s;
    s << "rx 1\namx 1\nux 1\na=5.431\ngroup 8\n"
      << "1 0 0 0\n1 0 a/2 a/2\n1 a/2 0 a/2\n1 a/2 a/2 0\n"
      << "1 a/4 a/4 a/4\n1 a/4 3*a/4 3*a/4\n1 3*a/4 a/4 3*a/4\n1 3*a/4 3*a/4 a/4\n"
      << "gen 1 1 1\na 0 0\n0 a 0\n0 0 a\nbox 2 2 2\n"
      << "mass 28.0855\npoten 1 1 tersoff b\nrlist\ntemp 1200\ndtime 0.1\nprint 20\nrun 300\nfinish\n";
    ASSERT_EQ(runScript(s.str()), 0) << consoleText();
    const std::vector<double> total = paramColumn(1);
    ASSERT_GE(total.size(), 15u);
    const auto [lo, hi] = std::minmax_element(total.begin(), total.end());
    EXPECT_LT(*hi - *lo, 5e-4) << "total energy per atom drifts";
    EXPECT_NEAR(total.front(), -4.63 + 3 * 8.617e-5 * 600, 0.05);
    EXPECT_EQ(file("rlist.res").substr(0, 8), "      JT");
}

}  // namespace
