// The Ewald matrix of the periodic solver against Madelung constants, its
// independence of the splitting length, and the accuracy cut-offs.
#include "qeq/ewald_qeq.h"

#include <algorithm>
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

constexpr double KE = 14.39976223;

class EwaldMatrix : public EngineTest {
protected:
    // Phi of the atoms `r` (1-based) in a cubic cell of edge L, with the
    // cut-offs and image ranges the periodic solver derives for eta.
    std::vector<double> phi(double L, double eta, const std::vector<QeqVec>& r, double accuracy = 1e-5) {
        const int N = static_cast<int>(r.size()) - 1;
        const double V = L * L * L;
        const double H[9] = {L, 0, 0, 0, L, 0, 0, 0, L};
        const double G[9] = {1 / L, 0, 0, 0, 1 / L, 0, 0, 0, 1 / L};
        const double Rc = ELREALCUT(eta, accuracy, V), Kc = ELRECCUT(eta, accuracy);
        const int l = static_cast<int>(Rc / L) + 1, h = static_cast<int>(Kc * L);
        std::vector<double> Phi;
        EWALDQEQ(Phi, l, l, l, h, h, h, N, eta, Rc, Kc, V, H, G, r);
        return Phi;
    }
};

// The conventional rock-salt cell: 4 cations, 4 anions.
std::vector<QeqVec> rockSalt(double a, std::vector<double>& charges) {
    std::vector<QeqVec> r{{0, 0, 0}};
    charges = {0};
    const double h = a / 2;
    const QeqVec fcc[4] = {{0, 0, 0}, {h, h, 0}, {h, 0, h}, {0, h, h}};
    for (const QeqVec& p : fcc) r.push_back(p), charges.push_back(1.0);
    for (const QeqVec& p : fcc) r.push_back({p[0] + h, p[1], p[2]}), charges.push_back(-1.0);
    return r;
}

}  // namespace

// The lattice energy of rock salt: Madelung constant 1.747565 per ion pair
// at the nearest-neighbour distance, whatever the splitting length.
TEST_F(EwaldMatrix, RockSaltMadelungEnergy) {
    const double a = 5.64;
    std::vector<double> q;
    const std::vector<QeqVec> r = rockSalt(a, q);
    for (double eta : {1.0, 1.6, 2.5}) {
        const std::vector<double> Phi = phi(a, eta, r);
        double E = 0.0;
        for (size_t i = 1; i <= 8; ++i)
            for (size_t j = 1; j <= 8; ++j) E += 0.5 * q[i] * q[j] * Phi[(i - 1) + (j - 1) * 8];
        EXPECT_NEAR(E / 4.0, -1.747565 * KE / (a / 2), 2e-4) << eta;
        for (size_t i = 0; i < 8; ++i)
            for (size_t j = 0; j < 8; ++j) EXPECT_EQ(Phi[i + j * 8], Phi[j + i * 8]);
    }
}

// The matrix leaves out the term of the neutralising background, which is
// the same pi eta^2 / V for every pair and cancels for a neutral cell.
double background(double eta, double V) { return KE * M_PI * eta * eta / V; }

// One charge in a simple cubic cell with its neutralising background: the
// energy of the charge with its own images is the Wigner lattice constant.
TEST_F(EwaldMatrix, SingleAtomSelfTerm) {
    for (double L : {3.0, 7.5}) {
        const std::vector<double> Phi = phi(L, 1.2, {{0, 0, 0}, {0.3, 0.2, 0.1}});
        EXPECT_NEAR(Phi[0] - background(1.2, L * L * L), -2.837297479 * KE / L, 2e-4) << L;
    }
}

// Atoms close together in a large box: the periodic potential is
// 1/r + xi/L + 2 pi r^2 / (3V) up to terms in r^4 / L^5.
TEST_F(EwaldMatrix, PairTermIsCoulombInALargeBox) {
    const double L = 60.0, V = L * L * L, eta = 3.0;
    const std::vector<double> Phi = phi(L, eta, {{0, 0, 0}, {10, 10, 10}, {12, 10, 10}, {10, 11.5, 10}});
    auto periodic = [&](double r) {
        return (r > 0 ? KE / r : 0.0) - 2.837297479 * KE / L + 2.0 * M_PI * r * r / (3.0 * V) * KE + background(eta, V);
    };
    EXPECT_NEAR(Phi[0 + 1 * 3], periodic(2.0), 2e-5);
    EXPECT_NEAR(Phi[0 + 2 * 3], periodic(1.5), 2e-5);
    EXPECT_NEAR(Phi[1 + 2 * 3], periodic(2.5), 2e-5);
    EXPECT_NEAR(Phi[4], periodic(0.0), 2e-5);
}

TEST_F(EwaldMatrix, CutOffs) {
    const double V = 1000.0;
    EXPECT_LT(ELREALCUT(1.0, 1e-5, V), ELREALCUT(2.0, 1e-5, V));
    EXPECT_GT(ELRECCUT(1.0, 1e-5), ELRECCUT(2.0, 1e-5));
    // At the cut-off the error estimate meets the target.
    const double Rc = ELREALCUT(1.5, 1e-5, V);
    EXPECT_NEAR(DERFC(Rc / 1.5) * 90.47636045891232 * 1.5 * 1.5 / V, 1e-5, 1e-10);
    const double Kc = ELRECCUT(1.5, 1e-5);
    EXPECT_NEAR(DERFC(Kc * M_PI * 1.5) * 28.79952 / (1.5 * std::sqrt(M_PI)), 1e-5, 1e-10);
    // No root in the bracket: the search ends next to the end it approached.
    EXPECT_NEAR(ELREALCUT(400.0, 1e-5, 1.0), 100.0, 1e-6);
}

// The penetration tail: the closed forms for n = 1 and 2 equal the general
// form, and every form equals the integral of r^2 (1/r - J(r)) beyond R.
TEST_F(EwaldMatrix, PenetrationTailAndCutOff) {
    std::vector<double> D;
    DCALC(D);
    const double V = 150.0;
    for (int n : {1, 2}) {
        for (double R : {0.5, 2.0, 6.0})
            EXPECT_NEAR(PENETRATION_TAIL(n, R, 1.7, V, D, true) / PENETRATION_TAIL(n, R, 1.7, V, D, false), 1.0, 1e-12);
    }
    for (int n : {1, 2, 3, 4}) {
        const double zetaA = 1.9 / n;  // 1/Å
        setOrbital(20, n, zetaA * 0.5291771);
        const std::vector<double> q{0, 0, 0};
        const std::vector<int> e{0, 20, 20};
        const double R = 1.5;
        // Simpson's rule out to where the integrand has vanished.
        const int steps = 20000;
        const double h = 90.0 / zetaA / steps;
        double integral = 0.0;
        for (int k = 0; k <= steps; ++k) {
            const double r = R + k * h;
            const double w = (k == 0 || k == steps) ? 1.0 : (k % 2 ? 4.0 : 2.0);
            const double overlap = -SLATER(1, 2, r, q, e, 2, D, 0.5) / (HARTREE_SINGLE * 0.5291771);  // 1/r - J
            integral += w * r * r * overlap;
        }
        integral *= h / 3.0;
        const double zeta = (n + 0.5) * 0.5 / G.QEQ_RADIUS[20];
        const double expected = 4.0 * M_PI * 14.39976 / V * integral;
        EXPECT_NEAR(PENETRATION_TAIL(n, R, zeta, V, D, false) / expected, 1.0, 2e-6) << n;
    }
    // The cut-off is where the tail falls to the target.
    const double Rp = PENETRATION_CUTOFF(1e-5, V, 2, 1.4, D);
    EXPECT_NEAR(PENETRATION_TAIL(2, Rp, 1.4, V, D, false), 1e-5, 1e-10);
}

// The operator the periodic solver iterates with holds the pair matrix
// Phi + P only as sparse rows and structure factors; applied to each unit
// vector it gives the columns of the dense matrices, here in a skewed cell
// smaller than the cut-offs (every pair has many images) with atoms of two
// elements anywhere in it.
TEST_F(EwaldMatrix, OperatorGivesTheDenseMatrix) {
    standardElements();
    std::vector<double> D;
    DCALC(D);
    double H[9], G[9];
    ZYX_CELL_MATRIX(6.1, 5.3, 7.2, 78.0, 101.0, 66.0, M_PI, H);
    const double V = H[0] * (H[4] * H[8] - H[7] * H[5]) - H[3] * (H[1] * H[8] - H[7] * H[2]) +
                     H[6] * (H[1] * H[5] - H[4] * H[2]);
    RECIPRO(V, H, G, 3);
    const std::vector<QeqVec> r = {{0, 0, 0},       {0.1, 0.2, 0.3}, {2.9, 1.1, 0.4}, {1.7, 3.9, 2.2},
                                   {4.4, 0.6, 5.1}, {3.3, 3.1, 3.7}, {0.8, 2.5, 6.0}};
    const std::vector<int> e = {0, 11, 17, 11, 17, 11, 17};
    const std::vector<double> q(7, 0.0);
    const int N = 6;
    const double eta = 2.0, Rc = ELREALCUT(eta, 1e-6, V / N), Kc = ELRECCUT(eta, 1e-6), Rp = 9.0;
    auto range = [](double reach, const double* v) { return static_cast<int>(reach * std::sqrt(FSQR(v))) + 1; };
    std::vector<double> Phi, P;
    EWALDQEQ(Phi, range(Rc, G), range(Rc, G + 3), range(Rc, G + 6), static_cast<int>(Kc * std::sqrt(FSQR(H))),
             static_cast<int>(Kc * std::sqrt(FSQR(H + 3))), static_cast<int>(Kc * std::sqrt(FSQR(H + 6))), N, eta, Rc,
             Kc, V, H, G, r);
    ENRPEN_JS(P, Rp, range(Rp, G), range(Rp, G + 3), range(Rp, G + 6), e, q, D, 0.5, N, H, r);
    CellPairOperator pairs(N, eta, Rc, Kc, V, H, G, r);
    pairs.setShortRange(Rp, e, q, D, 0.5);
    std::vector<double> unit(N), column;
    for (size_t j = 0; j < N; ++j) {
        std::fill(unit.begin(), unit.end(), 0.0);
        unit[j] = 1.0;
        pairs.apply(unit, column);
        for (size_t i = 0; i < N; ++i) EXPECT_NEAR(column[i], Phi[i + N * j] + P[i + N * j], 1e-10) << i << " " << j;
        EXPECT_NEAR(pairs.diagonal(j), Phi[j + N * j] + P[j + N * j], 1e-10) << j;
    }
}
