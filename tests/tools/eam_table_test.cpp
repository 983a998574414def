// The funcfl-to-table converter: its sections and values on a small file of
// known numbers, its refusals, and the converted Cu_u3 potential of the
// Debian lammps-data package giving the engine the cohesive energy of
// copper that LAMMPS gives with the original file.
#include "eam_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>

#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Nrho 6 (drho 0.1), Nr 8 (dr 0.5), cut-off 3.0: F(rho) = -rho, Z(r) = 8 - r,
// rho(r) = 10 - r.
const char* SMALL_FUNCFL =
    "test element\n"
    "   29     63.550         3.6150    FCC\n"
    "    6  0.1    8  0.5  3.0\n"
    "0 -0.1 -0.2 -0.3 -0.4 -0.5\n"
    "8 7.5 7 6.5 6 5.5 5 4.5\n"
    "10 9.5 9 8.5 8 7.5 7 6.5\n";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

int shell(const std::string& command) {
    const int st = std::system(command.c_str());
    return st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// A number with all its digits, as the table's headers write it.
std::string exactText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

// On the file's own grid (one point per interval): pair and density tables
// from dr to the cut-off, the embedding table over the whole density grid
// and one step beyond on the line of its last slope, every value with all
// its digits.
TEST(EamTable, SectionsOfASmallFile) {
    std::istringstream in(SMALL_FUNCFL);
    eamtable::Funcfl f;
    std::string error;
    ASSERT_TRUE(eamtable::readFuncfl(in, f, error)) << error;
    EXPECT_EQ(eamtable::lastPoint(f), 6);
    std::ostringstream out;
    eamtable::writeTable({f}, 2, 1, out);
    std::vector<std::string> data;
    for (const auto& l : lines(out.str()))
        if (l.rfind("!", 0) != 0) data.push_back(l);
    ASSERT_EQ(data.size(), 9u);
    EXPECT_EQ(data[0], "pair 2 2 6 0.5 3");
    std::istringstream pair(data[1] + " " + data[2]);
    for (int i = 1; i <= 6; ++i) {
        double v = 0;
        pair >> v;
        const double z = 8.0 - 0.5 * i;
        EXPECT_EQ(v, 27.2 * 0.529 * z * z / (0.5 * i)) << i;
    }
    EXPECT_EQ(data[3], "dens 2 6 0.5 3");
    EXPECT_EQ(data[4], "9.5 9 8.5 8");
    EXPECT_EQ(data[5], "7.5 7");
    EXPECT_EQ(data[6], "embed 2 7 0 " + exactText(6 * 0.1));
    std::istringstream embed(data[7] + " " + data[8]);
    for (double expected : {0.0, -0.1, -0.2, -0.3, -0.4, -0.5}) {
        double v = 1;
        embed >> v;
        EXPECT_EQ(v, expected);
    }
    double beyond = 1;
    embed >> beyond;
    EXPECT_NEAR(beyond, -0.6, 1e-15);
}

// On a finer grid the values between the file's points are those of the
// cubic pieces LAMMPS lays through them, which hold the linear density and
// embedding functions of the small file exactly, and its pair energy
// Z(r)^2 / r, a quadratic over r, inside the grid (where their slopes are
// differences of five points). Without --grid the program writes a hundred
// points per interval; --grid 1 the file's own points.
TEST(EamTable, FinerGrid) {
    std::istringstream in(SMALL_FUNCFL);
    eamtable::Funcfl f;
    std::string error;
    ASSERT_TRUE(eamtable::readFuncfl(in, f, error)) << error;
    std::ostringstream out;
    eamtable::writeTable({f}, 1, 4, out);
    auto section = [&](const std::string& head) {
        const std::string text = out.str();
        const size_t at = text.find(head + "\n");
        EXPECT_NE(at, std::string::npos) << head;
        std::istringstream v(text.substr(at + head.size()));
        std::vector<double> numbers;
        for (double x; v >> x;) numbers.push_back(x);
        return numbers;
    };
    const std::vector<double> pair = section("pair 1 1 21 0.5 3");
    const std::vector<double> dens = section("dens 1 21 0.5 3");
    const std::vector<double> embed = section("embed 1 22 0 " + exactText(21 * (0.1 / 4)));
    ASSERT_GE(pair.size(), 21u);
    ASSERT_GE(dens.size(), 21u);
    ASSERT_EQ(embed.size(), 22u);
    EXPECT_NEAR(embed[21], -0.525, 1e-12);
    for (int k = 0; k <= 20; ++k) {
        const double r = 0.5 + 0.125 * k, rho = 0.025 * k;
        EXPECT_NEAR(dens[static_cast<size_t>(k)], 10.0 - r, 1e-12) << r;
        EXPECT_NEAR(embed[static_cast<size_t>(k)], -rho, 1e-12) << rho;
        // The pieces from grid point 2 on: away from the first point's one-sided slope.
        if (r >= 1.0 && r <= 2.5) EXPECT_NEAR(pair[static_cast<size_t>(k)], 27.2 * 0.529 * (8 - r) * (8 - r) / r, 1e-10) << r;
    }

    TempDir dir;
    writeFile(dir.file("small.eam"), SMALL_FUNCFL);
    std::ostringstream byDefault, own, err;
    ASSERT_EQ(eamtable::run({dir.file("small.eam")}, byDefault, err), 0) << err.str();
    EXPECT_NE(byDefault.str().find("\npair 1 1 501 0.5 3\n"), std::string::npos);
    EXPECT_NE(byDefault.str().find("\nembed 1 502 0 " + exactText(501 * (0.1 / 100)) + "\n"), std::string::npos);
    ASSERT_EQ(eamtable::run({"--grid", "1", dir.file("small.eam"), "2"}, own, err), 0) << err.str();
    EXPECT_NE(own.str().find("\npair 2 2 6 0.5 3\n"), std::string::npos);
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--grid", "0", "x.eam"},
                                                std::vector<std::string>{"--grid", "ten", "x.eam"},
                                                std::vector<std::string>{"--grid"}}) {
        std::ostringstream o, e;
        EXPECT_EQ(eamtable::run(bad, o, e), 2);
    }
}

TEST(EamTable, RefusesWhatIsNoFuncflFile) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c : {Case{"", "empty file"},
                          Case{"x\n29 63.55\n", "the second line must hold the atomic number, mass and lattice constant"},
                          Case{"x\n29 63.55 3.615 FCC\n6 0.1 8 0.5\n", "the third line must hold Nrho, drho, Nr, dr and the cut-off"},
                          Case{"x\n29 63.55 3.615 FCC\n6 0.1 8 0.5 0.4\n", "the grids need at least 6 points, positive steps and a cut-off beyond the first step"},
                          Case{"x\n29 63.55 3.615 FCC\n6 0.1 8 0.5 3\n1 2 3\n", "the file ends before its tables"}}) {
        std::istringstream in(c.text);
        eamtable::Funcfl f;
        std::string error;
        EXPECT_FALSE(eamtable::readFuncfl(in, f, error));
        EXPECT_EQ(error, c.message);
    }
    std::ostringstream out, err;
    EXPECT_EQ(eamtable::run({"/nonexistent/Cu.eam"}, out, err), 1);
    EXPECT_EQ(err.str(), "eam_table: cannot open /nonexistent/Cu.eam\n");
    EXPECT_EQ(eamtable::run({"a", "5"}, out, err), 2);
}

// Foiles's copper converted by the program and read by the engine: the
// perfect fcc crystal at 3.615 A has the cohesive energy LAMMPS gives with
// the original file, -3.5400 eV per atom, to the digits it is quoted with
// (the engine's own tests hold the converted metals to LAMMPS's forces).
TEST(EamTable, ConvertedCopperGivesTheCohesiveEnergy) {
    const std::string source = "/usr/share/lammps/potentials/Cu_u3.eam";
    TempDir dir;
    ASSERT_EQ(shell("'" + std::string(EAM_TABLE_BINARY) + "' " + source + " > '" + dir.file("cu_u3.tab") + "'"), 0);
    writeFile(dir.file("lat.txt"),
              "rx 1\namx 1\nux 1\na=3.615\ngroup 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
              "gen 3 3 3\na 0 0\n0 a 0\n0 0 a\nbox 4 4 4\nmass 63.55\npoten 1 1 eam cu_u3.tab\nrlist 1.2\n"
              "temp 0\ndtime 0.1\nprint 1\nsave 1000\nrun 0\nfinish\n");
    const auto r = testsupport::runIn(dir.path(), ZURO_BINARY, 120);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto rows = lines(readFile(dir.file("PARAM.RES")));
    ASSERT_GE(rows.size(), 2u);
    std::istringstream row(rows[1]);
    double time = 0, total = 0, potential = 0;
    row >> time >> total >> potential;
    EXPECT_NEAR(potential, -3.5400, 2e-4);
}
