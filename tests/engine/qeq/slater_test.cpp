// Coulomb integrals of Slater orbitals against published values, against
// their limits (1/R far apart, the self-repulsion of the density at R = 0)
// and the auxiliary integrals against their defining integrals.
#include "qeq/slater.h"

#include <cmath>
#include <vector>

#include "engine_fixture.h"
#include "qeq/qeq_kernels.h"
#include "qeq_test_support.h"

using namespace zuro;
using namespace qeqtest;

namespace {

class SlaterIntegrals : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        DCALC(D);
    }

    // J of two atoms of elements ea, eb with charges qa, qb at rho bohr, in hartree.
    double J(int ea, int eb, double rho, double qa = 0.0, double qb = 0.0) {
        const std::vector<double> x{0, 0, 0}, y{0, 0, 0}, z{0, 0, rho * BOHR_SINGLE}, q{0, qa, qb};
        const std::vector<int> e{0, ea, eb};
        return TWO_CENTRE_COULOMB(1, 2, x, y, z, q, e, 2, D) / HARTREE_SINGLE;
    }
    // The general expansion (SLATER) plus 1/rho, in hartree.
    double generalJ(int ea, int eb, double rho, double qa = 0.0, double qb = 0.0) {
        const std::vector<double> q{0, qa, qb};
        const std::vector<int> e{0, ea, eb};
        return SLATER(1, 2, rho * 0.5291771, q, e, 2, D, 0.5) / HARTREE_SINGLE + 1.0 / rho;
    }

    std::vector<double> D;
};

// B_k(y) = integral of t^k e^(-y t) over [-1, 1] by its power series, whose
// selected terms all have one sign.
long double exactScaledB(int k, long double y) {
    long double sum = 0.0L, term = 1.0L;
    for (int m = 0; m < 400; ++m) {
        if (m > 0) term *= -y / m;
        if ((k + m) % 2 == 0) sum += 2.0L * term / (k + m + 1);
    }
    return sum * std::exp(-std::fabs(y));
}

}  // namespace

TEST_F(SlaterIntegrals, AuxiliaryIntegrals) {
    double a[8];
    AGEN(8, 0.7, a);
    EXPECT_DOUBLE_EQ(a[0], 1.0 / 0.7);
    AGEN(2, 1.0, a);
    EXPECT_DOUBLE_EQ(a[1], 2.0);
    // A~_k(x) = k!/x^(k+1) sum_m x^m/m!.
    AGEN(8, 2.5, a);
    double partial = 0.0, term = 1.0;
    for (int m = 0; m <= 7; ++m) partial += term, term *= 2.5 / (m + 1);
    EXPECT_NEAR(a[7], 5040.0 / std::pow(2.5, 8) * partial, 1e-12);

    double b[31];
    BGEN(31, 0.0, b);
    for (int k = 0; k < 31; ++k) EXPECT_EQ(b[k], k % 2 ? 0.0 : 2.0 / (k + 1));
    // Every branch: series, the six Chebyshev intervals (and their ends), the
    // asymptotic form; and negative arguments.
    for (double y : {1e-8, 0.05, 0.1,  0.1000001, 0.5,  0.99,  1.0,  1.7,  2.5,  4.0,  5.0,
                     7.5,  9.0,  12.0, 16.0,      20.0, 24.99, 25.0, 31.0, -0.3, -3.0, -18.0}) {
        BGEN(31, y, b);
        for (int k = 0; k < 31; ++k) {
            const double exact = static_cast<double>(exactScaledB(k, y));
            // Below 1e-7 the odd functions, about 2y/(k + 2), are taken as 0.
            const double floor = std::fabs(y) <= 1e-7 ? 2e-7 : 1e-13;
            EXPECT_NEAR(b[k], exact, 1e-6 * std::fabs(exact) + floor) << "y " << y << " k " << k;
        }
    }
    double plus[31], minus[31];
    BGEN(31, 3.0, plus);
    BGEN(31, -3.0, minus);
    for (int k = 0; k < 31; ++k) EXPECT_EQ(minus[k], k % 2 ? -plus[k] : plus[k]);
}

TEST_F(SlaterIntegrals, PublishedValues) {
    // Two 1s orbitals of exponents 1.2 and 0.9 (hydrogen, whose exponent
    // grows with its charge, on a neutral exponent of 1).
    setOrbital(1, 1, 1.0);
    EXPECT_NEAR(J(1, 1, 1.0, 0.2, -0.1), 0.56438808, 2e-7);
    EXPECT_NEAR(generalJ(1, 1, 1.0, 0.2, -0.1), 0.56438808, 2e-7);
    EXPECT_NEAR(J(1, 1, 4.0, 0.2, -0.1), 0.24773158, 2e-7);
    EXPECT_NEAR(generalJ(1, 1, 4.0, 0.2, -0.1), 0.24773158, 2e-7);
    // Two 2s orbitals of exponent 1.1 (general expansion, beta = 0).
    setOrbital(6, 2, 1.1);
    EXPECT_NEAR(J(6, 6, 2.0), 0.34061737, 2e-7);
    // Equal 1s exponents: closed form and general expansion agree.
    EXPECT_NEAR(J(1, 1, 1.3, 0.3, 0.3), generalJ(1, 1, 1.3, 0.3, 0.3), 1e-7);
}

// Exponents within 0.01 of each other go through the general expansion,
// which joins the closed forms on either side.
TEST_F(SlaterIntegrals, NearlyEqualExponents) {
    setOrbital(1, 1, 1.0);
    const double nearly = J(1, 1, 1.5, 0.0, 0.005);
    EXPECT_NEAR(nearly, generalJ(1, 1, 1.5, 0.0, 0.005), 1e-7);
    EXPECT_GT(nearly, J(1, 1, 1.5, 0.0, 0.0));
    EXPECT_LT(nearly, J(1, 1, 1.5, 0.005, 0.005));
    EXPECT_NEAR(J(1, 1, 1.5, 0.0, 0.011), generalJ(1, 1, 1.5, 0.0, 0.011), 1e-7);
    // A hydrogen charge of +0.5 adds 0.5 to the exponent.
    setOrbital(3, 1, 1.5);
    EXPECT_NEAR(J(1, 1, 2.0, 0.5, 0.5), J(3, 3, 2.0), 1e-6);
}

TEST_F(SlaterIntegrals, LimitsFarApartAndAtZeroDistance) {
    setOrbital(1, 1, 1.0);
    setOrbital(6, 2, 1.6);
    setOrbital(14, 3, 1.3);
    setOrbital(55, 6, 1.1);
    const std::vector<double> q{0, 0, 0};
    // Far apart the densities are points: J = 1/R.
    for (auto [ea, eb] : {std::pair{1, 1}, {6, 1}, {6, 6}, {14, 6}, {55, 14}}) {
        EXPECT_NEAR(J(ea, eb, 40.0) * 40.0, 1.0, 1e-9) << ea << " " << eb;
        EXPECT_NEAR(SLATER(1, 2, 25.0, q, {0, ea, eb}, 2, D, 0.5), 0.0, 1e-8) << ea << " " << eb;
        EXPECT_GT(J(ea, eb, 1.0), 0.0);
        EXPECT_LT(J(ea, eb, 1.0), 1.0);  // screened: less than the point charges
    }
    // On top of each other: the self-repulsion of the density, 5/8 zeta for
    // 1s and 93/256 zeta for 2s.
    EXPECT_NEAR(J(1, 1, 1e-3) / (5.0 / 8.0), 1.0, 1e-5);
    EXPECT_NEAR(J(6, 6, 1e-3) / (93.0 / 256.0 * 1.6), 1.0, 1e-5);
}

TEST_F(SlaterIntegrals, PenetrationMatrix) {
    setOrbital(14, 3, 1.3);
    const std::vector<int> e{0, 14, 14};
    const std::vector<double> q{0, 0, 0};
    const double H[9] = {3, 0, 0, 0, 3, 0, 0, 0, 3};
    const std::vector<QeqVec> r{{0, 0, 0}, {0, 0, 0}, {1.5, 1.5, 1.5}};
    std::vector<double> P;
    // A cut-off below every distance: nothing.
    ENRPEN_JS(P, 1.0, 1, 1, 1, e, q, D, 0.5, 2, H, r);
    for (double v : P) EXPECT_EQ(v, 0.0);
    // Within 3.1 Å: each atom's six nearest images of itself (T and -T
    // counted apart), and the other atom's eight images around the body centre.
    ENRPEN_JS(P, 3.1, 1, 1, 1, e, q, D, 0.5, 2, H, r);
    const double image = SLATER(1, 1, 3.0, q, e, 2, D, 0.5);
    EXPECT_NEAR(P[0], 6 * image, 1e-12);
    EXPECT_NEAR(P[3], 6 * image, 1e-12);
    EXPECT_LT(image, 0.0);
    const double pair = SLATER(1, 2, std::sqrt(3 * 1.5 * 1.5), q, e, 2, D, 0.5);
    EXPECT_NEAR(P[1], 8 * pair, 1e-12);
    EXPECT_EQ(P[1], P[2]);
}
