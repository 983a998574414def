/*
 * Checks the cell geometry of DocumentData and its free matrix helpers against values that can be
 * worked out by hand. Most tests load six cell parameters through setCell, which also rebuilds the
 * cell vectors, then call one query and compare. Cell vectors are the rows of cellMatrix, and
 * angles are in degrees. Exact comparisons mark results that must carry no rounding residue; the
 * tolerances elsewhere allow for trigonometry.
 */
#include "document/lattice.h"

#include <gtest/gtest.h>

#include <cmath>

#include "document/document_data.h"

namespace {

// The rebuild comes last because it reads the six fields; without it cellMatrix would still hold
// the previous cell, or the identity of a fresh document.
void setCell(DocumentData& d, double a, double b, double c, double alpha, double beta, double gamma) {
    d.cellA = a;
    d.cellB = b;
    d.cellC = c;
    d.cellAlpha = alpha;
    d.cellBeta = beta;
    d.cellGamma = gamma;
    d.cellVectorsFromParameters();
}

}  // namespace

TEST(Lattice, CellVectorsFollowTheOrientationConvention) {
    DocumentData d;
    Mat3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    EXPECT_EQ(d.cellMatrix, identity);

    setCell(d, 3, 3, 5, 90, 90, 120);
    // b lies along y and c along z, so a carries the 120 degrees: x = 3 sin 120 = 2.598 and y = 3
    // cos 120 = -1.5.
    EXPECT_NEAR(d.cellMatrix[0][0], 2.598076211353316, 1e-12);
    EXPECT_NEAR(d.cellMatrix[0][1], -1.5, 1e-12);
    EXPECT_EQ(d.cellMatrix[0][2], 0.0);  // cut to exactly zero
    EXPECT_EQ(d.cellMatrix[1], (Vec3{0, 3, 0}));
    EXPECT_EQ(d.cellMatrix[2], (Vec3{0, 0, 5}));

    // alpha = 90 exactly: b has no z component at all.
    setCell(d, 2, 7, 3, 90, 100, 90);
    EXPECT_EQ(d.cellMatrix[1][2], 0.0);
    EXPECT_EQ(d.cellMatrix[1][1], 7.0);
}

// Angles make a cell only when its volume is not zero: each below the sum
// of the other two, all three below 360 degrees together.
TEST(Lattice, AnglesMakeACellOnlyWithAVolume) {
    struct Case {
        double alpha, beta, gamma;
        bool cell;
    };
    // The rejected rows include the exact limits: 60 + 60 = 120 and 120 + 120 + 120 = 360 are
    // flat. The last row is nearly flat but valid: its squared volume is sin² 179.9, about 3e-6,
    // so a coarse zero threshold would wrongly refuse it.
    const Case cases[] = {{90, 90, 90, true},    {60, 60, 60, true},    {100, 110, 120, true},
                          {60, 60, 150, false},  {60, 60, 120, false},  {90, 90, 180, false},
                          {120, 120, 120, false}, {170, 170, 20, false}, {179.9, 90, 90, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(cellAnglesMakeCell(c.alpha, c.beta, c.gamma), c.cell) << c.alpha << " " << c.beta << " " << c.gamma;
        // The squared volume of the unit cell: the cube's is 1.
        const Mat3 m = cellVectorsFrom(1, 1, 1, c.alpha, c.beta, c.gamma);
        // Only valid cells are compared, since impossible angles can make the squared volume
        // negative: 60, 60, 150 gives about -0.68, whose root is NaN.
        if (c.cell) EXPECT_NEAR(determinant3(m), std::sqrt(unitEdgeVolumeSquared(c.alpha, c.beta, c.gamma)), 1e-5);
    }
}

TEST(Lattice, FractionalCartesianRoundTripOfTriclinicCell) {
    DocumentData d;
    setCell(d, 4.1, 5.3, 6.7, 77.0, 83.5, 101.25);
    // Negative coordinates and ones above 1 must come back unchanged, so neither conversion may
    // wrap an atom into the cell.
    for (Vec3 f : {Vec3{0.1, 0.2, 0.3}, Vec3{-1.25, 3.5, 0.999}, Vec3{7, -2, 0.5}}) {
        Vec3 r = d.fractionalToCartesian(f[0], f[1], f[2]);
        Vec3 back = d.cartesianToFractional(r[0], r[1], r[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], f[i], 1e-12);
    }
    // The cell vectors keep their lengths and angles.
    EXPECT_NEAR(vectorLength(d.cellMatrix[0]), 4.1, 1e-12);
    EXPECT_NEAR(vectorLength(d.cellMatrix[1]), 5.3, 1e-12);
    double gamma = std::acos(dot3(d.cellMatrix[0], d.cellMatrix[1]) / (4.1 * 5.3)) * 180 / std::acos(-1.0);
    EXPECT_NEAR(gamma, 101.25, 1e-9);
}

TEST(Lattice, ParametersFromVectorsUseStoredLengths) {
    DocumentData d;
    setCell(d, 3, 4, 5, 70, 80, 95);
    // Cleared so that the angles checked below can come only from the vectors.
    d.cellAlpha = d.cellBeta = d.cellGamma = 0;
    d.cellParametersFromVectors();
    EXPECT_NEAR(d.cellAlpha, 70, 1e-9);
    EXPECT_NEAR(d.cellBeta, 80, 1e-9);
    EXPECT_NEAR(d.cellGamma, 95, 1e-9);
    EXPECT_EQ(d.cellA, 3.0);

    // Vectors twice as long: the lengths stay; angles from the stored lengths
    // never become NaN even when the quotient leaves [-1, 1].
    for (Vec3& row : d.cellMatrix)
        for (double& x : row) x *= 2;
    // Each dot product is now four times as large while the stored lengths are not, so the cosine
    // for alpha becomes 4 cos 70 = 1.37, outside the domain of acos.
    d.cellParametersFromVectors();
    EXPECT_EQ(d.cellA, 3.0);
    EXPECT_FALSE(std::isnan(d.cellAlpha));
}

TEST(Lattice, MatrixHelpers) {
    Mat3 a{{{1, 2, 0}, {0, 1, 3}, {4, 0, 1}}};
    Mat3 b{{{2, 0, 1}, {1, 1, 0}, {0, 3, 1}}};
    EXPECT_DOUBLE_EQ(determinant3(a), 25.0);
    Mat3 inv = invert3(a);
    // The second argument is the left factor. An inverse commutes with its matrix, so this product
    // cannot reveal a swapped order; the b x a check below can, with 6 at [0][0] where a x b would
    // give 4.
    Mat3 product = matrixProduct3(inv, a);  // a x inv
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-14);
    Mat3 ba = matrixProduct3(a, b);  // b x a
    EXPECT_DOUBLE_EQ(ba[0][0], 2 * 1 + 0 * 0 + 1 * 4);
    EXPECT_DOUBLE_EQ(ba[2][1], 0 * 2 + 3 * 1 + 1 * 0);
    // Gives the column sums of a, 5, 3, 4; a column vector on the right would give the row sums 3,
    // 4, 5.
    Vec3 v = matrixTimesVector(a, {1, 1, 1});  // row vector times a
    EXPECT_EQ(v, (Vec3{5, 3, 4}));
    EXPECT_EQ(transpose3(a)[0][2], 4.0);

    DocumentData d;
    setCell(d, 2, 3, 4, 90, 90, 90);
    Mat3 scaled = d.cellTimesMatrix({{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    EXPECT_EQ(scaled[0], (Vec3{4, 0, 0}));
    EXPECT_EQ(scaled[1], (Vec3{0, 3, 0}));
    Mat3 g = d.metricTensor();
    // Entry [i][j] is the dot product of cell vectors i and j, so b with itself gives 3² = 9.
    EXPECT_DOUBLE_EQ(g[1][1], 9.0);
    EXPECT_DOUBLE_EQ(g[0][1], 0.0);
}

TEST(Lattice, MinimumImageFoldsToTheNearestImage) {
    DocumentData d;
    setCell(d, 10, 10, 10, 90, 90, 90);
    double x = 7, y = -6, z = 4.9;
    // Folds in place: 7 - 10 = -3 and -6 + 10 = 4, while 4.9 stays because it is under half the
    // edge.
    d.minimumImage(x, y, z);
    EXPECT_NEAR(x, -3, 1e-12);
    EXPECT_NEAR(y, 4, 1e-12);
    EXPECT_NEAR(z, 4.9, 1e-12);
    d.nonPeriodic = 1;
    x = 7;
    d.minimumImage(x, y, z);
    EXPECT_EQ(x, 7);
}

TEST(Lattice, CrystalSystemUsesExactComparisons) {
    struct Case {
        double a, b, c, alpha, beta, gamma;
        int expected;
    };
    // Equal lengths with angles that are not all 90 give 3, even when the angles differ among
    // themselves. Codes 1 and 2 need a equal to b: the last row has a equal to c instead and falls
    // to 6.
    const Case cases[] = {
        {3, 3, 3, 90, 90, 90, 0},          {3, 3, 5, 90, 90, 90, 1},
        {3, 3, 5, 90, 90, 120, 2},         {3, 3, 5, 90, 90, 119.9999, 6},
        {3, 3, 3, 80, 90, 90, 3},          {3, 4, 5, 90, 90, 90, 4},
        {3, 4, 5, 90, 100, 90, 5},         {3, 4, 5, 80, 90, 90, 6},
        {3, 3, 3, 90.0000001, 90, 90, 3},  {3, 4, 3, 90, 90, 90, 6},
    };
    DocumentData d;
    for (const Case& c : cases) {
        setCell(d, c.a, c.b, c.c, c.alpha, c.beta, c.gamma);
        EXPECT_EQ(d.crystalSystem(), c.expected) << c.a << " " << c.b << " " << c.c << " " << c.alpha << " "
                                                 << c.beta << " " << c.gamma;
    }
}

TEST(Lattice, PlaneIndicesOfDirection) {
    DocumentData d;
    int h = 0, k = 0, l = 0;
    setCell(d, 1, 1, 1, 90, 90, 90);
    // Common factors are divided out, so 2 2 0 becomes 1 1 0; the sign is kept, as 0 0 -3 below
    // shows.
    ASSERT_TRUE(d.planeIndicesOfDirection(2, 2, 0, h, k, l));
    EXPECT_EQ(h, 1);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(l, 0);
    setCell(d, 4.05, 4.05, 4.05, 90, 90, 90);
    ASSERT_TRUE(d.planeIndicesOfDirection(-1, 2, 0, h, k, l));
    EXPECT_EQ(h, -1);
    EXPECT_EQ(k, 2);
    EXPECT_EQ(l, 0);
    // 10 1 0 has no common factor to bring it down to small indices and is refused, as is the zero
    // direction.
    EXPECT_FALSE(d.planeIndicesOfDirection(10, 1, 0, h, k, l));
    EXPECT_FALSE(d.planeIndicesOfDirection(0, 0, 0, h, k, l));
    ASSERT_TRUE(d.planeIndicesOfDirection(0, 0, -3, h, k, l));
    EXPECT_EQ(l, -1);

    // Whatever the lattice constant: 3.61^2 is no fraction of small numbers.
    setCell(d, 3.61, 3.61, 3.61, 90, 90, 90);
    ASSERT_TRUE(d.planeIndicesOfDirection(1, 1, 0, h, k, l));
    EXPECT_EQ(h, 1);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(l, 0);
    ASSERT_TRUE(d.planeIndicesOfDirection(-2, 4, 6, h, k, l));
    EXPECT_EQ(h, -1);
    EXPECT_EQ(k, 2);
    EXPECT_EQ(l, 3);

    // Hexagonal: the direction [1 0 0] is normal to the plane (2 -1 0).
    setCell(d, 3, 3, 5, 90, 90, 120);
    // The indices are proportional to the dot products of the direction with a, b and c: 9, -4.5
    // and 0, which reduce to 2 -1 0.
    ASSERT_TRUE(d.planeIndicesOfDirection(1, 0, 0, h, k, l));
    EXPECT_EQ(h, 2);
    EXPECT_EQ(k, -1);
    EXPECT_EQ(l, 0);
}

TEST(Lattice, ShortestVectorsInPlane) {
    DocumentData d;
    setCell(d, 1, 1, 1, 90, 90, 90);
    // v starts with values that cannot be the answer, so a result left unwritten would show.
    std::array<int, 3> u{}, v{7, 7, 7};
    d.shortestVectorsInPlane(0, 0, 1, u, v);
    // Among the four shortest in-plane vectors the last in loop order wins.
    EXPECT_EQ(u, (std::array<int, 3>{1, 0, 0}));
    EXPECT_EQ(v, (std::array<int, 3>{0, 1, 0}));
    EXPECT_NEAR(d.latticeVectorAngle(u, v), 90.0, 1e-12);
    EXPECT_DOUBLE_EQ(d.latticeVectorLength2(1, 1, 1), 3.0);
}

TEST(Lattice, SurfaceVectorPairsAndPlaneDistances) {
    DocumentData d;
    setCell(d, 1, 1, 1, 90, 90, 90);
    d.surfacePlane.normal = {0, 0, 1};
    std::vector<DocumentData::IndexTriple> first, second;
    // A clockwise pair is dropped, not swapped. For the first pair kept, (-1, 0, 0) x (0, -1, 0)
    // points along +z, the same way as the normal.
    int n = d.findSurfaceVectorPairs(0, 0, 1, 1.0, 80, 100, first, second);
    // Four unit vectors lie in the plane; of their four right-angled pairs only
    // the two turning counter-clockwise about the normal are kept.
    ASSERT_EQ(n, 2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (DocumentData::IndexTriple{-1, 0, 0}));
    EXPECT_EQ(second[0], (DocumentData::IndexTriple{0, -1, 0}));
    for (int i = 0; i < n; ++i) {
        Vec3 a = d.fractionalToCartesian(first[i][0], first[i][1], first[i][2]);
        Vec3 b = d.fractionalToCartesian(second[i][0], second[i][1], second[i][2]);
        EXPECT_GE(cross3(a, b)[2], 0.0);
    }

    // With no atoms the maximum is 0.
    EXPECT_EQ(d.maxPlaneDistance(), 0.0);
    d.surfacePlane.offset = 1.0;
    d.setAtom(0, 0, 0, 3.0, 1, 0, 0);
    d.setAtom(1, 0, 0, 1.5, 1, 0, 0);
    d.atomCount = 2;
    // Distance is the height along the normal less the offset: 3.0 - 1.0 = 2.0 and 1.5 - 1.0 =
    // 0.5.
    EXPECT_DOUBLE_EQ(d.maxPlaneDistance(), 2.0);
    EXPECT_DOUBLE_EQ(d.minPlaneDistance(false), 0.5);
    // True asks for the side below the plane. No atom is there yet, so the huge start value comes
    // back, and a caller must treat it as nothing found.
    EXPECT_EQ(d.minPlaneDistance(true), 1e15);
    d.setAtom(2, 0, 0, 0.25, 1, 0, 0);
    d.setAtom(3, 0, 0, 0.75, 1, 0, 0);
    d.atomCount = 4;
    // The atoms below lie at -0.75 and -0.25; the one nearest the plane wins, with its sign kept.
    EXPECT_DOUBLE_EQ(d.minPlaneDistance(true), -0.25);
    EXPECT_DOUBLE_EQ(d.planeDistance(2), -0.75);
}

TEST(Lattice, VolumesAndShockVelocity) {
    DocumentData d;
    setCell(d, 3, 3, 5, 90, 90, 120);
    d.superCellN1 = 2;
    d.superCellN2 = 1;
    d.superCellN3 = 3;
    // Six cells of volume a²c sin 120 = 45 √0.75 each.
    EXPECT_NEAR(d.supercellVolume(), 6.0 * 45.0 * std::sqrt(0.75), 1e-9);
    EXPECT_NEAR(d.supercellVolume(), 6.0 * std::fabs(determinant3(d.cellMatrix)), 1e-9);

    setCell(d, 2, 2, 2, 90, 90, 90);
    d.shockWaves[0].velocity = 5;
    d.shockWaves[0].direction = {1, 1, 0};
    // The direction is scaled to length 1 before the speed is applied, so neither its own length
    // √2 nor the cell edge 2 enters the result.
    Vec3 v = d.shockVelocityVector(0);
    EXPECT_NEAR(v[0], 5 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(v[1], 5 / std::sqrt(2.0), 1e-12);
    EXPECT_EQ(v[2], 0.0);

    double values[] = {3, -1, 7, 2};
    double lo = 0, hi = 0;
    minMax(values, 4, lo, hi);
    EXPECT_EQ(lo, -1);
    EXPECT_EQ(hi, 7);
}
