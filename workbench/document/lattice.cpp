// Cell parameters and vectors, fractional and Cartesian coordinates, and the
// small geometric routines of the builders, importers and measurement.
#include "document/lattice.h"

#include <algorithm>
#include <cmath>

#include "document/document_data.h"

namespace {

const double PI = std::acos(-1.0);

double radians(double degrees) { return degrees * PI / 180.0; }
double degrees(double radians) { return radians * 180.0 / PI; }

// acos of a cosine that rounding may have pushed just past +-1.
double safeAcosDegrees(double cosine) { return degrees(std::acos(std::clamp(cosine, -1.0, 1.0))); }

// The limit is absolute, so it acts on lengths: the cosine of 90 degrees comes out near 6e-17, and
// an edge times it becomes an exact zero here. A NaN fails the comparison and passes through
// unchanged.
void cutTiny(double& x) {
    if (std::fabs(x) < 1e-6) x = 0.0;
}

// Within 1e-5 of the integer trunc(x + 0.3).
bool nearInteger(double x) { return std::fabs(x - std::trunc(x + 0.3)) <= 1e-5; }

}  // namespace

// The root of this times a * b * c is the cell's volume. Three right angles give 1, three of 60
// degrees give 1 - 0.75 + 0.25 = 0.5. Angles that cannot close a cell give a negative value (120,
// 120, 150: about -0.68), whose root is NaN, so test with cellAnglesMakeCell before building
// vectors.
double unitEdgeVolumeSquared(double alpha, double beta, double gamma) {
    double ca = std::cos(radians(alpha)), cb = std::cos(radians(beta)), cg = std::cos(radians(gamma));
    return 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
}

// Flatter than a millionth of the cube's volume is no cell: its vectors
// would be rounding noise.
bool cellAnglesMakeCell(double alpha, double beta, double gamma) {
    return unitEdgeVolumeSquared(alpha, beta, gamma) > 1e-12;
}

// Puts c along z and b in the yz plane; a takes what the angles to both leave. Its z part follows
// from beta, its y part from gamma once the z part is accounted for, and its x part is the
// remainder that gives the length a. The determinant is a * b * c * h, hence positive: the vectors
// are right-handed. The angles must make a cell.
Mat3 cellVectorsFrom(double a, double b, double c, double alpha, double beta, double gamma) {
    double ca = std::cos(radians(alpha)), cb = std::cos(radians(beta)), cg = std::cos(radians(gamma));
    double sa = std::sin(radians(alpha));
    double h = std::sqrt(unitEdgeVolumeSquared(alpha, beta, gamma));
    Mat3 m{};
    m[0] = {a * h / sa, a * (cg - cb * ca) / sa, a * cb};
    m[1] = {0.0, b * sa, b * ca};
    m[2] = {0.0, 0.0, c};
    for (double* x : {&m[0][0], &m[0][1], &m[0][2], &m[1][1], &m[1][2], &m[2][2]}) cutTiny(*x);
    return m;
}

// The same cell turned another way: a along x, b in the xy plane. Lengths, angles and volume agree
// with cellVectorsFrom, but Cartesian coordinates taken in one orientation do not fit the vectors
// of the other.
Mat3 cellVectorsAlongX(double a, double b, double c, double alpha, double beta, double gamma) {
    double ca = std::cos(radians(alpha)), cb = std::cos(radians(beta)), cg = std::cos(radians(gamma));
    double sg = std::sin(radians(gamma));
    double h = std::sqrt(unitEdgeVolumeSquared(alpha, beta, gamma));
    Mat3 m{};
    m[0] = {a, 0.0, 0.0};
    m[1] = {b * cg, b * sg, 0.0};
    m[2] = {c * cb, c * (ca - cb * cg) / sg, c * h / sg};
    for (double* x : {&m[1][0], &m[1][1], &m[2][0], &m[2][1], &m[2][2]}) cutTiny(*x);
    return m;
}

// The triple product of the rows: the volume they span, negative when they are left-handed.
double determinant3(const Mat3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Cofactors over the determinant. A zero determinant is not caught here and fills the result with
// infinities or NaN, so a caller that may hold a flat matrix tests determinant3 first, as
// NearestImage does.
Mat3 invert3(const Mat3& m) {
    double det = determinant3(m);
    Mat3 r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

// Mind the order: with vectors as rows this is b times a, so the result applies b first and then
// a, matching matrixTimesVector(a, matrixTimesVector(b, v)).
Mat3 matrixProduct3(const Mat3& a, const Mat3& b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j] + b[i][2] * a[2][j];
    return r;
}

// Takes v as a row: its components weight the rows of m. With the cell vectors as rows this turns
// fractions into Cartesian coordinates, and with the inverse it goes back. Passing a transposed
// matrix would break both.
Vec3 matrixTimesVector(const Mat3& m, const Vec3& v) {
    Vec3 r{};
    for (int j = 0; j < 3; ++j) r[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j];
    return r;
}

Mat3 transpose3(const Mat3& m) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
    return r;
}

double vectorLength(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

double dot3(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec3 cross3(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

void minMax(const double* values, int count, double& min, double& max) {
    if (count <= 0) {
        min = max = 0.0;
        return;
    }
    min = max = values[0];
    for (int i = 1; i < count; ++i) {
        min = std::min(min, values[i]);
        max = std::max(max, values[i]);
    }
}

// ---------------------------------------------------------------------------
// The document's cell

void DocumentData::cellVectorsFromParameters() {
    // Sets the orientation of cellVectorsFrom, whatever the matrix held before; the atoms'
    // Cartesian coordinates are not moved along.
    cellMatrix = cellVectorsFrom(cellA, cellB, cellC, cellAlpha, cellBeta, cellGamma);
}

void DocumentData::computeCellVectors(Vec3& a, Vec3& b, Vec3& c) const {
    // Built from the parameters and not read from cellMatrix, so the vectors can be oriented
    // differently from those that fractionalToCartesian uses.
    Mat3 m = cellVectorsFrom(cellA, cellB, cellC, cellAlpha, cellBeta, cellGamma);
    a = m[0];
    b = m[1];
    c = m[2];
}

void DocumentData::cellParametersFromVectors() {
    const Vec3 &a = cellMatrix[0], &b = cellMatrix[1], &c = cellMatrix[2];
    // The edge lengths are divisors here and are not recomputed: cellA, cellB and cellC must
    // already be the lengths of the matrix rows.
    cellAlpha = safeAcosDegrees(dot3(b, c) / (cellB * cellC));
    cellBeta = safeAcosDegrees(dot3(a, c) / (cellA * cellC));
    cellGamma = safeAcosDegrees(dot3(a, b) / (cellA * cellB));
}

Vec3 DocumentData::fractionalToCartesian(double u, double v, double w) const {
    return matrixTimesVector(cellMatrix, {u, v, w});
}

void DocumentData::cellTablesFromAtoms(const CellTablesFromAtoms& how) {
    // Coordinates stay Cartesian only when the caller asks for it and the document has no cell of
    // its own; either condition alone still gives fractions.
    const bool fractional = !(how.cartesianWithoutCell && nonPeriodic);
    const Mat3 inverse = invert3(cellMatrix);
    asymCount = atomCount;
    // The names go along with the type numbers copied below, which index them.
    asymTypeNames = typeNames;
    if (how.unitCell) {
        unitCount = atomCount;
        unitTypeNames = typeNames;
    }
    for (int i = 0; i < atomCount; ++i) {
        Vec3 f{atomX[i], atomY[i], atomZ[i]};
        if (fractional) f = matrixTimesVector(inverse, f);
        // Snapping follows the conversion, since the inverse is what leaves values such as -1e-17
        // where a zero belongs.
        if (how.snapToZero)
            for (double& s : f)
                if (std::fabs(s) < 1e-6) s = 0.0;
        const uint32_t k = uint32_t(i);
        asymX.setAtGrow(k, f[0]);
        asymY.setAtGrow(k, f[1]);
        asymZ.setAtGrow(k, f[2]);
        asymTypes.setAtGrow(k, atomTypes[i]);
        if (!how.unitCell) continue;
        unitX.setAtGrow(k, f[0]);
        unitY.setAtGrow(k, f[1]);
        unitZ.setAtGrow(k, f[2]);
        unitTypes.setAtGrow(k, atomTypes[i]);
        // With a tag mode other than these two, the unit cell's tags stay as they were.
        if (how.tags == CellTablesFromAtoms::Tags::FromAtoms) unitCellTags.setAtGrow(k, atomTags[i]);
        if (how.tags == CellTablesFromAtoms::Tags::Zero) unitCellTags.setAtGrow(k, 0);
    }
    // Reported once, after the tables are complete, so that nobody told of the change finds them
    // half filled.
    markChanged(DocumentChange::Structure);
}

void DocumentData::atomsFromUnitCell() {
    static const std::string noName;
    atomCount = unitCount;
    for (int m = 0; m < unitCount; ++m) {
        const Vec3 p = fractionalToCartesian(unitX[m], unitY[m], unitZ[m]);
        const int t = unitTypes[m];
        // Type numbers count from 1, so type 1 is unitTypeNames[0]. The type is carried over by
        // name because its number in the document's own table may differ; a number out of range
        // looks up the empty name and does not read outside the table.
        const std::string& name = t >= 1 && t <= MAX_TYPES ? unitTypeNames[size_t(t - 1)] : noName;
        setAtom(uint32_t(m), p[0], p[1], p[2], findTypeIndex(name) + 1, 0, 0);
    }
}

Vec3 DocumentData::cartesianToFractional(double x, double y, double z) const {
    // Inverts the matrix on each call; a loop over many atoms should invert once, as
    // cellTablesFromAtoms does.
    return matrixTimesVector(invert3(cellMatrix), {x, y, z});
}

// Folds by at most one cell length along an edge, which suits the difference of two points inside
// one cell: a fraction of 0.7 becomes -0.3, but 1.7 only 0.7. It folds in the document's cell, not
// in the box of its job (see NearestImage), and along all three edges alike.
void DocumentData::minimumImage(double& x, double& y, double& z) const {
    if (nonPeriodic) return;
    Vec3 f = cartesianToFractional(x, y, z);
    for (double& s : f) {
        if (s > 0.5) s -= 1.0;
        if (s < -0.5) s += 1.0;
    }
    Vec3 r = fractionalToCartesian(f[0], f[1], f[2]);
    x = r[0];
    y = r[1];
    z = r[2];
}

// Applies m to each cell vector taken as a row: the cell matrix stands on the left of the product.
Mat3 DocumentData::cellTimesMatrix(const Mat3& m) const { return matrixProduct3(m, cellMatrix); }

Mat3 DocumentData::metricTensor() const {
    // The products of the edges do not depend on how the cell is oriented, so the parameters
    // suffice: g[0][0] is a squared, g[0][1] is a * b * cos(gamma).
    Mat3 m = cellVectorsFrom(cellA, cellB, cellC, cellAlpha, cellBeta, cellGamma);
    Mat3 g{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g[i][j] = dot3(m[i], m[j]);
    return g;
}

double DocumentData::latticeVectorLength2(int p, int q, int r) const {
    Vec3 v = fractionalToCartesian(p, q, r);
    return dot3(v, v);
}

double DocumentData::latticeVectorAngle(const std::array<int, 3>& first, const std::array<int, 3>& second) const {
    Vec3 v1 = fractionalToCartesian(first[0], first[1], first[2]);
    Vec3 v2 = fractionalToCartesian(second[0], second[1], second[2]);
    double l1 = vectorLength(v1), l2 = vectorLength(v2);
    // A vector without length has no angle; the 0 also makes shortestVectorsInPlane reject it.
    if (l1 == 0.0 || l2 == 0.0) return 0.0;
    return safeAcosDegrees(dot3(v1, v2) / (l1 * l2));
}

// The cell's volume times the number of cells, multiplied as doubles so that large counts do not
// overflow an integer. A 4 x 4 x 4 super cell of a cubic cell with edge 3.6 gives 14.4 cubed,
// about 2986.
double DocumentData::supercellVolume() const {
    double h = std::sqrt(unitEdgeVolumeSquared(cellAlpha, cellBeta, cellGamma));
    return double(uint32_t(superCellN1)) * cellA * double(uint32_t(superCellN2)) * cellB *
           double(uint32_t(superCellN3)) * cellC * h;
}

int DocumentData::crystalSystem() const {
    const double a = cellA, b = cellB, c = cellC;
    const double al = cellAlpha, be = cellBeta, ga = cellGamma;
    // Lengths and angles are compared exactly: an angle of 89.9999 is not a right one.
    const bool allRight = al == 90.0 && be == 90.0 && ga == 90.0;
    const bool allDifferent = a != b && b != c && a != c;
    // Cubic comes before tetragonal, whose test a cubic cell would pass as well.
    if (a == b && b == c && allRight) return 0;
    if (a == b && allRight) return 1;
    if (a == b && al == 90.0 && be == 90.0 && ga == 120.0) return 2;
    if (a == b && b == c && al != 90.0 && be == 90.0 && ga == 90.0) return 3;
    if (allDifferent && allRight) return 4;
    if (allDifferent && al == 90.0 && ga == 90.0 && be != 90.0) return 5;
    return 6;
}

// Finds the plane perpendicular to the direction [u v w]. The metric tensor times the direction
// gives indices in the right ratio, which are then scaled to small integers. In a hexagonal cell
// [1 0 0] gives a * a * (1, -0.5, 0), hence the plane (2 -1 0). On false, h, k and l are left
// untouched.
bool DocumentData::planeIndicesOfDirection(double u, double v, double w, int& h, int& k, int& l) const {
    const double a = cellA, b = cellB, c = cellC;
    const double ca = std::cos(radians(cellAlpha)), cb = std::cos(radians(cellBeta)),
                 cg = std::cos(radians(cellGamma));
    std::array<double, 3> x{a * a * u + a * b * cg * v + a * c * cb * w,
                            a * b * cg * u + b * b * v + b * c * ca * w,
                            a * c * cb * u + b * c * ca * v + c * c * w};
    // Cosines of right angles leave noise that would pass for a small index; the exact comparisons
    // with zero below rely on its removal.
    for (double& s : x)
        if (std::fabs(s) < 1e-9) s = 0.0;
    if (x[0] == 0.0 && x[1] == 0.0) {
        if (x[2] == 0.0) return false;  // no direction at all
        x[2] = x[2] > 0.0 ? 1.0 : -1.0;
    }
    std::array<double, 3> sign{};
    for (int i = 0; i < 3; ++i) {
        // The signs are set aside because the rounding by trunc(x + 0.3) works for positive values
        // only: -0.99999 would become 0.
        sign[i] = x[i] < 0.0 ? -1.0 : 1.0;
        x[i] = std::fabs(x[i]);
    }
    // The metric brings in the squared lengths, which are rarely a fraction
    // with a small denominator (3.61^2 = 130321/10000): the ratios of the
    // indices are what must be rational.
    const double largest = std::max({x[0], x[1], x[2]});
    for (double& s : x) s /= largest;
    int multiplier = 0;
    // The smallest factor that makes the three ratios whole: 1, 0.5, 0 takes 2. Ratios that no
    // factor up to 9999 makes whole have no plane.
    for (int i = 1; i <= 9999 && multiplier == 0; ++i)
        if (nearInteger(i * x[0]) && nearInteger(i * x[1]) && nearInteger(i * x[2])) multiplier = i;
    if (multiplier == 0) return false;
    for (double& s : x) s *= multiplier;
    for (int j = 9999; j >= 2; --j) {
        if (nearInteger(x[0] / j) && nearInteger(x[1] / j) && nearInteger(x[2] / j)) {
            for (double& s : x) s /= j;
            break;
        }
    }
    std::array<int, 3> result{};
    for (int i = 0; i < 3; ++i) {
        double value = sign[i] * std::trunc(x[i] + 0.3);
        // The value is whole by now, so 9 passes and 10 is refused; the searches for vectors in a
        // plane below use the same range of indices.
        if (std::fabs(value) > 9.1) return false;
        result[i] = int(value);
    }
    h = result[0];
    k = result[1];
    l = result[2];
    return true;
}

void DocumentData::shortestVectorsInPlane(int h, int k, int l, std::array<int, 3>& first,
                                          std::array<int, 3>& second) const {
    // A starting length far beyond candidates with indices up to 9, so that the first one found
    // replaces it.
    Vec3 big = fractionalToCartesian(1000.0, 1000.0, 1000.0);
    const double start = dot3(big, big);
    first = {100, 100, 100};
    double best = start;
    for (int p = -9; p <= 9; ++p)
        for (int q = -9; q <= 9; ++q)
            for (int r = -9; r <= 9; ++r) {
                // A lattice vector lies in the plane (h k l) when h * p + k * q + l * r is zero.
                if ((p == 0 && q == 0 && r == 0) || h * p + k * q + l * r != 0) continue;
                double length2 = latticeVectorLength2(p, q, r);
                // On a tie the later candidate wins. A vector and its opposite are equally long,
                // so this settles which of them is kept: for (0 0 1) in a cubic cell, [1 0 0] and
                // not [-1 0 0].
                if (length2 <= best) {
                    best = length2;
                    first = {p, q, r};
                }
            }
    best = start;
    for (int p = -9; p <= 9; ++p)
        for (int q = -9; q <= 9; ++q)
            for (int r = -9; r <= 9; ++r) {
                if ((p == 0 && q == 0 && r == 0) || h * p + k * q + l * r != 0) continue;
                double angle = std::fabs(latticeVectorAngle(first, {p, q, r}));
                // Keeps out vectors parallel or nearly parallel to the first, which would not span
                // the plane with it. When none qualifies, second keeps the caller's value.
                if (!(angle > 30.0 && angle < 150.0)) continue;
                double length2 = latticeVectorLength2(p, q, r);
                if (length2 <= best) {
                    best = length2;
                    second = {p, q, r};
                }
            }
}

int DocumentData::findSurfaceVectorPairs(int h, int k, int l, double maxLength2, double minAngle, double maxAngle,
                                         std::vector<IndexTriple>& firsts,
                                         std::vector<IndexTriple>& seconds) const {
    std::vector<IndexTriple> inPlane;
    for (int p = -9; p <= 9; ++p)
        for (int q = -9; q <= 9; ++q)
            for (int r = -9; r <= 9; ++r) {
                if ((p == 0 && q == 0 && r == 0) || h * p + k * q + l * r != 0) continue;
                // Both a vector and its opposite get in, as the index range is symmetric; the
                // orientation test below counts on it.
                if (latticeVectorLength2(p, q, r) <= maxLength2) inPlane.push_back({p, q, r});
            }
    firsts.clear();
    seconds.clear();
    for (size_t i = 0; i < inPlane.size(); ++i)
        for (size_t j = i + 1; j < inPlane.size(); ++j) {
            double angle = std::fabs(latticeVectorAngle(inPlane[i], inPlane[j]));
            if (angle < minAngle || angle > maxAngle) continue;
            Vec3 vi = fractionalToCartesian(inPlane[i][0], inPlane[i][1], inPlane[i][2]);
            Vec3 vj = fractionalToCartesian(inPlane[j][0], inPlane[j][1], inPlane[j][2]);
            // Keeps pairs that turn counter-clockwise about the normal, which must already belong
            // to this plane. No pair is lost: the list runs through the opposites in reverse
            // order, so a dropped (vi, vj) is also tried as (-vj, -vi), with the same angle and
            // the other sense.
            if (dot3(cross3(vi, vj), surfacePlane.normal) < 0.0) continue;
            firsts.push_back(inPlane[i]);
            seconds.push_back(inPlane[j]);
        }
    return int(firsts.size());
}

// Signed: positive on the side the normal points to. It is a length only while the normal has
// length 1.
double DocumentData::planeDistance(int atom) const {
    Vec3 r{atomX[atom], atomY[atom], atomZ[atom]};
    return dot3(surfacePlane.normal, r) - surfacePlane.offset;
}

double DocumentData::maxPlaneDistance() const {
    double largest = 0.0;
    for (int i = 0; i < atomCount; ++i) largest = std::max(largest, std::fabs(planeDistance(i)));
    return largest;
}

// The signed distance of the nearest atom on one side: for atoms at -2.0, 0, 1.8 and 3.6 it is
// 1.8, or -2.0 with negativeSide. With no atom on that side it returns 1e15, which callers must
// check for.
double DocumentData::minPlaneDistance(bool negativeSide) const {
    double nearest = 1e15;
    for (int i = 0; i < atomCount; ++i) {
        double d = planeDistance(i);
        // Atoms lying in the plane itself belong to neither side.
        if (std::fabs(d) < 1e-7) continue;
        if (negativeSide ? d >= 0.0 : d <= 0.0) continue;
        if (nearest == 1e15 || std::fabs(d) < std::fabs(nearest)) nearest = d;
    }
    return nearest;
}

// Spans the atoms' centres, without their radii; a document without atoms gives zeros throughout.
void DocumentData::boundingBox(double& xmin, double& xmax, double& ymin, double& ymax, double& zmin,
                               double& zmax) const {
    minMax(atomX.data(), atomCount, xmin, xmax);
    minMax(atomY.data(), atomCount, ymin, ymax);
    minMax(atomZ.data(), atomCount, zmin, zmax);
}

Vec3 DocumentData::shockVelocityVector(int group) const {
    const ShockWaveGroup& g = shockWaves[group];
    // The direction is given in cell vectors, so it is made Cartesian before it is scaled to the
    // speed: [1 1 0] at speed 10 in a cubic cell gives about (7.07, 7.07, 0).
    Vec3 d = fractionalToCartesian(g.direction[0], g.direction[1], g.direction[2]);
    double length = vectorLength(d);
    // A direction of zeros means no motion; dividing by its length would give NaN.
    if (length == 0.0) return {0.0, 0.0, 0.0};
    return {g.velocity * d[0] / length, g.velocity * d[1] / length, g.velocity * d[2] / length};
}
