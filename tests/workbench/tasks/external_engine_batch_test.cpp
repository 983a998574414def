// The batch files the configuration dialogs write, run by /bin/sh with the
// program folder's column tool against output shaped like the outside
// programs' (a stand-in program writes it), leave the result files in the
// layouts the engine reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <filesystem>
#include <sys/wait.h>

#include "support/abinit_output.h"
#include "support/test_support.h"
#include "tasks/external_engines.h"
#include "workbench/tasks/job_fixtures.h"

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

std::string programFolder() { return std::string(PROGRAM_DIR) + "/"; }

std::string fixture(const std::string& name) { return std::string(TEST_SOURCE_DIR) + "/tools/fixtures/" + name; }

// A stand-in for an outside program: prints `output` to standard output.
void writeStandIn(const std::string& path, const std::string& output) {
    writeFile(path, "#!/bin/sh\ncat '" + output + "'\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

int runBatch(const std::string& folder, const std::string& batch) {
    const std::string cmd = "cd '" + folder + "' && /bin/sh " + batch + " </dev/null >/dev/null 2>&1";
    const int st = std::system(cmd.c_str());
    return st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void makeSavedDocument(DocumentData& d, const TempDir& dir, int atoms) {
    setTypes(d, {"O", "H"}, {15.9994, 1.00794});
    for (int i = 0; i < atoms; ++i) d.setAtom(i, 0, 0, 0, i == 0 ? 1 : 2, 0, 0);
    d.atomCount = atoms;
    d.documentPath = dir.file("water doc.tvr");
}

}  // namespace

TEST(ExternalEngineBatch, AbinitBatchLeavesEnergyForcesAndStress) {
    TempDir dir;
    // The program reads "Abinit.files" on its standard input and its output
    // file is "Abinit.out"; the stand-in writes it directly.
    const std::string standIn = dir.file("my abinit");
    writeFile(standIn, "#!/bin/sh\ncat > /dev/null\ncp '" + fixture("abinit.out") + "' Abinit.out\n");
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    DocumentData d;
    makeSavedDocument(d, dir, 3);
    ASSERT_TRUE(createAbinitFiles(d, programFolder(), standIn, {"o.psp", "h.psp"}, "ecut 20").ok);
    ASSERT_EQ(runBatch(dir.path(), "r_Abinit.bat"), 0);

    EXPECT_EQ(readFile(dir.file("energy.txt")), "-2.41322089409797E+02\n");
    EXPECT_EQ(readFile(dir.file("forces.txt")),
              "      0.01234567890123    -0.00034567890123     0.00000000000000\n"
              "     -0.01234567890123     0.00034567890123    -0.50000000000000\n"
              "      0.00000000000000     0.00000000000000     0.50000000000000\n");
    const std::string press = readFile(dir.file("press.txt"));
    EXPECT_EQ(press.substr(0, press.find('\n')),
              "-Cartesian components of stress tensor (GPa)         [Pressure= -3.6323E-01 GPa]");
    EXPECT_EQ(std::count(press.begin(), press.end(), '\n'), 4);
}

TEST(ExternalEngineBatch, GaussianBatchLeavesEnergyAndForces) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("g03w"));
    writeStandIn(dir.file("g03w/g03"), fixture("gaussian_pm3.out"));
    DocumentData d;
    makeSavedDocument(d, dir, 3);
    ExternalEngineSettings s;
    s.gaussianProgram = dir.file("g03w/g03");
    ASSERT_TRUE(createGaussianFiles(d, programFolder(), s).ok);
    writeFile(dir.file("g98.gjf"), "");  // the engine's input for the program
    ASSERT_EQ(runBatch(dir.path(), "r_Gaussian.bat"), 0);
    EXPECT_EQ(readFile(dir.file("energy.txt")), "-0.026548649780\n");
    // Three lines to skip, then centre, atomic number and fx fy fz per atom.
    EXPECT_EQ(readFile(dir.file("forces.txt")),
              " Center     Atomic                   Forces (Hartrees/Bohr)\n"
              " Number     Number              X              Y              Z\n"
              " -------------------------------------------------------------------\n"
              "      1        8           0.000000000    0.000000000    0.024812543\n"
              "      2        1           0.000000000    0.011470025   -0.012406272\n"
              "      3        1           0.000000000   -0.011470025   -0.012406272\n");

    // The density-functional choice cuts the "SCF Done:" line; Gaussian 98.
    TempDir dft;
    std::filesystem::create_directory(dft.file("g98w"));
    writeStandIn(dft.file("g98w/g98"), fixture("gaussian_dft.out"));
    DocumentData d2;
    makeSavedDocument(d2, dft, 3);
    s.gaussianProgram = dft.file("g98w/g98");
    s.gaussian03 = 0, s.gaussian98 = 1;
    s.energyFromEnergyLine = 0, s.energyFromScfDone = 1;
    ASSERT_TRUE(createGaussianFiles(d2, programFolder(), s).ok);
    writeFile(dft.file("g98.gjf"), "");
    ASSERT_EQ(runBatch(dft.path(), "r_Gaussian.bat"), 0);
    EXPECT_EQ(readFile(dft.file("energy.txt")), "-76.4089533440\n");
}

// When the outside program fails and leaves no output, the column tool
// leaves empty result files and the batch file does not hide the failure.
TEST(ExternalEngineBatch, MissingOutputLeavesEmptyResults) {
    TempDir dir;
    DocumentData d;
    makeSavedDocument(d, dir, 3);
    ASSERT_TRUE(createAbinitFiles(d, programFolder(), "/bin/true", {"o.psp", "h.psp"}, "").ok);
    EXPECT_NE(runBatch(dir.path(), "r_Abinit.bat"), 0);
    EXPECT_EQ(readFile(dir.file("energy.txt")), "");
    EXPECT_EQ(readFile(dir.file("forces.txt")), "");
    EXPECT_EQ(readFile(dir.file("press.txt")), "");
}

// The user's road with the Abinit of the distribution: a document of two
// silicon atoms in an fcc cell, the files of "Create", the job the workbench
// writes, the engine. The result files hold the final energy, forces and
// stress of Abinit's output in the layouts the engine reads, and the engine
// reports that energy.
TEST(ExternalEngineBatch, DistributionAbinitThroughTheEngine) {
    ASSERT_TRUE(testsupport::fileExists(abinitref::PROGRAM)) << "scripts/setup.sh installs abinit and abinit-data";
    TempDir dir;
    DocumentData d;
    setTypes(d, {"Si"}, {28.0855});
    const double h = 2.715;
    d.cellA = d.cellB = d.cellC = h * std::sqrt(2.0);
    d.cellAlpha = d.cellBeta = d.cellGamma = 60;
    d.cellMatrix = Mat3{{{0, h, h}, {h, 0, h}, {h, h, 0}}};
    d.setAtom(0, 0, 0, 0, 1, 0, 0);
    d.setAtom(1, 1.4, 1.3, 1.35, 1, 0, 0);
    d.atomCount = 2;
    for (PairPotential& p : d.pairPotentials) p.kind = "Abinit";
    d.stepCount = 1;
    d.printPeriod = 1;
    d.useNeighbourList = 0;
    d.initialTemperature = 0;
    d.documentPath = dir.file("silicon.tvr");
    ASSERT_TRUE(createAbinitFiles(d, programFolder(), abinitref::PROGRAM, {abinitref::SILICON},
                                  abinitref::SILICON_TEMPLATE)
                    .ok);
    FakeJobUi ui;
    ui.doc = &d;
    ASSERT_TRUE(writeRunJob(d, ui)) << (ui.errors.empty() ? "" : ui.errors[0]);
    const testsupport::RunResult run = testsupport::runIn(dir.path(), ZURO_BINARY);
    ASSERT_EQ(run.status, 0) << run.output << readFile(dir.file("log"));

    const abinitref::Results ref = abinitref::read(dir.file("Abinit.out"), 2);
    ASSERT_TRUE(ref.complete) << readFile(dir.file("Abinit.out"));
    EXPECT_EQ(std::stod(readFile(dir.file("energy.txt"))), ref.energy);
    std::istringstream forces(readFile(dir.file("forces.txt")));
    for (const auto& f : ref.forces) {
        double x = 0, y = 0, z = 0;
        ASSERT_TRUE(forces >> x >> y >> z);
        EXPECT_EQ(x, f[0]);
        EXPECT_EQ(y, f[1]);
        EXPECT_EQ(z, f[2]);
    }
    // The engine's columns of "press.txt": rows xx and yz, yy and zx, zz and xy.
    std::istringstream press(readFile(dir.file("press.txt")));
    std::string line;
    std::getline(press, line);
    EXPECT_NE(line.find("Pressure="), std::string::npos) << line;
    const size_t slot[3][2] = {{0, 4}, {1, 5}, {2, 3}};
    for (const auto& row : slot) {
        ASSERT_TRUE(std::getline(press, line));
        EXPECT_EQ(std::stod(line.substr(14, 15)), ref.stress[row[0]]) << line;
        EXPECT_EQ(std::stod(line.substr(43, 15)), ref.stress[row[1]]) << line;
    }
    // The last report: the potential energy per atom, to its six digits.
    std::istringstream rows(readFile(dir.file("PARAM.RES")));
    std::string last;
    while (std::getline(rows, line))
        if (!line.empty()) last = line;
    double time = 0, total = 0, potential = 0;
    std::istringstream(last) >> time >> total >> potential;
    EXPECT_NEAR(potential, ref.energy / 2, 5e-6 * std::fabs(potential));
}
