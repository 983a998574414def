// The small numerical library of the charge-equilibration package: special
// functions for the Ewald sums, 3x3 cell helpers, strided dot-product
// kernels, the factorial and binomial-product table, the auxiliary integral
// of the cut-off estimates and two LU solver pairs.
//
// Matrices are 64-bit floats stored column by column: element (i, j)
// (1-based) of a matrix with leading dimension L lies at (i-1) + (j-1)*L.
#pragma once

#include <string>
#include <vector>

namespace zuro {

// ln Gamma(x), x > 0 (Lanczos series).
double GAMMLN(double x);
// Regularised lower incomplete gamma P(a, x) by its series; g = ln Gamma(a).
void GSER(double& gamser, double a, double x, double& gln);
// Regularised upper incomplete gamma Q(a, x) by its continued fraction.
void GCF(double& gammcf, double a, double x, double& gln);
double GAMMP(double a, double x);
double GAMMQ(double a, double x);
// erfc(x) = Q(1/2, x^2), about 3e-7 relative.
double DERFC(double x);

// v1^2 + v2^2 + v3^2.
double FSQR(const double* v);
// B = A^-1 for 3x3 matrices (n = 3); a zero determinant is reported and
// leaves B as it was.
void INVERT_3X3(double* B, const double* A, int n);
// C (l x m) = A (l x n) * B (n x m); A and C with leading dimension l, B n.
void MATMUL_JS(double* C, const double* A, const double* B, int l, int m, int n);
// `count` strided dot products of `length` terms into Z. Mode bit 1 adds to
// Z (otherwise Z is cleared first), bit 0 subtracts the products.
void SDOTN(int mode, int count, int length, const double* X, long xe, long xv, const double* Y, long ye, long yv,
           double* Z, long zs);
// C (l x m) = [C] +/- A (l x n) * B (n x m) with explicit row and column
// strides; mode as for SDOTN.
void STRIDED_MATMUL(int mode, int l, int n, int m, const double* A, long ar, long ac, const double* B, long br, long bc,
                    double* C, long cr, long cc);
// Inverse of an N x N matrix in place and its determinant (up to sign for N >= 4).
void INVERT_MATRIX(double* A, int N, double& det, double* work, int* index);

// Fills QEQ_FACT with 0!..30! and `table` (QEQ_DTABLE_SIZE entries) with
// D(m, a, b), the coefficient of x^m in (1 + x)^b (1 - x)^a.
void DCALC(std::vector<double>& table);
inline double DTAB(const std::vector<double>& table, int m, int a, int b) {
    return table[static_cast<size_t>(m + 31 * (a + 15 * b))];
}
// e^(2X) * integral from X to infinity of t^N e^(-2t) dt; 0 for N < 0.
double CF(int N, double X);

// Crout LU decomposition with implicit partial pivoting, in place (leading
// dimension n). `index` (n entries, 1-based values) records the row swaps,
// `parity` the sign of the permutation. error = the number of a row of only
// zeros (the routine stops there), else 0.
void LUDCMP(double* A, int n, int* index, double& parity, int& error);
void LUBKSB(const double* A, int n, const int* index, double* b);
// LU factorisation with row pivoting for LU_SOLVE; the diagonal holds the
// reciprocals of the pivots. info = index of a zero pivot, 0 on success.
void LUF(double* A, int lda, int n, int* pivots, int& info);
// X = A^-1 * B for `nrhs` right-hand sides with the factors of LUF.
void LU_SOLVE(const double* A, int lda, int n, const double* B, int ldb, int nrhs, const int* pivots, double* X,
              int ldx);

// A console line of the package followed by a wait for the Enter key (an
// empty input line, or the end of input); the computation then goes on.
void QEQ_PAUSE(const std::string& text);

}  // namespace zuro
