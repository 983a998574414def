// The non-periodic solver: its charges minimise the QEq energy under the
// total charge (checked against an independent solve of the stationarity
// conditions), its bounds, its hydrogen iteration and its refusals.
#include <cmath>
#include <vector>

#include "engine_fixture.h"
#include "qeq/qeq_kernels.h"
#include "qeq/qeq_package.h"
#include "qeq/slater.h"
#include "qeq_test_support.h"

using namespace zuro;
using namespace qeqtest;

namespace {

class MoleculeSolver : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        standardElements();
    }

    std::vector<double> charges() const {
        std::vector<double> q;
        for (int i = 1; i <= G.QEQ_N_ATOMS; ++i) q.push_back(G.QEQ_Q[static_cast<size_t>(i)]);
        return q;
    }

    // The hardness matrix of the atoms as the package holds them: J_ij from
    // the Coulomb integral, J_ii = 2 eta (hydrogen: with its charge q).
    static std::vector<std::vector<double>> hardness(const std::vector<double>& q) {
        const size_t n = static_cast<size_t>(G.QEQ_N_ATOMS);
        std::vector<double> x(n + 1), y(n + 1), z(n + 1), qq(n + 1);
        std::vector<int> e(n + 1);
        for (size_t i = 1; i <= n; ++i) {
            x[i] = G.QEQ_X[i], y[i] = G.QEQ_Y[i], z[i] = G.QEQ_Z[i], qq[i] = q[i - 1];
            e[i] = G.QEQ_ATOM_TYPE[i];
        }
        std::vector<double> D;
        DCALC(D);
        std::vector<std::vector<double>> J(n, std::vector<double>(n));
        for (size_t i = 1; i <= n; ++i)
            for (size_t j = 1; j <= n; ++j) {
                const double eta = G.QEQ_ETA[static_cast<size_t>(e[i])];
                J[i - 1][j - 1] =
                    i == j ? (e[i] == 1 ? 2.0 * eta * (qq[i] + 1.069765) : 2.0 * eta)
                           : TWO_CENTRE_COULOMB(static_cast<int>(i), static_cast<int>(j), x, y, z, qq, e, 0, D);
            }
        return J;
    }

    // Minimum of sum chi q + 1/2 q J q under sum q = total, from the
    // stationarity conditions J q + chi = mu, sum q = total, by Gaussian
    // elimination of the bordered system.
    static std::vector<double> independentSolve(const std::vector<std::vector<double>>& J, double total) {
        const size_t n = J.size(), m = n + 1;
        std::vector<std::vector<double>> A(m, std::vector<double>(m + 1, 0.0));
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) A[i][j] = J[i][j];
            A[i][n] = -1.0;  // -mu
            A[i][m] = -G.QEQ_CHI[static_cast<size_t>(G.QEQ_ATOM_TYPE[i + 1])];
            A[n][i] = 1.0;
        }
        A[n][m] = total;
        for (size_t c = 0; c < m; ++c) {
            size_t p = c;
            for (size_t r = c + 1; r < m; ++r)
                if (std::fabs(A[r][c]) > std::fabs(A[p][c])) p = r;
            std::swap(A[p], A[c]);
            for (size_t r = 0; r < m; ++r) {
                if (r == c) continue;
                const double f = A[r][c] / A[c][c];
                for (size_t k = c; k <= m; ++k) A[r][k] -= f * A[c][k];
            }
        }
        std::vector<double> q(n);
        for (size_t i = 0; i < n; ++i) q[i] = A[i][m] / A[i][i];
        return q;
    }
};

double sum(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s;
}

}  // namespace

// Carbonyl fluoride, no hydrogen: one pass, no message, the charges of the
// bordered system, their sum the total charge.
TEST_F(MoleculeSolver, ChargesMinimiseTheEnergyUnderTheTotalCharge) {
    placeAtoms({{6, 0, 0, 0}, {8, 0, 0, 1.17}, {9, 1.1, 0, -0.65}, {9, -1.1, 0, -0.65}});
    for (float total : {0.0f, -1.0f}) {
        G.QEQ_TOTAL_CHARGE = total;
        CHRGEQ();
        const std::vector<double> q = charges();
        const std::vector<double> expected = independentSolve(hardness(q), total);
        for (size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(q[i], expected[i], 2e-6) << i;
        EXPECT_NEAR(sum(q), total, 1e-6);
        EXPECT_NEAR(G.QEQ_TOTAL_CHARGE, total, 1e-6);
        EXPECT_EQ(q[2], q[3]);
        EXPECT_GT(q[0], 0.0);
        EXPECT_LT(q[1], 0.0);
    }
    EXPECT_EQ(consoleText(), "");
}

TEST_F(MoleculeSolver, TwoAndOneAtoms) {
    // Two atoms of different elements: Q_A = (chi_B - chi_A)/(J_AA + J_BB - 2 J_AB).
    placeAtoms({{6, 0, 0, 0}, {8, 0, 0, 1.13}});
    CHRGEQ();
    const std::vector<std::vector<double>> J = hardness({0, 0});
    const double qC = (8.741f - 5.343f) / (J[0][0] + J[1][1] - 2.0 * J[0][1]);
    EXPECT_NEAR(G.QEQ_Q[1], qC, 1e-6);
    EXPECT_NEAR(G.QEQ_Q[2], -qC, 1e-6);
    // Two atoms of one element share the total charge.
    placeAtoms({{14, 0, 0, 0}, {14, 2.3, 0, 0, 0.7}});
    G.QEQ_TOTAL_CHARGE = 0.0f;
    CHRGEQ();
    EXPECT_EQ(G.QEQ_Q[1], 0.0f);
    EXPECT_EQ(G.QEQ_Q[2], 0.0f);
    G.QEQ_TOTAL_CHARGE = 1.0f;
    CHRGEQ();
    EXPECT_NEAR(G.QEQ_Q[1], 0.5f, 1e-7);
    EXPECT_NEAR(G.QEQ_Q[2], 0.5f, 1e-7);
    // One atom takes the whole total.
    placeAtoms({{17, 1, 2, 3, 0.4}});
    G.QEQ_TOTAL_CHARGE = -1.0f;
    CHRGEQ();
    EXPECT_EQ(G.QEQ_Q[1], -1.0f);
    EXPECT_EQ(consoleText(), "");
}

// Water: hydrogen's hardness and exponent follow its charge; the passes
// settle where the charges solve the system with the final hydrogen terms.
TEST_F(MoleculeSolver, HydrogenIteration) {
    placeAtoms({{8, 0, 0, 0}, {1, 0.757, 0.586, 0}, {1, -0.757, 0.586, 0}});
    CHRGEQ();
    const std::vector<double> q = charges();
    EXPECT_LT(q[0], -0.5);
    EXPECT_NEAR(q[1], q[2], 1e-7);
    EXPECT_NEAR(sum(q), 0.0, 1e-6);
    const std::vector<double> selfConsistent = independentSolve(hardness(q), 0.0);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(q[i], selfConsistent[i], 0.01) << i;
    EXPECT_EQ(consoleText(), "");
}

// A charge beyond its element's bound is held there with a warning, and
// the others are solved again for the same total.
TEST_F(MoleculeSolver, BoundsHoldExcessiveCharges) {
    setElement(3, 2, -1, 1, 0.5f, 2.386f, 1.557f);   // Li: gives its electron easily
    setElement(9, 2, -3, 7, 12.0f, 7.474f, 0.706f);  // F
    placeAtoms({{3, 0, 0, 0}, {9, 0, 0, 1.6}, {6, 0, 1.5, 0.8}});
    CHRGEQ();
    EXPECT_EQ(G.QEQ_Q[1], 1.0f);
    EXPECT_NEAR(G.QEQ_Q[1] + G.QEQ_Q[2] + G.QEQ_Q[3], 0.0, 1e-6);
    EXPECT_EQ(consoleText(), "  Warning -- Excessive charge found for Li atom     1. Charge set to  1\n");

    // Bounds of 0 and 0 never hold a charge.
    setElement(3, 2, 0, 0, 0.5f, 2.386f, 1.557f);
    console_.str("");
    CHRGEQ();
    EXPECT_GT(G.QEQ_Q[1], 1.0f);
    EXPECT_EQ(consoleText(), "");
}

TEST_F(MoleculeSolver, Refusals) {
    // An element without parameters, and an atom without element: listed,
    // and the engine ends through the error path with the first.
    G.QEQ_NQN[14] = 0;
    placeAtoms({{14, 0, 0, 0, 0.25}, {8, 0, 0, 1.6, -0.25}, {14, 0, 1.6, 0}, {0, 1, 1, 1}});
    EXPECT_EQ(fatalMessage([] { CHRGEQ(); }),
              " Charge Equilibration aborted: element Si: principal quantum number 0 (no parameters)");
    EXPECT_EQ(G.QEQ_Q[1], 0.25f);
    EXPECT_EQ(consoleText().substr(0, consoleText().find(" Charge Equilibration aborted: ")),
              "\n  *** ERROR ***  Following atom types cannot be used in Charge Equilibration:\n"
              "    Si       missing parameters for Si\n"
              "    Si       missing parameters for Si\n"
              "             invalid atomic number Z =     0\n"
              "\n  Charge Equilibration calculation aborted.\n\n");

    // Every atom pushed to a bound at once: no free atom is left.
    setElement(3, 2, -1, 1, 0.0f, 2.386f, 1.557f);
    setElement(9, 2, -1, 1, 25.0f, 7.474f, 0.706f);
    placeAtoms({{3, 0, 0, 0, 0.1}, {9, 0, 0, 1.6, -0.3}});
    console_.str("");
    CHRGEQ();
    EXPECT_EQ(G.QEQ_Q[1], 0.1f);
    EXPECT_EQ(G.QEQ_Q[2], -0.3f);
    EXPECT_FLOAT_EQ(G.QEQ_TOTAL_CHARGE, -0.2f);
    EXPECT_EQ(consoleText(),
              "  Warning -- Excessive charge found for Li atom     1. Charge set to  1\n"
              "  Warning -- Excessive charge found for F  atom     2. Charge set to -1\n"
              "\n  *** ERROR ***  No atoms left with variable charges.\n"
              "\n  Charge Equilibration calculation aborted.\n\n");

    // No atoms at all.
    placeAtoms({});
    console_.str("");
    CHRGEQ();
    EXPECT_EQ(consoleText(),
              "\n  *** ERROR ***  No atoms left with variable charges.\n"
              "\n  Charge Equilibration calculation aborted.\n\n");
}
