// Re-cutting a crystal to a new cell of integer combinations of its vectors.
#include "builders/lattice_redefinition.h"

#include <gtest/gtest.h>

#include <cmath>

#include "builder_fixture.h"

namespace {

// Checks the lattice redefinition without any window: latticePreview computes the new cell and
// leaves the document alone, redefineLatticeCommand cuts the atoms to it. The rows of the
// coefficients are the new vectors, written in the vectors of the present super cell. Their
// determinant is the volume ratio and so also the factor on the atom count. Along with counts, the
// tests compare density and smallest atom distance, which a correct cut must keep; lost atoms
// change the first and doubled ones both.
class LatticeRedefinitionTest : public BuilderTest {};

const LatticeCoefficients IDENTITY{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

TEST_F(LatticeRedefinitionTest, IdentityMakesTheSuperCellTheUnitCell) {
    DocumentData doc(&BuilderTest::reference());
    makeFcc(doc, 3.61, {2, 1, 1});
    LatticePreview p = latticePreview(doc, IDENTITY);
    // The lengths come from the super cell, 2 x 3.61, and not from the 3.61 Å unit cell.
    EXPECT_NEAR(p.lengths[0], 7.22, 1e-12);
    EXPECT_NEAR(p.volume / superCellVolume(doc), 1.0, 1e-12);
    ASSERT_TRUE(redefineLatticeCommand(doc, IDENTITY).ok());
    EXPECT_EQ(doc.spaceGroup, 1);
    EXPECT_EQ(doc.superCellN1, 1);
    // 2 x 4 atoms: the identity changes the description and keeps the atoms.
    EXPECT_EQ(doc.atomCount, 8);
    EXPECT_NEAR(doc.cellA, 7.22, 1e-12);
}

TEST_F(LatticeRedefinitionTest, RotatedSquareDoublesTheCell) {
    DocumentData doc(&BuilderTest::reference());
    const double a = 3.0;
    makeSimpleCubic(doc, a);
    // The determinant is 1 x 1 - 1 x (-1) = 2, so the one atom becomes two.
    const LatticeCoefficients m{{{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}}};
    LatticePreview p = latticePreview(doc, m);
    EXPECT_NEAR(p.lengths[0], std::sqrt(2.0) * a, 1e-12);
    EXPECT_NEAR(p.lengths[1], std::sqrt(2.0) * a, 1e-12);
    EXPECT_NEAR(p.lengths[2], a, 1e-12);
    for (double angle : p.angles) EXPECT_NEAR(angle, 90.0, 1e-9);
    EXPECT_NEAR(p.volume / superCellVolume(doc), 2.0, 1e-12);
    ASSERT_TRUE(redefineLatticeCommand(doc, m).ok());
    EXPECT_EQ(doc.atomCount, 2);
    // Had an atom been taken twice or put in the wrong place, the smallest distance would fall
    // below a.
    EXPECT_NEAR(minimumSeparation(doc), a, 1e-9);
}

TEST_F(LatticeRedefinitionTest, RefusedSetsLeaveTheUnitCell) {
    struct Case {
        LatticeCoefficients m;
        const char* title;
        const char* text;
    };
    // A swap of two vectors gives the determinant -1. In the last set no two rows are parallel,
    // but the third is the sum of the others, so comparing pairs of vectors would not find it.
    const std::vector<Case> cases = {
        {{{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, "Invalid vectors set",
         "Change the sign one of new vectors to satisfy right-handed coordinate system."},
        {{{{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, "Coplanar vectors", "Some vectors are coplanar."},
        {{{{1, 1, 0}, {0, 1, 1}, {1, 2, 1}}}, "Coplanar vectors", "Some vectors are coplanar."},
    };
    for (const Case& c : cases) {
        DocumentData doc(&BuilderTest::reference());
        makeFcc(doc, 3.61, {1, 2, 1});
        BuilderOutcome out = redefineLatticeCommand(doc, c.m);
        EXPECT_EQ(out.title, c.title);
        EXPECT_EQ(out.text, c.text);
        // Even a refused set leaves the super cell folded: space group 1, repeat 1 and b = 2 x
        // 3.61, with all 8 atoms kept.
        EXPECT_EQ(doc.spaceGroup, 1);
        EXPECT_EQ(doc.superCellN2, 1);
        EXPECT_NEAR(doc.cellB, 7.22, 1e-12);
        EXPECT_EQ(doc.atomCount, 8);
    }
}

// The density and the number of atoms per volume are properties of the
// crystal, not of the cell chosen for it.
TEST_F(LatticeRedefinitionTest, FccPrimitiveAndConventionalCellsAgree) {
    const double a = 3.61;
    DocumentData primitive(&BuilderTest::reference());
    CrystalDescription c = cubicCrystal(1, 0, {{"Cu", "0", "0", "0"}});
    const double edge = a / std::sqrt(2.0);
    // The fcc primitive cell has edges of a/√2, about 2.5527 Å, at 60 degrees. std::to_string
    // keeps six decimals, so the lengths below are compared within 1e-5 and no closer.
    c.parameters = {std::to_string(edge), std::to_string(edge), std::to_string(edge), "60", "60", "60"};
    applyOrFail(primitive, c);
    const double primitiveDensity = structureDensity(primitive);
    const double nearest = minimumSeparation(primitive);
    EXPECT_NEAR(nearest, edge, 1e-5);

    // The determinant is 4: one atom in the primitive cell becomes the four of the cube.
    const LatticeCoefficients toConventional{{{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}};
    EXPECT_NEAR(latticePreview(primitive, toConventional).volume / superCellVolume(primitive), 4.0, 1e-9);
    ASSERT_TRUE(redefineLatticeCommand(primitive, toConventional).ok());
    EXPECT_EQ(primitive.atomCount, 4);
    for (double l : {primitive.cellA, primitive.cellB, primitive.cellC}) EXPECT_NEAR(l, a, 1e-5);
    for (double g : {primitive.cellAlpha, primitive.cellBeta, primitive.cellGamma}) EXPECT_NEAR(g, 90.0, 1e-4);
    // The tolerance is scaled by the density, so the check does not depend on its unit.
    EXPECT_NEAR(structureDensity(primitive), primitiveDensity, 1e-9 * primitiveDensity);
    EXPECT_NEAR(minimumSeparation(primitive), nearest, 1e-6);
    // Standard orientation: c along z, b in the y-z plane.
    EXPECT_EQ(primitive.cellMatrix[2][0], 0.0);
    // These entries must be exactly 0, not nearly so: the cell is built anew in the standard
    // orientation, and rounding from a rotation would show here.
    EXPECT_EQ(primitive.cellMatrix[2][1], 0.0);
    EXPECT_EQ(primitive.cellMatrix[1][0], 0.0);

    // And back from the conventional cube to a larger non-cubic cell.
    DocumentData conventional(&BuilderTest::reference());
    makeFcc(conventional, a);
    const double density = structureDensity(conventional);
    // The determinant is 2, so the 4 atoms of the cube become 8.
    const LatticeCoefficients skew{{{1, 1, 0}, {0, 1, 1}, {1, 0, 1}}};
    ASSERT_TRUE(redefineLatticeCommand(conventional, skew).ok());
    EXPECT_EQ(conventional.atomCount, 8);
    EXPECT_NEAR(structureDensity(conventional), density, 1e-9 * density);
    EXPECT_NEAR(minimumSeparation(conventional), a / std::sqrt(2.0), 1e-9);
}

TEST_F(LatticeRedefinitionTest, AtomOnAFarFaceIsDroppedForItsImage) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 4.0);
    // A second atom exactly on the far face of the cell along a.
    doc.setAtom(1, 4.0, 2.0, 2.0, 1, 0, 0);
    // setAtom does not stand for the count here; it is raised by hand so that the second atom
    // takes part.
    doc.atomCount = 2;
    ASSERT_TRUE(redefineLatticeCommand(doc, IDENTITY).ok());
    // The far face is the near face of the next cell. Keeping the atom at u = 1 as well as its
    // image at u = 0 would give 3 atoms.
    ASSERT_EQ(doc.atomCount, 2);  // the face atom's image at u = 0 stays
    bool imageAtZero = false;
    for (int i = 0; i < doc.atomCount; ++i) imageAtZero |= std::fabs(doc.atomX[i]) < 1e-9 && std::fabs(doc.atomY[i] - 2.0) < 1e-9;
    EXPECT_TRUE(imageAtZero);
}

// A new cell past the atom limit is refused before the document changes.
TEST_F(LatticeRedefinitionTest, ACellPastTheAtomLimitIsRefusedUntouched) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 3.0, {10, 10, 13});
    ASSERT_EQ(doc.atomCount, 1300);
    // This set is left-handed too, with the determinant -8,000. The atom limit is tested first and
    // on the size alone, so both sets give the same message.
    const LatticeCoefficients big{{{20, 0, 0}, {0, 20, 0}, {0, 0, -20}}};
    const LatticeCoefficients flipped{{{20, 0, 0}, {0, 20, 0}, {0, 0, 20}}};
    for (const LatticeCoefficients& m : {big, flipped}) {
        const BuilderOutcome out = redefineLatticeCommand(doc, m);
        EXPECT_EQ(out.text, "The new cell would hold more than 10000000 atoms: choose smaller coefficients");
        EXPECT_EQ(doc.atomCount, 1300);
        // The repeats and the 3 Å edge are untouched, unlike after a refused vector set, where the
        // super cell is folded first.
        EXPECT_EQ(doc.superCellN3, 13);
        EXPECT_NEAR(doc.cellC, 3.0, 1e-12);
    }
}

// A long, skewed cell of the same volume takes only the atoms it holds.
TEST_F(LatticeRedefinitionTest, ASkewedCellOfLargeCoefficientsKeepsTheAtomCount) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 3.0, {10, 10, 10});
    const double density = structureDensity(doc);
    // The determinant is 20 x 1 - 19 x 1 = 1, so the count has to stay at 1,000 although the new a
    // reaches across many old cells.
    const LatticeCoefficients skew{{{20, 19, 0}, {1, 1, 0}, {0, 0, 1}}};
    ASSERT_TRUE(redefineLatticeCommand(doc, skew).ok());
    EXPECT_EQ(doc.atomCount, 1000);
    EXPECT_NEAR(structureDensity(doc), density, 1e-9 * density);
    // Atoms gathered from distant cells must still land on lattice sites and not on each other.
    EXPECT_NEAR(minimumSeparation(doc), 3.0, 1e-6);
}

TEST_F(LatticeRedefinitionTest, BondsAreRebuiltWhenThereWereSome) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 2.4);  // Cu bond radius 1.32: neighbours at 2.4 Å bond
    // A placeholder bond from atom 0 to itself. It just tells the command that the document had
    // bonds.
    doc.bondFirst.setAtGrow(0, 0);
    doc.bondSecond.setAtGrow(0, 0);
    doc.bondCount = 1;
    ASSERT_TRUE(redefineLatticeCommand(doc, {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}).ok());
    ASSERT_EQ(doc.atomCount, 2);
    // Doubling a puts two atoms 2.4 Å apart, less than 1.32 + 1.32 = 2.64. That pair is the one
    // bond; images across the cell faces add none.
    ASSERT_EQ(doc.bondCount, 1);
    // Two different ends show that the placeholder was replaced and not carried over.
    EXPECT_NE(doc.bondFirst[0], doc.bondSecond[0]);
}

}  // namespace

namespace {

TEST_F(LatticeRedefinitionTest, ARowOfZerosPreviewsNoAngleRatherThanNaN) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 3.0);
    // The first new vector is zero. Dividing by its length would give NaN, so the two angles that
    // involve it are reported as 0.
    const LatticePreview p = latticePreview(doc, {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    EXPECT_EQ(p.lengths[0], 0.0);
    EXPECT_EQ(p.angles[1], 0.0);
    EXPECT_EQ(p.angles[2], 0.0);
    // The angle between the second and third vectors does not involve the zero row and keeps its
    // true value.
    EXPECT_NEAR(p.angles[0], 90.0, 1e-12);
    EXPECT_EQ(p.volume, 0.0);
}

}  // namespace
