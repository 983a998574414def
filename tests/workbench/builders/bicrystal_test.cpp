// The bicrystal interface of two documents: common cell and mismatch,
// stacking with the vacuum gap, turning or mirroring a slab, and the shift
// of one crystal.
#include "builders/bicrystal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "builder_fixture.h"

namespace {

// Builds two small crystals in memory and checks how they are joined into one bicrystal, and how
// one half is shifted afterwards. The in-plane cell is taken from both sources; crystal 2 lies at
// the bottom of the target, the gap follows, and crystal 1 sits on top, although its atoms come
// first in the lists. The grain tags written during stacking are what the shift uses to tell the
// halves apart. The fixture's helpers fill a cell and read atoms back as fractions.
class BicrystalTest : public BuilderTest {
protected:
    // An orthogonal cell a x b x c with atoms at the fractional positions.
    static void makeCrystal(DocumentData& doc, double a, double b, double c, std::vector<Vec3> fractions,
                            const std::string& element = "Cu", double gamma = 90.0) {
        doc.cellA = a;
        doc.cellB = b;
        doc.cellC = c;
        doc.cellGamma = gamma;
        doc.cellVectorsFromParameters();
        doc.typeNames[0] = element;
        doc.typeColors[0] = makeColor(1, 2, 3);
        doc.typeRadii[0] = 0.7;
        // A mass of 12.5 fits neither Cu nor O, so a test can tell a mass copied from the source
        // from one looked up in the periodic table.
        doc.typeMasses[0] = 12.5;
        doc.numTypes = 1;
        for (const Vec3& f : fractions) {
            Vec3 r = doc.fractionalToCartesian(f[0], f[1], f[2]);
            doc.setAtom(uint32_t(doc.atomCount), r[0], r[1], r[2], 1, 0, 0);
            ++doc.atomCount;
        }
    }
    static Vec3 fraction(const DocumentData& doc, int i) {
        return doc.cartesianToFractional(doc.atomX[i], doc.atomY[i], doc.atomZ[i]);
    }
};

TEST_F(BicrystalTest, InterfaceCellAndMismatch) {
    DocumentData one(&BuilderTest::reference()), two(&BuilderTest::reference());
    makeCrystal(one, 4.0, 5.0, 3.0, {{0, 0, 0}});
    makeCrystal(two, 4.2, 5.0, 3.0, {{0, 0, 0}});
    struct Case {
        int choice;
        double a, mismatchPercent;
    };
    // Choice 0 takes the mean edge, 1 that of crystal 1 and 2 that of crystal 2. The mismatch is
    // measured against the chosen edge: 0.1 / 4.1 = 2.439 %, 0.2 / 4.0 = 5 %, 0.2 / 4.2 = 4.762 %.
    for (const Case& c : std::vector<Case>{{0, 4.1, 2.43902}, {1, 4.0, 5.0}, {2, 4.2, 4.7619}}) {
        InterfaceCell cell = interfaceCell(one, two, c.choice);
        EXPECT_NEAR(cell.a, c.a, 1e-12) << c.choice;
        EXPECT_DOUBLE_EQ(cell.b, 5.0);
        EXPECT_DOUBLE_EQ(cell.gamma, 90.0);
        EXPECT_NEAR(100 * cell.mismatch, c.mismatchPercent, 1e-5) << c.choice;
    }
    // The super cell counts: A and B are the edges of the whole super cell.
    two.superCellN1 = 2;
    EXPECT_NEAR(interfaceCell(one, two, 2).a, 8.4, 1e-12);
}

TEST_F(BicrystalTest, StackingWithTheGap) {
    DocumentData one(&BuilderTest::reference()), two(&BuilderTest::reference()), target(&BuilderTest::reference());
    makeCrystal(one, 2.0, 2.0, 10.0, {{0, 0, 0}, {0.5, 0.5, 0.5}});
    makeCrystal(two, 2.0, 2.0, 12.0, {{0, 0, 0}, {0.5, 0.5, 0.5}, {0, 0, 0.75}});
    BicrystalOptions options{0, 1.5, false};
    ASSERT_TRUE(buildBicrystal(target, one, two, options).ok());
    // 12 for crystal 2, 1.5 for the gap and 10 for crystal 1. Crystal 1 therefore starts at 13.5,
    // and its atom at half height lies at 13.5 + 5 = 18.5.
    EXPECT_DOUBLE_EQ(target.cellC, 23.5);
    EXPECT_EQ(target.atomCount, 5);
    EXPECT_EQ(target.spaceGroup, 1);
    EXPECT_TRUE(target.modified());
    EXPECT_EQ(target.cellBoxMode, CellBoxMode::Lattice);
    for (int i = 0; i < target.atomCount; ++i) {
        if (target.atomTags[i] == TAG_GRAIN_2) {
            EXPECT_GE(target.atomZ[i], 0.0);
            EXPECT_LT(target.atomZ[i], 12.0);
        } else {
            EXPECT_EQ(target.atomTags[i], TAG_GRAIN_1);
            EXPECT_GE(target.atomZ[i], 13.5 - 1e-12);
        }
    }
    EXPECT_DOUBLE_EQ(target.atomZ[0], 13.5);  // crystal 1 comes first
    EXPECT_DOUBLE_EQ(target.atomZ[1], 18.5);
    EXPECT_EQ(target.typeNames[0], "Cu");
    EXPECT_EQ(target.typeCount(), 1);
    EXPECT_NEAR(target.typeMasses[0], 63.546, 1e-9);  // from the periodic table
    EXPECT_EQ(target.typeColors[0], makeColor(1, 2, 3));
}

TEST_F(BicrystalTest, KeepingTheDensityStretchesTheHeights) {
    DocumentData one(&BuilderTest::reference()), two(&BuilderTest::reference()), target(&BuilderTest::reference());
    makeCrystal(one, 4.0, 4.0, 10.0, {{0, 0, 0}});
    makeCrystal(two, 4.4, 4.0, 10.0, {{0, 0, 0}});
    ASSERT_TRUE(buildBicrystal(target, one, two, {0, 2.0, true}).ok());
    // The common A is the mean of 4.0 and 4.4. Each crystal's own volume, 160 and 176, divided by
    // this shared area gives the height it needs to keep its density.
    const double area = 4.2 * 4.0;
    EXPECT_NEAR(target.cellC, 160.0 / area + 176.0 / area + 2.0, 1e-9);
}

TEST_F(BicrystalTest, TheSameDocumentTwice) {
    DocumentData crystal(&BuilderTest::reference()), target(&BuilderTest::reference());
    makeCrystal(crystal, 3.0, 3.0, 3.0, {{0, 0, 0}, {0.5, 0.5, 0.5}});
    ASSERT_TRUE(buildBicrystal(target, crystal, crystal, {}).ok());
    EXPECT_EQ(target.atomCount, 4);
    EXPECT_EQ(countTag(target, TAG_GRAIN_1), 2);
    EXPECT_EQ(countTag(target, TAG_GRAIN_2), 2);
    EXPECT_EQ(crystal.atomCount, 2);
}

TEST_F(BicrystalTest, SlabsAreTurnedOrMirroredByTheirAngle) {
    struct Case {
        double gamma;
        bool slab;
        double u, w;  // of the atom at (0.25, 0, 0.25) inside crystal 2's part of the cell
    };
    // A slab at 90.0 or 90.1 degrees is turned, so both u and w go from 0.25 to 0.75; at 89.8 or
    // 90.2 it is mirrored and only w changes. A crystal not marked two-dimensional keeps its
    // orientation.
    for (const Case& c : std::vector<Case>{{90.1, true, 0.75, 0.75},
                                           {90.0, true, 0.75, 0.75},
                                           {90.2, true, 0.25, 0.75},
                                           {89.8, true, 0.25, 0.75},
                                           {90.0, false, 0.25, 0.25}}) {
        DocumentData one(&BuilderTest::reference()), two(&BuilderTest::reference()), target(&BuilderTest::reference());
        makeCrystal(one, 3.0, 3.0, 4.0, {{0, 0, 0}});
        makeCrystal(two, 3.0, 3.0, 4.0, {{0.25, 0, 0.25}}, "Cu", c.gamma);
        two.twoDimensional = c.slab;
        ASSERT_TRUE(buildBicrystal(target, one, two, {1, 1.5, false}).ok());
        ASSERT_EQ(target.atomTags[1], TAG_GRAIN_2);
        const Vec3 f = fraction(target, 1);
        // Crystal 2 fills the lowest 4 of 4 + 1.5 + 4 = 9.5, so the fraction in the target is
        // divided by 4 / 9.5 to get the height inside its own part.
        const double heightShare = 4.0 / target.cellC;  // crystal 2's part of the cell
        EXPECT_NEAR(f[0], c.u, 2e-3) << c.gamma << " slab " << c.slab;
        EXPECT_NEAR(f[2] / heightShare, c.w, 2e-3) << c.gamma << " slab " << c.slab;
        EXPECT_EQ(two.atomCount, 1);
        EXPECT_EQ(two.atomX[0], two.fractionalToCartesian(0.25, 0, 0.25)[0]);
    }
}

TEST_F(BicrystalTest, TypesBondsAndUnknownSymbols) {
    DocumentData one(&BuilderTest::reference()), two(&BuilderTest::reference()), target(&BuilderTest::reference());
    makeCrystal(one, 3.0, 3.0, 3.0, {{0, 0, 0}, {0.5, 0, 0}}, "Xq");
    one.bondFirst.setAtGrow(0, 0);
    one.bondSecond.setAtGrow(0, 1);
    one.bondCount = 1;
    makeCrystal(two, 3.0, 3.0, 3.0, {{0, 0, 0}, {0.5, 0, 0}}, "O");
    two.bondFirst.setAtGrow(0, 1);
    two.bondSecond.setAtGrow(0, 0);
    two.bondCount = 1;
    std::vector<std::string> warnings;
    ASSERT_TRUE(buildBicrystal(target, one, two, {}, &warnings).ok());
    // The two Xq atoms share one type and give one warning; the build still succeeds.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "Invalid atomic symbol");
    EXPECT_EQ(target.typeNames[0], "Xq");
    EXPECT_EQ(target.typeMasses[0], 12.5);  // no element: the source's own mass
    EXPECT_EQ(target.typeNames[1], "O");
    EXPECT_EQ(target.atomTypes[2], 2);
    ASSERT_EQ(target.bondCount, 2);
    // Crystal 2's atoms follow the two of crystal 1, so its bond 1-0 is shifted by 2 and becomes
    // 3-2, with the ends in the same order.
    EXPECT_EQ(target.bondFirst[1], 3);
    EXPECT_EQ(target.bondSecond[1], 2);
    EXPECT_EQ(target.autoBonds, 0);
    EXPECT_EQ(target.elementRadius("O"), 0.7);
}

TEST_F(BicrystalTest, MoreThanTenTypesTogetherAreRefused) {
    DocumentData one(&BuilderTest::reference()), two(&BuilderTest::reference()), target(&BuilderTest::reference());
    makeCrystal(one, 3.0, 3.0, 3.0, {});
    makeCrystal(two, 3.0, 3.0, 3.0, {});
    const char* symbols[] = {"H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg"};
    for (int i = 0; i < 6; ++i) {
        one.typeNames[size_t(i)] = symbols[i];
        one.setAtom(uint32_t(i), i, 0, 0, i + 1, 0, 0);
        two.typeNames[size_t(i)] = symbols[i + 6];
        two.setAtom(uint32_t(i), i, 0, 0, i + 1, 0, 0);
    }
    one.atomCount = two.atomCount = 6;
    // Six different symbols on each side make twelve types, over the limit of ten, and the refused
    // build leaves the target empty.
    EXPECT_FALSE(buildBicrystal(target, one, two, {}).ok());
    EXPECT_EQ(target.atomCount, 0);
}

TEST_F(BicrystalTest, TranslateOneCrystal) {
    DocumentData doc(&BuilderTest::reference());
    makeCrystal(doc, 10.0, 10.0, 10.0, {{0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}});
    doc.atomTags[0] = TAG_GRAIN_1;
    doc.atomTags[1] = TAG_GRAIN_2;
    doc.atomTags[2] = TAG_INTERFACE_1;  // not moved: only the exact grain tag counts
    // Shifts are lengths compared with the box edge, and a shift equal to the edge is refused as
    // well. The refused calls move nothing, or the positions checked below would differ.
    EXPECT_EQ(translateCrystal(doc, 12.5, 0, 0, true).text, "The value of A must be less then the box size (10)");
    EXPECT_EQ(translateCrystal(doc, 0, 10, 0, true).text, "The value of B must be less then the box size (10)");
    ASSERT_TRUE(translateCrystal(doc, 9.5, -1.0, 2.0, true).ok());
    // 1.0 + 9.5 = 10.5 passes the edge of 10 and wraps to 0.5.
    EXPECT_NEAR(doc.atomX[0], 0.5, 1e-12);
    EXPECT_NEAR(doc.atomY[0], 0.0, 1e-12);  // 0.1 - 0.1 = 0 is not below -0.001
    EXPECT_NEAR(doc.atomZ[0], 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(doc.atomX[2], 1.0);
    ASSERT_TRUE(translateCrystal(doc, 0, -1.05, 0, false).ok());
    // The last argument false picks crystal 2. Its y of 1.0 - 1.05 = -0.05 is the fraction -0.005,
    // below -0.001, so it wraps to 9.95.
    EXPECT_NEAR(doc.atomY[1], 9.95, 1e-12);
}

}  // namespace
