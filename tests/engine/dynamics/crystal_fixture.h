// A Lennard-Jones argon crystal (eV, A, amu) for tests of the integrators,
// driven step by step as the time-step loop drives them.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "dynamics/run.h"
#include "engine_fixture.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "run_helpers.h"

class CrystalTest : public EngineTest {
protected:
    static constexpr double LATTICE = 5.2;  // A
    // Between the fifth and the sixth shell of neighbours (8.22 and 9.01 A),
    // so that no pair crosses it at low temperature.
    static constexpr double CUTOFF = 8.6;

    // 4 x 4 x 4 cells (256 atoms) with Maxwell velocities at T kelvin, set
    // up as a run: walls, units, first forces zero, ISTEP 1.
    void crystal(double T, double dt, int cells = 4) {
        runtest::fccCrystal(cells, LATTICE);
        runtest::argonPotential();
        runtest::exec("rc " + std::to_string(CUTOFF) + " 1 1");
        if (T > 0.0) runtest::exec("temp " + std::to_string(T));
        zuro::G.TIME_STEP = dt;
        zuro::G.PRINT_PERIOD = 0;
        zuro::G.SAVE_PERIOD = 0;
        zuro::G.ISTEP_END = 0;
        zuro::SET_UP_RUN();
        zuro::RUN_TIME_STEPS();  // no steps: result files, first report
    }

    // One step as the time-step loop makes it for an integrator that leaves
    // the clock to the loop.
    static void step(void (*integrator)()) {
        using zuro::G;
        if (G.ANY_PERIODIC) zuro::RETURN_INTO_BOX();
        integrator();
        G.FRESH_START = false;
        G.ISTEP += 1;
        G.SIM_TIME += G.TIME_STEP;
    }

    static double totalEnergy() { return (zuro::EPOT() + zuro::EKIN()) * zuro::G.N_PARTICLES; }

    // Largest deviation of the total energy (eV) over `steps` steps of the
    // crystal at 10 K, measured from the fifth step on (after the start).
    double energyError(void (*integrator)(), double dt, int steps) {
        zuro::SET_DEFAULTS();
        crystal(10.0, dt);
        for (int k = 0; k < 5; ++k) step(integrator);
        const double e0 = totalEnergy();
        double worst = 0.0;
        for (int k = 5; k < steps; ++k) {
            step(integrator);
            worst = std::max(worst, std::fabs(totalEnergy() - e0));
        }
        return worst;
    }
};
