// Whole runs of the engine binary on a Lennard-Jones argon crystal.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"

using testsupport::fileExists;
using testsupport::readFile;
using testsupport::runIn;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

const double EPSILON = 0.0104, SIGMA = 3.405, RC = 2.5 * 3.405;

// An fcc argon crystal of 4 (n+1)^3 atoms with lattice constant a; the shells
// of neighbours at a*sqrt(2.5) and a*sqrt(3) lie well inside and outside the
// cut-off for a = 5.2, so no pair crosses it at low temperature.
std::string argonScript(double a, int n, const std::string& tail) {
    std::ostringstream s;
    s << "rx 1\namx 1\nux 1\na=" << a << "\n"
      << "group 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
      << "gen " << n << " " << n << " " << n << "\na 0 0\n0 a 0\n0 0 a\n"
      << "box " << n + 1 << " " << n + 1 << " " << n + 1 << "\n"
      << "mass 39.948\npoten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\n"
      << "rc 2.5*3.405 1 1\ntemp 20\ndtime 0.2\n"
      << tail << "finish\n";
    return s.str();
}

struct Job {
    TempDir dir;
    testsupport::RunResult result;
    explicit Job(const std::string& script, bool withSnapshots = true) {
        writeFile(dir.file("lat.txt"), script);
        if (withSnapshots) std::filesystem::create_directory(dir.file("pdb_v"));
    }
    void run() { result = runIn(dir.path(), ZURO_BINARY, 300); }
    std::string file(const std::string& name) const { return readFile(dir.file(name)); }
};

std::vector<std::vector<double>> rowsOf(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // header
    for (; std::getline(in, line);) {
        std::istringstream l(line);
        std::vector<double> row;
        for (double v; l >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

// Potential energy per atom of the perfect fcc lattice: half the pair energy
// of one atom with every other within the cut-off.
double latticeSum(double a) {
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    double sum = 0.0;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j)
            for (int k = -3; k <= 3; ++k)
                for (const auto& b : basis) {
                    const double x = a * (i + b[0]), y = a * (j + b[1]), z = a * (k + b[2]);
                    const double r = std::sqrt(x * x + y * y + z * z);
                    if (r == 0.0 || r > RC) continue;
                    const double s6 = std::pow(SIGMA / r, 6);
                    sum += 4.0 * EPSILON * (s6 * s6 - s6);
                }
    return 0.5 * sum;
}

double consoleValue(const std::string& console, const std::string& label) {
    const size_t p = console.find(label);
    if (p == std::string::npos) return NAN;
    return std::strtod(console.c_str() + p + label.size(), nullptr);
}

}  // namespace

TEST(ArgonRun, TotalEnergyIsConservedAndStartsAtTheLatticeSum) {
    const double a = 5.2;
    Job job(argonScript(a, 4, "print 10\nsave 250\nrun 1000\n"));
    job.run();
    ASSERT_EQ(job.result.status, 0) << job.result.output.substr(job.result.output.size() - 2000);
    const auto rows = rowsOf(job.file("PARAM.RES"));
    ASSERT_EQ(rows.size(), 101u);
    const double e0 = rows[0][1];
    double worst = 0.0;
    for (const auto& r : rows) {
        ASSERT_EQ(r.size(), 13u);
        worst = std::max(worst, std::fabs(r[1] - e0));
    }
    EXPECT_LT(worst, 1e-5) << "total energy per atom drifts by " << worst << " eV";
    // The lattice starts at rest in its perfect positions.
    EXPECT_NEAR(rows[0][2], latticeSum(a), 1e-6 * std::fabs(latticeSum(a)));
    // Half of the kinetic energy goes into the potential energy.
    EXPECT_NEAR(rows.back()[3], 10.0, 4.0);
    EXPECT_EQ(rows.back()[0], 200.0);

    const std::string& console = job.result.output;
    EXPECT_NEAR(consoleValue(console, "VX(m/s)="), 9822.60, 0.005);
    EXPECT_NEAR(consoleValue(console, "TIMEX(s)="), 1.01806e-14, 0.000005e-14);
    EXPECT_NEAR(consoleValue(console, "TEMKIN="), 3868.18, 0.005);
    EXPECT_NE(console.find(" Integration method: Velocity Verlet"), std::string::npos);

    // Snapshots after 0, 250, 500 and 750 steps and of the state the run
    // ended in, each with every atom.
    for (const char* name : {"00000000", "00000250", "00000500", "00000750", "00001000"}) {
        const std::string pdb = job.file(std::string("pdb_v/") + name + ".pdb");
        size_t atoms = 0;
        for (size_t p = pdb.find("\nATOM"); p != std::string::npos; p = pdb.find("\nATOM", p + 1)) ++atoms;
        EXPECT_EQ(atoms, 500u) << name;
    }
    // The end-of-run marker, and the final files with every atom.
    EXPECT_EQ(job.file("out_xyz.txt"), "         0         0   0.000E+00   0.000E+00   0.000E+00\n");
    std::istringstream xyz(job.file("zuro.xyz"));
    int count = 0;
    xyz >> count;
    EXPECT_EQ(count, 500);
}

TEST(ArgonRun, TwoRunsOfFiftyStepsEqualOneOfAHundred) {
    Job split(argonScript(5.2, 3, "run 50\nrun 50\n"));
    Job whole(argonScript(5.2, 3, "run 100\n"));
    split.run();
    whole.run();
    ASSERT_EQ(split.result.status, 0) << split.result.output;
    ASSERT_EQ(whole.result.status, 0) << whole.result.output;
    EXPECT_EQ(split.file("zuro.xyz"), whole.file("zuro.xyz"));
    EXPECT_EQ(split.file("zuro.v"), whole.file("zuro.v"));
    // The second run appends its rows under the one header.
    EXPECT_EQ(split.file("PARAM.RES"), whole.file("PARAM.RES"));
    EXPECT_EQ(rowsOf(split.file("PARAM.RES")).size(), 11u);
}

// Every run ends with a report, whether or not its last step is due: runs
// of 30 and 15 steps with print 10 report after steps 10, 20, 30, 40 and 45,
// and their rows after step 45 (PARAM.RES, STRESS.RES, the volume's files)
// are those of one run of 45 steps.
TEST(ArgonRun, TheLastStepOfEveryRunIsReported) {
    const std::string volume = "select all\nget_particles all.v\nstress on\n";
    Job split(argonScript(5.2, 3, volume + "print 10\nrun 30\nrun 15\n"));
    Job whole(argonScript(5.2, 3, volume + "print 15\nrun 45\n"));
    split.run();
    whole.run();
    ASSERT_EQ(split.result.status, 0) << split.result.output;
    ASSERT_EQ(whole.result.status, 0) << whole.result.output;
    std::vector<double> times;
    for (const auto& row : rowsOf(split.file("PARAM.RES"))) times.push_back(row[0]);
    const std::vector<double> expected = {0.0, 2.0, 4.0, 6.0, 8.0, 9.0};
    ASSERT_EQ(times.size(), expected.size());
    for (size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(times[k], expected[k], 1e-9);
    for (const char* name : {"PARAM.RES", "STRESS.RES", "all.v", "all2.v"}) {
        std::istringstream a(split.file(name)), b(whole.file(name));
        std::string lastA, lastB;
        for (std::string l; std::getline(a, l);) lastA = l;
        for (std::string l; std::getline(b, l);) lastB = l;
        EXPECT_EQ(lastA, lastB) << name;
        double time = 0.0;
        std::istringstream(lastA) >> time;
        EXPECT_EQ(time, 9.0) << name;
    }
    EXPECT_TRUE(fileExists(split.dir.file("pdb_v/00000045.pdb")));
}

TEST(ArgonRun, SameScriptGivesIdenticalFiles) {
    const std::string script = argonScript(5.26, 3, "print 5\nrun 60\n");
    Job first(script), second(script);
    first.run();
    second.run();
    ASSERT_EQ(first.result.status, 0);
    ASSERT_EQ(second.result.status, 0);
    EXPECT_EQ(first.file("zuro.v"), second.file("zuro.v"));
    EXPECT_EQ(first.file("PARAM.RES"), second.file("PARAM.RES"));
    EXPECT_EQ(first.file("dump.vel"), second.file("dump.vel"));
}

TEST(ArgonRun, AbortFileStopsTheRun) {
    // Made while the run goes on: one left from an earlier run is removed
    // when the engine starts.
    Job job(argonScript(5.2, 3, "print 1\nrun 100000000\n"));
    std::thread running([&] { job.run(); });
    const bool started = engineprocess::waitForProgress(job.dir.file("out_xyz.txt"));
    writeFile(job.dir.file("abort.txt"), "");
    running.join();
    ASSERT_TRUE(started) << job.result.output;
    EXPECT_EQ(job.result.status, 1);
    EXPECT_EQ(engineprocess::withoutPlace(job.file("error.txt")), " Calculation was aborted by user\n");
    EXPECT_EQ(job.file("out_xyz.txt"), "         0         0   0.000E+00   0.000E+00   0.000E+00\n");
    EXPECT_FALSE(fileExists(job.dir.file("zuro.xyz")));
}

// The progress file the workbench follows gives the steps done: each
// record read while the run goes on has the time of that many steps and the
// temperature and energy of the PARAM.RES row of that time, under the
// integrator that advances the step number within its step and under one
// that leaves it to the loop.
TEST(ArgonRun, TheProgressRecordCountsTheStepsDone) {
    for (const std::string integrator : {"", "integrator beeman\n"}) {
        SCOPED_TRACE(integrator);
        Job job(argonScript(5.2, 3, integrator + "print 7\nsave 0\nrun 100000000\n"), false);
        std::thread running([&] { job.run(); });
        std::vector<std::vector<double>> records;
        for (int k = 0; k < 20000 && records.size() < 10; ++k) {
            std::istringstream text(job.file("out_xyz.txt"));
            std::vector<double> head(5, 0.0);
            for (double& v : head) text >> v;
            if (text && head[1] > 0.0 && (records.empty() || head[1] != records.back()[1])) records.push_back(head);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writeFile(job.dir.file("abort.txt"), "");
        running.join();
        ASSERT_GE(records.size(), 3u);
        const auto rows = rowsOf(job.file("PARAM.RES"));
        for (const auto& r : records) {
            const int steps = static_cast<int>(r[1]);
            EXPECT_EQ(steps % 7, 0) << steps;
            EXPECT_NEAR(r[2], steps * 0.2, 1e-6 * steps * 0.2) << steps;
            const size_t row = static_cast<size_t>(steps / 7);
            ASSERT_LT(row, rows.size());
            EXPECT_NEAR(rows[row][0], r[2], 1e-4 * r[2]);
            EXPECT_NEAR(rows[row][3], r[3], 1e-6 * r[3]) << steps;  // T
            EXPECT_NEAR(rows[row][1], r[4], 1e-6 * std::fabs(r[4])) << steps;  // HSU
        }
    }
}

TEST(ArgonRun, EveryBuiltIntegratorKeepsTheEnergy) {
    // Largest change of the total energy per atom (eV) over 300 steps of
    // 2 fs; the first-order step of "verlet" does less well. The friction
    // integrator with factor 0 is the Beeman step.
    const struct {
        const char* choice;
        const char* method;
        double tolerance;
    } cases[] = {
        {"beeman", " Integration method: Beeman", 2e-5},
        {"gear", " Integration method: Gear", 2e-5},
        {"verlet", " Integration method: Verlet", 5e-5},
        {"friction 0", "", 2e-5},
    };
    std::string beemanRows;
    for (const auto& [choice, method, tolerance] : cases) {
        Job job(argonScript(5.2, 3, std::string("integrator ") + choice + "\nprint 10\nrun 300\n"), false);
        job.run();
        ASSERT_EQ(job.result.status, 0) << choice << job.result.output;
        if (*method) {
            EXPECT_NE(job.result.output.find(method), std::string::npos) << choice;
        }
        const auto rows = rowsOf(job.file("PARAM.RES"));
        // Every 10 steps; "verlet" writes its rows before its steps.
        ASSERT_GE(rows.size(), 30u) << choice;
        const double e0 = rows.back()[1];
        double worst = 0.0;
        for (size_t r = 3; r < rows.size(); ++r) worst = std::max(worst, std::fabs(rows[r][1] - e0));
        EXPECT_LT(worst, tolerance) << choice;
        if (std::string(choice) == "beeman") beemanRows = job.file("PARAM.RES");
        if (std::string(choice) == "friction 0") {
            EXPECT_EQ(job.file("PARAM.RES"), beemanRows);
        }
    }
}

TEST(ArgonRun, MinimiseThenMonteCarlo) {
    const double a = 5.2;
    Job job(argonScript(a, 3, "run 100\nminimize 2000\nprint 1\nrun 1\nclamp temp 20 1\nrun_mc 20\n"), false);
    job.run();
    ASSERT_EQ(job.result.status, 0) << job.result.output;
    // The warm crystal is back in its lattice.
    const auto rows = rowsOf(job.file("PARAM.RES"));
    EXPECT_NEAR(rows.back()[2], latticeSum(a), 2e-4);
    EXPECT_GT(rows[10][2], latticeSum(a) + 1e-3);  // warm before
    const std::string& console = job.result.output;
    EXPECT_NE(console.find(" *** The NVT Monte Carlo ****"), std::string::npos);
    EXPECT_NE(console.find("   End of the Markov chain"), std::string::npos);
    EXPECT_EQ(console.find("Accumulated energy"), std::string::npos);
}
