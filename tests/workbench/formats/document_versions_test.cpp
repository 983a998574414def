// Files of every accepted version, written by make_document_fixtures.py from
// the layout tables, independently of the workbench's writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "formats/document_format.h"
#include "support/test_support.h"
#include "workbench/formats/document_samples.h"

namespace {

constexpr const char* PYTHON = "/usr/bin/python3";

// Generates the fixture files once for the whole suite and shares them through static members.
// Each test then either skips, when there is no interpreter, or fails, when the script did not
// succeed, before its body runs.
class DocumentVersions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<testsupport::TempDir>();
        // The single quotes keep a path with spaces together as one shell argument. The script
        // receives the temporary folder as its only argument.
        std::string command = std::string(PYTHON) + " '" + TEST_SOURCE_DIR +
                              "/workbench/formats/make_document_fixtures.py' '" + folder_->path() + "'";
        // The script runs only if the interpreter exists. generated_ is false both without an
        // interpreter and after a failed script, so SetUp looks for the interpreter again to tell
        // the two apart.
        generated_ = testsupport::fileExists(PYTHON) && std::system(command.c_str()) == 0;
    }
    // Releases the folder after the last test of the suite rather than at program exit, when
    // static objects are destroyed.
    static void TearDownTestSuite() { folder_.reset(); }

    void SetUp() override {
        // The skip must come before the assertion below, or a machine without the interpreter
        // would report failures instead of skipped tests.
        if (!testsupport::fileExists(PYTHON)) GTEST_SKIP() << "no " << PYTHON;
        ASSERT_TRUE(generated_) << "the fixture script failed";
    }

    // Takes a bare file name inside the temporary folder. folder_ must be set, which
    // SetUpTestSuite does before the first test.
    static DocumentReadResult load(const std::string& name, DocumentData& d, DocumentView& view) {
        return readDocumentFile(folder_->file(name), d, view);
    }

    static std::unique_ptr<testsupport::TempDir> folder_;
    static bool generated_;
};

// Static members that are not inline need this one definition outside the class.
std::unique_ptr<testsupport::TempDir> DocumentVersions::folder_;
bool DocumentVersions::generated_ = false;

}  // namespace

TEST_F(DocumentVersions, EveryAcceptedVersionLoadsWithItsFieldsAndDefaults) {
    // The numbering jumps from 6 to 1007. The version >= n tests below follow the order in which
    // items joined the format, so a new version needs an entry here and its own condition.
    for (int version : {1, 4, 5, 6, 1007, 1008, 1009, 1010, 1011, 1012, 1013}) {
        SCOPED_TRACE("version " + std::to_string(version));
        DocumentData d;
        // An untouched document supplies the expected value wherever a version lacks a field, so
        // changing a default does not mean editing those lines.
        DocumentData defaults;
        DocumentView view;
        DocumentReadResult r = load("fixture_v" + std::to_string(version) + ".tvr", d, view);
        ASSERT_TRUE(r.ok()) << r.message;

        // Every version: structure, types, atoms, cells, bonds.
        EXPECT_EQ(d.atomCount, 3);
        EXPECT_EQ(d.selectedCount, 1);
        EXPECT_EQ(d.sphereSlices, 16);
        EXPECT_EQ(d.bondMax, 2.5);
        EXPECT_EQ(d.bondRadiusPercent, 40);
        EXPECT_EQ(d.showBonds, 0);
        EXPECT_EQ(d.cellC, 7.0);
        EXPECT_EQ(d.cellBeta, 95.0);
        // With beta at 95 degrees the c vector still has its full length of 7.0 along the third
        // axis. The tolerance allows for rounding in the trigonometry.
        EXPECT_NEAR(d.cellMatrix[2][2], 7.0, 1e-12);  // recomputed from the parameters
        EXPECT_EQ(d.spaceGroup, 5);
        EXPECT_EQ(d.numTypes, 2);
        EXPECT_EQ(d.parallelProjection, 0);
        EXPECT_EQ(d.spaceGroupSetting, "b1");
        EXPECT_EQ(d.superCellN3, 4);
        EXPECT_EQ(d.boxB, 2.5);
        EXPECT_EQ(d.cellBoxMode, CellBoxMode::Lattice);
        EXPECT_EQ(d.backgroundBottom, 0x99AABBCCu);
        EXPECT_EQ(d.typeNames[1], "O");
        EXPECT_EQ(d.unitTypeNames[0], "Si");
        EXPECT_EQ(d.typeMasses[0], 28.0855);
        EXPECT_EQ(d.typeColors[1], 0xFFFF0000u);
        EXPECT_EQ(d.atomX[0], 0.25);
        EXPECT_EQ(d.atomY[1], 2.0);
        EXPECT_EQ(d.atomZ[2], 4.25);
        EXPECT_EQ(d.atomTypes[2], 2);
        EXPECT_EQ(d.atomSelected[1], 1);
        EXPECT_EQ(d.asymY[1], 0.5);
        EXPECT_EQ(d.asymTypes[1], 2);
        EXPECT_EQ(d.unitX[3], 0.75);
        EXPECT_EQ(d.unitTypes[3], 2);
        EXPECT_EQ(d.bondFirst[1], 0);
        EXPECT_EQ(d.bondSecond[1], 2);

        // Items added by later versions, or the defaults of a new document.
        EXPECT_EQ(d.bondColorByType, version >= 2 ? 0 : defaults.bondColorByType);
        // Versions 2 and 3 are not in the loop, so the steps at 2 and 3 are both first seen with
        // version 4, and only version 1 checks these defaults.
        EXPECT_EQ(d.bondColor, version >= 2 ? 0xFF00FF00u : defaults.bondColor);
        EXPECT_EQ(d.rebuildUnitCellOnOk, version >= 3 ? 0 : defaults.rebuildUnitCellOnOk);
        EXPECT_EQ(d.selectionColor, version >= 4 ? 0xFFFF00FFu : defaults.selectionColor);
        EXPECT_EQ(d.atomTags[0], version >= 5 ? 5 : 0);
        EXPECT_EQ(d.atomTags[1], version >= 5 ? 6 : 0);
        EXPECT_EQ(d.twoDimensional, version >= 6 ? 1 : 0);
        EXPECT_EQ(d.nonPeriodic, version >= 6 ? 1 : 0);
        EXPECT_EQ(d.tagCount, version >= 1010 ? 2 : 0);
        EXPECT_EQ(d.tagNames[1], version >= 1010 ? "bottom" : "");
        EXPECT_EQ(d.tagValues[1], version >= 1010 ? 6 : 0);
        EXPECT_EQ(d.interfaceLabels, version >= 1011 ? 1 : 0);

        // The task settings come as one block from 1007 on, so a single flag serves all of the
        // checks up to the scan fields.
        const bool tasks = version >= 1007;
        EXPECT_EQ(d.wallCutoff, tasks ? 2.75 : defaults.wallCutoff);
        // The flags are expected to be the opposite of their defaults, for example 1 against 0
        // here and 0 against 1 for periodicB, so a flag that was never read shows up.
        EXPECT_EQ(d.restart, tasks ? 1 : 0);
        EXPECT_EQ(d.stepCount, tasks ? 5000 : defaults.stepCount);
        EXPECT_EQ(d.savePeriod, tasks ? 25 : defaults.savePeriod);
        EXPECT_EQ(d.listHmax, tasks ? 0.03 : defaults.listHmax);
        EXPECT_EQ(d.energyUnit, tasks ? 4.0 : defaults.energyUnit);
        EXPECT_EQ(d.periodicB, tasks ? 0 : 1);
        EXPECT_EQ(d.hardSphereEmin, tasks ? 2.5e18 : defaults.hardSphereEmin);
        EXPECT_EQ(d.ewaldChargeEntry, tasks ? 0.125 : 0.0);
        EXPECT_EQ(d.walls[0].lowerFree, tasks ? 0 : 1);
        EXPECT_EQ(d.walls[2].upperFree, tasks ? 0 : 1);
        EXPECT_EQ(d.walls[1].lowerVelocity, tasks ? 22.0 : 0.0);
        EXPECT_EQ(d.walls[2].relaxTime2, tasks ? 35.0 : 0.0);
        EXPECT_EQ(d.fixedCount, tasks ? 3 : 0);
        EXPECT_EQ(d.keepShockVelocity, tasks ? 1 : 0);
        EXPECT_EQ(d.externalEngineSettings.abinitTemplate, tasks ? "abinit.tmpl" : "");
        EXPECT_EQ(d.externalEngineSettings.gaussianCharge, tasks ? -1 : 0);
        EXPECT_EQ(d.externalEngineSettings.gaussian98, tasks ? 1 : 0);
        EXPECT_EQ(d.externalEngineSettings.spinIndex, tasks ? 2 : 0);
        EXPECT_EQ(d.externalEngineSettings.gaussianMethod, tasks ? "AM1" : "PM3");
        EXPECT_EQ(d.applyForce, tasks ? 1 : 0);
        EXPECT_EQ(d.forceAtom2, tasks ? 3 : defaults.forceAtom2);
        EXPECT_EQ(d.forceValue, tasks ? 1.25 : 0.0);
        EXPECT_EQ(d.typeCharges[1], tasks ? -0.75 : 0.0);
        EXPECT_EQ(d.typePseudoFiles[0], tasks ? "si.psp" : "");
        // These two have no version condition: the first record's kind is Morse and the last one's
        // is empty whether or not the file holds pair records.
        EXPECT_EQ(d.pairPotentials[0].kind, "Morse");
        EXPECT_EQ(d.pairPotentials[69].kind, "");
        // The expected 1042, pair42.tab and 68.5 carry the index of their record, so a value taken
        // from a neighbouring record would stand out.
        EXPECT_EQ(d.pairPotentials[42].tablePoints, tasks ? 1042 : 5000);
        EXPECT_EQ(d.pairPotentials[42].file, tasks ? "pair42.tab" : "");
        EXPECT_EQ(d.pairPotentials[68].extraParams[5], tasks ? 68.5 : defaults.pairPotentials[68].extraParams[5]);
        // The Ewald values of the last record stay.
        EXPECT_EQ(d.ewaldParams[0], tasks ? 9.0 : 0.0);
        EXPECT_EQ(d.shockGroupCount, tasks ? 2 : 0);
        EXPECT_EQ(d.volumeCount, tasks ? 2 : 0);
        // Older versions leave the counts at 0, so there are no groups, volumes or fixed atoms to
        // look into.
        if (tasks) {
            EXPECT_EQ(d.fixedAtoms[1], 2);
            EXPECT_EQ(d.shockWaves[1].name, "target");
            EXPECT_EQ(d.shockWaves[0].direction[0], 1.0);
            EXPECT_EQ(d.shockWaves[1].atoms[0], 2);
            EXPECT_EQ(d.volumes[0].name, "bulk.res");
            EXPECT_EQ(d.volumes[0].msdLast, 900);
            EXPECT_EQ(d.volumes[1].stress, 1);
            EXPECT_EQ(d.volumes[1].rdfRmax, 4.0);
            EXPECT_EQ(d.volumes[1].atomCount, 1);
            EXPECT_EQ(d.volumes[1].atoms[0], 1);  // the last item before the view
        }

        const bool scan = version >= 1008;
        EXPECT_EQ(d.openDialogFlags.surfaceScan, 0);  // a document is read with no dialog open
        EXPECT_EQ(d.scanStored, scan ? 1 : 0);
        EXPECT_EQ(d.scanAtom, scan ? 2 : 1);
        EXPECT_EQ(d.scanVectorC[2], scan ? 6.0 : 0.0);
        EXPECT_EQ(d.hugoniostat, version >= 1012 ? 1 : 0);
        EXPECT_EQ(d.sphereScale, version >= 1012 ? 1.75 : 1.0);
        EXPECT_EQ(d.conductivitySettings[4], version >= 1013 ? 90000 : 100000);
        EXPECT_EQ(d.conductivityRunNve, version >= 1013 ? 0 : 1);

        // Before 1009 the file has no view, and the view must keep its starting zoom of 0.8 and a
        // rotation whose second component is 0 and fourth is 1.
        EXPECT_EQ(view.zoom, version >= 1009 ? 1.25 : 0.8);
        EXPECT_EQ(view.rotation[1], version >= 1009 ? -0.5f : 0.0f);
        EXPECT_EQ(view.rotation[3], version >= 1009 ? 0.5f : 1.0f);
    }
}

TEST_F(DocumentVersions, ABigEndianFileReadsLikeTheLittleEndianOne) {
    DocumentData little, big;
    DocumentView littleView, bigView;
    ASSERT_TRUE(load("fixture_v1013.tvr", little, littleView).ok());
    DocumentReadResult r = load("fixture_v1013_swapped.tvr", big, bigView);
    ASSERT_TRUE(r.ok()) << r.message;
    // Storing both results puts them in the same byte order, so one comparison covers every stored
    // field and the view. The value checked next guards against both files being misread in the
    // same way.
    EXPECT_EQ(storeToBytes(big, bigView), storeToBytes(little, littleView));
    EXPECT_EQ(big.volumes[1].rdfRmax, 4.0);
}

TEST_F(DocumentVersions, RefusedVersionsAndATextFile) {
    // These versions border the accepted ranges: 7 follows 6, and 1006 and 1014 enclose 1007 to
    // 1013. The refusal is checked here through a real file, not a byte vector.
    for (const char* name : {"fixture_v7.tvr", "fixture_v1006.tvr", "fixture_v1014.tvr"}) {
        DocumentData d;
        DocumentView view;
        EXPECT_EQ(load(name, d, view).message, "Not supported version") << name;
    }
    DocumentData d;
    DocumentView view;
    EXPECT_EQ(load("fixture_text.tvr", d, view).message, "Unknown file");
}

// The documents of the program folder's structure database, written by
// earlier builds, are written back byte for byte.
TEST_F(DocumentVersions, CurrentVersionFilesAreWrittenBackByteForByte) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(REPO_DIR) + "/data/Template/database"))
        if (entry.path().extension() == ".tvr") files.push_back(entry.path().string());
    // Without a minimum, a folder with no matching files would let the loop run zero times and the
    // test pass.
    ASSERT_GT(files.size(), 10u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        DocumentData d;
        DocumentView view;
        // A file of an older version would load too, but would be written back with the current
        // header and differ, so each file in this folder has to be of the current version.
        ASSERT_TRUE(readDocumentFile(file, d, view).ok());
        // The same name is used for every file, so the writer has to replace the previous contents
        // completely. A longer earlier file would otherwise leave its tail behind and break the
        // comparison.
        const std::string copy = folder_->file("written.tvr");
        ASSERT_TRUE(writeDocumentFile(copy, d, view));
        const std::string original = testsupport::readFile(file);
        // Comparing inside EXPECT_TRUE keeps a failure short, whereas EXPECT_EQ would print both
        // binary files.
        EXPECT_TRUE(testsupport::readFile(copy) == original);
        // Checks the in-memory writer against the same bytes, so the file and memory paths cannot
        // drift apart. The iterators convert each char of the string to uint8_t.
        EXPECT_EQ(storeToBytes(d, view), std::vector<uint8_t>(original.begin(), original.end()));
    }
}
