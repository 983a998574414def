/*
 * Changes particle velocities once an integrator has moved them, and checks beforehand that the
 * chosen integrator can honour the commands in force. The refusal check belongs before the first
 * step, while the drives and the reversal run per step and compare ISTEP with their start step,
 * period or target, so ISTEP must already hold the number the step ends with. The heated layer
 * selects particles by position, draws velocities into scratch arrays and copies them back.
 */
#include "dynamics/step_drives.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "dynamics/beeman.h"
#include "dynamics/clamp_volume.h"
#include "dynamics/conductivity.h"
#include "dynamics/gear.h"
#include "dynamics/held_particles.h"
#include "dynamics/velocities.h"
#include "interactions/report_periods.h"

namespace zuro {

// COND_START_STEP holds back only the conductivity methods; the heated layer and the rest clamp
// work from the first step. The rest clamp comes last and so meets the velocities the other drives
// have left.
void STEP_DRIVES() {
    if (G.COND_ON && G.ISTEP >= G.COND_START_STEP) CALC_COND();
    if (G.ISTEP >= G.COND_START_STEP) {
        if (G.HEAT_SOURCE_ON) CALC_COND_HEAT_SOURCE();
        if (G.HEAT_SOURCE2_ON) CALC_COND_HEAT();
    }
    if (G.HOT_WALL_MODE != 0) HEAT_ATOMS();
    if (G.REST_CLAMP_ON) CLAMP_REST_TEMP();
}

void HEAT_ATOMS() {
    if (!PERIOD_DUE(G.ISTEP, G.VELPER_PERIOD)) return;
    const int axis = G.HOT_WALL_MODE - 1;  // 0: x, 1: y, 2: z
    std::vector<int>& list = G.HEAT_LIST;
    list.assign(1, 0);  // 1-based: element 0 unused
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Fixed particles are stopped wherever they are, not only inside the layer, and never
        // enter the list, so they receive no thermal velocity.
        if (IS_FIXED(k)) {
            G.VEL_X[k] = G.VEL_Y[k] = G.VEL_Z[k] = 0.0;
            continue;
        }
        const double c = G.POSITIONS[3 * k + static_cast<size_t>(axis)];
        // Both edges belong to the layer: centre 10 and half width 2 take coordinates 8 to 12. The
        // distance is not wrapped across a periodic boundary.
        if (std::fabs(c - G.HOT_WALL_CENTER) <= G.HOT_WALL_HALF_WIDTH) list.push_back(i);
    }
    const int n = static_cast<int>(list.size()) - 1;
    if (n == 0) return;
    G.HEAT_VX.resize(list.size());
    G.HEAT_VY.resize(list.size());
    G.HEAT_VZ.resize(list.size());
    // Thermal speed of a unit mass in internal units, sqrt(kT / energy unit) with kT in eV. No
    // particle mass enters here; the list is passed along with the draw.
    const double s = std::sqrt(G.BOLTZMANN_EV * G.HOT_WALL_TEMP / G.ENERGY_UNIT);
    MAXWELL_VELOCITIES(s, n, G.HEAT_VX, G.HEAT_VY, G.HEAT_VZ, &list);
    // The drawn arrays are indexed by place in the list, not by particle number, so each entry
    // must go back through the list.
    for (int j = 1; j <= n; ++j) {
        const size_t k = static_cast<size_t>(list[static_cast<size_t>(j)]);
        const size_t e = static_cast<size_t>(j);
        G.VEL_X[k] = G.HEAT_VX[e];
        G.VEL_Y[k] = G.HEAT_VY[e];
        G.VEL_Z[k] = G.HEAT_VZ[e];
    }
}

void REVERSE_AFTER_STEP() {
    // An exact match, so the reversal happens once as ISTEP passes and not again on later steps.
    if (G.REVERSE_STEP != G.ISTEP) return;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        if (IS_FIXED(k) || IS_PISTON(k)) continue;
        G.VEL_X[k] = -G.VEL_X[k];
        G.VEL_Y[k] = -G.VEL_Y[k];
        G.VEL_Z[k] = -G.VEL_Z[k];
    }
    // History gathered during the forward motion does not fit the reversed velocities, so it is
    // turned or restarted along with them.
    switch (G.INTEGRATOR_TYPE) {
        case INTEGRATOR_GEAR: GEAR_REVERSE(); break;
        case INTEGRATOR_BEEMAN:
        case INTEGRATOR_FRICTION:
        case INTEGRATOR_SHOCK_COMPRESS: BEEMAN_RESTART_HISTORY(); break;
        default: break;
    }
}

namespace {

const char* const STEP_INTEGRATORS = "verlet_velocity, verlet, beeman, gear, friction or shock_compress";

// Looks up the keyword by INTEGRATOR_TYPE, so call it only after that code has passed the range
// check. It may be declared noreturn only as long as ERR_MSG does not return.
[[noreturn]] void refuse(const std::string& what, const char* needs) {
    ERR_MSG("Error in RUN: " + what + " has no effect under integrator " + INTEGRATOR_KEYWORDS[G.INTEGRATOR_TYPE] +
            ": it needs integrator " + needs);
}

}  // namespace

void REFUSE_WHAT_THE_INTEGRATOR_CANNOT_DO() {
    const int type = G.INTEGRATOR_TYPE;
    // Codes outside the keyword range leave unchecked, which keeps the table lookup in refuse
    // within bounds.
    if (type < 1 || type > INTEGRATOR_CODES) return;
    const bool variableCell = type == INTEGRATOR_NPH || type == INTEGRATOR_NPT;
    const bool hardSpheres = type == INTEGRATOR_HARD_SPHERES;
    const bool pistons = G.KEEP_SHOCK_VEL == 1 && G.SHOCK_ON != 0;
    // The cell moves every particle with it, and the cell's cores keep
    // their own velocities from step to step.
    if (variableCell) {
        if (G.FIX_ATOMS_ON != 0) refuse("fix_atoms", STEP_INTEGRATORS);
        if (pistons) refuse("keep_shock_vel_const 1", STEP_INTEGRATORS);
    }
    // Spheres fly at constant velocity from one collision to the next: a
    // piston whose velocity ramps in would leave the collisions unforeseen.
    if (hardSpheres && pistons && G.SHOCK_VEL_TAU > 1e-10)
        refuse("keep_shock_vel_const with a time constant", STEP_INTEGRATORS);
    // The reversal window is open below and closed above: with ISTEP 100 and ISTEP_END 199,
    // targets 101 to 200 are refused, while 100 or 201 lie outside this run and pass.
    if (variableCell || hardSpheres) {
        if (G.HOT_WALL_MODE != 0) refuse("hot_wall", STEP_INTEGRATORS);
        // The reversal falls on the step that brings ISTEP to REVERSE_STEP.
        if (G.REVERSE_STEP > G.ISTEP && G.REVERSE_STEP <= G.ISTEP_END + 1)
            refuse("reverse_velocities", STEP_INTEGRATORS);
        if (G.COND_ON) refuse("calc_cond", STEP_INTEGRATORS);
        if (G.HEAT_SOURCE_ON) refuse("calc_cond_heat_source", STEP_INTEGRATORS);
        if (G.HEAT_SOURCE2_ON) refuse("calc_cond_heat", STEP_INTEGRATORS);
        if (G.REST_CLAMP_ON) refuse("set_vol_temp with a temperature for the other particles", STEP_INTEGRATORS);
    }
    // Unlike the group above, this applies to every integrator but velocity Verlet, the other
    // Verlet included.
    if (G.CHANGE_SIZE_ON != 0 && type != INTEGRATOR_VELOCITY_VERLET) refuse("change_size", "verlet_velocity");
    // A thermostat whose time constant the step cannot follow, before the
    // first step (npt's constant is a mass it checks itself).
    if (G.TEMP_CLAMP_ON) {
        if (type == INTEGRATOR_BEEMAN) REFUSE_SHORT_NOSE_HOOVER_TAU();
        else if (type == INTEGRATOR_VELOCITY_VERLET || type == INTEGRATOR_VERLET || type == INTEGRATOR_GEAR)
            REFUSE_SHORT_RELAXATION_TIME();
    }
}

}  // namespace zuro
