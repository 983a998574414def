// Cleaving a crystal into a slab, atoms placed above it, the slab's super
// cell and its surface parameters.
#include "builders/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "builder_fixture.h"

namespace {

class SurfaceTest : public BuilderTest {
protected:
    // A slab of simple cubic layers: `layers` layers of one atom each.
    static void makeSlab(DocumentData& doc, double a, int layers) {
        makeSimpleCubic(doc, a, {1, 1, layers + 1});
        CleaveSession s = openCleave(doc);
        applyMillerIndices(doc, s, "0 0 1");
        setCleaveDepthAngstrom(doc, s, (layers - 0.5) * a, 0.0);
        std::string title = "slab";
        ASSERT_TRUE(cutSlab(doc, s, title).ok());
        ASSERT_EQ(doc.atomCount, layers);
    }

    static std::vector<double> distinctHeights(const DocumentData& doc) {
        std::vector<double> z;
        for (int i = 0; i < doc.atomCount; ++i) {
            bool seen = false;
            for (double h : z) seen = seen || std::fabs(h - doc.atomZ[i]) < 1e-6;
            if (!seen) z.push_back(doc.atomZ[i]);
        }
        std::sort(z.begin(), z.end());
        return z;
    }
};

TEST_F(SurfaceTest, OpeningFindsTheShortestVectorsOfTheDefaultPlane) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 3.0, {3, 3, 3});
    CleaveFields fields;
    CleaveSession s = openCleave(doc, &fields);
    EXPECT_EQ(doc.superCellN1, 1);  // the super cell became the unit cell
    EXPECT_EQ(doc.cellA, 9.0);
    EXPECT_EQ(s.vectorU, (IndexTriple{0, 1, 0}));
    EXPECT_EQ(s.vectorV, (IndexTriple{0, 0, 1}));
    EXPECT_NEAR(doc.surfacePlane.normal[0], 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(s.reach, 6.0);
    EXPECT_DOUBLE_EQ(doc.surfacePlane.depth, 6.0);
    EXPECT_DOUBLE_EQ(s.topIncrement, 0.5);  // one layer of 3 Å in units of 6 Å
    EXPECT_DOUBLE_EQ(fields.lengthU, 9.0);
    EXPECT_DOUBLE_EQ(fields.angle, 90.0);
    EXPECT_DOUBLE_EQ(fields.maxLength, 27.0);
    EXPECT_DOUBLE_EQ(fields.angle1, 89.0);
    EXPECT_DOUBLE_EQ(fields.angle2, 91.0);
}

TEST_F(SurfaceTest, TopSpinnerStepsLayerByLayerAndTurnsAtTheLast) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 3.0, {3, 3, 3});
    CleaveSession s = openCleave(doc);
    double previous = 0.0;
    const double expected[] = {3.0, 6.0, 3.0, 0.0, 3.0};
    const double spinner[] = {0.5, 1.0, 1.5, 1.0, 1.5};
    for (int i = 0; i < 5; ++i) {
        stepCleaveTop(doc, s, spinner[i], previous, 1.0);
        EXPECT_DOUBLE_EQ(doc.surfacePlane.offset, expected[i]) << i;
        EXPECT_DOUBLE_EQ(s.topFraction * s.reach, expected[i]) << i;
    }
}

TEST_F(SurfaceTest, Fcc111SurfaceCell) {
    const double a = 3.61, spacing = a / std::sqrt(3.0);
    DocumentData doc(&BuilderTest::reference());
    makeFcc(doc, a);
    CleaveSession s = openCleave(doc);
    ASSERT_TRUE(applyMillerIndices(doc, s, "1 1 1").ok());
    for (const IndexTriple& t : {s.vectorU, s.vectorV}) EXPECT_EQ(t[0] + t[1] + t[2], 0);
    EXPECT_NEAR(doc.latticeVectorLength2(s.vectorU[0], s.vectorU[1], s.vectorU[2]), 2 * a * a, 1e-9);
    EXPECT_NEAR(doc.latticeVectorLength2(s.vectorV[0], s.vectorV[1], s.vectorV[2]), 2 * a * a, 1e-9);
    setCleaveDepthAngstrom(doc, s, 2.5 * spacing, 0.0);
    std::string title = "Cu";
    ASSERT_TRUE(cutSlab(doc, s, title).ok());
    EXPECT_EQ(title, "Cu___1_1_1");

    // Three close-packed layers of four atoms each in the a*sqrt(2) cell.
    EXPECT_EQ(doc.atomCount, 12);
    EXPECT_EQ(countTag(doc, TAG_SURFACE), 12);
    const std::vector<double> heights = distinctHeights(doc);
    ASSERT_EQ(heights.size(), 3u);
    EXPECT_NEAR(heights[0], 0.0, 1e-9);
    EXPECT_NEAR(heights[1] - heights[0], spacing, 1e-9);
    EXPECT_NEAR(heights[2] - heights[1], spacing, 1e-9);
    EXPECT_NEAR(doc.cellA, a * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(doc.cellB, a * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(std::min(doc.cellGamma, 180.0 - doc.cellGamma), 60.0, 1e-9);
    EXPECT_NEAR(doc.cellC, 2.5 * spacing, 1e-9);
    EXPECT_NEAR(doc.cellAlpha, 90.0, 1e-9);
    EXPECT_NEAR(doc.cellBeta, 90.0, 1e-9);
    // Every atom keeps its twelve-fold neighbour distance inside the layers.
    EXPECT_NEAR(minimumSeparation(doc, false), a / std::sqrt(2.0), 1e-9);
    EXPECT_EQ(doc.twoDimensional, 1);
    EXPECT_EQ(doc.periodicC, 0);
    EXPECT_EQ(doc.surfacePlane.offset, 0.0);
    EXPECT_EQ(doc.superCellN1 * doc.superCellN2 * doc.superCellN3, 1);
    EXPECT_EQ(doc.spaceGroup, 1);
    EXPECT_EQ(doc.cellMatrix[2][0], 0.0);  // c along z
    EXPECT_EQ(doc.cellMatrix[2][1], 0.0);
    EXPECT_EQ(doc.selectedCount, 0);
}

TEST_F(SurfaceTest, FacesOfTheBox) {
    // The new cell is b, c, a of the old one: U = b, V = c, normal along a.
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 10.0);
    const Vec3 atoms[] = {{5, 9.999, 5}, {5, 4, 9.9989}, {9.99999, 2, 2}};
    for (const Vec3& r : atoms) {
        doc.setAtom(uint32_t(doc.atomCount), r[0], r[1], r[2], 1, 0, 0);
        ++doc.atomCount;
    }
    CleaveSession s = openCleave(doc);
    setCleaveDepthAngstrom(doc, s, 10.0, 0.0);
    std::string title = "box";
    ASSERT_TRUE(cutSlab(doc, s, title).ok());
    EXPECT_EQ(title, "box___-1_0_0");
    // The atom at 0.9999 along U goes with its image; 0.99989 along V stays,
    // and 0.999999 along the normal stays (the bound there is 1).
    EXPECT_EQ(doc.atomCount, 3);
}

TEST_F(SurfaceTest, TitlesOfCleavedDocuments) {
    struct Case {
        const char *title, *miller, *expected;
    };
    for (const Case& c : std::vector<Case>{{"X", "1 1 0", "X___1_1_0"},
                                           {"X___1_0_0", "1 1 1", "X___1_1_1"},
                                           {"my doc", " 0 0 1", "my_doc____0_0_1"},
                                           {"a___b___c", "1 0 0", "a___1_0_0"}})
        EXPECT_EQ(cleavedTitle(c.title, c.miller), c.expected) << c.title;
}

TEST_F(SurfaceTest, MillerIndicesWithoutBlanks) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 3.0, {2, 2, 2});
    CleaveSession s = openCleave(doc);
    BuilderOutcome out = applyMillerIndices(doc, s, "110");
    EXPECT_EQ(out.text, "Miller indexes: enter 3 integers");
    // The search went on with (110 0 0): every vector with a zero first index.
    EXPECT_EQ(s.vectorU[0], 0);
    EXPECT_EQ(s.vectorV[0], 0);
    EXPECT_DOUBLE_EQ(s.topFraction, 0.0);
    EXPECT_DOUBLE_EQ(s.depthFraction, 1.0);

    EXPECT_EQ(s.miller, (IndexTriple{110, 0, 0}));
}

// Indices that are all 0 name no plane (every lattice vector would lie in
// it): refused, with the session and its box as they were; the slab is
// named after the plane it was cut from.
TEST_F(SurfaceTest, MillerIndicesThatNameNoPlaneAreRefused) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 3.0, {2, 2, 2});
    CleaveSession s = openCleave(doc);
    ASSERT_TRUE(applyMillerIndices(doc, s, "0 0 1").applied);
    const IndexTriple u = s.vectorU, v = s.vectorV;
    for (const char* zero : {"0 0 0", "0", "-0 +0 0"}) {
        const MillerOutcome out = applyMillerIndices(doc, s, zero);
        EXPECT_FALSE(out.applied) << zero;
        EXPECT_EQ(out.text, "Miller indexes: 0 0 0 is no plane; give at least one index other than 0.") << zero;
        EXPECT_EQ(s.miller, (IndexTriple{0, 0, 1}));
        EXPECT_EQ(s.vectorU, u);
        EXPECT_EQ(s.vectorV, v);
        IndexTriple hkl{7, 7, 7};
        EXPECT_FALSE(readMillerIndices(zero, hkl).ok());
        EXPECT_EQ(hkl, (IndexTriple{7, 7, 7}));
    }
    IndexTriple hkl{};
    EXPECT_TRUE(readMillerIndices(" 1 -1 0", hkl).ok());
    EXPECT_EQ(hkl, (IndexTriple{1, -1, 0}));
    EXPECT_EQ(readMillerIndices("1 1", hkl).text, "Miller indexes: enter 3 integers");
    std::string title = "Cu";
    ASSERT_TRUE(cutSlab(doc, s, title).ok());
    EXPECT_EQ(title, "Cu___0_0_1");
}

TEST_F(SurfaceTest, SurfaceVectorChecks) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 3.0, {2, 2, 2});
    CleaveSession s = openCleave(doc);
    applyMillerIndices(doc, s, "0 0 1");
    const IndexTriple u = s.vectorU, v = s.vectorV;
    struct Case {
        bool isV;
        const char* text;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{{false, "1 0", "Input integer values"},
                                           {false, "1 0 1", "Vector U must be in cleave plane."},
                                           {true, "0 1 1", "Vector V must be in cleave plane."},
                                           {false, "0 0 0", "0 0 0 not allowed."},
                                           {true, "-2 0 0", "Vectors U and V must not be parallel."}}) {
        BuilderOutcome out = applySurfaceVector(doc, s, c.isV, c.text, "0 0 1");
        EXPECT_EQ(out.text, c.error) << c.text;
        EXPECT_EQ(out.title, "Error");
        EXPECT_EQ(s.vectorU, u);
        EXPECT_EQ(s.vectorV, v);
    }
    ASSERT_TRUE(applySurfaceVector(doc, s, true, "1 1 0", "0 0 1").ok());
    EXPECT_EQ(s.vectorV, (IndexTriple{1, 1, 0}));
}

TEST_F(SurfaceTest, GeneratedPairsAreSortedByArea) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 3.0, {2, 2, 2});
    CleaveSession s = openCleave(doc);
    applyMillerIndices(doc, s, "0 0 1");
    ASSERT_TRUE(generateSurfacePairs(doc, s, "9", "89", "91", "0 0 1").ok());
    ASSERT_FALSE(s.pairs.empty());
    for (size_t i = 1; i < s.pairs.size(); ++i) EXPECT_LE(s.pairs[i - 1].area, s.pairs[i].area + 1e-9);
    EXPECT_NEAR(s.pairs[0].area, 36.0, 1e-9);  // the 6 Å square of the unit cell
    for (const SurfacePair& p : s.pairs) {
        EXPECT_NEAR(p.angle, 90.0, 1.0);
        EXPECT_LE(p.lengthU, 9.0 + 1e-9);
        EXPECT_EQ(p.u[2], 0);
        Vec3 cross = cross3(doc.fractionalToCartesian(p.u[0], p.u[1], p.u[2]),
                            doc.fractionalToCartesian(p.v[0], p.v[1], p.v[2]));
        EXPECT_GE(dot3(cross, doc.surfacePlane.normal), 0.0);
    }
    const int row = findNearestPair(s, 6.0, 6.0, 90.0);
    ASSERT_GE(row, 0);
    EXPECT_NEAR(s.pairs[size_t(row)].area, 36.0, 1e-9);
    EXPECT_EQ(tripleText({1, -1, 0}), "1 -1 0");
    EXPECT_FALSE(generateSurfacePairs(doc, s, "9", "89", "91", "0 0").ok());
}

TEST_F(SurfaceTest, QuicksortAndFindOverTheShownRows) {
    CleaveSession s;
    const double areas[] = {5, 3, 9, 3, 1, 7, 3, 2, 8, 1};
    for (double a : areas) {
        SurfacePair p;
        p.area = a;
        p.lengthU = a;
        s.pairs.push_back(p);
    }
    sortPairsByArea(s.pairs);
    for (size_t i = 1; i < s.pairs.size(); ++i) EXPECT_LE(s.pairs[i - 1].area, s.pairs[i].area);
    EXPECT_EQ(findNearestPair(CleaveSession{}, 1, 1, 1), -1);

    // Only the first thousand rows are shown, and Find looks only at those.
    CleaveSession many;
    many.pairs.resize(1500);
    for (size_t i = 0; i < many.pairs.size(); ++i) many.pairs[i].lengthU = double(i);
    EXPECT_EQ(findNearestPair(many, 1200.0, 0.0, 0.0), MAX_SHOWN_PAIRS - 1);
    // Of equal distances the first row wins.
    many.pairs[3].lengthU = many.pairs[4].lengthU = 3.5;
    EXPECT_EQ(findNearestPair(many, 3.5, 0.0, 0.0), 3);
}

TEST_F(SurfaceTest, ADegenerateBoxIsRefused) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 3.0, {2, 2, 2});
    CleaveSession s = openCleave(doc);
    setCleaveDepth(doc, s, 0.0, 0.0);
    std::string title = "t";
    EXPECT_FALSE(cutSlab(doc, s, title).ok());
    EXPECT_EQ(doc.atomCount, 8);
    EXPECT_EQ(doc.twoDimensional, 0);
    EXPECT_EQ(title, "t");
}

TEST_F(SurfaceTest, SurfaceSuperCellStartsFromTheTaggedCell) {
    DocumentData doc(&BuilderTest::reference());
    makeSlab(doc, 3.0, 4);
    const int n = doc.atomCount;
    surfaceSuperCell(doc, 3, 2);
    EXPECT_EQ(doc.atomCount, 6 * n);
    EXPECT_EQ(countTag(doc, TAG_SURFACE), n);
    EXPECT_EQ(doc.superCellN1, 3);
    EXPECT_EQ(doc.superCellN2, 2);
    EXPECT_EQ(doc.boxA, 3.0);
    EXPECT_EQ(doc.cellA, 3.0);  // the cell stays the 1 x 1 cell
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_NEAR(minimumSeparation(doc, false), 3.0, 1e-9);
    surfaceSuperCell(doc, 1, 1);
    EXPECT_EQ(doc.atomCount, n);
    // Counts are kept within 1..100.
    surfaceSuperCell(doc, 0, 101);
    EXPECT_EQ(doc.superCellN1, 1);
    EXPECT_EQ(doc.superCellN2, 100);
}

// A super cell that would lose the slab or pass the atom limit is refused
// before anything changes.
TEST_F(SurfaceTest, SurfaceSuperCellRefusesWhatItCannotMake) {
    DocumentData doc(&BuilderTest::reference());
    makeSlab(doc, 3.0, 4);
    const int n = doc.atomCount;
    for (int i = 0; i < n; ++i) doc.atomTags[i] = 0;
    BuilderOutcome out = surfaceSuperCell(doc, 2, 2);
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(out.title, "Error");
    EXPECT_NE(out.text.find("surface tag"), std::string::npos) << out.text;
    EXPECT_EQ(doc.atomCount, n);
    EXPECT_EQ(doc.typeCount(), 1);
    EXPECT_EQ(doc.superCellN1, 1);

    // 1,001 tagged atoms repeated 100 x 100 pass ten million.
    DocumentData big(&BuilderTest::reference());
    makeSlab(big, 3.0, 1);
    for (int i = 1; i < 1001; ++i) big.setAtom(uint32_t(big.atomCount++), 0, 0, 0.001 * i, 1, 0, TAG_SURFACE);
    out = surfaceSuperCell(big, 100, 100);
    EXPECT_EQ(out.text, "The super cell would hold more than 10000000 atoms: choose fewer repeats along a and b");
    EXPECT_EQ(big.atomCount, 1001);
    EXPECT_EQ(big.superCellN1, 1);
    EXPECT_TRUE(checkSurfaceSuperCell(big, 100, 99).ok());
}

TEST_F(SurfaceTest, SurfaceParameters) {
    DocumentData doc(&BuilderTest::reference());
    doc.cellA = doc.cellB = 4.0;
    doc.cellGamma = 90.0;
    EXPECT_DOUBLE_EQ(surfaceParameters(doc).area, 16.0);
    doc.cellGamma = 120.0;
    EXPECT_NEAR(surfaceParameters(doc).area, 13.8564, 1e-4);
    EXPECT_EQ(surfaceParameters(doc).gamma, 120.0);
}

TEST_F(SurfaceTest, AtomsAddedAboveTheSurface) {
    DocumentData doc(&BuilderTest::reference());
    makeSlab(doc, 3.0, 2);
    int marker = -1;
    EXPECT_EQ(addSurfaceAtom(doc, "Xx", marker).text, "Invalid atomic symbol");
    EXPECT_EQ(doc.atomCount, 2);
    ASSERT_TRUE(addSurfaceAtom(doc, "O", marker).ok());
    ASSERT_TRUE(addSurfaceAtom(doc, "O", marker).ok());
    EXPECT_EQ(marker, 3);
    EXPECT_EQ(doc.atomCount, 4);
    EXPECT_EQ(doc.typeCount(), 2);  // one new type for both atoms
    EXPECT_EQ(doc.typeNames[1], "O");
    EXPECT_NEAR(doc.typeMasses[1], 15.999, 0.01);
    // Both at the centre of the cell at height 0, the last one selected alone.
    EXPECT_DOUBLE_EQ(doc.atomX[2], doc.atomX[3]);
    EXPECT_DOUBLE_EQ(doc.atomX[3], 1.5);
    EXPECT_DOUBLE_EQ(doc.atomZ[3], 0.0);
    EXPECT_EQ(doc.selectedCount, 1);
    EXPECT_EQ(doc.atomSelected[3], 1);
    EXPECT_EQ(doc.atomSelected[2], 0);
    EXPECT_EQ(doc.atomTags[3], TAG_SURFACE);  // a 1 x 1 cell

    // Moving the marker; a marker outside the atoms moves nothing.
    EXPECT_TRUE(moveSurfaceMarker(doc, marker, {0.5, 0.5, 1.0}));
    EXPECT_DOUBLE_EQ(doc.atomZ[3], doc.cellC);
    EXPECT_FALSE(moveSurfaceMarker(doc, 99, {0, 0, 0}));
    EXPECT_FALSE(moveSurfaceMarker(doc, -1, {0, 0, 0}));

    // Typed Å values: U and V within the repeated cell, W only clamped.
    double f = 0;
    EXPECT_EQ(surfaceFractionOfAngstrom(doc, 0, 3.1, f).text, "Vector length exceeds limits");
    EXPECT_TRUE(surfaceFractionOfAngstrom(doc, 1, 1.5, f).ok());
    EXPECT_DOUBLE_EQ(f, 0.5);
    EXPECT_TRUE(surfaceFractionOfAngstrom(doc, 2, 100.0, f).ok());
    EXPECT_DOUBLE_EQ(clampSurfaceSpinner(doc, 2, f), 2.0);
    EXPECT_DOUBLE_EQ(clampSurfaceSpinner(doc, 0, -0.3), 0.0);
    EXPECT_DOUBLE_EQ(surfaceAngstromOfFraction(doc, 1, 0.5), 1.5);

    // On a repeated cell the new atom is not tagged and goes with the next
    // super cell; the tagged one is repeated.
    surfaceSuperCell(doc, 2, 1);
    EXPECT_EQ(doc.atomCount, 8);
    ASSERT_TRUE(addSurfaceAtom(doc, "O", marker).ok());
    EXPECT_EQ(doc.atomTags[marker], 0);
    EXPECT_DOUBLE_EQ(doc.atomX[marker], 3.0);  // centre of the 2 x 1 cell
    surfaceSuperCell(doc, 2, 1);
    EXPECT_EQ(doc.atomCount, 8);
}

TEST_F(SurfaceTest, ANewElementNeedsARoomInTheTypeTable) {
    DocumentData doc(&BuilderTest::reference());
    makeSlab(doc, 3.0, 1);
    const char* symbols[] = {"H", "He", "Li", "Be", "B", "C", "N", "O", "F"};
    int marker = 0;
    for (const char* s : symbols) ASSERT_TRUE(addSurfaceAtom(doc, s, marker).ok()) << s;
    EXPECT_EQ(doc.typeCount(), 10);
    EXPECT_FALSE(addSurfaceAtom(doc, "Ne", marker).ok());
    EXPECT_TRUE(addSurfaceAtom(doc, "H", marker).ok());
}

}  // namespace
