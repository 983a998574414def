#include <cmath>
#include <string>
#include <vector>

#include "core/layout.h"
#include "dynamics/monte_carlo.h"
#include "engine_fixture.h"
#include "interactions/energy.h"
#include "run_helpers.h"

using namespace zuro;

namespace {

constexpr double BOLTZMANN = 8.61732168e-5;

class MonteCarloTest : public EngineTest {
protected:
    // Argon (eV, A, amu): an fcc crystal of 3^3 cells (108 atoms), the
    // cut-off between the fourth and fifth shell of neighbours.
    void crystal() {
        runtest::argonPotential();
        runtest::exec("rc 7.7 1 1");
        runtest::fccCrystal(3, 5.2);
    }

    // Particles far apart, with a pair potential that reaches none of them.
    void freeParticles(double boxLength = 0.0) {
        runtest::argonPotential();
        runtest::makeParticles({1, 1, 1}, {{0, 0, 0}, {20, 0, 0}, {0, 20, 0}});
        G.BOX_LX = G.BOX_LY = G.BOX_LZ = boxLength;
    }

    // Lines of the console that are the progress line's fixed field.
    size_t progressLines() const {
        size_t n = 0;
        for (const std::string& l : runtest::linesOf(consoleText())) {
            double v;
            if (l.size() == 16 && l.find('.') == 9 && parseFortranReal(l, v)) ++n;
        }
        return n;
    }
};

}  // namespace

TEST_F(MonteCarloTest, CrystalSamplesItsTemperature) {
    crystal();
    const double T = 10.0, kT = BOLTZMANN * T;
    const int n = G.N_PARTICLES;
    const double lattice = runtest::fccLatticeEnergy(5.2, 0.0104, 3.405, 7.7);
    runtest::exec("clamp temp 10 1");
    runtest::exec("run_mc 600");  // equilibration; the step width adapts
    runtest::exec("run_mc 1200");
    // Harmonic crystal: kT/2 of potential energy per degree of freedom,
    // the free translation of the whole crystal excepted.
    const double mean = G.MC_SUM_U / G.MC_ATTEMPTS;
    const double excess = 1.5 * kT * (n - 1) / n;
    EXPECT_NEAR((mean - lattice) / excess, 1.0, 0.1);
    const double sd = std::sqrt(G.MC_SUM_U2 / G.MC_ATTEMPTS - mean * mean);
    EXPECT_NEAR(sd / (std::sqrt(1.5 * (n - 1)) * kT / n), 1.0, 0.3);
    // The running energy agrees with a fresh sum.
    EXPECT_NEAR(G.MC_ENERGY, n * EPOT(), 1e-10);
    EXPECT_EQ(consoleText().find("Accumulated energy"), std::string::npos);

    // The step width has settled near half of the moves accepted.
    CLEARCOUNTERS();
    for (int s = 0; s < 20; ++s) NVTLOOP(G.MC_ENERGY, n);
    const double ratio = static_cast<double>(G.MC_ACCEPTED) / G.MC_ATTEMPTS;
    EXPECT_GT(ratio, 0.35);
    EXPECT_LT(ratio, 0.65);
}

// The energies the chain reports are in eV whatever the energy unit: the
// chain of the crystal in units of 4 eV (the same chain, every energy a
// quarter as large in the engine's unit) prints the lines of the chain in
// eV, and its mean lies kT/2 per degree of freedom above the lattice energy
// (eV).
TEST_F(MonteCarloTest, EnergiesAreReportedInEvWhateverTheEnergyUnit) {
    std::vector<std::string> reports;
    for (const char* unit : {"ux 1", "ux 4"}) {
        SCOPED_TRACE(unit);
        SET_DEFAULTS();
        console_.str("");
        crystal();
        runtest::exec(unit);
        runtest::exec("clamp temp 10 1");
        runtest::exec("run_mc 600");  // equilibration; the step width adapts
        runtest::exec("run_mc 400");
        std::string lines;
        for (const std::string& l : runtest::linesOf(consoleText()))
            if (l.find("energy") != std::string::npos || l.find("Uatom   =") != std::string::npos ||
                (l.size() == 16 && l.find('.') == 9))
                lines += l + "\n";
        reports.push_back(lines);
    }
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_GT(reports[0].size(), 1000u);  // starts, 100 progress lines, means and spreads
    const std::string text = consoleText();
    const size_t at = text.rfind("    <Uatom>   =");
    ASSERT_NE(at, std::string::npos);
    const double mean = std::stod(text.substr(at + 15, 12));
    const double lattice = runtest::fccLatticeEnergy(5.2, 0.0104, 3.405, 7.7);
    EXPECT_NEAR((mean - lattice) / (1.5 * BOLTZMANN * 10.0), 1.0, 0.25);
}

TEST_F(MonteCarloTest, StepWidthGrowsOrShrinksEveryFortySweeps) {
    // Free particles at a positive temperature: every move is accepted.
    freeParticles();
    runtest::exec("clamp temp 300 1");
    const double start = G.MC_STEP_MAX;
    EXPECT_EQ(start, static_cast<double>(0.01f));
    runtest::exec("run_mc 39");
    EXPECT_EQ(G.MC_STEP_MAX, start);
    runtest::exec("run_mc 40");
    const double grow = 1.0 + static_cast<double>(0.2f);
    EXPECT_DOUBLE_EQ(G.MC_STEP_MAX, start * grow);
    // A later run_mc starts from the adapted width.
    runtest::exec("run_mc 40");
    EXPECT_DOUBLE_EQ(G.MC_STEP_MAX, start * grow * grow);

    // A crystal at its minimum, far colder than the energy of its smallest
    // move: no move is accepted, and the width shrinks.
    SET_DEFAULTS();
    crystal();
    runtest::exec("clamp temp 1e-6 1");
    const std::vector<double> before = G.POSITIONS;
    runtest::exec("run_mc 40");
    EXPECT_EQ(G.MC_ATTEMPTS, 40 * G.N_PARTICLES);
    EXPECT_DOUBLE_EQ(G.MC_STEP_MAX, start * (1.0 - static_cast<double>(0.2f)));
    EXPECT_EQ(G.POSITIONS, before);
}

// "temp" draws velocities only: a chain without the clamp's temperature
// would run at 0 K, so it is refused with the command that sets it.
TEST_F(MonteCarloTest, WithoutTheClampTemperatureTheRunIsRefused) {
    for (const char* clamp : {"", "clamp temp 0 1"}) {
        SET_DEFAULTS();
        freeParticles();
        runtest::exec("temp 40");
        if (*clamp != '\0') runtest::exec(clamp);
        EXPECT_EQ(fatalMessage([] { runtest::exec("run_mc 10"); }),
                  " Error in run_mc: no temperature for the Monte Carlo run: give it with clamp temp T tau "
                  "(temp only draws velocities)")
            << clamp;
    }
    // A clamp switched off keeps its temperature for the chain.
    SET_DEFAULTS();
    freeParticles();
    runtest::exec("clamp temp 40 1");
    runtest::exec("clamp temp off");
    runtest::exec("run_mc 10");
    EXPECT_NE(consoleText().find("  Averages at T=    0.400E+02"), std::string::npos);
}

// The chain keeps the volume: a barostat set for the runs does not act in
// it, and the console says so (the clamp still acts in a later run).
TEST_F(MonteCarloTest, ABarostatThatTheChainIgnoresIsNamed) {
    const auto warning = [](const std::string& what) {
        return " WARNING in run_mc: " + what + " does not act: the Monte Carlo chain keeps the volume of the box\n";
    };
    const std::string clamp = "the pressure clamp (clamp press, clamp pressb)";
    struct Case {
        std::vector<std::string> lines;
        std::string said;  // "" for no warning
    };
    const Case cases[] = {{{"clamp pressb 1 100"}, clamp},
                          {{"clamp press 1"}, clamp},
                          {{"clamp pressb 1 100", "clamp press off"}, ""},
                          {{"press 0.01"}, "the target pressure of press"},
                          {{"press 0 0 0.01"}, "the target pressure of press"},
                          {{"press 0"}, ""},
                          {{"integrator npt"}, "integrator npt"},
                          {{"integrator nph", "clamp pressb 1 100"}, clamp},
                          {{"integrator nph"}, "integrator nph"},
                          {{}, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.empty() ? "" : c.lines.back());
        SET_DEFAULTS();
        console_.str("");
        freeParticles(100.0);
        runtest::exec("clamp temp 40 1");
        for (const std::string& line : c.lines) runtest::exec(line);
        const double box = G.BOX_LX;
        runtest::exec("run_mc 10");
        const std::string console = consoleText();
        EXPECT_EQ(console.find(" WARNING in run_mc") != std::string::npos, !c.said.empty()) << console;
        if (!c.said.empty()) {
            EXPECT_NE(console.find(warning(c.said)), std::string::npos) << console;
        }
        EXPECT_EQ(G.BOX_LX, box);
    }
}

// The virial pressure (Mbar) of the argon crystal's configuration as it
// stands, summed here over the pairs with minimum images: (N kT + W/3) / V.
double argonVirialPressure(double T, double rc) {
    const int n = G.N_PARTICLES;
    const double L = G.BOX_LX, eps = 0.0104, sigma = 3.405;
    double w = 0.0;
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            double d[3] = {POS_X(j) - POS_X(i), POS_Y(j) - POS_Y(i), POS_Z(j) - POS_Z(i)};
            for (double& x : d) x -= L * std::round(x / L);
            const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (r2 > rc * rc) continue;
            const double s6 = std::pow(sigma * sigma / r2, 3);
            w += 24.0 * eps * (2.0 * s6 * s6 - s6);
        }
    return (n * BOLTZMANN * T + w / 3.0) / (L * L * L) * EV_PER_A3_IN_MBAR;
}

// The chain reports the mean of the virial pressure over the states it
// visits, which is that of the same configurations summed afresh; the
// running virial follows the accepted moves exactly, and the chain and its
// pressure do not depend on the energy unit.
TEST_F(MonteCarloTest, MeanPressureIsTheVirialPressureOfTheChainsStates) {
    crystal();
    const double T = 40.0;
    runtest::exec("clamp temp 40 1");
    runtest::exec("run_mc 0");
    const double start = argonVirialPressure(T, 7.7);
    EXPECT_NE(consoleText().find("\n    <P>(Mbar) =" + fmtE(12, 3, start) + "\n"), std::string::npos) << consoleText();
    EXPECT_NE(consoleText().find("\n  var P(Mbar) =   0.000E+00\n"), std::string::npos);

    runtest::exec("run_mc 200");
    const double chainMean = G.MC_SUM_P / G.MC_ATTEMPTS;
    EXPECT_NE(consoleText().find("\n    <P>(Mbar) =" + fmtE(12, 3, chainMean) + "\n"), std::string::npos);
    EXPECT_NE(consoleText().find("\n  var P(Mbar) =" +
                                 fmtE(12, 3, std::sqrt(G.MC_SUM_P2 / G.MC_ATTEMPTS - chainMean * chainMean)) + "\n"),
              std::string::npos);
    // The last state's pressure from the running virial against a fresh sum.
    const double last = argonVirialPressure(T, 7.7);
    const double chainLast = (G.N_PARTICLES * BOLTZMANN * T + G.MC_VIRIAL / 3.0) / std::pow(G.BOX_LX, 3) * EV_PER_A3_IN_MBAR;
    EXPECT_NEAR(chainLast, last, 1e-9 * std::fabs(last));

    // Sweep by sweep, the pressure of each state summed afresh: its mean and
    // spread are those the chain keeps over every trial move.
    CLEARCOUNTERS();
    double sum = 0.0, sum2 = 0.0;
    const int sweeps = 200;
    for (int s = 0; s < sweeps; ++s) {
        NVTLOOP(G.MC_ENERGY, G.N_PARTICLES);
        const double p = argonVirialPressure(T, 7.7);
        sum += p;
        sum2 += p * p;
    }
    const double sweepMean = sum / sweeps, sweepSpread = std::sqrt(sum2 / sweeps - sweepMean * sweepMean);
    const double mean = G.MC_SUM_P / G.MC_ATTEMPTS;
    const double spread = std::sqrt(G.MC_SUM_P2 / G.MC_ATTEMPTS - mean * mean);
    EXPECT_NEAR(mean, sweepMean, 0.2 * sweepSpread);
    EXPECT_NEAR(spread / sweepSpread, 1.0, 0.2);

    // The same chain in an energy unit of 2 eV: the same states, the same
    // pressure in Mbar.
    const std::vector<double> positions = G.POSITIONS;
    const double sumP = G.MC_SUM_P;
    SET_DEFAULTS();
    crystal();
    runtest::exec("ux 2");
    runtest::exec("clamp temp 40 1");
    runtest::exec("run_mc 200");
    CLEARCOUNTERS();
    for (int s = 0; s < sweeps; ++s) NVTLOOP(G.MC_ENERGY, G.N_PARTICLES);
    EXPECT_EQ(G.POSITIONS, positions);
    EXPECT_NEAR(G.MC_SUM_P, sumP, 1e-9 * std::fabs(sumP));
}

TEST_F(MonteCarloTest, MetropolisTest) {
    bool accept = false;
    TESTCHANGE(-1.0, accept);
    EXPECT_TRUE(accept);
    TESTCHANGE(60.0, accept);
    EXPECT_FALSE(accept);
    TESTCHANGE(std::nan(""), accept);
    EXPECT_FALSE(accept);
    // In between, a move is accepted with the probability exp(-x).
    int accepted = 0;
    for (int k = 0; k < 20000; ++k) {
        TESTCHANGE(std::log(4.0), accept);
        accepted += accept ? 1 : 0;
    }
    EXPECT_NEAR(accepted / 20000.0, 0.25, 0.01);
}

TEST_F(MonteCarloTest, ReportOnTheConsole) {
    freeParticles();
    G.VEL_X[1] = 0.5;
    runtest::exec("clamp temp 300 1");
    runtest::exec("run_mc 9");
    EXPECT_EQ(progressLines(), 0u);
    const std::string text = consoleText();
    for (const std::string line : {" *** The NVT Monte Carlo ****", "Initial Temp_constature =    0.300E+03",
                                   "Initial energy      =    0.000E+00", "   Start of the Markov chain",
                                   "         Uatom", "   End of the Markov chain", "  Averages at T=    0.300E+03",
                                   "    <Uatom>   =   0.000E+00", "   Fluctuations", "  var Uatom   =   0.000E+00"}) {
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
    }
    runtest::exec("run_mc 10");
    EXPECT_EQ(progressLines(), 1u);
    // Velocities and the clock are the chain's to leave alone.
    EXPECT_EQ(G.VEL_X[1], 0.5);
    EXPECT_EQ(G.ISTEP, 1);
    EXPECT_EQ(G.SIM_TIME, 0.0);
}

TEST_F(MonteCarloTest, NoSweepsAverageTheStartingState) {
    crystal();
    runtest::exec("clamp temp 10 1");
    runtest::exec("run_mc 0");
    const std::string text = consoleText();
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_NE(text.find("    <Uatom>   =" + fmtE(12, 3, EPOT())), std::string::npos);
    EXPECT_NE(text.find("  var Uatom   =   0.000E+00"), std::string::npos);
}

TEST_F(MonteCarloTest, OnlyPeriodicBoxesFoldTheParticlesBack) {
    freeParticles(50.0);
    POS_X(2) = 50.5;  // outside the periodic box
    runtest::exec("clamp temp 300 1");
    runtest::exec("run_mc 1");
    EXPECT_LT(POS_X(2), 1.0);
    EXPECT_GE(POS_X(2), 0.0);

    SET_DEFAULTS();
    freeParticles();
    POS_X(2) = 50.5;
    runtest::exec("clamp temp 300 1");
    runtest::exec("run_mc 1");
    EXPECT_NEAR(POS_X(2), 50.5, 0.05);
}

TEST_F(MonteCarloTest, EnergiesThatAreNoPairSumsAreRefused) {
    freeParticles(50.0);
    G.EWALD_ON = true;
    EXPECT_EQ(fatalMessage([] { runtest::exec("run_mc 10"); }),
              " run_mc: Monte Carlo needs pair potentials (no many-body, embedded-atom, external or Ewald energy)");
    SET_DEFAULTS();
    freeParticles();
    G.POTENTIAL_KIND = KIND_TERSOFF;
    EXPECT_NE(fatalMessage([] { runtest::exec("run_mc 10"); }).find("run_mc: Monte Carlo needs pair potentials"),
              std::string::npos);
}

TEST_F(MonteCarloTest, ParticleEnergyIsItsShareOfThePairSum) {
    crystal();
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        POS_X(i) += 0.05 * std::sin(1.7 * i);
        POS_Z(i) += 0.05 * std::cos(0.3 * i);
    }
    runtest::exec("clamp temp 10 1");
    runtest::exec("run_mc 0");  // sets up the periodic cell
    double sum = 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) sum += EPOT_I(i);
    EXPECT_NEAR(0.5 * sum, G.N_PARTICLES * EPOT(), 1e-12);
    // Moving one particle changes the total by its own change.
    const double e0 = G.N_PARTICLES * EPOT(), u0 = EPOT_I(7);
    POS_Y(7) += 0.1;
    EXPECT_NEAR(G.N_PARTICLES * EPOT() - e0, EPOT_I(7) - u0, 1e-13);
}
