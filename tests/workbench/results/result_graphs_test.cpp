/*
 * Checks how the engine's result tables turn into graphs: text is split into rows, chosen columns
 * become curves, and titles, colours, marks and notes are set around them. The graph tests write
 * small tables into a temporary folder and pass the path of a document there; the document itself
 * is not written, as its path only leads to the folder. Graphs of the whole job come one per call
 * from makeResultGraph, those of volumes as a list with a message from makeVolumeGraphs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "results/result_files.h"
#include "results/result_graphs.h"
#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

std::vector<ResultRow> rowsOf(const std::string& text, int columns) {
    std::istringstream in(text);
    return readResultRows(in, columns);
}

}  // namespace

// A row begins as a copy of the one before, the first as zeros, and is overwritten from the left
// until the line ends or a word is no number. With three columns, 1 2 3 followed by 4 5 gives 4 5
// 3, while a first row 1 x 3 gives 1 0 0, because nothing after the x is read.
TEST(ResultTableTest, RowsFollowTheReadingRules) {
    struct Case {
        const char* name;
        std::string text;
        int columns;
        std::vector<ResultRow> expected;
    };
    // The first line is dropped as the header whatever it holds, so a table without one would lose
    // its first row.
    const Case cases[] = {
        {"header skipped", "TIME HSU\n1 2\n3 4\n", 2, {{1, 2}, {3, 4}}},
        {"extra columns ignored", "h\n1 2 3 4\n", 2, {{1, 2}}},
        {"missing columns keep the previous row", "h\n1 2 3\n4 5\n", 3, {{1, 2, 3}, {4, 5, 3}}},
        {"first short row starts from zeros", "h\n7\n", 3, {{7, 0, 0}}},
        {"a word that is no number ends the row", "h\n1 x 3\n", 3, {{1, 0, 0}}},
        {"blank lines and the file's end add nothing", "h\n1 2\n\n   \n", 2, {{1, 2}}},
        {"CRLF line ends", "h\r\n1 2\r\n3 4\r\n", 2, {{1, 2}, {3, 4}}},
        {"exponents and a line the engine is still writing",
         "h\n  1.00000E-01 -3.50000E+00\n  2.0000", 2, {{0.1, -3.5}, {2.0, -3.5}}},
        {"only a header", "TIME\n", 2, {}},
        {"empty file", "", 2, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowsOf(c.text, c.columns), c.expected) << c.name;
    }
}

// The last part of the document's path is replaced by the file name. An empty path must stay
// empty, or the bare name would be looked up in whatever directory the program runs in.
TEST(ResultTableTest, FileNamesOfTheJobFolderAndTheVolumes) {
    EXPECT_EQ(resultFilePath("/jobs/run1/copper.tav", "PARAM.RES"), "/jobs/run1/PARAM.RES");
    EXPECT_EQ(resultFilePath("/copper.tav", "PARAM.RES"), "/PARAM.RES");
    EXPECT_EQ(resultFilePath("", "PARAM.RES"), "") << "an unsaved document has no job folder";

    // The added character goes before the first dot, not the last, and at the end of a name
    // without a dot. The null character adds nothing.
    EXPECT_EQ(volumeResultFileName("vol1", '2'), "vol12");
    EXPECT_EQ(volumeResultFileName("a.b", '2'), "a2.b");
    EXPECT_EQ(volumeResultFileName("a.b", '\0'), "a.b");
    EXPECT_EQ(volumeResultFileName("a.b.c", '3'), "a3.b.c");
    EXPECT_EQ(volumeResultFileName("Grain.dat", '4'), "grain4.dat") << "the engine writes lower-case names";
}

// The table has no kinetic energy, so the graph takes the total less the potential column: -3.5 +
// 4.0 = 0.5 and -3.4 + 4.1 = 0.7. The second needs a tolerance, as those decimals have no exact
// binary form.
TEST(ResultGraphTest, EnergyAndTemperatureGraphsReadTheirColumns) {
    TempDir dir;
    std::string document = dir.file("doc.tav");
    writeFile(dir.file("PARAM.RES"),
              "  TIME         HSU         USU             T(K)\n"
              "  0.00000E+00  -3.500000E+000  -4.000000E+000   3.000000E+002\n"
              "  1.00000E-01  -3.400000E+000  -4.100000E+000   3.100000E+002\n");

    // The last argument changes the time label, true for reduced units and false for ps; the times
    // stay as they stand in the table.
    ResultGraphOutcome kinetic = makeResultGraph(ResultGraph::KineticEnergy, document, true);
    ASSERT_TRUE(kinetic.opened);
    ASSERT_EQ(kinetic.graph.curves.size(), 1u);
    EXPECT_EQ(kinetic.graph.curves[0].x, (std::vector<double>{0, 0.1}));
    EXPECT_DOUBLE_EQ(kinetic.graph.curves[0].y[0], 0.5);
    EXPECT_NEAR(kinetic.graph.curves[0].y[1], 0.7, 1e-12);
    EXPECT_EQ(kinetic.graph.caption, "Kinetic Energy Graph");
    EXPECT_EQ(kinetic.graph.title, "Kinetic energy versus time");
    EXPECT_EQ(kinetic.graph.xTitle, "time (reduced)");
    EXPECT_EQ(kinetic.graph.yTitle, "Energy (eV/atom)");
    EXPECT_EQ(kinetic.graph.legendKind, LEGEND_NONE);
    EXPECT_EQ(kinetic.graph.curves[0].color, CURVE_RED);

    ResultGraphOutcome temperature = makeResultGraph(ResultGraph::Temperature, document, false);
    ASSERT_TRUE(temperature.opened);
    EXPECT_EQ(temperature.graph.curves[0].y, (std::vector<double>{300, 310}));
    EXPECT_EQ(temperature.graph.xTitle, "time (ps)");
    EXPECT_EQ(temperature.graph.yTitle, "Temperature (K)");

    EXPECT_EQ(makeResultGraph(ResultGraph::TotalEnergy, document, true).graph.curves[0].y,
              (std::vector<double>{-3.5, -3.4}));
    EXPECT_EQ(makeResultGraph(ResultGraph::PotentialEnergy, document, true).graph.curves[0].y,
              (std::vector<double>{-4.0, -4.1}));
}

// The folder stays empty, so each graph fails on the table it needs. Strain and shock velocity
// both read STRESSB.RES and so share a message.
TEST(ResultGraphTest, MissingFilesGiveTheirMessages) {
    TempDir dir;
    std::string document = dir.file("doc.tav");
    const std::pair<ResultGraph, const char*> cases[] = {
        {ResultGraph::TotalEnergy, "Can't open param.res file"},
        {ResultGraph::Temperature, "Can't open param.res file"},
        {ResultGraph::Stresses, "Can't open stress.res file"},
        {ResultGraph::Strain, "Can't open STRESSB.RES file"},
        {ResultGraph::ShockVelocity, "Can't open STRESSB.RES file"},
        {ResultGraph::Conductivity, "Can't open CONDUCTIVITY.RES file"},
    };
    for (auto [which, message] : cases) {
        ResultGraphOutcome outcome = makeResultGraph(which, document, true);
        EXPECT_FALSE(outcome.opened);
        EXPECT_EQ(outcome.message, message);
    }
    // Without a saved document there is no job folder to read from.
    EXPECT_FALSE(makeResultGraph(ResultGraph::TotalEnergy, "", true).opened);
}

TEST(ResultGraphTest, StressStrainAndConductivityGraphsCarryTheirLegendsAndTitles) {
    TempDir dir;
    std::string document = dir.file("doc.tav");
    // The graph draws columns three to six, PRESS and the normal stresses; Sigm before them and
    // the shear stresses after them are left out.
    writeFile(dir.file("STRESS.RES"), "  Time Sigm PRESS S_XX S_YY S_ZZ S_XY S_YZ S_ZX\n"
                                      "  0 1 -0.5 -0.4 -0.5 -0.6 0.1 0.2 0.3\n");
    writeFile(dir.file("STRESSB.RES"), "  Time da/a db/b dc/c S_XX S_YY S_ZZ PRESS\n"
                                       "  0 0.01 0.02 -0.03 1 2 3\n");
    // The name is in lower case here, though the message for a missing table spells it in
    // capitals; the graph must find this spelling too.
    writeFile(dir.file("conductivity.res"), "  time(ps)  lambda  T_cold  T_hot  average_grad\n"
                                            "  5 120 280 310 0.2\n");

    ResultGraphOutcome stress = makeResultGraph(ResultGraph::Stresses, document, true);
    ASSERT_TRUE(stress.opened);
    EXPECT_EQ(stress.graph.legendKind, LEGEND_STRESS);
    ASSERT_EQ(stress.graph.curves.size(), 4u);
    const Color stressColours[] = {CURVE_PURPLE, CURVE_RED, CURVE_GREEN, CURVE_BLUE};
    const double stressValues[] = {-0.5, -0.4, -0.5, -0.6};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(stress.graph.curves[size_t(k)].color, stressColours[k]);
        EXPECT_EQ(stress.graph.curves[size_t(k)].y, std::vector<double>{stressValues[k]});
    }
    EXPECT_EQ(stress.graph.caption, "Stresses Graph");
    EXPECT_EQ(stress.graph.yTitle, "Stresses (Mbar)");

    ResultGraphOutcome strain = makeResultGraph(ResultGraph::Strain, document, true);
    ASSERT_TRUE(strain.opened);
    EXPECT_EQ(strain.graph.legendKind, LEGEND_STRAIN);
    ASSERT_EQ(strain.graph.curves.size(), 3u);
    EXPECT_EQ(strain.graph.curves[0].y, std::vector<double>{0.01});
    EXPECT_EQ(strain.graph.curves[2].y, std::vector<double>{-0.03});
    EXPECT_EQ(strain.graph.curves[2].color, CURVE_BLUE);
    EXPECT_EQ(strain.graph.title, "Strains versus time");

    // Reduced time is asked for on purpose, to show that this graph ignores the choice. Its curve
    // is lambda, the second column.
    ResultGraphOutcome conductivity = makeResultGraph(ResultGraph::Conductivity, document, true);
    ASSERT_TRUE(conductivity.opened);
    EXPECT_EQ(conductivity.graph.xTitle, "time (ps)") << "the conductivity table is always in ps";
    EXPECT_EQ(conductivity.graph.curves[0].y, std::vector<double>{120});
    EXPECT_EQ(conductivity.graph.yTitle, "Conductivity (watt/m/K)");
}

// A report without a value ("! Time t: why" in the engine's files) is no
// row of the curves: it becomes a mark at its time, and the note says why.
TEST(ResultGraphTest, ReportsWithoutAValueBecomeMarksAndANote) {
    const std::string flat = "the stress is not defined: the particles have no extent along the open direction c";
    const std::string empty = "the stress is not defined: the volume holds no particles";
    struct Case {
        const char* name;
        std::string lines;
        std::vector<double> marks;
        std::string note;
    };
    // A single missing time is named by itself, several as a count with the first and last time.
    // The reason quoted is that of the first report, with "and others" added when a later one
    // differs. One report ends in CRLF, so that a carriage return slipping into the note would
    // show.
    const Case cases[] = {
        {"every report has its row", "  1.0E-01 1 -0.5 -0.4 -0.5 -0.6\n", {}, ""},
        {"the first report", "! Time  0.000000E+00: " + flat + "\r\n  1.0E-01 1 -0.5 -0.4 -0.5 -0.6\n", {0},
         "No point at time 0 (the dashed line): " + flat + "."},
        {"two reports for one reason",
         "! Time  0.000000E+00: " + flat + "\n! Time  5.000000E-02: " + flat + "\n  1.0E-01 1 -0.5 -0.4 -0.5 -0.6\n",
         {0, 0.05}, "No point at 2 times (the dashed lines), from 0 to 0.05: " + flat + "."},
        {"reasons that differ",
         "  1.0E-01 1 -0.5 -0.4 -0.5 -0.6\n! Time  2.000000E-01: " + empty + "\n! Time  3.000000E-01: " + flat + "\n",
         {0.2, 0.3}, "No point at 2 times (the dashed lines), from 0.2 to 0.3: " + empty + ", and others."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("STRESS.RES"), "  Time Sigm PRESS S_XX S_YY S_ZZ S_XY S_YZ S_ZX\n" + c.lines);
        const ResultGraphOutcome stress = makeResultGraph(ResultGraph::Stresses, dir.file("doc.tvr"), true);
        ASSERT_TRUE(stress.opened) << c.name;
        // Had a report line been read as a row, the curve would hold more than this one value.
        EXPECT_EQ(stress.graph.curves[0].y, std::vector<double>{-0.5}) << c.name;
        EXPECT_EQ(stress.graph.marks, c.marks) << c.name;
        EXPECT_EQ(stress.graph.note, c.note) << c.name;
    }
}

// A uniaxial compression along c: mass and momentum across the shock front
// must balance (up / Us = 1 - rho0/rho and P = rho0 Us up).
TEST(ResultGraphTest, ShockRelationsConserveMassAndMomentum) {
    // Eight copper cells of four atoms make 32 atoms; 32 x 63.546 atomic mass units in a cube of
    // 7.23 Å come to about 8.93 g/cm³. The atom count, the types and the type's mass must agree
    // for this to hold.
    DocumentData document;
    document.cellA = document.cellB = document.cellC = 3.615;
    document.superCellN1 = document.superCellN2 = document.superCellN3 = 2;
    document.numTypes = 1;
    document.typeMasses[0] = 63.546;
    document.atomCount = 32;
    document.atomTypes.setSize(32);
    for (int i = 0; i < 32; ++i) document.atomTypes[uint32_t(i)] = 1;

    ShockReference reference = shockReference(document);
    double rho0 = reference.mass / reference.volume();
    EXPECT_NEAR(rho0, 8.93, 0.01) << "the density of copper";

    TempDir dir;
    // Each row has seven values, so the last one stands under S_ZZ, the stress along the
    // compressed axis. Negative means compression: -0.2 Mbar is the 20 GPa expected below.
    writeFile(dir.file("STRESSB.RES"), "  Time da/a db/b dc/c S_XX S_YY S_ZZ PRESS\n"
                                       "  0.0 0 0 0 0 0 0\n"
                                       "  0.1 0 0 -0.05 -0.1 -0.1 -0.2\n"
                                       "  0.2 0 0 -0.10 -0.2 -0.2 -0.5\n"
                                       "  0.3 0 0 -0.10 -0.2 -0.2 0.5\n");
    ResultGraphOutcome shock = makeResultGraph(ResultGraph::ShockVelocity, dir.file("doc.tav"), false, reference);
    ResultGraphOutcome particle =
        makeResultGraph(ResultGraph::ParticleVelocity, dir.file("doc.tav"), false, reference);
    ASSERT_TRUE(shock.opened && particle.opened);
    // The undeformed first row and the row under tension have no real shock.
    ASSERT_EQ(shock.graph.curves[0].x, (std::vector<double>{0.1, 0.2}));
    // Both graphs must drop the same rows, since the loop below pairs their points by index.
    ASSERT_EQ(particle.graph.curves[0].x, (std::vector<double>{0.1, 0.2}));
    const double compression[] = {0.05, 0.10};
    const double pressureGPa[] = {20, 50};
    // Together the two relations give Us = sqrt(P / (rho0 * compression)) and up = compression *
    // Us: for 20 GPa and 0.05, about 6.69 and 0.33 km/s. With the density in g/cm³ and velocities
    // in km/s, rho0 Us up is in GPa without a further factor.
    for (int k = 0; k < 2; ++k) {
        double us = shock.graph.curves[0].y[size_t(k)], up = particle.graph.curves[0].y[size_t(k)];
        EXPECT_NEAR(up / us, compression[k], 1e-12);
        EXPECT_NEAR(rho0 * us * up, pressureGPa[k], 1e-9);
    }
    EXPECT_EQ(shock.graph.caption, "Shock velocity Graph");
    EXPECT_EQ(particle.graph.yTitle, "Particle velocity (km/s)");
}

// A volume's files carry its name plus a digit: 2 for temperatures and velocities, 3 for the RDF,
// none for the stresses. So vol12 belongs to vol1, not to a volume twelve.
TEST(VolumeGraphTest, OneGraphPerQualifyingVolume) {
    TempDir dir;
    std::string document = dir.file("doc.tav");
    writeFile(dir.file("vol12"), "  Time TK TK2 TK3 TK4 VX VY VZ U\n  0 300 1 2 3 0.1 0.2 0.3 0\n");
    writeFile(dir.file("vol22"), "  Time TK TK2 TK3 TK4 VX VY VZ U\n  0 400 1 2 3 0.4 0.5 0.6 0\n");
    writeFile(dir.file("vol13"), "   R(i)          W(i)\n  1.0 0.5\n  1.1 2.5\n");
    writeFile(dir.file("vol1"), "  Time Sigm PRESS S_XX S_YY S_ZZ\n  0 1 2 3 4 5\n");
    // The third member switches the RDF on and the fourth the MSD, so only vol1 has an RDF to
    // draw.
    std::vector<VolumeEntry> volumes = {{"vol1", true, true, false}, {"vol2", true, false, false}};

    VolumeGraphOutcome rdf = makeVolumeGraphs(VolumeGraph::Rdf, volumes, document, true);
    ASSERT_EQ(rdf.graphs.size(), 1u);
    EXPECT_EQ(rdf.messageKind, VolumeGraphOutcome::Message::None);
    EXPECT_EQ(rdf.graphs[0].title, "Radial distribution function (file vol13)");
    EXPECT_EQ(rdf.graphs[0].xTitle, "R (A)");
    EXPECT_EQ(rdf.graphs[0].curves[0].y, (std::vector<double>{0.5, 2.5}));

    VolumeGraphOutcome temperature = makeVolumeGraphs(VolumeGraph::Temperature, volumes, document, false);
    ASSERT_EQ(temperature.graphs.size(), 2u);
    EXPECT_EQ(temperature.graphs[0].title, "Temperature in volume (file vol12)");
    EXPECT_EQ(temperature.graphs[1].title, "Temperature in volume (file vol22)");
    EXPECT_EQ(temperature.graphs[1].curves[0].y, std::vector<double>{400});
    EXPECT_EQ(temperature.graphs[1].xTitle, "time (ps)");

    // The velocities come from the same files as the temperatures: column two is the temperature,
    // columns six to eight are VX, VY and VZ.
    VolumeGraphOutcome velocity = makeVolumeGraphs(VolumeGraph::Velocity, volumes, document, true);
    ASSERT_EQ(velocity.graphs.size(), 2u);
    ASSERT_EQ(velocity.graphs[0].curves.size(), 3u);
    EXPECT_EQ(velocity.graphs[0].curves[0].y, std::vector<double>{0.1});
    EXPECT_EQ(velocity.graphs[0].curves[2].y, std::vector<double>{0.3});
    EXPECT_EQ(velocity.graphs[0].curves[1].color, CURVE_GREEN);

    // The first curve here is S_XX, so PRESS with its value 2 does not lead as it does in the
    // stress graph of the whole job. Only vol1 is passed, because vol2 has no file without a
    // digit.
    VolumeGraphOutcome stresses = makeVolumeGraphs(VolumeGraph::Stresses, {{"vol1", true, false, false}}, document, true);
    ASSERT_EQ(stresses.graphs.size(), 1u);
    EXPECT_EQ(stresses.graphs[0].curves[0].y, std::vector<double>{3});
    EXPECT_EQ(stresses.graphs[0].curves[2].y, std::vector<double>{5});
    EXPECT_EQ(stresses.graphs[0].caption, "Volume stresses Graph");

    // The MSD command takes no volume here: none has MSD on.
    EXPECT_TRUE(makeVolumeGraphs(VolumeGraph::Msd, volumes, document, true).graphs.empty());
}

// The order of the volumes matters: a.b is drawn, the second has no file and ends the run, and c
// is not reached although c4 exists. The graph made before the failure is kept, so the caller gets
// both a graph and an error.
TEST(VolumeGraphTest, AMissingFileStopsTheCommandAtThatVolume) {
    TempDir dir;
    std::string document = dir.file("doc.tav");
    writeFile(dir.file("a4.b"), "   time          MSD\n  0 0\n  1 0.5\n");
    writeFile(dir.file("c4"), "   time          MSD\n  0 0\n");
    std::vector<VolumeEntry> volumes = {
        {"a.b", true, false, true}, {"missing", true, false, true}, {"c", true, false, true}};
    VolumeGraphOutcome msd = makeVolumeGraphs(VolumeGraph::Msd, volumes, document, false);
    ASSERT_EQ(msd.graphs.size(), 1u);
    EXPECT_EQ(msd.graphs[0].title, "Mean square displacement (file a4.b)");
    EXPECT_EQ(msd.graphs[0].xTitle, "time (ps)");
    EXPECT_EQ(msd.messageKind, VolumeGraphOutcome::Message::Error);
    EXPECT_EQ(msd.message, "Can't open " + dir.file("missing4"));

    // An empty list is not a failure, so the outcome is an Info message rather than an Error.
    const std::pair<VolumeGraph, const char*> none[] = {
        {VolumeGraph::Temperature, "Volume temperature is not available"},
        {VolumeGraph::Velocity, "Volume velocity is not available"},
        {VolumeGraph::Rdf, "RDF is not available"},
        {VolumeGraph::Msd, "MSD is not available"},
    };
    for (auto [which, message] : none) {
        VolumeGraphOutcome outcome = makeVolumeGraphs(which, {}, document, true);
        EXPECT_EQ(outcome.messageKind, VolumeGraphOutcome::Message::Info);
        EXPECT_EQ(outcome.message, message);
    }
}
