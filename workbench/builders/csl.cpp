/*
 * Finds tilt and twist boundaries by exhaustive search over small indices and computes the cell of
 * a chosen one. Both lists first turn a plane into its normal with rationalDirection. Tilt entries
 * then get their sigma from index parities in planeSigma, while twist entries come from rotating
 * the plane's two shortest vectors and measuring the cell common to both lattices. The list lines
 * carry data onward: the cslCellOf functions scan the plane or the angle back out of the text, so
 * layout and scanning must change together. Both end in fillCslCell, which repeats the
 * common-vector search for that one rotation.
 */
#include "builders/csl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "builders/unit_cell.h"
#include "platform/number_text.h"
#include "document/reference_data.h"

namespace {

const double PI = std::acos(-1.0);

// sign(x) * trunc(|x| + 0.5)
double roundHalfAway(double x) { return x < 0.0 ? -std::trunc(-x + 0.5) : std::trunc(x + 0.5); }

// Comparing with 0 instead of 1 keeps negative indices right, since -3 % 2 is -1 in C++.
bool odd(int x) { return x % 2 != 0; }

Vec3 cartesianOf(const DocumentData& doc, const IndexTriple& t) { return doc.fractionalToCartesian(t[0], t[1], t[2]); }

Vec3 difference(const Vec3& p, const Vec3& q) { return {p[0] - q[0], p[1] - q[1], p[2] - q[2]}; }

Vec3 combination(int k, const Vec3& p, int l, const Vec3& q) {
    return {k * p[0] + l * q[0], k * p[1] + l * q[1], k * p[2] + l * q[2]};
}

// The lattice vector nearest to x, divided by the largest common divisor of
// its indices up to 9.
Vec3 reduceLatticeVector(const DocumentData& doc, const Vec3& x) {
    Vec3 f = doc.cartesianToFractional(x[0], x[1], x[2]);
    std::array<long, 3> n{};
    // Conversion from Cartesian leaves values such as 1.9999999, so they are rounded before the
    // whole-number tests below; (2, 2, 0) then becomes (1, 1, 0).
    for (int i = 0; i < 3; ++i) n[i] = long(roundHalfAway(f[i]));
    long g = 1;
    for (long d = 9; d >= 2; --d)
        if (n[0] % d == 0 && n[1] % d == 0 && n[2] % d == 0) {
            g = d;
            break;
        }
    return doc.fractionalToCartesian(double(n[0] / g), double(n[1] / g), double(n[2] / g));
}

// One pass of the common-vector search: the shortest match that `accept`
// admits (later equal lengths win).
template <typename Accept>
bool shortestCommonVector(const Vec3& p, const Vec3& q, const Vec3& pr, const Vec3& qr, Accept accept, Vec3& best) {
    // A match is a point x = kappa p + lambda q that some mu pr + nu qr also reaches, with all
    // four factors from -9 to 9. bestLength holds a squared length, like length2.
    bool found = false;
    double bestLength = 0.0;
    for (int kappa = -9; kappa <= 9; ++kappa)
        for (int lambda = -9; lambda <= 9; ++lambda) {
            if (kappa == 0 && lambda == 0) continue;
            const Vec3 x = combination(kappa, p, lambda, q);
            const double length2 = dot3(x, x);
            // Combinations that cancel to zero length would otherwise win as the shortest.
            if (length2 < 1e-4) continue;
            // Skips the 361 inner combinations when x is already longer than the best match. Equal
            // lengths must pass, because the later one wins.
            if (found && length2 > bestLength) continue;
            for (int mu = -9; mu <= 9; ++mu)
                for (int nu = -9; nu <= 9; ++nu) {
                    if (mu == 0 && nu == 0) continue;
                    const Vec3 d = difference(x, combination(mu, pr, nu, qr));
                    if (std::fabs(d[0]) > 1e-4 || std::fabs(d[1]) > 1e-4 || std::fabs(d[2]) > 1e-4) continue;
                    if (!accept(x)) continue;
                    if (!found || length2 <= bestLength) {
                        found = true;
                        bestLength = length2;
                        best = x;
                    }
                }
        }
    return found;
}

// The blank before a non-negative number takes the place of a minus sign, so the columns line up.
// The nine blanks after the last index separate it from the sigma that tiltList appends.
std::string indexText(int value, bool last) {
    std::string text = value >= 0 ? " " + std::to_string(value) : std::to_string(value);
    return text + (last ? std::string(9, ' ') : std::string(" "));
}

// Writes to `out` only after both searches have succeeded, so a failure leaves the caller's cell
// as it was.
bool fillCslCell(const DocumentData& doc, const IndexTriple& plane, const Vec3& direction, const Mat3& rotation,
                 CslCell& out) {
    IndexTriple v1{}, v2{};
    double area = 0.0;
    if (!inPlaneVectors(doc, plane[0], plane[1], plane[2], v1, v2, area)) return false;
    const Vec3 p = cartesianOf(doc, v1), q = cartesianOf(doc, v2);
    Vec3 a{}, b{};
    double s = 0.0;
    if (!findCslVectors(doc, p, q, matrixTimesVector(rotation, p), matrixTimesVector(rotation, q), a, b, s))
        return false;
    const Vec3 c = doc.fractionalToCartesian(direction[0], direction[1], direction[2]);
    // Negating a keeps the cell's size but flips the sign of the determinant, which makes A, B, C
    // right-handed.
    if (determinant3({a, b, c}) < 0.0) a = {-a[0], -a[1], -a[2]};
    out.plane = plane;
    out.direction = direction;
    out.rotation = rotation;
    out.cell = {a, b, c};
    const Vec3 fa = doc.cartesianToFractional(a[0], a[1], a[2]);
    const Vec3 fb = doc.cartesianToFractional(b[0], b[1], b[2]);
    for (int r = 0; r < 3; ++r) {
        // The components are whole numbers; adding 0 turns a -0 into 0.
        out.table[r][0] = formatFixed(std::round(fa[r]) + 0.0, 0);
        out.table[r][1] = formatFixed(std::round(fb[r]) + 0.0, 0);
        out.table[r][2] = formatUpperG(direction[r] + 0.0, 6);
    }
    // Volume ratio of the new cell to the document's cell. For a cubic (1 1 1) plane turned by 180
    // degrees, A and B are of the kind [1 0 -1] and [1 -1 0], C is [1 1 1], and the ratio is 3.
    out.sigmaText = formatUpperG(std::fabs(determinant3(out.cell)) / std::fabs(determinant3(doc.cellMatrix)), 6);
    return true;
}

}  // namespace

// An empty symbol is read as a blank and gives 0. The test is case-sensitive and looks at the
// first letter alone, so "Fm-3m" gives 5.
int centringCode(const std::string& symbol) {
    switch (symbol.empty() ? ' ' : symbol[0]) {
        case 'C': return 1;
        case 'B': return 2;
        case 'A': return 3;
        case 'I': return 4;
        case 'F': return 5;
        default: return 0;
    }
}

int documentCentringCode(const DocumentData& doc) {
    const ReferenceData* reference = doc.referenceData();
    if (reference == nullptr) return centringCode(doc.spaceGroupSymbol);
    return centringCode(reference->spaceGroupSymbol(doc.spaceGroup, doc.spaceGroupSetting));
}

// Starts from the normal in lattice coordinates, where the axial ratio enters as rho = a²/c², then
// looks for a multiplier that makes z whole. With a hexagonal cell of c²/a² = 3, the plane (1 0 1)
// gives 2, 1, 0.5; i = 2 turns this into 4 2 1. The plane (0 0 0) succeeds with a zero direction,
// which callers that need an axis must reject.
bool rationalDirection(const DocumentData& doc, int h, int k, int l, Vec3& direction) {
    const double rho = (doc.cellA / doc.cellC) * (doc.cellA / doc.cellC);
    double x = 0, y = 0, z = 0;
    switch (doc.crystalSystem()) {
        case 0: x = h, y = k, z = l; break;
        case 1: x = h, y = k, z = l * rho; break;
        case 2: x = 2 * h + k, y = 2 * k + h, z = 1.5 * l * rho; break;
        default: return false;
    }
    // The sign is set aside because the test below adds 0.3 and truncates, which finds the nearest
    // whole number only for values that are not negative.
    const double s = z < 0.0 ? -1.0 : 1.0;
    z = std::fabs(z);
    for (int i = 1; i <= 99; ++i) {
        if (!(std::fabs(std::trunc(i * z + 0.3) - i * z) < 1e-5)) continue;
        std::array<double, 3> v{i * x, i * y, s * i * z};
        std::array<double, 3> sign{};
        for (int j = 0; j < 3; ++j) {
            sign[j] = v[j] < 0.0 ? -1.0 : 1.0;
            v[j] = std::fabs(v[j]);
        }
        int divisor = 1;
        // Divides out the largest common factor up to 99, with a tolerance because z is a
        // floating-point product.
        for (int j = 99; j >= 2 && divisor == 1; --j) {
            bool all = true;
            for (double m : v) all = all && std::fabs(m - j * std::trunc(m / j + 0.3)) <= 1e-5;
            if (all) divisor = j;
        }
        bool small = true;
        for (int j = 0; j < 3; ++j) {
            v[j] = sign[j] * v[j] / divisor;
            small = small && std::fabs(v[j]) <= 9.1;
        }
        if (small) {
            direction = {v[0], v[1], v[2]};
            return true;
        }
        x = v[0], y = v[1];
        break;
    }
    // A plane (0 0 l) has its normal along c whatever the axial ratio, so it succeeds even when no
    // multiplier was found.
    if (std::fabs(x) < 1e-10 && std::fabs(y) < 1e-10) {
        direction = {0.0, 0.0, s};
        return true;
    }
    return false;
}

// Starts from g = |hu + kv + lw| and halves it, once or twice, as far as the parities and the
// centring allow. For an F lattice, (1 1 2) with [1 1 2] gives g = 6; u + v + w is even and h, k,
// l are not all odd, so the result is r = 3.
int planeSigma(int h, int k, int l, int u, int v, int w, int centring) {
    const int g = std::abs(h * u + k * v + l * w);
    const int r = odd(g) ? g : g / 2;
    const int q = odd(g / 2) ? g / 2 : g / 4;
    switch (centring) {
        case 0: return r;
        case 1: return odd(h + k) ? g : odd(u + v) ? r : odd(w) ? r : q;
        case 2: return odd(h + l) ? g : odd(u + w) ? r : odd(v) ? r : q;
        case 3: return odd(k + l) ? g : odd(v + w) ? r : odd(u) ? r : q;
        case 4: return odd(h + k + l) ? g : (odd(u) && odd(v) && odd(w)) ? q : r;
        case 5: return odd(u + v + w) ? g : (odd(h) && odd(k) && odd(l)) ? q : r;
        default: return g;
    }
}

// Two scans over all index triples from -9 to 9 that satisfy hp + kq + lr = 0. The second needs
// the final V1 to measure angles against, so the scans can't be merged.
bool inPlaneVectors(const DocumentData& doc, int h, int k, int l, IndexTriple& v1, IndexTriple& v2, double& area) {
    v1 = {100, 100, 100};
    double best = 1e7;
    for (int p = -9; p <= 9; ++p)
        for (int q = -9; q <= 9; ++q)
            for (int r = -9; r <= 9; ++r) {
                if ((p == 0 && q == 0 && r == 0) || h * p + k * q + l * r != 0) continue;
                const double length2 = doc.latticeVectorLength2(p, q, r);
                // On equal lengths the triple scanned last is kept, so the loop order decides
                // between equally short vectors.
                if (length2 <= best) {
                    best = length2;
                    v1 = {p, q, r};
                }
            }
    best = 5e7;
    bool found = false;
    for (int p = -9; p <= 9; ++p)
        for (int q = -9; q <= 9; ++q)
            for (int r = -9; r <= 9; ++r) {
                if ((p == 0 && q == 0 && r == 0) || h * p + k * q + l * r != 0) continue;
                const double angle = doc.latticeVectorAngle({p, q, r}, v1);
                // Rejects multiples of V1 in either direction. Written as a negation, the test
                // also rejects an angle that is not a number.
                if (!(angle > 2.0 && angle < 178.0)) continue;
                const double length2 = doc.latticeVectorLength2(p, q, r);
                if (length2 <= best) {
                    best = length2;
                    v2 = {p, q, r};
                    found = true;
                }
            }
    if (found) area = vectorLength(cross3(cartesianOf(doc, v2), cartesianOf(doc, v1)));
    return found;
}

// Normalises the axis and applies the axis-angle formula. Row i of the result is the image of the
// i-th Cartesian unit vector: 90 degrees about z gives m[0] = (0, 1, 0). The direction must not be
// zero, because its length is a divisor.
Mat3 rotationMatrix(const DocumentData& doc, double u, double v, double w, double degrees) {
    Vec3 e = doc.fractionalToCartesian(u, v, w);
    const double length = vectorLength(e);
    for (double& x : e) x /= length;
    const double theta = degrees * PI / 180.0;
    const double co = std::cos(theta), si = std::sin(theta);
    const double ex = e[0], ey = e[1], ez = e[2];
    Mat3 m{};
    m[0] = {ex * ex * (1 - co) + co, ex * ey * (1 - co) + ez * si, ex * ez * (1 - co) - ey * si};
    m[1] = {ex * ey * (1 - co) - ez * si, ey * ey * (1 - co) + co, ey * ez * (1 - co) + ex * si};
    m[2] = {ex * ez * (1 - co) + ey * si, ey * ez * (1 - co) - ex * si, ez * ez * (1 - co) + co};
    return m;
}

bool findCslVectors(const DocumentData& doc, const Vec3& p, const Vec3& q, const Vec3& pr, const Vec3& qr, Vec3& a,
                    Vec3& b, double& area) {
    area = 1e7;
    Vec3 first{};
    if (!shortestCommonVector(p, q, pr, qr, [](const Vec3&) { return true; }, first)) return false;
    const Vec3 reducedFirst = reduceLatticeVector(doc, first);
    // The cross product vanishes for vectors parallel to the first, so the second pass can't
    // return a multiple of it.
    auto independent = [&](const Vec3& x) { return vectorLength(cross3(reducedFirst, x)) >= 1e-4; };
    Vec3 second{};
    if (!shortestCommonVector(p, q, pr, qr, independent, second)) return false;
    area = vectorLength(cross3(reducedFirst, second));
    a = reducedFirst;
    b = reduceLatticeVector(doc, second);
    return true;
}

// Tries the angles given by tan(theta / 2) = (j / m) sqrt(n), where n comes from the axis indices,
// and keeps those whose common cell is small enough. For a cubic (0 0 1) plane n is 1, so m = 3
// and j = 1 give 36.87 degrees and a planar sigma of 5.
std::vector<TwistAngle> enumerateTwistAngles(const DocumentData& doc, int h, int k, int l, int maxPlanarSigma) {
    std::vector<TwistAngle> entries;
    IndexTriple v1{}, v2{};
    double area = 0.0;
    Vec3 d{};
    if (!inPlaneVectors(doc, h, k, l, v1, v2, area) || !rationalDirection(doc, h, k, l, d)) return entries;
    // The zero direction of (0 0 0) is no rotation axis.
    if (d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0) return entries;
    const Vec3 p = cartesianOf(doc, v1), q = cartesianOf(doc, v2);
    const double rho = (doc.cellA / doc.cellC) * (doc.cellA / doc.cellC);
    const double u = d[0], v = d[1], w = d[2];
    double n = 0.0;
    switch (doc.crystalSystem()) {
        case 0: n = u * u + v * v + w * w; break;
        case 1: n = (u * u + v * v) * rho + w * w; break;
        case 2: n = ((u * u - u * v + v * v) * rho + w * w) / 3.0; break;
        default: return entries;
    }
    for (int m = 0; m <= 29; ++m)
        for (int j = 1; j <= 29 && (m == 0 ? j == 1 : j < m); ++j) {
            // When j divides m, the fraction equals an earlier one with j = 1, such as 2/4 and
            // 1/2. Other repeats, such as 4/6 after 2/3, are caught by the comparison of angles
            // below.
            if (m % j == 0 && j != 1) continue;
            // m = 0 stands for the half turn: the tiny divisor makes t so large that theta comes
            // out at practically 180 degrees.
            const double t = m == 0 ? j * std::sqrt(n) / 1e-8 : j * std::sqrt(n) / m;
            const double theta = 2.0 * std::atan(t) * 180.0 / PI;
            const double rounded = leadingNumber(formatFixed(theta, 5));
            bool seen = false;
            for (const TwistAngle& e : entries) seen = seen || std::fabs(e.angle - rounded) < 1e-4;
            if (seen) continue;
            const Mat3 r = rotationMatrix(doc, u, v, w, theta);
            Vec3 a{}, b{};
            double s = 0.0;
            if (findCslVectors(doc, p, q, matrixTimesVector(r, p), matrixTimesVector(r, q), a, b, s) &&
                maxPlanarSigma >= s / area) {
                entries.push_back({theta, s / area});
                // Stops the whole search at the limit, so the angles of larger m are then not
                // tried.
                if (int(entries.size()) == MAX_TWIST_ENTRIES) return entries;
            }
        }
    return entries;
}

std::vector<TiltEntry> tiltList(const DocumentData& doc, int maxSigma) {
    const int centring = documentCentringCode(doc);
    std::vector<TiltEntry> scanned;
    for (int h = -9; h <= 9; ++h)
        for (int k = -9; k <= 9; ++k)
            for (int l = -9; l <= 9; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                // Multiples such as (2 2 0) describe the same plane as (1 1 0). std::gcd works on
                // absolute values, so negative indices are handled too.
                if (std::gcd(std::gcd(h, k), l) > 1) continue;
                Vec3 d{};
                if (!rationalDirection(doc, h, k, l, d)) continue;
                // The direction is whole only within a tolerance, so it is rounded first; a plain
                // cast would turn 2.99999 into 2.
                const int sigma = planeSigma(h, k, l, int(roundHalfAway(d[0])), int(roundHalfAway(d[1])),
                                             int(roundHalfAway(d[2])), centring);
                // Sigma 1 maps the crystal onto itself: no boundary to build.
                if (sigma > maxSigma || sigma <= 1) continue;
                TiltEntry e;
                e.plane = {h, k, l};
                e.sigma = sigma;
                e.text = indexText(h, false) + indexText(k, false) + indexText(l, true) + std::to_string(sigma);
                scanned.push_back(e);
            }
    // Reversing and then sorting stably puts the later scanned plane first among equal sigmas; an
    // unstable sort would lose that order.
    std::reverse(scanned.begin(), scanned.end());
    std::stable_sort(scanned.begin(), scanned.end(),
                     [](const TiltEntry& x, const TiltEntry& y) { return x.sigma < y.sigma; });
    return scanned;
}

BuilderOutcome twistList(const DocumentData& doc, const std::string& planeText, int maxPlanarSigma,
                         std::vector<TwistEntry>& entries) {
    entries.clear();
    IndexTriple hkl{0, 0, 0};
    // Indices that can't be read stay 0. Text without a number thus becomes (0 0 0), which ends in
    // success with an empty list.
    scanInts(planeText, hkl.data(), 3);
    Vec3 d{};
    if (!rationalDirection(doc, hkl[0], hkl[1], hkl[2], d))
        return BuilderOutcome::error("c**2/a**2 ratio is not rational or normal indices are very large.",
                                     "Not rational direction");
    for (const TwistAngle& a : enumerateTwistAngles(doc, hkl[0], hkl[1], hkl[2], maxPlanarSigma)) {
        // Going through six significant digits turns a ratio such as 4.9999999 into 5 before
        // truncation.
        const int sigma = int(std::trunc(leadingNumber(formatUpperG(a.planarSigma, 6))));
        if (sigma == 0) continue;
        // cslCellOfTwistEntry reads the angle back with these four decimals. The rounding is at
        // most 0.00005 degrees and moves the end of a 10 Å vector by about 0.00001 Å, well inside
        // the 1e-4 tolerance of the vector search.
        entries.push_back({a.angle, sigma, formatFixed(a.angle, 4) + std::string(9, ' ') + std::to_string(sigma)});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TwistEntry& x, const TwistEntry& y) { return x.sigma < y.sigma; });
    return BuilderOutcome::success();
}

// Takes the plane from the first three numbers of the list line and ignores the sigma after them.
// The second grain is the first turned by 180 degrees about the plane normal.
bool cslCellOfTiltEntry(const DocumentData& doc, const std::string& entryText, CslCell& cell) {
    IndexTriple plane{0, 0, 0};
    if (scanInts(entryText, plane.data(), 3) < 3) return false;
    Vec3 d{};
    if (!rationalDirection(doc, plane[0], plane[1], plane[2], d)) return false;
    return fillCslCell(doc, plane, d, rotationMatrix(doc, d[0], d[1], d[2], 180.0), cell);
}

bool cslCellOfTwistEntry(const DocumentData& doc, const std::string& planeText, const std::string& entryText,
                         CslCell& cell) {
    IndexTriple plane{0, 0, 0};
    if (scanInts(planeText, plane.data(), 3) < 3) return false;
    double theta = 0.0;
    if (!scanDouble(entryText, theta)) return false;
    Vec3 d{};
    if (!rationalDirection(doc, plane[0], plane[1], plane[2], d)) return false;
    // A zero direction has no length to divide by in rotationMatrix.
    if (d[0] == 0.0 && d[1] == 0.0 && d[2] == 0.0) return false;
    return fillCslCell(doc, plane, d, rotationMatrix(doc, d[0], d[1], d[2], theta), cell);
}

BuilderOutcome checkCslLattice(const DocumentData& doc) {
    // The comparisons are exact, so an angle of 90.0001 is refused.
    const bool cubic = doc.cellA == doc.cellB && doc.cellB == doc.cellC && doc.cellAlpha == 90.0 &&
                       doc.cellBeta == 90.0 && doc.cellGamma == 90.0;
    const bool hexagonal =
        doc.cellA == doc.cellB && doc.cellAlpha == 90.0 && doc.cellBeta == 90.0 && doc.cellGamma == 120.0;
    if (cubic || hexagonal) return BuilderOutcome::success();
    return BuilderOutcome::error("This feature is implemented only for cubic and hexagonal crystal", "Info");
}

std::string directionText(const Vec3& direction) {
    return formatUpperG(direction[0], 6) + " " + formatUpperG(direction[1], 6) + " " + formatUpperG(direction[2], 6);
}

BuilderOutcome checkIndexText(const std::string& label, const std::string& text) {
    std::string_view rest = text;
    IndexTriple t{0, 0, 0};
    bool complete = true;
    for (int& value : t) {
        size_t used = 0;
        complete = complete && scanInt(rest, value, &used);
        if (!complete) break;
        rest.remove_prefix(used);
    }
    // Text left after the third number fails the check, so "1 1 0 2" is refused while trailing
    // blanks are accepted.
    complete = complete && rest.find_first_not_of(" \t\r\n") == std::string_view::npos;
    if (complete) return BuilderOutcome::success();
    return BuilderOutcome::error(label + ": three whole numbers are needed (such as 1 1 0); \"" + text +
                                 "\" is not that.");
}

IndexTriple reducedIndices(const std::string& text) {
    IndexTriple t{0, 0, 0};
    scanInts(text, t.data(), 3);
    // Counting down makes the first hit the largest divisor. Signs survive the division: -2 -4 6
    // becomes -1 -2 3.
    for (int d = 999; d >= 2; --d)
        if (t[0] % d == 0 && t[1] % d == 0 && t[2] % d == 0) {
            for (int& x : t) x /= d;
            break;
        }
    return t;
}

std::string normalTextOfPlane(const DocumentData& doc, const IndexTriple& plane) {
    Vec3 d{};
    if (!rationalDirection(doc, plane[0], plane[1], plane[2], d)) return {};
    return directionText(d);
}

std::string planeTextOfDirection(const DocumentData& doc, const IndexTriple& direction) {
    int h = 0, k = 0, l = 0;
    if (!doc.planeIndicesOfDirection(direction[0], direction[1], direction[2], h, k, l)) return {};
    return formatUpperG(h, 6) + " " + formatUpperG(k, 6) + " " + formatUpperG(l, 6);
}
