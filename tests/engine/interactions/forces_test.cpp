/*
 * Checks the forces, energies and stress sums that the engine derives from its pair potentials.
 * Random 64-particle configurations go through expectForcesMatchEnergy, which ties the forces of
 * GLOBAL_FORCES to the slope of EPOT but cannot notice an error common to both. Configurations of
 * two or three particles therefore pin down signs, magnitudes, cut-off edges and fatal messages by
 * hand calculation, and a LAMMPS run serves as an outside reference for the stress. The tests work
 * on the global state G, so the cell has to be set before randomBox, and units, pair parameters
 * and particles before GLOBAL_FORCES.
 */
#include <cmath>

#include "interaction_fixture.h"
#include "interactions/pair_kinds.h"
#include "interactions/report_periods.h"
#include "lammps_reference.h"

using namespace zuro;

namespace {

class ForcesTest : public InteractionTest {
protected:
    // 64 particles on a perturbed 4x4x4 lattice of spacing `a`, in reduced
    // coordinates of the current cell (box lengths 4a), types alternating
    // over `types` kinds.
    static void randomBox(double a, int types, unsigned seed) {
        std::mt19937 rng(seed);
        // Two lattice neighbours can approach by at most 0.36a, so in an orthogonal cell they stay
        // at least 0.64a apart (1.6 for a = 2.5), which keeps the steep repulsive walls from
        // swamping the finite difference.
        std::uniform_real_distribution<double> jitter(-0.18 * a, 0.18 * a);
        std::vector<std::array<double, 3>> r;
        std::vector<int> t;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) {
                    const double s[3] = {(i + 0.5) * a + jitter(rng), (j + 0.5) * a + jitter(rng),
                                         (k + 0.5) * a + jitter(rng)};
                    // Cartesian position: the reduced coordinates weight the current cell vectors,
                    // so a setCell after this call would leave the particles on the old lattice.
                    std::array<double, 3> x{};
                    for (int d = 0; d < 3; ++d)
                        x[static_cast<size_t>(d)] = s[0] * G.CELL_A[static_cast<size_t>(d)] +
                                                    s[1] * G.CELL_B[static_cast<size_t>(d)] +
                                                    s[2] * G.CELL_C[static_cast<size_t>(d)];
                    r.push_back(x);
                    // The size is read after the push, so with two types the first particle gets 1
                    // + 1 % 2 = 2 and the next 1. Rows hold four particles, an even number, so the
                    // types form alternating layers along c.
                    t.push_back(1 + static_cast<int>(r.size()) % types);
                }
        place(r, t);
    }

    // Forces against a central difference of the total energy, and zero sum.
    static void expectForcesMatchEnergy(const std::string& what, double tolerance = 1e-6) {
        GLOBAL_FORCES();
        const int n = G.N_PARTICLES;
        // Particles count from 1, so the components of particle i sit at 3i to 3i + 2 and the
        // first three slots stay unused.
        std::vector<double> f(3 * static_cast<size_t>(n) + 3);
        double sum[3] = {0, 0, 0};
        for (int i = 1; i <= n; ++i) {
            f[3 * i] = G.FORCE_X[i], f[3 * i + 1] = G.FORCE_Y[i], f[3 * i + 2] = G.FORCE_Z[i];
            for (int d = 0; d < 3; ++d) sum[d] += f[3 * i + d];
        }
        // Pair forces cancel two by two, so this bound covers round-off alone and does not follow
        // the tolerance argument.
        for (int d = 0; d < 3; ++d) EXPECT_NEAR(sum[d], 0.0, 1e-10) << what;
        // A compromise: the truncation error of the central difference shrinks with h squared,
        // while the round-off of the energy difference grows as 1/h.
        const double h = 1e-5;
        double worst = 0.0;
        for (int i = 1; i <= n; ++i) {
            for (int d = 0; d < 3; ++d) {
                // A reference into the store, so the assignments below move the particle that EPOT
                // sees.
                double& x = G.POSITIONS[3 * static_cast<size_t>(i) + d];
                const double x0 = x;
                x = x0 + h;
                const double ep = totalEnergy();
                x = x0 - h;
                const double em = totalEnergy();
                // Restored from the saved value: adding h back could leave a rounding error that
                // builds up over the 192 coordinates.
                x = x0;
                const double numeric = -(ep - em) / (2 * h);
                // Only the largest deviation is kept, so a wrong force gives one failure instead
                // of one per component.
                worst = std::max(worst, std::fabs(numeric - f[3 * i + d]));
            }
        }
        EXPECT_LT(worst, tolerance) << what;
    }
};

struct KindCase {
    const char* name;
    std::vector<std::string> script;  // for types 1 and 2 ("T" replaced by the pair)
    double spacing;
};

// Repeats the script for each unordered pair of types, a <= b: with two types, "r0 2.6 T" becomes
// "r0 2.6 1 1", "r0 2.6 1 2" and "r0 2.6 2 2". The lines of one pair stay together and in order.
std::vector<std::string> forPairs(const std::vector<std::string>& lines, int types) {
    std::vector<std::string> out;
    for (int a = 1; a <= types; ++a)
        for (int b = a; b <= types; ++b)
            for (std::string l : lines) {
                // Each line needs a capital T as its marker: without one, find returns npos and
                // replace throws std::out_of_range. Only the first T is replaced.
                const size_t p = l.find('T');
                l.replace(p, 1, std::to_string(a) + " " + std::to_string(b));
                out.push_back(l);
            }
    return out;
}

// The spacings give box edges of 10 or 10.4, so the cut-off of 4.2 stays below half the edge and a
// pair interacts through one image at most.
const KindCase KINDS[] = {
    {"morse", {"poten T morse", "r0 2.6 T", "u 0.34 T", "alfa 1.4 T", "rc 4.2 T"}, 2.5},
    {"morsem", {"poten T morsem", "r0 2.6 T", "u 0.34 T", "alfa 1.4 T", "an 2.7 T", "rc 4.2 T"}, 2.5},
    {"buckingham", {"poten T buckingham", "r0 2.7 T", "u 0.2 T", "alfa 3.5 T", "an 6 T", "rc 4.2 T"}, 2.6},
    {"bks", {"poten T bks", "bksa 1388.773 T", "bksb 4.87318 T", "bksc 175 T", "rc 4.2 T"}, 2.6},
    {"lj 12-6", {"poten T lj", "lj_sigma 2.3 T", "u 0.05 T", "lj_n 12 T", "lj_m 6 T", "rc 4.2 T"}, 2.6},
    {"lj 9-6", {"poten T lj", "lj_sigma 2.3 T", "u 0.05 T", "lj_n 9 T", "lj_m 6 T", "rc 4.2 T"}, 2.6},
    {"morse_shift", {"poten T morse_shift", "r0 2.6 T", "u 0.34 T", "alfa 1.4 T", "rc 4.2 T"}, 2.5},
};

}  // namespace

TEST_F(ForcesTest, EveryKindMatchesTheEnergyInOrthogonalAndSkewedBoxes) {
    for (const KindCase& k : KINDS) {
        for (int skewed = 0; skewed <= 1; ++skewed) {
            // Clears what the previous case left in G, so the units, the cell and the pair
            // parameters are set afresh after it.
            SET_DEFAULTS();
            setUnits(1, 1, 1);
            const double L = 4 * k.spacing;
            // The tilted vectors have nearly unit length, so the box edges stay close to L while
            // the off-diagonal cell terms come into play.
            if (skewed) setCell(L, L, L, {1, 0, 0}, {0.25, 0.968, 0}, {0.15, 0.2, 0.968});
            else setCell(L, L, L);
            execAll(forPairs(k.script, 2));
            randomBox(k.spacing, 2, 7 + skewed);
            CHECKBOXSIZE();
            expectForcesMatchEnergy(std::string(k.name) + (skewed ? " skewed" : " orthogonal"));
        }
    }
}

TEST_F(ForcesTest, MixedKindsUnitsAndOpenDirections) {
    // Different kinds per pair (no shared form), non-unit units and a box
    // open along c.
    setUnits(1.3, 0.8, 2.0);
    // Lengths in G are in units of 1.3, so an edge of 10 is stored as about 7.69; the spacing
    // passed to randomBox is divided likewise, and four spacings again fill the box.
    const double L = 10.0 / 1.3;
    setCell(L, L, 0);
    execAll({"poten 1 1 morse", "r0 2.6 1 1", "u 0.34 1 1", "alfa 1.4 1 1", "rc 4.2 1 1"});
    execAll({"poten 1 2 lj", "lj_sigma 2.3 1 2", "u 0.05 1 2", "lj_n 10 1 2", "lj_m 5 1 2", "rc 4.0 1 2"});
    execAll({"poten 2 2 morse_shift", "r0 2.6 2 2", "u 0.2 2 2", "alfa 1.1 2 2", "rc 4.1 2 2"});
    randomBox(2.5 / 1.3, 2, 11);
    expectForcesMatchEnergy("mixed kinds");
}

TEST_F(ForcesTest, DirectCoulombInAnOpenCluster) {
    // The cluster's diagonal is at most about 15.1, well inside the Coulomb cut-off of 30, so no
    // displaced particle crosses that edge and makes the energy jump.
    execAll({"poten 1 1 morse_shift", "r0 2.6 1 1", "u 0.34 1 1", "alfa 1.4 1 1", "rc 4.2 1 1",
             "poten 1 2 morse_shift", "r0 2.6 1 2", "u 0.34 1 2", "alfa 1.4 1 2", "rc 4.2 1 2",
             "poten 2 2 morse_shift", "r0 2.6 2 2", "u 0.34 2 2", "alfa 1.4 2 2", "rc 4.2 2 2",
             "direct_columb 30"});
    // With 32 particles of each type the cluster is neutral.
    G.TYPE_CHARGE[1] = 0.4;
    G.TYPE_CHARGE[2] = -0.4;
    setCell(0, 0, 0);
    randomBox(2.6, 2, 3);
    expectForcesMatchEnergy("direct coulomb");
}

TEST_F(ForcesTest, OppositeChargesAtTwoAngstroms) {
    exec("direct_columb 10");
    G.TYPE_CHARGE[1] = 1;
    G.TYPE_CHARGE[2] = -1;
    setCell(0, 0, 0);
    place({{0, 0, 0}, {2, 0, 0}}, {1, 2});
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    GLOBAL_FORCES();
    // The force falls as 1/r², here 1/4. It is positive on particle 1 because the opposite charge
    // at x = 2 pulls it towards +x.
    EXPECT_DOUBLE_EQ(G.FORCE_X[1], 14.399772644042969 / 4);
    EXPECT_DOUBLE_EQ(G.FORCE_X[2], -14.399772644042969 / 4);
    EXPECT_EQ(G.FORCE_Y[1], 0.0);
    // Stresses are switched on, yet the direct Coulomb force adds nothing to these sums.
    for (const auto& component : G.STRESS_SUM) EXPECT_EQ(component[0], 0.0);
    // Exactly at the Coulomb cut-off both still interact.
    exec("direct_columb 2");
    GLOBAL_FORCES();
    EXPECT_DOUBLE_EQ(G.FORCE_X[1], 14.399772644042969 / 4);
}

TEST_F(ForcesTest, StressConventionAndCutOffEdge) {
    execAll({"poten 1 1 morse", "r0 2.5 1 1", "u 0.3 1 1", "alfa 1.5 1 1", "rc 4 1 1"});
    setCell(0, 0, 0);
    place({{0, 0, 0}, {2, 0, 0}}, {});
    G.STRESS_ON = true;
    G.PRINT_PERIOD = 1;
    GLOBAL_FORCES();
    // Slope over distance, so that multiplying by a component of the separation gives that force
    // component. At 2.0, inside r0 = 2.5, particle 1 is pushed towards -x.
    const double c = PAIR_DERIVATIVE(2.0, 1) / 2.0;  // repulsive: c < 0
    ASSERT_LT(c, 0.0);
    EXPECT_DOUBLE_EQ(G.FORCE_X[1], c * 2.0);
    // The xx term is c times dx squared, 2² = 4; the separation has no y or z part, so the other
    // five components vanish.
    EXPECT_DOUBLE_EQ(G.STRESS_SUM[0][0], c * 4.0);
    for (int k = 1; k < 6; ++k) EXPECT_EQ(G.STRESS_SUM[static_cast<size_t>(k)][0], 0.0);
    // Not due and no clamp: the sums are not rebuilt (they grow).
    G.PRINT_PERIOD = 10;
    G.ISTEP = 5;
    GLOBAL_FORCES();
    EXPECT_DOUBLE_EQ(G.STRESS_SUM[0][0], -c * 4.0);  // only negated again, nothing added
    // A pair exactly at the cut-off feels nothing but counts in the energy.
    POS_X(2) = 4.0;
    GLOBAL_FORCES();
    EXPECT_EQ(G.FORCE_X[1], 0.0);
    // PAIR_ENERGY takes the squared distance, 4² = 16, whereas PAIR_DERIVATIVE takes the distance
    // itself. The 2 turns the pair's energy into energy per particle.
    EXPECT_NEAR(EPOT(), PAIR_ENERGY(16.0, 1) / 2, 1e-15);
}

TEST_F(ForcesTest, EnergyOfAPairAtR0AndKineticSums) {
    execAll({"poten 1 1 morse", "r0 2.5 1 1", "u 0.3 1 1", "alfa 1.5 1 1", "rc 4 1 1"});
    setUnits(1, 2, 1);
    setCell(0, 0, 0);
    place({{0, 0, 0}, {0, 2.5, 0}}, {});
    // The well depth 0.3 is divided once by the energy unit 2 and once by the two particles,
    // giving -0.075.
    EXPECT_NEAR(EPOT(), -0.3 / (2 * 2), 1e-15);
    G.TYPE_MASS[1] = 2;
    G.VEL_X[1] = 1;
    // Leaves just the moving particle in the average: half of mass 2 times 1² is 1.0.
    G.N_PARTICLES = 1;
    EXPECT_DOUBLE_EQ(EKIN(), 1.0);
    G.N_TYPES = 1;
    EXPECT_DOUBLE_EQ(VSQ(1), 1.0);
    // No particle has type 2, and the mean is then 0 rather than 0/0.
    EXPECT_EQ(VSQ(2), 0.0);
}

TEST_F(ForcesTest, CoincidentParticlesStop) {
    execAll({"poten 1 1 morse", "r0 2.5 1 1", "u 0.3 1 1", "alfa 1.5 1 1", "rc 4 1 1"});
    setCell(10, 10, 10);
    // In a box of 10, x = 11 is the periodic image of x = 1, so particles 1 and 3 coincide only
    // after the nearest image is taken.
    place({{1, 1, 1}, {3, 3, 3}, {11, 1, 1}}, {});
    EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }), " Error in forces: particles 1 and 3 are at the same position");
    EXPECT_EQ(fatalMessage([] { EPOT(); }), " Error in forces: particles 1 and 3 are at the same position");
}

TEST_F(ForcesTest, DrivingForceOfForceAtomPairs) {
    setCell(0, 0, 0);
    place({{0, 0, 0}, {3, 4, 0}}, {});
    G.FORCE_ATOM_PAIRS.count = 1;
    G.FORCE_ATOM_PAIRS.first[1] = 1;
    G.FORCE_ATOM_PAIRS.second[1] = 2;
    G.FORCE_ATOM_PAIRS.F0 = 1;
    G.FORCE_ATOM_PAIRS.omega = 0;
    GLOBAL_FORCES();
    // The separation (3, 4) has length 5, so a unit force along it is (0.6, 0.8). It acts on the
    // first particle of the pair alone, and no pair potential is set that could add to it.
    EXPECT_DOUBLE_EQ(G.FORCE_X[1], 0.6);
    EXPECT_DOUBLE_EQ(G.FORCE_Y[1], 0.8);
    EXPECT_EQ(G.FORCE_X[2], 0.0);
    G.FORCE_ATOM_PAIRS.omega = 2;
    G.SIM_TIME = std::acos(-1.0) / 4;  // omega t = pi/2
    GLOBAL_FORCES();
    // The force follows the cosine of omega t, which in floating point is not exactly zero at
    // pi/2, hence the tolerance.
    EXPECT_NEAR(G.FORCE_X[1], 0.0, 1e-15);
    // One past the two particles that exist.
    G.FORCE_ATOM_PAIRS.second[1] = 3;
    EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }), " Error in force_atom: particle index out of range");
}

TEST_F(ForcesTest, DispatchOfOtherKindsAndOptions) {
    setCell(0, 0, 0);
    place({{0, 0, 0}, {3, 0, 0}}, {});
    G.POTENTIAL_KIND = KIND_RGL;
    CALC_FORCES_DIRECT(3);  // per-volume stress of RGL: nothing
    EXPECT_EQ(G.FORCE_X[1], 0.0);
    G.POTENTIAL_KIND = KIND_MORSE;
    G.EWALD_ON = true;
    G.LIST_ON = true;
    EXPECT_EQ(fatalMessage([] { CALC_FORCES_DIRECT(2); }), " stresses in volume for ewald sum not calulated");
    EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }), " Neighbour list is not valid for EwaldSum");
    // The Ewald flag has to go first, as together with the list it stops GLOBAL_FORCES before the
    // list path is reached.
    G.EWALD_ON = false;
    GLOBAL_FORCES();  // the list path; no slot has a cut-off here
    EXPECT_EQ(G.FORCE_X[1], 0.0);
    G.LIST_ON = false;
    G.POTENTIAL_KIND = KIND_TERSOFF;
    EXPECT_EQ(fatalMessage([] { CALC_FORCES_DIRECT(2); }), " TersoffNumericForces : nVol /= 0");
    G.POTENTIAL_KIND = KIND_MARUYAMA;
    EXPECT_EQ(fatalMessage([] { CALC_FORCES_DIRECT(2); }), " MaruyamaNumericForces : nVol /= 0");
    G.POTENTIAL_KIND = KIND_SW;
    G.ENERGY_UNIT = 0;
    EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }), " Error in forces: the energy unit is not set (ux)");
    // Restored so that the next call gets past the energy unit and stops at the length unit.
    G.ENERGY_UNIT = 1;
    G.POTENTIAL_KIND = KIND_MORSE;
    G.LENGTH_UNIT = 0;
    EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }), " Error in forces: the length unit is not set (rx)");
}

// A volume's stress sums are its members' halves of every pair they are in,
// partners outside the volume and through the boundary included, so a
// volume of every particle has the whole system's; volumes may overlap.
TEST_F(ForcesTest, VolumesTakeHalfOfEachPairOfTheirMembers) {
    execAll({"poten 1 1 morse", "r0 2.5 1 1", "u 0.3 1 1", "alfa 1.5 1 1", "rc 4 1 1"});
    setCell(10, 10, 10);
    // Pairs 1-2 at 2.2 A, 1-3 at 1.5 A through the boundary, 2-3 at 3.7 A.
    place({{0.5, 5, 5}, {2.7, 5, 5}, {9.0, 5, 5}}, {});
    G.N_VOLUMES = 2;
    // Entry 0 is unused in both arrays. Volume 1 has one member and volume 2 has three, stored one
    // after the other: {1}, then {1, 2, 3}.
    G.VOL_COUNT = {0, 1, 3};
    G.VOL_MEMBERS = {0, 1, 1, 2, 3};
    G.STRESS_ON = true;
    // Step 1 with period 1 is due, so both passes rebuild the sums; otherwise the second would
    // merely flip the sign of the first.
    G.ISTEP = 1;
    G.PRINT_PERIOD = 1;
    // What a pair along x adds to xx: (slope / r) times r² is slope times r.
    auto w = [](double r) { return PAIR_DERIVATIVE(r, 1) * r; };
    for (bool lists : {false, true}) {
        SCOPED_TRACE(lists);
        G.LIST_ON = lists;
        GLOBAL_FORCES();
        EXPECT_NEAR(G.STRESS_SUM[0][0], w(2.2) + w(1.5) + w(3.7), 1e-12);
        // Particle 1 takes part in two pairs, so the 2-3 pair at 3.7 must not appear here.
        EXPECT_NEAR(G.STRESS_SUM[0][1], 0.5 * (w(2.2) + w(1.5)), 1e-12);
        EXPECT_NEAR(G.STRESS_SUM[0][2], G.STRESS_SUM[0][0], 1e-12);
        EXPECT_EQ(G.STRESS_SUM[1][1], 0.0);
    }
}

// A period falls due one step after a multiple of it, as at 11 and 21 for 10, but step 1 itself
// counts only for period 1.
TEST(PeriodTest, MyMod) {
    EXPECT_FALSE(PERIOD_DUE(1, 10));
    EXPECT_FALSE(PERIOD_DUE(2, 10));
    EXPECT_TRUE(PERIOD_DUE(11, 10));
    EXPECT_TRUE(PERIOD_DUE(21, 10));
    EXPECT_TRUE(PERIOD_DUE(1, 1));
    EXPECT_FALSE(PERIOD_DUE(2, 2));  // step 2 counts like step 1
    EXPECT_TRUE(PERIOD_DUE(3, 2));
    // Zero switches the output off, so it must be caught before any remainder is taken.
    for (int s = 0; s < 30; ++s) EXPECT_FALSE(PERIOD_DUE(s, 0));
}

// Every component of "STRESS.RES" is minus the pressure LAMMPS gives for
// the same randomly displaced argon crystal: shear and diagonal alike.
TEST_F(ForcesTest, StressFileHasOneSignConventionForAllSixComponents) {
    const double a = 5.26;
    std::mt19937 rng(7);
    // Without displacements the symmetry of the crystal would make the shear components vanish,
    // and their sign could not be tested.
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<lammps::Atom> atoms;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (const auto& b : basis)
                    atoms.push_back({1, a * (i + b[0]) + jitter(rng), a * (j + b[1]) + jitter(rng),
                                     a * (k + b[2]) + jitter(rng)});
    // The edge is 15.78 and its half 7.89, just above the cut-off of 7.5, so the nearest image is
    // enough for the 108 atoms.
    const std::array<double, 3> box = {3 * a, 3 * a, 3 * a};
    // pair_coeff takes the well depth before sigma; the engine script below gives the same two
    // values as u and lj_sigma.
    const lammps::Result peer = lammps::run(dir_.path(), box, atoms, {39.948},
                                            "pair_style lj/cut 7.5\npair_coeff 1 1 0.0104 3.405");
    // An assertion, because after a failed run there is no stress row worth comparing; error.txt
    // is printed instead.
    ASSERT_EQ(runScript(lammps::engineScript(box, atoms, 39.948,
                                             "poten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\n"
                                             "lj_m 6 1 1\nrc 7.5 1 1")),
              0)
        << file("error.txt");
    lammps::expectFirstStressRow(file("STRESS.RES"), peer);
}
