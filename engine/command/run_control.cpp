// Run-control commands: "temp", "run", "dtime", "print", "save", "velper",
// "integrator", "clamp", "press", "stress", "tstress", "stress_map",
// "output_time", "change_size", "const_deform", "reverse_velocities",
// "scale", "sort", "erase", "exec", "minimize" and "run_mc".
#include <climits>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "command/commands.h"
#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/step_limit.h"
#include "core/strings.h"
#include "core/threads.h"
#include "dynamics/lbfgs.h"
#include "dynamics/monte_carlo.h"
#include "dynamics/run.h"
#include "dynamics/velocities.h"

namespace zuro {

namespace {

// The next operand, or the fatal `message` when the line has none.
const std::string& requireToken(const std::string& line, std::string& token, int& cursor, const char* message) {
    // ERR_MSG throws, so a return means that the token holds an operand. The reference returned is
    // the caller's own token, which the next read overwrites.
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG(message);
    return token;
}

// For optional operands: false at the end of the line, where most callers return and so keep the
// earlier setting.
bool nextToken(const std::string& line, std::string& token, int& cursor) {
    return GET_TOKEN(line, token, cursor) != 0;
}

// "on" or "off" of the stress switches.
void setSwitch(bool& target, const std::string& line, std::string& token, int& cursor, const char* missing,
               const char* invalid) {
    // The target changes only on an exact "on" or "off".
    requireToken(line, token, cursor, missing);
    if (CMP_STR(token, "on")) {
        target = true;
    } else if (CMP_STR(token, "off")) {
        target = false;
    } else {
        ERR_MSG(invalid);
    }
}

}  // namespace

// Sets the target temperature and gives the particles their velocities at once, so particles,
// masses and the energy unit must be in place before it.
void SET_T0(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in TEMP: Missing operand");
    G.TARGET_TEMP = GET_DOUBLE(token);
    G.VELPER_PENDING = true;
    if (G.ENERGY_UNIT == 0.0) ERR_MSG("command UX OR U must be executed");
    G.THERMAL_SPEED = std::sqrt(G.BOLTZMANN_EV * G.TARGET_TEMP / G.ENERGY_UNIT);
    // This becomes the highest type number in use, not the count of different types: particles of
    // types 1 and 3 give 3. Without particles it stays 1.
    G.N_TYPES = 1;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const int t = G.PARTICLE_TYPE[static_cast<size_t>(i)];
        if (t > G.N_TYPES) G.N_TYPES = t;
        // A type without mass would get infinite velocities.
        if (!(G.TYPE_MASS[static_cast<size_t>(t)] > 0.0)) {
            ERR_MSG("Error in TEMP: mass of particle type " + std::to_string(t) + " is not set (command mass)");
        }
    }
    // Reached only when the type of every particle has a positive mass.
    VELPER(G.N_PARTICLES, G.VEL_X, G.VEL_Y, G.VEL_Z);
}

// Checks the request, extends the step numbering and then runs the steps. Repeated "run" commands
// continue one common numbering.
void RUN_MD(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in RUN: Missing operand");
    const int n = GET_INT(token);
    // Beyond being meaningless, a negative count would make the subtraction in the next check
    // overflow.
    if (n < 0) ERR_MSG("Error in RUN: the number of steps can't be negative");
    // The step number runs one past the last step, so the last step of all
    // runs stays below the largest step number.
    if (G.ISTEP_END > INT_MAX - 1 - n) {
        ERR_MSG("Error in RUN: too many steps: the runs would pass step " + std::to_string(INT_MAX - 1));
    }
    COUNT_STEPS(n);
    // After a run that ended at step 100, "run 50" covers steps 101 to 150. With 0 steps the end
    // lies one before the start, which is an empty range. The check above also keeps the
    // intermediate sum ISTEP + n within an int.
    G.ISTEP = G.ISTEP_END + 1;
    G.ISTEP_END = G.ISTEP + n - 1;
    if (G.POTENTIAL_KIND == 0) ERR_MSG("Error in RUN: Potential type was not defined");
    // A step of no time would repeat the same state; a state file may bring
    // any time step back, "dtime" only a positive one.
    if (G.TIME_STEP == 0.0) ERR_MSG("Error in RUN: no time step: give one with dtime dt (dt > 0)");
    // The negated comparison catches NaN as well as negative values; infinity passes it and needs
    // the second test.
    if (!(G.TIME_STEP > 0.0) || !std::isfinite(G.TIME_STEP))
        ERR_MSG("Error in RUN: the time step must be a positive finite number (dtime dt)");
    // Lives until the function returns, and so covers the set-up as well as all the steps.
    const KeepTeamAwake awake;
    SET_UP_RUN();
    RUN_TIME_STEPS();
    // Reached only when the run ends normally: an exception from the steps leaves the flag as it
    // was.
    G.FRESH_START = false;
}

// Leaves ISTEP and ISTEP_END alone here, unlike "run", and needs no time step.
void SET_MINIMIZE(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in minimize: Missing operand");
    const int calls = GET_INT(token);
    COUNT_STEPS(calls);
    const KeepTeamAwake awake;
    MINSYSENERGY(calls);
}

// Of the step counts, only the largest int is refused here, because one more could not be
// represented.
void RUN_MONTE_CARLO(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in run_mc: Missing operand");
    const int steps = GET_INT(token);
    // The sweep number runs one past the last sweep.
    if (steps == INT_MAX) ERR_MSG("Error in run_mc: too many steps");
    COUNT_STEPS(steps);
    const KeepTeamAwake awake;
    MONTECARLO(steps);
}

void SET_DTIME(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in DTIME: Missing operand");
    const double dt = GET_PLAIN_DOUBLE(token);
    // Refuses zero, negative numbers, NaN and infinity before the stored time step is touched.
    if (!(dt > 0.0) || !std::isfinite(dt)) ERR_MSG("Error in DTIME: the time step must be a positive finite number");
    G.TIME_STEP = dt;
}

void SET_PRINT(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in PRINT: Missing operand");
    G.PRINT_PERIOD = GET_INT(token);
}

// The period is compulsory, the begin and end times are optional. A time left out keeps the value
// of an earlier command.
void SET_SAVE(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in SAVE: Missing operand");
    G.SAVE_PERIOD = GET_INT(token);
    if (!nextToken(line, token, cursor)) return;
    G.SAVE_T_BEGIN = GET_DOUBLE(token);
    if (!nextToken(line, token, cursor)) return;
    G.SAVE_T_END = GET_DOUBLE(token);
}

void SET_VELPER(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in VELPER: Missing operand");
    G.VELPER_PERIOD = GET_INT(token);
}

void SET_INTEGRATOR(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in integrator command: Missing operand");
    int type = 0;
    // Codes run from 1 to INTEGRATOR_CODES inclusive, so 0 is free to mean that no keyword
    // matched. A new integrator needs its keyword at the index equal to its code.
    for (int code = 1; code <= INTEGRATOR_CODES; ++code) {
        if (CMP_STR(token, INTEGRATOR_KEYWORDS[code])) type = code;
    }
    if (type == 0) ERR_MSG("Error in integrator command: Unknown integrator");
    G.INTEGRATOR_TYPE = type;
    // Only these two integrators take an operand of their own; for the others the line is not read
    // further.
    if (type == INTEGRATOR_FRICTION) {
        requireToken(line, token, cursor, "ERROR IN FRICTION INTEGRATOR: missing friction factor");
        G.FRICTION_FACTOR = GET_DOUBLE(token);
    } else if (type == INTEGRATOR_SHOCK_COMPRESS) {
        requireToken(line, token, cursor, "ERROR IN SHOCK_COMPRESS INTEGRATOR: missing operand");
        G.SHOCK_COMPRESS_PARAM = GET_DOUBLE(token);
    }
}

// "press" and "pressb" are two forms of one pressure clamp and share its switch and bulk value, so
// "off" after either one ends both. The temperature clamp has its own switch and may be on at the
// same time.
void SET_CLAMP(const std::string& line, std::string& token, int& cursor) {
    constexpr const char* missing = "Error in CLAMP: Missing operand";
    constexpr const char* invalid = "Error in CLAMP: invalid operand";
    requireToken(line, token, cursor, missing);
    if (CMP_STR(token, "press")) {
        G.CLAMP_MODE = true;
        requireToken(line, token, cursor, missing);
        if (CMP_STR(token, "off")) {
            // Returning here keeps the bulk value and the other settings stored; only the switch
            // changes.
            G.CLAMP_MODE = false;
            return;
        }
        G.PRESS_CLAMP_BULK = GET_DOUBLE(token);
        // Tells the two pressure forms apart: "pressb" sets it to true.
        G.PRESS_CLAMP_B = false;
        // Isotropic unless this line says "orto", as for "pressb".
        G.PRESS_CLAMP_ISOTROPIC = true;
        // Up to two optional operands in either order: "press 100 orto 5" and "press 100 5 orto"
        // store the same. Without a number, PRESS_CLAMP_N keeps its earlier value.
        for (int k = 0; k < 2; ++k) {
            if (!nextToken(line, token, cursor)) return;
            if (CMP_STR(token, "orto")) {
                G.PRESS_CLAMP_ISOTROPIC = false;
            } else {
                G.PRESS_CLAMP_N = GET_INT(token);
            }
        }
    } else if (CMP_STR(token, "temp")) {
        G.TEMP_CLAMP_ON = true;
        requireToken(line, token, cursor, missing);
        if (CMP_STR(token, "off")) {
            G.TEMP_CLAMP_ON = false;
            return;
        }
        G.TEMP_CLAMP_T = GET_DOUBLE(token);
        // No thermostat, and no Monte Carlo chain, has a meaning below 0 K.
        if (!(G.TEMP_CLAMP_T >= 0.0))
            ERR_MSG("Error in CLAMP: the target temperature " + token + " is below 0 K (clamp temp T tau)");
        requireToken(line, token, cursor, missing);
        // Unlike the optional operands of "press", this one is compulsory whenever the clamp is
        // switched on.
        G.TEMP_CLAMP_TAU = GET_DOUBLE(token);
    } else if (CMP_STR(token, "pressb")) {
        G.CLAMP_MODE = true;
        requireToken(line, token, cursor, missing);
        if (CMP_STR(token, "off")) {
            G.CLAMP_MODE = false;
            return;
        }
        G.PRESS_CLAMP_BULK = GET_DOUBLE(token);
        G.PRESS_CLAMP_B = true;
        requireToken(line, token, cursor, missing);
        G.PRESS_CLAMP_TAU = GET_DOUBLE(token);
        // After tau only "orto" may follow. Any other word is an error here, whereas "press" reads
        // it as a number.
        if (!nextToken(line, token, cursor)) {
            G.PRESS_CLAMP_ISOTROPIC = true;
        } else if (CMP_STR(token, "orto")) {
            G.PRESS_CLAMP_ISOTROPIC = false;
        } else {
            ERR_MSG(invalid);
        }
    } else {
        ERR_MSG(invalid);
    }
}

// A component left out copies the one before it: "5" gives 5, 5, 5 and "5 7" gives 5, 7, 7.
void SET_PRESS(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in PRESS: Missing operand");
    G.TARGET_PRESS[0] = GET_DOUBLE(token);
    G.TARGET_PRESS[1] = nextToken(line, token, cursor) ? GET_DOUBLE(token) : G.TARGET_PRESS[0];
    G.TARGET_PRESS[2] = nextToken(line, token, cursor) ? GET_DOUBLE(token) : G.TARGET_PRESS[1];
}

void STRES(const std::string& line, std::string& token, int& cursor) {
    setSwitch(G.STRESS_ON, line, token, cursor, "Error in STRESS: Missing operand", "ERROR IN STRESS: invalid operand");
}

void SET_TSTRESS(const std::string& line, std::string& token, int& cursor) {
    setSwitch(G.TSTRESS_ON, line, token, cursor, "Error in TSTRESS: Missing operand",
              "Error in TSTRESS: Invalid operand");
}

void SET_STRESS_MAP() { G.STRESS_MAP = true; }

void DO_OUTPUT_TIME(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in output_time: missing operand");
    if (CMP_STR(token, "ps")) G.OUTPUT_TIME_PS = true;
}

// All four operands are compulsory: three factors, one for each direction, then the integer that
// is stored as the switch.
void SET_CHANGE_SIZE(const std::string& line, std::string& token, int& cursor) {
    constexpr const char* missing = "Error in change_size: Missing operand";
    for (int k = 0; k < 3; ++k) {
        requireToken(line, token, cursor, missing);
        G.CHANGE_SIZE_FACTOR[static_cast<size_t>(k)] = GET_DOUBLE(token);
    }
    requireToken(line, token, cursor, missing);
    G.CHANGE_SIZE_ON = GET_INT(token);
}

void SET_PRESS_DEFORMATION() { G.PRESS_DEFORMATION = true; }

// Only stores the step number; no velocity changes here.
void REVERSE_VELOCITIES(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in reverse_velocities: Missing operand");
    G.REVERSE_STEP = GET_INT(token);
}

void SCAL(const std::string& line, std::string& token, int& cursor) {
    constexpr const char* missing = "Error in SCALE: Missing operand";
    requireToken(line, token, cursor, missing);
    if (!CMP_STR(token, "velocity")) ERR_MSG("Error in SCALE: Invalid operand");
    requireToken(line, token, cursor, missing);
    const int volume = GET_INT(token);
    double dT[4] = {0.0, 0.0, 0.0, 0.0};
    requireToken(line, token, cursor, missing);
    dT[0] = GET_DOUBLE(token);
    // Stops at the first operand that is absent, and the rest stay 0: "scale velocity 2 50 10"
    // passes 50, 10, 0, 0 for volume 2.
    for (int t = 1; t < 4 && nextToken(line, token, cursor); ++t) dT[t] = GET_DOUBLE(token);
    SCALE_VELOCITIES(volume, dT[0], dT[1], dT[2], dT[3]);
}

// Sorts in place by exchanges, one type after another. The order within a type may change: two
// particles of type 2 followed by one of type 1 end with the two reversed.
void SORTING(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "ERROR in SORT: missing operand");
    if (!CMP_STR(token, "type")) ERR_MSG("ERROR in SORT: invalid operand");
    // Positions, types and selection flags move together; every other
    // per-particle value stays at its index.
    auto exchange = [](int i, int j) {
        std::swap(POS_X(i), POS_X(j));
        std::swap(POS_Y(i), POS_Y(j));
        std::swap(POS_Z(i), POS_Z(j));
        std::swap(G.PARTICLE_TYPE[static_cast<size_t>(i)], G.PARTICLE_TYPE[static_cast<size_t>(j)]);
        std::swap(G.SELECTED[static_cast<size_t>(i)], G.SELECTED[static_cast<size_t>(j)]);
    };
    // Places before start are finished and hold types below the current t. For types 2 1 2 1, the
    // pass for type 1 exchanges places 1 and 2, then 2 and 4, giving 1 1 2 2, and start moves to
    // 3.
    int start = 1;
    for (int t = 1; t <= MAX_TYPES; ++t) {
        for (int i = start; i <= G.N_PARTICLES; ++i) {
            if (G.PARTICLE_TYPE[static_cast<size_t>(i)] == t) continue;
            int j = i + 1;
            while (j <= G.N_PARTICLES && G.PARTICLE_TYPE[static_cast<size_t>(j)] != t) ++j;
            // No particle of type t is left behind place i, so i is where the next type begins. If
            // the pass ends without coming here, type t fills the rest and later types find
            // nothing to move.
            if (j > G.N_PARTICLES) {
                start = i;
                break;
            }
            exchange(i, j);
        }
    }
}

void DO_ERASE(const std::string& line, std::string& token, int& cursor) {
    requireToken(line, token, cursor, "Error in ERASE: Missing operand");
    // The name is checked as the script wrote it, before it is resolved and before the disk is
    // touched.
    CHECK_SCRIPT_FILE_NAME(token, "deleted");
    namespace fs = std::filesystem;
    const std::string name = RESOLVE_INPUT_NAME(token);
    std::error_code ec;
    // symlink_status looks at a link itself, not at its target. A link whose target is gone
    // therefore still counts as present, and removing it leaves the target alone.
    if (!fs::exists(fs::symlink_status(name, ec))) {
        // A missing file is no error, so a script can erase results of an earlier run that may not
        // exist. The warning is printed by rank 0 only.
        CONSOLE_LINE(" WARNING: File " + PAD80(token) + " not found");
        return;
    }
    // Only files are deleted, never a folder.
    if (fs::is_directory(fs::symlink_status(name, ec)) || !fs::remove(name, ec) || ec) {
        ERR_MSG("ERASE: Can't delete file " + PAD80(token));
    }
}

void EXEC_FILE(const std::string&, std::string&, int&) {}

}  // namespace zuro
