#include "dynamics/cell_matrix.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/err_msg.h"
#include "core/layout.h"

namespace zuro {

double VOLCEL(const double* a) {
    // Expanded along the third column.
    const double det = (a[2] * a[3] - a[0] * a[5]) * a[7] + (a[1] * a[5] - a[2] * a[4]) * a[6] +
                       (a[0] * a[4] - a[1] * a[3]) * a[8];
    return std::fabs(det);
}

void INVER(const double* a, double* b, int n) {
    // Gauss-Jordan elimination on [a | I] that takes the largest remaining
    // element of each column as its pivot (exchanging rows), so that every
    // invertible matrix is inverted, whatever the order of its columns.
    const size_t m = static_cast<size_t>(n > 0 ? n : 0);
    std::vector<double> w(a, a + m * m);
    for (size_t j = 0; j < m; ++j) {
        for (size_t i = 0; i < m; ++i) b[i + m * j] = i == j ? 1.0 : 0.0;
    }
    const auto swapRows = [m](double* x, size_t r1, size_t r2) {
        for (size_t j = 0; j < m; ++j) std::swap(x[r1 + m * j], x[r2 + m * j]);
    };
    for (size_t k = 0; k < m; ++k) {
        size_t p = k;
        for (size_t r = k + 1; r < m; ++r) {
            if (std::fabs(w[r + m * k]) > std::fabs(w[p + m * k])) p = r;
        }
        const double piv = w[p + m * k];
        if (!(piv != 0.0) || !std::isfinite(piv)) {
            // Singular (or not finite): no inverse, and the caller sees it.
            for (size_t e = 0; e < m * m; ++e) b[e] = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        if (p != k) {
            swapRows(w.data(), p, k);
            swapRows(b, p, k);
        }
        for (size_t j = 0; j < m; ++j) {
            w[k + m * j] /= piv;
            b[k + m * j] /= piv;
        }
        for (size_t r = 0; r < m; ++r) {
            const double f = w[r + m * k];
            if (r == k || f == 0.0) continue;
            for (size_t j = 0; j < m; ++j) {
                w[r + m * j] -= f * w[k + m * j];
                b[r + m * j] -= f * b[k + m * j];
            }
        }
    }
}

void CHKDIM(const std::string& name, const std::string& dimension, int capacity, int need, int test) {
    const bool exact = test == 0;
    if (exact ? capacity == need : capacity >= need) return;
    CONSOLE_LINE("");
    ERR_MSG("chkdim: ERROR: In " + name + ", dimension " + dimension + " =" + fmtI(8, capacity) +
            (exact ? ". It must be exactly " : ". It must be at least ") + fmtI(8, need));
}

void CHKDIME(int capacity, int need, bool& short_, int& largest) {
    if (need > largest) largest = need;
    if (capacity < need) short_ = true;
}

void MAT3_MUL(const double* a, const double* b, double* c) {
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) c[i + 3 * j] = a[i] * b[3 * j] + a[i + 3] * b[3 * j + 1] + a[i + 6] * b[3 * j + 2];
    }
}

void MAT3_TMUL(const double* a, const double* b, double* c) {
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            c[i + 3 * j] = a[3 * i] * b[3 * j] + a[3 * i + 1] * b[3 * j + 1] + a[3 * i + 2] * b[3 * j + 2];
        }
    }
}

}  // namespace zuro
