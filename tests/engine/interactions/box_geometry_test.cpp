#include <algorithm>
#include <cmath>
#include <random>

#include "interaction_fixture.h"
#include "lammps_reference.h"
#include "metal_fixture.h"

using namespace zuro;

namespace {
class BoxGeometryTest : public InteractionTest {};

const std::string BOX_TOO_SMALL = "  Error in subroutine CheckBoxSize:periodic box must be > 2*max cutoff radius";
}  // namespace

TEST_F(BoxGeometryTest, MinimumImageOfAnOrthogonalBox) {
    setCell(10, 10, 0);
    const struct {
        double in[3], out[3];
    } cases[] = {
        {{17, 0, 0}, {7, 0, 0}},      // 1.7 L: one correction only
        {{5, -5, 3}, {5, -5, 3}},     // exactly half a box stays
        {{5.000001, 0, 0}, {-4.999999, 0, 0}},
        {{-6, 6, 40}, {4, -4, 40}},   // c is open
    };
    for (const auto& c : cases) {
        double d[3] = {c.in[0], c.in[1], c.in[2]};
        NEAREST_IMAGE(d[0], d[1], d[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], c.out[k], 1e-12) << c.in[0] << " " << c.in[1] << " " << c.in[2];
    }
}

TEST_F(BoxGeometryTest, SkewedMinimumImageAgreesWithBruteForce) {
    const std::array<double, 3> a{1, 0, 0}, b{0.5, 0.866, 0}, c{0.2, 0.3, 0.9};
    setCell(8, 9, 10, a, b, c);
    double halfWidth = 1e300;
    for (int k = 0; k < 3; ++k) halfWidth = std::min(halfWidth, CELL_WIDTH(k) / 2);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int compared = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        // Reduced coordinates within a box length either side (wrapped positions).
        const double s[3] = {8 * u(rng), 9 * u(rng), 10 * u(rng)};
        double d[3];
        for (int k = 0; k < 3; ++k) d[k] = s[0] * a[k] + s[1] * b[k] + s[2] * c[k];
        double best = 1e300, bd[3] = {0, 0, 0};
        for (int i = -2; i <= 2; ++i)
            for (int j = -2; j <= 2; ++j)
                for (int l = -2; l <= 2; ++l) {
                    double e[3], r2 = 0;
                    for (int k = 0; k < 3; ++k) {
                        e[k] = d[k] + 8 * i * a[k] + 9 * j * b[k] + 10 * l * c[k];
                        r2 += e[k] * e[k];
                    }
                    if (r2 < best) best = r2, bd[0] = e[0], bd[1] = e[1], bd[2] = e[2];
                }
        // Within half the narrowest width the image found is the nearest one.
        if (std::sqrt(best) >= halfWidth) continue;
        ++compared;
        NEAREST_IMAGE(d[0], d[1], d[2]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(d[k], bd[k], 1e-9);
    }
    EXPECT_GT(compared, 100);
}

TEST_F(BoxGeometryTest, WrappingIntoTheCell) {
    setCell(10, 10, 10, {1, 0, 0}, {0.5, 0.866, 0}, {0, 0, 1});
    // Reduced a-coordinates 10 (stays), -2 (to 8), 19 (to 9).
    place({{10, 0, 5}, {-2, 0, 5}, {19, 0, 5}, {1 - 0.5, -0.866, 5}}, {});
    RETURN_INTO_BOX();
    EXPECT_DOUBLE_EQ(POS_X(1), 10);
    EXPECT_NEAR(POS_X(2), 8, 1e-12);
    EXPECT_NEAR(POS_X(3), 9, 1e-12);
    // Along b, not along y: b-coordinate -1 becomes 9 (a-coordinate 1 stays).
    EXPECT_NEAR(POS_X(4), 1 + 0.5 * 9, 1e-12);
    EXPECT_NEAR(POS_Y(4), 0.866 * 9, 1e-12);
    // One correction per call: a particle more than a box length outside
    // (or at no position at all) is still outside after it, so the run that
    // flung it there has diverged and stops.
    const std::string stray = " at step 1 a particle is more than a box length outside the periodic box (the run diverged)";
    for (const double x : {25.0, -10.5, std::nan("")}) {
        place({{10, 0, 5}, {x, 0, 5}}, {});
        EXPECT_EQ(fatalMessage([] { RETURN_INTO_BOX(); }), stray) << x;
    }
    // Dummy atoms still to be launched keep their places.
    place({{-2, 0, 5}, {-2, 0, 5}, {-2, 0, 5}}, {});
    G.FIRST_DUMMY = 3;
    RETURN_INTO_BOX();
    EXPECT_NEAR(POS_X(2), 8, 1e-12);
    EXPECT_DOUBLE_EQ(POS_X(3), -2);
}

TEST_F(BoxGeometryTest, BoxSizeCheck) {
    setCell(10, 10, 0);
    exec("rc 5 1 1");
    // An edge of exactly twice the cut-off is refused; an open direction
    // never. The message gives the width and the cut-off.
    EXPECT_EQ(fatalMessage([] { CHECKBOXSIZE(); }),
              BOX_TOO_SMALL + ": the box is 10 A across a, the largest cut-off 5 A");
    EXPECT_NE(consoleText().find(" box size a="), std::string::npos);
    EXPECT_NE(consoleText().find(" max cutoff radius="), std::string::npos);
    exec("rc 4.99 1 1");
    CHECKBOXSIZE();
    // The Coulomb cut-off counts as well.
    exec("direct_columb 5.5");
    EXPECT_EQ(fatalMessage([] { CHECKBOXSIZE(); }),
              BOX_TOO_SMALL + ": the box is 10 A across a, the largest cut-off 5.5 A");
    G.DIRECT_COULOMB = false;
    // A skewed cell with edges 10 but a width of 10 * 0.6 across a and b.
    setCell(10, 10, 10, {1, 0, 0}, {0.8, 0.6, 0}, {0, 0, 1});
    exec("rc 3.1 1 1");
    EXPECT_EQ(fatalMessage([] { CHECKBOXSIZE(); }),
              BOX_TOO_SMALL + ": the box is 6 A across a, the largest cut-off 3.1 A");
    exec("rc 2.9 1 1");
    CHECKBOXSIZE();
}

// The many-body kinds find their partners by the minimum image too: a box
// not wider than twice their reach is refused with a message naming it.
TEST_F(BoxGeometryTest, BoxSizeCheckOfTheManyBodyKinds) {
    // An embedded-atom file whose densities reach further than its pair.
    std::FILE* out = std::fopen(dir_.file("reach.eam").c_str(), "w");
    ASSERT_NE(out, nullptr);
    metal::section(out, "pair 1 1", 11, 1.0, 4.0, [](double r) { return 1.0 / r; });
    metal::section(out, "dens 1", 11, 1.0, 5.5, [](double r) { return 1.0 / r; });
    std::fclose(out);
    struct Case {
        std::vector<std::string> poten;
        std::vector<int> types;
        double reach;  // Å
        std::string message;
    };
    const std::string head = "  Error in subroutine CheckBoxSize:periodic box must be > 2*cutoff radius of the ";
    const Case cases[] = {
        {{"poten 1 1 sw"}, {1, 1}, 1.9 * 2.0951, head + "sw potential, 3.98069 A; the box is 7.96138 A across b"},
        {{"poten 1 1 tersoff b"}, {1, 1}, 3.2, head + "tersoff potential, 3.2 A; the box is 6.4 A across b"},
        {{"poten 1 1 tersoff c"}, {1, 1}, 3.0, head + "tersoff potential, 3 A; the box is 6 A across b"},
        {{"poten 1 1 maruyama"}, {1, 1}, 2.0, head + "maruyama potential, 2 A; the box is 4 A across b"},
        {{"poten 1 1 maruyama"}, {1, 2}, 10.0, head + "maruyama potential, 10 A; the box is 20 A across b"},
        {{"poten 1 1 eam reach.eam"}, {1, 1}, 5.5, head + "eam potential, 5.5 A; the box is 11 A across b"},
        {{"poten 1 1 rgl", "rgl_r0 2.9 1 1", "rc 5.5 1 1"}, {1, 1}, 5.5,
         BOX_TOO_SMALL + ": the box is 11 A across b, the largest cut-off 5.5 A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.poten.front());
        SET_DEFAULTS();
        setUnits(2.0, 1.0, 1.0);  // lengths of 2 Å: the message speaks Å
        execAll(c.poten);
        place({{0, 0, 0}, {1, 0, 0}}, c.types);
        const double L = 2.0 * c.reach / 2.0;
        setCell(100, L, 100);
        EXPECT_EQ(fatalMessage([] { CHECKBOXSIZE(); }), c.message);
        setCell(100, L * 1.001, 100);
        CHECKBOXSIZE();
    }
}

TEST_F(BoxGeometryTest, ObliqueDistancesExtentsAndVolume) {
    setCell(10, 10, 10, {2, 0, 0}, {0, 1, 0}, {0, 0, 1});
    place({{3, -1, 2}, {1, 4, 7}}, {});
    double da, db, dc;
    GET_FRACT_REDUCED(1, da, db, dc);
    EXPECT_DOUBLE_EQ(da, 3.0);
    EXPECT_DOUBLE_EQ(db, -1.0);
    double lo, hi, ext;
    BOX_EXTENT_Y(lo, hi, ext);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 4);
    EXPECT_EQ(ext, 5);
    EXPECT_DOUBLE_EQ(BOX_VOLUME(), 2000.0);
    setCell(10, 10, 0);
    G.BOX_EDGE = {0, 0, 7};
    EXPECT_DOUBLE_EQ(BOX_VOLUME(), 700.0);
}

// Particles given outside the periodic cell, more than one and a half box
// lengths apart along a cell direction, against LAMMPS, which wraps them as
// it reads them: a displaced Lennard-Jones crystal in a skewed cell, first
// with its Cartesian coordinates filling the cube [0, L)^3, then with every
// other atom moved by a + b - c, and in a cubic box with every other atom one
// box length along x out. With neighbour lists the list must hold the right
// pairs too.
TEST_F(BoxGeometryTest, ParticlesOutsideTheCellMeetTheirNearestImages) {
    const double a0 = 5.26, L = 4 * a0;
    struct Case {
        const char* name;
        std::array<double, 3> tilt;  // xy, xz, yz
        std::array<int, 3> shift;    // of every other atom, in cell vectors
        const char* list;
    };
    const std::array<double, 3> skew = {2 * a0, 2 * a0, 2 * a0};
    const Case cases[] = {
        {"skewed cell", skew, {0, 0, 0}, ""},
        {"skewed cell, moved", skew, {1, 1, -1}, ""},
        {"skewed cell, moved, lists", skew, {1, 1, -1}, "rlist 1.2\n"},
        {"cube, moved", {0, 0, 0}, {1, 0, 0}, ""},
        {"cube, moved, lists", {0, 0, 0}, {1, 0, 0}, "rlist 1.2\n"},
    };
    const std::vector<lammps::Atom> crystal = lammps::jitteredFcc(4, a0, 0.2, 11);
    const std::string& pair = lammps::ARGON_LJ_PAIR;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<lammps::Atom> atoms = crystal;
        const double move[3] = {L * c.shift[0] + c.tilt[0] * c.shift[1] + c.tilt[1] * c.shift[2],
                                L * c.shift[1] + c.tilt[2] * c.shift[2], L * c.shift[2]};
        for (size_t i = 0; i < atoms.size(); i += 2) {
            atoms[i].x += move[0];
            atoms[i].y += move[1];
            atoms[i].z += move[2];
        }
        const lammps::Result peer = lammps::run(dir_.path(), {L, L, L}, atoms, {39.948},
                                                "pair_style lj/cut 8.5\npair_coeff 1 1 0.0104 3.405", {.tilt = c.tilt});
        ASSERT_EQ(peer.forces.size(), atoms.size());
        const std::string cell = "vec_a 1 0 0\nvec_b " + lammps::number(c.tilt[0] / L) + " 1 0\nvec_c " +
                                 lammps::number(c.tilt[1] / L) + " " + lammps::number(c.tilt[2] / L) + " 1\n";
        SET_DEFAULTS();
        ASSERT_EQ(runScript(lammps::engineScript({L, L, L}, atoms, 39.948, pair, cell + c.list)), 0)
            << file("error.txt");
        lammps::expectFirstStressRow(file("STRESS.RES"), peer);
        // The state after the one step of 1e-3 time units from rest: the
        // particles have moved by some 1e-9 A.
        EXPECT_NEAR(EPOT() * G.N_PARTICLES, peer.energy, 1e-7 * std::fabs(peer.energy));
        double largest = 0.0;
        for (const auto& f : peer.forces) largest = std::max({largest, std::fabs(f[0]), std::fabs(f[1]), std::fabs(f[2])});
        double worst = 0.0;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const auto& f = peer.forces[static_cast<size_t>(i - 1)];
            const size_t k = static_cast<size_t>(i);
            worst = std::max({worst, std::fabs(G.FORCE_X[k] - f[0]), std::fabs(G.FORCE_Y[k] - f[1]),
                              std::fabs(G.FORCE_Z[k] - f[2])});
        }
        EXPECT_LT(worst, 1e-6 * largest);
    }
}
