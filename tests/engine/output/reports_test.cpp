// Report rows and result files of runs: headers, row layouts, stresses, box
// strains, traced particles and the files of analysis volumes.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <regex>
#include <sstream>

#include "../dynamics/run_helpers.h"
#include "core/layout.h"
#include "dynamics/run.h"
#include "dynamics/verlet_velocity.h"
#include "engine_fixture.h"
#include "interactions/energy.h"
#include "interactions/lammps_reference.h"
#include "output/progress.h"
#include "output/reports.h"

using namespace zuro;
using runtest::command;
using runtest::exec;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::vector<double> numbersOf(const std::string& line) {
    std::vector<double> v;
    std::istringstream in(line);
    for (std::string item; in >> item;) v.push_back(std::stod(item));
    return v;
}

// The sum of LAMMPS's per-atom virials over the members of volume k (the
// atoms in the engine's order).
std::array<double, 6> membersVirial(const lammps::Result& peer, int k) {
    std::array<double, 6> sum{};
    const int first = GET_OFFSET(k);
    for (int m = 0; m < G.VOL_COUNT[static_cast<size_t>(k)]; ++m)
        for (size_t c = 0; c < 6; ++c)
            sum[c] += peer.atomVirials[static_cast<size_t>(G.VOL_MEMBERS[static_cast<size_t>(first + m)] - 1)][c];
    return sum;
}

// A header from its description: blank counts and labels, "|"-separated.
std::string header(const std::string& description) {
    std::string out;
    std::istringstream in(description);
    bool blanks = true;
    for (std::string item; std::getline(in, item, '|'); blanks = !blanks) {
        out += blanks ? std::string(static_cast<size_t>(std::stoi(item)), ' ') : item;
    }
    return out;
}

// Splits a row into fields of the given widths; the row must be exactly as long.
std::vector<std::string> fields(const std::string& row, const std::vector<int>& widths) {
    std::vector<std::string> out;
    size_t at = 0;
    for (int w : widths) {
        out.push_back(row.substr(at, static_cast<size_t>(w)));
        at += static_cast<size_t>(w);
    }
    EXPECT_EQ(at, row.size()) << row;
    return out;
}

const double MBAR = 1.602176634;  // eV/A^3
const double KB = 8.61732168e-5;

class ReportTest : public EngineTest {
protected:
    // n argon atoms on a coarse grid in a periodic cube of edge L (internal
    // units = eV, A, amu); with `interacting` false no pair acts.
    void gas(int n, double L, bool interacting) {
        std::vector<int> types(static_cast<size_t>(n), 1);
        std::vector<std::array<double, 3>> positions;
        const int side = static_cast<int>(std::ceil(std::cbrt(n)));
        const double h = L / side;
        for (int i = 0; i < n; ++i) positions.push_back({h * (i % side) + 0.3, h * ((i / side) % side) + 0.2,
                                                         h * (i / (side * side)) + 0.1});
        runtest::makeParticles(types, positions);
        if (interacting) {
            runtest::argonPotential();
        } else {
            for (const char* l : {"rx 1", "amx 1", "ux 1", "mass 39.948"}) exec(l);
            G.POTENTIAL_KIND = 14;
        }
        G.BOX_LX = G.BOX_LY = G.BOX_LZ = L;
        G.TIME_STEP = 1.0;
        std::filesystem::create_directory(dir_.file("pdb_v"));
    }
};

}  // namespace

TEST_F(ReportTest, ParamHeaderInBothForms) {
    const std::string plain = header(
        "2|TIME|9|HSU|9|USU|13|T(K)|11|T1(K)|10|T2(K)|8|T3(K)|11|T4(K)|11|vx|11|vy|11|vz|11|nLinkKadr|3|KinEnCenOfMa");
    const std::string ps = header("2|TIME(pcsec)|4|HSU|11|USU|15|T(K)|13|T1(K)|12|T2(K)|10|T3(K)|13|T4(K)|13|vx|13|"
                                  "vy|13|vz|13|nLinkKadr|5|KinEnCenOfMa");
    for (bool picoseconds : {false, true}) {
        SET_DEFAULTS();
        gas(8, 40.0, false);
        if (picoseconds) exec("output_time ps");
        exec("stress on");
        command(RUN_MD, "run 3");
        const auto lines = linesOf(file("PARAM.RES"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], picoseconds ? ps : plain);
        const std::string stress = linesOf(file("STRESS.RES"))[0];
        EXPECT_EQ(stress, header(picoseconds ? "2|Time(pcsec)|3|Sigm|10|PRESS|9|S_XX|10|S_YY|10|S_ZZ|10|S_XY|10|S_YZ|10|S_ZX"
                                             : "2|Time|10|Sigm|10|PRESS|9|S_XX|10|S_YY|10|S_ZZ|10|S_XY|10|S_YZ|10|S_ZX"));
        G.PARAM_RES.reset();
        G.STRESS_RES.reset();
    }
}

TEST_F(ReportTest, ParamRowsAndTheProgressFileAgree) {
    gas(27, 18.0, true);
    exec("temp 60");
    G.PRINT_PERIOD = 5;
    command(RUN_MD, "run 10");
    const auto lines = linesOf(file("PARAM.RES"));
    ASSERT_EQ(lines.size(), 4u);  // header, start, after the steps ending at 6 and 11
    const std::regex e12_5(R"( *-?0\.\d{5}E[+-]\d{2})");
    const std::regex e15_6(R"( *-?0\.\d{6}E[+-]\d{3})");
    for (size_t r = 1; r < lines.size(); ++r) {
        std::vector<int> widths{12};
        for (int k = 0; k < 12; ++k) widths.push_back(15);
        const auto f = fields(lines[r], widths);
        EXPECT_TRUE(std::regex_match(f[0], e12_5)) << f[0];
        for (size_t k = 1; k <= 10; ++k) EXPECT_TRUE(std::regex_match(f[k], e15_6)) << f[k];
        EXPECT_EQ(f[11], fmtI(15, 0));  // no neighbour list: no pairs counted
        EXPECT_TRUE(std::regex_match(f[12], e15_6)) << f[12];
    }

    // A report and the progress file at the same state give the same energy.
    for (int k = 0; k < 3; ++k) VERLET_VELOCITY();
    OUTPUT_XYZ(1);
    REPORT(G.SIM_TIME);
    const double hsu = numbersOf(linesOf(file("PARAM.RES")).back())[1];
    const double progress = numbersOf(linesOf(file("out_xyz.txt"))[0])[4];
    EXPECT_NE(hsu, 0.0);
    // The progress file carries the report's digits, so the live graph is
    // as smooth as the report's.
    EXPECT_EQ(progress, hsu);
}

TEST_F(ReportTest, KineticStressOfADiluteGas) {
    const int n = 512;
    const double L = 2000.0;
    gas(n, L, false);
    exec("temp 300");
    exec("stress on");
    exec("tstress on");
    G.PRINT_PERIOD = 2;
    command(RUN_MD, "run 4");
    const auto stress = linesOf(file("STRESS.RES"));
    const auto param = linesOf(file("PARAM.RES"));
    ASSERT_EQ(stress.size(), 4u);
    ASSERT_EQ(param.size(), 4u);
    for (size_t r = 1; r < stress.size(); ++r) {
        const auto s = numbersOf(stress[r]);
        ASSERT_EQ(s.size(), 9u);
        EXPECT_NEAR(s[1], 1.0, 1e-12);  // Sigm: the box did not change
        // (Within the six printed digits.)
        EXPECT_NEAR((s[3] + s[4] + s[5]) / 3.0, s[2], 5e-6 * std::fabs(s[2]));
        // The stress of an ideal gas is minus its pressure n kB T / V.
        const double T = numbersOf(param[r])[3];
        const double ideal = n * KB * T / (L * L * L) * MBAR;
        EXPECT_NEAR(-s[2], ideal, 0.01 * ideal);
    }
    // The kinetic side rows: time, mean and the three diagonal terms.
    const auto thermal = linesOf(file("TSTRESS.RES"));
    ASSERT_EQ(thermal.size(), 3u);  // header and the two later reports
    const auto k = numbersOf(thermal[2]);
    const auto s = numbersOf(stress[3]);
    EXPECT_NEAR(k[2], s[3], 5e-3 * std::fabs(s[3]));
    EXPECT_NEAR(k[1], (k[2] + k[3] + k[4]) / 3.0, 5e-3 * std::fabs(k[1]));
    EXPECT_NE(consoleText().find("  SX(Mbar)="), std::string::npos);
    EXPECT_NE(consoleText().find("  SZ(Mbar)="), std::string::npos);
}

TEST_F(ReportTest, VirialSignsOfTwoAtoms) {
    // Two argon atoms closer than the potential minimum, at rest, along a
    // diagonal of the xy plane, in a large periodic box. The first row, at
    // time 0, holds their virial whether or not step 1 is a report step.
    for (int period : {1, 10}) {
        SCOPED_TRACE(period);
        SET_DEFAULTS();
        const double L = 100.0, d = 3.0;
        gas(2, L, true);
        const double dx = d / std::sqrt(2.0), dy = dx;
        POS_X(1) = 50.0, POS_Y(1) = 50.0, POS_Z(1) = 50.0;
        POS_X(2) = 50.0 + dx, POS_Y(2) = 50.0 + dy, POS_Z(2) = 50.0;
        exec("stress on");
        G.PRINT_PERIOD = period;
        command(RUN_MD, "run 1");
        const auto s = numbersOf(linesOf(file("STRESS.RES"))[1]);
        ASSERT_EQ(s.size(), 9u);
        EXPECT_EQ(s[0], 0.0);
        // dU/dr of the 12-6 pair at d: repulsive, so negative.
        const double eps = 0.0104, sigma = 3.405;
        const double dudr = 4.0 * eps * (-12.0 * std::pow(sigma, 12) / std::pow(d, 13) + 6.0 * std::pow(sigma, 6) / std::pow(d, 7));
        ASSERT_LT(dudr, 0.0);
        const double f = MBAR / (L * L * L);
        // Every component holds minus the pressure, (dU/dr)/r d_a d_b: the
        // shear terms take the diagonal's convention (to the six printed
        // digits).
        EXPECT_NEAR(s[3], f * dudr / d * dx * dx, 5e-6 * std::fabs(s[3]));
        EXPECT_NEAR(s[4], f * dudr / d * dy * dy, 5e-6 * std::fabs(s[4]));
        EXPECT_NEAR(s[5], 0.0, 1e-15);
        EXPECT_NEAR(s[6], f * dudr / d * dx * dy, 5e-6 * std::fabs(s[6]));
        EXPECT_NEAR(s[7], 0.0, 1e-15);
        EXPECT_NEAR(s[8], 0.0, 1e-15);
        EXPECT_LT(s[2], 0.0);  // compressed pair: negative mean stress
        G.PARAM_RES.reset();
        G.STRESS_RES.reset();
    }
}

TEST_F(ReportTest, StressRowsOfEveryIntegratorHoldTheVirialOfTheirStep) {
    // Two argon atoms closer than the potential minimum, nearly at rest: every
    // row of STRESS.RES holds their virial, whichever integrator runs and
    // whether it advances the step number before or after its forces.
    const double L = 100.0, d = 3.0;
    const double eps = 0.0104, sigma = 3.405;
    const double dudr = 4.0 * eps * (-12.0 * std::pow(sigma, 12) / std::pow(d, 13) + 6.0 * std::pow(sigma, 6) / std::pow(d, 7));
    const double sxx = MBAR / (L * L * L) * dudr * d;  // the pair lies along x: (dU/dr)/d times d^2
    const std::pair<const char*, size_t> cases[] = {
        {"integrator verlet_velocity", 4}, {"integrator verlet", 4},      {"integrator beeman", 4},
        {"integrator gear", 4},            {"integrator friction 0.1", 4}, {"integrator shock_compress 0.1", 4}};
    for (const auto& [integrator, rows] : cases) {
        SCOPED_TRACE(integrator);
        SET_DEFAULTS();
        gas(2, L, true);
        POS_X(1) = 50.0, POS_Y(1) = 50.0, POS_Z(1) = 50.0;
        POS_X(2) = 50.0 + d, POS_Y(2) = 50.0, POS_Z(2) = 50.0;
        G.TIME_STEP = 1e-3;
        exec("stress on");
        exec(integrator);
        G.PRINT_PERIOD = 2;
        command(RUN_MD, "run 6");
        const auto lines = linesOf(file("STRESS.RES"));
        ASSERT_EQ(lines.size(), rows + 1);
        for (size_t r = 1; r < lines.size(); ++r) {
            const auto s = numbersOf(lines[r]);
            ASSERT_EQ(s.size(), 9u);
            EXPECT_NEAR(s[3], sxx, 1e-4 * std::fabs(sxx)) << lines[r];
            EXPECT_NEAR(s[4], 0.0, 1e-6 * std::fabs(sxx)) << lines[r];
        }
        G.PARAM_RES.reset();
        G.STRESS_RES.reset();
    }
}

TEST_F(ReportTest, SecondRunAppendsAndRepeatsOnlyTheTraceHeader) {
    gas(8, 40.0, false);
    exec("temp 100");
    exec("stress on");
    exec("trace_atoms 2 5");
    G.PRINT_PERIOD = 5;
    command(RUN_MD, "run 10");
    command(RUN_MD, "run 10");
    const std::string traceHeader = fmtA(15, "Time") + fmtA(15, "xTrace1") + fmtA(15, "yTrace1") + fmtA(15, "zTrace1") +
                                    fmtA(15, "vxTrace1") + fmtA(15, "vyTrace1") + fmtA(15, "vzTrace1");
    // A row at the start, as in every file of the reports, then one per
    // report.
    const auto trace = linesOf(file("trace_atoms.res"));
    ASSERT_EQ(trace.size(), 7u);
    EXPECT_EQ(trace[0], traceHeader);
    EXPECT_EQ(trace[4], traceHeader);
    const std::regex es15_5(R"( *-?[1-9]\.\d{5}E[+-]\d{3}| *0\.00000E\+000)");
    const auto row = fields(trace[2], std::vector<int>(13, 15));
    for (const auto& f : row) EXPECT_TRUE(std::regex_match(f, es15_5)) << f;
    // Particle 5's x at the report after the step ending at 6.
    EXPECT_NE(std::stod(row[7]), 0.0);
    EXPECT_EQ(std::stod(fields(trace[1], std::vector<int>(13, 15))[0]), 0.0);
    for (const char* name : {"PARAM.RES", "STRESS.RES"}) {
        const auto lines = linesOf(file(name));
        EXPECT_EQ(lines.size(), 1u + 1u + 2u + 2u) << name;
        for (size_t k = 1; k < lines.size(); ++k) EXPECT_NE(lines[k].find("E"), std::string::npos) << name;
    }
}

TEST_F(ReportTest, TracedParticleThatDoesNotExistStops) {
    gas(8, 40.0, false);
    exec("trace_atoms 3 9");
    G.PRINT_PERIOD = 1;
    EXPECT_EQ(fatalMessage([] { command(RUN_MD, "run 2"); }), " Error in trace_atoms: particle 9 does not exist");
}

TEST_F(ReportTest, FilesOfVolumes) {
    gas(8, 40.0, true);
    exec("temp 50");
    exec("stress on");
    exec("tstress on");
    G.N_VOLUMES = 3;
    G.VOL_NAME[1] = "grain.dat";
    G.VOL_NAME[2] = "gb";
    G.VOL_NAME[3] = "none";
    G.VOL_COUNT = {0, 4, 3, 0};
    G.VOL_MEMBERS = {0, 1, 2, 3, 4, 5, 6, 7};
    G.PRINT_PERIOD = 2;
    command(RUN_MD, "run 4");
    const std::string stressHeader = header("2|Time|10|Sigm|10|PRESS|9|S_XX|10|S_YY|10|S_ZZ|10|S_XY|10|S_YZ|10|S_ZX");
    const std::string temperatureHeader = header("2|Time|10|TK|12|TK2|11|TK3|11|TK4|11|VX|12|VY|12|VZ|12|U");
    for (const auto& [stressFile, temperatureFile] :
         std::vector<std::pair<std::string, std::string>>{{"grain.dat", "grain2.dat"}, {"gb", "gb2"}, {"none", "none2"}}) {
        const auto stress = linesOf(file(stressFile));
        const auto temperature = linesOf(file(temperatureFile));
        // Rows at the start and after steps 2 and 4.
        ASSERT_EQ(stress.size(), 4u) << stressFile;
        ASSERT_EQ(temperature.size(), 4u) << temperatureFile;
        EXPECT_EQ(stress[0], stressHeader);
        EXPECT_EQ(temperature[0], temperatureHeader);
        for (size_t r = 1; r < 4; ++r) {
            // An empty volume has no stress: its rows say so.
            if (stressFile == "none") {
                EXPECT_EQ(stress[r].rfind("! Time", 0), 0u) << stress[r];
                EXPECT_NE(stress[r].find("not defined: the volume holds no particles"), std::string::npos);
            }
            const auto s = stressFile == "none" ? std::vector<double>(9, 0.0) : numbersOf(stress[r]);
            const auto t = numbersOf(temperature[r]);
            ASSERT_EQ(s.size(), 9u);
            ASSERT_EQ(t.size(), 9u);
            for (double v : s) EXPECT_TRUE(std::isfinite(v)) << stressFile;
            for (double v : t) EXPECT_TRUE(std::isfinite(v)) << temperatureFile;
            EXPECT_EQ(t[8], 0.0);
        }
    }
    // The empty volume reports zeros; a moving one a temperature.
    EXPECT_EQ(numbersOf(linesOf(file("none2"))[3])[1], 0.0);
    EXPECT_GT(numbersOf(linesOf(file("grain2.dat"))[3])[1], 0.0);
    EXPECT_NE(consoleText().find(" --------grain.dat"), std::string::npos);
    EXPECT_NE(consoleText().find("  PR(Mbar)="), std::string::npos);
    EXPECT_NE(consoleText().find("  SZ(Mbar)="), std::string::npos);
    EXPECT_NE(consoleText().find("SXZ(Mbar)="), std::string::npos);
}

// The stresses of a compressed, jittered argon crystal, periodic and as a
// slab open along z, against LAMMPS on the same atoms: STRESS.RES is its
// pressure tensor (to 3e-7 of the largest component: LAMMPS's own eV/A^3
// in bar, 1.6021765e6, lies 8.3e-8 above the exact 1.602176634e6, where a
// factor of 1.60218 Mbar lay 2.1e-6 above), taken for the
// slab over the volume the particles span (LAMMPS's over its box with
// vacuum, rescaled); a volume of every particle reads the same, and a
// sphere of 6 A the sum of its atoms' compute stress/atom over its share of
// the volume, count / N of it.
TEST_F(ReportTest, StressesAndVolumeStressesAsLammps) {
    const double a = 5.0, L = 4 * a;
    const std::vector<lammps::Atom> crystal = lammps::jitteredFcc(4, a, 0.1, 5);
    const std::string& pair = lammps::ARGON_LJ_PAIR;
    const std::string volumes =
        "select all\nget_particles all.v\nselect sphere 10 10 10 6\nget_particles ball.v\nselect all\n";
    for (const bool slab : {false, true}) {
        // The slab: three cells thick, in a LAMMPS box with 20 A of vacuum
        // on each side.
        std::vector<lammps::Atom> atoms, shifted;
        double lo = 1e300, hi = -1e300;
        for (const auto& p : crystal) {
            if (slab && p.z > 2.9 * a) continue;
            atoms.push_back(p);
            shifted.push_back({1, p.x, p.y, p.z + (slab ? 20.0 : 0.0)});
            lo = std::min(lo, p.z), hi = std::max(hi, p.z);
        }
        const double boxZ = slab ? hi - lo + 40.0 : L, span = slab ? L * L * (hi - lo) : L * L * L;
        const lammps::Result peer =
            lammps::run(dir_.path(), {L, L, boxZ}, shifted, {39.948}, "pair_style lj/cut 8.5\npair_coeff 1 1 0.0104 3.405",
                        {.atomVirials = true, .boundary = slab ? "p p f" : "p p p"});
        ASSERT_EQ(peer.atomVirials.size(), atoms.size());
        for (const std::string lists : {"", "rlist 1.2\n"}) {
            SCOPED_TRACE(std::string(slab ? "slab" : "periodic") + (lists.empty() ? "" : ", lists"));
            SET_DEFAULTS();
            ASSERT_EQ(runScript(lammps::engineScript({L, L, slab ? 0.0 : L}, atoms, 39.948, pair, lists + volumes)), 0)
                << file("error.txt");
            // The sums of the last report are left in Mbar.
            const auto& S = G.STRESS_SUM;
            const double scale = lammps::MBAR_PER_BAR * L * L * boxZ / span;
            const double largest = std::max({std::fabs(S[0][0]), std::fabs(S[1][0]), std::fabs(S[2][0])});
            for (size_t c = 0; c < 6; ++c) {
                const double expected = -peer.pressure[c] * scale;
                EXPECT_NEAR(S[c][0], expected, 3e-7 * largest) << c;
                EXPECT_NEAR(S[c][1], S[c][0], 1e-12 * largest) << c;
            }
            const int count = G.VOL_COUNT[2];
            ASSERT_GT(count, 10);
            const std::array<double, 6> ball = membersVirial(peer, 2);
            const double share = span * count / static_cast<double>(atoms.size());
            for (size_t c = 0; c < 6; ++c) {
                const double expected = ball[c] * lammps::MBAR_PER_BAR / share;
                EXPECT_NEAR(S[c][2], expected, 3e-7 * largest) << c;
            }
            // The whole system's row and that of the volume of every
            // particle print alike, Sigm too.
            const auto system = linesOf(file("STRESS.RES")), every = linesOf(file("all.v")), sphere = linesOf(file("ball.v"));
            ASSERT_EQ(system.size(), 3u);
            ASSERT_EQ(every.size(), 3u);
            ASSERT_EQ(sphere.size(), 3u);
            for (size_t r = 1; r < 3; ++r) {
                EXPECT_EQ(every[r], system[r]);
                EXPECT_EQ(sphere[r].substr(0, 28), system[r].substr(0, 28));
            }
            if (slab) EXPECT_NE(consoleText().find("  V(A^3)="), std::string::npos);
        }
    }
}

// A jittered diamond silicon crystal under Stillinger-Weber: STRESS.RES is
// LAMMPS's pressure tensor with the same constants, a volume of every
// particle reads the same, and a sphere of 5 A the sum of its atoms'
// compute stress/atom (a third of each three-body term to each of its
// atoms, half of each pair term to each of its two) over its share of the
// volume, count / N of it.
TEST_F(ReportTest, StillingerWeberVolumeStressesAsLammps) {
    const double a = 5.431, L = 3 * a;
    const double basis[8][3] = {{0, 0, 0},          {0, 0.5, 0.5},       {0.5, 0, 0.5},       {0.5, 0.5, 0},
                                {0.25, 0.25, 0.25}, {0.25, 0.75, 0.75}, {0.75, 0.25, 0.75}, {0.75, 0.75, 0.25}};
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> jitter(-0.1, 0.1);
    std::vector<lammps::Atom> atoms;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (const auto& b : basis)
                    atoms.push_back({1, a * (i + b[0]) + 0.3 + jitter(rng), a * (j + b[1]) + 0.3 + jitter(rng),
                                     a * (k + b[2]) + 0.3 + jitter(rng)});
    testsupport::writeFile(dir_.file("Si.sw"), "Si Si Si 2.1682048957027753 2.0951 1.8 21.0 1.2 -0.3333333333333333 "
                                               "7.049556227 0.6022245584 4.0 0.0 0.0\n");
    const lammps::Result peer = lammps::run(dir_.path(), {L, L, L}, atoms, {28.0855}, "pair_style sw\npair_coeff * * Si.sw Si",
                                            {.atomVirials = true});
    ASSERT_EQ(peer.atomVirials.size(), atoms.size());
    const std::string volumes = "select all\nget_particles all.v\nselect sphere 8 8 8 5\nget_particles ball.v\nselect all\n";
    ASSERT_EQ(runScript(lammps::engineScript({L, L, L}, atoms, 28.0855, "poten 1 1 sw", volumes)), 0) << file("error.txt");
    const auto& S = G.STRESS_SUM;
    const double largest = std::max({std::fabs(S[0][0]), std::fabs(S[1][0]), std::fabs(S[2][0])});
    for (size_t c = 0; c < 6; ++c) {
        EXPECT_NEAR(S[c][0], -peer.pressure[c] * lammps::MBAR_PER_BAR, 1e-6 * largest) << c;
        EXPECT_NEAR(S[c][1], S[c][0], 1e-12 * largest) << c;
    }
    const int count = G.VOL_COUNT[2];
    ASSERT_GT(count, 10);
    const std::array<double, 6> ball = membersVirial(peer, 2);
    const double share = L * L * L * count / static_cast<double>(atoms.size());
    // (Within the millionth of LAMMPS's own unit, and of the one step the
    // run has made since.)
    const double ballLargest = std::max({std::fabs(S[0][2]), std::fabs(S[1][2]), std::fabs(S[2][2])});
    for (size_t c = 0; c < 6; ++c)
        EXPECT_NEAR(S[c][2], ball[c] * lammps::MBAR_PER_BAR / share, 1e-6 * ballLargest) << c;
    // Not the stress of the whole crystal: the sphere's own.
    EXPECT_GT(std::fabs(S[0][2] - S[0][0]), 1e-3 * largest);
    const auto system = linesOf(file("STRESS.RES")), every = linesOf(file("all.v"));
    ASSERT_EQ(every.size(), system.size());
    for (size_t r = 1; r < every.size(); ++r) EXPECT_EQ(every[r], system[r]) << r;
}

// Every report's row of a volume that holds every particle is the row of
// STRESS.RES, whatever the integrator: the first one too.
TEST_F(ReportTest, AVolumeOfEveryParticleReadsAsTheSystemUnderEveryIntegrator) {
    const std::string crystal = runtest::fccArgonScript("5.0", 3, runtest::argonLjScript("8.5"));
    for (const std::string integrator : {"", "integrator beeman\n", "integrator gear\n", "integrator verlet\n"}) {
        for (const std::string lists : {"", "rlist 1.1\n"}) {
            SCOPED_TRACE(integrator + lists);
            SET_DEFAULTS();
            ASSERT_EQ(runScript(crystal + integrator + lists +
                                "select all\nget_particles all.v\nstress on\ntstress on\ntemp 30\ndtime 0.5\nprint 5\nrun 20\n"),
                      0)
                << file("error.txt");
            const auto system = linesOf(file("STRESS.RES")), every = linesOf(file("all.v"));
            ASSERT_GE(every.size(), 5u);
            ASSERT_EQ(system.size(), every.size());
            for (size_t r = 1; r < every.size(); ++r) EXPECT_EQ(every[r], system[r]) << r;
            EXPECT_LT(numbersOf(every[1])[2], -1e-3);  // compressed
        }
    }
}

// A single atomic layer open along z spans no volume: its stress is said to
// be undefined, in STRESS.RES and the volumes' files (a line the column
// readers pass over) and on the console, never printed as zeros, at rest
// and when its vibrations and ripples have given it a thickness of some
// angstroms (which no volume of a layer stands on).
TEST_F(ReportTest, TheStressOfParticlesThatSpanNoVolumeIsSaidToBeUndefined) {
    const std::string layer = "rx 1\namx 1\nux 1\na=5.26\ngroup 2\n1 0 0 0\n1 a/2 a/2 0\ngen 3 3 0\na 0 0\n0 a 0\n0 0 a\n"
                              "box 4 4 0\nmass 39.948\n" + runtest::argonLjScript("8.5") +
                              "select all\nget_particles all.v\nstress on\n";
    const std::string why = "the stress is not defined: the particles span less than 8.5 A across the open direction c, "
                            "the reach of their interactions (a single layer has no volume)";
    const std::pair<const char*, std::string> runs[] = {{"at rest", "dtime 0.001\nprint 1\nrun 1\n"},
                                                        {"vibrating", "temp 40\ndtime 1\nprint 10\nrun 200\n"}};
    for (const auto& [name, run] : runs) {
        SCOPED_TRACE(name);
        SET_DEFAULTS();
        ASSERT_EQ(runScript(layer + run), 0) << file("error.txt");
        for (const std::string result : {"STRESS.RES", "all.v"}) {
            const auto lines = linesOf(file(result));
            ASSERT_GE(lines.size(), 2u) << result;
            for (size_t r = 1; r < lines.size(); ++r) {
                EXPECT_EQ(lines[r].rfind("! Time", 0), 0u) << result << ": " << lines[r];
                EXPECT_NE(lines[r].find(why), std::string::npos) << lines[r];
            }
            EXPECT_TRUE(lammps::resultRows(file(result)).empty()) << result;
        }
        EXPECT_NE(consoleText().find("  " + why), std::string::npos);
    }
    // The layer did ripple out of its plane.
    double lo = 1e300, hi = -1e300;
    for (int i = 1; i <= G.N_PARTICLES; ++i) lo = std::min(lo, POS_Z(i)), hi = std::max(hi, POS_Z(i));
    EXPECT_GT(hi - lo, 1.0);
}

// A box whose volume leaves the doubles is refused, naming the line, before
// a NaN or an infinity reaches a result file.
TEST_F(ReportTest, ABoxBeyondTheNumbersIsRefusedBeforeItsStressIsWritten) {
    const std::string crystal = runtest::fccArgonScript("5.26", 2, runtest::argonLjScript("8.5"));
    for (const std::string mul : {"mul 1e120", "mul 1 1e200 1e200"}) {
        SET_DEFAULTS();
        std::filesystem::remove(dir_.file("STRESS.RES"));
        const std::string script = crystal + "stress on\ntemp 30\ndtime 0.5\n" + mul + "\nrun 2\n";
        EXPECT_EQ(runScript(script), 1) << mul;
        EXPECT_EQ(file("error.txt"), " ERROR in MUL: the box would hold more than 1.8e308 A^3, beyond the largest number" +
                                         engineprocess::placeOf(script, mul) + "\n");
        EXPECT_FALSE(testsupport::fileExists(dir_.file("STRESS.RES"))) << mul;
    }
    // A box made that large some other way stops at the report.
    SET_DEFAULTS();
    EXPECT_EQ(runScript(crystal + "box 1e110 1e110 1e110\nstress on\ndtime 0.5\nrun 1\n"), 1);
    EXPECT_TRUE(std::regex_match(errorText(), std::regex(" Error in RUN: the volume of the system at step [0-9]+ is inf A\\^3, "
                                                         "not a finite number: its stress cannot be reported\n")))
        << file("error.txt");
    const std::string stress = file("STRESS.RES");
    EXPECT_EQ(stress.find("nan"), std::string::npos);
    EXPECT_EQ(stress.find("inf"), std::string::npos);
}

// The embedded-atom kind's volumes have their stress file too.
TEST_F(ReportTest, EmbeddedAtomKindWritesVolumeStress) {
    gas(8, 40.0, false);
    testsupport::writeFile(dir_.file("t.eam"), "pair 1 1 6 1 6\n6 5 4 3 2 1\ndens 1 6 1 6\n6 5 4 3 2 1\n"
                                               "embed 1 6 0 10\n0 -1 -2 -3 -4 -5\n");
    exec("poten 1 1 eam t.eam");
    exec("stress on");
    G.N_VOLUMES = 1;
    G.VOL_NAME[1] = "left";
    G.VOL_COUNT[1] = 2;
    G.VOL_MEMBERS = {0, 1, 2};
    SET_UP_RUN();
    INIT_SOLUTION();
    EXPECT_TRUE(testsupport::fileExists(dir_.file("left")));
    EXPECT_TRUE(testsupport::fileExists(dir_.file("left2")));
}

TEST_F(ReportTest, ChangeSizeScalesOnItsStepsAndReportsStrains) {
    gas(8, 40.0, false);
    exec("change_size 1.01 1 1 5");
    G.PRINT_PERIOD = 1;
    command(RUN_MD, "run 12");
    const auto strains = linesOf(file("STRESSB.RES"));
    EXPECT_EQ(strains[0], header("2|Time|10|da/a|11|db/b|9|dc/c|10|S_XX|10|S_YY|10|S_ZZ|10|PRESS"));
    const auto box = linesOf(file("changebox.RES"));
    EXPECT_EQ(box[0], header("2|Time|11|eps|10|temp|9|press|10|S_XX|10|S_YY|10|S_ZZ|10|U"));
    ASSERT_EQ(strains.size(), 13u);
    ASSERT_EQ(box.size(), 13u);
    // The steps that begin at 6 and 11 scale the box; row k follows step k.
    for (size_t k = 1; k <= 12; ++k) {
        const auto s = numbersOf(strains[k]);
        const auto b = numbersOf(box[k]);
        ASSERT_EQ(s.size(), 7u);
        ASSERT_EQ(b.size(), 8u);
        const int scalings = (k >= 6) + (k >= 11);
        const double growth = std::pow(1.01, scalings);
        EXPECT_DOUBLE_EQ(s[0], static_cast<double>(k));
        EXPECT_NEAR(s[1], growth - 1.0, 1e-6) << k;
        EXPECT_EQ(s[2], 0.0);
        EXPECT_NEAR(b[1], 1.0 / growth, 1e-6) << k;
    }
    EXPECT_NEAR(G.BOX_LX, 40.0 * 1.01 * 1.01, 1e-12);
    EXPECT_NEAR(POS_X(2), (40.0 / 2 + 0.3) * 1.01 * 1.01, 1e-12);
    EXPECT_NE(consoleText().find("  da/a=  0.10000E-01"), std::string::npos);
}

TEST_F(ReportTest, ARunWhoseNumbersAreLostStopsInsteadOfReportingThem) {
    // 108 argon atoms in a periodic box of 15.8 A.
    const std::string crystal = runtest::fccArgonScript("5.26", 2, runtest::argonLjScript("7")) + "dtime 0.5\n";
    const std::pair<std::string, std::string> cases[] = {
        // An exponent whose energy overflows: the first report.
        {"lj_sigma 4 1 1\nlj_n 1e300 1 1\ntemp 30\nrun 2\n",
         " Error in RUN: the energy or temperature at step 1 is not a finite number \\(the run diverged\\)"},
        // Particles of an open box flung beyond any position between two
        // reports: the report after the run's last step.
        {"box 0 0 0\nprint 1000\ntemp 3000\ndtime 1e308\nrun 40\n",
         " Error in RUN: the energy or temperature at step 41 is not a finite number \\(the run diverged\\)"},
        // The same in the periodic box: the wrap of the next step finds them
        // more than a box length away.
        {"print 1000\ntemp 3000\ndtime 1e308\nrun 40\n",
         " Error in RUN: at step 2 a particle is more than a box length outside the periodic box \\(the run "
         "diverged\\)"},
        // A time step 40 times too long: the crystal blows apart within a
        // few steps.
        {"temp 30\ndtime 20\nprint 5\nrun 40\n",
         " Error in RUN: at step [2-9] a particle is more than a box length outside the periodic box \\(the run "
         "diverged\\)"},
        // Energies no system has, from the first report on.
        {"u 1e30 1 1\ntemp 30\nrun 5\n",
         " Error in RUN: the total energy at step 1 is -[0-9]\\.[0-9]{3}e\\+30 eV per particle, beyond any physical "
         "value \\(the run diverged\\)"},
        {"print 1000\ntemp 1e100\ndtime 1e200\nrun 20\n",
         " Error in RUN: the total energy at step 1 is 1\\.[0-9]{3}e\\+96 eV per particle, beyond any physical "
         "value \\(the run diverged\\)"},
    };
    for (const auto& [lines, message] : cases) {
        std::filesystem::remove(dir_.file("zuro.xyz"));
        EXPECT_EQ(runScript(crystal + lines), 1) << lines;
        EXPECT_TRUE(std::regex_match(errorText(), std::regex(message + "\n"))) << lines << file("error.txt");
        EXPECT_FALSE(testsupport::fileExists(dir_.file("zuro.xyz"))) << lines;
    }
}

// A particle flung to no position leaves the energy and the temperature
// finite (its pairs are out of reach): the report stops on it all the same.
TEST_F(ReportTest, AReportStopsOnAPositionThatIsNoNumber) {
    gas(27, 18.0, true);
    exec("temp 60");
    command(RUN_MD, "run 4");
    POS_X(5) = std::nan("");
    G.COMMAND_WORD = "run";
    EXPECT_EQ(fatalMessage([] { REPORT(G.SIM_TIME); }),
              " Error in RUN: the position or velocity of particle 5 at step " + std::to_string(G.ISTEP) +
                  " is not a finite number (the run diverged)");
}
