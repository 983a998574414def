// Small matrix routines of the constant-pressure integrators and the guard
// of their fixed-size arrays. Matrices are stored column by column: element
// (i, j) of an n x n matrix is entry (i - 1) + n (j - 1).
#pragma once

#include <string>

namespace zuro {

// |det a| of a 3x3 matrix: the volume of the cell whose edges are its columns.
double VOLCEL(const double* a);
// b := a^-1 by Gauss-Jordan elimination with row exchanges (partial
// pivoting); a is unchanged. A singular a gives b all NaN.
void INVER(const double* a, double* b, int n);
// Returns when an array of `capacity` places can hold `need` values (test 0:
// exactly that many; otherwise at least); else stops the engine with a line
// naming the routine and the dimension.
void CHKDIM(const std::string& name, const std::string& dimension, int capacity, int need, int test);
// Non-stopping variant: largest := max(largest, need); short_ := true when
// capacity < need (never cleared here).
void CHKDIME(int capacity, int need, bool& short_, int& largest);

// c := a b, c := a^T b and y := a x for 3x3 matrices stored column by column
// (c must not be a or b).
void MAT3_MUL(const double* a, const double* b, double* c);
void MAT3_TMUL(const double* a, const double* b, double* c);
inline void MAT3_VEC(const double* a, const double* x, double* y) {
    y[0] = a[0] * x[0] + a[3] * x[1] + a[6] * x[2];
    y[1] = a[1] * x[0] + a[4] * x[1] + a[7] * x[2];
    y[2] = a[2] * x[0] + a[5] * x[1] + a[8] * x[2];
}

}  // namespace zuro
