/*
 * Checks the texts and files that hand a document over to the outside programs, without running a
 * program. The first two tests compare the batch, list and template texts with literals, so a
 * change of one character in a text shows there. The last test runs the create functions on a
 * document and compares the written files mostly with what those same text functions return. A
 * wrong text is therefore caught by the literals, and a wrong file name, folder or argument by the
 * last test.
 */
#include "tasks/external_engines.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "workbench/tasks/job_fixtures.h"

using testsupport::TempDir;
using testsupport::fileExists;
using testsupport::readFile;

TEST(ExternalEngineFiles, AbinitFiles) {
    // The last argument is the number of atoms: 8 comes back as the -8 of the forces line, while
    // the energy and stress lines do not depend on it.
    EXPECT_EQ(abinitBatchText("/opt/tavrel/", "/home/u/my abinit/abinit", 8),
              "#!/bin/sh\n"
              "rm -f Abinit.out\n"
              "'/home/u/my abinit/abinit' < Abinit.files > log\n"
              "'/opt/tavrel/tgx' Abinit.out \"total_energy_eV\" 1 22 80 > energy.txt ||\n"
              "  '/opt/tavrel/tgx' Abinit.out \"Total energy(eV)\" 1 22 42 > energy.txt\n"
              "'/opt/tavrel/tgx' Abinit.out \"cartesian forces (eV/Angstrom) at end:\" -8 6 80 > forces.txt\n"
              "'/opt/tavrel/tgx' Abinit.out \"Cartesian components of stress tensor (GPa)\" 4 > press.txt\n");
    // A quote in a path cannot end the quoting.
    EXPECT_NE(abinitBatchText("/p/", "/x/it's; rm -rf ~", 1).find("'/x/it'\\''s; rm -rf ~' < Abinit.files"),
              std::string::npos);
    // A type without a file keeps an empty line, so the third name stays the third of the list.
    EXPECT_EQ(abinitFilesText({"Si.psp", "", "O.psp"}),
              "Abinit.in\nAbinit.out\nAbinit_i\nAbinit_o\nAbinit_x\nSi.psp\n\nO.psp\n");
    EXPECT_EQ(abinitTemplateText(""), "\n\n");
    EXPECT_EQ(abinitTemplateText("ecut 20"), "ecut 20\n\n");
}

TEST(ExternalEngineFiles, GaussianFiles) {
    ExternalEngineSettings s;
    EXPECT_EQ(gaussianTemplateText(s), "#N PM3 force\n\ntitle\n\n0 1\n");
    // With no program path the command is plain g03 and the folder is empty. The forces line takes
    // three header lines more than there are atoms, so 5 atoms give 8.
    EXPECT_EQ(gaussianBatchText("/opt/tavrel/", s, 5),
              "#!/bin/sh\n"
              "PATH=\"$PATH\":''; export PATH\n"
              "GAUSS_EXEDIR=''; export GAUSS_EXEDIR\n"
              "g03 < g98.gjf > g98.out\n"
              "'/opt/tavrel/tgx' g98.out \" Energy= \" 1 12 26 > energy.txt\n"
              "'/opt/tavrel/tgx' g98.out \"Forces (Hartrees/Bohr)\" 8 > forces.txt\n");
    s.gaussianProgram = "/opt/g98w/g98";
    s.gaussian03 = 0, s.gaussian98 = 1;
    s.energyFromEnergyLine = 0, s.energyFromScfDone = 1;
    s.gaussianMethod = "B3LYP/6-31G";
    s.gaussianCharge = -2;
    s.spinIndex = 9;
    // The program's folder is cut from its path for PATH and GAUSS_EXEDIR. 100 atoms give 103
    // lines.
    EXPECT_EQ(gaussianBatchText("/opt/tavrel/", s, 100),
              "#!/bin/sh\n"
              "PATH=\"$PATH\":'/opt/g98w'; export PATH\n"
              "GAUSS_EXEDIR='/opt/g98w'; export GAUSS_EXEDIR\n"
              "g98 < g98.gjf > g98.out\n"
              "'/opt/tavrel/tgx' g98.out \"SCF Done:\" 1 30 43 > energy.txt\n"
              "'/opt/tavrel/tgx' g98.out \"Forces (Hartrees/Bohr)\" 103 > forces.txt\n");
    // The charge is written as it is, but the spin is an index from zero: 9 is written as 10.
    EXPECT_EQ(gaussianTemplateText(s), "#N B3LYP/6-31G force\n\ntitle\n\n-2 10\n");
}

TEST(ExternalEngineFiles, CreateWritesIntoTheDocumentFolder) {
    TempDir dir;
    DocumentData d;
    setTypes(d, {"Si", "O"}, {28.0855, 15.9994});
    d.setAtom(0, 0, 0, 0, 2, 0, 0);
    d.setAtom(1, 0, 0, 0, 1, 0, 0);
    d.setAtom(2, 0, 0, 0, 2, 0, 0);
    d.atomCount = 3;
    // A document never saved has no folder to write into, so both create functions refuse.
    CreateResult r = createGaussianFiles(d, "/p/", d.externalEngineSettings);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, "Info");
    EXPECT_EQ(r.message, "You must save document");
    EXPECT_FALSE(createAbinitFiles(d, "/p/", "", {}, "").ok);

    d.documentPath = dir.file("quartz.tvr");
    ASSERT_TRUE(createGaussianFiles(d, "/p/", d.externalEngineSettings).ok);
    // One name per atom in atom order, by its type number counted from 1: types 2, 1, 2 give O,
    // Si, O.
    EXPECT_EQ(readFile(dir.file("g98_Names.gjf")), "O\nSi\nO\n");
    EXPECT_EQ(readFile(dir.file("g98_Template.gjf")), "#N PM3 force\n\ntitle\n\n0 1\n");
    EXPECT_EQ(readFile(dir.file("r_Gaussian.bat")), gaussianBatchText("/p/", d.externalEngineSettings, 3));
    ASSERT_TRUE(createAbinitFiles(d, "/p/", "/opt/abinit", {"si.psp", "o.psp"}, "ecut 20").ok);
    EXPECT_EQ(readFile(dir.file("r_Abinit.bat")), abinitBatchText("/p/", "/opt/abinit", 3));
    EXPECT_EQ(readFile(dir.file("Abinit.files")), abinitFilesText({"si.psp", "o.psp"}));
    EXPECT_EQ(readFile(dir.file("Abinit.in_Template")), "ecut 20\n\n");

    d.documentPath = dir.file("missing/quartz.tvr");
    // The folder does not exist, so opening the batch file fails, and the message names that file.
    r = createAbinitFiles(d, "/p/", "", {}, "");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, "Error");
    EXPECT_EQ(r.message, "Can't open " + dir.file("missing/r_Abinit.bat") + " for write");
}
