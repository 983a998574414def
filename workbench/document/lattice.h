// Small 3-vector and 3x3 matrix helpers of the lattice mathematics. A matrix
// is row-major: m[i][j] is row i, column j; the cell matrix holds the cell
// vectors a, b, c as its rows.
#pragma once
#include <array>

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// The squared volume of the cell of unit edges with these angles (degrees),
// 1 - cos²α - cos²β - cos²γ + 2 cosα cosβ cosγ: at or below 0 no cell has
// them (one angle above the sum of the other two, a sum of 360 or more).
double unitEdgeVolumeSquared(double alpha, double beta, double gamma);
// Whether a cell with these angles can be built: it has a volume.
bool cellAnglesMakeCell(double alpha, double beta, double gamma);

// The cell vectors of the parameters: c along z, b in the y-z plane;
// components below 1e-6 in magnitude become exactly 0.
Mat3 cellVectorsFrom(double a, double b, double c, double alpha, double beta, double gamma);
// The same cell in the crystallographers' orientation that PDB files (their
// CRYST1 record) and most structure programs use: a along x, b in the x-y
// plane.
Mat3 cellVectorsAlongX(double a, double b, double c, double alpha, double beta, double gamma);

double determinant3(const Mat3& m);
// Cofactors divided by the determinant (a singular matrix is not guarded).
Mat3 invert3(const Mat3& m);
// B x A: the second argument on the left.
Mat3 matrixProduct3(const Mat3& a, const Mat3& b);
// v x M with v a row vector: result[j] = sum_k v[k] * m[k][j].
Vec3 matrixTimesVector(const Mat3& m, const Vec3& v);
Mat3 transpose3(const Mat3& m);
double vectorLength(const Vec3& v);
double dot3(const Vec3& a, const Vec3& b);
Vec3 cross3(const Vec3& a, const Vec3& b);
// Smallest and largest of the first count values; both 0 when count is 0.
void minMax(const double* values, int count, double& min, double& max);
