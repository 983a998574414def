// The embedded-atom method: a published metal's lattice, forces and virial
// against the energy, the list routines against all pairs, and the edges of
// the tables, the cut-off and the list builds.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "eam_table.h"
#include "interaction_fixture.h"
#include "interactions/eam.h"
#include "interactions/force_routines.h"
#include "interactions/neighbour_list.h"
#include "interactions/pair_list_kernels.h"
#include "interactions/tables.h"
#include "lammps_reference.h"
#include "metal_fixture.h"

using namespace zuro;

namespace {

class EamTest : public InteractionTest {
protected:
    // A periodic box of nx*ny*nz fcc cells of edge a, each atom moved at
    // random by up to `jitter` Å along each axis; types alternate over `types`.
    static void crystal(int nx, int ny, int nz, double a, double jitter = 0.0, int types = 1, unsigned seed = 5) {
        setCell(nx * a, ny * a, nz * a);
        auto r = metal::fcc(nx, ny, nz, a);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-jitter, jitter);
        std::vector<int> t;
        for (auto& p : r) {
            for (double& x : p) x += jitter > 0.0 ? u(rng) : 0.0;
            t.push_back(1 + static_cast<int>(t.size()) % types);
        }
        place(r, t);
    }

    void eam(const std::vector<metal::SuttonChen>& types, double rc, bool smooth = false, int points = 4001) {
        metal::writeEamFile(dir_.file("metal.eam"), types, 1.5, rc, points, 400.0, points, true, smooth);
        exec("poten 1 1 eam metal.eam");
    }

    static void listsOn() {
        G.LIST_ON = true;
        G.RLIST = 1.1;
        G.RCUT_MAX = std::sqrt(G.PAIR_POT[1].RC_SQ);
        PREPARE_NEIGHBOUR_LIST();
    }

    // Potential energy of the whole system: the densities follow the
    // positions only through a force evaluation.
    static double energyNow() {
        GLOBAL_FORCES();
        return EPOT() * G.N_PARTICLES;
    }

    static std::vector<double> forcesNow() {
        G.STRESS_ON = true;
        G.ISTEP = 1;
        G.PRINT_PERIOD = 1;
        GLOBAL_FORCES();
        return forceList();
    }

    // Derivative at 0 of f by the five-point central difference.
    static double slope(const std::function<double(double)>& f, double h) {
        return (8.0 * (f(h) - f(-h)) - (f(2 * h) - f(-2 * h))) / (12.0 * h);
    }

    // The largest difference between the forces and minus the derivative of
    // the energy, over every coordinate.
    static double worstForceError(const std::vector<double>& f, double h) {
        double worst = 0.0;
        for (size_t k = 0; k < f.size(); ++k) {
            double& x = G.POSITIONS[k + 3];
            const double x0 = x;
            const double derivative = slope([&](double d) { x = x0 + d; return energyNow(); }, h);
            x = x0;
            worst = std::max(worst, std::fabs(-derivative - f[k]));
        }
        return worst;
    }

    // Total energy after the deformation r -> (1 + e) r of box and particles.
    static double strained(const std::array<std::array<double, 3>, 3>& e) {
        const auto a0 = G.CELL_A, b0 = G.CELL_B, c0 = G.CELL_C;
        const std::vector<double> p0 = G.POSITIONS;
        auto apply = [&](double* v) {
            const double w[3] = {v[0], v[1], v[2]};
            for (int r = 0; r < 3; ++r) v[r] = w[r] + e[r][0] * w[0] + e[r][1] * w[1] + e[r][2] * w[2];
        };
        for (auto* v : {&G.CELL_A, &G.CELL_B, &G.CELL_C}) apply(v->data());
        for (int i = 1; i <= G.N_PARTICLES; ++i) apply(&POS_X(i));
        CELL_INVERSE();
        const double energy = energyNow();
        G.CELL_A = a0, G.CELL_B = b0, G.CELL_C = c0;
        G.POSITIONS = p0;
        CELL_INVERSE();
        return energy;
    }
};

}  // namespace

// Sutton-Chen copper: the energy per atom over a few lattice constants
// follows the lattice sum of its functions, and its minimum lies at the
// measured cohesive energy and lattice constant the parameters were fitted to.
TEST_F(EamTest, CopperCohesiveEnergyAndLatticeConstant) {
    const double rc = 8.6;  // between the shells at 2.345 a and 2.449 a
    eam({metal::COPPER}, rc);
    const double h = 0.03, a0 = 3.58;
    double e[3];
    for (int k = 0; k < 3; ++k) {
        const double a = a0 + k * h;
        crystal(5, 5, 5, a);
        e[k] = energyNow() / G.N_PARTICLES;
        EXPECT_NEAR(e[k], metal::suttonChenLattice(metal::COPPER, a, rc), 2e-6) << a;
    }
    const auto [a, energy] = metal::parabolaMinimum(a0, h, e[0], e[1], e[2]);
    EXPECT_NEAR(-energy, metal::COPPER_COHESIVE, 0.04);
    EXPECT_NEAR(a, metal::COPPER_LATTICE, 0.01);

    // The perfect crystal feels no force.
    crystal(5, 5, 5, a);
    for (double x : forcesNow()) EXPECT_NEAR(x, 0.0, 1e-9);
}

// Forces are minus the gradient of the energy, sum to zero, and agree over
// the list and over all pairs, for two metals in an orthogonal and a skewed
// box, in units other than eV and Å.
TEST_F(EamTest, ForcesAndVirialMatchTheEnergy) {
    for (int skewed = 0; skewed <= 1; ++skewed) {
        SET_DEFAULTS();
        setUnits(1.25, 0.5, 1.0);
        eam({metal::COPPER, metal::NICKEL}, 5.3, true, 40001);
        const double a = 3.6 / 1.25;
        crystal(3, 3, 3, a, 0.12, 2, 11 + skewed);
        if (skewed) {
            // The same particles in a cell whose b and c lean over.
            setCell(3 * a, 3 * a, 3 * a, {1, 0, 0}, {0.2, 0.98, 0}, {0.1, 0.15, 0.984});
            for (int i = 1; i <= G.N_PARTICLES; ++i) {
                POS_X(i) += 0.2 * POS_Y(i) + 0.1 * POS_Z(i);
                POS_Y(i) = 0.98 * POS_Y(i) + 0.15 * POS_Z(i);
                POS_Z(i) *= 0.984;
            }
        }
        const std::string what = skewed ? "skewed" : "orthogonal";
        const std::vector<double> all = forcesNow();
        const std::array<double, 6> stressAll = {G.STRESS_SUM[0][0], G.STRESS_SUM[1][0], G.STRESS_SUM[2][0],
                                                 G.STRESS_SUM[3][0], G.STRESS_SUM[4][0], G.STRESS_SUM[5][0]};
        double sum[3] = {0, 0, 0};
        for (size_t k = 0; k < all.size(); ++k) sum[k % 3] += all[k];
        for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-10) << what;
        // The tables are linear between their points: a difference step of a
        // few table steps sees the smooth functions they hold.
        EXPECT_LT(worstForceError(all, 1e-3), 2e-4) << what;

        // Stress times volume: every component is dE/de_ab.
        for (int c = 0; c < 6; ++c) {
            static const size_t row[6] = {0, 1, 2, 0, 1, 2}, col[6] = {0, 1, 2, 1, 2, 0};
            const double derivative = slope(
                [&](double s) {
                    std::array<std::array<double, 3>, 3> e{};
                    e[row[c]][col[c]] = s;
                    return strained(e);
                },
                1e-3);
            EXPECT_NEAR(stressAll[static_cast<size_t>(c)], derivative, 2e-4 * (1.0 + std::fabs(derivative))) << what << c;
        }

        // The list gives the same forces and virial.
        listsOn();
        const std::vector<double> listed = forcesNow();
        for (size_t k = 0; k < all.size(); ++k) EXPECT_NEAR(listed[k], all[k], 1e-11) << what << k;
        for (int c = 0; c < 6; ++c)
            EXPECT_NEAR(G.STRESS_SUM[static_cast<size_t>(c)][0], stressAll[static_cast<size_t>(c)], 1e-10) << what;
    }
}

// The embedding energy is summed from the densities of the last force
// evaluation; per type it is the plain sum.
TEST_F(EamTest, EmbeddingEnergyFromTheLastDensities) {
    eam({metal::COPPER, metal::NICKEL}, 5.3);
    crystal(3, 3, 3, 3.6, 0.1, 2);
    GLOBAL_FORCES();
    double sum1 = 0.0, sum2 = 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const double rho = G.EAM_RHO[static_cast<size_t>(i)];
        if (G.PARTICLE_TYPE[static_cast<size_t>(i)] == 1) sum1 += metal::COPPER.embedding(rho);
        else sum2 += metal::NICKEL.embedding(rho);
    }
    double e = 1.0;
    EAM_POT(e);
    // The tables are linear between points 0.1 apart in the density.
    EXPECT_NEAR(e, 1.0 + (sum1 + sum2) / G.N_PARTICLES, 1e-6);
    G.N_TYPES = 2;
    double e1 = 0.0, e2 = 0.0, e3 = 0.0;
    EAM_POT_TYP(e1, 1);
    EAM_POT_TYP(e2, 2);
    EAM_POT_TYP(e3, 3);
    EXPECT_NEAR(e1, sum1, 1e-4);
    EXPECT_NEAR(e2, sum2, 1e-4);
    EXPECT_NEAR((e1 + e2) / G.N_PARTICLES, e - 1.0, 1e-12);
    EXPECT_EQ(e3, 0.0);
    // Moving a particle changes the pair energy at once, the embedding only
    // after the next force evaluation.
    const double before = EPOT();
    POS_X(5) += 0.05;
    const double stale = EPOT();
    GLOBAL_FORCES();
    EXPECT_NE(stale, before);
    EXPECT_NE(EPOT(), stale);
}

// A pair exactly at the pair cut-off exerts a force over the list and none
// over all pairs.
TEST_F(EamTest, PairAtTheCutOff) {
    testsupport::writeFile(dir_.file("lin.eam"),
                           "pair 1 1 6 1 3\n5 4 3 2 1 0.5\ndens 1 6 1 3\n1 1 1 1 1 1\nembed 1 6 0 10\n0 1 2 3 4 5\n");
    exec("poten 1 1 eam lin.eam");
    place({{0, 0, 0}, {3, 0, 0}}, {});
    EXPECT_EQ(G.PAIR_POT[1].RC_SQ, 9.0);
    GLOBAL_FORCES();
    EXPECT_EQ(G.FORCE_X[1], 0.0);
    EXPECT_EQ(G.EAM_RHO[1], 0.0);  // the density range ends there too
    listsOn();
    GLOBAL_FORCES();
    // dU/dr at the last point by the backward difference: (3*0.5 - 4*1 + 2) / 0.8.
    EXPECT_NEAR(G.FORCE_X[1], -0.625, 1e-15);
    EXPECT_NEAR(G.FORCE_X[2], 0.625, 1e-15);
}

// Distances whose place in the tables lies within rounding of a grid point
// (1.9, 2.8 and 4.6 from a first point at 1 in steps of 0.1, where the
// product with 1/step truncates one interval above the quotient) take the
// interval of the division, over the list as over all pairs.
TEST_F(EamTest, DistancesOnTheTableGrid) {
    std::string pair, dens, embed;
    for (int k = 0; k <= 40; ++k) {
        pair += std::to_string(0.01 * (k % 7) * (k % 7)) + " ";
        dens += std::to_string(0.02 * (k % 5) * (k % 5)) + " ";
    }
    for (int k = 0; k <= 10; ++k) embed += std::to_string(-0.1 * k * k) + " ";
    testsupport::writeFile(dir_.file("grid.eam"), "pair 1 1 41 1 5\n" + pair + "\ndens 1 41 1 5\n" + dens +
                                                      "\nembed 1 11 0 10\n" + embed + "\n");
    exec("poten 1 1 eam grid.eam");
    for (const int k : {9, 18, 36}) {
        G.LIST_ON = false;
        place({{0, 0, 0}, {1 + k * 0.1, 0, 0}}, {});
        const std::vector<double> all = forcesNow();
        const double rho = G.EAM_RHO[1];
        EXPECT_GT(rho, 0.0) << k;
        listsOn();
        const std::vector<double> listed = forcesNow();
        EXPECT_EQ(G.EAM_RHO[1], rho) << k;
        for (size_t c = 0; c < all.size(); ++c) EXPECT_EQ(listed[c], all[c]) << k << " " << c;
    }
}

// One type whose pair and density tables lie on one grid or on two, and
// whose density range ends at, before or after the pair cut-off: over the
// list the densities and forces are those of all pairs, to the last bit;
// also for tables read in place of others on the same grid (of which the
// list pass keeps what it made last time).
TEST_F(EamTest, OneTypeTablesOnOtherGrids) {
    struct Case {
        int pairPoints;
        double pairLast;
        int densPoints;
        double densLast;
        double scale;  // of the pair and density functions
    };
    for (const Case c : {Case{351, 5.0, 351, 5.0, 1.0}, Case{351, 5.0, 351, 5.0, 1.5}, Case{351, 5.0, 251, 5.0, 1.0},
                         Case{351, 5.0, 301, 4.5, 1.0}, Case{301, 4.5, 321, 4.7, 1.0}}) {
        const std::string what =
            std::to_string(c.pairPoints) + " " + std::to_string(c.densPoints) + " " + std::to_string(c.scale);
        std::FILE* out = std::fopen(dir_.file("grids.eam").c_str(), "w");
        ASSERT_NE(out, nullptr);
        metal::section(out, "pair 1 1", c.pairPoints, 1.5, c.pairLast, [&](double r) { return 3.0 * c.scale * std::exp(-2.0 * r); });
        metal::section(out, "dens 1", c.densPoints, 1.5, c.densLast, [&](double r) { return std::exp(-c.scale * r); });
        metal::section(out, "embed 1", 101, 0.0, 10.0, [](double rho) { return -2.0 * std::sqrt(rho + 1.0); });
        std::fclose(out);
        G.LIST_ON = false;
        exec("poten 1 1 eam grids.eam");
        crystal(4, 4, 4, 3.6, 0.1);
        const std::vector<double> all = forcesNow();
        const std::vector<double> rho = G.EAM_RHO;
        listsOn();
        const std::vector<double> listed = forcesNow();
        for (int i = 1; i <= G.N_PARTICLES; ++i) EXPECT_EQ(G.EAM_RHO[static_cast<size_t>(i)], rho[static_cast<size_t>(i)]) << what << " " << i;
        for (size_t k = 0; k < all.size(); ++k) EXPECT_EQ(listed[k], all[k]) << what << " " << k;
    }
}

// A density table changed where it lies between two force evaluations
// (nothing read again): the next list pass looks up the new points, as the
// pass over all pairs does, and sums the densities on the grid the new
// points need.
TEST_F(EamTest, TableChangedInPlaceIsTakenAtTheNextEvaluation) {
    std::FILE* out = std::fopen(dir_.file("one.eam").c_str(), "w");
    ASSERT_NE(out, nullptr);
    metal::section(out, "pair 1 1", 351, 1.5, 5.0, [](double r) { return 3.0 * std::exp(-2.0 * r); });
    metal::section(out, "dens 1", 351, 1.5, 5.0, [](double r) { return std::exp(-r); });
    metal::section(out, "embed 1", 101, 0.0, 30.0, [](double rho) { return -2.0 * std::sqrt(rho + 1.0); });
    std::fclose(out);
    exec("poten 1 1 eam one.eam");
    crystal(4, 4, 4, 3.6, 0.1);
    listsOn();
    const std::vector<double> before = forcesNow();
    for (double& v : G.eam_dens[1].values.change()) v *= 3.0;
    FORM_PRDEN_TABLE(1);
    const std::vector<double> listed = forcesNow();
    const std::vector<double> rho = G.EAM_RHO;
    G.LIST_ON = false;
    const std::vector<double> all = forcesNow();
    EXPECT_NE(listed, before);
    for (int i = 1; i <= G.N_PARTICLES; ++i) EXPECT_EQ(rho[static_cast<size_t>(i)], G.EAM_RHO[static_cast<size_t>(i)]) << i;
    for (size_t k = 0; k < all.size(); ++k) EXPECT_EQ(listed[k], all[k]) << k;
}

// A report right after the force evaluation of its step takes the pair
// energy the force pass summed over the pairs it kept, to the bit the walk
// of the list gives; a step that does not report sums none, and once the
// positions, the cell or the pair table differ from those of the evaluation
// the list is walked again.
TEST_F(EamTest, ReportTakesThePairEnergyOfTheForcePass) {
    auto tables = [&](double depth) {
        std::FILE* out = std::fopen(dir_.file("one.eam").c_str(), "w");
        ASSERT_NE(out, nullptr);
        metal::section(out, "pair 1 1", 351, 1.5, 5.0, [&](double r) { return depth * std::exp(-2.0 * r); });
        metal::section(out, "dens 1", 351, 1.5, 5.0, [](double r) { return std::exp(-r); });
        metal::section(out, "embed 1", 101, 0.0, 10.0, [](double rho) { return -2.0 * std::sqrt(rho + 1.0); });
        std::fclose(out);
        exec("poten 1 1 eam one.eam");
    };
    tables(3.0);
    crystal(4, 4, 4, 3.6, 0.1);
    listsOn();
    double kept = 0.0;
    forcesNow();  // a step that reports
    ASSERT_TRUE(EAM_KEPT_PAIR_ENERGY(kept));
    const double walked = EPOT_PAIR_LIST();
    EXPECT_EQ(kept, walked);
    double e = walked / G.N_PARTICLES;
    EAM_POT(e);
    EXPECT_EQ(EPOT(), e);

    G.ISTEP = 5;
    G.PRINT_PERIOD = 10;
    GLOBAL_FORCES();
    EXPECT_FALSE(EAM_KEPT_PAIR_ENERGY(kept));

    forcesNow();
    POS_X(5) += 0.05;
    EXPECT_FALSE(EAM_KEPT_PAIR_ENERGY(kept));
    EXPECT_NE(EPOT_PAIR_LIST(), walked);

    forcesNow();
    ASSERT_TRUE(EAM_KEPT_PAIR_ENERGY(kept));
    setCell(4 * 3.61, 4 * 3.6, 4 * 3.6);
    EXPECT_FALSE(EAM_KEPT_PAIR_ENERGY(kept));

    setCell(4 * 3.6, 4 * 3.6, 4 * 3.6);
    forcesNow();
    ASSERT_TRUE(EAM_KEPT_PAIR_ENERGY(kept));
    tables(3.5);
    EXPECT_FALSE(EAM_KEPT_PAIR_ENERGY(kept));
}

// Foiles's copper and nickel (the funcfl files of the Debian lammps-data
// package), converted by eam_table on its fine grid and mixed as LAMMPS's
// pair_style eam mixes them, on a displaced fcc crystal at a = 3.57 Å: pure
// copper, and a random Cu-Ni solid solution, whose nickel functions end at
// 4.80 Å while copper's density reaches 4.95 Å. Energy, forces and the six
// stresses are LAMMPS's over all pairs and over the list, and numbering the
// particles backwards gives the same energy. The stress sums of two analysis
// volumes, the halves x < L/2 and x >= L/2, are the sums of their members'
// virials as LAMMPS's compute stress/atom gives them.
TEST_F(EamTest, FoilesMetalsAsLammps) {
    const std::string potentials = "/usr/share/lammps/potentials/";
    const char* files[2] = {"Cu_u3.eam", "Ni_u3.eam"};
    std::vector<eamtable::Funcfl> metals(2);
    for (size_t k = 0; k < 2; ++k) {
        std::ifstream in(potentials + files[k]);
        std::string error;
        ASSERT_TRUE(eamtable::readFuncfl(in, metals[k], error)) << error;
    }
    const double a = 3.57, edge = 4 * a, volume = edge * edge * edge;
    const std::array<double, 3> box = {edge, edge, edge};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> shift(-0.1, 0.1);
    std::vector<std::array<double, 3>> sites = metal::fcc(4, 4, 4, a);
    for (auto& p : sites)
        for (double& x : p) x += shift(rng);
    for (const int kinds : {1, 2}) {
        SCOPED_TRACE(kinds == 1 ? "copper" : "alloy");
        std::vector<int> types(sites.size(), 1);
        if (kinds == 2) {
            std::fill(types.begin(), types.begin() + static_cast<long>(types.size() / 2), 2);
            std::shuffle(types.begin(), types.end(), rng);
        }
        std::vector<lammps::Atom> atoms;
        for (size_t i = 0; i < sites.size(); ++i) atoms.push_back({types[i], sites[i][0], sites[i][1], sites[i][2]});
        std::string style = "pair_style eam";
        for (int k = 0; k < kinds; ++k) style += "\npair_coeff " + std::to_string(k + 1) + " " + std::to_string(k + 1) + " " + potentials + files[k];
        std::vector<double> masses;
        for (int k = 0; k < kinds; ++k) masses.push_back(metals[static_cast<size_t>(k)].mass);
        const lammps::Result peer = lammps::run(dir_.path(), box, atoms, masses, style, {.atomVirials = true});
        ASSERT_EQ(peer.forces.size(), sites.size());
        ASSERT_EQ(peer.atomVirials.size(), sites.size());
        std::array<std::array<double, 6>, 3> halves{};  // bar Å^3, by volume 1 and 2
        for (size_t i = 0; i < sites.size(); ++i)
            for (size_t c = 0; c < 6; ++c) halves[sites[i][0] < edge / 2 ? 1 : 2][c] += peer.atomVirials[i][c];

        std::ofstream table(dir_.file("metals.tab"));
        eamtable::writeTable(std::vector<eamtable::Funcfl>(metals.begin(), metals.begin() + kinds), 1,
                             eamtable::DEFAULT_REFINE, table);
        table.close();
        for (const bool listed : {false, true}) {
            SCOPED_TRACE(listed ? "list" : "all pairs");
            SET_DEFAULTS();
            setUnits(1.0, 1.0, 1.0);
            exec("poten 1 1 eam metals.tab");
            setCell(edge, edge, edge);
            place(sites, types);
            G.N_VOLUMES = 2;
            for (size_t i = 0; i < sites.size(); ++i) G.VOLUME_MASK[i + 1].volume = sites[i][0] < edge / 2 ? 1 : 2;
            if (listed) listsOn();
            const std::vector<double> f = forcesNow();
            const double energy = EPOT() * G.N_PARTICLES;
            EXPECT_NEAR(energy / G.N_PARTICLES, peer.energy / G.N_PARTICLES, 2e-6);
            double worst = 0.0;
            for (size_t k = 0; k < f.size(); ++k) worst = std::max(worst, std::fabs(f[k] - peer.forces[k / 3][k % 3]));
            EXPECT_LT(worst, 3e-4);
            // The stress sums are the virial: minus the pressure times the volume.
            constexpr double BAR_PER_EV_A3 = 1.602176634e6;
            for (size_t c = 0; c < 6; ++c) {
                EXPECT_NEAR(-G.STRESS_SUM[c][0] / volume * BAR_PER_EV_A3, peer.pressure[c], 10.0) << c;
                for (size_t v = 1; v <= 2; ++v)
                    EXPECT_NEAR(G.STRESS_SUM[c][v] * BAR_PER_EV_A3, halves[v][c], 5.0 * volume) << c << " " << v;
            }

            // Backwards, the same energy.
            std::vector<std::array<double, 3>> back(sites.rbegin(), sites.rend());
            place(back, std::vector<int>(types.rbegin(), types.rend()));
            if (listed) listsOn();
            EXPECT_NEAR(energyNow(), energy, 1e-12 * std::fabs(energy));
        }
    }
}

// A copper and a nickel atom near the end of their reach (the unlike pair
// energy and nickel's density end at 4.80 A, copper's density at 4.95 A),
// converted on the default grid: the engine's energy and force are
// LAMMPS's, from the original files, to 1e-3. There the energy is mostly
// the embedding energy of a small density, whose slope grows steeply
// towards 0; on ten points per interval the linear lookups left the pair
// at 4.85 A 1.8 % (energy) and 0.4 % (force) off.
TEST_F(EamTest, PairTailAsLammpsOnTheDefaultGrid) {
    const std::string potentials = "/usr/share/lammps/potentials/";
    std::vector<eamtable::Funcfl> metals(2);
    const char* files[2] = {"Cu_u3.eam", "Ni_u3.eam"};
    for (size_t k = 0; k < 2; ++k) {
        std::ifstream in(potentials + files[k]);
        std::string error;
        ASSERT_TRUE(eamtable::readFuncfl(in, metals[k], error)) << error;
    }
    {
        std::ofstream table(dir_.file("metals.tab"));
        eamtable::writeTable(metals, 1, eamtable::DEFAULT_REFINE, table);
    }
    const std::array<double, 3> box = {20.0, 20.0, 20.0};
    for (const double r : {4.6, 4.78, 4.85}) {
        SCOPED_TRACE(r);
        const std::vector<lammps::Atom> pair = {{1, 5.0, 5.0, 5.0}, {2, 5.0 + r, 5.0, 5.0}};
        const lammps::Result peer =
            lammps::run(dir_.path(), box, pair, {metals[0].mass, metals[1].mass},
                        "pair_style eam\npair_coeff 1 1 " + potentials + files[0] + "\npair_coeff 2 2 " + potentials + files[1]);
        ASSERT_EQ(peer.forces.size(), 2u);
        SET_DEFAULTS();
        setUnits(1.0, 1.0, 1.0);
        exec("poten 1 1 eam metals.tab");
        setCell(box[0], box[1], box[2]);
        place({{pair[0].x, pair[0].y, pair[0].z}, {pair[1].x, pair[1].y, pair[1].z}}, {1, 2});
        const std::vector<double> f = forcesNow();
        EXPECT_NEAR(EPOT() * G.N_PARTICLES / peer.energy, 1.0, 1e-3) << peer.energy;
        EXPECT_NEAR(f[0] / peer.forces[0][0], 1.0, 1e-3) << peer.forces[0][0];
        EXPECT_NEAR(f[3] / peer.forces[1][0], 1.0, 1e-3);
    }
}

// The funcfl file written in the setfl layout of pair_style eam/alloy: the
// same functions on the same grids, r phi(r) = 27.2 * 0.529 Z(r)^2.
std::string setflOf(const eamtable::Funcfl& f) {
    std::ostringstream out;
    out.precision(17);
    out << "from funcfl\nsetfl\n\n1 X\n" << f.nrho << " " << f.drho << " " << f.nr << " " << f.dr << " " << f.cutoff << "\n"
        << f.element << " " << f.mass << " " << f.lattice << " " << f.structure << "\n";
    for (double v : f.embedding) out << v << "\n";
    for (double v : f.density) out << v << "\n";
    for (double z : f.charge) out << 27.2 * 0.529 * z * z << "\n";
    return out.str();
}

// An interstitial 0.9 A from a lattice site of the shipped Foiles tables:
// the densities at the two close atoms lie above the last density of the
// embedding table, where LAMMPS goes on in a straight line with the slope of
// its spline at the table's end; the engine's straight line is the last
// interval of the shipped table, which its generator writes on that line.
// Energy and forces are those of LAMMPS's pair_style eam/alloy on the same
// functions. (Its pair_style eam on the funcfl file itself strays from that
// line already within the table's last interval, below the last density.)
TEST_F(EamTest, DensitiesAboveTheEmbeddingTableAsLammps) {
    const std::string potentials = "/usr/share/lammps/potentials/";
    for (const auto& [file, a] : {std::pair<std::string, double>{"Cu_u3", 3.615}, {"Ni_u3", 3.52}, {"Al_jnp", 4.05}}) {
        SCOPED_TRACE(file);
        eamtable::Funcfl metal;
        {
            std::ifstream in(potentials + file + ".eam");
            std::string error;
            ASSERT_TRUE(eamtable::readFuncfl(in, metal, error)) << error;
        }
        testsupport::writeFile(dir_.file("metal.setfl"), setflOf(metal));
        std::vector<std::array<double, 3>> sites = metal::fcc(3, 3, 3, a);
        sites.push_back({0.9, 0.0, 0.0});
        const std::array<double, 3> box = {3 * a, 3 * a, 3 * a};
        std::vector<lammps::Atom> atoms;
        for (const auto& p : sites) atoms.push_back({1, p[0], p[1], p[2]});
        const lammps::Result peer = lammps::run(dir_.path(), box, atoms, {metal.mass},
                                                "pair_style eam/alloy\npair_coeff * * " + dir_.file("metal.setfl") + " X");
        ASSERT_EQ(peer.forces.size(), sites.size());

        std::string lower = file;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        testsupport::writeFile(dir_.file("metal.eam"),
                               testsupport::readFile(std::string(REPO_DIR) + "/data/potentials/" + lower + ".eam"));
        SET_DEFAULTS();
        setUnits(1.0, 1.0, 1.0);
        exec("poten 1 1 eam metal.eam");
        setCell(box[0], box[1], box[2]);
        place(sites, std::vector<int>(sites.size(), 1));
        const std::vector<double> f = forcesNow();
        const double top = (metal.nrho - 1) * metal.drho;
        EXPECT_GT(*std::max_element(G.EAM_RHO.begin() + 1, G.EAM_RHO.begin() + 1 + G.N_PARTICLES), top + 0.1 * top);
        EXPECT_NEAR(EPOT() - peer.energy / G.N_PARTICLES, 0.0, 2e-7);
        double worst = 0.0;
        for (size_t k = 0; k < f.size(); ++k) worst = std::max(worst, std::fabs(f[k] - peer.forces[k / 3][k % 3]));
        EXPECT_LT(worst, 1e-4);
    }
}

// A type without a density table, or with one whose tiny steps end far
// below every distance of its pairs: over the list the engine refuses the
// first as over all pairs, and gives the second's forces.
TEST_F(EamTest, MissingOrTinyDensityTableOverTheList) {
    const std::string pair = "pair 1 1 6 1 6\n6 5 4 3 2 1\nembed 1 6 0 10\n0 -1 -2 -3 -4 -5\n";
    std::string tiny = "dens 1 40 1e-5 1e-4\n";
    for (int k = 0; k < 40; ++k) tiny += "1 ";
    testsupport::writeFile(dir_.file("none.eam"), pair);
    testsupport::writeFile(dir_.file("tiny.eam"), pair + tiny + "\n");
    exec("poten 1 1 eam none.eam");
    crystal(3, 3, 3, 3.6, 0.1);
    const std::string refused = fatalMessage([] { forcesNow(); });
    EXPECT_EQ(refused, " Error in DRODR_TABLE: no density table for this type");
    listsOn();
    EXPECT_EQ(fatalMessage([] { forcesNow(); }), refused);

    SET_DEFAULTS();
    setUnits(1.0, 1.0, 1.0);
    exec("poten 1 1 eam tiny.eam");
    crystal(3, 3, 3, 3.6, 0.1);
    const std::vector<double> all = forcesNow();
    listsOn();
    const std::vector<double> listed = forcesNow();
    for (size_t k = 0; k < all.size(); ++k) EXPECT_EQ(listed[k], all[k]) << k;
}

// A type without an embedding table has pair forces only, also against a
// partner whose type has one, and adds no embedding energy.
TEST_F(EamTest, TypeWithoutEmbeddingTable) {
    testsupport::writeFile(dir_.file("two.eam"), "pair 1 1 6 1 6\n6 5 4 3 2 1\npair 1 2 6 1 6\n6 5 4 3 2 1\n"
                                                 "pair 2 2 6 1 6\n6 5 4 3 2 1\ndens 1 6 1 6\n6 5 4 3 2 1\n"
                                                 "dens 2 6 1 6\n6 5 4 3 2 1\nembed 1 6 0 10\n0 -2 -4 -6 -8 -10\n");
    exec("poten 1 1 eam two.eam");
    place({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}}, {1, 2, 1});
    GLOBAL_FORCES();
    // Pair only between 1 and 2 (dU/dr = -1): particle 1 is pushed away.
    // Between 1 and 3 (r = sqrt 13, types 1 and 1) the embedding adds
    // 2 F'(rho) rho'(r) = 2 * (-1) * (-1).
    const double r13 = std::sqrt(13.0);
    const double g13 = -1.0 + 2.0;
    EXPECT_NEAR(G.FORCE_X[1], -1.0 + g13 * 2.0 / r13, 1e-12);
    EXPECT_NEAR(G.FORCE_Y[1], g13 * 3.0 / r13, 1e-12);
    EXPECT_NEAR(G.FORCE_X[2], 1.0, 1e-12);
    EXPECT_NEAR(G.FORCE_Y[2], -1.0, 1e-12);  // from particle 3: pair only
    double e = 0.0;
    EAM_POT(e);
    const double rho1 = G.EAM_RHO[1], rho3 = G.EAM_RHO[3];
    EXPECT_NEAR(e, (-rho1 - rho3) / 3.0, 1e-12);
    EXPECT_GT(G.EAM_RHO[2], 0.0);
}

// A density below the embedding table stops the engine over the list as over
// all pairs, on one thread and on several (the slopes are looked up as the
// densities are added up); the next evaluation starts from clean sums.
TEST_F(EamTest, DensityBelowTheEmbeddingTableOverTheList) {
    const std::string pair = "pair 1 1 6 1 6\n6 5 4 3 2 1\ndens 1 6 1 6\n6 5 4 3 2 1\n";
    testsupport::writeFile(dir_.file("high.eam"), pair + "embed 1 6 1000 1010\n0 -1 -2 -3 -4 -5\n");
    testsupport::writeFile(dir_.file("wide.eam"), pair + "embed 1 6 0 1010\n0 -1 -2 -3 -4 -5\n");
    crystal(6, 6, 6, 3.6, 0.1);
    exec("poten 1 1 eam high.eam");
    const std::string refused = fatalMessage([] { forcesNow(); });
    EXPECT_EQ(refused, " Error in DEDRO_TABLE: Rad is out or range");
    exec("poten 1 1 eam wide.eam");
    const std::vector<double> all = forcesNow();
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        G.THREADS = threads;
        G.LOOP_START_COST = 1e-6;
        exec("poten 1 1 eam high.eam");
        listsOn();
        EXPECT_EQ(fatalMessage([] { forcesNow(); }), refused);
        exec("poten 1 1 eam wide.eam");
        listsOn();
        const std::vector<double> listed = forcesNow();
        for (size_t k = 0; k < all.size(); ++k) ASSERT_EQ(listed[k], all[k]) << k;
    }
}

// A pair gives each particle the density of the other's type while it lies
// within that type's range, over all pairs and over the list, whatever the
// numbering; below the first density distance the engine stops.
TEST_F(EamTest, DensityRangesOfTwoTypes) {
    testsupport::writeFile(dir_.file("ranges.eam"), "pair 1 1 6 1 6\n0 0 0 0 0 0\npair 1 2 6 1 6\n0 0 0 0 0 0\n"
                                                    "dens 1 6 1 3\n1 1 1 1 1 1\ndens 2 6 1 6\n2 2 2 2 2 2\n");
    exec("poten 1 1 eam ranges.eam");
    struct Case {
        int first, second;  // types of the particles at 0 and 4
        double rho1, rho2;
    };
    // At 4: beyond the range of type 1, within that of type 2.
    for (const bool listed : {false, true})
        for (const Case& c : {Case{2, 1, 0.0, 2.0}, Case{1, 2, 2.0, 0.0}}) {
            place({{0, 0, 0}, {4, 0, 0}}, {c.first, c.second});
            if (listed) {
                listsOn();
                REBUILD_HALF_LIST();
                EAM_DENSITY_LIST();
            } else {
                G.LIST_ON = false;
                EAM_DENSITY();
            }
            EXPECT_EQ(G.EAM_RHO[1], c.rho1) << listed << c.first;
            EXPECT_EQ(G.EAM_RHO[2], c.rho2) << listed << c.first;
        }
    place({{0, 0, 0}, {0.9, 0, 0}}, {1, 1});
    EXPECT_EQ(fatalMessage([] { EAM_DENSITY(); }), " ERROR in EAM_DENSITY: r < rmin");
    EXPECT_EQ(fatalMessage([] { EAM_DENSITY_LIST(); }), " Error in RO_TABLE: r < rmin");
}

// Where a periodic direction of the box is narrower than three list radii
// the list is built by testing all pairs, elsewhere on the cell grid; each
// way has its own running count, apart from the pair kinds' count. A list
// full to its room stops the engine.
TEST_F(EamTest, ListBuildsAndTheirRoom) {
    testsupport::writeFile(dir_.file("short.eam"),
                           "pair 1 1 6 1 2\n1 0.8 0.6 0.4 0.2 0\ndens 1 6 1 2\n1 0.8 0.6 0.4 0.2 0\n"
                           "embed 1 6 0 10\n0 -1 -2 -3 -4 -5\n");
    exec("poten 1 1 eam short.eam");
    for (int edge : {4, 20}) {  // a simple cubic crystal 6 A across (list radius 2.2 A), and 30 A
        const int n = edge * edge * edge;
        std::vector<std::array<double, 3>> r;
        for (int i = 0; i < n; ++i)
            r.push_back({1.5 * (i % edge), 1.5 * ((i / edge) % edge), 1.5 * (i / (edge * edge))});
        place(r, {});
        setCell(1.5 * edge, 1.5 * edge, 1.5 * edge);
        G.LIST_ROOM_PER_PARTICLE = 20;
        listsOn();
        console_.str("");
        GLOBAL_FORCES();
        GLOBAL_FORCES();  // nothing moved: no second build
        const std::string text = console_.str();
        if (edge == 4) {
            EXPECT_NE(text.find(" List is updating. count=           1\n"), std::string::npos) << text;
            EXPECT_EQ(text.find("CELL"), std::string::npos);
        } else {
            EXPECT_NE(text.find(" List is updating by CELL method. count=           1\n"), std::string::npos) << text;
        }
        EXPECT_EQ(text.find("count=           2"), std::string::npos);
        EXPECT_EQ(G.LIST_BUILD_COUNT, 0);
        // Every particle has six neighbours at 1.5 A (the cut-off is 2 A).
        for (int i : {1, 37, n / 2}) EXPECT_NEAR(G.EAM_RHO[static_cast<size_t>(i)], 6 * 0.5, 1e-12) << n << " " << i;
    }
    // Room for exactly the pairs found fills the list: fatal.
    place({{0, 0, 0}, {1.5, 0, 0}, {3, 0, 0}}, {});
    setCell(0, 0, 0);
    G.LIST_ROOM_PER_PARTICLE = 0;
    listsOn();
    G.LIST_CAPACITY = 2;
    EXPECT_EQ(fatalMessage([] { REBUILD_HALF_LIST(); }), " List too small");
    G.LIST_CAPACITY = 3;
    REBUILD_HALF_LIST();
    EXPECT_EQ(G.LIST_START[1], 1);
    EXPECT_EQ(G.LIST_START[3], 3);
}

// The per-volume sums take the pairs of the volume's particles on report
// steps with stress output, and the per-particle virials the list pairs on
// save steps.
TEST_F(EamTest, VolumeAndParticleStress) {
    eam({metal::COPPER}, 5.3);
    crystal(3, 3, 3, 3.61, 0.1);
    G.N_VOLUMES = 1;
    for (int i = 1; i <= 10; ++i) G.VOLUME_MASK[static_cast<size_t>(i)].volume = 1;
    G.ISTEP = 1;
    G.PRINT_PERIOD = 1;
    G.STRESS_ON = false;
    GLOBAL_FORCES();
    EXPECT_EQ(G.STRESS_SUM[0][1], 0.0);
    EXPECT_EQ(G.STRESS_SUM[0][0], 0.0);  // no stress output asked for
    G.STRESS_ON = true;
    GLOBAL_FORCES();
    EXPECT_NE(G.STRESS_SUM[0][1], 0.0);
    EXPECT_EQ(G.STRESS_SUM[0][2], 0.0);
    G.STRESS_ON = false;

    // Over the list too.
    for (auto& c : G.STRESS_SUM) c.fill(0.0);
    listsOn();
    G.STRESS_MAP = true;
    G.SAVE_PERIOD = 1;
    for (auto& c : G.PARTICLE_STRESS) c.assign(static_cast<size_t>(G.PARTICLE_CAPACITY) + 1, 0.0);
    GLOBAL_FORCES();
    EXPECT_EQ(G.STRESS_SUM[0][1], 0.0);
    double traced = 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) traced += G.PARTICLE_STRESS[0][static_cast<size_t>(i)];
    G.STRESS_ON = true;
    GLOBAL_FORCES();
    EXPECT_NE(G.STRESS_SUM[0][1], 0.0);
    // Each pair's share reaches both particles: twice the system's xx sum.
    EXPECT_NEAR(traced, 2.0 * G.STRESS_SUM[0][0], 1e-9 * std::fabs(traced));
}

// Above the last density of its table the embedding energy and its slope
// continue the table's last interval in a straight line, so a compressed
// metal has no jump in energy or force where its densities leave the table.
TEST_F(EamTest, EmbeddingContinuesBeyondTheTable) {
    testsupport::writeFile(dir_.file("curved.eam"), "pair 1 1 6 1 3\n0 0 0 0 0 0\ndens 1 6 1 3\n1 1 1 1 1 1\n"
                                                    "embed 1 6 0 5\n0 -1 -4 -9 -16 -25\n");
    exec("poten 1 1 eam curved.eam");
    // Last interval: from (4, -16) to (5, -25), a slope of -9; the
    // derivative table holds -10 there by its backward difference.
    EXPECT_DOUBLE_EQ(E_TABLE(5.0, 1), -25.0);
    EXPECT_DOUBLE_EQ(E_TABLE(5.5, 1), -29.5);
    EXPECT_DOUBLE_EQ(E_TABLE(8.0, 1), -52.0);
    EXPECT_DOUBLE_EQ(DEDRO_TABLE(5.0, 1), (3.0 * -25.0 - 4.0 * -16.0 + -9.0) / 2.0);
    EXPECT_DOUBLE_EQ(DEDRO_TABLE(5.5, 1), -9.0);
    EXPECT_DOUBLE_EQ(DEDRO_TABLE(80.0, 1), -9.0);

    // Sutton-Chen copper tabulated up to the density of its crystal at
    // a = 3.5 Å, squeezed to 3.4 Å and disordered: the forces remain minus
    // the gradient of the energy, and the energy per atom runs smoothly
    // through the lattice constant where the densities leave the table.
    SET_DEFAULTS();
    setUnits(1.0, 1.0, 1.0);
    const auto density = metal::smoothAt(5.3, [](double r) { return metal::COPPER.density(r); });
    double rhoMax = 0.0;
    for (double r : metal::fccShells(3.5, 5.3)) rhoMax += density(r);
    metal::writeEamFile(dir_.file("metal.eam"), {metal::COPPER}, 1.5, 5.3, 40001, rhoMax, 4001, true, true);
    exec("poten 1 1 eam metal.eam");
    crystal(3, 3, 3, 3.4, 0.1);
    const std::vector<double> f = forcesNow();
    int beyond = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) beyond += G.EAM_RHO[static_cast<size_t>(i)] > rhoMax;
    EXPECT_GT(beyond, G.N_PARTICLES / 2);
    EXPECT_LT(worstForceError(f, 1e-3), 2e-4);
    double e[4];
    for (int k = 0; k < 4; ++k) {
        crystal(3, 3, 3, 3.5 - 0.002 + k * 0.001);
        e[k] = energyNow() / G.N_PARTICLES;
    }
    // Nearly equal steps in energy either side of a = 3.5 Å.
    EXPECT_NEAR(e[2] - e[1], e[1] - e[0], 1e-4);
    EXPECT_NEAR(e[3] - e[2], e[2] - e[1], 1e-4);
}

// A density table written from small distances (a Sutton-Chen density from
// 0.01 Å, some 1e15 there) sums the densities on the grid the pairs' own
// terms call for, not on one set by a value no pair takes: the crystal's
// energy and forces are those of the same table starting at 1.51 Å, over the
// list and over all pairs.
TEST_F(EamTest, DensitiesFollowTheirTermsNotTheTablesLargestValue) {
    const auto density = [](double r) { return std::pow(3.61 / r, 6); };
    const auto write = [&](const std::string& name, int points, double first) {
        std::FILE* out = std::fopen(dir_.file(name).c_str(), "w");
        ASSERT_NE(out, nullptr);
        metal::section(out, "pair 1 1", 351, 1.51, 5.01, [](double r) { return 0.0124 * std::pow(3.61 / r, 9); });
        metal::section(out, "dens 1", points, first, 5.01, density);
        metal::section(out, "embed 1", 401, 0.0, 400.0, [](double rho) { return -0.0124 * 39.432 * std::sqrt(rho); });
        std::fclose(out);
    };
    write("near.eam", 501, 0.01);
    write("far.eam", 351, 1.51);
    for (const bool lists : {false, true}) {
        SCOPED_TRACE(lists ? "lists" : "all pairs");
        double energy[2];
        std::vector<double> forces[2];
        for (int k = 0; k < 2; ++k) {
            G.LIST_ON = false;
            exec(std::string("poten 1 1 eam ") + (k == 0 ? "near.eam" : "far.eam"));
            crystal(4, 4, 4, 3.61, 0.05);
            if (lists) listsOn();
            energy[k] = energyNow();
            forces[k] = forcesNow();
        }
        EXPECT_NEAR(energy[0], energy[1], 1e-12 * std::fabs(energy[1]));
        ASSERT_EQ(forces[0].size(), forces[1].size());
        for (size_t c = 0; c < forces[0].size(); ++c) EXPECT_NEAR(forces[0][c], forces[1][c], 1e-11) << c;
    }
}

// One close pair coarsens only its own two particles' forces, without lists
// as over them: copper (its table reaching 0.2 Å) of 8^3 cells moved at
// random, with one atom more 0.3 Å from atom 1, a force of some 1e9 eV/Å.
// The forces of the atoms farther than twice the cut-off from it (beyond
// any density it changes) are those of the crystal without it to 1e-9 of
// the largest (the densities share one grid, which its density of some 1e6
// coarsens to 4e-9 in 140), and every force is that of the list pass; each
// pass names the pair once. (Over all pairs every force once took the
// pair's coarse grid: 0.7 % off 18 Å away.)
TEST_F(EamTest, AClosePairCoarsensOnlyItsOwnParticlesWithoutLists) {
    const double rc = 5.3;
    metal::writeEamFile(dir_.file("metal.eam"), {metal::COPPER}, 0.2, rc, 8001);
    exec("poten 1 1 eam metal.eam");
    crystal(8, 8, 8, 3.61, 0.1);
    const std::vector<double> apart = forcesNow();
    std::vector<std::array<double, 3>> r;
    for (int i = 1; i <= G.N_PARTICLES; ++i) r.push_back({POS_X(i), POS_Y(i), POS_Z(i)});
    r.push_back({r[0][0] + 0.3, r[0][1], r[0][2]});
    place(r, std::vector<int>(r.size(), 1));
    const std::vector<double> near = forcesNow();
    ASSERT_GT(std::fabs(near[0]), 1e8);
    double largest = 0.0;
    std::vector<size_t> far;
    const MinimumImage cell = MinimumImage::fromState();
    for (size_t i = 1; i + 1 < r.size(); ++i) {
        double d[3] = {r[i][0] - r[0][0], r[i][1] - r[0][1], r[i][2] - r[0][2]};
        cell.apply(d[0], d[1], d[2]);
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] <= 4 * rc * rc) continue;
        far.push_back(i);
        for (size_t c = 0; c < 3; ++c) largest = std::max(largest, std::fabs(apart[3 * i + c]));
    }
    ASSERT_GT(far.size(), 100u);
    ASSERT_GT(largest, 0.01);
    for (const size_t i : far)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(near[3 * i + c], apart[3 * i + c], 1e-9 * largest) << "atom " << i + 1 << " axis " << c;
    listsOn();
    const std::vector<double> listed = forcesNow();
    for (size_t k = 0; k < near.size(); ++k) EXPECT_NEAR(listed[k], near[k], 1e-12 * std::fabs(near[0])) << k;
    for (size_t k = 3; k + 3 < near.size(); ++k) EXPECT_NEAR(listed[k], near[k], 1e-11 * largest) << k;
    const std::string console = consoleText();
    size_t named = 0;
    for (size_t at = console.find("Close approach"); at != std::string::npos; at = console.find("Close approach", at + 1)) ++named;
    EXPECT_EQ(named, 2u) << console;
}
