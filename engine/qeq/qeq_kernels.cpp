/*
 * Evaluates incomplete gamma functions and erfc, and multiplies, inverts and factorises small
 * dense matrices. DERFC goes through GAMMP or GAMMQ to a series (GSER) or a continued fraction
 * (GCF), both scaled by GAMMLN. Matrices are column-major. LUDCMP must run before LUBKSB and LUF
 * before LU_SOLVE; the two pairs store factors and row exchanges differently, so they cannot be
 * mixed. DCALC fills a coefficient table and, on the way, the factorials in the global G.QEQ_FACT.
 * Bad arguments or missed convergence stop at a console prompt and then carry on; singular
 * matrices are reported through det, error or info, or by a message.
 */
#include "qeq/qeq_kernels.h"

#include <cmath>
#include <istream>
#include <utility>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"

namespace zuro {

namespace {

// Limit on the terms of GSER and the steps of GCF; each normally stops earlier, once the relative
// change falls below EPS.
constexpr int ITMAX = 100;
constexpr double EPS = 3.0e-7;
// The continued fraction keeps its guard values in single precision.
const double FPMIN = static_cast<double>(1.0e-30f);
// Starting value of c in GCF, so large that an / c hardly counts in the first step.
const double FPMAX = static_cast<double>(1.0e30f);

// Column-major element (i, j), 1-based.
inline double& at(double* A, int lda, int i, int j) {
    // Both factors are widened to long before the product, so the offset into a large matrix is
    // not formed in int.
    return A[static_cast<long>(i - 1) + static_cast<long>(j - 1) * lda];
}
inline const double& at(const double* A, int lda, int i, int j) {
    return A[static_cast<long>(i - 1) + static_cast<long>(j - 1) * lda];
}

}  // namespace

// Blocks until an empty line is entered or the input ends, then returns; callers go on with
// whatever value they have reached. A trailing carriage return is dropped so that a blank CRLF
// line counts as empty.
void QEQ_PAUSE(const std::string& text) {
    CONSOLE_LINE(text);
    CONSOLE_FLUSH();
    std::string answer;
    while (std::getline(CONSOLE_IN(), answer)) {
        if (!answer.empty() && answer.back() == '\r') answer.pop_back();
        if (answer.empty()) break;
    }
}

// Logarithm of the gamma function for x > 0 by the Lanczos series. Working in logarithms keeps
// GSER and GCF from overflowing in the factor x^a e^-x / Gamma(a).
double GAMMLN(double x) {
    static const double cof[6] = {76.18009172947146,  -86.50532032941678,   24.01409824083091,
                                  -1.231739572450155, 0.001208650973866179, -5.395239384953e-06};
    double y = x;
    const double tmp = (x + 0.5) * std::log(x + 5.5) - (x + 5.5);
    double ser = 1.000000000190015;
    for (double c : cof) ser += c / ++y;
    return tmp + std::log(2.5066282746310007 * ser / x);
}

void GSER(double& gamser, double a, double x, double& gln) {
    gln = GAMMLN(a);
    // x = 0 gives exactly 0 and has to leave here, since the closing formula takes log(x).
    if (x <= 0.0) {
        if (x < 0.0) QEQ_PAUSE("x < 0 in gser");
        gamser = 0.0;
        return;
    }
    // Series for P(a, x): the terms are 1/a, x/(a(a+1)), x^2/(a(a+1)(a+2)) and so on, each made
    // from the one before by the factor x / ap.
    double ap = a;
    double del = 1.0 / a;
    double sum = del;
    bool converged = false;
    for (int n = 1; n <= ITMAX; ++n) {
        ap += 1.0;
        del *= x / ap;
        sum += del;
        if (std::fabs(del) < std::fabs(sum) * EPS) {
            converged = true;
            break;
        }
    }
    if (!converged) QEQ_PAUSE("a too large, ITMAX too small in gser");
    gamser = sum * std::exp(-x + a * std::log(x) - gln);
}

// Q(a, x) = 1 - P(a, x) from its continued fraction by the modified Lentz method: c and d are the
// running ratios of numerators and denominators, and h is the product of their corrections. b, an
// and h are held in float, so changing their type changes the results in the last single-precision
// digits.
void GCF(double& gammcf, double a, double x, double& gln) {
    gln = GAMMLN(a);
    float b = static_cast<float>(x + 1.0 - a);
    double c = FPMAX;
    double d = 1.0 / b;
    float h = static_cast<float>(d);
    bool converged = false;
    for (int i = 1; i <= ITMAX; ++i) {
        const float an = static_cast<float>(-i * (i - a));
        b += 2.0f;
        d = an * d + b;
        // A vanishing denominator is replaced by a tiny number, which keeps the following
        // reciprocal finite; c gets the same guard.
        if (std::fabs(d) < FPMIN) d = FPMIN;
        c = b + an / c;
        if (std::fabs(c) < FPMIN) c = FPMIN;
        d = 1.0 / d;
        const double del = d * c;
        h = static_cast<float>(h * del);
        if (std::fabs(del - 1.0) < EPS) {
            converged = true;
            break;
        }
    }
    if (!converged) QEQ_PAUSE("a too large, ITMAX too small in gcf");
    gammcf = std::exp(-x + a * std::log(x) - gln) * h;
}

double GAMMP(double a, double x) {
    if (x < 0.0 || a <= 0.0) QEQ_PAUSE("bad arguments in gammp");
    double g = 0.0, gln = 0.0;
    // The series converges fast below a + 1 and the continued fraction above it, so each side uses
    // its own method and takes the complement where needed. With a = 0.5 the change is at x = 1.5.
    if (x < a + 1.0) {
        GSER(g, a, x, gln);
        return g;
    }
    GCF(g, a, x, gln);
    return 1.0 - g;
}

double GAMMQ(double a, double x) {
    if (x < 0.0 || a <= 0.0) QEQ_PAUSE("bad arguments in gammq");
    double g = 0.0, gln = 0.0;
    if (x < a + 1.0) {
        GSER(g, a, x, gln);
        return 1.0 - g;
    }
    GCF(g, a, x, gln);
    return g;
}

// For x >= 0, erfc(x) = Q(1/2, x^2); for negative x it is 1 + P(1/2, x^2), because erf is odd.
// DERFC(1) passes 1 < 1.5 and uses the series, DERFC(2) passes 4 and uses the continued fraction.
double DERFC(double x) {
    const double x2 = x * x;
    return x < 0.0 ? 1.0 + GAMMP(0.5, x2) : GAMMQ(0.5, x2);
}

double FSQR(const double* v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// B must not overlap A, which is still read while B is written. With a zero determinant B keeps
// its old contents.
void INVERT_3X3(double* B, const double* A, int /*n*/) {
    auto a = [&](int i, int j) { return at(A, 3, i, j); };
    const double det = a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) -
                       a(2, 1) * (a(1, 2) * a(3, 3) - a(1, 3) * a(3, 2)) +
                       a(3, 1) * (a(1, 2) * a(2, 3) - a(1, 3) * a(2, 2));
    if (det == 0.0) {
        CONSOLE_LINE(" DETERMINANT OF PRIM. VECT. MATRIX IS ZERO ");
        return;
    }
    // Element (i, j) of the inverse is the cofactor of (j, i) over det.
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            // Taking the remaining rows and columns in cyclic order builds in the cofactor's sign:
            // for j = 2 the rows are 3 and 1, not 1 and 3, so no (-1)^(i+j) is needed.
            const int r1 = j % 3 + 1, r2 = (j + 1) % 3 + 1;  // rows and columns left when
            const int c1 = i % 3 + 1, c2 = (i + 1) % 3 + 1;  // row j and column i are struck
            at(B, 3, i, j) = (a(r1, c1) * a(r2, c2) - a(r1, c2) * a(r2, c1)) / det;
        }
    }
}

// C (l x m) = A (l x n) times B (n x m), all packed without gaps between columns. C must be
// separate from A and B.
void MATMUL_JS(double* C, const double* A, const double* B, int l, int m, int n) {
    if (l <= 0) return;
    for (int j = 1; j <= m; ++j) {
        for (int i = 1; i <= l; ++i) {
            double s = 0.0;
            for (int k = 1; k <= n; ++k) s += at(A, l, i, k) * at(B, n, k, j);
            at(C, l, i, j) = s;
        }
    }
}

// Computes `count` dot products of `length` terms; xe and ye step within a vector, xv and yv from
// one vector to the next. Mode 0 stores s, 1 stores -s, 2 adds s to Z, and 3 subtracts it.
void SDOTN(int mode, int count, int length, const double* X, long xe, long xv, const double* Y, long ye, long yv,
           double* Z, long zs) {
    if (count < 1) return;
    const bool add = (mode & 2) != 0;
    const bool subtract = (mode & 1) != 0;
    for (int v = 0; v < count; ++v) {
        const double* x = X + v * xv;
        const double* y = Y + v * yv;
        double s = 0.0;
        for (int k = 0; k < length; ++k) s += x[k * xe] * y[k * ye];
        double& z = Z[v * zs];
        z = (add ? z : 0.0) + (subtract ? -s : s);
    }
}

void STRIDED_MATMUL(int mode, int l, int n, int m, const double* A, long ar, long ac, const double* B, long br, long bc,
                    double* C, long cr, long cc) {
    // An empty inner dimension n leaves C as it is in every mode; LUF relies on this for its first
    // column, where there is nothing to subtract yet.
    if (l < 1 || n < 1 || m < 1) return;
    // Either C's columns or its rows form the outer loop, whichever are fewer, so each SDOTN call
    // covers the longer side. A vector step of 0 reuses the same column of B or row of A for the
    // whole call.
    if (m < l) {
        for (int j = 0; j < m; ++j) SDOTN(mode, l, n, A, ac, ar, B + j * bc, br, 0, C + j * cc, cr);
    } else {
        for (int i = 0; i < l; ++i) SDOTN(mode, m, n, A + i * ar, ac, 0, B, br, bc, C + i * cr, cc);
    }
}

// Replaces A by its inverse and returns the determinant in det. Callers must check det: below
// 1e-12 in magnitude no inverse is delivered. For N = 2 and 3 A is then untouched, while for
// larger N the elimination has already overwritten it.
void INVERT_MATRIX(double* A, int N, double& det, double* work, int* index) {
    if (N <= 1) {
        CONSOLE_LINE(FreeLine().text("Matrix does not exist "));
        return;
    }
    if (N <= 3) {
        double inverse[9];
        if (N == 2) {
            det = A[0] * A[3] - A[2] * A[1];
            if (std::fabs(det) < 1.0e-12) return;
            inverse[0] = A[3] / det;
            inverse[1] = -A[1] / det;
            inverse[2] = -A[2] / det;
            inverse[3] = A[0] / det;
            for (int k = 0; k < 4; ++k) A[k] = inverse[k];
            return;
        }
        det = A[0] * (A[4] * A[8] - A[7] * A[5]) - A[1] * (A[3] * A[8] - A[6] * A[5]) +
              A[2] * (A[3] * A[7] - A[6] * A[4]);
        if (std::fabs(det) < 1.0e-12) return;
        INVERT_3X3(inverse, A, 3);
        for (int k = 0; k < 9; ++k) A[k] = inverse[k];
        return;
    }
    // Gauss-Jordan elimination with full pivoting; `index` holds the used
    // flags and the row and column of each pivot (3N entries), `work` the pivots.
    int* used = index;
    // The pivot's row and column are remembered for each step, because the exchanges are undone at
    // the end.
    int* pivotRow = index + N;
    int* pivotCol = index + 2 * N;
    for (int j = 0; j < N; ++j) used[j] = 0;
    det = 1.0;
    for (int i = 0; i < N; ++i) {
        double big = -1.0;
        int row = 0, col = 0;
        for (int j = 0; j < N; ++j) {
            if (used[j]) continue;
            for (int k = 0; k < N; ++k) {
                if (used[k]) continue;
                const double v = std::fabs(A[j + k * N]);
                if (v > big) {
                    big = v;
                    row = j;
                    col = k;
                }
            }
        }
        // One flag serves for row and column, as the swap below moves the pivot onto the diagonal
        // at (col, col).
        used[col] = 1;
        if (row != col)
            for (int k = 0; k < N; ++k) std::swap(A[row + k * N], A[col + k * N]);
        pivotRow[i] = row;
        pivotCol[i] = col;
        const double pivot = A[col + col * N];
        work[i] = pivot;
        det *= pivot;
        if (pivot == 0.0) break;  // singular: reported below, no division by zero
        const double inv = 1.0 / pivot;
        // Setting the pivot to 1 before scaling leaves 1/pivot in its place, so the inverse grows
        // inside A without a second matrix. Clearing A(r, col) below does the same for the other
        // rows.
        A[col + col * N] = 1.0;
        for (int k = 0; k < N; ++k) A[col + k * N] *= inv;
        for (int r = 0; r < N; ++r) {
            if (r == col) continue;
            const double f = A[r + col * N];
            A[r + col * N] = 0.0;
            for (int k = 0; k < N; ++k) A[r + k * N] -= A[col + k * N] * f;
        }
    }
    if (std::fabs(det) < 1.0e-12) {
        CONSOLE_LINE(FreeLine().text("Singular Matrix "));
        return;
    }
    // Row exchanges of A turn into column exchanges of its inverse and must be undone last to
    // first.
    for (int l = N - 1; l >= 0; --l) {
        if (pivotRow[l] == pivotCol[l]) continue;
        for (int k = 0; k < N; ++k) std::swap(A[k + pivotRow[l] * N], A[k + pivotCol[l] * N]);
    }
}

void DCALC(std::vector<double>& table) {
    auto& fact = G.QEQ_FACT;
    fact[0] = 1.0;
    for (int n = 1; n < QEQ_DTABLE_M; ++n) fact[static_cast<size_t>(n)] = fact[static_cast<size_t>(n - 1)] * n;
    auto binomial = [&](int n, int k) {
        return fact[static_cast<size_t>(n)] / (fact[static_cast<size_t>(k)] * fact[static_cast<size_t>(n - k)]);
    };
    table.assign(QEQ_DTABLE_SIZE, 0.0);
    for (int b = 0; b < QEQ_DTABLE_AB; ++b) {
        for (int a = 0; a < QEQ_DTABLE_AB; ++a) {
            for (int m = 0; m <= a + b && m < QEQ_DTABLE_M; ++m) {
                // (1 + x)^b (1 - x)^a: x^i from the first factor, x^(m-i) from the second.
                double d = 0.0;
                // The bounds keep i <= b and m - i <= a, so both binomials exist. For a = b = 1
                // and m = 2 only i = 1 remains and gives -1, matching 1 - x^2; it is stored at 2 +
                // 31 * (1 + 15) = 498.
                for (int i = std::max(0, m - a); i <= std::min(b, m); ++i) {
                    const double term = binomial(b, i) * binomial(a, m - i);
                    d += ((m - i) % 2 == 0) ? term : -term;
                }
                table[static_cast<size_t>(m + 31 * (a + 15 * b))] = d;
            }
        }
    }
}

// Sum over k of N!/(N-k)! X^(N-k) / 2^(k+1), which is e^(2X) times the integral of r^N e^(-2r)
// from X to infinity. For N = 2, X = 1 the terms 0.5, 0.5 and 0.25 give 1.25. A negative N yields
// 0.
double CF(int N, double X) {
    if (N < 0) return 0.0;
    double sum = 0.0;
    if (X == 0.0) {
        // Only the last term is left: N!/2^(N+1); the forward recurrence
        // would divide by X.
        double t = 0.5;
        for (int k = 1; k <= N; ++k) t *= k / 2.0;
        return t;
    }
    double t = std::pow(X, N) / 2.0;
    for (int k = 0; k <= N; ++k) {
        sum += t;
        t = t * (N - k) / (2.0 * X);
    }
    return sum;
}

// Crout factorisation in place with partial pivoting, each row weighed by its largest element so
// that the scaling of an equation does not sway the pivot choice. A row of zeros ends it with its
// number in error; 0 means done. parity is 1 or -1 for an even or odd number of exchanges.
void LUDCMP(double* A, int n, int* index, double& parity, int& error) {
    constexpr double TINY = 1.0e-20;
    error = 0;
    parity = 1.0;
    std::vector<double> scale(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        double big = 0.0;
        for (int j = 1; j <= n; ++j) big = std::max(big, std::fabs(at(A, n, i, j)));
        if (big == 0.0) {
            error = i;
            return;
        }
        scale[static_cast<size_t>(i)] = 1.0 / big;
    }
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i < j; ++i) {
            double sum = at(A, n, i, j);
            for (int k = 1; k < i; ++k) sum -= at(A, n, i, k) * at(A, n, k, j);
            at(A, n, i, j) = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i <= n; ++i) {
            double sum = at(A, n, i, j);
            for (int k = 1; k < j; ++k) sum -= at(A, n, i, k) * at(A, n, k, j);
            at(A, n, i, j) = sum;
            const double candidate = scale[static_cast<size_t>(i)] * std::fabs(sum);
            if (candidate >= big) {
                big = candidate;
                imax = i;
            }
        }
        if (j != imax) {
            for (int k = 1; k <= n; ++k) std::swap(at(A, n, imax, k), at(A, n, j, k));
            parity = -parity;
            // Only this direction is needed, since the scale of row j is not read again.
            scale[static_cast<size_t>(imax)] = scale[static_cast<size_t>(j)];
        }
        index[j - 1] = imax;
        // An exactly zero pivot becomes TINY so the division goes through; error stays 0 in that
        // case.
        if (at(A, n, j, j) == 0.0) at(A, n, j, j) = TINY;
        if (j != n) {
            const double inv = 1.0 / at(A, n, j, j);
            for (int i = j + 1; i <= n; ++i) at(A, n, i, j) *= inv;
        }
    }
}

// Solves in place with the factors of LUDCMP: b enters as the right-hand side and leaves as the
// solution. The exchanges in index are replayed step by step during the forward pass.
void LUBKSB(const double* A, int n, const int* index, double* b) {
    int first = 0;
    for (int i = 1; i <= n; ++i) {
        const int ip = index[i - 1];
        double sum = b[ip - 1];
        b[ip - 1] = b[i - 1];
        // `first` is the first row with a nonzero value; until then the sums are skipped, which
        // saves work for right-hand sides with leading zeros.
        if (first) {
            for (int j = first; j < i; ++j) sum -= at(A, n, i, j) * b[j - 1];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i - 1] = sum;
    }
    for (int i = n; i >= 1; --i) {
        double sum = b[i - 1];
        for (int j = i + 1; j <= n; ++j) sum -= at(A, n, i, j) * b[j - 1];
        b[i - 1] = sum / at(A, n, i, i);
    }
}

// The factors are kept as the upper triangle U with the reciprocals of the
// pivots on its diagonal, and below it the negated multipliers, so that both
// the elimination and the forward substitution are additions of products.
void LUF(double* A, int lda, int n, int* pivots, int& info) {
    // info keeps its previous value on this path, so it does not tell that nothing was factorised.
    if (n <= 0 || lda < n) return;
    // pivots lists which original row now stands in each place, unlike the exchange-by-exchange
    // record of LUDCMP.
    for (int i = 1; i <= n; ++i) pivots[i - 1] = i;
    for (int j = 1; j <= n; ++j) {
        // Rows above the diagonal: forward substitution with the unit lower factor.
        for (int i = 2; i < j; ++i)
            STRIDED_MATMUL(2, 1, i - 1, 1, &at(A, lda, i, 1), 1, lda, &at(A, lda, 1, j), 1, lda, &at(A, lda, i, j), 1,
                           lda);
        // The diagonal and below: subtract the products of the columns done.
        STRIDED_MATMUL(2, n - j + 1, j - 1, 1, &at(A, lda, j, 1), 1, lda, &at(A, lda, 1, j), 1, lda, &at(A, lda, j, j),
                       1, lda);
        int p = j;
        for (int i = j + 1; i <= n; ++i)
            if (std::fabs(at(A, lda, i, j)) > std::fabs(at(A, lda, p, j))) p = i;
        // No usable pivot in this column: info gives its number, and the factors are incomplete
        // and must not go to LU_SOLVE.
        if (at(A, lda, p, j) == 0.0) {
            info = j;
            return;
        }
        if (p != j) {
            // Whole rows are exchanged, including the multipliers already stored on the left, so
            // these stay with their equations.
            for (int k = 1; k <= n; ++k) std::swap(at(A, lda, p, k), at(A, lda, j, k));
            std::swap(pivots[p - 1], pivots[j - 1]);
        }
        const double r = 1.0 / at(A, lda, j, j);
        at(A, lda, j, j) = r;
        for (int i = j + 1; i <= n; ++i) at(A, lda, i, j) = -at(A, lda, i, j) * r;
    }
    info = 0;
}

// Solves for nrhs right-hand sides with the factors of LUF. X must not overlap B, which is read in
// permuted order while X is filled. For rows (2, 1) and (4, 3), LUF leaves pivots 2, 1, multiplier
// -0.5 and reciprocals 0.25 and -2; b = (3, 7) becomes (7, 3), then (7, -0.5), and back
// substitution gives (1, 1).
void LU_SOLVE(const double* A, int lda, int n, const double* B, int ldb, int nrhs, const int* pivots, double* X,
              int ldx) {
    if (n <= 0 || nrhs <= 0 || lda < n || ldb < n || ldx < n) return;
    for (int r = 0; r < nrhs; ++r) {
        double* x = X + static_cast<long>(r) * ldx;
        const double* b = B + static_cast<long>(r) * ldb;
        for (int i = 1; i <= n; ++i) x[i - 1] = b[pivots[i - 1] - 1];
        for (int i = 2; i <= n; ++i)
            STRIDED_MATMUL(2, 1, i - 1, 1, &at(A, lda, i, 1), 1, lda, x, 1, ldx, &x[i - 1], 1, ldx);
        for (int i = n; i >= 1; --i) {
            // Mode 3 subtracts here, as U is stored with its own signs, while the negated
            // multipliers above are added. The diagonal holds reciprocals, hence the
            // multiplication that follows.
            if (i < n) STRIDED_MATMUL(3, 1, n - i, 1, &at(A, lda, i, i + 1), 1, lda, &x[i], 1, ldx, &x[i - 1], 1, ldx);
            x[i - 1] *= at(A, lda, i, i);
        }
    }
}

}  // namespace zuro
