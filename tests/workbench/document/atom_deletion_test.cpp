// Removing selected atoms with the bond list following the new numbering.
#include "document/atom_deletion.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "document/bonds.h"
#include "document/document_data.h"
#include "workbench/document/scene_fixture.h"

namespace {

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
    ASSERT_EQ(doc.bondCount, 1);
    EXPECT_EQ(doc.bondFirst[0], 0);
    EXPECT_EQ(doc.bondSecond[0], 2);
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_EQ(doc.copyCursor, 3);
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(doc.typeNames[0], "C");  // types that lose atoms stay
}

// Many atoms at once: the bonds that stay are those of two kept atoms, in
// their order, numbered as the kept atoms are.
TEST(AtomDeletionTest, ManyAtomsGoAndTheBondListFollows) {
    DocumentData doc;
    doc.typeNames[0] = "C";
    doc.numTypes = 1;
    const int n = 3000;
    for (int i = 0; i < n; ++i) doc.setAtom(uint32_t(i), i, 0, 0, 1, 0, 0);
    doc.atomCount = n;
    std::mt19937 random(11);
    std::vector<std::pair<int, int>> bonds;
    for (int b = 0; b < 9000; ++b) {
        int a = int(random() % n), c = int(random() % n);
        doc.bondFirst.setAtGrow(uint32_t(b), a);
        doc.bondSecond.setAtGrow(uint32_t(b), c);
        bonds.emplace_back(a, c);
    }
    doc.bondCount = 9000;
    std::vector<int> newIndex(n, -1);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (random() % 3 == 0) {
            doc.atomSelected[i] = 1;
            ++doc.selectedCount;
        } else {
            newIndex[i] = kept++;
        }
    }
    std::vector<std::pair<int, int>> expected;
    for (auto [a, c] : bonds)
        if (newIndex[a] >= 0 && newIndex[c] >= 0) expected.emplace_back(newIndex[a], newIndex[c]);

    EXPECT_EQ(deleteSelectedAtoms(doc), n - kept);
    ASSERT_EQ(doc.atomCount, kept);
    std::vector<std::pair<int, int>> left;
    for (int b = 0; b < doc.bondCount; ++b) left.emplace_back(doc.bondFirst[b], doc.bondSecond[b]);
    EXPECT_EQ(left, expected);
    for (int i = 0; i < n; ++i)
        if (newIndex[i] >= 0) EXPECT_EQ(doc.atomX[newIndex[i]], double(i));
}

TEST(AtomDeletionTest, EverythingSelectedEmptiesTheStructure) {
    DocumentData doc;
    fiveAtomsInARing(doc);
    doc.nonPeriodic = 1;
    doc.selectAll();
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

// Bonds by distance of the atoms that stay are the old ones between them:
// a list the search made stays known to match after a deletion, so bonds
// that follow the structure need no new search (a million atoms' search
// takes a while), and it is exactly what a new search would give.
using AtomDeletionWithElements = SceneTest;

TEST_F(AtomDeletionWithElements, BondsFoundBeforeStayFoundWithoutAnotherSearch) {
    DocumentData doc{&reference_};
    const int si = addType(doc, "Si", 0, 0.5);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> place(0.0, 12.0);
    for (int i = 0; i < 400; ++i) addAtom(doc, place(random), place(random), place(random), si);
    buildBondsByDistance(doc);
    ASSERT_GT(doc.bondCount, 100);
    for (int i : {3, 77, 78, 200, 399}) doc.atomSelected[uint32_t(i)] = 1;
    doc.selectedCount = 5;
    const int64_t searches = bondSearchCount();
    EXPECT_EQ(deleteSelectedAtoms(doc), 5);
    EXPECT_EQ(bondSearchCount(), searches);
    EXPECT_TRUE(bondsMatchStructure(doc));
    std::vector<std::pair<int, int>> kept;
    for (int k = 0; k < doc.bondCount; ++k) kept.emplace_back(doc.bondFirst[k], doc.bondSecond[k]);
    buildBondsByDistance(doc);
    std::vector<std::pair<int, int>> searched;
    for (int k = 0; k < doc.bondCount; ++k) searched.emplace_back(doc.bondFirst[k], doc.bondSecond[k]);
    EXPECT_EQ(kept, searched);

    // Without bonds that follow the structure nothing is vouched for.
    doc.autoBonds = 0;
    doc.atomSelected[0] = 1;
    doc.selectedCount = 1;
    deleteSelectedAtoms(doc);
    EXPECT_FALSE(bondsMatchStructure(doc));
}
