// The manual's Getting started example: the script the manual prints is the
// one the workbench writes for the example's steps, and the engine's run of
// it does what the manual says (the temperature it starts at and settles at,
// and the thermostat settings that hold the crystal at 40 K).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "builders/unit_cell.h"
#include "support/manual_text.h"
#include "support/test_support.h"
#include "tasks/pair_potentials.h"
#include "tasks/run_job.h"
#include "tasks/task_settings.h"
#include "workbench/builders/builder_fixture.h"

using testsupport::preformattedAfter;
using testsupport::readersText;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const std::string PROGRAM_FOLDER = std::string(PROGRAM_DIR) + "/";

std::string manual() { return testsupport::manualHtml(); }

// The example's steps: Build/Rebuild with group 225, a = 5.26, Ar at 0 0 0
// and 4 x 4 x 4 cells; Set potential "LJ" from the database; the run dialog
// with femtoseconds, a time step of 5, 2000 steps and 40 K.
void followTheSteps(DocumentData& doc) {
    CrystalDescription crystal;
    crystal.group = 225;
    crystal.parameters = {"5.26", "5.26", "5.26", "90", "90", "90"};
    crystal.asymmetricRows = {{"Ar", "0", "0", "0"}};
    crystal.counts = {4, 4, 4};
    crystal.boxSizes = {"4", "4", "4"};
    const CrystalApply built = applyCrystal(doc, crystal, PROGRAM_FOLDER);
    ASSERT_TRUE(built.outcome.ok()) << built.outcome.text;
    ASSERT_EQ(doc.atomCount, 256);

    PairTableEditor pairs(doc);
    ASSERT_EQ(pairs.entries(), std::vector<std::string>{"Ar and Ar"});
    pairs.setKind(0, "LJ");
    const DatabaseResult values = lookupPotentialDatabase(PROGRAM_FOLDER, *potentialDatabaseOf("LJ"), pairs.entries()[0]);
    ASSERT_TRUE(values.found) << values.message;
    const auto fields = databaseFields(*potentialDatabaseOf("LJ"));
    for (size_t k = 0; k < fields.size(); ++k) pairs.record(0).*fields[k] = values.values[k];
    pairs.commit(doc);

    doc.timeReduced = 0;
    doc.timeFemtoseconds = 1;
    doc.timeStep = 5;
    doc.stepCount = 2000;
    doc.initialTemperature = 40;
}

// PARAM.RES of the engine's run of the script on the document's atoms; with
// `refused`, the run is expected to stop with an error, whose text it gets.
std::vector<std::vector<double>> run(const DocumentData& doc, const std::string& script, std::string* refused = nullptr) {
    TempDir dir;
    writeFile(dir.file("lat.txt"), script);
    writeFile(dir.file("coord.lat"), coordFileText(doc));
    const testsupport::RunResult result = testsupport::runIn(dir.path(), ZURO_BINARY, 300);
    EXPECT_EQ(result.status, refused ? 1 : 0)
        << result.output.substr(result.output.size() > 2000 ? result.output.size() - 2000 : 0);
    if (refused) *refused = readFile(dir.file("error.txt"));
    std::vector<std::vector<double>> rows;
    std::istringstream in(readFile(dir.file("PARAM.RES")));
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::vector<double> row;
        for (double v; l >> v;) row.push_back(v);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

constexpr size_t TEMPERATURE = 3;

// The mean temperature of the rows from `from` on.
double meanTemperature(const std::vector<std::vector<double>>& rows, size_t from) {
    double sum = 0.0;
    for (size_t k = from; k < rows.size(); ++k) sum += rows[k][TEMPERATURE];
    return sum / static_cast<double>(rows.size() - from);
}

}  // namespace

TEST(GettingStarted, TheManualPrintsTheScriptTheWorkbenchWritesForTheSteps) {
    DocumentData doc(&BuilderTest::reference());
    followTheSteps(doc);
    EXPECT_EQ(buildRunScript(doc).script, preformattedAfter(manual(), "The script written for the example of"));
}

// The velocities drawn for 40 K are not rescaled, and the run keeps the
// total energy: half of the kinetic energy goes into the potential energy
// (a row every 20 steps of 5 fs: 0.1 ps).
TEST(GettingStarted, TheRunStartsNearFortyKelvinAndSettlesAtAboutHalf) {
    DocumentData doc(&BuilderTest::reference());
    followTheSteps(doc);
    const std::string says = readersText(manual());
    const auto rows = run(doc, buildRunScript(doc).script);
    ASSERT_EQ(rows.size(), 101u);
    EXPECT_NE(says.find("The temperature starts at about 37 K"), std::string::npos);
    EXPECT_NEAR(rows[0][TEMPERATURE], 37.0, 0.5);
    EXPECT_NE(says.find("within half a picosecond drops to about 19 K, around which it stays"), std::string::npos);
    EXPECT_NEAR(meanTemperature(rows, 5), 19.0, 1.0);
    for (size_t k = 5; k < rows.size(); ++k) EXPECT_NEAR(rows[k][TEMPERATURE], 19.0, 5.0) << k;
}

// The sample of the progress file in the manual is a record of the example's
// run: the steps done, their time (engine units, steps x dtime), the
// temperature and total energy of the PARAM.RES row of that time, and the
// first atoms where the snapshot of that step has them.
TEST(GettingStarted, TheProgressFileSampleIsARecordOfTheRun) {
    DocumentData doc(&BuilderTest::reference());
    followTheSteps(doc);
    std::istringstream sample(preformattedAfter(manual(), "the engine rewrites <code>out_xyz.txt</code>"));
    std::string line;
    ASSERT_TRUE(std::getline(sample, line));
    std::istringstream head(line);
    int count = 0, steps = 0;
    double time = 0.0, T = 0.0, E = 0.0;
    ASSERT_TRUE(head >> count >> steps >> time >> T >> E) << line;
    EXPECT_EQ(count, 256);
    ASSERT_EQ(steps % 20, 0);  // a report of "print 20"

    TempDir dir;
    writeFile(dir.file("lat.txt"), buildRunScript(doc).script);
    writeFile(dir.file("coord.lat"), coordFileText(doc));
    std::filesystem::create_directory(dir.file("pdb_v"));
    ASSERT_EQ(testsupport::runIn(dir.path(), ZURO_BINARY, 300).status, 0) << readFile(dir.file("error.txt"));
    EXPECT_NEAR(time, steps * 0.49113, 1e-6 * time);
    std::istringstream rows(readFile(dir.file("PARAM.RES")));
    for (int k = 0; k <= steps / 20 + 1; ++k) std::getline(rows, line);  // the header and the rows before
    std::istringstream row(line);
    std::vector<double> values;
    for (double v; row >> v;) values.push_back(v);
    ASSERT_GT(values.size(), TEMPERATURE);
    EXPECT_NEAR(values[0], time * 10.180505e-3, 1e-4 * values[0]);  // ps
    EXPECT_EQ(values[TEMPERATURE], T);
    EXPECT_EQ(values[1], E);

    char name[32];
    std::snprintf(name, sizeof name, "pdb_v/%08d.pdb", steps);
    std::istringstream pdb(readFile(dir.file(name)));
    for (int atom = 0; atom < 2; ++atom) {
        do ASSERT_TRUE(std::getline(pdb, line)); while (line.rfind("ATOM", 0) != 0);
        std::string shown;
        ASSERT_TRUE(std::getline(sample, shown));
        std::istringstream fields(shown);
        int type = 0;
        double x[3], y[3];
        ASSERT_TRUE(fields >> type >> x[0] >> x[1] >> x[2]) << shown;
        EXPECT_EQ(type, 1);
        std::istringstream(line.substr(30)) >> y[0] >> y[1] >> y[2];
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(x[k], y[k], 0.0051 * std::fabs(y[k])) << shown;
    }
}

// The manual's way to hold 40 K, the relaxation time the run dialog
// proposes, and the one the engine refuses.
TEST(GettingStarted, TheThermostatOfTheManualHoldsFortyKelvin) {
    DocumentData doc(&BuilderTest::reference());
    followTheSteps(doc);
    const std::string says = readersText(manual());
    doc.constTemperature = 1;
    doc.clampTemperature = 40;
    EXPECT_NE(says.find("\"Relaxation time (reduced)\" 10 (its default, about 100 fs)"), std::string::npos);
    EXPECT_EQ(doc.temperatureRelaxTime, 10.0);
    const std::string script = buildRunScript(doc).script;
    EXPECT_NE(says.find("the script then holds clamp temp 40 10, and the temperature settles at 40 K within a picosecond"),
              std::string::npos);
    EXPECT_NE(script.find("\nclamp temp 40 10\n"), std::string::npos) << script;
    const auto held = run(doc, script);
    ASSERT_EQ(held.size(), 101u);
    EXPECT_NEAR(meanTemperature(held, 10), 40.0, 1.0);

    EXPECT_NE(says.find("ticking \"const temperature\" turns a relaxation time shorter than one step into 100 steps "
                        "(49)"),
              std::string::npos);
    doc.temperatureRelaxTime = defaultTemperatureRelaxTime(reducedTimeStep(doc));
    EXPECT_NEAR(doc.temperatureRelaxTime, 49.0, 0.5);
    const auto proposed = run(doc, buildRunScript(doc).script);
    ASSERT_EQ(proposed.size(), 101u);
    EXPECT_NEAR(meanTemperature(proposed, 20), 40.0, 1.5);

    EXPECT_NE(says.find("the engine refuses one shorter than a step, such as 0.1, with \"ERROR in CLAMP_TEMP: the "
                        "relaxation time 0.1 of clamp temp T tau is shorter than the time step"),
              std::string::npos);
    doc.temperatureRelaxTime = 0.1;
    std::string refused;
    run(doc, buildRunScript(doc).script, &refused);
    EXPECT_NE(refused.find(" ERROR in CLAMP_TEMP: the relaxation time 0.1 of clamp temp T tau is shorter than the time "
                           "step 0.49"),
              std::string::npos)
        << refused;
}
