/*
 * Checks the text files that the engine writes about a run: the progress record, the snapshots and
 * the final state. The tests put a small state straight into the global G, call one of the output
 * routines and read the files back, comparing exact text or numbers within the rounding of the
 * printed digits. Snapshots depend on the folder pdb_v, which a test must create before the call
 * to get the PDB and velocity files. The last test hands the files to an external converter.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "../dynamics/run_helpers.h"
#include "core/layout.h"
#include "engine_fixture.h"
#include "output/progress.h"

using namespace zuro;

namespace {

// Five fields, count, step, time, temperature and energy, all zero; it is narrower than a real
// header line, so a reader should go by fields, not columns.
const std::string ZERO_LINE = "         0         0   0.000E+00   0.000E+00   0.000E+00\n";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class ProgressTest : public EngineTest {
protected:
    // The length unit 2.0 makes every written coordinate twice the stored one, so a mix-up of
    // internal and output units shows. Particle 2 is placed far out to test the width of the PDB
    // fields.
    void threeAtoms() {
        runtest::makeParticles({1, 2, 1}, {{0.5, 1.25, -2.0}, {1234.5678, -999.9994, 3.0}, {-0.001, 0.0, 7.125}});
        runtest::setUnits(2.0, 1.0, 1.0);
        G.TYPE_MASS[1] = 40.0;
        G.TYPE_MASS[2] = 20.0;
        G.TYPE_SYMBOL[1] = "Ar   ";
        G.TYPE_SYMBOL[2] = "Kr   ";
        G.N_TYPES = 2;
        G.VELOCITY_UNIT = 9822.604382288883;
        G.VELOCITY_UNIT_KMS = G.VELOCITY_UNIT / 1000.0;
        G.TIME_UNIT_SEC = 1.0180599371416181e-14;
        G.TEMP_FACTOR = 1.0 / (3.0 * G.BOLTZMANN_EV);
        G.VEL_X[1] = 0.01;
        G.VEL_Y[2] = -0.02;
        G.VEL_Z[3] = 0.03;
        G.ISTEP = 11;
        G.SIM_TIME = 2.5;
    }
};

}  // namespace

// Argument 0 gives the marker with or without particles, and argument 1 gives the same line when
// there are none.
TEST_F(ProgressTest, EndMarkerIsOneZeroLine) {
    OUTPUT_XYZ(0);
    EXPECT_EQ(file("out_xyz.txt"), ZERO_LINE);
    threeAtoms();
    OUTPUT_XYZ(0);
    EXPECT_EQ(file("out_xyz.txt"), ZERO_LINE);
    G.N_PARTICLES = 0;
    OUTPUT_XYZ(1);
    EXPECT_EQ(file("out_xyz.txt"), ZERO_LINE);
    EXPECT_FALSE(testsupport::fileExists(dir_.file("out_xyz.txt.tmp")));
}

TEST_F(ProgressTest, ProgressRecordReadsAsTheWorkbenchReadsIt) {
    threeAtoms();
    OUTPUT_XYZ(1);
    const auto lines = linesOf(file("out_xyz.txt"));
    ASSERT_EQ(lines.size(), 4u);
    int n = -1, step = -1;
    double time = 0, T = 0, E = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d%d%le%le%le", &n, &step, &time, &T, &E), 5);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(step, 10);  // the steps done: the step number is one past them
    EXPECT_EQ(time, 2.5);
    // Kinetic energy only: 0.5 * (40 * 0.01^2 + 20 * 0.02^2 + 40 * 0.03^2) / 3.
    EXPECT_NEAR(E, 0.5 * (40 * 1e-4 + 20 * 4e-4 + 40 * 9e-4) / 3.0, 0.0005 * E);
    EXPECT_GT(T, 0.0);
    for (int i = 1; i <= 3; ++i) {
        int type = 0;
        double x, y, z;
        ASSERT_EQ(std::sscanf(lines[static_cast<size_t>(i)].c_str(), "%d%le%le%le", &type, &x, &y, &z), 4);
        EXPECT_EQ(type, G.PARTICLE_TYPE[static_cast<size_t>(i)]);
        // With three digits after "0." the rounding is at most 0.0005 in 0.1, a relative error of
        // 0.005.
        EXPECT_NEAR(x, POS_X(i) * 2.0, 0.005 * std::fabs(POS_X(i) * 2.0) + 1e-12);
        EXPECT_NEAR(z, POS_Z(i) * 2.0, 0.005 * std::fabs(POS_Z(i) * 2.0) + 1e-12);
    }
    EXPECT_EQ(lines[0].substr(0, 35), "         3        10  0.250000E+001");
    // Two integers of width 10 and three reals of width 15: 20 + 45 = 65.
    EXPECT_EQ(lines[0].size(), 65u);
    EXPECT_EQ(lines[1], "    1   0.100E+01   0.250E+01  -0.400E+01");
    // A shorter record replaces a longer one completely.
    G.N_PARTICLES = 1;
    OUTPUT_XYZ(1);
    EXPECT_EQ(linesOf(file("out_xyz.txt")).size(), 2u);
}

TEST_F(ProgressTest, SnapshotFilesAndTheirLayout) {
    threeAtoms();
    std::filesystem::create_directory(dir_.file("pdb_v"));
    OUTPUT_PDB_V();
    // The name is the number of steps done, ISTEP - 1 = 10, padded to eight digits.
    const auto pdb = linesOf(file("pdb_v/00000010.pdb"));
    ASSERT_EQ(pdb.size(), 4u);
    // 2.5 time units times TIME_UNIT_SEC gives the seconds.
    EXPECT_EQ(pdb[0], "REMARK    2.5000000000E+00 = 2.5451498429E-14 s");
    EXPECT_EQ(pdb[1], "ATOM        Ar                   1.000   2.500  -4.000");
    // PDB coordinates fill columns 31 to 54, three fields of width 8, so a longer number would
    // shift those after it.
    EXPECT_EQ(pdb[1].size(), 54u);
    // 2469.136 A fits; -1999.999 A does not fit the field and becomes asterisks.
    EXPECT_EQ(pdb[2], "ATOM        Kr                2469.136********   6.000");
    const auto v = linesOf(file("pdb_v/00000010.v"));
    ASSERT_EQ(v.size(), 4u);
    // The first line holds the velocity unit; the particles follow in internal units, so v[2] is
    // particle 2.
    EXPECT_EQ(v[0], FreeLine().f64(G.VELOCITY_UNIT).str());
    EXPECT_EQ(v[2], FreeLine().f64(0.0).f64(-0.02).f64(0.0).str());
    const auto dump = linesOf(file("dump.vel"));
    // One frame is nine header lines and three atoms.
    ASSERT_EQ(dump.size(), 12u);
    EXPECT_EQ(dump[0], " ITEM:TIMESTEP");
    EXPECT_EQ(dump[1], FreeLine().i32(10).str());
    EXPECT_EQ(dump[5], " DIM1");
    EXPECT_EQ(dump[8], " ITEM:ATOMS");
    EXPECT_EQ(dump[9], "       1    1   0.10000E-01   0.00000E+00   0.00000E+00");
    // A second snapshot appends a frame and writes its own files.
    G.ISTEP = 1235;
    OUTPUT_PDB_V();
    EXPECT_TRUE(testsupport::fileExists(dir_.file("pdb_v/00001234.pdb")));
    EXPECT_EQ(linesOf(file("dump.vel")).size(), 24u);
    // Three rows for each of the two snapshots, since this file is appended to as well.
    EXPECT_EQ(linesOf(file("snapshot_xv.txt")).size(), 6u);
}

// A missing pdb_v is no error: the velocity dump is left out too, although it lies outside that
// folder.
TEST_F(ProgressTest, SnapshotWithoutFolderWritesOnlyTheSideRows) {
    threeAtoms();
    OUTPUT_PDB_V();
    EXPECT_FALSE(testsupport::fileExists(dir_.file("dump.vel")));
    EXPECT_EQ(linesOf(file("snapshot_xv.txt")).size(), 3u);
}

// A script without `type_symbols` names no element: the snapshots and the
// final coordinates carry each particle's type number in the symbol's place,
// as MD engines write types without elements, so the files stay PDB and XYZ
// files whose types a reader tells apart (the workbench imports them as
// types named by their numbers).
TEST_F(ProgressTest, ATypeWithoutASymbolIsWrittenAsItsNumber) {
    threeAtoms();
    // Five blanks stand for a symbol that was never set.
    G.TYPE_SYMBOL[1] = "     ";
    std::filesystem::create_directory(dir_.file("pdb_v"));
    OUTPUT_PDB_V();
    OUTPUT_STATE();
    const auto pdb = linesOf(file("pdb_v/00000010.pdb"));
    EXPECT_EQ(pdb[1].substr(0, 16), "ATOM        1   ");
    EXPECT_EQ(pdb[2].substr(0, 16), "ATOM        Kr  ");
    const auto xyz = linesOf(file("zuro.xyz"));
    // The number is padded to the five characters of a symbol, so the columns after it stay in
    // place.
    EXPECT_EQ(xyz[2], FreeLine().text("1    ").f64(1.0).f64(2.5).f64(-4.0).str());
    EXPECT_EQ(xyz[3].substr(0, FreeLine().text("Kr   ").str().size()), FreeLine().text("Kr   ").str());
    // The symbol the script never set stays unset.
    EXPECT_EQ(G.TYPE_SYMBOL[1], "     ");
}

TEST_F(ProgressTest, FinalStateFiles) {
    threeAtoms();
    OUTPUT_STATE();
    const auto xyz = linesOf(file("zuro.xyz"));
    // A count line, a time line and three atoms; the velocity file below has a single line before
    // its atoms.
    ASSERT_EQ(xyz.size(), 5u);
    EXPECT_EQ(xyz[0], FreeLine().i32(3).str());
    EXPECT_EQ(xyz[1], "time 2.5000000000E+00 = 2.5451498429E-14 s");
    EXPECT_EQ(xyz[2], FreeLine().text("Ar   ").f64(1.0).f64(2.5).f64(-4.0).str());
    const auto v = linesOf(file("zuro.v"));
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[3], FreeLine().f64(0.0).f64(0.0).f64(0.03).str());
}

// Another tool's readers take the snapshot and the final coordinates as PDB
// and XYZ files.
TEST_F(ProgressTest, OtherToolsReadTheSnapshotAndFinalFiles) {
    if (std::system("obabel -H >/dev/null 2>&1") != 0) GTEST_SKIP() << "openbabel is not installed";
    // These coordinates fit the PDB fields, unlike those of threeAtoms, whose asterisks no reader
    // could take as a number. With all units 1.0 the files hold the stored positions.
    runtest::makeParticles({1, 2, 1}, {{0.5, 1.25, -2.0}, {12.5, -9.75, 3.0}, {-0.001, 0.0, 7.125}});
    runtest::setUnits(1.0, 1.0, 1.0);
    G.TYPE_SYMBOL[1] = "Ar   ";
    G.TYPE_SYMBOL[2] = "Kr   ";
    std::filesystem::create_directory(dir_.file("pdb_v"));
    OUTPUT_PDB_V();
    OUTPUT_STATE();
    for (const char* input : {"-ipdb pdb_v/00000000.pdb", "-ixyz zuro.xyz"}) {
        std::string output;
        FILE* p = popen((std::string("obabel ") + input + " -oxyz 2>/dev/null").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[4096];
        // Reading to the end before pclose lets the converter finish writing, so its exit status
        // tells only whether it could read the file.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
        ASSERT_EQ(pclose(p), 0) << output;
        const auto lines = linesOf(output);
        ASSERT_EQ(lines.size(), 5u) << input << "\n" << output;
        EXPECT_EQ(lines[0], "3") << input;
        const char* expected[] = {"Ar 0.500 1.250 -2.000", "Kr 12.500 -9.750 3.000", "Ar -0.001 0.000 7.125"};
        for (size_t k = 0; k < 3; ++k) {
            // Seven characters at most are scanned, leaving room for the closing null.
            char symbol[8] = {};
            double x, y, z;
            ASSERT_EQ(std::sscanf(lines[2 + k].c_str(), "%7s%le%le%le", symbol, &x, &y, &z), 4) << lines[2 + k];
            char text[100];
            // Printing again with three decimals, all that the PDB file holds, makes both inputs
            // comparable with the same text whatever spacing and digits the converter uses.
            std::snprintf(text, sizeof text, "%s %.3f %.3f %.3f", symbol, x, y, z);
            EXPECT_EQ(std::string(text), expected[k]) << input;
        }
    }
}
