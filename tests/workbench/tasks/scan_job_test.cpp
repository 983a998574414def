/*
 * Checks the text of a surface-scan job by comparing scripts with literals, so a changed line,
 * order or number format fails. The tests start from one argon document, alter a few flags and
 * build the script from it. The last test lets the writer put its files into a temporary directory
 * and compares them with what the builders return for the same document.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"
#include "workbench/tasks/job_fixtures.h"
#include "tasks/run_job.h"

using testsupport::TempDir;
using testsupport::readFile;

namespace {

void makeScanDocument(DocumentData& d) {
    makeArgonCrystal(d, 1);
    d.timeReduced = 1;  // no output_time line
    d.timeFemtoseconds = 0;
    // Points and atom come out together as "scan_surface 3 4 1 2", followed by the origin and the
    // vectors, one per line. No third vector is set here, so the expected block ends with "0 0 0".
    d.scanPoints = {3, 4, 1};
    d.scanAtom = 2;
    d.scanOrigin = {0, 0, 1.5};
    d.scanVectorA = {1, 0, 0};
    d.scanVectorB = {0, 1.25, 0};
    // Run-only settings leave no trace in a scan job.
    d.useEwald = 1;
    d.volumeCount = 1;
    d.volumes[0].name = "v";
    d.volumes[0].used = 1;
    d.constTemperature = 1;
    d.hugoniostat = 1;
}

}  // namespace

TEST(ScanSurfaceJob, SetUpScript) {
    DocumentData d;
    makeScanDocument(d);
    // Clearing the period along c gives "box 1 1 0" and brings in the wall lines; the next test
    // sets the two-dimensional flag alone and gets neither.
    d.periodicC = 0;
    d.twoDimensional = 1;
    d.useQeq = 1;
    JobScript job = buildScanSurfaceScript(d);
    EXPECT_TRUE(job.files.empty());
    EXPECT_EQ(job.script,
              "a=5.26\nb=5.26\nc=5.26\nL=1\n"
              "vec_a (5.26)/L (0)/L (0)/L\nvec_b (0)/L (5.26)/L (0)/L\nvec_c (0)/L (0)/L (5.26)/L\n"
              "AMX 1\nUX 1\nRX L\n"
              "box 1 1 0\n"
              "read coord coord.lat\nmem_free\n"
              "ac 1\n"
              "poten 1 1 LJ\nu 0.0104 1 1\nrc 8.5 1 1\nlj_sigma 3.405 1 1\nlj_n 12 1 1\nlj_m 6 1 1\n"
              "select type 1\nmass 39.948\nq 0\nselect all\n"
              "qeq 1 Ar\n"
              "u_wall 0.295\nr0_wall 3.321\nu_wall 0.295\nalfa_wall 1.062\ncutoff_wall 2.2\n"
              "wall z -1000 1000 0 0 0 0\n"
              "type_symbols Ar\n"
              "scan_surface 3 4 1 2\n"
              "0 0 1.5\n1 0 0\n0 1.25 0\n0 0 0\n"
              "finish\n");
}

TEST(ScanSurfaceJob, TwoDimensionalFlagKeepsPeriodicC) {
    DocumentData d;
    makeScanDocument(d);
    d.twoDimensional = 1;
    d.boxC = 3;
    std::string script = buildScanSurfaceScript(d).script;
    EXPECT_NE(script.find("\nbox 1 1 3\n"), std::string::npos);
    EXPECT_EQ(script.find("wall z"), std::string::npos);
    EXPECT_EQ(d.periodicC, 1);
}

TEST(ScanSurfaceJob, RestartWritesOnlyTheTail) {
    DocumentData d;
    makeScanDocument(d);
    // A restart drops the cell, coordinate and potential lines, so the script starts at "emin".
    d.restart = 1;
    d.useHardSpheres = 1;
    EXPECT_EQ(buildScanSurfaceScript(d).script,
              "emin  1E+19\nintegrator hard_spheres\ntype_symbols Ar\nscan_surface 3 4 1 2\n"
              "0 0 1.5\n1 0 0\n0 1.25 0\n0 0 0\nfinish\n");
}

TEST(ScanSurfaceJob, WriterUsesTheScanCoordinatesAndTheSameReview) {
    TempDir dir;
    DocumentData d;
    makeScanDocument(d);
    d.volumes[0].name = "../not/checked";  // a scan job writes no volume files
    d.documentPath = dir.file("scan.tvr");
    FakeJobUi ui;
    ui.doc = &d;
    ASSERT_TRUE(writeScanSurfaceJob(d, ui));
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(readFile(dir.file("coord.lat")), scanCoordFileText(d));
    EXPECT_EQ(readFile(dir.file("lat.txt")), buildScanSurfaceScript(d).script);
    // Must be an ASSERT: the next line indexes the list, which would be out of range if no
    // question had been asked.
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].first, "Confirm working directory");
}
