// What the manual's command reference says holds when a script does it: the
// messages its rows quote are those the engine stops with, and the
// defaults, fills, digits and pressures it states are what a run shows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/manual_text.h"
#include "support/test_support.h"

using testsupport::fileExists;
using testsupport::manualRow;
using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

bool rowSays(const std::string& command, const std::string& text) {
    return manualRow(command).find(text) != std::string::npos;
}

// A periodic fcc argon crystal of 108 atoms in a box of 15.9 A.
const std::string ARGON =
    "rx 1\namx 1\nux 1\na=5.3\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
    "gen 2 2 2\na 0 0\n0 a 0\n0 0 a\nbox 3 3 3\nmass 39.948\npoten 1 1 lj\nlj_sigma 3.405 1 1\n"
    "u 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 7 1 1\n";

// The same crystal of 8 x 8 x 8 cells, 2048 atoms.
std::string bigArgon() {
    std::string s = ARGON;
    s.replace(s.find("gen 2 2 2"), 9, "gen 7 7 7");
    s.replace(s.find("box 3 3 3"), 9, "box 8 8 8");
    return s;
}

struct Job {
    TempDir dir;
    int status = -1;

    explicit Job(const std::string& script, bool snapshots = false) {
        writeFile(dir.file("lat.txt"), script);
        if (snapshots) std::filesystem::create_directory(dir.file("pdb_v"));
        status = testsupport::runIn(dir.path(), ZURO_BINARY, 300).status;
    }
    std::string error() const { return fileExists(dir.file("error.txt")) ? readFile(dir.file("error.txt")) : ""; }

    // The numbers of each line of a file, from line `first` (0-based) on.
    std::vector<std::vector<double>> rows(const std::string& file, size_t first = 1) const {
        std::vector<std::vector<double>> out;
        std::istringstream in(readFile(dir.file(file)));
        std::string line;
        for (size_t k = 0; std::getline(in, line); ++k) {
            if (k < first) continue;
            std::istringstream l(line);
            std::vector<double> row;
            for (double v; l >> v;) row.push_back(v);
            if (!row.empty()) out.push_back(row);
        }
        return out;
    }
};

}  // namespace

TEST(Manual, RowsQuoteTheMessagesTheirCommandsStopWith) {
    struct Case {
        const char* command;
        std::string script;
        const char* message;
    };
    const Case cases[] = {
        {"direct_columb", ARGON + "q 0\ndirect_columb 6\ntemp 10\ndtime 0.5\nrun 1\n",
         "Direct Coulomb sum and periodic not compatible"},
        {"clamp", ARGON + "temp 10\ndtime 0.5\nclamp press 0.03 20\npress 0.001\nrun 1\n",
         "ERROR in CLAMP_PRESS: the pressure clamp needs a bulk modulus and a relaxation time (clamp pressb B tau)"},
        {"erase", "erase param.res\n",
         "can't be deleted: use 1 to 29 letters, digits, _ - . and no file name of the engine"},
        {"erase", "rx 1\namx 1\nux 1\ngroup 1\n1 0 0 0\nselect all\nget_particles core\nerase core2\n",
         "it is a result file of the volume"},
        {"scale", "rx 1\namx 1\nux 1\nscale velocity 0 100\n", "ScaleVelosity: first scale must be after first run"},
        {"clamp", ARGON + "clamp temp -1 10\n", "is below 0 K (clamp temp T tau)"},
        {"get_particles", "rx 1\namx 1\nux 1\ngroup 1\n1 0 0 0\nselect all\nget_particles s.sel\nselect_from_file s.sel\n",
         "is a file the script reads"},
        {"write", "rx 1\namx 1\nux 1\ngroup 1\n1 0 0 0\nselect all\nwrite coord s.sel\nselect_from_file s.sel\n",
         "can't be written: the script reads it with select_from_file"},
        // 2048 atoms: more than the variable-cell integrators hold.
        {"integrator", bigArgon() + "integrator nph\nclamp pressb 0.03 100\npress 0\ntemp 10\ndtime 0.5\nrun 1\n",
         "chkdim: ERROR: In pr, dimension nmax ="},
        {"integrator",
         bigArgon() + "integrator npt\nclamp pressb 0.03 100\nclamp temp 5 1000\npress 0\ntemp 10\ndtime 0.5\nrun 1\n",
         "chkdim: ERROR: In npr, dimension nmax ="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(rowSays(c.command, c.message)) << manualRow(c.command);
        const Job job(c.script);
        EXPECT_EQ(job.status, 1);
        EXPECT_NE(job.error().find(c.message), std::string::npos) << job.error();
    }
}

// "scale" works on the velocities of "temp" before any run: the first row
// shows the drawn temperature raised by dT.
TEST(Manual, ScaleRaisesTheTemperatureBeforeAFirstRun) {
    EXPECT_TRUE(rowSays("scale", "after temp, before a first run as well as between runs"));
    const std::string start = ARGON + "temp 60\n";
    const std::string end = "dtime 0.5\nprint 1\nrun 1\n";
    const Job drawn(start + end), raised(start + "scale velocity 0 100\n" + end);
    ASSERT_EQ(drawn.status, 0) << drawn.error();
    ASSERT_EQ(raised.status, 0) << raised.error();
    EXPECT_NEAR(raised.rows("PARAM.RES")[0][3] - drawn.rows("PARAM.RES")[0][3], 100.0, 1e-3);
}

// A run without "print" and "save" reports and saves every 10 steps, and
// the state it ends in.
TEST(Manual, PrintAndSaveDefaultToTenSteps) {
    EXPECT_TRUE(rowSays("print", "every n steps (default 10)"));
    EXPECT_TRUE(rowSays("print", "after the last step of every run"));
    EXPECT_TRUE(rowSays("save", "every n steps (default 10)"));
    const Job job(ARGON + "temp 10\ndtime 0.5\nrun 25\n", true);
    ASSERT_EQ(job.status, 0) << job.error();
    const auto rows = job.rows("PARAM.RES");
    ASSERT_EQ(rows.size(), 4u);  // steps 0, 10, 20, 25
    EXPECT_NEAR(rows[1][0], 10 * 0.5, 1e-9);
    EXPECT_NEAR(rows[3][0], 25 * 0.5, 1e-9);
    for (const char* snapshot : {"00000000.pdb", "00000010.pdb", "00000020.pdb", "00000025.pdb"})
        EXPECT_TRUE(fileExists(job.dir.file(std::string("pdb_v/") + snapshot))) << snapshot;
    EXPECT_FALSE(fileExists(job.dir.file("pdb_v/00000005.pdb")));
}

// "linvel" fills a missing vy, vz with 0; "move" repeats the value before.
TEST(Manual, LinvelFillsZerosWhereMoveRepeatsTheValueBefore) {
    EXPECT_TRUE(rowSays("linvel", "a missing vy or vz is 0"));
    EXPECT_TRUE(rowSays("move", "a missing dy is dx, a missing dz is dy"));
    const Job job("rx 1\namx 1\nux 1\ngroup 1\n1 0 0 0\nselect all\nmove 1\nlinvel 1\nwrite coordvel a.txt\n"
                  "move 1 2\nlinvel 1 2\nwrite coordvel b.txt\n");
    ASSERT_EQ(job.status, 0) << job.error();
    EXPECT_EQ(job.rows("a.txt")[0], (std::vector<double>{1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(job.rows("b.txt")[0], (std::vector<double>{1, 2, 3, 3, 2, 2, 0}));
}

// "write coordvel" keeps 4 significant digits, "write coord" 15 in the
// standart layout, "write state" every bit.
TEST(Manual, CoordvelKeepsFourDigitsAndTheStateFileEveryBit) {
    EXPECT_TRUE(rowSays("write", "coord keeps 15 significant digits in the standart layout and 5 in lentview, coordvel only 4"));
    EXPECT_TRUE(rowSays("write", "use write state and read state, which keep every bit"));
    const Job first("rx 1\namx 1\nux 1\ngroup 2\n1 15.783456789 0.5 1\n1 1.23456789 2 3\nselect all\n"
                    "write coordvel moved.txt\nwrite state kept.bin\nwrite coord exact.txt\n");
    ASSERT_EQ(first.status, 0) << first.error();
    EXPECT_NE(readFile(first.dir.file("moved.txt")).find(" 0.1578E+02"), std::string::npos);
    const auto written = first.rows("exact.txt");
    for (const char* line : {"read coordvel moved.txt\n", "read state kept.bin\n"}) {
        SCOPED_TRACE(line);
        writeFile(first.dir.file("lat.txt"), std::string(line) + "select all\nwrite coord back.txt\n");
        ASSERT_EQ(testsupport::runIn(first.dir.path(), ZURO_BINARY, 60).status, 0);
        const auto back = first.rows("back.txt");
        ASSERT_EQ(back.size(), written.size());
        const bool exact = std::string(line).find("state") != std::string::npos;
        for (size_t i = 0; i < back.size(); ++i) {
            for (size_t k = 1; k < 4; ++k) {
                if (exact) {
                    EXPECT_EQ(back[i][k], written[i][k]);
                } else {
                    EXPECT_LE(std::fabs(back[i][k] - written[i][k]), 5e-4 * std::fabs(written[i][k]));
                }
            }
        }
        if (!exact) {
            EXPECT_NEAR(back[0][1], 15.78, 1e-12);
        }
    }
}

// A barostat holds the pressure with its kinetic part whatever "tstress"
// says: PRESS settles at minus the target with "tstress on" and higher by
// N k T / V without it. "tstress" changes no step of the run.
TEST(Manual, TheBarostatHoldsThePressureWithItsKineticPart) {
    EXPECT_TRUE(rowSays("press", "settles at −0.001 with tstress on"));
    EXPECT_TRUE(rowSays("press", "N·k·T/V is 1.38e-4 Mbar times N·T/V, T in K and V in Å³"));
    std::vector<std::vector<double>> press[2], param[2];
    for (int on = 0; on < 2; ++on) {
        const Job job(ARGON + "temp 60\ndtime 0.5\nprint 50\nsave 0\nstress on\ntstress " + (on ? "on" : "off") +
                      "\nclamp pressb 0.03 20\npress 0.001\nrun 2000\n");
        ASSERT_EQ(job.status, 0) << job.error();
        press[on] = job.rows("STRESS.RES");
        param[on] = job.rows("PARAM.RES");
    }
    EXPECT_EQ(param[0], param[1]);
    const auto& temperature = param[1];
    ASSERT_EQ(press[0].size(), 41u);
    ASSERT_EQ(press[1].size(), 41u);
    double on = 0.0, kinetic = 0.0, expected = 0.0;
    for (size_t k = 21; k < 41; ++k) {
        on += press[1][k][2] / 20;
        kinetic += (press[0][k][2] - press[1][k][2]) / 20;
        // Sigm, the second column, is the volume of the start over the current one.
        const double V = 15.9 * 15.9 * 15.9 / press[1][k][1];
        expected += 1.38e-4 * 108 * temperature[k][3] / V / 20;
    }
    EXPECT_NEAR(on, -0.001, 3e-5);
    EXPECT_GT(kinetic, 5e-5);
    EXPECT_NEAR(kinetic, expected, 0.03 * expected) << "on " << on;
}

// The temperature under the Nose-Hoover thermostat of "beeman" swings about
// its target with the period the manual measured in an argon crystal (256
// atoms held at 40 K, tau 20): about 2 pi tau, well above the period
// 2 pi tau / sqrt(2) of a gas. The period is read from the crossings of the
// mean by the temperature smoothed over 20 time units (the lattice's own
// vibrations).
TEST(Manual, TheBeemanThermostatSwingsWithThePeriodTheManualGives) {
    EXPECT_TRUE(rowSays("clamp", "in a crystal, where half of that heat goes into the potential energy, about 2πτ (measured: "
                                 "135 time units at τ = 20 in an argon crystal held at 40 K or 70 K)"));
    const std::string crystal =
        "rx 1\namx 1\nux 1\na=5.26\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\ngen 3 3 3\n"
        "a 0 0\n0 a 0\n0 0 a\nbox 4 4 4\nmass 39.948\npoten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\n"
        "lj_m 6 1 1\nrc 8.5 1 1\n";
    const Job job(crystal + "temp 80\nintegrator beeman\nclamp temp 40 20\ndtime 0.5\nprint 4\nsave 0\nrun 3000\n");
    ASSERT_EQ(job.status, 0) << job.error();
    std::vector<double> t, T;
    for (const auto& row : job.rows("PARAM.RES"))
        if (row[0] >= 100.0) t.push_back(row[0]), T.push_back(row[3]);
    double mean = 0.0;
    for (double v : T) mean += v / static_cast<double>(T.size());
    const size_t width = 10;  // rows of 2 time units
    std::vector<double> crossings;
    int side = 0;
    for (size_t k = 0; k + width <= T.size(); ++k) {
        double smooth = 0.0;
        for (size_t j = k; j < k + width; ++j) smooth += T[j] / width;
        const int now = smooth > mean + 1.5 ? 1 : smooth < mean - 1.5 ? -1 : 0;
        if (now == 0 || now == side) continue;
        if (side != 0) crossings.push_back(t[k + width / 2]);
        side = now;
    }
    ASSERT_GE(crossings.size(), 10u);
    const double period = 2.0 * (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
    const double tau = 20.0, pi = 3.14159265358979;
    EXPECT_NEAR(period, 135.0, 8.0);
    EXPECT_GT(period, 2.0 * pi * tau);
    EXPECT_GT(period, 1.4 * 2.0 * pi * tau / std::sqrt(2.0));
    EXPECT_NEAR(mean, 40.0, 1.5);
}

// The Ewald help page's example, a cubic cell of 5.43 A repeated 2 x 2 x 2
// with a cut-off of 8 A, Alfa 0.42 and limits 5: rock salt of that cell runs
// (its box is narrower than twice the cut-off: the real-space sum takes the
// images), and its energy per ion is that of the same crystal in a box of
// 4 x 4 x 4 cells, which holds the cut-off twice, and the Madelung energy
// plus the Born-Mayer pairs' (here the two differ by the pairs alone).
TEST(Manual, TheEwaldHelpPagesExampleRuns) {
    const std::string help = testsupport::readersText(readFile(std::string(REPO_DIR) + "/data/help/ewaldsumdlg.htm"));
    ASSERT_NE(help.find("a cubic cell of 5.43 Å repeated 2 × 2 × 2 with a cut-off of 8 Å gives Alfa 0.42 and limits 5, 5, 5"),
              std::string::npos)
        << help;
    const auto job = [](int cells, int limits) {
        const std::string n = std::to_string(cells);
        return "rx 1\namx 1\nux 1\na=5.43\ngroup 8\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
               "2 a/2 0 0\n2 0 a/2 0\n2 0 0 a/2\n2 a/2 a/2 a/2\ngen " +
               std::to_string(cells - 1) + " " + std::to_string(cells - 1) + " " + std::to_string(cells - 1) +
               "\na 0 0\n0 a 0\n0 0 a\nbox " + n + " " + n + " " + n +
               "\nselect type 1\nmass 22.99\nq 1\nselect all\nselect type 2\nmass 35.45\nq -1\nselect all\n"
               "poten 1 2 bks\nbksa 1000 1 2\nbksb 3.2 1 2\nbksc 0 1 2\nrc 4 1 2\n"
               "ewald 8 0.42 " + std::to_string(limits) + "\ntemp 0\ndtime 0.2\nprint 1\nsave 0\nrun 1\n";
    };
    const Job example(job(2, 5)), large(job(4, 11));
    ASSERT_EQ(example.status, 0) << example.error();
    ASSERT_EQ(large.status, 0) << large.error();
    const double energy = example.rows("PARAM.RES")[0][2];
    EXPECT_NEAR(energy, large.rows("PARAM.RES")[0][2], 2e-6 * std::fabs(energy));
    // Six Na-Cl neighbours at a/2 per ion pair, three per ion.
    const double r0 = 5.43 / 2, coulomb = 14.399773;
    const double expected = -1.747565 * coulomb / r0 / 2 + 3 * 1000 * std::exp(-3.2 * r0);
    EXPECT_NEAR(energy, expected, 2e-5 * std::fabs(expected));
}
