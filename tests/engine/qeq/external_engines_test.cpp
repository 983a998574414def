// The external quantum force engines against stand-in batch files that
// record the input the engine wrote and leave result files in the layouts
// the engine reads; and a run whose forces come from such a stand-in.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "dynamics/run_helpers.h"
#include "engine_fixture.h"
#include "support/abinit_output.h"
#include "interactions/box_geometry.h"
#include "interactions/force_routines.h"
#include "qeq/force_entries.h"

using namespace zuro;

namespace {

// Result files as the workbench's batch files cut them out of the outside
// programs' output.
const std::string PRESS =
    "-Cartesian components of stress tensor (GPa)         [Pressure= -3.6323E-01 GPa]\n"
    "- sigma(1 1)=  3.63225346E-01  sigma(3 2)= -1.50000000E-02\n"
    "- sigma(2 2)=  3.63225346E-01  sigma(3 1)=  0.00000000E+00\n"
    "- sigma(3 3)= -3.63225346E+01  sigma(2 1)=  2.25000000E+00\n";
const std::string GAUSSIAN_FORCES =
    " Center     Atomic                   Forces (Hartrees/Bohr)\n"
    " Number     Number              X              Y              Z\n"
    " -------------------------------------------------------------------\n"
    "      1       40           1.000000000    0.000000000    0.024812543\n"
    "      2        8           0.000000000    0.011470025   -0.012406272\n";

class ExternalEngines : public EngineTest {
protected:
    // A batch file that keeps a copy of the program's input and writes the
    // given result files, counting its runs in "runs.txt".
    void standIn(const std::string& batch, const std::string& input,
                 const std::vector<std::pair<std::string, std::string>>& results) {
        std::string text = "#!/bin/sh\necho run >> runs.txt\ncp " + input + " seen_input.txt\n";
        for (const auto& [name, content] : results) {
            testsupport::writeFile(dir_.file(name + ".stand-in"), content);
            text += "cp " + name + ".stand-in " + name + "\n";
        }
        testsupport::writeFile(dir_.file(batch), text);
    }
    // Two particles, lengths in units of 0.5 Å and energies of 2 eV, in a
    // periodic box of 10 units.
    void twoParticles() {
        runtest::makeParticles({1, 2}, {{1.0, 2.0, 3.0}, {12.0, -1.0, 4.5}});
        runtest::setUnits(0.5, 1.0, 2.0);
        G.BOX_LX = G.BOX_LY = G.BOX_LZ = 10.0;
        SET_PERIODIC_FLAGS();
        CELL_INVERSE();
    }
};

}  // namespace

TEST_F(ExternalEngines, AbinitInputResultsAndStress) {
    twoParticles();
    testsupport::writeFile(dir_.file("Abinit.in_Template"), "ecut 20\n");
    standIn("r_Abinit.bat", "Abinit.in",
            {{"energy.txt", "-2.41322089409797E+02\n"},
             {"forces.txt", " 0.01234567890123    -0.00034567890123     0.5\n-0.25, 0.125, 1e-3\n"},
             {"press.txt", PRESS}});
    double e = 0.0;
    ABINITFORCEPOTEN(0, e);
    // Wrapped into the box, in Å.
    EXPECT_EQ(file("seen_input.txt"),
              "ecut 20\n"
              " acell 3*1.0 angstrom\n"
              " rprim\n"
              "    5.00000000000000       0.000000000000000E+000  0.000000000000000E+000\n"
              "   0.000000000000000E+000   5.00000000000000       0.000000000000000E+000\n"
              "   0.000000000000000E+000  0.000000000000000E+000   5.00000000000000     \n"
              " xcart\n"
              "   0.500000000000000        1.00000000000000        1.50000000000000     \n"
              "    1.00000000000000        4.50000000000000        2.25000000000000     \n"
              " angstrom\n");
    EXPECT_DOUBLE_EQ(e, -241.322089409797 / 2.0);
    EXPECT_DOUBLE_EQ(G.FORCE_X[1], 0.01234567890123 * 0.5 / 2.0);
    EXPECT_DOUBLE_EQ(G.FORCE_Z[1], 0.5 * 0.5 / 2.0);
    EXPECT_DOUBLE_EQ(G.FORCE_X[2], -0.25 * 0.5 / 2.0);
    EXPECT_DOUBLE_EQ(G.FORCE_Z[2], 1e-3 * 0.5 / 2.0);
    // Stress in GPa times the volume (125 Å^3) in eV/Å^3, per energy unit;
    // every component negated, as the force entry negates them back.
    const double k = 0.006241799797862768 * 125.0 / 2.0;
    const auto& S = G.STRESS_SUM;
    EXPECT_DOUBLE_EQ(S[0][0], -0.363225346 * k);
    EXPECT_DOUBLE_EQ(S[1][0], -0.363225346 * k);
    EXPECT_DOUBLE_EQ(S[2][0], 36.3225346 * k);
    EXPECT_DOUBLE_EQ(S[3][0], -2.25 * k);
    EXPECT_DOUBLE_EQ(S[4][0], 0.015 * k);
    EXPECT_DOUBLE_EQ(S[5][0], 0.0);
    EXPECT_EQ(file("runs.txt"), "run\n");
}

// After the first step the previous wave functions start the next call.
TEST_F(ExternalEngines, AbinitWaveFunctionRestart) {
    twoParticles();
    testsupport::writeFile(dir_.file("Abinit.in_Template"), "ecut 20\n");
    standIn("r_Abinit.bat", "Abinit.in",
            {{"energy.txt", "1\n"}, {"forces.txt", "0 0 0\n0 0 0\n"}, {"press.txt", PRESS}});
    testsupport::writeFile(dir_.file("Abinit_o_WFK"), "new");
    testsupport::writeFile(dir_.file("Abinit_i_WFK"), "old");
    double e = 0.0;
    ABINITFORCEPOTEN(0, e);
    EXPECT_EQ(file("Abinit_i_WFK"), "old");
    EXPECT_EQ(file("seen_input.txt").find("irdwfk"), std::string::npos);
    G.FRESH_START = false;
    ABINITFORCEPOTEN(0, e);
    EXPECT_EQ(file("Abinit_i_WFK"), "new");
    EXPECT_FALSE(testsupport::fileExists(dir_.file("Abinit_o_WFK")));
    EXPECT_EQ(file("seen_input.txt").substr(0, 41), "ecut 20\n  irdwfk 1\n acell 3*1.0 angstrom\n");
}

TEST_F(ExternalEngines, SiestaInputAndForces) {
    twoParticles();
    testsupport::writeFile(dir_.file("fdf_stdin_Template"), "SystemLabel ZrSiO4\n");
    standIn("r_Siesta.bat", "fdf_stdin",
            {{"energy.txt", "-512.5 extra\n"}, {"ZrSiO4.FA", "2\n 1 0.1 0.2 0.3\n 2 -0.1 -0.2 -0.3\n"}});
    double e = 0.0;
    SIESTAFORCEPOTEN(0, e);
    EXPECT_EQ(file("seen_input.txt"),
              "SystemLabel ZrSiO4\n"
              " AtomicCoordinatesFormat  Ang\n"
              " %block AtomicCoordinatesAndAtomicSpecies\n"
              "    0.5000000000E+00    0.1000000000E+01    0.1500000000E+01    1\n"
              "    0.1000000000E+01    0.4500000000E+01    0.2250000000E+01    2\n"
              " %endblock AtomicCoordinatesAndAtomicSpecies\n");
    EXPECT_DOUBLE_EQ(e, -256.25);
    EXPECT_DOUBLE_EQ(G.FORCE_Y[1], 0.2 * 0.25);
    EXPECT_DOUBLE_EQ(G.FORCE_Z[2], -0.3 * 0.25);
}

TEST_F(ExternalEngines, GaussianInputAndUnits) {
    runtest::makeParticles({1, 2}, {{-1.0, 2.0, 3.0}, {0.0, 0.0, 1.25}});
    runtest::setUnits(1.0, 1.0, 1.0);
    testsupport::writeFile(dir_.file("g98_Template.gjf"), "#N PM3 force\n\ntitle\n\n0 1\n");
    testsupport::writeFile(dir_.file("g98_Names.gjf"), "Zr more items\nO\n");
    standIn("r_Gaussian.bat", "g98.gjf", {{"energy.txt", "-0.5\n"}, {"forces.txt", GAUSSIAN_FORCES}});
    double e = 0.0;
    GAUSSIANFORCEPOTEN(0, e);
    // Not wrapped into a cell; two blank lines end the geometry.
    EXPECT_EQ(file("seen_input.txt"),
              "#N PM3 force\n\ntitle\n\n0 1\n"
              "Zr   -0.1000000000E+01    0.2000000000E+01    0.3000000000E+01\n"
              "O     0.0000000000E+00    0.0000000000E+00    0.1250000000E+01\n"
              "\n\n");
    EXPECT_EQ(static_cast<double>(27.2116f), 27.211599349975586);
    EXPECT_DOUBLE_EQ(e, -0.5 * 27.211599349975586);
    // One hartree per bohr in eV/Å.
    EXPECT_NEAR(G.FORCE_X[1], 51.42246653317746, 1e-12);
    EXPECT_NEAR(G.FORCE_Y[2], 0.011470025 * 51.42246653317746, 1e-12);
}

TEST_F(ExternalEngines, Failures) {
    twoParticles();
    using Routine = void (*)(int, double&);
    struct Case {
        Routine routine;
        const char* templateName;
        const char* batch;
        const char* volumeMessage;
    };
    const Case cases[] = {
        {ABINITFORCEPOTEN, "Abinit.in_Template", "r_Abinit.bat", " Abinit only for (n_vol=0)"},
        {SIESTAFORCEPOTEN, "fdf_stdin_Template", "r_Siesta.bat", " Siesta only for (n_vol=0)"},
        {GAUSSIANFORCEPOTEN, "g98_Template.gjf", "r_Gaussian.bat", " Gaussian only for (n_vol=0)"},
    };
    testsupport::writeFile(dir_.file("g98_Names.gjf"), "Zr\nO\n");
    for (const Case& c : cases) {
        double e = 0.0;
        EXPECT_EQ(fatalMessage([&] { c.routine(2, e); }), c.volumeMessage);
        // Without its template the previous input would be appended to.
        EXPECT_EQ(fatalMessage([&] { c.routine(0, e); }), std::string(" Can't open file: ") + c.templateName);
        testsupport::writeFile(dir_.file(c.templateName), "template\n");
        EXPECT_EQ(fatalMessage([&] { c.routine(0, e); }), std::string(" RunQQ( ") + c.batch + " )");
        // A batch file that leaves no results.
        testsupport::writeFile(dir_.file(c.batch), "#!/bin/sh\nrm -f energy.txt forces.txt\n");
        EXPECT_EQ(fatalMessage([&] { c.routine(0, e); }), " Can't open file: energy.txt");
    }
    // Results cut short.
    testsupport::writeFile(
        dir_.file("r_Abinit.bat"),
        "#!/bin/sh\necho 1.5 > energy.txt\necho '1 2 3' > forces.txt\nhead -2 press.in > press.txt\n");
    testsupport::writeFile(dir_.file("press.in"), PRESS);
    double e = 0.0;
    EXPECT_EQ(fatalMessage([&] { ABINITFORCEPOTEN(0, e); }), " Error reading file: forces.txt");
    testsupport::writeFile(
        dir_.file("r_Abinit.bat"),
        "#!/bin/sh\necho 1.5 > energy.txt\nprintf '1 2 3\\n4 5 6\\n' > forces.txt\nhead -2 press.in > press.txt\n");
    EXPECT_EQ(fatalMessage([&] { ABINITFORCEPOTEN(0, e); }), " Error reading file: press.txt");
    testsupport::writeFile(dir_.file("r_Abinit.bat"), "#!/bin/sh\n: > energy.txt\n");
    EXPECT_EQ(fatalMessage([&] { ABINITFORCEPOTEN(0, e); }), " Error reading file: energy.txt");
}

// A run whose forces come from an outside program: a stand-in that reads
// the geometry the engine wrote and answers with a harmonic bond. Velocity
// Verlet keeps the total energy.
TEST_F(ExternalEngines, RunWithForcesFromOutside) {
    testsupport::writeFile(dir_.file("Abinit.in_Template"), "ecut 20\n");
    testsupport::writeFile(dir_.file("r_Abinit.bat"),
                           "#!/bin/sh\n"
                           "echo run >> runs.txt\n"
                           "awk 'BEGIN { k = 5.0; d0 = 1.2 }\n"
                           "     /xcart/ { on = 1; n = 0; next }\n"
                           "     on && NF == 3 { n++; x[n] = $1; y[n] = $2; z[n] = $3 }\n"
                           "     END { dx = x[2] - x[1]; dy = y[2] - y[1]; dz = z[2] - z[1]\n"
                           "           d = sqrt(dx * dx + dy * dy + dz * dz); f = -k * (d - d0) / d\n"
                           "           printf \"%.15e\\n\", 0.5 * k * (d - d0) ^ 2 > \"energy.txt\"\n"
                           "           printf \"%.15e %.15e %.15e\\n\", -f * dx, -f * dy, -f * dz > \"forces.txt\"\n"
                           "           printf \"%.15e %.15e %.15e\\n\", f * dx, f * dy, f * dz >> \"forces.txt\"\n"
                           "           printf \"\\n\\n\\n\\n\" > \"press.txt\" }' Abinit.in\n");
    const std::string script =
        "rx 1\namx 1\nux 1\ngroup 2\n1 0 0 0\n1 1.5 0.2 0\nmass 10\npoten 1 1 abinit\n"
        "dtime 0.05\nprint 3\nrun 30\nfinish\n";
    ASSERT_EQ(runScript(script), 0) << file("error.txt");
    const std::vector<double> total = paramColumn(1);
    ASSERT_GE(total.size(), 8u);
    // Velocity Verlet's energy error for omega dt = 0.05 is about (omega dt)^2 / 4.
    for (double e : total) EXPECT_NEAR(e, total[0], 1e-3 * total[0]);
    EXPECT_NEAR(total[0], 0.5 * 5.0 * (std::sqrt(1.5 * 1.5 + 0.04) - 1.2) * (std::sqrt(1.5 * 1.5 + 0.04) - 1.2) / 2,
                1e-6);
    // The bond has swung through its minimum.
    EXPECT_LT(std::hypot(POS_X(2) - POS_X(1), POS_Y(2) - POS_Y(1)), 1.5);
    const std::string runs = file("runs.txt");
    EXPECT_GE(std::count(runs.begin(), runs.end(), '\n'), 30);
}

// The engine drives the Abinit of the distribution: two silicon atoms of an
// fcc cell (a = 5.43 Å), moved for two steps, the last force evaluation
// starting from the wave functions of the one before. Energy, forces and
// stress are those of Abinit run directly on the same geometry, given the
// usual way (cell by acell and rprim, positions as reduced coordinates).
TEST_F(ExternalEngines, DistributionAbinitGivesWhatItGivesDirectly) {
    ASSERT_TRUE(testsupport::fileExists(abinitref::PROGRAM)) << "scripts/setup.sh installs abinit and abinit-data";
    testsupport::writeFile(dir_.file("Abinit.in_Template"), abinitref::SILICON_TEMPLATE);
    testsupport::writeFile(dir_.file("Abinit.files"),
                           "Abinit.in\nAbinit.out\nAbinit_i\nAbinit_o\nAbinit_x\n" + abinitref::SILICON + "\n");
    const std::string tgx = std::string("'") + TGX_BINARY + "'";
    testsupport::writeFile(dir_.file("r_Abinit.bat"),
                           "#!/bin/sh\nrm -f Abinit.out\n" + abinitref::PROGRAM + " < Abinit.files > log\n" + tgx +
                               " Abinit.out total_energy_eV 1 22 80 > energy.txt\n" + tgx +
                               " Abinit.out 'cartesian forces (eV/Angstrom) at end:' -2 6 80 > forces.txt\n" + tgx +
                               " Abinit.out 'Cartesian components of stress tensor (GPa)' 4 > press.txt\n");
    ASSERT_EQ(runScript("rx 1\namx 1\nux 1\ngroup 2\n1 0 0 0\n1 1.4 1.3 1.35\n"
                        "vec_a 0 2.715 2.715\nvec_b 2.715 0 2.715\nvec_c 2.715 2.715 0\nbox 1 1 1\n"
                        "select all\nmass 28.0855\npoten 1 1 abinit\ndtime 0.1\nprint 1\nrun 2\nfinish\n"),
              0)
        << file("error.txt") << consoleText();
    EXPECT_NE(file("Abinit.in").find("  irdwfk 1\n"), std::string::npos);

    // The final positions as reduced coordinates (the box is one cell).
    std::ostringstream direct;
    direct << abinitref::SILICON_TEMPLATE << "acell 3*5.43 angstrom\nrprim 0 0.5 0.5  0.5 0 0.5  0.5 0.5 0\nxred\n";
    direct.precision(17);
    for (int i = 1; i <= 2; ++i) {
        const double r[3] = {POS_X(i), POS_Y(i), POS_Z(i)};
        for (size_t k = 0; k < 3; ++k)
            direct << ' ' << G.CELL_INV[3 * k] * r[0] + G.CELL_INV[3 * k + 1] * r[1] + G.CELL_INV[3 * k + 2] * r[2];
        direct << '\n';
    }
    std::filesystem::create_directory(dir_.file("direct"));
    const abinitref::Results ref = abinitref::run(dir_.file("direct"), direct.str(), 2);
    ASSERT_TRUE(ref.complete) << file("direct/direct.log");

    EXPECT_NEAR(G.FORCE_ENERGY, ref.energy, 1e-7);
    for (int i = 1; i <= 2; ++i) {
        const size_t k = static_cast<size_t>(i);
        const auto& f = ref.forces[k - 1];
        EXPECT_NEAR(G.FORCE_X[k], f[0], 1e-6) << i;
        EXPECT_NEAR(G.FORCE_Y[k], f[1], 1e-6) << i;
        EXPECT_NEAR(G.FORCE_Z[k], f[2], 1e-6) << i;
    }
    EXPECT_GT(std::fabs(ref.forces[0][0]), 0.1);
    // The stress sums: sigma times the volume, in eV.
    const double volume = 5.43 * 5.43 * 5.43 / 4;
    for (size_t c = 0; c < 6; ++c)
        EXPECT_NEAR(G.STRESS_SUM[c][0], ref.stress[c] * 0.006241799797862768 * volume, 1e-6) << c;
}
