// The periodic solver: neutral cells, symmetry, agreement with the
// non-periodic solver for a molecule alone in a large box, independence of
// where the atoms lie relative to the cell; and the cell helpers.
#include <cmath>
#include <vector>

#include "engine_fixture.h"
#include "qeq/ewald_qeq.h"
#include "qeq/qeq_kernels.h"
#include "qeq/qeq_package.h"
#include "qeq/slater.h"
#include "qeq_test_support.h"

using namespace zuro;
using namespace qeqtest;

namespace {

class PeriodicSolver : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        standardElements();
    }

    std::vector<double> periodicCharges(const std::vector<Atom>& atoms, float L) {
        placeAtoms(atoms);
        setCell(L, L, L);
        QEQXTL();
        return charges();
    }
    std::vector<double> molecularCharges(const std::vector<Atom>& atoms) {
        placeAtoms(atoms);
        G.QEQ_TOTAL_CHARGE = 0.0f;
        CHRGEQ();
        return charges();
    }
    static std::vector<double> charges() {
        std::vector<double> q;
        for (int i = 1; i <= G.QEQ_N_ATOMS; ++i) q.push_back(G.QEQ_Q[static_cast<size_t>(i)]);
        return q;
    }
};

std::vector<Atom> shifted(std::vector<Atom> atoms, double dx, double dy, double dz) {
    for (Atom& a : atoms) a.x += dx, a.y += dy, a.z += dz;
    return atoms;
}

// Rock salt of lattice constant a: the conventional cell repeated n times
// along each axis, cations first.
std::vector<Atom> rockSalt(double a, int n) {
    const double fcc[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    std::vector<Atom> atoms;
    for (int element : {11, 17})
        for (int x = 0; x < n; ++x)
            for (int y = 0; y < n; ++y)
                for (int z = 0; z < n; ++z)
                    for (const auto& b : fcc) {
                        const double shift = element == 17 ? 0.5 : 0.0;
                        atoms.push_back({element, a * (x + b[0] + shift), a * (y + b[1]), a * (z + b[2])});
                    }
    return atoms;
}

// The cation charge of perfect rock salt without any Ewald sum: with +q on
// every cation and -q on every anion the two chemical potentials are equal
// when q (2 eta_Na + 2 eta_Cl + phi_Na - phi_Cl) = chi_Cl - chi_Na, where
// phi_X is the potential at an X site of unit charges of that pattern: the
// Madelung term -+M k_e/r0 plus the orbitals' penetration, a short-ranged
// sum taken here site by site.
double rockSaltChargeFromMadelung(double a) {
    constexpr double MADELUNG = 1.747564594633182, COULOMB = 14.39976223;
    std::vector<double> D;
    DCALC(D);
    const std::vector<int> e = {0, 11, 17};
    const std::vector<double> q = {0.0, 0.0, 0.0};
    const double r0 = a / 2.0;
    double penetration[3] = {0.0, 0.0, 0.0};  // at a cation (1) and at an anion (2)
    const int reach = 12;                     // 34 Å: the penetration has long died out
    for (int i = -reach; i <= reach; ++i)
        for (int j = -reach; j <= reach; ++j)
            for (int k = -reach; k <= reach; ++k) {
                if (i == 0 && j == 0 && k == 0) continue;
                const double R = r0 * std::sqrt(double(i * i + j * j + k * k));
                const bool sameKind = (i + j + k) % 2 == 0;
                for (int centre : {1, 2}) {
                    const int other = sameKind ? centre : 3 - centre;
                    const double sign = other == 1 ? 1.0 : -1.0;
                    penetration[centre] += sign * SLATER(centre, other, R, q, e, 2, D, 0.5);
                }
            }
    const double madelung = 2.0 * MADELUNG * COULOMB / r0;
    const auto chi = [](int z) { return double(G.QEQ_CHI[size_t(z)]); };
    const auto eta = [](int z) { return double(G.QEQ_ETA[size_t(z)]); };
    return (chi(17) - chi(11)) / (2.0 * eta(11) + 2.0 * eta(17) - madelung + penetration[1] - penetration[2]);
}

const std::vector<Atom> CARBONYL_FLUORIDE = {{6, 0, 0, 0}, {8, 0, 0, 1.17}, {9, 1.1, 0, -0.65}, {9, -1.1, 0, -0.65}};

}  // namespace

TEST_F(PeriodicSolver, CellHelpers) {
    std::array<float, 9> H{};
    float volume = 0.0f;
    AXES2HMAT(1, 1, 1, 90, 90, 90, H, volume, "ZYX");
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (size_t k = 0; k < 9; ++k) EXPECT_NEAR(H[k], identity[k], 1e-7f) << k;
    EXPECT_NEAR(volume, 1.0f, 1e-6f);
    // Monoclinic: the volume is a b c sin(beta).
    AXES2HMAT(5, 6, 7, 90, 110, 90, H, volume, "ZYX");
    EXPECT_NEAR(volume, 210.0 * std::sin(110.0 * M_PI / 180.0), 1e-3);
    H.fill(3.0f);
    AXES2HMAT(1, 1, 1, 90, 90, 90, H, volume, "XYZ");
    EXPECT_EQ(H[0], 3.0f);
    EXPECT_EQ(consoleText(), " Axes XYZnot implemented\n");

    EXPECT_EQ(NEPS(1, 2, 3), 1);
    EXPECT_EQ(NEPS(3, 1, 2), 1);
    EXPECT_EQ(NEPS(2, 1, 3), -1);
    EXPECT_EQ(NEPS(1, 1, 2), 0);
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    double z[3];
    VECPRODUCT(z, x, y);
    EXPECT_EQ(z[0], 0.0);
    EXPECT_EQ(z[1], 0.0);
    EXPECT_EQ(z[2], 1.0);

    // The reciprocal basis of a skewed cell: a_i . g_j = delta_ij.
    const double cell[9] = {4, 0.5, 0.2, 1, 5, 0.3, -0.7, 0.4, 6};  // columns a, b, c
    const double det = 4 * (5 * 6 - 0.4 * 0.3) - 1 * (0.5 * 6 - 0.4 * 0.2) + -0.7 * (0.5 * 0.3 - 5 * 0.2);
    double G[9];
    RECIPRO(det, cell, G, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double dot = 0.0;
            for (int k = 0; k < 3; ++k) dot += cell[k + 3 * i] * G[k + 3 * j];
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-14);
        }
}

// Rock salt: every cation alike, every anion alike, the cell neutral
// whatever the starting charges; one pass without a message.
TEST_F(PeriodicSolver, NeutralCellWithoutHydrogen) {
    const double h = 2.82;
    std::vector<Atom> atoms;
    const double fcc[4][3] = {{0, 0, 0}, {h, h, 0}, {h, 0, h}, {0, h, h}};
    for (const auto& p : fcc) atoms.push_back({11, p[0], p[1], p[2], 0.3});
    for (const auto& p : fcc) atoms.push_back({17, p[0] + h, p[1], p[2], 0.1});
    const std::vector<double> q = periodicCharges(atoms, 2 * h);
    double total = 0.0;
    for (double c : q) total += c;
    EXPECT_NEAR(total, 0.0, 1e-6);
    EXPECT_GT(q[0], 0.3);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(q[static_cast<size_t>(i)], q[0], 1e-6);
    for (int i = 4; i < 8; ++i) EXPECT_NEAR(q[static_cast<size_t>(i)], -q[0], 1e-6);
    EXPECT_EQ(consoleText(), "");

    // Two atoms of one element: both neutral.
    const std::vector<double> same = periodicCharges({{14, 0, 0, 0, 0.5}, {14, 2.5, 2.5, 2.5, 0.5}}, 5.0f);
    EXPECT_EQ(same[0], 0.0);
    EXPECT_EQ(same[1], 0.0);
    // A single atom is neutral.
    EXPECT_EQ(periodicCharges({{14, 1, 1, 1, 0.5}}, 5.0f)[0], 0.0);
}

// A crystal and its supercells are the same crystal: every choice of cell,
// the skewed primitive one too, gives the charge of the Madelung sum (which
// an independent Ewald-based solver puts at 1.184702 e).
TEST_F(PeriodicSolver, EveryCellOfRockSaltGivesTheSameCharges) {
    const double a = 5.64, expected = rockSaltChargeFromMadelung(a);
    EXPECT_NEAR(expected, 1.184702, 2e-6);
    for (int n : {1, 2, 3, 4}) {
        SCOPED_TRACE(n);
        const std::vector<double> q = periodicCharges(rockSalt(a, n), static_cast<float>(n * a));
        const size_t cations = q.size() / 2;
        for (size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(q[i], i < cations ? expected : -expected, 5e-6) << i;
        // The solver's loops run on several threads: the same charges on one.
        if (n == 3) {
            G.THREADS = 1;
            EXPECT_EQ(periodicCharges(rockSalt(a, n), static_cast<float>(n * a)), q);
            G.THREADS = 4;
            EXPECT_EQ(periodicCharges(rockSalt(a, n), static_cast<float>(n * a)), q);
        }
    }
    // The primitive cell: a rhombohedron of edge a/sqrt(2) and angles of 60
    // degrees, the anion at its centre.
    const float edge = static_cast<float>(a / std::sqrt(2.0));
    double H[9];
    ZYX_CELL_MATRIX(edge, edge, edge, 60.0, 60.0, 60.0, M_PI, H);
    placeAtoms({{11, 0, 0, 0}, {17, (H[0] + H[3] + H[6]) / 2, (H[1] + H[4] + H[7]) / 2, (H[2] + H[5] + H[8]) / 2}});
    G.QEQ_CELL = {edge, edge, edge, 60.0f, 60.0f, 60.0f};
    G.QEQ_VOLUME = static_cast<float>(edge * edge * edge / std::sqrt(2.0));
    QEQXTL();
    EXPECT_NEAR(G.QEQ_Q[1], expected, 5e-6);
    EXPECT_NEAR(G.QEQ_Q[2], -expected, 5e-6);
}

// A disordered cell: the iterative solution is the direct one of the dense
// system (Phi + P + 2 eta, bordered by the neutrality row), and the same on
// any number of threads.
TEST_F(PeriodicSolver, DisorderedCellGivesTheDirectSolution) {
    const double L = 11.28;
    std::vector<Atom> atoms = rockSalt(5.64, 2);
    for (size_t i = 0; i < atoms.size(); ++i) {
        atoms[i].x += 0.4 * std::sin(1.7 * i);
        atoms[i].y += 0.4 * std::sin(2.3 * i + 1.0);
        atoms[i].z += 0.4 * std::sin(3.1 * i + 2.0);
    }
    const std::vector<double> q = periodicCharges(atoms, static_cast<float>(L));
    G.THREADS = 1;
    EXPECT_EQ(periodicCharges(atoms, static_cast<float>(L)), q);
    G.THREADS = 3;
    EXPECT_EQ(periodicCharges(atoms, static_cast<float>(L)), q);

    const int N = static_cast<int>(atoms.size());
    const size_t n = atoms.size(), m = n + 1;
    std::vector<QeqVec> r(n + 1);
    std::vector<int> e(n + 1);
    for (size_t i = 1; i <= n; ++i) {
        r[i] = {G.QEQ_X[i], G.QEQ_Y[i], G.QEQ_Z[i]};
        e[i] = atoms[i - 1].element;
    }
    std::vector<double> D;
    DCALC(D);
    const double V = L * L * L, H[9] = {L, 0, 0, 0, L, 0, 0, 0, L}, Gr[9] = {1 / L, 0, 0, 0, 1 / L, 0, 0, 0, 1 / L};
    const double eta = 3.0, Rc = ELREALCUT(eta, 1e-8, V / N), Kc = ELRECCUT(eta, 1e-8), Rp = 30.0;
    const int images = static_cast<int>(Rc / L) + 1, waves = static_cast<int>(Kc * L);
    std::vector<double> Phi, P;
    EWALDQEQ(Phi, images, images, images, waves, waves, waves, N, eta, Rc, Kc, V, H, Gr, r);
    ENRPEN_JS(P, Rp, 3, 3, 3, e, std::vector<double>(n + 1, 0.0), D, 0.5, N, H, r);
    std::vector<double> A(m * m, 0.0), b(m, 0.0), x(m);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) A[i + m * j] = Phi[i + n * j] + P[i + n * j];
        A[i + m * i] += 2.0 * G.QEQ_ETA[static_cast<size_t>(e[i + 1])];
        A[i + m * n] = A[n + m * i] = 1.0;
        b[i] = -G.QEQ_CHI[static_cast<size_t>(e[i + 1])];
    }
    std::vector<int> pivots(m);
    int info = 0;
    LUF(A.data(), static_cast<int>(m), static_cast<int>(m), pivots.data(), info);
    ASSERT_EQ(info, 0);
    LU_SOLVE(A.data(), static_cast<int>(m), static_cast<int>(m), b.data(), static_cast<int>(m), 1, pivots.data(),
             x.data(), static_cast<int>(m));
    for (size_t i = 0; i < n; ++i) EXPECT_NEAR(q[i], x[i], 3e-6) << i;
}

// A molecule alone in a large box feels its images only through their
// dipoles: its charges are those of the non-periodic solver.
TEST_F(PeriodicSolver, IsolatedMoleculeAgreesWithTheMolecularSolver) {
    const std::vector<double> molecular = molecularCharges(CARBONYL_FLUORIDE);
    const std::vector<double> periodic = periodicCharges(shifted(CARBONYL_FLUORIDE, 12, 12, 12), 24.0f);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(periodic[i], molecular[i], 3e-4) << i;
    // The same molecule across the corner of the cell (atoms at negative
    // coordinates and beyond the cell are folded back in).
    const std::vector<double> corner = periodicCharges(shifted(CARBONYL_FLUORIDE, 0.0, 24.0, -6.0), 24.0f);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(corner[i], periodic[i], 1e-6) << i;

    // Water: hydrogen's iteration in both solvers.
    const std::vector<Atom> water = {{8, 0, 0, 0}, {1, 0.757, 0.586, 0}, {1, -0.757, 0.586, 0}};
    const std::vector<double> w1 = molecularCharges(water);
    const std::vector<double> w2 = periodicCharges(shifted(water, 10, 10, 10), 20.0f);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(w2[i], w1[i], 0.01) << i;
    EXPECT_EQ(consoleText(), "");
}

TEST_F(PeriodicSolver, RefusedStructures) {
    // A flat cell.
    placeAtoms({{14, 0, 0, 0, 0.5}, {8, 1.6, 0, 0, -0.2}});
    setCell(5.0f, 5.0f, 5.0f);
    G.QEQ_VOLUME = 0.0f;
    QEQXTL();
    EXPECT_EQ(G.QEQ_Q[1], 0.5f);
    EXPECT_NE(consoleText().find("Charge Equilibration calculation aborted."), std::string::npos);
    // An element without parameters, as the non-periodic solver refuses it.
    console_.str("");
    G.QEQ_NQN[8] = 0;
    placeAtoms({{14, 0, 0, 0, 0.5}, {8, 1.6, 0, 0, -0.2}});
    setCell(5.0f, 5.0f, 5.0f);
    EXPECT_EQ(fatalMessage([] { QEQXTL(); }),
              " Charge Equilibration aborted: element O: principal quantum number 0 (no parameters)");
    EXPECT_EQ(consoleText().substr(0, consoleText().find(" Charge Equilibration aborted: ")),
              "\n  *** ERROR ***  Following atom types cannot be used in Charge Equilibration:\n"
              "    O        missing parameters for O \n"
              "\n  Charge Equilibration calculation aborted.\n\n");
}

