#include "tasks/run_job.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <map>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <sstream>

#include "platform/number_text.h"
#include "tasks/pair_kind_list.h"
#include "support/test_support.h"
#include "tasks/atom_groups.h"
#include "tasks/job_control.h"
#include "tasks/job_text.h"
#include "tasks/pair_potentials.h"
#include "workbench/tasks/job_fixtures.h"

using testsupport::TempDir;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Two types, a skewed cell, an open a axis and every optional task set.
void makePopulatedDocument(DocumentData& d) {
    setTypes(d, {"Si", "O"}, {28.0855, 15.9994});
    d.typeCharges[0] = 2.4;
    d.typeCharges[1] = -1.2;
    d.setAtom(0, 0, 0, 0, 1, 0, 0);
    d.setAtom(1, 1.5, 2.25, 3.125, 2, 0, 0);
    d.setAtom(2, 4, 5, 6, 2, 0, 0);
    d.atomCount = 3;
    d.cellA = 5, d.cellB = 6, d.cellC = 7;
    d.cellMatrix = Mat3{{{5, 0, 0}, {0, 6, 0}, {0.5, 0, 7}}};
    d.lengthUnit = 2;
    d.timeReduced = 0;
    d.timeStep = 1;
    d.periodicA = 0;
    d.boxB = 2, d.boxC = 3;

    d.volumeCount = 2;
    AnalysisVolume& v = d.volumes[0];
    v.name = "core";
    v.used = v.rdf = v.msd = v.stress = 1;
    v.atomCount = 2;
    v.atoms.setAtGrow(0, 0);
    v.atoms.setAtGrow(1, 2);
    v.rdfType1 = 10, v.rdfType2 = 90, v.rdfRmin = 0.05, v.rdfRmax = 6.5;
    v.msdFirst = 5, v.msdLast = 95, v.msdPeriod = 10;
    d.volumes[1].name = "skip";
    d.volumes[1].used = 0;

    PairPotential& p11 = d.pairPotentials[0];
    p11.kind = "Morse";
    p11.u = 1.2345678912, p11.r0 = 2.5, p11.rc = 6, p11.alfa = 1.1;
    p11.tabulate = 1;
    p11.file = "/tab/sisi.pot";
    PairPotential& p12 = d.pairPotentials[1];
    p12.kind = "BKS";
    p12.bksA = 18003.7572, p12.bksB = 4.87318, p12.c25 = 133.5381, p12.bksRc = 10;
    PairPotential& p22 = d.pairPotentials[2];
    p22.kind = "EAM";
    p22.file = "/pot/o.eam";

    d.useEwald = 1;
    d.ewaldParams = {5.5, 0.3, 5, 6, 7};
    d.directCoulomb = 1;
    d.useQeq = 1;
    d.qeqPeriod = 10;
    d.walls[0].lowerOffset = -1.5, d.walls[0].upperOffset = 12.5;
    d.walls[0].lowerVelocity = 0.01, d.walls[0].upperVelocity = -0.01;
    d.walls[0].relaxTime1 = 0.5;
    d.initialTemperature = 300;
    d.printPeriod = 10, d.savePeriod = 50;
    d.constPressure = 1, d.isotropicPressure = 0;
    d.pressureX = 0.001, d.pressureZ = -0.002;
    d.constTemperature = 1, d.clampTemperature = 1000, d.temperatureRelaxTime = 0.05;
    d.writeStress = 1, d.thermalStress = 1;

    d.shockGroupCount = 1;
    ShockWaveGroup& g = d.shockWaves[0];
    g.name = "piston";
    g.velocity = 2;
    g.startStep = 100;
    g.direction = {1, 0, 0};
    g.atomCount = 2;
    g.atoms.setAtGrow(0, 2);
    g.atoms.setAtGrow(1, 3);
    d.keepShockVelocity = 1;

    d.fixedCount = 1;
    d.fixedAtoms.setAtGrow(0, 0);
    d.applyForce = 1;
    d.forceAtom1 = 1, d.forceAtom2 = 3, d.forceValue = 0.5, d.forceFrequency = 0.25;
    d.useHardSpheres = 1;
    d.hugoniostat = 1;
    d.calcConductivity = 1;
}

const char* const POPULATED_SCRIPT =
    "a=5\n"
    "b=6\n"
    "c=7\n"
    "L=2\n"
    "vec_a (5)/L (0)/L (0)/L\n"
    "vec_b (0)/L (6)/L (0)/L\n"
    "vec_c (0.5)/L (0)/L (7)/L\n"
    "AMX 1\n"
    "UX 1\n"
    "RX L\n"
    "output_time ps\n"
    "box  0 2 3\n"
    "read coord coord.lat\n"
    "mem_free\n"
    "select_from_file core.sel\n"
    "get_particles core\n"
    "select all\n"
    "rdf core 10 90 0.05 6.5\n"
    "msd core 5 95 10\n"
    "ac 2\n"
    "poten 1 1 Morse table /tab/sisi.pot\n"
    "u 1.2345679 1 1\n"
    "r0 2.5 1 1\n"
    "rc 6 1 1\n"
    "alfa 1.1 1 1\n"
    "an 0 1 1\n"
    "c25 0 1 1\n"
    "poten 1 2 BKS\n"
    "bksa 18003.757 1 2\n"
    "bksb 4.87318 1 2\n"
    "bksc 133.5381 1 2\n"
    "rc 10 1 2\n"
    "select type 1\n"
    "mass 28.0855\n"
    "q 2.4\n"
    "diam 1.4\n"
    "select all\n"
    "poten 2 2 EAM /pot/o.eam\n"
    "select type 2\n"
    "mass 15.9994\n"
    "q -1.2\n"
    "diam 1.4\n"
    "select all\n"
    "ewald 5.5 0.3 5 6 7\n"
    "direct_columb 5.5\n"
    "qeq 10 Si O\n"
    "u_wall 0.295\n"
    "r0_wall 3.321\n"
    "u_wall 0.295\n"
    "alfa_wall 1.062\n"
    "cutoff_wall 2.2\n"
    "wall x -1.5 12.5 0.01 -0.01 0.5 0\n"
    "temp 300\n"
    "dtime 0.049113\n"
    "print 10\n"
    "save 50\n"
    "clamp pressB 0.623 0.1 orto\n"
    "press 0.001 0 -0.002\n"
    "clamp temp 1000 0.05\n"
    "stress on\n"
    "tstress on\n"
    "shock_wave piston 100 2 0 0\n"
    "keep_shock_vel_const 1\n"
    "select_from_file fixed.sel\n"
    "fix_atoms\n"
    "select all\n"
    "force_atom 1 3 0.5 0.25\n"
    "emin  1E+19\n"
    "integrator hard_spheres\n"
    "type_symbols Si O\n"
    "const_deform \n"
    "calc_cond 20 50 5000 100\n"
    "run 1000\n"
    "clamp temp off\n"
    "clamp press off\n"
    "run 100000\n"
    "finish\n";

std::vector<std::string> linesStartingWith(const std::string& text, const std::vector<std::string>& words) {
    std::vector<std::string> found;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        for (const auto& w : words)
            if (line.compare(0, w.size(), w) == 0) found.push_back(line);
    return found;
}

}  // namespace

TEST(RunJobScript, PopulatedDocumentGivesTheWholeScriptAndItsSelectionFiles) {
    DocumentData d;
    makePopulatedDocument(d);
    d.numTypes = 0;  // stored anew by the writer
    JobScript job = buildRunScript(d);
    EXPECT_EQ(job.script, POPULATED_SCRIPT);
    EXPECT_EQ(d.numTypes, 2);
    ASSERT_EQ(job.files.size(), 3u);
    EXPECT_EQ(job.files[0].name, "core.sel");
    EXPECT_EQ(job.files[0].text, "2\n1\n3\n");
    EXPECT_EQ(job.files[1].name, "piston");
    EXPECT_EQ(job.files[1].text, "2\n2\n3\n");
    EXPECT_EQ(job.files[2].name, "fixed.sel");
    EXPECT_EQ(job.files[2].text, "1\n1\n");
}

// Each kind of the table is written as its row says: its word after
// "poten ti tj", the embedded-atom file after the kind whose dialog chooses
// one, a table file only where a table may stand for the formula, and the
// parameter lines of its family.
TEST(RunJobScript, EachKindIsWrittenAsItsRowSays) {
    const std::map<PairFamily, std::string> firstParameter = {
        {PairFamily::Morse, "u "}, {PairFamily::LJ, "u "}, {PairFamily::BKS, "bksa "}};
    for (const PairKindRow& row : PAIR_KIND_ROWS) {
        SCOPED_TRACE(row.word);
        DocumentData d;
        makeArgonCrystal(d, 1);
        PairPotential& p = d.pairPotentials[0];
        p.kind = row.word;
        p.file = "t.pot";
        p.tabulate = 1;
        const std::string script = buildRunScript(d).script;
        std::string poten = std::string("poten 1 1 ") + row.word;
        if (row.dialog == ParameterDialog::EamFile) poten += " t.pot";
        if (row.tabulable) poten += " table t.pot";
        const size_t at = script.find(poten + "\n");
        ASSERT_NE(at, std::string::npos) << script;
        const std::string next = script.substr(at + poten.size() + 1);
        const auto parameter = firstParameter.find(row.family);
        if (parameter != firstParameter.end()) EXPECT_EQ(next.rfind(parameter->second, 0), 0u) << next;
        else EXPECT_EQ(next.rfind("select type 1\n", 0), 0u) << next;
    }
}

TEST(RunJobScript, SelectionFilesLeaveOutAtomsThatAreGone) {
    DocumentData d;
    makePopulatedDocument(d);
    // Members made before atoms were deleted keep their numbers; the files
    // list only the atoms that are still there, and count them.
    d.volumes[0].atoms.setAtGrow(2, 5);
    d.volumes[0].atomCount = 3;
    d.shockWaves[0].atoms.setAtGrow(2, 9);
    d.shockWaves[0].atomCount = 3;
    d.fixedAtoms.setAtGrow(1, d.atomCount);
    d.fixedAtoms.setAtGrow(2, 1);
    d.fixedCount = 3;
    ASSERT_LT(d.atomCount, 6);
    JobScript job = buildRunScript(d);
    ASSERT_EQ(job.files.size(), 3u);
    EXPECT_EQ(job.files[0].text, "2\n1\n3\n");
    EXPECT_EQ(job.files[1].text, "2\n2\n3\n");
    EXPECT_EQ(job.files[2].text, "2\n1\n2\n");
}

TEST(RunJobScript, PlainDocumentWritesNoOptionalLinesOrFiles) {
    DocumentData d;
    makeArgonCrystal(d, 1);
    // Reduced time writes no output_time line.
    d.timeReduced = 1;
    d.timeFemtoseconds = 0;
    d.timeStep = 0.01;
    d.stepCount = 100;
    JobScript job = buildRunScript(d);
    EXPECT_TRUE(job.files.empty());
    EXPECT_EQ(job.script,
              "a=5.26\nb=5.26\nc=5.26\nL=1\n"
              "vec_a (5.26)/L (0)/L (0)/L\nvec_b (0)/L (5.26)/L (0)/L\nvec_c (0)/L (0)/L (5.26)/L\n"
              "AMX 1\nUX 1\nRX L\n"
              "box 1 1 1\n"
              "read coord coord.lat\nmem_free\n"
              "ac 1\n"
              "poten 1 1 LJ\nu 0.0104 1 1\nrc 8.5 1 1\nlj_sigma 3.405 1 1\nlj_n 12 1 1\nlj_m 6 1 1\n"
              "select type 1\nmass 39.948\nq 0\nselect all\n"
              "u_wall 0.295\nr0_wall 3.321\nu_wall 0.295\nalfa_wall 1.062\ncutoff_wall 2.2\n"
              "temp 293\ndtime 0.01\nprint 20\nsave 20\nrlist 1.2 300 0.01 0.01\n"
              "clamp pressB off\nclamp temp off\nstress off\n"
              "type_symbols Ar\nrun 100\nfinish\n");
}

// The engine has no neighbour list for the Coulomb sums: their jobs leave
// "rlist" out, and keep the setting for the jobs without them.
TEST(RunJobScript, CoulombSumsRunWithoutTheNeighbourList) {
    struct Case {
        uint8_t list, ewald, direct;
        bool rlist;
    };
    for (const Case& c : {Case{1, 0, 0, true}, Case{1, 1, 0, false}, Case{1, 0, 1, false}, Case{0, 0, 0, false}}) {
        DocumentData d;
        makeArgonCrystal(d, 1);
        d.useNeighbourList = c.list, d.useEwald = c.ewald, d.directCoulomb = c.direct;
        const std::vector<std::string> lists = linesStartingWith(buildRunScript(d).script, {"rlist"});
        EXPECT_EQ(lists.size(), c.rlist ? 1u : 0u) << int(c.ewald) << int(c.direct);
        EXPECT_EQ(d.useNeighbourList, c.list);
    }
}

// A structure that came without a cell (an XYZ file: a 1 A placeholder
// cell) is an open system whatever its periodic flags hold: no box, a wall
// along every direction, and no periodic width for the cut-offs to fit in.
TEST(RunJobScript, BoxAndWallLinesFollowThePeriodicFlags) {
    struct Case {
        uint8_t a, b, c, twoDimensional, withoutCell;
        std::vector<std::string> lines;
    };
    const std::vector<std::string> walls = {"wall x -1000 1000 0 0 0 0", "wall y -1000 1000 0 0 0 0",
                                            "wall z -1000 1000 0 0 0 0"};
    const std::vector<Case> cases = {
        {1, 1, 1, 0, 0, {"box 1 2 3"}},
        {0, 0, 0, 0, 0, walls},
        {0, 1, 1, 0, 0, {"box  0 2 3", "wall x -1000 1000 0 0 0 0"}},
        {1, 0, 1, 0, 0, {"box 1 0 3", "wall y -1000 1000 0 0 0 0"}},
        {1, 1, 1, 1, 0, {"box 1 2 0", "wall z -1000 1000 0 0 0 0"}},
        {1, 1, 1, 0, 1, walls},
        {0, 0, 0, 0, 1, walls},
    };
    for (const Case& c : cases) {
        DocumentData d;
        makeArgonCrystal(d, 1);
        d.periodicA = c.a, d.periodicB = c.b, d.periodicC = c.c, d.twoDimensional = c.twoDimensional;
        d.nonPeriodic = c.withoutCell;
        d.boxA = 1, d.boxB = 2, d.boxC = 3;
        const bool open = c.withoutCell || (!c.a && !c.b && !c.c);
        EXPECT_EQ(narrowestPeriodicWidth(d) == 0, open);
        EXPECT_EQ(cutoffProblem("Cutoff", 8.5, d, true).empty(), open);
        JobScript job = buildRunScript(d);
        EXPECT_EQ(linesStartingWith(job.script, {"box", "wall "}), c.lines)
            << int(c.a) << int(c.b) << int(c.c) << int(c.twoDimensional) << int(c.withoutCell);
        if (c.twoDimensional) {
            EXPECT_EQ(d.periodicC, 0);
        }
    }
}

TEST(RunJobScript, ThreeTypesUseTheRecordsRowByRow) {
    DocumentData d;
    setTypes(d, {"A", "B", "C"}, {1, 2, 3});
    const char* kinds[6] = {"SW", "Tersoff B", "Maruyama", "Watanabe", "Abinit", "Gaussian"};
    for (int k = 0; k < 6; ++k) d.pairPotentials[k].kind = kinds[k];
    JobScript job = buildRunScript(d);
    EXPECT_EQ(linesStartingWith(job.script, {"poten", "select type"}),
              (std::vector<std::string>{"poten 1 1 SW", "poten 1 2 Tersoff B", "poten 1 3 Maruyama", "select type 1",
                                        "poten 2 2 Watanabe", "poten 2 3 Abinit", "select type 2",
                                        "poten 3 3 Gaussian", "select type 3"}));
}

TEST(RunJobScript, TimeStepInFemtosecondsIsDividedByTheReducedUnit) {
    DocumentData d;
    makeArgonCrystal(d, 1);
    d.timeReduced = 1;
    d.timeStep = 0.01;
    EXPECT_EQ(linesStartingWith(buildRunScript(d).script, {"dtime"}), std::vector<std::string>{"dtime 0.01"});
    d.timeReduced = 0;
    d.timeStep = 1;
    EXPECT_EQ(linesStartingWith(buildRunScript(d).script, {"dtime", "output_time"}),
              (std::vector<std::string>{"output_time ps", "dtime 0.098226"}));
    d.massUnit = 4;  // the reduced time unit grows with sqrt(mass / energy)
    EXPECT_NEAR(reducedTimeStep(d), 1 / (2 * 10.1806), 1e-15);
}

TEST(RunJobScript, RestartJobTakesEverythingElseFromTheSavedState) {
    DocumentData d;
    makeArgonCrystal(d, 1);
    d.restart = 1;
    d.timeReduced = 0;
    d.timeStep = 1;
    d.typeNames[1] = "Kr";  // the stored type count is used unchanged
    d.numTypes = 1;
    d.periodicA = 0;        // open, but not marked for restart: no wall x line
    d.wallRestartOnly = {0, 0, 1};
    d.volumeCount = 1;
    d.volumes[0].name = "bad name";
    d.volumes[0].used = 1;
    d.fixedCount = 1;
    d.fixedAtoms.setAtGrow(0, 0);
    JobScript job = buildRunScript(d);
    EXPECT_EQ(job.script,
              "read state\nprint 20\nsave 20\ndtime 0.098226\nclamp pressB off\nclamp temp off\nstress off\n"
              "wall z -1000 1000 0 0 0 0\ntype_symbols Ar\nrun 1000\nfinish\n");
    EXPECT_TRUE(job.files.empty());
    EXPECT_EQ(invalidJobNameMessage(d), "");
}

TEST(RunJobScript, ConductivityWithoutNveRunsOnce) {
    DocumentData d;
    makeArgonCrystal(d, 1);
    d.calcConductivity = 1;
    d.conductivityRunNve = 0;
    d.stepCount = 2000;
    EXPECT_EQ(linesStartingWith(buildRunScript(d).script, {"calc_cond", "run", "clamp temp"}),
              (std::vector<std::string>{"clamp temp off", "calc_cond 20 50 5000 100", "run 2000"}));
}

TEST(RunJobScript, CoordinatesAreInLengthUnits) {
    DocumentData d;
    makePopulatedDocument(d);
    EXPECT_EQ(coordFileText(d),
              "3\n"
              "         1 0.0000000000000000 0.0000000000000000 0.0000000000000000\n"
              "         2 0.7500000000000000 1.1250000000000000 1.5625000000000000\n"
              "         2 2.0000000000000000 2.5000000000000000 3.0000000000000000\n");
    EXPECT_EQ(scanCoordFileText(d),
              "3\n"
              "         1            0.000000            0.000000            0.000000\n"
              "         2            0.750000            1.125000            1.562500\n"
              "         2            2.000000            2.500000            3.000000\n");
}

TEST(RunJobScript, NamesThatCannotBeFileNamesAreRefused) {
    struct Case {
        std::string volume, group;
        bool ok;
    };
    const std::vector<Case> cases = {
        {"core", "piston", true},
        {"a.b-c_9", "g.1", true},
        {"../etc/x", "piston", false},
        {"core", "/tmp/x", false},
        {"", "piston", false},
        {"with blank", "piston", false},
        {"fixed", "piston", false},       // would replace "fixed.sel"
        {"core", "lat.txt", false},
        {"core", "OUT_XYZ.TXT", false},
        {std::string(29, 'v'), "piston", true},
        {std::string(30, 'v'), "piston", false},
        {"..", "piston", false},
    };
    for (const Case& c : cases) {
        DocumentData d;
        makePopulatedDocument(d);
        d.volumes[0].name = c.volume;
        d.shockWaves[0].name = c.group;
        EXPECT_EQ(invalidJobNameMessage(d).empty(), c.ok) << c.volume << " " << c.group;
    }
    DocumentData d;
    makePopulatedDocument(d);
    d.volumes[0].used = 0;
    d.volumes[0].name = "../x";  // an unused volume writes nothing
    EXPECT_EQ(invalidJobNameMessage(d), "");
    d.shockWaves[0].direction = {0, 0, 0};
    EXPECT_EQ(invalidJobNameMessage(d), "Shock wave group \"piston\" has no direction.");
}

TEST(RunJobScript, PotentialFileNamesThatWouldChangeTheScriptAreRefused) {
    struct Case {
        int pair;
        std::string file;
        bool ok;
    };
    const std::vector<Case> cases = {
        {2, "/pot/O Cu.eam", false},       // a blank would cut the name
        {2, "/pot/o.eam\nrun 9", false},   // a line end would add a command
        {2, "/pot/o.eam\r", false},
        {2, "o\t.eam", false},
        {2, "/pot/o!.eam", false},          // a comment
        {2, "/pot/$o.eam", false},          // the end of an engine text
        {0, "/tab/si si.pot", false},       // a table file of the Morse family
        {2, "../Pot-1/O_2.eam", true},
        {1, "/not used.pot", true},         // BKS writes no file
        {2, "", false},                     // the engine would stop: "Missing file name"
        {0, "", false},
        {1, "", true},
    };
    for (const Case& c : cases) {
        DocumentData d;
        makePopulatedDocument(d);
        d.pairPotentials[size_t(c.pair)].file = c.file;
        EXPECT_EQ(invalidPotentialFileMessage(d).empty(), c.ok) << c.file;
    }
    DocumentData d;
    makePopulatedDocument(d);
    d.pairPotentials[0].tabulate = 0;  // no table: the name is not written
    d.pairPotentials[0].file = "a b";
    EXPECT_EQ(invalidPotentialFileMessage(d), "");
    d.pairPotentials[2].file = "";
    EXPECT_EQ(invalidPotentialFileMessage(d), "Potential of O and O: no table file is chosen (Set potential, Poten file).");
    d.pairPotentials[2].file = "/pot/o.eam\nfinish";
    EXPECT_EQ(invalidPotentialFileMessage(d),
              "Potential of O and O: The file name \"/pot/o.eam\nfinish\" can't be written into the engine's script: "
              "it may not hold blanks, line ends, '!' or '$'.");

    // A kind is written as it stands: one read from a document that is no
    // kind of the engine (a line end would add script lines) is refused.
    for (const std::string& kind : {std::string("LJ\nrun 9"), std::string("lj"), std::string("Tersoff"),
                                    std::string("")}) {
        DocumentData k;
        makePopulatedDocument(k);
        k.pairPotentials[1].kind = kind;
        EXPECT_EQ(invalidPotentialFileMessage(k),
                  "Potential of Si and O: \"" + kind + "\" is no potential kind of the engine")
            << kind;
    }
    for (const PairKindRow& row : PAIR_KIND_ROWS) {
        const char* kind = row.word;
        DocumentData k;
        makePopulatedDocument(k);
        k.pairPotentials[1].kind = kind;
        k.pairPotentials[1].file = "/pot/si_o.eam";
        EXPECT_EQ(invalidPotentialFileMessage(k), "") << kind;
    }

    // The writer shows the message and writes no script.
    TempDir dir;
    d.documentPath = dir.file("job.tvr");
    FakeJobUi ui;
    ui.doc = &d;
    EXPECT_FALSE(writeRunJob(d, ui));
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0], invalidPotentialFileMessage(d));
    EXPECT_FALSE(fileExists(dir.file("lat.txt")));
    EXPECT_FALSE(writeScanSurfaceJob(d, ui));
}

// A folder with another job's results is asked about before anything is
// written there; that answer is the one question about the folder.
TEST(RunJobWriter, AnotherJobsFolderIsAskedAboutOnce) {
    TempDir dir;
    writeFile(dir.file("copper.tvr"), "another document");
    writeFile(dir.file("PARAM.RES"), "its results");
    DocumentData d;
    makeArgonCrystal(d, 1);
    d.documentPath = dir.file("argon.tvr");
    EXPECT_EQ(otherJobInFolder(d.documentPath), "copper.tvr");
    FakeJobUi ui;
    ui.doc = &d;
    ui.answerYes = false;
    EXPECT_FALSE(writeRunJob(d, ui));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].first, "Job folder");
    EXPECT_FALSE(fileExists(dir.file("lat.txt")));

    ui.questions.clear();
    ui.answerYes = true;
    ASSERT_TRUE(writeRunJob(d, ui));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].first, "Job folder");
    EXPECT_FALSE(ui.reviewed.empty());
}

// A confirmed job notes in its folder whose job it is: its results are then
// never taken for another document's, whatever documents lie beside them.
TEST(RunJobWriter, TheFolderKnowsWhoseResultsItHolds) {
    TempDir dir;
    DocumentData d;
    makeArgonCrystal(d, 1);
    d.documentPath = dir.file("argon.tvr");
    FakeJobUi ui;
    ui.doc = &d;
    ASSERT_TRUE(writeRunJob(d, ui));
    EXPECT_EQ(readFile(dir.file(JOB_DOCUMENT_NOTE)), "argon.tvr\n");
    // Its engine ran; then another document was saved beside it.
    writeFile(dir.file("PARAM.RES"), "argon's results");
    writeFile(dir.file("copper.tvr"), "another document");
    EXPECT_EQ(otherJobInFolder(d.documentPath), "");
    EXPECT_EQ(otherJobInFolder(dir.file("copper.tvr")), "argon.tvr");
    // The next job of the same document asks only the usual question.
    ui.questions.clear();
    ASSERT_TRUE(writeRunJob(d, ui));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].first, "Confirm working directory");

    // The other document's job, confirmed, takes the folder over.
    DocumentData copper;
    makeArgonCrystal(copper, 1);
    copper.documentPath = dir.file("copper.tvr");
    ui.doc = &copper;
    ui.questions.clear();
    ASSERT_TRUE(writeRunJob(copper, ui));
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].first, "Job folder");
    EXPECT_NE(ui.questions[0].second.find("(argon.tvr)"), std::string::npos) << ui.questions[0].second;
    EXPECT_EQ(readFile(dir.file(JOB_DOCUMENT_NOTE)), "copper.tvr\n");
    EXPECT_EQ(otherJobInFolder(d.documentPath), "copper.tvr");
    // A job refused at its review leaves the note, and so the results, as
    // they were.
    ui.doc = &d;
    ui.reviewAccepted = false;
    EXPECT_FALSE(writeRunJob(d, ui));
    EXPECT_EQ(readFile(dir.file(JOB_DOCUMENT_NOTE)), "copper.tvr\n");
    // The engine's own files are as they were: the note is none of them.
    EXPECT_EQ(readFile(dir.file("PARAM.RES")), "argon's results");
}

TEST(RunJobWriter, UntitledDocumentCancelledWritesNothing) {
    DocumentData d;
    makeArgonCrystal(d, 1);
    FakeJobUi ui;
    ui.doc = &d;
    EXPECT_FALSE(writeRunJob(d, ui));
    EXPECT_EQ(ui.saveAsCalls, 1);
    EXPECT_TRUE(ui.reviewed.empty());
    EXPECT_TRUE(ui.errors.empty());
}

TEST(RunJobWriter, WritesReviewsConfirmsAndWritesTheEditedScriptBack) {
    TempDir dir;
    DocumentData d;
    makePopulatedDocument(d);
    FakeJobUi ui;
    ui.doc = &d;
    ui.pathOnSave = dir.file("job.tvr");
    ui.editedScript = "edited\n";
    ASSERT_TRUE(writeRunJob(d, ui));
    EXPECT_EQ(ui.saveAsCalls, 1);
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(readFile(dir.file("coord.lat")), coordFileText(d));
    EXPECT_EQ(readFile(dir.file("core.sel")), "2\n1\n3\n");
    EXPECT_EQ(readFile(dir.file("piston")), "2\n2\n3\n");
    EXPECT_EQ(readFile(dir.file("fixed.sel")), "1\n1\n");
    EXPECT_FALSE(fileExists(dir.file("skip.sel")));
    // The review text is trimmed line by line.
    std::string expected = POPULATED_SCRIPT;
    expected.replace(expected.find("const_deform \n"), 14, "const_deform\n");
    EXPECT_EQ(ui.reviewed, expected);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].first, "Confirm working directory");
    EXPECT_EQ(ui.questions[0].second, "The working directory is\n" + dir.path() + "\nStart MD simulation?");
    EXPECT_EQ(readFile(dir.file("lat.txt")), "edited\n");
}

TEST(RunJobWriter, RefusalsKeepTheGeneratedScript) {
    TempDir dir;
    for (bool reviewAccepted : {false, true}) {
        DocumentData d;
        makeArgonCrystal(d, 1);
        d.documentPath = dir.file("job.tvr");
        FakeJobUi ui;
        ui.doc = &d;
        ui.reviewAccepted = reviewAccepted;
        ui.answerYes = false;
        ui.editedScript = "edited\n";
        EXPECT_FALSE(writeRunJob(d, ui));
        EXPECT_EQ(ui.questions.size(), reviewAccepted ? 1u : 0u);
        EXPECT_EQ(readFile(dir.file("lat.txt")), buildRunScript(d).script);
        EXPECT_EQ(ui.saveAsCalls, 0);
    }
}

TEST(RunJobWriter, FilesThatCannotBeWrittenAreReported) {
    TempDir dir;
    DocumentData d;
    makePopulatedDocument(d);
    // A folder named like a selection file: reported, and the job goes on.
    ASSERT_EQ(mkdir(dir.file("core.sel").c_str(), 0755), 0);
    d.documentPath = dir.file("job.tvr");
    FakeJobUi ui;
    ui.doc = &d;
    EXPECT_TRUE(writeRunJob(d, ui));
    EXPECT_EQ(ui.errors, std::vector<std::string>{"Can't open " + dir.file("core.sel") + " for write"});

    // A job folder that does not exist: "coord.lat" fails first.
    DocumentData e;
    makeArgonCrystal(e, 1);
    e.documentPath = dir.file("missing/job.tvr");
    FakeJobUi ui2;
    ui2.doc = &e;
    EXPECT_FALSE(writeRunJob(e, ui2));
    EXPECT_EQ(ui2.errors, std::vector<std::string>{"Can't open " + dir.file("missing/coord.lat") + " for write"});
    EXPECT_TRUE(ui2.reviewed.empty());

    // A name that would write outside the job folder stops before any file.
    DocumentData f;
    makePopulatedDocument(f);
    f.volumes[0].name = "../escape";
    f.documentPath = dir.file("sub/job.tvr");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    FakeJobUi ui3;
    ui3.doc = &f;
    EXPECT_FALSE(writeRunJob(f, ui3));
    ASSERT_EQ(ui3.errors.size(), 1u);
    EXPECT_NE(ui3.errors[0].find("Invalid volume name \"../escape\""), std::string::npos);
    EXPECT_FALSE(fileExists(dir.file("sub/coord.lat")));
    EXPECT_FALSE(fileExists(dir.file("escape.sel")));
}

namespace {

// Waits as the window would, doing `meanwhile` first (the engine ends, or
// the user presses Cancel at once).
struct WaitingJobUi : FakeJobUi {
    std::function<void()> meanwhile;
    bool cancel = false;
    bool runLong(const std::string&, const std::function<bool(WorkProgress*)>& work) override {
        if (meanwhile) meanwhile();
        struct Cancel : WorkProgress {
            bool report(int64_t, int64_t) override { return false; }
        } cancelled;
        return work(cancel ? &cancelled : nullptr);
    }
};

}  // namespace

TEST(RunJobWriter, AFolderWhereAnEngineRunsIsLeftAloneUnlessTheUserStopsIt) {
    TempDir dir;
    DocumentData d;
    makeArgonCrystal(d, 1);
    d.documentPath = dir.file("job.tvr");
    const std::string question = "An engine is running in the folder\n" + dir.path() +
                                 "\nthat no window of this program follows (its workbench was closed, or it was "
                                 "started by hand).\nStop it at the end of its current step, and start this job when "
                                 "it has ended?\nNo: wait until it has ended, or save this document in a folder of "
                                 "its own.";
    // The engine holds an exclusive lock on its folder while it runs, or on
    // its lock file where folders can't be locked.
    for (const bool onFolder : {true, false}) {
        SCOPED_TRACE(onFolder ? "folder" : "lock file");
        for (const char* name : {"lat.txt", "coord.lat", "out_xyz.txt"}) writeFile(dir.file(name), "running job\n");
        int lock = onFolder ? open(dir.path().c_str(), O_RDONLY | O_DIRECTORY)
                            : open(dir.file("zuro.lock").c_str(), O_RDWR | O_CREAT, 0666);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
        auto untouched = [&] {
            for (const char* name : {"lat.txt", "coord.lat", "out_xyz.txt"})
                EXPECT_EQ(readFile(dir.file(name)), "running job\n");
        };
        // No: asked, and nothing touched.
        FakeJobUi no;
        no.doc = &d;
        no.answerYes = false;
        EXPECT_FALSE(writeRunJob(d, no));
        ASSERT_EQ(no.questions.size(), 1u);
        EXPECT_EQ(no.questions[0], std::make_pair(std::string("Engine running"), question));
        EXPECT_TRUE(no.errors.empty());
        EXPECT_FALSE(fileExists(dir.file("abort.txt")));
        untouched();
        // Yes, and the user stops waiting before the engine has ended: the
        // stop file asks it still, and nothing else is touched.
        WaitingJobUi impatient;
        impatient.doc = &d;
        impatient.cancel = true;
        EXPECT_FALSE(writeRunJob(d, impatient));
        EXPECT_TRUE(fileExists(dir.file("abort.txt")));
        EXPECT_EQ(impatient.errors, std::vector<std::string>{"The engine in the folder\n" + dir.path() +
                                                             "\nwas asked to stop at the end of its current step and "
                                                             "has not ended yet.\nStart the job again once it has "
                                                             "ended."});
        untouched();
        // Yes, and the engine ends: the job goes on.
        WaitingJobUi patient;
        patient.doc = &d;
        patient.meanwhile = [&] {
            close(lock);
            lock = -1;
        };
        EXPECT_TRUE(writeRunJob(d, patient));
        EXPECT_TRUE(patient.errors.empty());
        EXPECT_EQ(readFile(dir.file("coord.lat")), coordFileText(d));
        if (lock >= 0) close(lock);
        std::remove(dir.file("abort.txt").c_str());
    }

    // Once the engine has ended, the lock file it leaves behind stops nothing.
    FakeJobUi after;
    after.doc = &d;
    EXPECT_TRUE(writeRunJob(d, after));
    EXPECT_TRUE(after.errors.empty());
    EXPECT_EQ(after.questions.size(), 1u);  // the working folder only
}

// The check never waits: a pipe named as the lock file (which no engine
// locks) does not hold it up, and is no engine.
TEST(RunJobWriter, TheCheckForARunningEngineNeverWaits) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("zuro.lock").c_str(), 0644), 0);
    auto check = std::async(std::launch::async, [&] { return engineRunsInFolder(dir.path()); });
    const bool answered = check.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!answered) {
        // Frees the check held in the pipe's opening, so the test can end.
        const int writer = open(dir.file("zuro.lock").c_str(), O_WRONLY | O_NONBLOCK);
        check.wait();
        if (writer >= 0) close(writer);
    }
    EXPECT_TRUE(answered);
    EXPECT_FALSE(check.get());
    // Nor does a link: it is not followed.
    TempDir other;
    const int held = open(other.file("zuro.lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    std::filesystem::remove(dir.file("zuro.lock"));
    std::filesystem::create_symlink(other.file("zuro.lock"), dir.file("zuro.lock"));
    EXPECT_FALSE(engineRunsInFolder(dir.path()));
    close(held);
}

TEST(RunJobWriter, ReviewTextSplitsLongLinesAndTrims) {
    TempDir dir;
    const std::string longLine(600, 'x');
    writeFile(dir.file("lat.txt"), "  print 20 \r\n\tfinish\n" + longLine + "\nlast");
    std::string text;
    ASSERT_TRUE(readReviewText(dir.file("lat.txt"), text));
    EXPECT_EQ(text, "print 20\nfinish\n" + std::string(499, 'x') + "\n" + std::string(101, 'x') + "\nlast\n");
    EXPECT_FALSE(readReviewText(dir.file("none.txt"), text));
}

TEST(RunJobWriter, UnitsThatAreNotPositiveStopBeforeAnyFile) {
    TempDir dir;
    struct Case {
        double ux, rx, amx;
    };
    const Case cases[] = {{1, 0, 1}, {0, 1, 1}, {1, 1, 0}, {1, -2, 1}, {1, 1, std::nan("")}};
    for (const Case& c : cases) {
        for (bool run : {true, false}) {
            DocumentData d;
            makeArgonCrystal(d, 1);
            d.energyUnit = c.ux, d.lengthUnit = c.rx, d.massUnit = c.amx;
            d.documentPath = dir.file("job.tvr");
            FakeJobUi ui;
            ui.doc = &d;
            EXPECT_FALSE(run ? writeRunJob(d, ui) : writeScanSurfaceJob(d, ui));
            EXPECT_EQ(ui.errors, std::vector<std::string>{"The reduced units UX, RX and AMX must be greater than 0."});
            EXPECT_TRUE(ui.reviewed.empty());
            EXPECT_FALSE(fileExists(dir.file("coord.lat")));
            EXPECT_FALSE(fileExists(dir.file("lat.txt")));
        }
    }
}

// The engine stops on a fifth type only when it reads the coordinates; the
// writer says so before anything is asked or written.
TEST(RunJobWriter, MoreTypesThanTheEngineKeepsStopBeforeAnything) {
    TempDir dir;
    for (bool titled : {true, false}) {
        for (bool run : {true, false}) {
            DocumentData d;
            makeArgonCrystal(d, 1);
            for (const char* name : {"Kr", "Xe", "Ne", "He"}) {
                const int t = d.appendType(name);
                d.setAtom(uint32_t(d.atomCount), 1, 1, t, t, 0, 0);
                ++d.atomCount;
            }
            if (titled) d.documentPath = dir.file("job.tvr");
            FakeJobUi ui;
            ui.doc = &d;
            EXPECT_FALSE(run ? writeRunJob(d, ui) : writeScanSurfaceJob(d, ui));
            EXPECT_EQ(ui.errors, std::vector<std::string>{"The structure has 5 atom types; the engine takes at most 4."});
            EXPECT_EQ(ui.saveAsCalls, 0);
            EXPECT_TRUE(ui.reviewed.empty());
            EXPECT_FALSE(fileExists(dir.file("coord.lat")));
            EXPECT_FALSE(fileExists(dir.file("lat.txt")));
        }
    }
    DocumentData four;
    makeArgonCrystal(four, 1);
    for (const char* name : {"Kr", "Xe", "Ne"}) four.appendType(name);
    EXPECT_EQ(tooManyTypesMessage(four), "");
}

TEST(RunJobWriter, LinesTheEngineWouldCutStopTheJob) {
    TempDir dir;
    const std::string longPath = "/potentials/" + std::string(60, 'p') + ".eam";
    struct Case {
        const char* what;
        std::function<void(DocumentData&)> set;
        std::string line;  // the line reported, "" for a job that goes on
    };
    const Case cases[] = {
        {"path of 76 characters", [&](DocumentData& d) { d.pairPotentials[0].kind = "EAM", d.pairPotentials[0].file = longPath; },
         "poten 1 1 EAM " + longPath},
        {"path that just fits", [&](DocumentData& d) { d.pairPotentials[0].kind = "EAM", d.pairPotentials[0].file = longPath.substr(10); }, ""},
        {"wall of long numbers",
         [](DocumentData& d) {
             d.periodicA = 0;
             d.walls[0] = {1, 1, -1.23456789e-15, -1.23456789e-15, -1.23456789e-15, -1.23456789e-15, -1.23456789e-15,
                           -1.23456789e-15};
         },
         "wall x -1.23457E-15 -1.23457E-15 -1.23457E-15 -1.23457E-15 -1.23457E-15 -1.23457E-15"},
    };
    for (const Case& c : cases) {
        DocumentData d;
        makeArgonCrystal(d, 1);
        c.set(d);
        d.documentPath = dir.file("job.tvr");
        std::remove(dir.file("lat.txt").c_str());
        FakeJobUi ui;
        ui.doc = &d;
        const bool written = writeRunJob(d, ui);
        EXPECT_EQ(written, c.line.empty()) << c.what;
        if (c.line.empty()) continue;
        ASSERT_EQ(ui.errors.size(), 1u) << c.what;
        const std::string& message = ui.errors[0];
        EXPECT_EQ(message.substr(message.find('\n') + 1), c.line) << c.what;
        EXPECT_EQ(message.rfind("Line ", 0), 0u) << message;
        EXPECT_NE(message.find(" of the script is longer than the 80 characters the engine reads:"), std::string::npos);
        EXPECT_TRUE(ui.reviewed.empty());
        EXPECT_FALSE(fileExists(dir.file("lat.txt"))) << c.what;
    }
}

// A pair whose record is still as a new document made it would run the atoms
// without forces to a normal end: the job is refused before anything is
// asked or written, naming the pair and where to set it. Hard spheres move
// without a pair potential on purpose, and a potential set to u 0 is a
// choice too.
TEST(RunJobWriter, APairThatWasNeverSetStopsTheJob) {
    struct Case {
        const char* what;
        std::function<void(DocumentData&)> set;
        std::string pair;  // the pair named, "" for a job that goes on
    };
    const Case cases[] = {
        {"every pair set", [](DocumentData&) {}, ""},
        {"the only pair never set", [](DocumentData& d) { d.pairPotentials[0] = PairPotential{}; }, "Ar and Ar"},
        {"the second pair never set",
         [](DocumentData& d) {
             const int t = d.appendType("Kr");
             d.setAtom(uint32_t(d.atomCount++), 1, 1, 1, t, 0, 0);
             d.pairPotentials[2].kind = "LJ";
             d.pairPotentials[2].ljU = 0.01;
         },
         "Ar and Kr"},
        {"Morse chosen with u 0 and a cut-off", [](DocumentData& d) {
             d.pairPotentials[0] = PairPotential{};
             d.pairPotentials[0].rc = 5;
         }, ""},
        {"another kind with its defaults", [](DocumentData& d) {
             d.pairPotentials[0] = PairPotential{};
             d.pairPotentials[0].kind = "Tersoff";
         }, ""},
        {"hard spheres", [](DocumentData& d) {
             d.pairPotentials[0] = PairPotential{};
             d.useHardSpheres = 1;
         }, ""},
        {"a restart", [](DocumentData& d) {
             d.pairPotentials[0] = PairPotential{};
             d.restart = 1;
         }, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        DocumentData d;
        makeArgonCrystal(d, 1);
        c.set(d);
        const std::string message = unsetPotentialMessage(d);
        if (c.pair.empty()) {
            EXPECT_EQ(message, "") << c.what;
            continue;
        }
        EXPECT_EQ(message, "The potential of " + c.pair +
                               " was never set: the job would run these atoms without forces between them.\n"
                               "Choose it in Tasks > Set potential.")
            << c.what;
        for (bool run : {true, false}) {
            DocumentData job;
            makeArgonCrystal(job, 1);
            c.set(job);
            FakeJobUi ui;
            ui.doc = &job;
            ui.pathOnSave = dir.file("job.tvr");
            EXPECT_FALSE(run ? writeRunJob(job, ui) : writeScanSurfaceJob(job, ui));
            EXPECT_EQ(ui.errors, std::vector<std::string>{message});
            EXPECT_EQ(ui.saveAsCalls, 0);
            EXPECT_FALSE(fileExists(dir.file("lat.txt")));
        }
    }
}

// Type names are written into "type_symbols" (and "qeq") as they stand: a
// name the engine cannot read as one word of at most five characters is
// refused before anything is asked or written, naming it.
TEST(RunJobWriter, TypeNamesTheEngineCannotReadStopTheJob) {
    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {"Na", true},     {"Abcde", true},  {"C_1", true},     {"Abcdef", false},
        {"Na\nrun 9", false}, {"Cl ", false}, {"Na\t", false}, {"X!", false},     {"Q$", false},
        {"Na\r", false}, {"\xc3\x84", false},
    };
    EXPECT_NE(typeNameProblem(""), "");
    TempDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(typeNameProblem(c.name).empty(), c.ok) << c.name;
        DocumentData d;
        makeArgonCrystal(d, 1);
        d.useQeq = 1;
        d.typeNames[0] = c.name;
        if (c.ok) {
            EXPECT_EQ(invalidTypeNameMessage(d), "") << c.name;
            continue;
        }
        const std::string message = invalidTypeNameMessage(d);
        EXPECT_EQ(message, "The type name \"" + c.name +
                               "\" can't be written into the engine's script: a type name has 1 to 5 letters, digits "
                               "or signs, without blanks, line ends, '!' or '$'.")
            << c.name;
        for (bool run : {true, false}) {
            FakeJobUi ui;
            ui.doc = &d;
            ui.pathOnSave = dir.file("job.tvr");
            EXPECT_FALSE(run ? writeRunJob(d, ui) : writeScanSurfaceJob(d, ui));
            EXPECT_EQ(ui.errors, std::vector<std::string>{message});
            EXPECT_EQ(ui.saveAsCalls, 0);
            EXPECT_FALSE(fileExists(dir.file("lat.txt")));
        }
    }
}

// Each volume's result files are its name and the name with 2 to 5 put
// before its first "." or appended; the engine stops a job in which two
// volumes share one (ignoring case), so the writer refuses it, with the
// engine's words and where to rename.
TEST(RunJobScript, VolumesThatShareAResultFileAreRefused) {
    struct Case {
        std::string first, second, shared;  // "" when they share none
    };
    const Case cases[] = {
        {"vol1", "vol12", "vol12"}, {"vol1", "vol15", "vol15"}, {"vol1", "vol16", ""}, {"vol1", "vol2", ""},
        {"vol1", "vol11", ""},      {"Core", "core", "core"},   {"a.x", "a2.x", "a2.x"}, {"a.x", "a.x2", ""},
        {"core", "core3", "core3"}, {"core2", "core", "core2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sharedVolumeResultFile(c.first, c.second), c.shared) << c.first << " " << c.second;
        DocumentData d;
        makePopulatedDocument(d);
        d.volumeCount = 2;
        d.volumes[0].name = c.first;
        copyVolume(d.volumes[1], d.volumes[0]);
        d.volumes[1].name = c.second;
        const std::string message = invalidJobNameMessage(d);
        if (c.shared.empty()) {
            EXPECT_EQ(message, "") << c.first << " " << c.second;
            continue;
        }
        EXPECT_EQ(message, "The volumes \"" + c.first + "\" and \"" + c.second + "\" can't both be written: the result file " +
                               c.shared + " of the volume " + c.second + " is a result file of the volume " + c.first +
                               " too.\nRename one of them in Tasks > Set volumes.");
        d.volumes[1].used = 0;  // a volume that is not written shares nothing
        EXPECT_EQ(invalidJobNameMessage(d), "");
    }
}

// A volume's result file written over a file the job reads would leave the
// next run of the job reading the result: the writer refuses such a volume,
// naming it and the file, as the engine would stop the job.
TEST(RunJobScript, AVolumeWhoseResultFileIsAFileTheJobReadsIsRefused) {
    TempDir dir;
    struct Case {
        std::string volume, eamFile, group;
        std::string result, input;  // "" when the job may run
    };
    const std::string folder = dir.path();
    const Case cases[] = {
        {"o.eam", "o.eam", "piston", "o.eam", "o.eam, the table of the potential of O and O"},
        {"O.EAM", folder + "/o.eam", "piston", "O.EAM", folder + "/o.eam, the table of the potential of O and O"},
        {"o.eam", "./sub/../o3.eam", "piston", "o3.eam", "./sub/../o3.eam, the table of the potential of O and O"},
        {"piston", "/pot/o.eam", "piston", "piston", "piston, the file of the shock wave group piston"},
        {"core.sel", "/pot/o.eam", "piston", "core.sel", "core.sel, the selection file of the volume core"},
        {"o.eam", "/pot/o.eam", "piston", "", ""},
        {"o.eam", "sub/o.eam", "piston", "", ""},
        {"vol7", "/pot/o.eam", "piston", "", ""},
    };
    for (const Case& c : cases) {
        DocumentData d;
        makePopulatedDocument(d);
        d.documentPath = dir.file("job.tvr");
        AnalysisVolume& second = d.volumes[1];
        copyVolume(second, d.volumes[0]);
        second.name = c.volume;
        d.pairPotentials[2].file = c.eamFile;
        d.shockWaves[0].name = c.group;
        const std::string message = invalidJobNameMessage(d);
        if (c.result.empty()) {
            EXPECT_EQ(message, "") << c.volume << " " << c.eamFile;
            continue;
        }
        EXPECT_EQ(message, "The volume \"" + c.volume + "\" can't be written: its result file " + c.result +
                               " would replace " + c.input + ", which the job reads.\nRename the volume in Tasks > "
                               "Set volumes.")
            << c.volume << " " << c.eamFile;
        second.used = 0;  // a volume that is not written replaces nothing
        EXPECT_EQ(invalidJobNameMessage(d), "") << c.volume;
    }
    // The writer shows it and writes no script.
    DocumentData d;
    makePopulatedDocument(d);
    d.documentPath = dir.file("job.tvr");
    d.pairPotentials[2].file = "cu_sc.eam";
    d.volumes[0].name = "cu_sc.eam";
    FakeJobUi ui;
    ui.doc = &d;
    EXPECT_FALSE(writeRunJob(d, ui));
    EXPECT_EQ(ui.errors, std::vector<std::string>{invalidJobNameMessage(d)});
    EXPECT_NE(ui.errors[0].find("its result file cu_sc.eam would replace cu_sc.eam"), std::string::npos);
    EXPECT_FALSE(fileExists(dir.file("lat.txt")));
}

// The job writes the types up to the first without a name: a structure whose
// atoms reach past it is refused, naming the type, before anything is asked
// or written (the engine would stop on the first mass it lacks).
TEST(RunJobWriter, ATypeWithoutANameStopsTheJob) {
    struct Case {
        std::vector<std::string> names;
        int atomType;  // of the one atom added to the argon crystal's
        int unnamed;   // the type named, 0 for a job that goes on
    };
    const Case cases[] = {
        {{""}, 1, 1},          {{" "}, 1, 1},      {{"Ar", ""}, 2, 2},
        {{"", "Kr"}, 2, 1},    {{"Ar", ""}, 1, 0}, {{"Ar", "Kr"}, 2, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const auto make = [&](DocumentData& d) {
            makeArgonCrystal(d, 1);
            for (size_t t = 0; t < c.names.size(); ++t) d.typeNames[t] = c.names[t];
            d.setAtom(uint32_t(d.atomCount++), 1, 1, 1, c.atomType, 0, 0);
            d.numTypes = d.typeCount();
        };
        DocumentData d;
        make(d);
        const std::string message = invalidTypeNameMessage(d);
        if (c.unnamed == 0) {
            EXPECT_EQ(message, "") << c.names.size() << " " << c.atomType;
            continue;
        }
        EXPECT_EQ(message, "Atom type " + std::to_string(c.unnamed) +
                               " has no name, so the job can't write its mass, potential and symbol, nor those of the "
                               "types after it.\nGive its atoms a named type (Operations > Set type).");
        for (bool run : {true, false}) {
            DocumentData job;
            make(job);
            FakeJobUi ui;
            ui.doc = &job;
            ui.pathOnSave = dir.file("job.tvr");
            EXPECT_FALSE(run ? writeRunJob(job, ui) : writeScanSurfaceJob(job, ui));
            EXPECT_EQ(ui.errors, std::vector<std::string>{message});
            EXPECT_EQ(ui.saveAsCalls, 0);
            EXPECT_FALSE(fileExists(dir.file("lat.txt")));
        }
    }
}

// The engine needs the periodic box wider than twice the direct Coulomb
// sum's cut-off, measured across the box (between opposite faces), and a
// Coulomb sum's cut-off above 0: a job it would stop is refused with the
// numbers and what to change.
TEST(RunJobWriter, CoulombCutOffsTheEngineWouldRefuseStopTheJob) {
    DocumentData skewed;
    skewed.cellMatrix = Mat3{{{10, 0, 0}, {5, 10, 0}, {0, 0, 30}}};
    EXPECT_NEAR(narrowestPeriodicWidth(skewed), 3000 / std::sqrt(300.0 * 300 + 150 * 150), 1e-12);
    skewed.periodicA = 0;
    EXPECT_NEAR(narrowestPeriodicWidth(skewed), 10, 1e-12);
    skewed.boxB = 2;  // b twice as long: 20 across b
    EXPECT_NEAR(narrowestPeriodicWidth(skewed), 20, 1e-12);
    skewed.periodicB = skewed.periodicC = 0;
    EXPECT_EQ(narrowestPeriodicWidth(skewed), 0);

    const std::string halfWidth =
        " A is not below half the narrowest width of the periodic box (22.56 A / 2 = 11.28 A): the engine needs the "
        "box wider than twice every cut-off.\nChoose a shorter cut-off, or a larger box (Lattice > Super Cell).";
    const std::string width =
        " A is not below the narrowest width of the periodic box (22.56 A): the real-space part of the Ewald sum "
        "would take image after image of every atom, where a shorter cut-off with a larger Alfa and more wave vectors "
        "gives the same accuracy for far less work.\nChoose a shorter cut-off (Calculate then proposes Alfa and the "
        "limits for it), or a larger box (Lattice > Super Cell).";
    const std::string what = "The cut-off of the Coulomb sum (Tasks > Ewald sum) ";
    struct Case {
        double cutoff;
        std::string direct, ewald;  // the refusals of the two sums
    };
    const Case cases[] = {
        {11, "", ""},
        // The Ewald sum's real-space part takes the images past half the box.
        {12, what + "12" + halfWidth, ""},
        {22.5, what + "22.5" + halfWidth, ""},
        {22.56, what + "22.56" + halfWidth, what + "22.56" + width},
        {0, what + "must be > 0.", what + "must be > 0."},
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (bool ewald : {true, false}) {
            DocumentData d;
            makeArgonCrystal(d, 4, 5.64);
            (ewald ? d.useEwald : d.directCoulomb) = 1;
            d.ewaldParams[0] = c.cutoff;
            const std::string message = ewald ? c.ewald : c.direct;
            EXPECT_EQ(jobCutoffMessage(d), message) << c.cutoff;
            d.documentPath = dir.file("job.tvr");
            FakeJobUi ui;
            ui.doc = &d;
            EXPECT_EQ(writeRunJob(d, ui), message.empty()) << c.cutoff;
            EXPECT_EQ(ui.errors, message.empty() ? std::vector<std::string>{} : std::vector<std::string>{message});
            std::remove(dir.file("lat.txt").c_str());
        }
    }
    DocumentData none;
    makeArgonCrystal(none, 4, 5.64);
    none.ewaldParams[0] = 0;  // no Coulomb sum: not written
    EXPECT_EQ(jobCutoffMessage(none), "");
}

namespace {

// Answers the question titled `title` with `answer`, and Yes to the others
// (the working folder).
struct OneAnswerJobUi : FakeJobUi {
    std::string title;
    bool answer = true;
    bool askYesNo(const std::string& t, const std::string& text) override {
        FakeJobUi::askYesNo(t, text);
        return t == title ? answer : true;
    }
};

}  // namespace

// Limits of the Ewald sum that the box of the job has outgrown are raised
// to what Calculate proposes for that box when the user agrees; limits that
// suffice, or that the engine derives itself (0), are not asked about.
TEST(RunJobWriter, EwaldLimitsBelowWhatTheBoxNeedsAreRaisedWhenTheUserAgrees) {
    struct Case {
        const char* what;
        int cells;                       // of 5.43 A, the box sizes too
        std::array<double, 5> settings;  // cut-off, Alfa, KMAX, KMAY, KMAZ
        bool restart;
        std::array<int32_t, 3> raised;   // zeros: no question
    };
    const Case cases[] = {
        // Calculate's numbers for the box pass (3.2 * 10.86 / 8 = 4.3).
        {"as calculated", 2, {8, 0.42, 5, 5, 5}, false, {}},
        {"more than needed", 2, {8, 0.42, 9, 5, 7}, false, {}},
        {"derived by the engine", 4, {8, 0, 0, 0, 0}, false, {}},
        {"a restart keeps the saved state's", 4, {8, 0.42, 5, 5, 5}, true, {}},
        // The same in a box twice as long: 3.2 * 21.72 / 8 = 8.7.
        {"a larger box", 4, {8, 0.42, 5, 5, 5}, false, {9, 9, 9}},
        {"one short", 4, {8, 0.42, 9, 12, 5}, false, {9, 12, 9}},
        // Alfa 0 is the engine's 3.2 / cut-off: 3.2 / 3.36 * 0.4 * 21.72 = 8.3.
        {"the engine's Alfa", 4, {8, 0, 5, 0, 9}, false, {9, 0, 9}},
        // A smaller splitting needs fewer wave vectors.
        {"a smaller Alfa", 4, {8, 0.2, 5, 5, 5}, false, {}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (bool yes : {true, false}) {
            DocumentData d;
            makeArgonCrystal(d, c.cells, 5.43);
            d.boxA = d.boxB = d.boxC = c.cells;
            setCubicCell(d, 5.43);
            d.useEwald = 1;
            d.restart = c.restart;
            for (size_t k = 0; k < 5; ++k) d.ewaldParams[k] = c.settings[k];
            std::array<int32_t, 3> raised{};
            const std::string question = staleEwaldLimitsQuestion(d, raised);
            const bool asked = c.raised != std::array<int32_t, 3>{};
            EXPECT_EQ(!question.empty(), asked) << c.what << ": " << question;
            if (asked) EXPECT_EQ(raised, c.raised) << c.what;
            d.documentPath = dir.file("job.tvr");
            OneAnswerJobUi ui;
            ui.doc = &d;
            ui.title = "Ewald sum";
            ui.answer = yes;
            EXPECT_TRUE(writeRunJob(d, ui)) << c.what << ": " << (ui.errors.empty() ? "" : ui.errors[0]);
            const std::array<double, 5> expected =
                asked && yes ? std::array<double, 5>{c.settings[0], c.settings[1], double(c.raised[0]),
                                                     double(c.raised[1]), double(c.raised[2])}
                             : c.settings;
            for (size_t k = 0; k < 5; ++k) EXPECT_EQ(d.ewaldParams[k], expected[k]) << c.what << " " << k;
            if (!c.restart)
                EXPECT_NE(readFile(dir.file("lat.txt")).find("ewald " + formatG(expected[0], 6) + " " +
                                                             formatG(expected[1], 6) + " " + formatG(expected[2], 6) +
                                                             " " + formatG(expected[3], 6) + " " +
                                                             formatG(expected[4], 6) + "\n"),
                          std::string::npos)
                    << c.what;
        }
    }
}

// A structure whose fixed charges do not add up to 0 is said to be charged
// before a run that sums the Coulomb interaction; No writes no job.
TEST(RunJobWriter, ANetChargeIsAskedAboutBeforeTheJobIsWritten) {
    struct Case {
        const char* what;
        int krypton;                  // of the 32 atoms, the first
        std::array<double, 2> charges;  // of Ar, Kr
        bool ewald, direct, qeq;
        std::string sum;  // "": not asked
    };
    const std::string ewaldNote = "The Ewald sum runs such a cell in a uniform background of the opposite charge: "
                                  "its energy and pressure are those of the charged cell in that background.";
    const Case cases[] = {
        {"neutral", 4, {0.4, -2.8}, true, false, false, ""},  // 28 x 0.4 = 4 x 2.8
        {"no charges", 4, {0, 0}, true, false, false, ""},
        {"no Coulomb sum", 4, {2, 0}, false, false, false, ""},
        {"charges from equilibration", 4, {2, 0}, true, false, true, ""},
        {"charged, Ewald", 0, {2, 0}, true, false, false, "+64 e (32 Ar of +2)"},
        {"charged, direct", 8, {0.5, -1}, false, true, false, "+4 e (24 Ar of +0.5, 8 Kr of -1)"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (bool yes : {true, false}) {
            DocumentData d;
            makeArgonCrystal(d, 2);  // 32 atoms
            d.periodicA = d.periodicB = d.periodicC = !c.direct;
            d.appendType("Kr");
            for (int i = 0; i < c.krypton; ++i) d.atomTypes[uint32_t(i)] = 2;
            for (size_t t = 0; t < 2; ++t) d.typeCharges[t] = c.charges[t];
            d.pairPotentials[1] = d.pairPotentials[2] = d.pairPotentials[0];
            d.useEwald = c.ewald;
            d.directCoulomb = c.direct;
            d.useQeq = c.qeq;
            d.ewaldParams = {4, 0, 0, 0, 0};
            d.documentPath = dir.file("job.tvr");
            std::remove(dir.file("lat.txt").c_str());
            OneAnswerJobUi ui;
            ui.doc = &d;
            ui.title = "Net charge";
            ui.answer = yes;
            const bool written = writeRunJob(d, ui);
            const std::string question = netChargeQuestion(d);
            if (c.sum.empty()) {
                EXPECT_EQ(question, "") << c.what;
                EXPECT_TRUE(written) << c.what << ": " << (ui.errors.empty() ? "" : ui.errors[0]);
                continue;
            }
            EXPECT_EQ(question, "The charges of the structure add up to " + c.sum + ", not to 0.\n" +
                                    (c.ewald ? ewaldNote : "The direct Coulomb sum takes the charged structure as it is.") +
                                    "\nThe charges are set in Tasks > Ewald sum (Charge) and Operations > Atoms "
                                    "properties.\nRun with this net charge?")
                << c.what;
            ASSERT_FALSE(ui.questions.empty()) << c.what;
            EXPECT_EQ(ui.questions[0].first, "Net charge") << c.what;
            EXPECT_EQ(written, yes) << c.what;
            EXPECT_EQ(testsupport::fileExists(dir.file("lat.txt")), yes) << c.what;
        }
    }
}

// The variable-cell integrators hold at most 2000 particles: a reviewed
// script that runs one on a larger structure is refused before the engine
// starts (it would stop at the first step), naming the limit.
TEST(RunJobWriter, VariableCellIntegratorsTakeAtMostTwoThousandParticles) {
    struct Case {
        int cells;  // 4 argon atoms each
        std::string line;
        bool refused;
    };
    const Case cases[] = {
        {8, "integrator nph", true},        {8, "INTEGRATOR   Npt ! barostat", true}, {8, "integrator verlet", false},
        {8, "! integrator nph", false},     {8, "", false},
        {7, "integrator npt", false},  // 1372 particles
    };
    TempDir dir;
    for (const Case& c : cases) {
        DocumentData d;
        makeArgonCrystal(d, c.cells);
        d.documentPath = dir.file("job.tvr");
        FakeJobUi ui;
        ui.doc = &d;
        const std::string script = buildRunScript(d).script;
        ui.editedScript = c.line.empty() ? script : c.line + "\n" + script;
        EXPECT_EQ(writeRunJob(d, ui), !c.refused) << c.line;
        if (!c.refused) {
            EXPECT_TRUE(ui.errors.empty()) << c.line;
            continue;
        }
        const std::string word = c.line.find("nph") != std::string::npos ? "nph" : "npt";
        EXPECT_EQ(ui.errors, std::vector<std::string>{"The script runs integrator " + word +
                                                      ", which takes at most 2000 particles; the structure has 2048.\n"
                                                      "Use \"Const pressure\" of the run dialog instead (it takes any "
                                                      "number), or a smaller structure."})
            << c.line;
        EXPECT_EQ(readFile(dir.file("lat.txt")), script);  // the reviewed text is not written back
    }
}
