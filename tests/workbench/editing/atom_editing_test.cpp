#include "editing/atom_editing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "document/atom_deletion.h"
#include "platform/number_text.h"
#include "formats/format_support.h"
#include "workbench/document/scene_fixture.h"

namespace {

constexpr Color C_COLOR = makeColor(10, 20, 30);
constexpr Color CL_COLOR = makeColor(0, 200, 0);

class AtomEditing : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        reference_.elements[5].symbol = "C";
        reference_.elements[5].mass = 12.011;
        reference_.elements[5].value1 = 6;
        reference_.elements[16].symbol = "Cl";
        reference_.elements[16].mass = 35.45;
        reference_.elements[16].value1 = 17;
        reference_.elements[7].mass = 15.999;
        reference_.elements[0].mass = 1.008;
        reference_.elements[13].mass = 28.0855;
        doc.elementColors[5] = C_COLOR;
        doc.elementRadii[5] = 0.7;
        doc.elementColors[16] = CL_COLOR;
        doc.elementRadii[16] = 1.0;
    }
    void cubicCell(double a) {
        doc.cellA = doc.cellB = doc.cellC = a;
        doc.cellAlpha = doc.cellBeta = doc.cellGamma = 90;
        doc.cellVectorsFromParameters();
    }
    void select(std::initializer_list<int> atoms) {
        for (int i : atoms) {
            doc.atomSelected[i] = 1;
            ++doc.selectedCount;
        }
    }
    std::vector<int> selected() const {
        std::vector<int> out;
        for (int i = 0; i < doc.atomCount; ++i)
            if (doc.atomSelected[i] == 1) out.push_back(i);
        return out;
    }
    void bond(int a, int b) {
        doc.bondFirst.setAtGrow(doc.bondCount, a);
        doc.bondSecond.setAtGrow(doc.bondCount, b);
        ++doc.bondCount;
    }

    DocumentData doc{&reference_};
};

TEST_F(AtomEditing, DeletingAtomsRenumbersTheKeptAtomsAndTheirBonds) {
    int si = addType(doc, "Si", 0, 0.5);
    for (int i = 0; i < 5; ++i) addAtom(doc, i, 0, 0, si);
    for (int i = 0; i < 5; ++i) doc.atomTags[i] = 10 + i;
    bond(0, 1);
    bond(1, 2);
    bond(2, 3);
    bond(3, 4);
    bond(0, 4);
    select({1, 3});
    EXPECT_EQ(deleteSelectedAtoms(doc), 2);
    ASSERT_EQ(doc.atomCount, 3);
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_TRUE(doc.modified());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(doc.atomX[i], 2.0 * i);
        EXPECT_EQ(doc.atomTags[i], 10 + 2 * i);
        EXPECT_EQ(doc.atomSelected[i], 0);
    }
    ASSERT_EQ(doc.bondCount, 1);
    EXPECT_EQ(doc.bondFirst[0], 0);
    EXPECT_EQ(doc.bondSecond[0], 2);
}

TEST_F(AtomEditing, DeletionTrustsTheFlagsOverTheCount) {
    int si = addType(doc, "Si", 0, 0.5);
    for (int i = 0; i < 4; ++i) addAtom(doc, i, 0, 0, si);
    doc.atomSelected[2] = 1;  // the count still says 0
    EXPECT_EQ(deleteSelectedAtoms(doc), 1);
    EXPECT_EQ(doc.atomCount, 3);
    EXPECT_EQ(doc.atomX[2], 3.0);
}

TEST_F(AtomEditing, DeleteAllEmptiesAtomsBondsAndTypesButKeepsTags) {
    int si = addType(doc, "Si", 0, 0.5);
    addType(doc, "O", 0, 0.5);
    addAtom(doc, 0, 0, 0, si, 1);
    addAtom(doc, 1, 0, 0, si);
    bond(0, 1);
    doc.nonPeriodic = 1;
    ASSERT_TRUE(createTag(doc, "Group1", 1));
    deleteAllAtoms(doc);
    EXPECT_EQ(doc.atomCount, 0);
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_EQ(doc.bondCount, 0);
    EXPECT_EQ(doc.typeCount(), 0);
    EXPECT_EQ(doc.numTypes, 0);
    EXPECT_EQ(doc.nonPeriodic, 0);
    EXPECT_TRUE(doc.modified());
    EXPECT_EQ(doc.tagCount, 1);
}

TEST_F(AtomEditing, TheLastAtomOfTheTableEditorGoesWithoutItsType) {
    int si = addType(doc, "Si", 0, 0.5);
    addAtom(doc, 0, 0, 0, si, 1);
    doc.nonPeriodic = 1;
    emptyAtomsKeepingTypes(doc);
    EXPECT_EQ(doc.atomCount, 0);
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_EQ(doc.typeCount(), 1);
    EXPECT_EQ(doc.numTypes, 1);
    EXPECT_EQ(doc.nonPeriodic, 1);
    EXPECT_TRUE(doc.modified());
}

TEST_F(AtomEditing, InvertFlipsEveryFlagAndRecounts) {
    int si = addType(doc, "Si", 0, 0.5);
    for (int i = 0; i < 3; ++i) addAtom(doc, i, 0, 0, si, 1);
    invertSelection(doc);
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_TRUE(selected().empty());
    doc.atomSelected[1] = 1;
    doc.selectedCount = 1;
    invertSelection(doc);
    EXPECT_EQ(selected(), (std::vector<int>{0, 2}));
    EXPECT_EQ(doc.selectedCount, 2);
}

TEST_F(AtomEditing, CopiedTextPastesIntoAnEmptyDocumentAtTheSamePlaces) {
    DocumentData source{&reference_};
    int c = addType(source, "C", 0, 0.5);
    int cl = addType(source, "Cl", 0, 0.5);
    addAtom(source, 0.1, -2.5, 1e-7, cl, 1);
    addAtom(source, 1.0 / 3.0, 0, 0, c);
    addAtom(source, 1.25, 2, 3, c, 1);
    addAtom(source, -4, 5, 6, cl, 1);
    const std::string text = source.selectionClipboardText();
    EXPECT_EQ(text.substr(0, 15), "NumberAtoms=3\r\n");
    EXPECT_NE(text.find("\r\nCl  0.1  -2.5  1e-07\r\nC   1.25  2  3\r\nCl  -4  5  6\r\n"), std::string::npos);
    EXPECT_EQ(text.back(), '\0');

    cubicCell(5);
    doc.cellAlpha = 60;
    EXPECT_EQ(pasteAtomsText(doc, reference_, text), 3);
    EXPECT_EQ(doc.cellA, 1);
    EXPECT_EQ(doc.cellAlpha, 90);
    EXPECT_EQ(doc.cellMatrix[0][0], 1);
    EXPECT_EQ(doc.cellMatrix[1][1], 1);
    ASSERT_EQ(doc.atomCount, 3);
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_TRUE(doc.modified());
    // Types in order of first appearance.
    EXPECT_EQ(doc.typeNames[0], "Cl");
    EXPECT_EQ(doc.typeNames[1], "C");
    EXPECT_EQ(doc.numTypes, 2);
    EXPECT_EQ(doc.typeCount(), 2);
    EXPECT_EQ(doc.atomTypes[0], 1);
    EXPECT_EQ(doc.atomTypes[1], 2);
    EXPECT_EQ(doc.atomTypes[2], 1);
    EXPECT_DOUBLE_EQ(doc.typeMasses[0], 35.45);
    EXPECT_EQ(doc.typeColors[1], C_COLOR);
    EXPECT_DOUBLE_EQ(doc.typeRadii[1], 0.7);
    EXPECT_DOUBLE_EQ(doc.typeElementValues[1], 6);
    EXPECT_EQ(doc.atomX[0], 0.1);
    EXPECT_EQ(doc.atomZ[0], 1e-7);
    EXPECT_EQ(doc.atomX[2], -4);
    EXPECT_EQ(doc.atomTags[2], 0);
}

TEST_F(AtomEditing, PasteReusesKnownTypesAndKeepsTheCellOfADocumentWithAtoms) {
    cubicCell(5);
    int si = addType(doc, "Si", 0, 0.5);
    int c = addType(doc, "C", 0, 0.5);
    addAtom(doc, 0, 0, 0, si, 1);
    EXPECT_EQ(pasteAtomsText(doc, reference_, "NumberAtoms=2\nC  1 2 3\nSi 4 5 6\n"), 2);
    EXPECT_EQ(doc.cellA, 5);
    EXPECT_EQ(doc.numTypes, 2);
    EXPECT_EQ(doc.atomTypes[1], c);
    EXPECT_EQ(doc.atomTypes[2], si);
    EXPECT_EQ(doc.selectedCount, 1);  // the selection stays, the new atoms are not selected
    EXPECT_EQ(doc.atomSelected[1], 0);
}

TEST_F(AtomEditing, PasteOfTextsThatAreNoAtomListAddsNothing) {
    struct Case {
        const char* text;
        int added;
    } cases[] = {
        {"NumberAtoms=0\r\n", 0},
        {"2.5", 0},
        {"", 0},
        {"NumberAtoms=x\r\nC 1 2 3\r\n", 0},
        {"NumberAtoms=5\r\nC 1 2 3\r\nC 4 5 6", 2},  // fewer lines than announced, no final line end
        {"NumberAtoms=3\r\nC 1 2 3\r\nC 4 five 6\r\nC 7 8 9\r\n", 1},
        {"NumberAtoms=1000000000\r\n", 0},
    };
    for (const Case& k : cases) {
        DocumentData d{&reference_};
        EXPECT_EQ(pasteAtomsText(d, reference_, k.text), k.added) << k.text;
        EXPECT_EQ(d.atomCount, k.added) << k.text;
        EXPECT_TRUE(d.modified()) << k.text;
        EXPECT_EQ(d.cellA, 1) << k.text;
    }
}

TEST_F(AtomEditing, PasteNeverCreatesAnEleventhType) {
    DocumentData d{&reference_};
    std::string text = "NumberAtoms=11\n";
    for (int k = 0; k < 11; ++k) text += "X" + std::to_string(k) + " 0 0 " + std::to_string(k) + "\n";
    EXPECT_EQ(pasteAtomsText(d, reference_, text), 10);
    EXPECT_EQ(d.numTypes, MAX_TYPES);
}

TEST_F(AtomEditing, TagsAreUniqueByNameAndValueAndRetagTheSelection) {
    int si = addType(doc, "Si", 0, 0.5);
    for (int i = 0; i < 4; ++i) addAtom(doc, i, 0, 0, si);
    doc.atomTags[0] = TAG_INTERFACE_1;
    doc.atomTags[3] = TAG_INTERFACE_1;
    EXPECT_EQ(defaultTagName(doc), "Group1");
    select({0, 1});
    ASSERT_TRUE(createTag(doc, "Group1", 1));
    EXPECT_EQ(doc.atomTags[0], 1);
    EXPECT_EQ(doc.atomTags[1], 1);
    EXPECT_FALSE(createTag(doc, "Other", 1));
    EXPECT_FALSE(createTag(doc, "Group1", 2));
    EXPECT_EQ(doc.tagCount, 1);
    doc.selectNone();
    select({2});
    ASSERT_TRUE(createTag(doc, "Layer", TAG_INTERFACE_1));
    EXPECT_EQ(defaultTagName(doc), "Group3");

    doc.selectNone();
    select({1});
    doc.selectByTag(*tagValueByName(doc, "Layer"));  // adds to the selection, builder marks included
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(doc.selectedCount, 3);
    deselectByTag(doc, *tagValueByName(doc, "Layer"));
    EXPECT_EQ(selected(), (std::vector<int>{1}));
    EXPECT_EQ(doc.selectedCount, 1);
    EXPECT_FALSE(tagValueByName(doc, "None"));
}

TEST_F(AtomEditing, DeletingATagClearsItsNumberFromEveryAtom) {
    int si = addType(doc, "Si", 0, 0.5);
    for (int i = 0; i < 3; ++i) addAtom(doc, i, 0, 0, si);
    doc.atomTags[0] = TAG_SURFACE;
    doc.atomTags[2] = 5;
    select({1});
    ASSERT_TRUE(createTag(doc, "Top", TAG_SURFACE));
    doc.selectNone();
    select({2});
    ASSERT_TRUE(createTag(doc, "Five", 5));
    EXPECT_FALSE(deleteTag(doc, "Missing"));
    EXPECT_EQ(doc.selectedCount, 1);
    ASSERT_TRUE(deleteTag(doc, "Top"));
    EXPECT_EQ(doc.tagCount, 1);
    EXPECT_EQ(doc.tagNames[0], "Five");
    EXPECT_EQ(doc.tagValues[0], 5);
    EXPECT_TRUE(doc.tagNames[1].empty());
    EXPECT_EQ(doc.atomTags[0], 0);
    EXPECT_EQ(doc.atomTags[1], 0);
    EXPECT_EQ(doc.atomTags[2], 5);
    EXPECT_EQ(doc.selectedCount, 0);
}

// Every way a type is added keeps each pair record with its pair of types;
// the new pairs get the default record.
TEST_F(AtomEditing, AddedTypesLeaveThePairRecordsWithTheirPairs) {
    const std::vector<std::pair<const char*, std::function<void(DocumentData&)>>> adders = {
        {"paste", [&](DocumentData& d) { pasteAtomsText(d, reference_, "NumberAtoms=1\r\nC   1  1  1\r\n"); }},
        {"add atom", [&](DocumentData& d) { addElementAtom(d, reference_, "C", 1, 1, 1); }},
        {"change element", [&](DocumentData& d) { changeAtomElement(d, reference_, 4, "C"); }},
        {"set type",
         [&](DocumentData& d) {
             d.atomSelected[4] = 1;
             d.selectedCount = 1;
             setSelectedType(d, reference_, "C");
         }},
        {"import", [&](DocumentData& d) { typeForSymbol(d, reference_, "C"); }},
    };
    for (const auto& [how, add] : adders) {
        DocumentData d{&reference_};
        d.cellA = d.cellB = d.cellC = 10;
        d.cellVectorsFromParameters();
        const int ar = addType(d, "Ar", 0, 1), kr = addType(d, "Kr", 0, 1);
        for (int t : {ar, ar, kr, kr, kr}) addAtom(d, 0, 0, 0, t);
        for (int i = 1; i <= 2; ++i)
            for (int j = i; j <= 2; ++j) {
                d.pairPotentials[d.pairIndex(i, j)].kind = "LJ";
                d.pairPotentials[d.pairIndex(i, j)].u = 10 * i + j;
            }
        add(d);
        ASSERT_EQ(d.typeCount(), 3) << how;
        EXPECT_EQ(d.typeNames[2], "C") << how;
        for (int i = 1; i <= 3; ++i)
            for (int j = i; j <= 3; ++j) {
                const PairPotential& p = d.pairPotentials[d.pairIndex(i, j)];
                EXPECT_EQ(p.u, j <= 2 ? 10.0 * i + j : 0.0) << how << " " << i << "-" << j;
                EXPECT_EQ(p.kind, j <= 2 ? "LJ" : "Morse") << how << " " << i << "-" << j;
            }
    }
}

TEST_F(AtomEditing, AddBondModeBondsTwoPickedAtomsOnce) {
    int si = addType(doc, "Si", 0, 0.5);
    for (int i = 0; i < 3; ++i) addAtom(doc, i, 0, 0, si);
    doc.addBondMode = 1;
    EXPECT_EQ(pickAtom(doc, 0), PickEffect::RefreshSpheres);
    EXPECT_EQ(doc.bondFirstAtom, 0);
    EXPECT_EQ(pickAtom(doc, 0), PickEffect::None);  // picked again: deselected, nothing added
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_EQ(doc.bondCount, 0);

    pickAtom(doc, 0);
    EXPECT_EQ(pickAtom(doc, 2), PickEffect::RebuildScene);
    ASSERT_EQ(doc.bondCount, 1);
    EXPECT_EQ(doc.bondFirst[0], 0);
    EXPECT_EQ(doc.bondSecond[0], 2);
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_TRUE(doc.modified());

    pickAtom(doc, 2);
    EXPECT_EQ(pickAtom(doc, 0), PickEffect::AlreadyBonded);
    EXPECT_EQ(doc.bondCount, 1);
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_TRUE(selected().empty());
}

// A remembered first atom that is gone, not picked or the atom picked now
// never makes a bond: the pick starts a new one.
TEST_F(AtomEditing, AddBondModeNeverBondsAStaleFirstAtom) {
    int si = addType(doc, "Si", 0, 0.5);
    for (int i = 0; i < 4; ++i) addAtom(doc, i, 0, 0, si);
    doc.addBondMode = 1;
    const int stale[] = {9, 2, -1};  // beyond the atoms, the atom picked next, none
    for (int first : stale) {
        doc.selectNone();
        doc.atomSelected[1] = 1;  // selected otherwise (a lasso)
        doc.selectedCount = 1;
        doc.bondFirstAtom = first;
        EXPECT_EQ(pickAtom(doc, 2), PickEffect::RefreshSpheres) << first;
        EXPECT_EQ(doc.bondCount, 0) << first;
        EXPECT_EQ(selected(), std::vector<int>{2}) << first;
        EXPECT_EQ(doc.bondFirstAtom, 2) << first;
    }
    // An unpicked first atom (the pick was taken back) neither.
    doc.selectNone();
    doc.bondFirstAtom = -1;
    pickAtom(doc, 0);
    pickAtom(doc, 0);
    EXPECT_EQ(doc.bondFirstAtom, -1);
    doc.atomSelected[3] = 1;
    doc.selectedCount = 1;
    EXPECT_EQ(pickAtom(doc, 1), PickEffect::RefreshSpheres);
    EXPECT_EQ(doc.bondCount, 0);
    // From there on two picks bond as usual.
    EXPECT_EQ(pickAtom(doc, 3), PickEffect::RebuildScene);
    ASSERT_EQ(doc.bondCount, 1);
    EXPECT_EQ(doc.bondFirst[0], 1);
    EXPECT_EQ(doc.bondSecond[0], 3);
}

TEST_F(AtomEditing, PicksAreIgnoredWhileOnlyTheSelectionIsShownOrBondsAreRemoved) {
    int si = addType(doc, "Si", 0, 0.5);
    for (int i = 0; i < 3; ++i) addAtom(doc, i, 0, 0, si);
    doc.showSelectedOnly = 1;
    EXPECT_EQ(pickAtom(doc, 1), PickEffect::None);
    EXPECT_EQ(doc.selectedCount, 0);
    doc.showSelectedOnly = 0;
    EXPECT_EQ(pickAtom(doc, 1), PickEffect::RefreshSpheres);
    EXPECT_EQ(selected(), (std::vector<int>{1}));

    bond(0, 1);
    doc.removeBondMode = 1;
    EXPECT_EQ(pickAtom(doc, 2), PickEffect::None);
    EXPECT_EQ(pickBond(doc, 1, 2), PickEffect::None);
    EXPECT_EQ(pickBond(doc, 1, 0), PickEffect::RebuildScene);
    EXPECT_EQ(doc.bondCount, 0);
    EXPECT_EQ(doc.removeBondMode, 0);  // the last bond ends the mode
}

TEST_F(AtomEditing, LassoTogglesEachAtom) {
    int si = addType(doc, "Si", 0, 0.5);
    for (int i = 0; i < 6; ++i) addAtom(doc, i, 0, 0, si);
    select({1, 2});
    const int lasso[] = {0, 1, 2, 3, 4, 99};
    toggleAtoms(doc, lasso, 6);
    EXPECT_EQ(selected(), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(doc.selectedCount, 3);
}

TEST_F(AtomEditing, SelectionByPlaneTakesTheOriginsSide) {
    cubicCell(4);
    int si = addType(doc, "Si", 0, 0.5);
    const double points[][3] = {{1, 1, 1}, {3, 3, 3}, {4, 0, 0}, {2, 0, 0}, {2.5, 0, 0}, {0, 0, 0}, {-3, 3, 3}, {0, 4, 0}};
    for (const auto& p : points) addAtom(doc, p[0], p[1], p[2], si);
    struct Case {
        double a, b, c;
        std::vector<int> expected;
    } cases[] = {
        {1, 1, 1, {0, 2, 3, 4, 5, 6, 7}},  // atoms on the plane count
        {0.5, 0, 0, {0, 3, 5, 6, 7}},
        {-1, 1, 1, {6, 7}},  // -u + v + w >= 1
        {0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& k : cases) {
        selectByPlane(doc, k.a, k.b, k.c);
        EXPECT_EQ(selected(), k.expected) << k.a << " " << k.b << " " << k.c;
        EXPECT_EQ(doc.selectedCount, int(k.expected.size()));
        EXPECT_EQ(doc.planeIntercepts, (Vec3{k.a, k.b, k.c}));
    }
}

TEST_F(AtomEditing, SelectionByTypeReplacesTheSelection) {
    int si = addType(doc, "Si", 0, 0.5);
    int o = addType(doc, "O", 0, 0.5);
    addAtom(doc, 0, 0, 0, si, 1);
    addAtom(doc, 1, 0, 0, o);
    addAtom(doc, 2, 0, 0, o);
    selectByTypeName(doc, "O");
    EXPECT_EQ(selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(doc.selectedCount, 2);
    selectByTypeName(doc, "o");
    EXPECT_EQ(doc.selectedCount, 0);
}

TEST_F(AtomEditing, CopiesAreShiftedByWholeCellSteps) {
    cubicCell(3);
    int si = addType(doc, "Si", 0, 0.5);
    for (int i = 0; i < 5; ++i) addAtom(doc, 0, i, 0, si);
    doc.atomTags[0] = 9;
    select({0, 2});
    copySelectedAtoms(doc, 1, 0, 0, 2);
    ASSERT_EQ(doc.atomCount, 9);
    EXPECT_EQ(doc.selectedCount, 6);
    const double expected[][2] = {{3, 0}, {3, 2}, {6, 0}, {6, 2}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(doc.atomX[5 + k], expected[k][0]);
        EXPECT_DOUBLE_EQ(doc.atomY[5 + k], expected[k][1]);
        EXPECT_EQ(doc.atomTags[5 + k], 1);
        EXPECT_EQ(doc.atomSelected[5 + k], 1);
    }
    copySelectedAtoms(doc, 1, 0, 0, -3);
    EXPECT_EQ(doc.atomCount, 9);

    // Six selected atoms: the copies must keep the document within the limit,
    // also where Rep times the selection would overflow an int.
    struct Case {
        int rep;
        bool fits;
    };
    const int64_t room = (MAX_BUILT_ATOMS - 9) / 6;
    for (const Case& c : std::vector<Case>{
             {-3, true}, {0, true}, {int(room), true}, {int(room) + 1, false}, {2000000000, false}})
        EXPECT_EQ(copiesFit(doc, c.rep), c.fits) << c.rep;
}

TEST_F(AtomEditing, MovesUseFractionalShiftsOfTheCurrentCell) {
    doc.cellA = doc.cellB = 2;
    doc.cellC = 5;
    doc.cellAlpha = doc.cellBeta = 90;
    doc.cellGamma = 120;
    doc.cellVectorsFromParameters();
    int si = addType(doc, "Si", 0, 0.5);
    addAtom(doc, 1, 1, 1, si, 1);
    addAtom(doc, 0, 0, 0, si);
    moveSelectedAtoms(doc, 0.5, 0.5, 0.5);
    const Vec3 s = doc.fractionalToCartesian(0.5, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(doc.atomX[0], 1 + s[0]);
    EXPECT_DOUBLE_EQ(doc.atomY[0], 1 + s[1]);
    EXPECT_DOUBLE_EQ(doc.atomZ[0], 1 + s[2]);
    EXPECT_NEAR(std::hypot(s[0], s[1]), 1.0, 1e-12);  // half of a + b in a 120° cell
    EXPECT_EQ(doc.atomX[1], 0);

    scaleSelectedAtoms(doc, 2, 1, 1);
    EXPECT_DOUBLE_EQ(doc.atomX[0], 2 * (1 + s[0]));
    EXPECT_DOUBLE_EQ(doc.atomY[0], 1 + s[1]);
}

TEST_F(AtomEditing, SetTypeDropsEmptiedTypesAndRefreshesColours) {
    doc.elementColors[7] = makeColor(255, 0, 0);
    doc.elementRadii[7] = 0.6;
    int si = addType(doc, "Si", 0, 0.5);
    int o = addType(doc, "O", 0, 0.5);
    int h = addType(doc, "H", 0, 0.5);
    addAtom(doc, 0, 0, 0, si);
    addAtom(doc, 1, 0, 0, o);
    addAtom(doc, 2, 0, 0, h, 1);
    addAtom(doc, 3, 0, 0, h, 1);
    ASSERT_TRUE(setSelectedType(doc, reference_, "O"));
    EXPECT_EQ(doc.typeCount(), 2);
    EXPECT_EQ(doc.atomTypes[2], o);
    EXPECT_EQ(doc.atomTypes[3], o);
    EXPECT_EQ(doc.selectedCount, 0);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(doc.typeColors[1], makeColor(255, 0, 0));
    EXPECT_DOUBLE_EQ(doc.typeRadii[1], 0.6);

    select({0});
    ASSERT_TRUE(setSelectedType(doc, reference_, "Cl"));
    // Si lost its only atom: O is now type 1 and Cl type 2.
    EXPECT_EQ(doc.typeNames[0], "O");
    EXPECT_EQ(doc.typeNames[1], "Cl");
    EXPECT_EQ(doc.atomTypes[0], 2);
    EXPECT_EQ(doc.atomTypes[1], 1);
    EXPECT_DOUBLE_EQ(doc.typeMasses[1], 35.45);
    EXPECT_EQ(doc.typeColors[1], CL_COLOR);
    EXPECT_DOUBLE_EQ(doc.typeRadii[1], 1.0);
    EXPECT_EQ(doc.typeCharges[1], 0);
}

TEST_F(AtomEditing, SetTypeKeepsTheOtherTypesInOrder) {
    int t[4];
    const char* names[4] = {"Si", "O", "H", "C"};
    for (int k = 0; k < 4; ++k) t[k] = addType(doc, names[k], 0, 0.5);
    for (int k = 0; k < 4; ++k) addAtom(doc, k, 0, 0, t[k], k == 0 || k == 2);
    ASSERT_TRUE(setSelectedType(doc, reference_, "O"));
    EXPECT_EQ(doc.typeCount(), 2);
    EXPECT_EQ(doc.typeNames[0], "O");
    EXPECT_EQ(doc.typeNames[1], "C");
    const int expected[4] = {1, 1, 1, 2};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(doc.atomTypes[k], expected[k]) << k;
}

TEST_F(AtomEditing, SetTypeRefusesABlankNameAndAnEleventhType) {
    for (int k = 0; k < MAX_TYPES; ++k) {
        int type = addType(doc, "X" + std::to_string(k), 0, 0.5);
        addAtom(doc, k, 0, 0, type);
    }
    select({0});
    EXPECT_FALSE(setSelectedType(doc, reference_, "  "));
    EXPECT_FALSE(setSelectedType(doc, reference_, "C"));
    EXPECT_EQ(doc.atomTypes[0], 1);
    EXPECT_EQ(doc.typeCount(), MAX_TYPES);
    EXPECT_TRUE(setSelectedType(doc, reference_, "X9"));
    EXPECT_EQ(doc.typeCount(), MAX_TYPES - 1);
}

TEST_F(AtomEditing, AddedAtomsNeedAnElementSymbolAndRoomForItsType) {
    EXPECT_EQ(addElementAtom(doc, reference_, "Xx", 0, 0, 0), AddAtomResult::InvalidSymbol);
    EXPECT_EQ(addElementAtom(doc, reference_, "", 0, 0, 0), AddAtomResult::InvalidSymbol);
    EXPECT_EQ(doc.atomCount, 0);
    EXPECT_FALSE(doc.modified());
    EXPECT_EQ(addElementAtom(doc, reference_, "C", 1, 2, 3), AddAtomResult::Added);
    EXPECT_EQ(doc.typeColors[0], C_COLOR);
    EXPECT_DOUBLE_EQ(doc.typeRadii[0], 0.7);
    EXPECT_DOUBLE_EQ(doc.typeMasses[0], 12.011);
    EXPECT_DOUBLE_EQ(doc.typeElementValues[0], 6);  // as a type made by changing an atom's element
    for (int k = 1; k < MAX_TYPES; ++k) addType(doc, "X" + std::to_string(k), 0, 0.5);
    EXPECT_EQ(addElementAtom(doc, reference_, "Cl", 0, 0, 0), AddAtomResult::TooManyTypes);
    EXPECT_EQ(addElementAtom(doc, reference_, "C", 0, 0, 0), AddAtomResult::Added);
    EXPECT_EQ(doc.atomCount, 2);
    EXPECT_EQ(doc.atomTypes[1], 1);
}

}  // namespace
