// Removing selected atoms with the bond list following the new numbering.
#include "builders/atom_deletion.h"

#include <gtest/gtest.h>

#include "document/document_data.h"

namespace {

// Checks that deleting atoms keeps the coordinates, tags, bonds and counters of a document in
// step. Both tests start from a helper that writes five atoms at x = 0 to 4, with tags 100 to 104,
// and joins them in a ring; the tests then set selection flags and call the deletion.
void fiveAtomsInARing(DocumentData& doc) {
    doc.typeNames[0] = "C";
    doc.numTypes = 1;
    for (int i = 0; i < 5; ++i) doc.setAtom(uint32_t(i), i, 0, 0, 1, 0, 100 + i);
    doc.atomCount = 5;
    const int bonds[5][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 4}};
    for (int b = 0; b < 5; ++b) {
        doc.bondFirst.setAtGrow(uint32_t(b), bonds[b][0]);
        doc.bondSecond.setAtGrow(uint32_t(b), bonds[b][1]);
    }
    doc.bondCount = 5;
}

TEST(AtomDeletionTest, SelectedAtomsGoAndBondsAreRenumbered) {
    DocumentData doc;
    fiveAtomsInARing(doc);
    doc.atomSelected[1] = doc.atomSelected[3] = 1;
    doc.selectedCount = 2;
    EXPECT_EQ(deleteSelectedAtoms(doc), 2);
    ASSERT_EQ(doc.atomCount, 3);
    EXPECT_EQ(doc.atomX[0], 0.0);
    EXPECT_EQ(doc.atomX[1], 2.0);
    EXPECT_EQ(doc.atomX[2], 4.0);
    EXPECT_EQ(doc.atomTags[2], 104);
    // Survivors 0, 2 and 4 become 0, 1 and 2. Of the five bonds only 0-4 joins two survivors, so
    // it alone stays, as 0-2.
    ASSERT_EQ(doc.bondCount, 1);
    EXPECT_EQ(doc.bondFirst[0], 0);
    EXPECT_EQ(doc.bondSecond[0], 2);
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_EQ(doc.copyCursor, 3);
    EXPECT_EQ(doc.modified, 1);
    EXPECT_EQ(doc.typeNames[0], "C");  // types that lose atoms stay
}

TEST(AtomDeletionTest, EverythingSelectedEmptiesTheStructure) {
    DocumentData doc;
    fiveAtomsInARing(doc);
    doc.nonPeriodic = 1;
    doc.selectAll();
    // With all atoms selected the result is 0, not the 5 atoms removed, so callers cannot take it
    // for the number deleted.
    EXPECT_EQ(deleteSelectedAtoms(doc), 0);
    EXPECT_EQ(doc.atomCount, 0);
    EXPECT_EQ(doc.bondCount, 0);
    EXPECT_EQ(doc.typeCount(), 0);
    EXPECT_EQ(doc.nonPeriodic, 0);

    // The flags decide when the count disagrees with them.
    DocumentData stale;
    fiveAtomsInARing(stale);
    for (int i = 0; i < 5; ++i) stale.atomSelected[i] = 1;
    stale.selectedCount = 2;
    deleteSelectedAtoms(stale);
    EXPECT_EQ(stale.atomCount, 0);
    EXPECT_EQ(stale.typeCount(), 0);
}

}  // namespace
