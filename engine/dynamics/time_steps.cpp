#include <cmath>
#include <filesystem>
#include <string>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"
#include "core/step_limit.h"
#include "core/timers.h"
#include "dynamics/beeman.h"
#include "dynamics/constant_pressure.h"
#include "dynamics/drive.h"
#include "dynamics/euler.h"
#include "dynamics/gear.h"
#include "dynamics/hard_spheres.h"
#include "dynamics/run.h"
#include "dynamics/shock_compress.h"
#include "dynamics/step_drives.h"
#include "dynamics/velocities.h"
#include "dynamics/verlet_velocity.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/report_periods.h"
#include "output/progress.h"
#include "output/reports.h"
#include "output/trajectory.h"
#include "output/volume_analyses.h"

namespace zuro {

namespace {

bool abortRequested() {
    std::error_code ec;
    return std::filesystem::exists("abort.txt", ec);
}

// Fresh Maxwell velocities for the members of the volume of set_vol_temp,
// each drawn with its own type and mass.
void drawVolumeVelocities(int k) {
    if (k > G.N_VOLUMES) ERR_MSG("set_vol_temp: volume " + std::to_string(k) + " does not exist");
    G.THERMAL_SPEED = std::sqrt(G.BOLTZMANN_EV * G.VOLTEMP_TEMP / G.ENERGY_UNIT);
    const int n = G.VOL_COUNT[static_cast<size_t>(k)];
    const int first = GET_OFFSET(k);
    std::vector<int> members(static_cast<size_t>(n) + 1, 0);
    for (int j = 1; j <= n; ++j) members[static_cast<size_t>(j)] = G.VOL_MEMBERS[static_cast<size_t>(first + j - 1)];
    std::vector<double> vx(members.size()), vy(members.size()), vz(members.size());
    VELPER(n, vx, vy, vz, &members);
    for (int j = 1; j <= n; ++j) {
        const size_t p = static_cast<size_t>(members[static_cast<size_t>(j)]);
        const size_t e = static_cast<size_t>(j);
        G.VEL_X[p] = vx[e];
        G.VEL_Y[p] = vy[e];
        G.VEL_Z[p] = vz[e];
    }
}

double totalEnergyPerParticle() {
    double e = EPOT();
    if (!G.FULLY_PERIODIC) e += EWALL();
    return (EKIN() + e) * G.ENERGY_UNIT;
}

// The integrator of the run; `wrap`: the particles are wrapped into the box
// first.
void integratorStep(bool wrap) {
    const int type = G.INTEGRATOR_TYPE;
    if (type != INTEGRATOR_BEEMAN && type != INTEGRATOR_VERLET && type != INTEGRATOR_GEAR &&
        type != INTEGRATOR_FRICTION && type != INTEGRATOR_SHOCK_COMPRESS)
        DROP_FORCE_HISTORY();
    // The velocity Verlet step wraps in its own first pass over the particles.
    if (wrap && G.INTEGRATOR_TYPE == INTEGRATOR_VELOCITY_VERLET) {
        VERLET_VELOCITY(true);
        return;
    }
    if (wrap) RETURN_INTO_BOX();
    switch (G.INTEGRATOR_TYPE) {
        case INTEGRATOR_BEEMAN: BEEMAN_INTEGRATOR(); break;
        case INTEGRATOR_VERLET: EULER_STEP(); break;
        case INTEGRATOR_VELOCITY_VERLET: VERLET_VELOCITY(); break;
        case INTEGRATOR_GEAR: GEAR_INTEGRATOR(); break;
        case INTEGRATOR_NPH: PARRINELLO(); break;
        case INTEGRATOR_NPT: NOSE_PARRINELLO(); break;
        case INTEGRATOR_FRICTION: FRICTION_INTEGRATOR(); break;
        case INTEGRATOR_SHOCK_COMPRESS: SHOCK_COMP(); break;
        default:
            // Doing no step would run the clock over a frozen system.
            ERR_MSG("Error in RUN: unknown integrator type " + std::to_string(G.INTEGRATOR_TYPE));
    }
}

void runHardSpheres();
void runSteps();

// A snapshot in "pdb_v" with its side files, and the trajectory frame. The
// stress map of a frame is measured only at the steps of the save period, so
// a frame off the period that would carry it is left out of the trajectory.
void writeSnapshot() {
    OUTPUT_PDB_V();
    if (!G.STRESS_MAP || PERIOD_DUE(G.ISTEP, G.SAVE_PERIOD)) WRITE_TRAJECTORY_FRAME(G.SIM_TIME);
}

// Whether the snapshot of this step is the one the last run ended with.
bool endSnapshotWritten() { return G.ISTEP - 1 == G.END_SNAPSHOT_STEP && G.SIM_TIME == G.END_SNAPSHOT_TIME; }

void reflectAtPlane() {
    const double plane = G.REFLECT_PLANE_Z;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        double& vz = G.VEL_Z[static_cast<size_t>(i)];
        const double z = POS_Z(i);
        if (plane >= 0.0) {
            if (vz > 0.0 && z > plane) vz = -vz;
        } else if (vz < 0.0 && z < plane) {
            vz = -vz;
        }
    }
}

// A report: the rows of the result files and the row of the walls' trace.
void report() {
    REPORT(G.SIM_TIME);
    WALL_TRACE_ROW();
}

}  // namespace

void RUN_TIME_STEPS() {
    REFUSE_WHAT_THE_INTEGRATOR_CANNOT_DO();
    if (!G.CLOCK_STARTED) {
        START_CLOCK();
        G.CLOCK_STARTED = true;
    }
    INIT_SOLUTION();
    if (G.VOLTEMP_VOLUME != 0) drawVolumeVelocities(G.VOLTEMP_VOLUME);
    INIT_STRESS_DATA();
    if (G.EWALD_ON && G.FRESH_START) EWALD_SETUP();

    if (G.FRESH_START) {
        G.VOLUME0 = BOX_VOLUME() * G.LENGTH_UNIT * G.LENGTH_UNIT * G.LENGTH_UNIT;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const size_t k = static_cast<size_t>(i);
            G.FORCE_X[k] = G.FORCE_Y[k] = G.FORCE_Z[k] = 0.0;
        }
        // Hard spheres have no potential energy: their first row is all
        // kinetic, as every later one.
        if (G.INTEGRATOR_TYPE == INTEGRATOR_HARD_SPHERES) HARD_SPHERE_FIRST_REPORT();
        else REPORT_FIRST(G.SIM_TIME);
        WALL_TRACE_ROW();
        G.E_TOTAL0 = totalEnergyPerParticle();
        OUTPUT_XYZ(1);
    }

    if (G.INTEGRATOR_TYPE == INTEGRATOR_HARD_SPHERES) {
        runHardSpheres();
    } else {
        runSteps();
    }

    G.REWIND_RESULTS = false;
    END_CLOCK_PRINT();
    CONSOLE_LINE(FreeLine().text("N=").i32(G.N_PARTICLES));
    OUTPUT_XYZ(0);
}

namespace {

// The event-driven run replaces the steps; the step number counts its
// collisions, so the next run counts from 1 again.
void runHardSpheres() {
    // The event-driven run keeps its own data in the history's arrays.
    DROP_INTEGRATOR_HISTORY();
    if (G.SHOCK_ON != 0) START_SHOCK_WAVE(G.ISTEP);
    HARD_SPHERE();
    G.FRESH_START = false;
    G.ISTEP_END = 0;
    G.END_SNAPSHOT_STEP = -1;
}

void runSteps() {
    SAMPLE_VOLUMES_AT_START();
    const int firstStep = G.ISTEP;
    while (G.ISTEP <= G.ISTEP_END) {
        COUNT_STEP_TAKEN();
        if (abortRequested()) ERR_MSG("Calculation was aborted by user");
        if (G.SHOCK_ON != 0) START_SHOCK_WAVE(G.ISTEP);
        if (G.FIRST_DUMMY != 0 && PERIOD_DUE(G.ISTEP, G.DUMMY_MOVE_PERIOD) && G.SIM_TIME != 0.0) MOVE_DUMMY_ATOM();
        if (G.DUMMY_MOVE_PERIOD != 0) reflectAtPlane();
        if (PERIOD_DUE(G.ISTEP, G.SAVE_PERIOD) && G.SIM_TIME != 0.0) {
            if (!endSnapshotWritten()) writeSnapshot();
            else if (G.END_SNAPSHOT_OF_SAVED_RUN) OUTPUT_PDB_V();
        }
        // The walls move on their own, so the particles may be wrapped into
        // the box after them, by the integrator.
        UPDATE_WALL_POSITION();
        integratorStep(G.ANY_PERIODIC);
        G.FRESH_START = false;
        // Velocity Verlet advances the clock and drives the particles within
        // its step; the others' steps end here.
        if (G.INTEGRATOR_TYPE != INTEGRATOR_VELOCITY_VERLET) {
            G.ISTEP += 1;
            G.SIM_TIME += G.TIME_STEP;
            REVERSE_AFTER_STEP();
            STEP_DRIVES();
        }
        // The analyses of the volumes see the configuration with the step
        // number and time it now has, whichever integrator made it.
        SAMPLE_VOLUMES();
        if (REPORT_DUE(G.ISTEP)) {
            OUTPUT_XYZ(1);
            report();
        }
    }
    // The state the run ends in is a snapshot too, whatever the step count.
    if (G.SAVE_PERIOD != 0 && G.ISTEP > firstStep) {
        writeSnapshot();
        G.END_SNAPSHOT_STEP = G.ISTEP - 1;
        G.END_SNAPSHOT_TIME = G.SIM_TIME;
        G.END_SNAPSHOT_OF_SAVED_RUN = false;
    }
}

}  // namespace

}  // namespace zuro
