// Grain boundaries built from coincidence-site lattices, the shift of one
// grain, and the removal of atom pairs of the two grains that are too close.
#include "builders/grain_boundary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "builder_fixture.h"
#include "builders/csl.h"

namespace {

// Builds small bicrystals and hand-made atom pairs and checks what the grain boundary functions do
// to them. A crystal comes from makeSimpleCubic, its coincidence cell from a text entry for a tilt
// or twist, and the builder then rewrites the same document, which is judged by its cell, atom
// count, tags and smallest separation. Tests of removal, shifting and labelling skip the build and
// place tagged atoms by hand. The choice between two close atoms is random in one mode, so a
// counting source stands in for the generator where the outcome must be known.
class GrainBoundaryTest : public BuilderTest {
protected:
    // The first atom also creates the one type, so an empty document can be passed in. The atom is
    // written at index atomCount before the count is raised; the other order would leave slot 0
    // unset.
    static void addAtom(DocumentData& doc, double x, double y, double z, int32_t tag) {
        if (doc.typeCount() == 0) {
            doc.typeNames[0] = "Cu";
            doc.numTypes = 1;
        }
        doc.setAtom(uint32_t(doc.atomCount), x, y, z, 1, 0, tag);
        ++doc.atomCount;
    }
    // Draws 0, 1, 0, 1, ...
    static RandomSource alternating() {
        // The counter is held by shared pointer, so copies of the returned function go on counting
        // together instead of starting again at 0.
        auto n = std::make_shared<int>(0);
        // The number itself keeps rising, 0, 1, 2, 3; it is the parity that alternates.
        return [n] { return (*n)++; };
    }
    // Uses EXPECT because a fatal assertion can't stand in a function that returns a value. After
    // a failed lookup the test goes on with whatever the cell then holds.
    static Mat3 tiltCell(const DocumentData& doc, const char* entry) {
        CslCell cell;
        EXPECT_TRUE(cslCellOfTiltEntry(doc, entry, cell)) << entry;
        return cell.cell;
    }
};

// Mode 1 drops the grain-1 atom of a close pair and mode 2 the grain-2 atom. The cases show 700
// and 710 acting as grain 1, 701 and 711 as grain 2.
TEST_F(GrainBoundaryTest, RemovalOfClosePairs) {
    struct Case {
        const char* what;
        std::vector<std::pair<Vec3, int32_t>> atoms;
        int mode;
        double distance;
        // Compared position by position, so the atoms that stay must also keep their order.
        std::vector<int32_t> remainingTags;
    };
    // In the mode 2 case with four atoms, three grain-2 atoms lie at distance 1 from the origin,
    // under the limit of 1.5, so all three go and 700 stays. In the strict case the distance
    // equals the limit of 1.0 and both atoms stay.
    const std::vector<Case> cases = {
        {"coincident, mode 1", {{{0, 0, 0}, 700}, {{0, 0, 0}, 701}}, 1, 0.5, {701}},
        {"coincident, mode 2", {{{0, 0, 0}, 700}, {{0, 0, 0}, 701}}, 2, 0.5, {700}},
        {"distance 0 removes nothing", {{{0, 0, 0}, 700}, {{0, 0, 0}, 701}}, 1, 0.0, {700, 701}},
        {"one grain-1 atom near three grain-2 atoms, mode 2",
         {{{0, 0, 0}, 700}, {{1, 0, 0}, 701}, {{0, 1, 0}, 701}, {{0, 0, 1}, 711}},
         2, 1.5, {700}},
        {"same grain is never touched", {{{0, 0, 0}, 700}, {{0.1, 0, 0}, 710}, {{0, 0.1, 0}, 700}}, 1, 1.0,
         {700, 710, 700}},
        {"710 and 701 are different grains", {{{0, 0, 0}, 710}, {{0.1, 0, 0}, 701}}, 1, 1.0, {701}},
        {"the distance is strict", {{{0, 0, 0}, 700}, {{1, 0, 0}, 701}}, 1, 1.0, {700, 701}},
        {"other tags have no grain", {{{0, 0, 0}, 700}, {{0, 0, 0}, 0}}, 1, 1.0, {700, 0}},
        {"unknown mode removes nothing", {{{0, 0, 0}, 700}, {{0, 0, 0}, 701}}, 3, 1.0, {700, 701}},
    };
    for (const Case& c : cases) {
        DocumentData doc(&BuilderTest::reference());
        for (const auto& [r, tag] : c.atoms) addAtom(doc, r[0], r[1], r[2], tag);
        removeCloseBoundaryAtoms(doc, c.mode, c.distance, alternating());
        // Fatal, because the loop below indexes the expected tags up to atomCount and would run
        // past their end if too many atoms were left.
        ASSERT_EQ(doc.atomCount, int(c.remainingTags.size())) << c.what;
        for (int i = 0; i < doc.atomCount; ++i) EXPECT_EQ(doc.atomTags[i], c.remainingTags[size_t(i)]) << c.what;
        // Removal must not leave a selection behind in the document.
        EXPECT_EQ(doc.selectedCount, 0) << c.what;
    }
}

TEST_F(GrainBoundaryTest, RandomModeDrawsOncePerPair) {
    // Even draws take the grain-1 atom, odd ones the grain-2 atom.
    DocumentData doc(&BuilderTest::reference());
    addAtom(doc, 0, 0, 0, 700);
    addAtom(doc, 0, 0, 0, 701);
    // The second pair lists grain 2 first. A choice by position instead of by grain would remove
    // the 700 here and leave the 701.
    addAtom(doc, 5, 0, 0, 701);
    addAtom(doc, 5, 0, 0, 700);
    removeCloseBoundaryAtoms(doc, 0, 0.5, alternating());
    ASSERT_EQ(doc.atomCount, 2);
    EXPECT_EQ(doc.atomTags[0], 701);  // draw 0: the grain-1 atom of the first pair
    EXPECT_EQ(doc.atomTags[1], 700);  // draw 1: the grain-2 atom of the second
    // With the time-seeded generator one of the two goes.
    DocumentData other(&BuilderTest::reference());
    addAtom(other, 0, 0, 0, 700);
    addAtom(other, 0, 0, 0, 701);
    // Without a source passed in, the atom that goes can't be foretold, so the test checks the
    // number removed and not the tag.
    EXPECT_EQ(removeCloseBoundaryAtoms(other, 0, 0.5), 1);
}

// In 3-D the width counts periods and the result is one less: 1 gives 0, 2 gives 1. In 2-D it is a
// length divided by the period and rounded down: 5.9 / 3 gives 1, 6 / 3 gives 2.
TEST_F(GrainBoundaryTest, WidthToPeriods) {
    EXPECT_EQ(widthToPeriods({true, 1, 4}, 3.0), 0);
    EXPECT_EQ(widthToPeriods({true, 2, 4}, 3.0), 1);
    EXPECT_EQ(widthToPeriods({false, 4, 4}, 3.0), 1);
    EXPECT_EQ(widthToPeriods({false, 5.9, 4}, 3.0), 1);
    EXPECT_EQ(widthToPeriods({false, 6, 4}, 3.0), 2);
    // Widths past the integers stop at their largest; no number gives none.
    EXPECT_EQ(widthToPeriods({true, 3e9, 4}, 3.0), std::numeric_limits<int>::max() - 1);
    // Converting a double beyond the range of int is undefined in C++, so the limit has to be
    // applied before the conversion.
    EXPECT_EQ(widthToPeriods({false, 1e300, 4}, 3.0), std::numeric_limits<int>::max() - 1);
    EXPECT_EQ(widthToPeriods({true, std::nan(""), 4}, 3.0), -1);
}

// A boundary past the atom limit on its way is refused before the build.
TEST_F(GrainBoundaryTest, BoundariesPastTheAtomLimitAreRefused) {
    const double a = 3.0;
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, a, {2, 2, 2});
    DocumentData crystal(&BuilderTest::reference());
    makeSimpleCubic(crystal, a);
    const Mat3 csl = tiltCell(crystal, " 3  1  0         5");  // ten atoms a period
    struct Case {
        bool threeD;
        double width;
        bool twist, ok;
    };
    // The tilt boundary holds 20 atoms per unit of width: 500000 gives exactly 10000000 and
    // passes, 500001 gives 20 too many. The twist check reaches the limit at half that width. In
    // 2-D the width is a length, so 40 is a thin slab.
    const Case cases[] = {
        {true, 500000, false, true},  {true, 500001, false, false}, {true, 250000, true, true},
        {true, 250001, true, false},  {true, 3e9, false, false},    {true, std::nan(""), false, false},
        {false, 1e12, false, false},  {false, 40, false, true},
    };
    for (const Case& c : cases) {
        const BuilderOutcome out = checkGrainBoundarySize(doc, csl, {c.threeD, c.width, 4}, c.twist);
        EXPECT_EQ(out.ok(), c.ok) << c.width << " " << c.twist;
        if (!c.ok) EXPECT_EQ(out.text, "The grain boundary would hold more than 10000000 atoms: choose a smaller width");
    }
    // Still the 2 x 2 x 2 atoms of the start: the check leaves the document alone, whether it
    // accepts or refuses.
    EXPECT_EQ(doc.atomCount, 8);
}

// A sigma 5 (310)[001] symmetric tilt boundary in a simple cubic crystal:
// both grains are perfect crystals, so the bicrystal holds one atom per a^3
// and no two atoms on one site.
TEST_F(GrainBoundaryTest, Sigma5TiltBicrystalKeepsTheDensity) {
    const double a = 3.0;
    for (int width : {1, 2}) {
        DocumentData doc(&BuilderTest::reference());
        makeSimpleCubic(doc, a, {2, 2, 2});
        // The CSL cell of the crystal's own cell; the build works on the
        // whole super cell.
        DocumentData crystal(&BuilderTest::reference());
        makeSimpleCubic(crystal, a);
        GrainBoundaryOptions options{true, double(width), 1.0};
        buildTiltBoundary(doc, tiltCell(crystal, " 3  1  0         5"), options, alternating());
        // The length of [310] in a cubic cell, about 9.487 for a = 3. Each grain is width periods
        // thick, hence the factor 2 in cellC.
        const double period = std::sqrt(10.0) * a;
        EXPECT_NEAR(doc.cellC, 2.0 * width * period, 1e-9) << width;
        const double volume = doc.supercellVolume();
        // The boundary plane of the cell measures sqrt(10) a by a, and the height is 2 width
        // sqrt(10) a, which makes 20 width a^3, or 540 for width 1.
        EXPECT_NEAR(volume, 20.0 * width * a * a * a, 1e-6) << width;
        EXPECT_EQ(doc.atomCount, 20 * width) << width;
        EXPECT_GT(minimumSeparation(doc), 0.5 * a) << width;
        // Atoms near the boundary carry an interface tag in place of the plain grain tag, so a
        // grain's size is the sum of both.
        const int grain1 = countTag(doc, TAG_GRAIN_1) + countTag(doc, TAG_INTERFACE_1);
        const int grain2 = countTag(doc, TAG_GRAIN_2) + countTag(doc, TAG_INTERFACE_2);
        EXPECT_EQ(grain1 + grain2, doc.atomCount);
        EXPECT_LE(std::abs(grain1 - grain2), 2);  // the atoms of both boundary planes go to one grain or the other
        EXPECT_GT(countTag(doc, TAG_INTERFACE_1) + countTag(doc, TAG_INTERFACE_2), 0);
        EXPECT_EQ(doc.interfaceLabels, 1);
        EXPECT_EQ(doc.spaceGroup, 1);
        ASSERT_EQ(doc.tagCount, 2);
        EXPECT_EQ(doc.tagNames[0], "Near_1 interface");
        EXPECT_EQ(doc.tagValues[0], TAG_INTERFACE_1);
        EXPECT_EQ(doc.tagNames[1], "Near_2 interface");
        EXPECT_EQ(doc.tagValues[1], TAG_INTERFACE_2);
        // The grains mirror each other in the middle plane.
        for (int i = 0; i < doc.atomCount; ++i) {
            // Grain 1 fills the upper half of the cell and grain 2 the lower. Atoms on the middle
            // plane may belong to either, which the tolerance allows.
            const Vec3 f = doc.cartesianToFractional(doc.atomX[i], doc.atomY[i], doc.atomZ[i]);
            const int grain = grainOfTag(doc.atomTags[i]);
            if (grain == 1) {
                EXPECT_GE(f[2], 0.5 - 1e-9);
            } else if (grain == 2) {
                EXPECT_LE(f[2], 0.5 + 1e-9);
            }
        }
    }
}

TEST_F(GrainBoundaryTest, TwoDimensionalTiltSlabAndLabelDistanceZero) {
    const double a = 3.0;
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, a, {2, 2, 2});
    // A 2-D width is the thickness of one grain, so 4.0 gives a slab of 8.0 although the period of
    // 3 does not divide it. A label distance of 0 tags no interface atoms and adds no tag entries.
    GrainBoundaryOptions options{false, 4.0, 0.0};
    buildTiltBoundary(doc, tiltCell(doc, " 1  0  0         1"), options, alternating());
    EXPECT_DOUBLE_EQ(doc.cellC, 8.0);
    EXPECT_DOUBLE_EQ(doc.cellMatrix[2][2], 8.0);
    for (int i = 0; i < doc.atomCount; ++i) {
        EXPECT_GE(doc.atomZ[i], -1e-9);
        EXPECT_LE(doc.atomZ[i], 8.0 + 1e-9);
    }
    EXPECT_EQ(countTag(doc, TAG_INTERFACE_1) + countTag(doc, TAG_INTERFACE_2), 0);
    EXPECT_EQ(doc.tagCount, 0);
    EXPECT_GT(minimumSeparation(doc, false), 0.5 * a);
}

// A sigma 5 twist of 36.87 degrees about [001]: each grain one period, the
// two layers at the boundary overlap until Remove thins them out.
TEST_F(GrainBoundaryTest, Sigma5TwistBicrystal) {
    const double a = 3.0;
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, a, {2, 2, 2});
    CslCell cell;
    ASSERT_TRUE(cslCellOfTwistEntry(doc, "0 0 1", "36.8699         5", cell));
    buildTwistBoundary(doc, cell.cell, cell.rotation, {true, 1.0, 4.0});
    EXPECT_NEAR(doc.cellC, 2.0 * a, 1e-9);
    EXPECT_EQ(doc.interfaceLabels, 1);
    // Five atoms make one layer of the sigma 5 cell. Grain 2 comes with one layer more than grain
    // 1, and that surplus is what the removal takes: 15 - 5 = 10.
    EXPECT_EQ(countTag(doc, TAG_GRAIN_1) + countTag(doc, TAG_INTERFACE_1), 5);
    EXPECT_EQ(countTag(doc, TAG_GRAIN_2) + countTag(doc, TAG_INTERFACE_2), 10);
    EXPECT_EQ(removeCloseBoundaryAtoms(doc, 2, 1.5), 5);
    rebuildAsUnitCell(doc);
    EXPECT_EQ(doc.atomCount, 10);  // one atom per a^3 again
    EXPECT_GE(minimumSeparation(doc), 1.5);

    DocumentData thick(&BuilderTest::reference());
    makeSimpleCubic(thick, a, {2, 2, 2});
    buildTwistBoundary(thick, cell.cell, cell.rotation, {true, 2.0, 0.0});
    EXPECT_NEAR(thick.cellC, 4.0 * a, 1e-9);
    // Two periods give 2 layers of 5 in grain 1 and 3 layers in grain 2. With label distance 0 the
    // plain tags cover them all.
    EXPECT_EQ(countTag(thick, TAG_GRAIN_1), 10);
    EXPECT_EQ(countTag(thick, TAG_GRAIN_2), 15);
}

TEST_F(GrainBoundaryTest, TranslateOneGrain) {
    DocumentData doc(&BuilderTest::reference());
    doc.cellA = doc.cellB = doc.cellC = 10.0;
    doc.cellVectorsFromParameters();
    addAtom(doc, 1, 1, 1, TAG_GRAIN_1);
    addAtom(doc, 1, 1, 1, TAG_INTERFACE_2);
    // A shift equal to the box length is refused already; the limit is strict.
    BuilderOutcome out = translateGrain(doc, 10.0, 0, 0, true, false);
    EXPECT_EQ(out.text, "The value of A must be less then the box size (10)");
    out = translateGrain(doc, 1.0, 10.5, 0, true, false);
    EXPECT_EQ(out.text, "The value of B must be less then the box size (10)");
    // The valid A of the refused call was not applied either, so the values are checked before an
    // atom moves.
    EXPECT_EQ(doc.atomX[0], 1.0);

    // The second grain, C only in 2-D mode; u wraps into the cell.
    ASSERT_TRUE(translateGrain(doc, 9.5, -2.0, 1.0, false, false).ok());
    // 1 + 9.5 = 10.5 wraps to 0.5 and 1 - 2 = -1 wraps to 9. The atom with the interface tag moves
    // along with its grain, while C = 1 is ignored because the last flag is false.
    EXPECT_NEAR(doc.atomX[1], 0.5, 1e-12);
    EXPECT_NEAR(doc.atomY[1], 9.0, 1e-12);
    EXPECT_NEAR(doc.atomZ[1], 1.0, 1e-12);
    EXPECT_EQ(doc.atomX[0], 1.0);
    ASSERT_TRUE(translateGrain(doc, 0, 0, 1.0, false, true).ok());
    EXPECT_NEAR(doc.atomZ[1], 2.0, 1e-12);
    EXPECT_EQ(doc.atomZ[0], 1.0);
}

TEST_F(GrainBoundaryTest, ShowInterfaceSelectsThenClears) {
    DocumentData doc(&BuilderTest::reference());
    addAtom(doc, 0, 0, 0, TAG_INTERFACE_1);
    addAtom(doc, 1, 0, 0, TAG_GRAIN_1);
    addAtom(doc, 2, 0, 0, TAG_INTERFACE_2);
    // The flag and the count are separate fields and must be set together. Atom 0 is already
    // selected and must not be counted twice below.
    doc.atomSelected[0] = 1;
    doc.selectedCount = 1;
    showInterfaceAtoms(doc, true);
    EXPECT_EQ(doc.selectedCount, 2);
    EXPECT_EQ(doc.atomSelected[1], 0);
    showInterfaceAtoms(doc, false);
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_EQ(countSelected(doc), 0);
}

TEST_F(GrainBoundaryTest, InterfaceTagEntriesNeedRoomAndAreNotRepeated) {
    DocumentData doc(&BuilderTest::reference());
    // With atoms of one interface tag present, one entry is added, and the second call finds it
    // there.
    addAtom(doc, 0, 0, 0, TAG_INTERFACE_2);
    addInterfaceTags(doc);
    addInterfaceTags(doc);
    ASSERT_EQ(doc.tagCount, 1);
    EXPECT_EQ(doc.tagNames[0], "Near_2 interface");
    DocumentData full(&BuilderTest::reference());
    addAtom(full, 0, 0, 0, TAG_INTERFACE_1);
    // Filling the table by its count alone is enough: a further entry would lie past the last
    // slot.
    full.tagCount = MAX_TAGS;
    addInterfaceTags(full);
    EXPECT_EQ(full.tagCount, MAX_TAGS);
}

}  // namespace
