// The engine's shared state owned by the dynamics: run-control settings, the
// run constants derived by the run set-up, the time-step loop's references
// and the settings the integrators read. Every field starts at the value the
// engine has before a script is read.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/state_command.h"
#include "core/state_output.h"

namespace zuro {

// A particle's membership as the run set-up records it: the highest volume
// that lists it, and whether any volume does.
struct VolumeMaskEntry {
    int volume = 0;
    bool member = false;
};

// The velocity a piston particle of a shock group keeps (flag 1 = piston).
struct ShockKeepVel {
    int flag = 0;
    double vx = 0.0, vy = 0.0, vz = 0.0;
};

// The reverse-communication state of the limited-memory BFGS minimiser: its
// vectors (allocated for one "minimize") and the scalars that its iteration
// and its line search keep between two calls.
struct LbfgsWork {
    std::vector<double> X, G, DIAG, W;  // 0-based, n = 3N (W: n(2m + 1) + 2m)
    // The iteration.
    int iter = 0, point = 0, npt = 0, bound = 0, ispt = 0, iypt = 0, nfev = 0, info = 0;
    double gtol = 0.0, stp = 0.0, stp1 = 0.0, ys = 0.0;
    // The line search.
    bool brackt = false, stage1 = false;
    int infoc = 0;
    double dginit = 0.0, dgtest = 0.0, finit = 0.0, width = 0.0, width1 = 0.0;
    double stx = 0.0, fx = 0.0, dgx = 0.0, sty = 0.0, fy = 0.0, dgy = 0.0, stmin = 0.0, stmax = 0.0;
};

struct DynamicsState {
    // --- Run constants derived by the run set-up (every run).
    double PI = 0.0, SQRT_PI = 0.0;
    double TIME_UNIT_SEC = 0.0;  // seconds per internal time unit
    double TIME_UNIT = 1.0;  // internal time to the time column of result files (1, or ps)
    double VELOCITY_UNIT = 0.0;  // m/s per internal velocity unit
    double VELOCITY_UNIT_KMS = 0.0;  // km/s per internal velocity unit
    double TEMP_FACTOR = 0.0;      // kelvin = TEMP_FACTOR * mean of m v^2
    double EV_IN_JOULE = 0.0;
    double RCUT_MAX = 0.0;         // largest pair cut-off, internal length units
    double PAIR_ENERGY_SHIFT = 0.0;
    int BOND_LIST_CAPACITY = 0;
    // The box vectors, column by column: column j is box length j times cell
    // vector j. The current edge lengths are BOX_EDGE of the interactions.
    std::array<double, 9> BOX_MATRIX{};
    std::array<double, 3> BOX_EDGE0{};  // box edge lengths at the fresh start
    std::array<double, 3> BOX_EDGE_NOW{};  // edge lengths as the full-tensor pressure clamp leaves them
    double VOLUME0_REDUCED = 0.0;       // box volume at the fresh start, internal units

    // --- References of the time-step loop and the run start.
    double E_TOTAL0 = 0.0;       // total energy per particle at the fresh start, eV
    double VOLUME0 = 0.0;        // box volume at the fresh start, A^3
    double EXTENT_VOLUME0 = 0.0; // product of the particles' x, y, z extents at the fresh start
    std::array<double, 3> BOX_L0{};
    std::array<double, 3> CUBE_SIZE0{};  // extents of all particles at the fresh start
    std::array<double, MAX_VOLUMES + 1> STRESS_VOLUME{};   // element 0: the whole system
    std::array<double, MAX_VOLUMES + 1> STRESS_VOLUME0{};  // reference volume share of each volume
    std::array<std::array<double, 3>, MAX_VOLUMES + 1> MEAN_OFFSET0{};
    std::vector<VolumeMaskEntry> VOLUME_MASK;  // 1-based, follows the particle count
    bool CLOCK_STARTED = false;

    // --- Velocities: "temp" and the uniform random source.
    double THERMAL_SPEED = 0.0;  // sqrt(kB T / ENERGY_UNIT), internal units
    int64_t RANDOM_S1 = 2147483562;
    int64_t RANDOM_S2 = 2147483398;

    // --- Integrator choice and its operands.
    double FRICTION_FACTOR = 0.0;
    double SHOCK_COMPRESS_PARAM = 0.0;

    // --- Constant-pressure integrators "nph" and "npt". Work arrays of both
    // drivers in the units of their cores (masses, positions in A,
    // velocities in A/fs, forces in eV/A), sized for the current count.
    std::vector<double> CP_MASS, CP_POS, CP_VEL, CP_FORCE;
    // Per driver: the cell handed to the core (A, column j = cell vector j),
    // its velocity (A/fs), the virial tensor (eV), and the step and particle
    // count of its last call (a step that does not follow it starts afresh).
    // The virial is that of the forces the last step left, kept for the step
    // that follows; VIRIAL_STEP names that step (-1: none kept by this
    // process, as after a state file).
    std::array<double, 9> PR_CELL{}, PR_CELL_VEL{}, PR_VIRIAL{};
    std::array<double, 9> NPT_CELL{}, NPT_CELL_VEL{}, NPT_VIRIAL{};
    int PR_LAST_STEP = 0, PR_LAST_N = -1, PR_VIRIAL_STEP = -1;
    int NPT_LAST_STEP = 0, NPT_LAST_N = -1, NPT_VIRIAL_STEP = -1;
    // Kept state of the Parrinello-Rahman core: scaled positions s(t - dt)
    // and s(t) (3 per particle, room for CELL_CORE_NMAX), the cell h(t - dt).
    std::vector<double> PR_S_PREV, PR_S_NOW;
    std::array<double, 9> PR_H_PREV{};
    // Kept state of the Nose core: s(t - dt), s(t) as last returned, the
    // cell h(t - dt), the thermostat variable at t and t - dt.
    std::vector<double> NPT_S_OLD, NPT_S_NOW;
    std::array<double, 9> NPT_H_OLD{};
    double NPT_ZETA = 0.0, NPT_ZETA_OLD = 0.0;

    // --- History of the Beeman family (Beeman, friction, shock compression)
    // and of the Gear integrator, 1-based, following the particle count.
    // Beeman: the forces F(t - dt), F(t) and the predicted velocities
    // v(t + dt). Gear: the acceleration, third and fourth derivatives in the
    // same arrays and the fifth in GEAR_DERIV5.
    std::vector<double> FORCE_PREV_X, FORCE_PREV_Y, FORCE_PREV_Z;
    std::vector<double> FORCE_CUR_X, FORCE_CUR_Y, FORCE_CUR_Z;
    std::vector<double> VEL_PRED_X, VEL_PRED_Y, VEL_PRED_Z;
    std::vector<double> GEAR_DERIV5_X, GEAR_DERIV5_Y, GEAR_DERIV5_Z;
    // Friction coefficient of the Hugoniot coupling per type 1..4: at the
    // start and end of the step, its rate at the end, start and one step
    // earlier.
    std::array<double, MAX_TYPES + 1> HUG_ALPHA0{}, HUG_ALPHA{}, HUG_RATE{}, HUG_RATE1{}, HUG_RATE2{};
    std::array<int, MAX_TYPES + 1> HUG_TYPE_COUNT{};

    // --- Event-driven hard spheres. Predictions per particle (rebuilt every
    // run): time to the earliest collision (1e15: none) and its partner.
    std::vector<double> HS_COLL_TIME;
    std::vector<int> HS_PARTNER;
    // Kept from the first hard-sphere run on: the energy marks of shock mode
    // (follow the particle count), their count, the particles outside the
    // starting bounds at the last report, the bounds (x, y, z min and max).
    bool HS_STARTED = false;
    std::vector<int> HS_EMIN_MARK;
    int HS_NUM_EMIN = 0;
    int HS_NUM_LEAVE = 0;
    std::array<double, 6> HS_BOUNDS{};
    double HS_VIRIAL_SUM = 0.0;               // sum of m (r_ij . dv_i) over the collisions
    // The time the spheres collided in the hard-sphere runs before this one,
    // and the time this one started: the sum is a mean over the two.
    double HS_COLLIDED_TIME = 0.0;
    double HS_RUN_START = 0.0;
    std::array<double, 4> HS_PATH{};          // tracked particle: path length, summed dx, dy, dz
    std::array<double, 3> HS_PATH_LAST{};     // its last recorded position

    // The integrator type whose start set the history up (0: none) and the
    // particle count it was set up for; another integrator or count starts it
    // again.
    int HISTORY_OWNER = 0;
    int HISTORY_N = 0;
    // Set by the start of the Beeman family for the one step that follows it
    // (it has no forces of an earlier step); cleared by that step.
    bool BEEMAN_FIRST_STEP = false;
    // Scratch of the corrector passes: the forces at t + dt without friction.
    std::vector<double> BARE_FORCE_X, BARE_FORCE_Y, BARE_FORCE_Z;
    // Thermostat of the Beeman step, per type: the friction coefficient at t,
    // its rate at t + dt, t and t - dt, and the particle counts.
    std::array<double, MAX_TYPES + 1> BEEMAN_ZETA{};
    std::array<double, MAX_TYPES + 1> BEEMAN_RATE_NEXT{}, BEEMAN_RATE{}, BEEMAN_RATE_PREV{};
    std::array<int, MAX_TYPES + 1> BEEMAN_TYPE_COUNT{};
    // Friction integrator: coefficient and particle count per type.
    std::array<double, MAX_TYPES + 1> FRICTION_ALPHA{};
    std::array<int, MAX_TYPES + 1> FRICTION_TYPE_COUNT{};
    // Second Beeman step: friction coefficient and particle count per type.
    std::array<double, MAX_TYPES + 1> NH_ALPHA{};
    std::array<int, MAX_TYPES + 1> NH_TYPE_COUNT{};

    // --- Energy minimiser.
    LbfgsWork LBFGS_WORK;

    // --- NVT Monte Carlo.
    double MC_STEP_MAX = static_cast<double>(0.01f);  // half width of a trial move, adapted
    double MC_ENERGY = 0.0;                            // running total potential energy
    double MC_SUM_U = 0.0, MC_SUM_U2 = 0.0;            // sums of energy per particle and its square
    double MC_VIRIAL = 0.0;                            // running virial sum of r_ij . F_ij (internal energy)
    double MC_SUM_P = 0.0, MC_SUM_P2 = 0.0;            // sums of the pressure (Mbar) and its square
    int MC_ACCEPTED = 0;                               // accepted since the last adaptation
    int MC_ATTEMPTS = 0;                               // trial moves of this run_mc
    int MC_SWEEP = 0;

    // --- Clamps.
    double PRESS_CLAMP_BULK = 0.0;
    double PRESS_CLAMP_TAU = 0.0;
    bool PRESS_CLAMP_B = false;
    bool PRESS_CLAMP_ISOTROPIC = true;
    int PRESS_CLAMP_N = 30;
    bool TEMP_CLAMP_ON = false;
    double TEMP_CLAMP_T = 0.0;
    double TEMP_CLAMP_TAU = 0.0;
    std::array<double, 3> TARGET_PRESS{};
    bool PRESS_DEFORMATION = false;
    std::array<double, 3> CHANGE_SIZE_FACTOR{};
    int CHANGE_SIZE_ON = 0;

    // --- Settings of the wall, shock, heating and volume commands that the
    // run set-up, the time-step loop and the velocity Verlet step act on.
    // Walls: offsets (lower, upper) per cell direction a, b, c; speeds and
    // relaxation times per wall 1..6.
    std::array<std::array<double, 2>, 3> WALL_OFFSET{};
    std::array<bool, 3> WALL_REPLACE{true, true, true};
    std::array<double, 7> WALL_SPEED{};
    std::array<double, 7> WALL_TRELAX{};
    int SHOCK_ON = 0;
    int KEEP_SHOCK_VEL = 0;
    double SHOCK_VEL_TAU = 0.0;
    std::vector<ShockKeepVel> SHOCK_KEEP_VEL;  // 1-based; empty until pistons are kept (USE_SHOCK_PISTONS)
    int FIX_ATOMS_ON = 0;
    int HOT_WALL_MODE = 0;
    double HOT_WALL_CENTER = 0.0, HOT_WALL_HALF_WIDTH = 0.0, HOT_WALL_TEMP = 0.0;
    std::vector<int> HEAT_LIST;  // scratch of the slab reheating
    std::vector<double> HEAT_VX, HEAT_VY, HEAT_VZ;
    bool COND_ON = false, HEAT_SOURCE_ON = false, HEAT_SOURCE2_ON = false;
    int COND_START_STEP = 0;
    double VOLTEMP_TEMP = 0.0;
    bool REST_CLAMP_ON = false;
    double REST_TEMP = 0.0;  // K, for the particles outside the volume
    int REST_CLAMP_PERIOD = 1;
    // The particles outside the volume, ascending, and the volume and
    // particle count they were listed for (volume 0: not listed yet).
    std::vector<int> REST_CLAMP_LIST;
    int REST_CLAMP_LIST_VOLUME = 0, REST_CLAMP_LIST_N = 0;
    int DUMMY_MOVE_PERIOD = 0;
    double REFLECT_PLANE_Z = 0.0;
    // Wall motion: the speeds walls 4 and 2 moved with at the last step (wall
    // 4 keeps its speed while the b walls oscillate), and the trace of the b
    // walls.
    double WALL_SPEED4_NOW = 0.0, WALL_SPEED2_NOW = 0.0;
    FilePtr WALL_TRACE;
};

}  // namespace zuro
