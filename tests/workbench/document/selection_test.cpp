#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "document/document_data.h"

namespace {

void addAtom(DocumentData& d, double x, double y, double z, int type = 1, int tag = 0, int selected = 0) {
    d.setAtom(uint32_t(d.atomCount), x, y, z, type, selected, tag);
    ++d.atomCount;
    if (selected) ++d.selectedCount;
}

int countSelected(const DocumentData& d) {
    int n = 0;
    for (int i = 0; i < d.atomCount; ++i) n += d.atomSelected[i];
    return n;
}

}  // namespace

TEST(Selection, BoxToleranceIsOneHundredThousandthOfAnAngstrom) {
    DocumentData d;
    addAtom(d, 1.0 + 5e-6, 0.5, 0.5);   // just outside the x face: taken
    addAtom(d, 1.0 + 2e-5, 0.5, 0.5);   // farther out: not taken
    addAtom(d, 0.5, -5e-6, 0.5);        // outside the lower y face: taken
    addAtom(d, 0.5, 0.5, -2e-5);        // outside the lower z face: not taken
    d.selectInBox(0, 1, 0, 1, 0, 1);
    EXPECT_EQ(d.atomSelected[0], 1);
    EXPECT_EQ(d.atomSelected[1], 0);
    EXPECT_EQ(d.atomSelected[2], 1);
    EXPECT_EQ(d.atomSelected[3], 0);
    EXPECT_EQ(d.selectedCount, 2);

    // The selection is replaced, not extended.
    d.selectInBox(0.4, 0.6, 0.4, 0.6, -1, 0);
    EXPECT_EQ(d.selectedCount, 1);
    EXPECT_EQ(d.atomSelected[3], 1);
}

TEST(Selection, FractionalBoxSphereAndCylinder) {
    DocumentData d;
    d.cellA = d.cellB = 2;
    d.cellC = 4;
    d.cellVectorsFromParameters();
    addAtom(d, 1.0, 1.0, 1.0);  // (0.5, 0.5, 0.25)
    addAtom(d, 1.0, 1.0, 3.0);  // (0.5, 0.5, 0.75)
    addAtom(d, 0.0, 0.0, 4.0 + 2e-5);
    d.selectInFractionalBox(0, 1, 0, 1, 0, 0.5);
    EXPECT_EQ(d.selectedCount, 1);
    EXPECT_EQ(d.atomSelected[0], 1);

    d.selectInSphere(1, 1, 2, 1.0);  // both first atoms exactly on the surface
    EXPECT_EQ(d.selectedCount, 2);
    EXPECT_EQ(d.atomSelected[2], 0);

    // Axis 0 (z): an atom on the top face and one on the mantle are inside.
    DocumentData c;
    addAtom(c, 0, 0, 2.0);    // top face z0 + height
    addAtom(c, 1.0, 0, 1.0);  // on the surface
    addAtom(c, 0, 0, -1e-9);  // just below the base: no tolerance
    addAtom(c, 0, 1.0, 1.0);
    EXPECT_EQ(c.selectInCylinder(0, 0, 0, 0, 1.0, 2.0), 3);
    EXPECT_EQ(c.atomSelected[2], 0);
    // Axis 1 (y) and 2 (x) measure along their own axis.
    EXPECT_EQ(c.selectInCylinder(1, 0, 0, 0, 1.0, 2.0), 2);
    EXPECT_EQ(c.atomSelected[2], 1);
    EXPECT_EQ(c.atomSelected[3], 1);
    EXPECT_EQ(c.selectInCylinder(2, 0, 0, 0, 2.0, 1.0), 4);
    EXPECT_EQ(c.selectInCylinder(2, 0, 0, 0, 2.0, 0.5), 3);
}

TEST(Selection, TagSelectionAddsToTheSelection) {
    DocumentData d;
    addAtom(d, 0, 0, 0, 1, 5, 1);
    addAtom(d, 1, 0, 0, 1, 5, 0);
    addAtom(d, 2, 0, 0, 1, 0, 1);
    addAtom(d, 3, 0, 0, 1, 0, 0);
    d.selectByTag(5);
    EXPECT_EQ(d.selectedCount, 3);
    EXPECT_EQ(countSelected(d), 3);
    d.selectAll();
    EXPECT_EQ(d.selectedCount, 4);
    d.selectNone();
    EXPECT_EQ(countSelected(d), 0);
}

TEST(Selection, CopySelectedShiftedAppendsSelectedCopiesInOrder) {
    DocumentData d;
    addAtom(d, 0, 0, 0, 1, 3, 1);
    addAtom(d, 0, 1, 0, 2, 4, 0);
    addAtom(d, 0, 2, 0, 3, 5, 1);
    d.copySelectedShifted(1, 0, 0, 2);
    ASSERT_EQ(d.atomCount, 7);
    EXPECT_EQ(d.selectedCount, 6);
    EXPECT_EQ(d.copyCursor, 7);
    const double x[] = {0, 0, 0, 1, 1, 2, 2};
    const double y[] = {0, 1, 2, 0, 2, 0, 2};
    const int types[] = {1, 2, 3, 1, 3, 1, 3};
    const int tags[] = {3, 4, 5, 3, 5, 3, 5};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(d.atomX[i], x[i]) << i;
        EXPECT_EQ(d.atomY[i], y[i]) << i;
        EXPECT_EQ(d.atomTypes[i], types[i]) << i;
        EXPECT_EQ(d.atomTags[i], tags[i]) << i;
        if (i >= 3) {
            EXPECT_EQ(d.atomSelected[i], 1);
        }
    }
    // The variant for fresh copies clears their tags.
    d.copySelectedShifted2(0, 0, 1, 1);
    EXPECT_EQ(d.atomCount, 13);
    EXPECT_EQ(d.atomTags[12], 0);
    EXPECT_EQ(d.atomZ[12], 1.0);
}

TEST(Selection, ReplicateSupercellOfFourAtomsTwiceEachWay) {
    DocumentData d;
    d.cellA = d.cellB = d.cellC = 4;
    d.cellVectorsFromParameters();
    addAtom(d, 0, 0, 0, 1, 9, 1);
    addAtom(d, 2, 2, 0, 1, 9, 1);
    addAtom(d, 2, 0, 2, 1, 9, 1);
    addAtom(d, 0, 2, 2, 1, 9, 1);
    d.superCellN1 = d.superCellN2 = d.superCellN3 = 2;
    d.copyCursor = d.atomCount;
    d.replicateSupercell();
    ASSERT_EQ(d.atomCount, 32);
    EXPECT_EQ(d.selectedCount, 0);
    EXPECT_EQ(countSelected(d), 0);
    std::set<std::tuple<double, double, double>> positions;
    for (int i = 0; i < 32; ++i) positions.insert({d.atomX[i], d.atomY[i], d.atomZ[i]});
    EXPECT_EQ(positions.size(), 32u);  // an fcc lattice of 8 cells, no duplicates
    EXPECT_EQ(d.atomTags[31], 0);

    // A stale copy cursor never overwrites atoms or leaves holes.
    DocumentData e;
    addAtom(e, 0, 0, 0, 1, 0, 1);
    addAtom(e, 1, 0, 0, 2, 0, 0);
    e.copyCursor = 1;
    e.copySelectedShiftedAppend(0, 0, 1, 1);
    ASSERT_EQ(e.atomCount, 3);
    EXPECT_EQ(e.atomTypes[1], 2);
    EXPECT_EQ(e.atomZ[2], 1.0);
}

TEST(Selection, GroupAndShiftSurroundsTheGroup) {
    DocumentData d;
    addAtom(d, 0, 0, 0, 1, 700);
    addAtom(d, 0.5, 0, 0, 1, 701);
    Mat3 shifts{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    d.selectGroupAndShift(shifts, 0.4, 700);  // n = 0: offsets -2 .. 1
    EXPECT_EQ(d.atomCount, 1 + 64);
    EXPECT_EQ(d.selectedCount, 0);
    std::set<std::tuple<double, double, double>> grain;
    for (int i = 0; i < d.atomCount; ++i)
        if (d.atomTags[i] == 700) grain.insert({d.atomX[i], d.atomY[i], d.atomZ[i]});
    EXPECT_EQ(grain.size(), 64u);
    EXPECT_TRUE(grain.count({-2.0, -2.0, -2.0}));
    EXPECT_TRUE(grain.count({1.0, 1.0, 1.0}));
}

TEST(Selection, AllAndShiftSurroundsEveryAtomWithUntaggedCopies) {
    DocumentData d;
    addAtom(d, 0, 0, 0, 1, 700);
    addAtom(d, 0.5, 0, 0, 2, 0);
    Mat3 shifts{{{1, 0, 0}, {0, 1, 0}, {0, 0, 2}}};
    d.selectAllAndShift(shifts, 0, true);  // offsets -2 .. 1
    EXPECT_EQ(d.atomCount, 2 * 64);
    EXPECT_EQ(d.selectedCount, 0);
    EXPECT_EQ(d.atomTags[0], 700);  // the atoms themselves keep theirs
    std::set<std::tuple<double, double, double>> first;
    for (int i = 1; i < d.atomCount; ++i) {
        if (i != 1) EXPECT_EQ(d.atomTags[i], 0);
        if (d.atomTypes[i] == 1) first.insert({d.atomX[i], d.atomY[i], d.atomZ[i]});
    }
    EXPECT_EQ(first.size(), 63u);
    EXPECT_TRUE(first.count({-2.0, -2.0, -4.0}));
    EXPECT_TRUE(first.count({1.0, 1.0, 2.0}));
}

TEST(Selection, AffineOperations) {
    DocumentData d;
    addAtom(d, 1, 2, 3, 2, 0, 1);
    Mat3 m{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 2}}};  // r x m
    d.transformAllAtoms(m);
    EXPECT_EQ(d.selectedCount, 0);
    EXPECT_EQ(d.atomX[0], -2.0);
    EXPECT_EQ(d.atomY[0], 1.0);
    EXPECT_EQ(d.atomZ[0], 6.0);

    d.appendTransformedCopy(m);
    ASSERT_EQ(d.atomCount, 2);
    EXPECT_EQ(d.atomTags[0], TAG_GRAIN_1);
    EXPECT_EQ(d.atomTags[1], TAG_GRAIN_2);
    EXPECT_EQ(d.atomTypes[1], 2);
    EXPECT_EQ(d.atomSelected[1], 1);
    EXPECT_EQ(d.atomX[1], -1.0);
    EXPECT_EQ(d.atomY[1], -2.0);
    EXPECT_EQ(d.atomZ[1], 12.0);

    DocumentData w;
    w.superCellN1 = w.superCellN2 = 2;
    addAtom(w, -0.5, 2.5, -3);
    w.wrapIntoSupercell();
    EXPECT_DOUBLE_EQ(w.atomX[0], 1.5);
    EXPECT_DOUBLE_EQ(w.atomY[0], 0.5);
    EXPECT_DOUBLE_EQ(w.atomZ[0], -3.0);
}

TEST(Selection, RemoveUnusedTypesKeepsEveryPerTypeSettingWithItsType) {
    DocumentData d;
    const char* names[] = {"Si", "O", "C", "H"};
    for (int t = 0; t < 4; ++t) {
        d.typeNames[t] = names[t];
        d.typeMasses[t] = 10.0 * (t + 1);
        d.typeCharges[t] = 0.1 * (t + 1);
        d.typePseudoFiles[t] = std::string(names[t]) + ".psp";
        d.typeColors[t] = Color(t + 1);
        d.typeRadii[t] = t + 1;
        d.typeElementValues[t] = 100 + t;
    }
    d.numTypes = 4;
    // Mark each pair record with its pair.
    for (int i = 1; i <= 4; ++i)
        for (int j = i; j <= 4; ++j) d.pairPotentials[d.pairIndex(i, j)].u = 10 * i + j;
    addAtom(d, 0, 0, 0, 1);
    addAtom(d, 1, 0, 0, 4);
    addAtom(d, 2, 0, 0, 4);
    d.removeUnusedTypes();

    EXPECT_EQ(d.numTypes, 2);
    EXPECT_EQ(d.typeCount(), 2);
    EXPECT_EQ(d.typeNames[0], "Si");
    EXPECT_EQ(d.typeNames[1], "H");
    EXPECT_TRUE(d.typeNames[2].empty());
    EXPECT_EQ(d.atomTypes[0], 1);
    EXPECT_EQ(d.atomTypes[1], 2);
    EXPECT_EQ(d.atomTypes[2], 2);
    EXPECT_EQ(d.typeMasses[1], 40.0);
    EXPECT_EQ(d.typeCharges[1], 0.1 * 4);
    EXPECT_EQ(d.typePseudoFiles[1], "H.psp");
    EXPECT_EQ(d.typeColors[1], 4u);
    EXPECT_EQ(d.typeRadii[1], 4.0);
    EXPECT_EQ(d.typeElementValues[1], 103.0);
    // The pair records of (Si,Si), (Si,H) and (H,H) are where two types put them.
    EXPECT_EQ(d.pairPotentials[d.pairIndex(1, 1)].u, 11.0);
    EXPECT_EQ(d.pairPotentials[d.pairIndex(1, 2)].u, 14.0);
    EXPECT_EQ(d.pairPotentials[d.pairIndex(2, 2)].u, 44.0);
    EXPECT_EQ(d.pairPotentials[3].u, 0.0);  // no longer a pair: reset
    EXPECT_EQ(d.pairPotentials[3].kind, "Morse");

    DocumentData empty;
    empty.typeNames[0] = "Si";
    empty.numTypes = 1;
    empty.removeUnusedTypes();
    EXPECT_EQ(empty.numTypes, 0);
    EXPECT_TRUE(empty.typeNames[0].empty());
}

TEST(Selection, ClipboardTextOfTheSelection) {
    DocumentData d;
    d.typeNames[0] = "O";
    d.typeNames[1] = "Si";
    addAtom(d, 1, 0.5, 0, 1, 0, 1);
    const std::string one = d.selectionClipboardText();
    EXPECT_EQ(one, std::string("NumberAtoms=1\r\nO   1  0.5  0\r\n") + '\0');
    EXPECT_EQ(one.size(), 31u);
    EXPECT_EQ(one.back(), '\0');

    addAtom(d, 2, 0, 0, 1, 0, 0);
    addAtom(d, 1.0 / 3.0, -2.5e-7, 1e20, 2, 0, 1);
    d.rebuildClipboardText();
    EXPECT_EQ(d.clipboardText,
              std::string("NumberAtoms=2\r\nO   1  0.5  0\r\nSi  0.333333333333  -2.5e-07  1e+20\r\n") + '\0');
}
