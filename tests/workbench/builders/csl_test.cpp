// Coincidence-site-lattice mathematics: normal directions, sigma values, the
// tilt and twist lists and the CSL cells of chosen entries.
#include "builders/csl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "builder_fixture.h"

namespace {

// Checks the mathematics that finds the coincidence cells of rotated crystals, on cubic and
// hexagonal cells with known answers. The path runs from a plane to its whole-number normal, from
// there to lists of tilt planes or twist angles with their sigma, and from the text of one list
// entry to the cell it stands for. The entry text is thus both output and input, so its layout and
// its reading have to agree. The fixture's helpers set edges and angles and then derive the cell
// vectors from them.
class CslTest : public BuilderTest {
protected:
    static void cubicCell(DocumentData& doc, double a, const std::string& symbol = "Pm-3m") {
        doc.cellA = doc.cellB = doc.cellC = a;
        doc.cellAlpha = doc.cellBeta = doc.cellGamma = 90.0;
        doc.cellVectorsFromParameters();
        doc.spaceGroupSymbol = symbol;
    }
    static void hexagonalCell(DocumentData& doc, double a, double c) {
        doc.cellA = doc.cellB = a;
        doc.cellC = c;
        doc.cellAlpha = doc.cellBeta = 90.0;
        doc.cellGamma = 120.0;
        doc.cellVectorsFromParameters();
    }
};

TEST_F(CslTest, RationalNormalDirections) {
    struct Case {
        const char* what;
        int kind;  // 0 cubic, 1 tetragonal (irrational c/a), 2 hexagonal ideal
        IndexTriple plane;
        bool ok;
        Vec3 direction;
    };
    // Cubic normals have the indices of their plane, divided by the common factor: (2 2 0) gives 1
    // 1 0. In the hexagonal cell (1 0 0) gives 2 1 0, because 2a + b is at right angles to b: 2 *
    // (-1/2) + 1 = 0 in units of a squared.
    const std::vector<Case> cases = {
        {"cubic 111", 0, {1, 1, 1}, true, {1, 1, 1}},
        {"cubic common divisor", 0, {2, 2, 0}, true, {1, 1, 0}},
        {"cubic negative", 0, {-1, 2, 0}, true, {-1, 2, 0}},
        {"cubic zero plane", 0, {0, 0, 0}, true, {0, 0, 0}},
        {"hexagonal basal", 2, {0, 0, 1}, true, {0, 0, 1}},
        {"hexagonal prism", 2, {1, 0, 0}, true, {2, 1, 0}},
        {"tetragonal irrational", 1, {1, 0, 1}, false, {}},
        {"tetragonal basal", 1, {0, 0, 1}, true, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        DocumentData doc(&BuilderTest::reference());
        if (c.kind == 0) cubicCell(doc, 4.0);
        if (c.kind == 1) {
            cubicCell(doc, 4.0);
            doc.cellC = 4.0 * std::sqrt(2.0) * 1.1;  // (a/c)^2 irrational
        }
        if (c.kind == 2) hexagonalCell(doc, 3.0, 3.0 * std::sqrt(8.0 / 3.0));
        Vec3 d{};
        EXPECT_EQ(rationalDirection(doc, c.plane[0], c.plane[1], c.plane[2], d), c.ok) << c.what;
        if (c.ok) {
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(d[i], c.direction[i], 1e-9) << c.what;
        }
    }
}

TEST_F(CslTest, MirrorPlaneSigmaByCentring) {
    struct Case {
        IndexTriple plane;
        int centring, sigma;
    };
    // In these rows sigma is the sum of the squared indices, halved when even: (1 1 3) gives 11,
    // (3 1 0) gives 10 / 2 = 5, (1 1 0) gives 2 / 2 = 1.
    for (const Case& c : std::vector<Case>{{{1, 1, 1}, 0, 3},
                                           {{1, 1, 0}, 0, 1},
                                           {{2, 1, 0}, 0, 5},
                                           {{3, 1, 0}, 0, 5},
                                           {{1, 1, 1}, 5, 3},
                                           {{1, 1, 3}, 5, 11},
                                           {{1, 1, 0}, 4, 1},
                                           {{3, 1, 0}, 4, 5},
                                           {{1, 0, 0}, 6, 1}}) {
        const IndexTriple& p = c.plane;
        EXPECT_EQ(planeSigma(p[0], p[1], p[2], p[0], p[1], p[2], c.centring), c.sigma)
            << p[0] << p[1] << p[2] << " centring " << c.centring;
    }
    EXPECT_EQ(centringCode("Fm-3m"), 5);
    EXPECT_EQ(centringCode("Im-3m"), 4);
    EXPECT_EQ(centringCode("C2/m"), 1);
    EXPECT_EQ(centringCode("R-3m"), 0);
    EXPECT_EQ(centringCode(""), 0);
}

TEST_F(CslTest, TiltListOrderAndText) {
    DocumentData doc(&BuilderTest::reference());
    cubicCell(doc, 4.0);
    doc.spaceGroup = 221;
    const std::vector<TiltEntry> list = tiltList(doc, 5);
    ASSERT_FALSE(list.empty());
    // Sigma 1, such as (1 0 0) and (-1 1 0), maps the crystal onto itself:
    // no boundary, so no entry.
    bool has310 = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const TiltEntry& e = list[i];
        EXPECT_LE(e.sigma, 5);
        // Cubic sigma values are odd, so with 1 left out and a limit of 5 the list can hold only 3
        // and 5.
        EXPECT_GT(e.sigma, 1) << e.text;
        if (i > 0) {
            EXPECT_LE(list[i - 1].sigma, e.sigma);
        }
        EXPECT_EQ(std::gcd(std::gcd(e.plane[0], e.plane[1]), e.plane[2]), 1);
        EXPECT_NE(e.plane, (IndexTriple{1, 0, 0}));
        EXPECT_NE(e.plane, (IndexTriple{-1, 1, 0}));
        if (e.plane == IndexTriple{3, 1, 0}) {
            has310 = true;
            EXPECT_EQ(e.sigma, 5);
            // Exact widths matter: this same string is handed to cslCellOfTiltEntry in a later
            // test.
            EXPECT_EQ(e.text, " 3  1  0         5");
        }
    }
    EXPECT_TRUE(has310);
    // Of equal sigma the plane scanned last comes first: (9 ... ) before (-9 ...).
    EXPECT_EQ(list.front().sigma, 3);
    EXPECT_GT(list.front().plane[0], 0);

    const std::vector<TiltEntry> three = tiltList(doc, 3);
    bool has111 = false;
    for (const TiltEntry& e : three)
        if (e.plane == IndexTriple{1, 1, 1}) {
            has111 = true;
            EXPECT_EQ(e.text, " 1  1  1         3");
            EXPECT_EQ(e.text.size(), 18u);
        }
    EXPECT_TRUE(has111);
}

// A 180 degree rotation about [3 1 0] of a cubic lattice leaves one lattice
// point in five on a lattice point: the sigma 5 coincidence lattice.
TEST_F(CslTest, Sigma5TiltCellAndCoincidenceDensity) {
    const double a = 4.0;
    DocumentData doc(&BuilderTest::reference());
    cubicCell(doc, a);
    CslCell cell;
    ASSERT_TRUE(cslCellOfTiltEntry(doc, " 3  1  0         5", cell));
    EXPECT_EQ(cell.plane, (IndexTriple{3, 1, 0}));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(cell.direction[i], (Vec3{3, 1, 0})[i], 1e-12);
    // The third row of the cell is the normal C, at right angles to A and B. The plane cell has
    // area sqrt(10) a*a and [3 1 0] has length sqrt(10) a, hence a volume of 10 cubes of edge a.
    const double volume = determinant3(cell.cell);
    EXPECT_GT(volume, 0.0);  // right-handed
    // A and B span the (310) plane cell of the lattice (a x sqrt(10) a), C is [310].
    EXPECT_NEAR(volume / (a * a * a), 10.0, 1e-9);
    EXPECT_NEAR(dot3(cell.cell[0], cell.cell[2]), 0.0, 1e-9);
    EXPECT_NEAR(dot3(cell.cell[1], cell.cell[2]), 0.0, 1e-9);
    EXPECT_EQ(cell.table[0][2], "3");
    EXPECT_EQ(cell.table[1][2], "1");
    EXPECT_EQ(cell.table[2][2], "0");

    int coincident = 0, total = 0;
    for (int i = -10; i <= 10; ++i)
        for (int j = -10; j <= 10; ++j)
            for (int k = -10; k <= 10; ++k) {
                // A turned point is on the lattice when 3i + j is a multiple of 5, as the rotation
                // takes r to (3i + j) / 5 * (3, 1, 0) - r. In this box that holds for 89 of the
                // 441 pairs i, j, or 0.2018; the tolerance of 0.01 takes up this edge effect.
                Vec3 r = matrixTimesVector(cell.rotation, {double(i), double(j), double(k)});
                bool onLattice = true;
                for (double x : r) onLattice = onLattice && std::fabs(x - std::round(x)) < 1e-9;
                coincident += onLattice;
                ++total;
            }
    EXPECT_NEAR(double(coincident) / total, 1.0 / 5.0, 0.01);
}

TEST_F(CslTest, RotationIsRightHanded) {
    DocumentData doc(&BuilderTest::reference());
    cubicCell(doc, 2.0);
    const Mat3 r = rotationMatrix(doc, 0, 0, 1, 90.0);
    const Vec3 x = matrixTimesVector(r, {1, 0, 0});
    EXPECT_NEAR(x[0], 0.0, 1e-12);
    EXPECT_NEAR(x[1], 1.0, 1e-12);
    EXPECT_NEAR(x[2], 0.0, 1e-12);
}

TEST_F(CslTest, CommonVectorsOfAnUnrotatedPlaneAreItsOwn) {
    DocumentData doc(&BuilderTest::reference());
    cubicCell(doc, 3.0);
    IndexTriple v1{}, v2{};
    double area = 0;
    // The square cell of the (0 0 1) plane has area 3 * 3 = 9, and both vectors lie in the plane,
    // so their third index is 0.
    ASSERT_TRUE(inPlaneVectors(doc, 0, 0, 1, v1, v2, area));
    EXPECT_DOUBLE_EQ(area, 9.0);
    EXPECT_EQ(v1[2], 0);
    EXPECT_EQ(v2[2], 0);
    const Vec3 p = doc.fractionalToCartesian(v1[0], v1[1], v1[2]);
    const Vec3 q = doc.fractionalToCartesian(v2[0], v2[1], v2[2]);
    Vec3 a{}, b{};
    double s = 0;
    // The same pair stands for both crystals, so the common cell is the plane's own: area 9, edges
    // 3.
    ASSERT_TRUE(findCslVectors(doc, p, q, p, q, a, b, s));
    EXPECT_NEAR(s, 9.0, 1e-9);
    EXPECT_NEAR(vectorLength(a), 3.0, 1e-12);
    EXPECT_NEAR(vectorLength(b), 3.0, 1e-12);
    // Of equal lengths the last scanned wins: the largest coefficients.
    EXPECT_GT(dot3(a, p) + dot3(a, q), 0.0);
}

TEST_F(CslTest, TwistAnglesAbout001) {
    DocumentData doc(&BuilderTest::reference());
    cubicCell(doc, 3.0);
    const std::vector<TwistAngle> angles = enumerateTwistAngles(doc, 0, 0, 1, 7);
    ASSERT_FALSE(angles.empty());
    EXPECT_NEAR(angles.front().angle, 180.0, 1e-5);  // tried first (2 atan of a huge number)
    bool sigma5 = false;
    for (size_t i = 0; i < angles.size(); ++i) {
        EXPECT_LE(angles[i].planarSigma, 7.0 + 1e-9);
        // Any two angles differ by at least 1e-4, the last decimal shown in the entry texts.
        for (size_t j = 0; j < i; ++j) EXPECT_GE(std::fabs(angles[i].angle - angles[j].angle), 1e-4);
        // 2 atan(1/2) is 53.13 degrees. With the fourfold axis of this plane it is equivalent to
        // 90 - 53.13 = 36.87, the angle looked for in the text list below; both have sigma 5.
        if (std::fabs(angles[i].angle - 2 * std::atan(0.5) * 180 / std::acos(-1.0)) < 1e-9) {
            sigma5 = true;
            EXPECT_NEAR(angles[i].planarSigma, 5.0, 1e-9);
        }
    }
    EXPECT_TRUE(sigma5);  // 36.87 degrees

    std::vector<TwistEntry> entries;
    ASSERT_TRUE(twistList(doc, "0 0 1", 7, entries).ok());
    ASSERT_FALSE(entries.empty());
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_LE(entries[i - 1].sigma, entries[i].sigma);
    EXPECT_EQ(entries.front().text, "180.0000         1");
    bool found = false;
    for (const TwistEntry& e : entries)
        if (e.text == "36.8699         5") found = true;
    EXPECT_TRUE(found);

    CslCell cell;
    ASSERT_TRUE(cslCellOfTwistEntry(doc, "0 0 1", "36.8699         5", cell));
    EXPECT_EQ(cell.sigmaText, "5");
    // Five times the plane cell of area 9, times the height 3: 5 * 27 = 135. The sign is not
    // checked here.
    EXPECT_NEAR(std::fabs(determinant3(cell.cell)), 5 * 27.0, 1e-6);
}

TEST_F(CslTest, FailuresOfTheTwistSide) {
    DocumentData doc(&BuilderTest::reference());
    cubicCell(doc, 3.0);
    doc.cellC = 3.0 * std::sqrt(2.0) * 1.1;
    // A dummy entry is put in beforehand, so an empty list afterwards shows that a failed call
    // clears it.
    std::vector<TwistEntry> entries{{1, 1, "x"}};
    // With c*c / a*a = 2 * 1.21 = 2.42 the normal of (1 0 1) would be 121 0 50, far from small
    // indices, and the call is refused.
    BuilderOutcome out = twistList(doc, "1 0 1", 7, entries);
    EXPECT_EQ(out.title, "Not rational direction");
    EXPECT_EQ(out.text, "c**2/a**2 ratio is not rational or normal indices are very large.");
    EXPECT_TRUE(entries.empty());

    DocumentData cubic(&BuilderTest::reference());
    cubicCell(cubic, 3.0);
    // (0 0 0) has no rotation axis: no entries instead of every angle.
    EXPECT_TRUE(enumerateTwistAngles(cubic, 0, 0, 0, 50).empty());
    CslCell cell;
    // A recognisable plane set first shows that a failed call leaves the plane of the caller's
    // cell as it was.
    cell.plane = {7, 7, 7};
    EXPECT_FALSE(cslCellOfTwistEntry(cubic, "0 0 0", "90.0000   1", cell));
    EXPECT_EQ(cell.plane, (IndexTriple{7, 7, 7}));
}

TEST_F(CslTest, OnlyCubicAndHexagonalCellsOpenTheBuilder) {
    DocumentData doc(&BuilderTest::reference());
    cubicCell(doc, 3.0);
    EXPECT_TRUE(checkCslLattice(doc).ok());
    hexagonalCell(doc, 3.0, 5.0);
    EXPECT_TRUE(checkCslLattice(doc).ok());
    cubicCell(doc, 3.0);
    // One ten-thousandth of a degree off 90 is already refused, so a cell this close to cubic does
    // not pass as cubic.
    doc.cellAlpha = 90.0001;
    BuilderOutcome out = checkCslLattice(doc);
    EXPECT_EQ(out.title, "Info");
    EXPECT_EQ(out.text, "This feature is implemented only for cubic and hexagonal crystal");
    EXPECT_EQ(directionText({2, 1, 0}), "2 1 0");
}

}  // namespace

namespace {

TEST_F(CslTest, PlaneAndNormalFieldsReduceTheirIndices) {
    EXPECT_EQ(reducedIndices("2 4 6"), (IndexTriple{1, 2, 3}));
    EXPECT_EQ(reducedIndices("-1 1 0"), (IndexTriple{-1, 1, 0}));
    // All zeros have no common factor to divide by and come back unchanged.
    EXPECT_EQ(reducedIndices("0 0 0"), (IndexTriple{0, 0, 0}));
    EXPECT_EQ(reducedIndices("0 0 5"), (IndexTriple{0, 0, 1}));
    EXPECT_EQ(reducedIndices("6"), (IndexTriple{1, 0, 0}));  // missing integers are 0
    DocumentData cubic(&BuilderTest::reference());
    cubicCell(cubic, 3.6);
    EXPECT_EQ(normalTextOfPlane(cubic, {1, 1, 0}), "1 1 0");
    EXPECT_EQ(planeTextOfDirection(cubic, {1, 1, 1}), "1 1 1");
    DocumentData hexagonal(&BuilderTest::reference());
    hexagonalCell(hexagonal, 3.0, 3.0 * std::sqrt(8.0 / 3.0));
    EXPECT_EQ(normalTextOfPlane(hexagonal, {1, 0, 0}), "2 1 0");
    // An irrational c/a gives no direction for (1 0 1).
    hexagonal.cellC = 3.0 * std::acos(-1.0);
    // c / a is now pi, whose square is irrational; the vectors are derived again so that they
    // match the new c.
    hexagonal.cellVectorsFromParameters();
    EXPECT_EQ(normalTextOfPlane(hexagonal, {1, 0, 1}), "");
}

}  // namespace
