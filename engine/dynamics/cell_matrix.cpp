#include "dynamics/cell_matrix.h"

#include <cmath>
#include <vector>

#include "command/err_msg.h"
#include "command/layout.h"

namespace zuro {

double VOLCEL(const double* a) {
    // Expanded along the third column.
    const double det = (a[2] * a[3] - a[0] * a[5]) * a[7] + (a[1] * a[5] - a[2] * a[4]) * a[6] +
                       (a[0] * a[4] - a[1] * a[3]) * a[8];
    return std::fabs(det);
}

void INVER(const double* a, double* b, int n) {
    const size_t m = static_cast<size_t>(n);
    for (size_t k = 0; k < m * m; ++k) b[k] = a[k];
    for (size_t k = 0; k < m; ++k) {
        double* colK = b + m * k;
        const double piv = colK[k];
        colK[k] = 1.0;
        for (size_t r = 0; r < m; ++r) colK[r] /= piv;
        for (size_t j = 0; j < m; ++j) {
            if (j == k) continue;
            double* colJ = b + m * j;
            const double f = colJ[k];
            colJ[k] = 0.0;
            for (size_t r = 0; r < m; ++r) colJ[r] -= f * colK[r];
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
