#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "core/file_names.h"
#include "core/layout.h"
#include "dynamics/run.h"
#include "engine_fixture.h"
#include "interactions/energy.h"
#include "run_helpers.h"

using namespace zuro;
using runtest::command;
using runtest::linesOf;

namespace {

const std::string ZERO_LINE = "         0         0   0.000E+00   0.000E+00   0.000E+00\n";

class RunTest : public EngineTest {
protected:
    // A few particles far apart (beyond any cut-off), with unit units and a
    // potential kind, ready for "run".
    void freeParticles(int n = 4) {
        std::vector<int> types;
        std::vector<std::array<double, 3>> positions;
        for (int i = 0; i < n; ++i) {
            types.push_back(1);
            positions.push_back({100.0 * i, 50.0 * (i % 2), 25.0 * (i % 3)});
        }
        runtest::makeParticles(types, positions);
        runtest::setUnits(1.0, 1.0, 1.0);
        G.TYPE_MASS[1] = 40.0;
        G.POTENTIAL_KIND = 1;
        G.TIME_STEP = 0.5;
        std::filesystem::create_directory(dir_.file("pdb_v"));
    }
};

}  // namespace

TEST_F(RunTest, UnitConstantsOnTheConsole) {
    freeParticles();
    SET_UP_RUN();
    EXPECT_NEAR(G.VELOCITY_UNIT, 9822.60, 0.005);
    EXPECT_NEAR(G.TIME_UNIT_SEC, 1.01806e-14, 0.000005e-14);
    EXPECT_NEAR(G.TEMP_FACTOR, 3868.18, 0.005);
    EXPECT_EQ(G.TIME_UNIT, 1.0);
    EXPECT_EQ(G.FORCE_SCALE, 1.0);
    const std::string text = consoleText();
    EXPECT_NE(text.find(" VX(m/s)=   9822.60"), std::string::npos) << text;
    EXPECT_NE(text.find(" TIMEX(s)=  1.01805"), std::string::npos) << text;
    EXPECT_NE(text.find(" TEMKIN=   3868.17"), std::string::npos) << text;
    EXPECT_NE(text.find(" UOBR="), std::string::npos);
    EXPECT_NE(text.find(" N=           4"), std::string::npos);
}

TEST_F(RunTest, PicosecondTimeFactor) {
    freeParticles();
    G.OUTPUT_TIME_PS = true;
    SET_UP_RUN();
    EXPECT_DOUBLE_EQ(G.TIME_UNIT, G.TIME_UNIT_SEC * 1e12);
}

TEST_F(RunTest, TemperatureAfterVelocitiesCountsTheMasses) {
    freeParticles(200);
    G.PARTICLE_TYPE[2] = 2;
    G.TYPE_MASS[2] = 4.0;
    command(SET_T0, "temp 300");
    SET_UP_RUN();
    double sum = 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        sum += G.TYPE_MASS[static_cast<size_t>(G.PARTICLE_TYPE[k])] *
               (G.VEL_X[k] * G.VEL_X[k] + G.VEL_Y[k] * G.VEL_Y[k] + G.VEL_Z[k] * G.VEL_Z[k]);
    }
    const std::string expected =
        " TEMPERATURE AFTER DEFINITION OF VELOCITES" + fmtE(12, 5, G.TEMP_FACTOR * sum / G.N_PARTICLES);
    EXPECT_NE(consoleText().find(expected), std::string::npos) << consoleText();
    EXPECT_FALSE(G.VELPER_PENDING);
    EXPECT_NE(consoleText().find(" TEMP=   300.000000000000"), std::string::npos);
}

TEST_F(RunTest, CellInverseGivesFractionalCoordinates) {
    freeParticles();
    G.CELL_A = {1.0, 0.0, 0.0};
    G.CELL_B = {0.5, 0.8660254037844386, 0.0};
    G.CELL_C = {0.2, 0.3, 0.9};
    SET_UP_RUN();
    const double s[3] = {0.3, -1.7, 2.25};
    double r[3];
    for (int k = 0; k < 3; ++k) r[k] = s[0] * G.CELL_A[k] + s[1] * G.CELL_B[k] + s[2] * G.CELL_C[k];
    for (int row = 0; row < 3; ++row) {
        const double back = G.CELL_INV[3 * row] * r[0] + G.CELL_INV[3 * row + 1] * r[1] + G.CELL_INV[3 * row + 2] * r[2];
        EXPECT_NEAR(back, s[row], 1e-14) << row;
    }
    // The cell matrix holds the box vectors column by column.
    SET_DEFAULTS();
    freeParticles();
    G.BOX_LX = 2.0;
    G.BOX_LY = 3.0;
    G.BOX_LZ = 4.0;
    G.CELL_B = {0.5, 0.8660254037844386, 0.0};
    SET_UP_RUN();
    EXPECT_EQ(G.BOX_MATRIX[3], 1.5);
    EXPECT_EQ(G.BOX_MATRIX[4], 3.0 * 0.8660254037844386);
    EXPECT_EQ(G.BOX_MATRIX[8], 4.0);
    EXPECT_TRUE(G.FULLY_PERIODIC);
}

TEST_F(RunTest, CellVectorsThatSpanNoCellAreRefused) {
    freeParticles();
    G.CELL_B = G.CELL_A;
    EXPECT_EQ(fatalMessage([] { SET_UP_RUN(); }), " Error in cell: the cell vectors vec_a, vec_b, vec_c are not independent");
}

TEST_F(RunTest, WallsOfOpenDirectionsStandBeyondTheParticles) {
    freeParticles();
    G.BOX_LZ = 200.0;  // periodic along c only
    G.WALL_MORSE = {0.1, 2.0, 1.5};
    G.WALL_OFFSET[0] = {-1.0, 3.0};
    SET_UP_RUN();
    EXPECT_EQ(G.WALL_POS[1], -1.0 + 0.0 - 2.0);
    EXPECT_EQ(G.WALL_POS[3], 3.0 + 300.0 + 2.0);
    EXPECT_EQ(G.WALL_GAP0[0], G.WALL_POS[3] - G.WALL_POS[1]);
    EXPECT_EQ(G.WALL_POS[4], -2.0);
    EXPECT_EQ(G.WALL_POS[2], 52.0);
    // The b walls are stored back as its offsets.
    EXPECT_EQ(G.WALL_OFFSET[1][0], -2.0);
    EXPECT_EQ(G.WALL_OFFSET[1][1], 52.0);
    EXPECT_EQ(G.WALL_POS[5], 0.0);
    EXPECT_EQ(G.WALL_POS[6], 0.0);
    EXPECT_FALSE(G.WALL_REPLACE[0]);
    // A later run keeps the walls unless a wall command asked again.
    G.FRESH_START = false;
    G.WALL_POS[1] = -7.0;
    SET_UP_RUN();
    EXPECT_EQ(G.WALL_POS[1], -7.0);
    G.WALL_REPLACE[0] = true;
    SET_UP_RUN();
    EXPECT_EQ(G.WALL_POS[1], -3.0);
}

TEST_F(RunTest, ConsistencyChecksInOrder) {
    const struct {
        bool direct, ewald, list;
        double box;
        const char* message;
    } cases[] = {
        {true, true, false, 10.0, " Direct Coulomb sum and periodic not compatible"},
        {true, true, false, 0.0, " Direct Coulomb sum and Ewald sum not compatible"},
        {false, true, false, 0.0, " Ewald sum needs periodic condition in all directions"},
        {false, true, true, 10.0, " Neighbour list for Ewald sum not implemented: remove rlist or ewald"},
    };
    for (const auto& c : cases) {
        SET_DEFAULTS();
        freeParticles();
        G.DIRECT_COULOMB = c.direct;
        G.EWALD_ON = c.ewald;
        G.LIST_ON = c.list;
        G.BOX_LX = G.BOX_LY = G.BOX_LZ = c.box;
        EXPECT_EQ(fatalMessage([] { SET_UP_RUN(); }), c.message);
    }
}

TEST_F(RunTest, RunRefusesUnsetUnitsMassesAndNoParticles) {
    const struct {
        void (*setup)();
        const char* message;
    } cases[] = {
        {[] { G.LENGTH_UNIT = 0.0; }, " command RX must be executed"},
        {[] { G.MASS_UNIT = 0.0; }, " command AMX must be executed"},
        {[] { G.ENERGY_UNIT = 0.0; }, " command UX OR U must be executed"},
        {[] { G.TYPE_MASS[1] = 0.0; }, " Error in RUN: mass of particle type 1 is not set (command mass)"},
        {[] { G.N_PARTICLES = 0; }, " Error in RUN: there are no particles"},
    };
    for (const auto& c : cases) {
        SET_DEFAULTS();
        freeParticles();
        c.setup();
        EXPECT_EQ(fatalMessage([] { command(RUN_MD, "run 5"); }), c.message);
    }
}

TEST_F(RunTest, StepCountsThatWouldOverflowAreRefused) {
    const struct {
        int lastStep;  // of the runs before
        const char* line;
        const char* message;
    } cases[] = {
        {0, "run -5", " Error in RUN: the number of steps can't be negative"},
        {-2000000000, "run -2000000000", " Error in RUN: the number of steps can't be negative"},
        {0, "run 2147483647", " Error in RUN: too many steps: the runs would pass step 2147483646"},
        {2147483000, "run 647", " Error in RUN: too many steps: the runs would pass step 2147483646"},
        {0, "run_mc 2147483647", " Error in run_mc: too many steps"},
    };
    for (const auto& c : cases) {
        SET_DEFAULTS();
        freeParticles();
        G.ISTEP_END = c.lastStep;
        EXPECT_EQ(fatalMessage([&] { runtest::exec(c.line); }), c.message) << c.line;
    }
    // The last step the counter allows: the run ends there.
    SET_DEFAULTS();
    freeParticles();
    G.ISTEP_END = 2147483000;
    runtest::exec("run 646");
    EXPECT_EQ(G.ISTEP, 2147483647);
    EXPECT_EQ(G.ISTEP_END, 2147483646);
    // A loop that would go on beyond the steps the commands asked for stops.
    SET_DEFAULTS();
    freeParticles();
    SET_UP_RUN();
    G.ISTEP_END = 3;
    EXPECT_EQ(fatalMessage([] { RUN_TIME_STEPS(); }), " the run goes on beyond the 0 steps the script asked for");
}

TEST_F(RunTest, BoxesThatAreNoBoxesAreRefusedForEveryKind) {
    testsupport::writeFile(dir_.file("watanabe.dat"), testsupport::readFile(std::string(REPO_DIR) + "/data/watanabe.dat"));
    const std::string diamond = "rx 1\namx 1\nux 1\na=5.431\ngroup 8\n1 0 0 0\n1 0 a/2 a/2\n1 a/2 0 a/2\n1 a/2 a/2 0\n"
                                "1 a/4 a/4 a/4\n1 a/4 3*a/4 3*a/4\n1 3*a/4 a/4 3*a/4\n1 3*a/4 3*a/4 a/4\n"
                                "gen 1 1 1\na 0 0\n0 a 0\n0 0 a\nmass 28.0855\n";
    const std::string silver = "rx 1\namx 1\nux 1\na=4.09\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
                               "gen 2 2 2\na 0 0\n0 a 0\n0 0 a\nmass 107.868\n";
    const std::string kinds[] = {
        runtest::fccArgonScript("5.26", 2, runtest::argonLjScript("7")),
        diamond + "poten 1 1 sw\n",
        diamond + "poten 1 1 sw\nrlist\n",
        silver + "poten 1 1 rgl\nrgl_a -0.1028 1 1\nrgl_hi -1.178 1 1\nrgl_p 10.928 1 1\nrgl_q 3.139 1 1\n"
                 "rgl_r0 2.889 1 1\nrc 5.5 1 1\n",
    };
    const std::pair<const char*, const char*> boxes[] = {
        {"box 3 -3 3\n", " Error in RUN: the box length along b is -3: a box length is 0 (open) or positive\n"},
        {"box -2 0 0\n", " Error in RUN: the box length along a is -2: a box length is 0 (open) or positive\n"},
        {"box 3 3 3\nselect none\nmul 1 1 1e200\nmul 1 1 1e200\n",
         " ERROR in MUL: the box would hold more than 1.8e308 A^3, beyond the largest number\n"},
    };
    for (const std::string& kind : kinds) {
        for (const auto& [box, message] : boxes) {
            EXPECT_EQ(runScript(kind + box + "temp 300\ndtime 0.1\nrun 5\n"), 1) << kind << box;
            EXPECT_EQ(errorText(), message) << kind << box;
        }
    }
}

TEST_F(RunTest, MulBetweenRunsScalesTheListAndTheEdgesWithTheBox) {
    // An argon crystal at rest keeps its places through a run with its list
    // built out to 1.1 cut-offs; "mul" then squeezes it to four fifths, which
    // brings pairs from beyond that list radius within the cut-off.
    const double a = 5.26, rc = 8.5;
    ASSERT_EQ(runScript(runtest::fccArgonScript("5.26", 5, runtest::argonLjScript("8.5")) +
                        "rlist 1.1\ndtime 0.1\nprint 0\nsave 0\nrun 1\nmul 0.8\n"),
              0)
        << file("error.txt");
    ASSERT_TRUE(G.LIST_ON);
    EXPECT_NEAR(EPOT(), runtest::fccLatticeEnergy(0.8 * a, 0.0104, 3.405, rc), 1e-9);
    // The edges a run measures its strain by follow the box too.
    for (size_t k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(G.BOX_EDGE[k], 0.8 * G.BOX_EDGE0[k]) << k;
}

TEST_F(RunTest, FreeParticlesMoveInStraightLines) {
    freeParticles();
    G.VEL_X[2] = 0.25;
    G.VEL_Z[3] = -0.125;
    command(RUN_MD, "run 40");
    EXPECT_EQ(G.ISTEP, 41);
    EXPECT_EQ(G.SIM_TIME, 20.0);
    EXPECT_EQ(POS_X(2), 100.0 + 0.25 * 20.0);
    EXPECT_EQ(POS_Z(3), 50.0 - 0.125 * 20.0);
    EXPECT_FALSE(G.FRESH_START);
    EXPECT_FALSE(G.REWIND_RESULTS);
    EXPECT_EQ(file("out_xyz.txt"), ZERO_LINE);
}

TEST_F(RunTest, ReportsAndSnapshotsFollowTheirPeriods) {
    freeParticles();
    G.PRINT_PERIOD = 10;
    G.SAVE_PERIOD = 10;
    command(RUN_MD, "run 25");
    const auto rows = linesOf(file("PARAM.RES"));
    // Header, the fresh start, and after the steps that end with ISTEP 11 and
    // 21 and the run's last step.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].substr(0, 20), "  TIME         HSU  ");
    EXPECT_EQ(rows[1].substr(0, 12), fmtE(12, 5, 0.0));
    EXPECT_EQ(rows[2].substr(0, 12), fmtE(12, 5, 5.0));
    EXPECT_EQ(rows[3].substr(0, 12), fmtE(12, 5, 10.0));
    EXPECT_EQ(rows[4].substr(0, 12), fmtE(12, 5, 12.5));
    EXPECT_EQ(rows[1].size(), 12u + 15u * 12u);
    // The first frame, then frames before the steps that begin at 11 and 21.
    for (const char* name : {"00000000", "00000010", "00000020"}) {
        EXPECT_TRUE(testsupport::fileExists(dir_.file(std::string("pdb_v/") + name + ".pdb"))) << name;
        EXPECT_TRUE(testsupport::fileExists(dir_.file(std::string("pdb_v/") + name + ".v"))) << name;
    }
    EXPECT_FALSE(testsupport::fileExists(dir_.file("pdb_v/00000001.pdb")));
    EXPECT_NE(consoleText().find(" Integration method: Velocity Verlet"), std::string::npos);
    EXPECT_NE(consoleText().find("  TIME= 0.50000E+01  HS="), std::string::npos);
}

// The state a run ends in is a snapshot, on the save period or off it, and
// the first step of the next run, due on the period, does not save it again.
TEST_F(RunTest, TheStateARunEndsInIsSavedOnce) {
    freeParticles();
    G.VEL_X[1] = 0.1;
    G.SAVE_PERIOD = 10;
    command(RUN_MD, "run 25");
    const auto frameBytes = std::filesystem::file_size(dir_.file("LENT.BIN")) / 4;  // 0, 10, 20, 25
    command(RUN_MD, "run 5");
    command(RUN_MD, "run 10");
    command(RUN_MD, "run 0");
    // dump.vel holds one block per snapshot, headed by its number.
    std::vector<int> numbers;
    const auto dump = linesOf(file("dump.vel"));
    for (size_t k = 0; k + 1 < dump.size(); ++k)
        if (dump[k].find("ITEM:TIMESTEP") != std::string::npos) numbers.push_back(std::stoi(dump[k + 1]));
    EXPECT_EQ(numbers, (std::vector<int>{0, 10, 20, 25, 30, 40}));
    EXPECT_EQ(std::filesystem::file_size(dir_.file("LENT.BIN")), 6 * frameBytes);
    for (const char* name : {"00000025", "00000030", "00000040"})
        EXPECT_TRUE(testsupport::fileExists(dir_.file(std::string("pdb_v/") + name + ".v"))) << name;
    // The last one holds the final positions.
    const auto pdb = linesOf(file("pdb_v/00000040.pdb"));
    ASSERT_GE(pdb.size(), 2u);
    EXPECT_EQ(pdb[1].substr(30, 8), fmtF(8, 3, POS_X(1)));
    EXPECT_NEAR(POS_X(1), 0.1 * 0.5 * 40, 1e-12);
}

TEST_F(RunTest, SecondRunAppendsWithoutHeader) {
    freeParticles();
    G.PRINT_PERIOD = 5;
    command(RUN_MD, "run 10");
    const size_t first = linesOf(file("PARAM.RES")).size();
    command(RUN_MD, "run 10");
    const auto rows = linesOf(file("PARAM.RES"));
    EXPECT_EQ(first, 4u);  // header, start, steps ending at 6 and 11
    ASSERT_EQ(rows.size(), first + 2);
    EXPECT_EQ(rows[first].substr(0, 12), fmtE(12, 5, 7.5));
    EXPECT_EQ(G.ISTEP, 21);
    // A new script rewinds the results.
    SET_DEFAULTS();
    freeParticles();
    command(RUN_MD, "run 3");
    EXPECT_EQ(linesOf(file("PARAM.RES")).size(), 3u);  // header, start, the run's last step
}

TEST_F(RunTest, AbortFileStopsTheFirstStep) {
    freeParticles();
    testsupport::writeFile(dir_.file("abort.txt"), "");
    EXPECT_EQ(fatalMessage([] { command(RUN_MD, "run 10"); }), " Calculation was aborted by user");
    EXPECT_EQ(file("out_xyz.txt"), ZERO_LINE);
    EXPECT_EQ(G.ISTEP, 1);
    // Set-up, first frame and first report happened before the stop.
    EXPECT_EQ(linesOf(file("PARAM.RES")).size(), 2u);
    EXPECT_TRUE(testsupport::fileExists(dir_.file("pdb_v/00000000.pdb")));
    EXPECT_TRUE(testsupport::fileExists(dir_.file("abort.txt")));
}

TEST_F(RunTest, IntegratorsThatCannotRunStopTheRun) {
    const std::pair<int, const char*> cases[] = {
        {6, " ERROR in npt: PBC must be in all directions"},
        {12, " Error in RUN: unknown integrator type 12"},
    };
    for (const auto& [type, message] : cases) {
        SET_DEFAULTS();
        freeParticles();
        G.INTEGRATOR_TYPE = type;
        EXPECT_EQ(fatalMessage([] { command(RUN_MD, "run 2"); }), message);
    }
}

TEST_F(RunTest, HeadersInThePicosecondForm) {
    freeParticles();
    G.OUTPUT_TIME_PS = true;
    command(RUN_MD, "run 1");
    const auto rows = linesOf(file("PARAM.RES"));
    EXPECT_EQ(rows[0].substr(0, 20), "  TIME(pcsec)    HSU");
}

TEST_F(RunTest, VolumeFileNames) {
    EXPECT_EQ(VOLUME_FILE_NAME("hot.dat", 2), "hot2.dat");
    EXPECT_EQ(VOLUME_FILE_NAME("a.b.c", 3), "a3.b.c");
    EXPECT_EQ(VOLUME_FILE_NAME("left", 5), "left5");
    EXPECT_EQ(VOLUME_FILE_NAME("left", 0), "left");
}

TEST_F(RunTest, VolumeFilesAndUnsafeNames) {
    freeParticles();
    G.N_VOLUMES = 1;
    G.VOL_NAME[1] = "hot.dat";
    G.VOL_COUNT[1] = 2;
    G.VOL_MEMBERS = {0, 2, 3};
    G.MSD_SETTINGS[1].FIRST_STEP = 0;
    SET_UP_RUN();
    INIT_SOLUTION();
    G.VOL_FILES[1] = {};  // closes them
    EXPECT_EQ(linesOf(file("hot2.dat"))[0].substr(0, 16), "  Time          ");
    EXPECT_EQ(file("hot4.dat"), "   time          MSD\n");
    EXPECT_FALSE(testsupport::fileExists(dir_.file("hot.dat")));
    EXPECT_FALSE(testsupport::fileExists(dir_.file("hot3.dat")));
    EXPECT_EQ(G.VOLUME_MASK[2].volume, 1);
    EXPECT_EQ(G.VOLUME_MASK[1].volume, 0);
    EXPECT_NE(consoleText().find(" Num particles in volume named: hot.dat" + std::string(23, ' ') + "     2"),
              std::string::npos);

    G.PARAM_RES.reset();
    std::filesystem::remove(dir_.file("PARAM.RES"));
    for (const char* bad : {"../up", "a/b", ".", "..", "PARAM.RES", "out_xyz.txt", "lat.txt", "param.res",
                            "abcdefghijabcdefghijabcdefghij", "sp ace"}) {
        SET_DEFAULTS();
        freeParticles();
        G.N_VOLUMES = 1;
        G.VOL_NAME[1] = bad;
        G.VOL_COUNT[1] = 1;
        G.VOL_MEMBERS = {0, 1};
        const std::string message = fatalMessage([] { command(RUN_MD, "run 1"); });
        EXPECT_NE(message.find("can't name result files"), std::string::npos) << bad;
        // Refused before any file was opened.
        EXPECT_FALSE(testsupport::fileExists(dir_.file("PARAM.RES"))) << bad;
    }
}

TEST_F(RunTest, ResultFileThatCannotBeOpenedStops) {
    freeParticles();
    std::filesystem::create_directory(dir_.file("PARAM.RES"));
    EXPECT_EQ(fatalMessage([] { command(RUN_MD, "run 1"); }), " Can't create file:PARAM.RES" + std::string(21, ' '));
}

TEST_F(RunTest, VelocitiesTheScriptGivesHaveATemperature) {
    // Two argon atoms far apart with opposite velocities +-0.01, no "temp":
    // T = m v^2 / (3 kB) in the units eV, A, amu.
    const std::string particles =
        "rx 1\namx 1\nux 1\nbox 40 40 40\nmass 40\npoten 1 1 lj\nlj_sigma 1 1 1\nu 0.01 1 1\nlj_n 12 1 1\n"
        "lj_m 6 1 1\nrc 3 1 1\ndtime 0.5\nprint 1\nsave 0\n";
    const std::string setVelocity =
        "group 2\n1 10 10 10\n1 30 10 10\nselect box 0 0 0 20 40 40\nset velocity 0.01 0 0\nselect all\n"
        "select box 20 0 0 40 40 40\nset velocity -0.01 0 0\nselect all\n";
    const std::string readFile = "read coordvel start.txt\n";
    testsupport::writeFile(dir_.file("start.txt"), "0.0 2\n1 10 10 10 0.01 0 0\n1 30 10 10 -0.01 0 0\n");
    const double given = 40.0 * 1e-4 / (3.0 * G.BOLTZMANN_EV);
    struct Case {
        std::string velocities, more;
        double start;   // temperature of the first row
        double target;  // of the clamp; 0 when none
    };
    const Case cases[] = {
        {setVelocity, "clamp temp 100 5\n", given, 100.0},
        {readFile, "clamp temp 100 5\n", given, 100.0},
        {readFile, "scale velocity 0 50\n", given + 50.0, 0.0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(runScript(particles + c.velocities + c.more + "run 10\nfinish\n"), 0) << file("error.txt");
        const std::vector<double> T = paramColumn(3), T1 = paramColumn(4);
        ASSERT_EQ(T.size(), 11u);
        for (size_t n = 0; n < T.size(); ++n) {
            // Each step of the clamp takes dt / tau = 0.1 of the way to the target.
            const double expected = c.target > 0.0 ? c.target + (c.start - c.target) * std::pow(0.9, n) : c.start;
            EXPECT_NEAR(T[n], expected, 1e-5 * expected) << c.velocities << c.more << n;
            EXPECT_EQ(T1[n], T[n]);
        }
    }
}
