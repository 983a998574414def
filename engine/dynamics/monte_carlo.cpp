#include "dynamics/monte_carlo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/step_limit.h"
#include "dynamics/beeman.h"
#include "dynamics/held_particles.h"
#include "dynamics/run.h"
#include "dynamics/velocities.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/neighbour_list.h"
#include "interactions/pair_model.h"

namespace zuro {

namespace {

// Sweeps between two adaptations of the step width.
constexpr int ADAPT_PERIOD = 40;
constexpr int PROGRESS_PERIOD = 10;

std::string energyField(double v) { return fmtE(12, 3, v); }

// An energy of the chain (internal units) as the console gives it, in eV.
double inEv(double v) { return v * G.ENERGY_UNIT; }

// A text line without a number starts with one blank.
void textLine(const std::string& text) { CONSOLE_LINE(" " + text); }

// Fixed particles keep their place: the trial moves go to the others, one
// move per such particle and sweep. Empty when no particle is fixed (every
// one of the n may move).
std::vector<int> movableParticles(int n) {
    std::vector<int> movable;
    if (G.FIX_ATOMS_ON == 0) return movable;
    for (int i = 1; i <= n; ++i)
        if (!IS_FIXED(static_cast<size_t>(i))) movable.push_back(i);
    return movable;
}

int movesPerSweep(int n) { return G.FIX_ATOMS_ON == 0 ? n : static_cast<int>(movableParticles(n).size()); }

// kT of the chain in internal energy units.
double chainKT() { return G.TEMP_CLAMP_T * G.BOLTZMANN_EV / G.ENERGY_UNIT; }

// The pressure has a volume to stand on only in a fully periodic box.
bool pressureDefined() { return G.FULLY_PERIODIC && BOX_VOLUME() > 0.0; }

// The virial pressure (Mbar) of the chain's present state, P = (N kT + W/3) / V,
// the kinetic part that of the particles that move at the chain's temperature.
double chainPressure(int moving) {
    const double L = G.LENGTH_UNIT;
    return (moving * chainKT() + G.MC_VIRIAL / 3.0) * G.ENERGY_UNIT * EV_PER_A3_IN_MBAR / (BOX_VOLUME() * L * L * L);
}

// The virial of the whole system, each pair once.
double systemVirial(const PairModel& model, int n) {
    double w = 0.0;
    for (int i = 1; i <= n; ++i) {
        double wi = 0.0;
        PARTICLE_PAIR_ENERGY(model, i, &wi);
        w += wi;
    }
    return 0.5 * w;
}

}  // namespace

void CLEARCOUNTERS() {
    G.MC_SUM_U = 0.0;
    G.MC_SUM_U2 = 0.0;
    G.MC_SUM_P = 0.0;
    G.MC_SUM_P2 = 0.0;
    G.MC_ACCEPTED = 0;
    G.MC_ATTEMPTS = 0;
}

void RANDMOVE(double& dx, double& dy, double& dz) {
    dx = (2.0 * RANF() - 1.0) * G.MC_STEP_MAX;
    dy = (2.0 * RANF() - 1.0) * G.MC_STEP_MAX;
    dz = (2.0 * RANF() - 1.0) * G.MC_STEP_MAX;
}

void TESTCHANGE(double x, bool& accept) {
    // Not a number (a move that changes nothing at zero temperature) is
    // rejected; the deviate is drawn only when the outcome is uncertain.
    if (x <= 0.0) {
        accept = true;
    } else if (x > 0.0 && x < 60.0) {
        accept = RANF() <= std::exp(-x);
    } else {
        accept = false;
    }
}

void NVTLOOP(double& energy, int n) {
    const PairModel model = PairModel::fromState(true);
    // The energies are in internal units: so is kT.
    const double kT = chainKT();
    const std::vector<int> movable = movableParticles(n);
    const bool all = G.FIX_ATOMS_ON == 0;
    const int moves = all ? n : static_cast<int>(movable.size());
    const bool pressure = pressureDefined();
    for (int move = 0; move < moves; ++move) {
        const int pick = static_cast<int>(moves * RANF());
        const int i = all ? pick + 1 : movable[static_cast<size_t>(pick)];
        double wold = 0.0, wnew = 0.0;
        const double uold = PARTICLE_PAIR_ENERGY(model, i, &wold);
        const double x0 = POS_X(i), y0 = POS_Y(i), z0 = POS_Z(i);
        double dx, dy, dz;
        RANDMOVE(dx, dy, dz);
        POS_X(i) += dx;
        POS_Y(i) += dy;
        POS_Z(i) += dz;
        const double unew = PARTICLE_PAIR_ENERGY(model, i, &wnew);
        bool accept;
        TESTCHANGE((unew - uold) / kT, accept);
        if (accept) {
            G.MC_ACCEPTED += 1;
            energy += unew - uold;
            G.MC_VIRIAL += wnew - wold;
        } else {
            POS_X(i) = x0;
            POS_Y(i) = y0;
            POS_Z(i) = z0;
        }
        G.MC_ATTEMPTS += 1;
        const double u = energy / n;
        G.MC_SUM_U += u;
        G.MC_SUM_U2 += u * u;
        if (pressure) {
            const double p = chainPressure(moves);
            G.MC_SUM_P += p;
            G.MC_SUM_P2 += p * p;
        }
    }
}

void PERIODTASKS() {
    const int s = G.MC_SWEEP;
    const int n = G.N_PARTICLES;
    if (s % ADAPT_PERIOD == 0) {
        const int moves = movesPerSweep(n);
        const double r = moves > 0 ? static_cast<double>(G.MC_ACCEPTED) / (static_cast<double>(ADAPT_PERIOD) * moves) : 0.0;
        const double k = static_cast<double>(0.2f);
        const double f = r > 0.5 ? 1.0 + k * r : 1.0 - k * (1.0 - r);
        G.MC_STEP_MAX *= f;
        G.MC_ACCEPTED = 0;
    }
    if (G.ANY_PERIODIC) RETURN_INTO_BOX();
    if (s % PROGRESS_PERIOD == 0) CONSOLE_LINE(fmtF(16, 6, n > 0 ? inEv(G.MC_ENERGY / n) : 0.0));
}

void MONTECARLO(int sweeps) {
    // Moving one particle changes the energy by its own pair energy only
    // when the energy is a sum over pairs.
    if (!ENERGY_IS_PAIR_SUM())
        ERR_MSG("run_mc: Monte Carlo needs pair potentials (no many-body, embedded-atom, external or Ewald energy)");
    // The chain's temperature is the target of the temperature clamp; "temp"
    // only draws velocities. Without it every move would be judged at 0 K.
    if (!(G.TEMP_CLAMP_T > 0.0))
        ERR_MSG("Error in run_mc: no temperature for the Monte Carlo run: give it with clamp temp T tau "
                "(temp only draws velocities)");
    if (G.N_PARTICLES > 0 && movesPerSweep(G.N_PARTICLES) == 0)
        ERR_MSG("Error in run_mc: every particle is fixed (fix_atoms): no trial move is possible");
    // The chain samples at constant volume: a barostat or a pressure set
    // for the runs does not act in it, and the console says which.
    std::string barostat;
    if (G.CLAMP_MODE) barostat = "the pressure clamp (clamp press, clamp pressb)";
    else if (G.INTEGRATOR_TYPE == INTEGRATOR_NPH || G.INTEGRATOR_TYPE == INTEGRATOR_NPT)
        barostat = std::string("integrator ") + INTEGRATOR_KEYWORDS[G.INTEGRATOR_TYPE];
    else if (G.TARGET_PRESS != std::array<double, 3>{}) barostat = "the target pressure of press";
    if (!barostat.empty())
        CONSOLE_LINE(" WARNING in run_mc: " + barostat + " does not act: the Monte Carlo chain keeps the volume of the box");
    PREPARE_CELL();
    DROP_INTEGRATOR_HISTORY();
    // The chain's energies come from all pairs; the list is built afresh for
    // the sums over the whole system at its start and end.
    if (G.LIST_ON) INVALIDATE_NEIGHBOUR_LIST();
    const int n = G.N_PARTICLES;
    CLEARCOUNTERS();
    CONSOLE_LINE("");
    textLine("*** The NVT Monte Carlo ****");
    CONSOLE_LINE("");
    G.MC_ENERGY = n * EPOT();
    G.MC_VIRIAL = systemVirial(PairModel::fromState(true), n);
    CONSOLE_LINE("Initial Temp_constature = " + energyField(G.TEMP_CLAMP_T));
    CONSOLE_LINE("Initial energy      = " + energyField(n > 0 ? inEv(G.MC_ENERGY / n) : 0.0));
    CONSOLE_LINE("");
    CONSOLE_LINE("");
    textLine("  Start of the Markov chain");
    CONSOLE_LINE("");
    CONSOLE_LINE("");
    textLine("        Uatom");
    CONSOLE_LINE("");
    for (G.MC_SWEEP = 1; G.MC_SWEEP <= sweeps; ++G.MC_SWEEP) {
        COUNT_STEP_TAKEN();
        NVTLOOP(G.MC_ENERGY, n);
        PERIODTASKS();
    }
    CONSOLE_LINE("");
    textLine("  End of the Markov chain");
    CONSOLE_LINE("");
    if (G.LIST_ON) INVALIDATE_NEIGHBOUR_LIST();
    const double ufinal = n * EPOT();
    if (std::fabs((ufinal - G.MC_ENERGY) / (ufinal + 2.220446e-16)) > 0.001) {
        CONSOLE_LINE("Accumulated energy =" + energyField(inEv(G.MC_ENERGY)));
        CONSOLE_LINE("Final energy       =" + energyField(inEv(ufinal)));
    }
    // Without a trial move the chain has only its starting state to average.
    double mean = n > 0 ? G.MC_ENERGY / n : 0.0;
    double variance = 0.0;
    const bool pressure = pressureDefined();
    double meanP = pressure ? chainPressure(movesPerSweep(n)) : 0.0;
    double varianceP = 0.0;
    if (G.MC_ATTEMPTS > 0) {
        mean = G.MC_SUM_U / G.MC_ATTEMPTS;
        variance = std::max(0.0, G.MC_SUM_U2 / G.MC_ATTEMPTS - mean * mean);
        meanP = G.MC_SUM_P / G.MC_ATTEMPTS;
        varianceP = std::max(0.0, G.MC_SUM_P2 / G.MC_ATTEMPTS - meanP * meanP);
    }
    CONSOLE_LINE("");
    CONSOLE_LINE("  Averages at T= " + energyField(G.TEMP_CLAMP_T));
    CONSOLE_LINE("");
    CONSOLE_LINE("    <Uatom>   =" + energyField(inEv(mean)));
    if (pressure) CONSOLE_LINE("    <P>(Mbar) =" + energyField(meanP));
    CONSOLE_LINE("");
    textLine("  Fluctuations");
    CONSOLE_LINE("");
    CONSOLE_LINE("  var Uatom   =" + energyField(inEv(std::sqrt(variance))));
    if (pressure) CONSOLE_LINE("  var P(Mbar) =" + energyField(std::sqrt(varianceP)));
}

}  // namespace zuro
