#include "document/document_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "document/reference_data.h"

TEST(DocumentData, NewDocumentHasTheDefaults) {
    DocumentData d;
    EXPECT_EQ(d.atomCount, 0);
    EXPECT_EQ(d.selectedCount, 0);
    EXPECT_EQ(d.typeCount(), 0);
    EXPECT_EQ(d.numTypes, 0);
    EXPECT_EQ(d.cellA, 1.0);
    EXPECT_EQ(d.cellGamma, 90.0);
    EXPECT_EQ(d.spaceGroup, 1);
    EXPECT_EQ(d.spaceGroupSymbol, "P1");
    EXPECT_TRUE(d.spaceGroupSetting.empty());
    EXPECT_EQ(d.cellMatrix, (Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));

    for (int i = 0; i < USED_PAIR_RECORDS; ++i) {
        const PairPotential& p = d.pairPotentials[i];
        EXPECT_EQ(p.kind, "Morse");
        EXPECT_EQ(p.u, 0.0);
        EXPECT_EQ(p.alfa, 0.0);
        EXPECT_EQ(p.r0, 0.0);
        EXPECT_EQ(p.rc, 0.0);
        EXPECT_EQ(p.ljN, 12.0);
        EXPECT_EQ(p.ljM, 6.0);
        EXPECT_EQ(p.tablePoints, 5000);
    }
    EXPECT_TRUE(d.pairPotentials[USED_PAIR_RECORDS].kind.empty());

    // Run and wall defaults.
    EXPECT_EQ(d.timeFemtoseconds, 1);
    EXPECT_EQ(d.timeReduced, 0);
    EXPECT_EQ(d.timeStep, 1);
    EXPECT_EQ(d.stepCount, 1000);
    EXPECT_EQ(d.printPeriod, 20);
    EXPECT_EQ(d.savePeriod, 20);
    EXPECT_EQ(d.clampTemperature, 293.0);
    EXPECT_EQ(d.initialTemperature, 293.0);
    EXPECT_EQ(d.bulkModulus, 0.623);
    EXPECT_EQ(d.listMaxNeighbours, 300);
    EXPECT_EQ(d.hardSphereEmin, 1e19);
    EXPECT_EQ(d.wallU, 0.295);
    EXPECT_EQ(d.wallR0, 3.321);
    EXPECT_EQ(d.wallAlfa, 1.062);
    EXPECT_EQ(d.wallCutoff, 2.2);
    for (const WallRecord& w : d.walls) {
        EXPECT_EQ(w.lowerFree, 1);
        EXPECT_EQ(w.lowerOffset, -1000.0);
        EXPECT_EQ(w.upperOffset, 1000.0);
    }
    EXPECT_EQ(d.conductivitySettings, (std::array<int32_t, 5>{20, 5000, 50, 100, 100000}));
    EXPECT_EQ(d.externalEngineSettings.gaussianMethod, "PM3");
    EXPECT_EQ(d.backgroundTop, makeColor(92, 126, 255));
    EXPECT_EQ(d.bondColor, 0xFFFF0000u);  // opaque blue: blue in bits 16-23
    EXPECT_EQ(d.elementRadii[0], 0.5);
    EXPECT_EQ(d.atomX.size(), 100u);
    EXPECT_EQ(d.asymX.size(), 20u);
    EXPECT_EQ(d.fixedAtoms.size(), 100u);
    EXPECT_TRUE(d.openedFilePath.empty());
    EXPECT_EQ(d.calcConductivity, 0);
    EXPECT_FALSE(d.openDialogFlags.anyOpen());
    d.openDialogFlags.measurement[2] = 1;
    EXPECT_TRUE(d.openDialogFlags.anyOpen());
}

// A small document past its arrays' first size keeps small arrays: every
// open window does not hold blocks of a million elements.
TEST(DocumentData, ArraysOfASmallDocumentStaySmall) {
    DocumentData d;
    for (uint32_t i = 0; i < 101; ++i) d.setAtom(i, i, 0, 0, 1, 0, 0);
    d.atomCount = 101;
    for (const DoubleArray* a : {&d.atomX, &d.atomY, &d.atomZ}) EXPECT_LT(a->capacity(), 1000u);
    for (const IntArray* a : {&d.atomTypes, &d.atomSelected, &d.atomTags}) EXPECT_LT(a->capacity(), 1000u);
    EXPECT_EQ(d.atomX[100], 100.0);
}

TEST(DocumentData, TemporaryFolderLivesWithTheDocument) {
    std::string folder;
    {
        DocumentData d;
        folder = d.tempFolder.path();
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        std::ofstream(folder + "/1.tvr") << "snapshot";
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(DocumentData, TypeTableLookups) {
    DocumentData d;
    d.typeNames[0] = "Si";
    d.typeNames[1] = "O";
    EXPECT_EQ(d.typeCount(), 2);
    d.typeNames[1] = " ";
    d.typeNames[2] = "O";
    EXPECT_EQ(d.typeCount(), 1);
    EXPECT_TRUE(d.hasType("O"));
    EXPECT_EQ(d.findTypeIndex("O"), 2);
    EXPECT_EQ(d.findTypeIndex("si"), -1);
    EXPECT_FALSE(d.hasType("si"));
    EXPECT_EQ(DocumentData::padText("Si").size(), 36u);
    EXPECT_EQ(DocumentData::padText(std::string(40, 'x')).size(), 40u);
}

TEST(DocumentData, PairRecordsFollowTheUpperTriangle) {
    DocumentData d;
    d.typeNames[0] = "A";
    d.typeNames[1] = "B";
    d.typeNames[2] = "C";
    int expected = 0;
    for (int i = 1; i <= 3; ++i)
        for (int j = i; j <= 3; ++j) EXPECT_EQ(d.pairIndex(i, j), expected++);
    EXPECT_EQ(d.pairIndex(3, 1), d.pairIndex(1, 3));
    d.typeNames[3] = "D";
    EXPECT_EQ(d.pairIndex(2, 2), 4);
    for (int t = 4; t < MAX_TYPES; ++t) d.typeNames[t] = "X" + std::to_string(t);
    EXPECT_EQ(d.pairIndex(10, 10), USED_PAIR_RECORDS - 1);
}

TEST(DocumentData, ElementLookupsNeverIndexPastTheTable) {
    ReferenceData reference;
    reference.elements[13].symbol = "Si";
    reference.bondRadii[13] = 1.11;
    reference.elementColorTable[13] = makeColor(240, 200, 160);
    {
        DocumentData d(&reference);
        EXPECT_EQ(d.elementColor("Si"), makeColor(240, 200, 160));
        EXPECT_EQ(d.elementBondRadius("Si"), 1.11);
        d.setElementRadius("Si", 0.9);
        EXPECT_EQ(d.elementRadius("Si"), 0.9);
        d.setElementColor("Si", 7);
        EXPECT_EQ(d.elementColor("Si"), 7u);

        // Unknown symbols (and the wrong case) change nothing and read safely.
        auto colors = d.elementColors;
        auto radii = d.elementRadii;
        d.setElementColor("Xx", 5);
        d.setElementRadius("si", 3.0);
        EXPECT_EQ(d.elementColors, colors);
        EXPECT_EQ(d.elementRadii, radii);
        EXPECT_EQ(d.elementColor("Xx"), 0u);
        EXPECT_EQ(d.elementBondRadius("Xx"), 0.0);
        EXPECT_EQ(d.elementRadius("Xx"), 0.5);
    }
}

TEST(DocumentData, ParseFraction) {
    EXPECT_DOUBLE_EQ(parseFraction("0.25"), 0.25);
    EXPECT_DOUBLE_EQ(parseFraction("1/3"), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(parseFraction(" 2 / 8"), 0.25);
    EXPECT_DOUBLE_EQ(parseFraction("1e-3"), 0.001);
}

// The change notice: every mutator of the document moves its revision and
// tells the listener; a change of the selection alone asks the views to
// recolour, anything else to rebuild. Reading the document moves nothing.
TEST(DocumentData, MutatorsMarkTheirChanges) {
    struct Case {
        const char* name;
        std::function<void(DocumentData&)> change;
        DocumentChange kind;
    };
    const Mat3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    const std::vector<Case> cases = {
        {"selectAll", [](DocumentData& d) { d.selectAll(); }, DocumentChange::Selection},
        {"selectNone", [](DocumentData& d) { d.selectNone(); }, DocumentChange::Selection},
        {"selectInBox", [](DocumentData& d) { d.selectInBox(-1, 1, -1, 1, -1, 1); }, DocumentChange::Selection},
        {"selectInSphere", [](DocumentData& d) { d.selectInSphere(0, 0, 0, 1); }, DocumentChange::Selection},
        {"selectInCylinder", [](DocumentData& d) { d.selectInCylinder(0, 0, 0, 0, 1, 1); },
         DocumentChange::Selection},
        {"selectByTag", [](DocumentData& d) { d.selectByTag(0); }, DocumentChange::Selection},
        {"setAtom", [](DocumentData& d) { d.setAtom(0, 5, 5, 5, 1, 0, 0); }, DocumentChange::Structure},
        {"copySelectedShifted", [](DocumentData& d) { d.copySelectedShifted(1, 0, 0, 1); },
         DocumentChange::Structure},
        {"transformAllAtoms", [identity](DocumentData& d) { d.transformAllAtoms(identity); },
         DocumentChange::Structure},
        {"wrapIntoSupercell", [](DocumentData& d) { d.wrapIntoSupercell(); }, DocumentChange::Structure},
        {"appendType", [](DocumentData& d) { d.appendType("O"); }, DocumentChange::Structure},
        {"removeUnusedTypes", [](DocumentData& d) { d.removeUnusedTypes(); }, DocumentChange::Structure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentData d;
        d.typeNames[0] = "Si";
        d.numTypes = 1;
        d.setAtom(0, 0, 0, 0, 1, 1, 0);
        d.atomCount = 1;
        d.selectedCount = 1;
        std::vector<DocumentChange> heard;
        d.setChangeListener([&heard](DocumentChange kind) { heard.push_back(kind); });
        const uint64_t revision = d.revision(), structure = d.structureRevision();
        // Looking moves nothing.
        (void)d.selectionClipboardText();
        (void)d.typeInUse(1);
        EXPECT_EQ(d.revision(), revision);
        ASSERT_TRUE(heard.empty());

        c.change(d);
        EXPECT_GT(d.revision(), revision);
        ASSERT_FALSE(heard.empty());
        const bool structural = std::find(heard.begin(), heard.end(), DocumentChange::Structure) != heard.end();
        EXPECT_EQ(structural, c.kind == DocumentChange::Structure);
        EXPECT_EQ(d.structureRevision() > structure, c.kind == DocumentChange::Structure);
    }
}
