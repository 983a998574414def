// The numerical kernels of the charge-equilibration package against known
// values of the special functions and against exact solutions.
#include "qeq/qeq_kernels.h"

#include <cmath>
#include <vector>

#include "engine_fixture.h"

using namespace zuro;

namespace {

// Checks the numerical kernels bottom up: special functions first, then 3x3 and strided products,
// the coefficient table, and finally the linear solvers and the general inverse. Expected values
// come from closed forms, small integer products traced by hand, or systems built backwards from a
// chosen solution. Matrices are flat arrays stored column by column, and the solver tests share
// the two helpers that build a matrix and multiply it by a vector. Console text accumulates within
// a test, so the order of calls matters wherever the whole text is compared.
class QeqKernels : public EngineTest {};

// A well-conditioned non-symmetric matrix with a known solution.
std::vector<double> testMatrix(int n) {
    std::vector<double> A(static_cast<size_t>(n * n));
    // The 0.5 on the diagonal is essential: sin(u_i + v_j) expands into two products of a row
    // factor and a column factor, so the sine part alone has rank 2 at most and would be singular
    // from n = 3 on.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            A[static_cast<size_t>(i + j * n)] = (i == j ? 1.0 : 0.0) * 0.5 + std::sin(1.0 + i * 1.7 + j * j * 0.3);
    return A;
}

std::vector<double> times(const std::vector<double>& A, const std::vector<double>& x, int n) {
    std::vector<double> b(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            b[static_cast<size_t>(i)] += A[static_cast<size_t>(i + j * n)] * x[static_cast<size_t>(j)];
    return b;
}

}  // namespace

TEST_F(QeqKernels, ComplementaryErrorFunctionAndGamma) {
    EXPECT_DOUBLE_EQ(DERFC(0.0), 1.0);
    for (double x : {0.05, 0.3, 0.7, 1.0, 1.5, 2.2, 3.0, 4.5}) {
        // A ratio tests relative accuracy; at x = 4.5 the function is near 2e-10, and an absolute
        // tolerance of 3e-7 would accept zero.
        EXPECT_NEAR(DERFC(x) / std::erfc(x), 1.0, 3e-7) << x;
        EXPECT_NEAR(DERFC(-x), 2.0 - DERFC(x), 3e-7) << x;
    }
    EXPECT_NEAR(DERFC(3.0), 2.209049699858544e-05, 2.209e-5 * 3e-7);
    EXPECT_NEAR(GAMMLN(1.0), 0.0, 1e-10);
    EXPECT_NEAR(GAMMLN(2.0), 0.0, 1e-10);
    EXPECT_NEAR(GAMMLN(0.5), std::log(std::sqrt(M_PI)), 1e-10);
    EXPECT_NEAR(GAMMLN(7.3), std::lgamma(7.3), 1e-10);
    for (double a : {0.5, 1.0, 3.5})
        for (double x : {0.1, 1.0, 2.0, 6.0}) EXPECT_NEAR(GAMMP(a, x) + GAMMQ(a, x), 1.0, 1e-12) << a << " " << x;
    // P(1, x) = 1 - e^-x.
    EXPECT_NEAR(GAMMP(1.0, 0.7), 1.0 - std::exp(-0.7), 1e-7);
    // Q(1, x) = e^-x. The sum above cannot reveal errors that cancel between P and Q, so each is
    // also pinned on its own.
    EXPECT_NEAR(GAMMQ(1.0, 4.0), std::exp(-4.0), 1e-9);
    EXPECT_EQ(consoleText(), "");
}

// Bad arguments pause with a message and a wait for Enter, then go on.
TEST_F(QeqKernels, BadArgumentsPauseAndGoOn) {
    // The queued newline answers the wait for Enter.
    input_.str("\n");
    GAMMP(-1.0, 1.0);
    EXPECT_NE(consoleText().find("bad arguments in gammp\n"), std::string::npos);
    double g = 0.0, gln = 0.0;
    GSER(g, 0.5, -1.0, gln);
    EXPECT_EQ(g, 0.0);
    EXPECT_NE(consoleText().find("x < 0 in gser\n"), std::string::npos);
}

TEST_F(QeqKernels, CellMatrices) {
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double B[9] = {};
    INVERT_3X3(B, I, 3);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(B[k], I[k]);
    const double A[9] = {2, 1, 0, 0.5, 3, 1, 0.25, -1, 4};  // column by column
    INVERT_3X3(B, A, 3);
    double C[9];
    // The product is taken as A times B, with B now holding the inverse.
    MATMUL_JS(C, A, B, 3, 3, 3);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(C[k], I[k], 1e-14);
    EXPECT_EQ(consoleText(), "");

    const double twoEqualRows[9] = {1, 1, 0, 2, 2, 1, 3, 3, 5};
    // The sevens are a marker: a zero determinant must leave the result array unwritten.
    double kept[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    INVERT_3X3(kept, twoEqualRows, 3);
    EXPECT_EQ(kept[4], 7.0);
    EXPECT_EQ(consoleText(), " DETERMINANT OF PRIM. VECT. MATRIX IS ZERO \n");

    double v[3] = {1, 2, 2};
    EXPECT_EQ(FSQR(v), 9.0);
    double full[4] = {5, 5, 5, 5};
    // An inner dimension of 0 makes each element an empty sum, so the old fives must become zeros.
    MATMUL_JS(full, A, A, 2, 2, 0);
    for (double c : full) EXPECT_EQ(c, 0.0);
}

TEST_F(QeqKernels, StridedProductModes) {
    const double x[4] = {1, 2, 3, 4}, y[4] = {10, 20, 30, 40};
    double z[2] = {100, 200};
    // The second argument counts the sums and the third is their length. Each operand then has a
    // stride within a vector and one between vectors, here 1 and 2.
    SDOTN(2, 2, 0, x, 1, 2, y, 1, 2, z, 1);  // adds nothing
    EXPECT_EQ(z[0], 100.0);
    SDOTN(0, 2, 0, x, 1, 2, y, 1, 2, z, 1);  // clears
    EXPECT_EQ(z[0], 0.0);
    EXPECT_EQ(z[1], 0.0);
    SDOTN(0, 2, 2, x, 1, 2, y, 1, 2, z, 1);  // (1,2).(10,20), (3,4).(30,40)
    EXPECT_EQ(z[0], 50.0);
    EXPECT_EQ(z[1], 250.0);
    // Starts from the 50 left by the previous call; the same product in mode 3 must bring it to
    // exactly 0.
    SDOTN(3, 2, 2, x, 1, 2, y, 1, 2, z, 1);
    EXPECT_EQ(z[0], 0.0);

    // 2 x 3 times 3 x 2, column by column; both loop orders.
    const double A[6] = {1, 4, 2, 5, 3, 6}, B[6] = {1, 0, 2, -1, 3, 1};
    // First column: 1*1 + 2*0 + 3*2 = 7 and 4*1 + 5*0 + 6*2 = 16.
    const double AB[4] = {7, 16, 8, 17};
    for (int variant = 0; variant < 2; ++variant) {
        // Starting from ones shows that mode 0 overwrites instead of adding.
        double C[4] = {1, 1, 1, 1};
        if (variant == 0)
            STRIDED_MATMUL(0, 2, 3, 2, A, 1, 2, B, 1, 3, C, 1, 2);
        else
            STRIDED_MATMUL(0, 2, 3, 1, A, 1, 2, B, 1, 3, C, 1, 2),
                STRIDED_MATMUL(0, 2, 3, 1, A, 1, 2, B + 3, 1, 3, C + 2, 1, 2);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(C[k], AB[k]) << variant << " " << k;
        STRIDED_MATMUL(3, 2, 3, 2, A, 1, 2, B, 1, 3, C, 1, 2);
        for (double c : C) EXPECT_EQ(c, 0.0);
        // Mode 2 adds to the zeros just checked, so the plain product returns.
        STRIDED_MATMUL(2, 2, 3, 2, A, 1, 2, B, 1, 3, C, 1, 2);
        EXPECT_EQ(C[1], 16.0);
    }
    double untouched[4] = {9, 9, 9, 9};
    // With inner dimension 0 the target stays as it was, unlike SDOTN in mode 0, which clears.
    STRIDED_MATMUL(0, 2, 0, 2, A, 1, 2, B, 1, 3, untouched, 1, 2);
    EXPECT_EQ(untouched[0], 9.0);
}

TEST_F(QeqKernels, BinomialTableAndTailIntegral) {
    std::vector<double> D;
    DCALC(D);
    // DTAB(D, m, a, b) is the coefficient of t^m in (1 - t)^a (1 + t)^b: here 1 - t^2 gives -1,
    // and (1 + t)^3 below gives 3 for m = 1.
    EXPECT_EQ(DTAB(D, 2, 1, 1), -1.0);
    EXPECT_EQ(DTAB(D, 1, 0, 3), 3.0);
    EXPECT_EQ(DTAB(D, 3, 3, 0), -1.0);
    EXPECT_EQ(DTAB(D, 5, 1, 1), 0.0);
    EXPECT_EQ(G.QEQ_FACT[10], 3628800.0);
    // The table's symmetries hold throughout.
    for (int a = 0; a < 15; ++a)
        for (int b = 0; b < 15; ++b)
            for (int m = 0; m <= std::min(30, a + b); ++m) {
                // Swapping a and b replaces t by -t, which flips the sign of odd powers.
                EXPECT_EQ(DTAB(D, m, b, a), (m % 2 ? -1 : 1) * DTAB(D, m, a, b));
                if (a + b - m <= 30) {
                    // Reading the polynomial backwards turns each (1 - t) into (t - 1), hence one
                    // sign per factor of a.
                    EXPECT_EQ(DTAB(D, a + b - m, a, b), (a % 2 ? -1 : 1) * DTAB(D, m, a, b));
                }
            }
    // The values fit the integral of t^N e^(-2(t - X)) from X to infinity, which is 1/2 for N = 0
    // whatever X is.
    EXPECT_EQ(CF(0, 3.7), 0.5);
    EXPECT_DOUBLE_EQ(CF(1, 3.7), 3.7 / 2 + 0.25);
    EXPECT_EQ(CF(-1, 2.0), 0.0);
    // At X = 0 only N!/2^(N+1) is left, without dividing by zero.
    EXPECT_DOUBLE_EQ(CF(3, 0.0), 6.0 / 16.0);
}

TEST_F(QeqKernels, LuPairsSolveLinearSystems) {
    for (int n : {1, 2, 5, 12}) {
        const std::vector<double> A = testMatrix(n);
        std::vector<double> x(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = 1.0 + 0.5 * i - 0.1 * i * i;
        const std::vector<double> b = times(A, x, n);

        // Factorisation and back substitution work in place, so they get copies; A and b are
        // needed again for the second pair.
        std::vector<double> lu = A, rhs = b;
        std::vector<int> index(static_cast<size_t>(n));
        double parity = 0.0;
        int error = -1;
        LUDCMP(lu.data(), n, index.data(), parity, error);
        // Back substitution needs valid factors, so a failure ends the test here.
        ASSERT_EQ(error, 0);
        LUBKSB(lu.data(), n, index.data(), rhs.data());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(rhs[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-11) << n;

        // The second pair, with a leading dimension larger than n.
        const int ld = n + 3;
        // The 99s fill the rows below n; a routine stepping columns by n instead of ld would read
        // them and miss the solution.
        std::vector<double> padded(static_cast<size_t>(ld * n), 99.0), B(static_cast<size_t>(ld), 0.0),
            X(static_cast<size_t>(ld), 0.0);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) padded[static_cast<size_t>(i + j * ld)] = A[static_cast<size_t>(i + j * n)];
        for (int i = 0; i < n; ++i) B[static_cast<size_t>(i)] = b[static_cast<size_t>(i)];
        std::vector<int> pivots(static_cast<size_t>(n));
        int info = -1;
        LUF(padded.data(), ld, n, pivots.data(), info);
        ASSERT_EQ(info, 0);
        LU_SOLVE(padded.data(), ld, n, B.data(), ld, 1, pivots.data(), X.data(), ld);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(X[static_cast<size_t>(i)], x[static_cast<size_t>(i)], 1e-11) << n;
    }
}

TEST_F(QeqKernels, SingularSystemsAreReported) {
    // A row of zeros stops the Crout decomposition at that row.
    double A[9] = {1, 0, 2, 3, 0, 1, 4, 0, 5};
    int index[3];
    double parity = 0.0;
    int error = 0;
    LUDCMP(A, 3, index, parity, error);
    // The reported row counts from 1.
    EXPECT_EQ(error, 2);
    // Two equal columns: a zero pivot in the second column.
    double B[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    int pivots[3];
    int info = 0;
    LUF(B, 3, 3, pivots, info);
    // The second column is twice the first, so eliminating the first leaves no pivot in the
    // second.
    EXPECT_EQ(info, 2);
    int untouched = -7;
    // A leading dimension of 2 cannot hold 3 rows; the call returns without touching info.
    LUF(B, 2, 3, pivots, untouched);
    EXPECT_EQ(untouched, -7);
}

TEST_F(QeqKernels, GeneralInverse) {
    for (int n : {2, 3, 6}) {
        const std::vector<double> A = testMatrix(n);
        std::vector<double> inverse = A, work(static_cast<size_t>(n));
        std::vector<int> index(static_cast<size_t>(3 * n));
        double det = 0.0;
        INVERT_MATRIX(inverse.data(), n, det, work.data(), index.data());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double s = 0.0;
                for (int k = 0; k < n; ++k)
                    s += A[static_cast<size_t>(i + k * n)] * inverse[static_cast<size_t>(k + j * n)];
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12) << n;
            }
    }
    double one = 2.0, det = 0.0;
    // Order 1 is refused with a message, and the null workspaces require that this happens before
    // they are used.
    INVERT_MATRIX(&one, 1, det, nullptr, nullptr);
    EXPECT_EQ(consoleText(), " Matrix does not exist \n");
    std::vector<double> singular(16, 1.0), work(4);
    std::vector<int> index(12);
    INVERT_MATRIX(singular.data(), 4, det, work.data(), index.data());
    // Searched for, not compared whole, because the message from the order 1 call is still in the
    // text.
    EXPECT_NE(consoleText().find(" Singular Matrix \n"), std::string::npos);
    for (double v : singular) EXPECT_TRUE(std::isfinite(v));
}
