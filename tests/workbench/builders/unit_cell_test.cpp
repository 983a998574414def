// The crystal builder's data side: tables into the document, expansion by
// the space group's operators, apply as a super cell, density, and the two
// unit-cell commands.
#include "builders/unit_cell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "builder_fixture.h"
#include "formats/document_format.h"
#include "support/test_support.h"

namespace {

// Exercises the way from typed atom rows to a filled document. Rows go through the group's
// operators into the unit cell, that cell is copied by the three counts into atoms, and density or
// a new unit cell is then worked out from the result. The refusal tests follow one pattern: put a
// known state into the document, send in bad input, and check that the old state is still there.
// The class adds nothing to the shared fixture, whose reference data each document points to.
class UnitCellTest : public BuilderTest {};

// The two name functions are inverses over this table, and a code without a special name, such as
// b1, passes through unchanged both ways.
TEST_F(UnitCellTest, SettingNamesAndKeys) {
    struct Case {
        std::string code, name;
    };
    for (const Case& c : std::vector<Case>{{"R", "Rhombohedral"}, {"H", "Hexagonal"}, {"1", "Origin_1"},
                                           {"2", "Origin_2"}, {"", "None"}, {"b1", "b1"}}) {
        EXPECT_EQ(settingNameOfCode(c.code), c.name);
        EXPECT_EQ(settingCodeOfName(c.name), c.code);
    }
    // The operator key is the group number alone for "None"; any other setting name is turned into
    // its code first, so 166 with Rhombohedral gives 166:R.
    EXPECT_EQ(crystalGroupKey(62, "None"), "62");
    EXPECT_EQ(crystalGroupKey(62, ""), "62");
    EXPECT_EQ(crystalGroupKey(166, "Rhombohedral"), "166:R");
    EXPECT_EQ(crystalGroupKey(227, "Origin_2"), "227:2");
}

TEST_F(UnitCellTest, ExpansionCasesOfTheBuildButton) {
    struct Case {
        const char* what;
        int group;
        std::string setting;
        // Coordinates are text, as they stand in the table, so each case also covers reading the
        // numbers.
        std::vector<CrystalAtomRow> asymmetric;
        std::vector<std::array<double, 3>> expected;
    };
    // Group 1 has only the identity and leaves the rows alone, apart from setting tiny values to
    // 0. Group 2 adds the image at -x, -y, -z and folds positions into [0, 1): 0.25 gives -0.25,
    // which becomes 0.75.
    const std::vector<Case> cases = {
        {"P1 keeps coordinates unreduced", 1, "", {{"Si", "1.5", "-0.2", "0"}}, {{1.5, -0.2, 0}}},
        {"P1 keeps duplicates", 1, "", {{"Si", "0.1", "0.1", "0.1"}, {"Si", "0.1", "0.1", "0.1"}},
         {{0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}}},
        {"P1 zeroes tiny coordinates only below 1e-7", 1, "", {{"Si", "-3e-8", "2e-7", "0"}}, {{0, 2e-7, 0}}},
        {"P-1 origin is its own image", 2, "", {{"Si", "0", "0", "0"}}, {{0, 0, 0}}},
        {"P-1 general site", 2, "", {{"Si", "0.25", "0.25", "0.25"}}, {{0.25, 0.25, 0.25}, {0.75, 0.75, 0.75}}},
        // -3e-8 reduces to 0.99999997, which is kept; its image at 3e-8 is the
        // same position.
        {"P-1 keeps a reduced -3e-8", 2, "", {{"Si", "-3e-8", "0", "0"}}, {{std::fmod(-3e-8 + 10.0, 1.0), 0, 0}}},
    };
    for (const Case& c : cases) {
        // A new document for each case keeps the counts free of atoms from the case before.
        DocumentData doc(&BuilderTest::reference());
        UnitCellBuild build = buildUnitCell(doc, c.group, c.setting, c.asymmetric, programFolder());
        ASSERT_TRUE(build.outcome.ok()) << c.what;
        EXPECT_TRUE(build.operators.ok()) << c.what;
        // This must stop the test on a mismatch, because the loop below indexes the expected list
        // by the document's count.
        ASSERT_EQ(doc.unitCount, int(c.expected.size())) << c.what;
        for (int i = 0; i < doc.unitCount; ++i) {
            // The tolerance is far below the 1e-7 cutoff, so a 2e-7 that was wrongly set to 0, or
            // a 3e-8 that was wrongly kept, would fail.
            EXPECT_NEAR(doc.unitX[i], c.expected[i][0], 1e-12) << c.what;
            EXPECT_NEAR(doc.unitY[i], c.expected[i][1], 1e-12) << c.what;
            EXPECT_NEAR(doc.unitZ[i], c.expected[i][2], 1e-12) << c.what;
        }
        EXPECT_TRUE(doc.modified());
        EXPECT_EQ(build.unitRows.size(), c.expected.size());
    }
}

TEST_F(UnitCellTest, FoldedNeighboursMergeOnlyForTheSameSpecies) {
    // 0.9995 and 0.0003 are 0.0008 apart across the cell face.
    DocumentData doc(&BuilderTest::reference());
    // The images are at (0.0005, 0.8, 0.7) and (0.9997, 0.8, 0.7), which are again 0.0008 apart
    // across the face, so both positions of the second atom are dropped.
    buildUnitCell(doc, 2, "", {{"Si", "0.9995", "0.2", "0.3"}, {"Si", "0.0003", "0.2", "0.3"}}, programFolder());
    EXPECT_EQ(doc.unitCount, 2);  // the second atom and its image repeat the first two
    DocumentData mixed(&BuilderTest::reference());
    // The same positions with two species keep all four atoms: closeness alone does not make a
    // duplicate.
    buildUnitCell(mixed, 2, "", {{"Si", "0.9995", "0.2", "0.3"}, {"O", "0.0003", "0.2", "0.3"}}, programFolder());
    EXPECT_EQ(mixed.unitCount, 4);
}

TEST_F(UnitCellTest, UnitCellSpeciesFollowTheExpansion) {
    DocumentData doc(&BuilderTest::reference());
    // O lies on a general site and gives two positions, while Si at the origin is its own image
    // and gives one. The three rows stay grouped by the atom they came from.
    UnitCellBuild build = buildUnitCell(doc, 2, "", {{"O", "0.1", "0.2", "0.3"}, {"Si", "0", "0", "0"}},
                                        programFolder());
    EXPECT_EQ(doc.unitTypeNames[0], "O");
    EXPECT_EQ(doc.unitTypeNames[1], "Si");
    ASSERT_EQ(build.unitRows.size(), 3u);
    EXPECT_EQ(build.unitRows[0].symbol, "O");
    EXPECT_EQ(build.unitRows[0].a, "0.1");
    // The image of 0.1 is -0.1, folded to 0.9 and written back as short text.
    EXPECT_EQ(build.unitRows[1].a, "0.9");
    EXPECT_EQ(build.unitRows[2].symbol, "Si");
}

// A failed operator lookup is not a failed build. The outcome stays ok, the reason is in the
// operators' status, and the unit cell is left with no atoms, so a caller has to look at both.
TEST_F(UnitCellTest, MissingKeyOrFileGivesAnEmptyUnitCell) {
    DocumentData doc(&BuilderTest::reference());
    UnitCellBuild build = buildUnitCell(doc, 62, "Nonexistent", {{"Si", "0.1", "0.2", "0.3"}}, programFolder());
    EXPECT_TRUE(build.outcome.ok());
    EXPECT_EQ(build.operators.status, SymopReadResult::Status::KeyMissing);
    EXPECT_EQ(doc.unitCount, 0);
    EXPECT_TRUE(build.unitRows.empty());

    // Whatever the failed read writes to stderr is caught and dropped, to keep it out of the test
    // output.
    testing::internal::CaptureStderr();
    build = buildUnitCell(doc, 2, "", {{"Si", "0.1", "0.2", "0.3"}}, "/nonexistent/folder/");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(build.operators.status, SymopReadResult::Status::FileMissing);
    EXPECT_EQ(doc.unitCount, 0);
}

TEST_F(UnitCellTest, OrthorhombicSettingNoneUsesTheNumberAlone) {
    DocumentData doc(&BuilderTest::reference());
    UnitCellBuild build = buildUnitCell(doc, 62, "None", {{"Si", "0.1", "0.2", "0.3"}}, programFolder());
    EXPECT_TRUE(build.operators.ok()) << build.operators.message;
    EXPECT_EQ(doc.unitCount, 8);  // the general position of Pnma
}

TEST_F(UnitCellTest, BadTablesAreRefusedAndChangeNothing) {
    DocumentData doc(&BuilderTest::reference());
    // A good build first, giving one asymmetric atom and two unit-cell atoms, so that a refused
    // build has something it could damage.
    buildUnitCell(doc, 2, "", {{"Si", "0.1", "0.2", "0.3"}}, programFolder());
    UnitCellBuild build = buildUnitCell(doc, 2, "", {{"Si", "0.1", "abc", "0.3"}}, programFolder());
    EXPECT_FALSE(build.outcome.ok());
    // The message has to quote the text that could not be read, so the user can find the cell of
    // the table.
    EXPECT_NE(build.outcome.text.find("\"abc\""), std::string::npos) << build.outcome.text;
    EXPECT_EQ(doc.asymCount, 1);
    EXPECT_EQ(doc.unitCount, 2);

    // Eleven rows of eleven different species. Group 1 adds no positions, so the refusal comes
    // from the table itself and not from the expansion.
    std::vector<CrystalAtomRow> eleven;
    for (const char* s : {"H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na"}) eleven.push_back({s, "0", "0", "0"});
    build = buildUnitCell(doc, 1, "", eleven, programFolder());
    EXPECT_FALSE(build.outcome.ok());
    EXPECT_EQ(doc.asymCount, 1);
}

TEST_F(UnitCellTest, RockSaltAppliedAsUnitAndSuperCell) {
    const double a = 5.64;
    for (int n : {1, 2}) {
        DocumentData doc(&BuilderTest::reference());
        CrystalDescription salt =
            cubicCrystal(225, a, {{"Na", "0", "0", "0"}, {"Cl", "0.5", "0.5", "0.5"}}, {n, n, n});
        CrystalApply result = applyCrystal(doc, salt, programFolder());
        ASSERT_TRUE(result.outcome.ok()) << result.outcome.text;
        // Four Na and four Cl. The unit cell does not depend on n; only the atom count grows, to
        // 64 for n = 2.
        EXPECT_EQ(doc.unitCount, 8);
        EXPECT_EQ(doc.atomCount, 8 * n * n * n);
        EXPECT_EQ(doc.typeNames[0], "Na");
        EXPECT_EQ(doc.typeNames[1], "Cl");
        EXPECT_EQ(doc.numTypes, 2);
        // Four formula units per cell; 1e-24 turns cubic angstroms into cubic centimetres.
        const double expected = 4 * (22.98976928 + 35.45) * AMU_GRAMS / (a * a * a * 1e-24);
        EXPECT_NEAR(result.density, expected, 1e-9);
        // A plain number beside the formula, because the formula shares AMU_GRAMS with the other
        // tests' units and could not show a wrong constant.
        EXPECT_NEAR(result.density, 2.16, 0.01);
        // In lattice mode the box is measured in cells, so it equals the count and not n times
        // 5.64.
        EXPECT_EQ(doc.boxA, n);
        EXPECT_EQ(doc.cellBoxMode, CellBoxMode::Lattice);
        EXPECT_EQ(doc.selectedCount, 0);
        EXPECT_EQ(countSelected(doc), 0);
        EXPECT_EQ(doc.spaceGroup, 225);
        EXPECT_EQ(doc.superCellN3, n);
        // Nearest neighbours are Na-Cl at a/2: no duplicate from the expansion
        // or the replication.
        EXPECT_NEAR(minimumSeparation(doc), a / 2, 1e-9);
        // Applying again rebuilds from the unit cell instead of adding to it.
        applyOrFail(doc, salt);
        EXPECT_EQ(doc.atomCount, 8 * n * n * n);
    }
}

// A super cell past the limit is refused before the document changes, also
// when the counts alone would overflow the atom count; the limit itself is
// built.
TEST_F(UnitCellTest, TooLargeSuperCellsAreRefusedUnchanged) {
    struct Case {
        // When true, the operators expand the two salt atoms to 8 per cell; when false, the single
        // row in unitRows is the whole cell.
        bool rebuild;
        std::array<int, 3> counts;
        bool accepted;
    };
    DocumentData doc(&BuilderTest::reference());
    // Copper with a = 4.0 differs from the salt in type, edge and atom count, so a partial apply
    // would show in one of the checks below.
    applyOrFail(doc, cubicCrystal(225, 4.0, {{"Cu", "0", "0", "0"}}, {1, 1, 1}));
    const int before = doc.atomCount;
    // The first case is 8e9 atoms, too many for 32 bits, and the second has 1e21 cells, too many
    // for 64 bits as well. 5000 x 1000 x 1000 is 5e9, which cut to 32 bits would still be
    // positive, so testing for a negative product would not be enough.
    for (const Case& c : std::vector<Case>{{true, {1000, 1000, 1000}, false},
                                           {true, {10000000, 10000000, 10000000}, false},
                                           {true, {100, 100, 126}, false},  // 8 x 1.26 million atoms
                                           {false, {5000, 1000, 1000}, false},
                                           {false, {100, 100, 1000}, true},  // one atom per cell, at the limit
                                           {true, {2, 2, 2}, true}}) {
        CrystalDescription salt =
            cubicCrystal(225, 5.64, {{"Na", "0", "0", "0"}, {"Cl", "0.5", "0.5", "0.5"}}, c.counts);
        salt.rebuildUnitCell = c.rebuild;
        salt.unitRows = {{"Cu", "0", "0", "0"}};
        // The size check needs only the description, so it can run before any document is
        // involved.
        const BuilderOutcome check = checkCrystalSize(salt, programFolder());
        EXPECT_EQ(check.ok(), c.accepted) << c.counts[0] << " " << c.counts[1] << " " << c.counts[2];
        // Accepted sizes are only checked here; applying one would replace the copper cell that
        // the comparisons rely on.
        if (c.accepted) continue;
        CrystalApply result = applyCrystal(doc, salt, programFolder());
        EXPECT_FALSE(result.outcome.ok());
        EXPECT_EQ(result.outcome.text, check.text);
        EXPECT_EQ(doc.atomCount, before);
        EXPECT_EQ(doc.cellA, 4.0);
        EXPECT_EQ(doc.typeNames[0], "Cu");
    }
}

TEST_F(UnitCellTest, HandEditedUnitCellEntersUnchangedWithoutRebuild) {
    DocumentData doc(&BuilderTest::reference());
    // With a rebuild, group 225 would turn this one atom into four. The three rows set below must
    // win instead, and 3 x 2 copies give the 6 atoms expected.
    CrystalDescription c = cubicCrystal(225, 4.0, {{"Cu", "0", "0", "0"}}, {2, 1, 1});
    c.rebuildUnitCell = false;
    c.unitRows = {{"Cu", "0", "0", "0"}, {"Cu", "0.5", "0.5", "0"}, {"Au", "0.5", "0", "0.5"}};
    CrystalApply result = applyCrystal(doc, c, programFolder());
    ASSERT_TRUE(result.outcome.ok());
    EXPECT_FALSE(result.unitRowsRebuilt);
    EXPECT_EQ(doc.rebuildUnitCellOnOk, 0);
    EXPECT_EQ(doc.atomCount, 6);
    EXPECT_EQ(doc.typeNames[1], "Au");
    // Copies follow the whole cell, so index 3 is atom 0 moved by a = 4.0.
    EXPECT_DOUBLE_EQ(doc.atomX[3], 4.0);  // the copy of the first atom along a
}

TEST_F(UnitCellTest, BicrystalTagsSurviveApplyOnlyInTheUnitCell) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 3.0, {2, 1, 1});
    doc.atomTags[0] = TAG_GRAIN_1;
    doc.atomTags[1] = TAG_INTERFACE_2;
    // Makes the 6 x 3 x 3 box the unit cell and carries the atom tags over to the unit cell's
    // tags.
    rebuildAsUnitCell(doc);
    // The unit cell's tags reach the atoms only while interfaceLabels is set. The second pass has
    // the same tags but the flag off, and expects zeros.
    for (uint8_t csl : {uint8_t(1), uint8_t(0)}) {
        doc.interfaceLabels = csl;
        CrystalDescription c = cubicCrystal(1, 6.0, {}, {1, 2, 1});
        // The helper takes a single edge, so the three different ones are put in afterwards.
        c.parameters = {"6", "3", "3", "90", "90", "90"};
        c.rebuildUnitCell = false;
        c.unitRows = unitCellRows(doc);
        applyOrFail(doc, c);
        ASSERT_EQ(doc.atomCount, 4);
        EXPECT_EQ(doc.atomTags[0], csl ? TAG_GRAIN_1 : 0);
        EXPECT_EQ(doc.atomTags[1], csl ? TAG_INTERFACE_2 : 0);
        EXPECT_EQ(doc.atomTags[2], 0);  // copies along b
        EXPECT_EQ(doc.atomTags[3], 0);
        // Sets the marks again, so that the pass with the flag off has marks to ignore whatever
        // the first apply left behind.
        doc.unitCellTags[0] = TAG_GRAIN_1;
        doc.unitCellTags[1] = TAG_INTERFACE_2;
    }
}

// The super cell is the unit cell copied along a, b and c by the document's
// copy command, to the last bit of every position (-0 included), with the
// unit cell's marks on the first copy only.
TEST_F(UnitCellTest, SuperCellIsTheUnitCellCopiedAlongTheCellVectors) {
    CrystalDescription salt =
        cubicCrystal(225, 5.64, {{"Na", "-0", "0", "0"}, {"Cl", "0.5", "0.5", "0.5"}}, {3, 2, 4});
    CrystalDescription triclinic = cubicCrystal(1, 4.0, {{"Cu", "0", "0", "0"}}, {2, 3, 2});
    triclinic.rebuildUnitCell = false;
    // The unreadable b leaves the cell edge at the document's own 7.0, so that path is compared
    // bit by bit too.
    triclinic.parameters = {"4.1", "x", "5.3", "80", "95", "110"};
    triclinic.unitRows = {{"Cu", "0", "0", "0"}, {"Cu", "0.5", "0.5", "0"}, {"Au", "0.5", "0", "0.5"}};
    CrystalDescription hexagonal = cubicCrystal(194, 3.2, {{"Mg", "0.333333", "0.666667", "0.25"}}, {5, 4, 3});
    hexagonal.parameters = {"3.21", "3.21", "5.21", "90", "90", "120"};
    for (const CrystalDescription* crystal : {&salt, &triclinic, &hexagonal}) {
        DocumentData built(&BuilderTest::reference());
        DocumentData copied(&BuilderTest::reference());
        // Both documents need the same starting state, since the edge b, the flag and the marks
        // all feed into the result.
        for (DocumentData* doc : {&built, &copied}) {
            doc->cellB = 7.0;  // kept where the text is no number
            doc->interfaceLabels = 1;
            doc->unitCellTags[0] = TAG_GRAIN_1;
            doc->unitCellTags[2] = TAG_INTERFACE_2;
        }
        applyOrFail(built, *crystal);
        CrystalDescription one = *crystal;
        // One document gets all copies in a single apply; the other gets one cell and then the
        // copy command, which reads its counts from the document.
        one.counts = {1, 1, 1};
        applyOrFail(copied, one);
        copied.selectAll();
        copied.superCellN1 = crystal->counts[0];
        copied.superCellN2 = crystal->counts[1];
        copied.superCellN3 = crystal->counts[2];
        copied.replicateSupercell();

        const int n = copied.atomCount;
        // Must hold before the memory comparisons, which read n entries from both sides.
        ASSERT_EQ(built.atomCount, n);
        // Makes sure that copying has taken place; otherwise two plain unit cells would agree
        // trivially.
        ASSERT_GT(n, copied.unitCount);
        EXPECT_EQ(built.copyCursor, n);
        EXPECT_EQ(built.selectedCount, 0);
        EXPECT_EQ(countSelected(built), 0);
        const size_t doubles = size_t(n) * sizeof(double), ints = size_t(n) * sizeof(int32_t);
        // Compares bytes because == treats -0 and 0 as equal.
        EXPECT_EQ(std::memcmp(built.atomX.data(), copied.atomX.data(), doubles), 0);
        EXPECT_EQ(std::memcmp(built.atomY.data(), copied.atomY.data(), doubles), 0);
        EXPECT_EQ(std::memcmp(built.atomZ.data(), copied.atomZ.data(), doubles), 0);
        EXPECT_EQ(std::memcmp(built.atomTypes.data(), copied.atomTypes.data(), ints), 0);
        EXPECT_EQ(std::memcmp(built.atomTags.data(), copied.atomTags.data(), ints), 0);
    }
}

// A build stopped at any report of its progress leaves the document as it
// was, to the byte of its saved file. One that runs to its end has asked
// about every 4096 atoms, holds no more room than its atoms take, and gives
// the document what a plain Apply gives.
TEST_F(UnitCellTest, AStoppedBuildLeavesTheDocumentAsItWas) {
    struct StopAt : WorkProgress {
        explicit StopAt(int n) : stopAt(n) {}
        int stopAt;  // the report that stops the build; 0 for none
        int reports = 0;
        int64_t done = 0, total = 0;
        bool report(int64_t d, int64_t t) override {
            // Each report must be further on than the last; a repeated or falling count fails.
            EXPECT_GT(d, done);
            done = d;
            total = t;
            // Counts first and then compares, so the first report is number 1 and a stopAt of 0
            // never matches.
            return ++reports != stopAt;
        }
    };
    testsupport::TempDir dir;
    // Writes and reads back the same file each time, with a default view, so that two results
    // differ only if the documents do.
    auto saved = [&](const DocumentData& doc) {
        const std::string path = dir.file("saved.tvr");
        EXPECT_TRUE(writeDocumentFile(path, doc, DocumentView{}));
        return testsupport::readFile(path);
    };
    // A tag and a selected atom are included because an apply replaces them too; a build that
    // cleared them early would change the saved bytes.
    auto startingDocument = [](DocumentData& doc) {
        makeFcc(doc, 3.61, {2, 2, 2});
        doc.atomTags[3] = TAG_SURFACE;
        doc.atomSelected[5] = 1;
        doc.selectedCount = 1;
    };
    DocumentData doc(&BuilderTest::reference());
    startingDocument(doc);
    const std::string before = saved(doc);
    // 8 x 1320 atoms: two reports.
    const CrystalDescription salt =
        cubicCrystal(225, 5.64, {{"Na", "0", "0", "0"}, {"Cl", "0.5", "0.5", "0.5"}}, {11, 10, 12});
    // Reports come at 4096 and 8192 atoms; the next would be at 12288, past the 10560 of this
    // crystal, so these are all the places to stop.
    for (int stopAt : {1, 2}) {
        StopAt progress(stopAt);
        SuperCell stopped = buildSuperCell(doc, salt, programFolder(), &progress);
        EXPECT_TRUE(stopped.stopped);
        EXPECT_EQ(progress.reports, stopAt);
        EXPECT_EQ(progress.total, 10560);
        EXPECT_EQ(saved(doc), before);
    }

    StopAt never(0);
    SuperCell finished = buildSuperCell(doc, salt, programFolder(), &never);
    ASSERT_FALSE(finished.stopped);
    EXPECT_EQ(never.reports, 2);
    EXPECT_EQ(finished.count, 10560);
    // Exact capacity means the room was reserved from the known count and not grown by doubling.
    EXPECT_EQ(finished.x.capacity(), 10560u);
    // Even a finished build leaves the document alone; only applySuperCell changes it.
    EXPECT_EQ(saved(doc), before);
    // The arrays are handed over by move, so the finished cell must not be used after this call.
    CrystalApply result = applySuperCell(doc, salt, programFolder(), std::move(finished));
    EXPECT_TRUE(result.outcome.ok());
    DocumentData plain(&BuilderTest::reference());
    startingDocument(plain);
    applyOrFail(plain, salt);
    EXPECT_EQ(saved(doc), saved(plain));
}

TEST_F(UnitCellTest, ZeroCountsAreRefusedBeforeAnyChange) {
    DocumentData doc(&BuilderTest::reference());
    makeFcc(doc);
    CrystalApply result = applyCrystal(doc, cubicCrystal(225, 3.61, {{"Cu", "0", "0", "0"}}, {1, 0, 1}),
                                       programFolder());
    EXPECT_FALSE(result.outcome.ok());
    EXPECT_EQ(doc.atomCount, 4);
    EXPECT_EQ(doc.superCellN2, 1);
}

TEST_F(UnitCellTest, UnreadableParameterKeepsTheDocumentValue) {
    DocumentData doc(&BuilderTest::reference());
    // Different from the 3.0 of the description, so a kept value can be told from one that was
    // applied.
    doc.cellB = 7.0;
    CrystalDescription c = cubicCrystal(1, 3.0, {{"Cu", "0", "0", "0"}});
    c.parameters[1] = "x";
    applyOrFail(doc, c);
    EXPECT_EQ(doc.cellA, 3.0);
    EXPECT_EQ(doc.cellB, 7.0);
}

TEST_F(UnitCellTest, DensityOfSiliconFromTheLatticePropertiesExample) {
    DocumentData doc(&BuilderTest::reference());
    CrystalDescription silicon = cubicCrystal(227, 5.431, {{"Si", "0.125", "0.125", "0.125"}});
    // The setting selects the operators: 0.125 is the eightfold site only for this origin choice.
    silicon.settingName = "Origin_2";
    silicon.parameters = {"5.431", "5.431", "5.431", "90", "90", "90"};
    applyOrFail(doc, silicon);
    // Set after the apply so that the figures rest on this mass: 8 x 28.0855 amu is 3.731e-22 g,
    // and over 5.431 cubed, 160.19 cubic angstroms, that gives 2.329.
    doc.typeMasses[0] = 28.0855;
    EXPECT_EQ(doc.atomCount, 8);
    EXPECT_NEAR(structureDensity(doc), 2.329, 5e-4);
    EXPECT_NEAR(structureMassGrams(doc), 3.731e-22, 5e-26);
    // Without a mass, or without atoms as below, the density is a plain 0.
    doc.typeMasses[0] = 0;
    EXPECT_EQ(structureDensity(doc), 0.0);
    DocumentData empty(&BuilderTest::reference());
    EXPECT_EQ(structureDensity(empty), 0.0);
}

TEST_F(UnitCellTest, NoDuplicatesAfterExpansionOfSpecialPositions) {
    struct Case {
        int group;
        std::string setting;
        std::vector<CrystalAtomRow> atoms;
        int count;
    };
    // Diamond (origin choice 2), fcc, bcc, CsCl, fluorite.
    for (const Case& c : std::vector<Case>{{227, "Origin_2", {{"Si", "0.125", "0.125", "0.125"}}, 8},
                                           {225, "", {{"Cu", "0", "0", "0"}}, 4},
                                           {229, "", {{"Fe", "0", "0", "0"}}, 2},
                                           {221, "", {{"Cs", "0", "0", "0"}, {"Cl", "0.5", "0.5", "0.5"}}, 2},
                                           {225, "", {{"Ca", "0", "0", "0"}, {"F", "0.25", "0.25", "0.25"}}, 12}}) {
        DocumentData doc(&BuilderTest::reference());
        CrystalDescription d = cubicCrystal(c.group, 5.0, c.atoms);
        d.settingName = c.setting;
        applyOrFail(doc, d);
        EXPECT_EQ(doc.atomCount, c.count) << c.group;
        // The shortest true distance here is about 2.17, a quarter of the body diagonal of a cell
        // of edge 5; a duplicate that was missed would lie near 0.
        EXPECT_GT(minimumSeparation(doc), 1.0) << c.group;
    }
}

TEST_F(UnitCellTest, SuperCellBecomesTheUnitCell) {
    DocumentData doc(&BuilderTest::reference());
    makeSimpleCubic(doc, 4.0, {2, 3, 1});
    doc.spaceGroupSymbol = "P1";
    // Marks the last of the six atoms, to show that tags keep their atom's index in the new unit
    // cell.
    doc.atomTags[5] = 42;
    rebuildAsUnitCell(doc);
    EXPECT_EQ(doc.spaceGroup, 1);
    EXPECT_EQ(doc.spaceGroupSymbol, "");
    EXPECT_EQ(doc.spaceGroupSetting, "");
    // The cell edges take up the counts, 2 x 4 and 3 x 4, and the counts then go back to 1, so the
    // box keeps its size.
    EXPECT_DOUBLE_EQ(doc.cellA, 8.0);
    EXPECT_DOUBLE_EQ(doc.cellB, 12.0);
    EXPECT_DOUBLE_EQ(doc.cellC, 4.0);
    EXPECT_EQ(doc.superCellN1 * doc.superCellN2 * doc.superCellN3, 1);
    EXPECT_EQ(doc.boxA, 1.0);
    ASSERT_EQ(doc.unitCount, 6);
    ASSERT_EQ(doc.asymCount, 6);
    for (int i = 0; i < 6; ++i) {
        for (double f : {doc.unitX[i], doc.unitY[i], doc.unitZ[i]}) {
            EXPECT_GE(f, 0.0);
            EXPECT_LT(f, 1.0);
        }
        // A tiny negative rounding error would fold to just below 1 and still pass the range check
        // above, hence the exact test.
        EXPECT_EQ(doc.unitZ[i], 0.0);  // exactly
    }
    EXPECT_EQ(doc.unitCellTags[5], 42);
    EXPECT_EQ(doc.unitTypeNames[0], "Cu");
    EXPECT_EQ(doc.asymTypeNames[0], "Cu");
    // The atoms themselves do not move.
    EXPECT_DOUBLE_EQ(doc.atomX[1], 4.0);
}

TEST_F(UnitCellTest, MakeUnitCellOfASlab) {
    DocumentData doc(&BuilderTest::reference());
    // Three cells of 3.3333333 make 9.9999999, which six significant digits print as 10.
    makeSimpleCubic(doc, 3.3333333, {3, 1, 1});
    doc.twoDimensional = 1;
    doc.nonPeriodic = 1;
    doc.periodicC = 0;
    doc.cellGamma = 90;
    const auto fields = makeUnitCellFields(doc);
    EXPECT_EQ(fields[0], "10");
    EXPECT_EQ(fields[1], "3.33333");
    // The first two lengths come from the document; the third is given here, as the slab does not
    // repeat along c.
    BuilderOutcome out = makeUnitCell(doc, {fields[0], fields[1], "20"});
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(doc.cellA, 10.0);
    EXPECT_EQ(doc.cellB, 3.33333);  // read back from its printed field
    EXPECT_EQ(doc.cellC, 20.0);
    EXPECT_EQ(doc.twoDimensional, 0);
    EXPECT_EQ(doc.nonPeriodic, 0);
    EXPECT_EQ(doc.periodicC, 1);
    EXPECT_EQ(doc.superCellN1, 1);
    ASSERT_EQ(doc.unitCount, 3);
    // The fraction is taken with the new edge of 10, not with the old 9.9999999.
    EXPECT_NEAR(doc.unitX[1], doc.atomX[1] / 10.0, 1e-12);

    for (const char* bad : {"", "0", "-5", "abc"}) {
        DocumentData slab(&BuilderTest::reference());
        makeSimpleCubic(slab, 3.0);
        slab.twoDimensional = 1;
        BuilderOutcome refused = makeUnitCell(slab, {"3", "3", bad});
        EXPECT_FALSE(refused.ok()) << bad;
        // The length is checked before the slab flag is cleared, so a refusal leaves a slab.
        EXPECT_EQ(slab.twoDimensional, 1) << bad;
        EXPECT_EQ(slab.cellC, 3.0) << bad;
    }
}

}  // namespace
