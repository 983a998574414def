// One routine per script command. Routines with operands follow one
// convention: the prepared script line (read-only), the token buffer for
// operands, and the 1-based cursor standing after the command word.
#pragma once

#include <string>

namespace zuro {

using CommandRoutine = void (*)(const std::string& line, std::string& token, int& cursor);

void DO_COPY(const std::string& line, std::string& token, int& cursor);  // copy
void DO_MOVE(const std::string& line, std::string& token, int& cursor);  // move
void DO_SELECT(const std::string& line, std::string& token, int& cursor);  // select
void DO_WRITE(const std::string& line, std::string& token, int& cursor);  // write
void DO_MUL(const std::string& line, std::string& token, int& cursor);  // mul
void DELETE_SELECTED();  // del
void DO_APPEND(const std::string& line, std::string& token, int& cursor);  // append
void SET_FORMAT(const std::string& line, std::string& token, int& cursor);  // output
void GENERATE(const std::string& line, std::string& token, int& cursor);  // gen
void READ_FILE(const std::string& line, std::string& token, int& cursor);  // read
void DO_SET(const std::string& line, std::string& token, int& cursor);  // set
void DO_BOX(const std::string& line, std::string& token, int& cursor);  // box
void FREE_MEMORY();  // mem_free
void SET_WALL(const std::string& line, std::string& token, int& cursor);  // wall
void SET_MASS(const std::string& line, std::string& token, int& cursor);  // mass
void SET_CHARGE(const std::string& line, std::string& token, int& cursor);  // z
void SET_AC(const std::string& line, std::string& token, int& cursor);  // ac
void SET_ALFA(const std::string& line, std::string& token, int& cursor);  // alfa
void SET_U(const std::string& line, std::string& token, int& cursor);  // u
void SET_R0(const std::string& line, std::string& token, int& cursor);  // r0
void SET_RC(const std::string& line, std::string& token, int& cursor);  // rc
void SET_U_WALL(const std::string& line, std::string& token, int& cursor);  // u_wall
void SET_R0_WALL(const std::string& line, std::string& token, int& cursor);  // r0_wall
void SET_ALFA_WALL(const std::string& line, std::string& token, int& cursor);  // alfa_wall
void SET_T0(const std::string& line, std::string& token, int& cursor);  // temp
void SET_CUTOFF_WALL(const std::string& line, std::string& token, int& cursor);  // cutoff_wall
void RUN_MD(const std::string& line, std::string& token, int& cursor);  // run
void SET_DTIME(const std::string& line, std::string& token, int& cursor);  // dtime
void SET_PRINT(const std::string& line, std::string& token, int& cursor);  // print
void SET_SAVE(const std::string& line, std::string& token, int& cursor);  // save
void SET_VELPER(const std::string& line, std::string& token, int& cursor);  // velper
void SET_RDF(const std::string& line, std::string& token, int& cursor);  // rdf
void SET_POTEN(const std::string& line, std::string& token, int& cursor);  // poten
void SET_PARTICLES(const std::string& line, std::string& token, int& cursor);  // get_particles
void EXEC_FILE(const std::string& line, std::string& token, int& cursor);  // exec
void SORTING(const std::string& line, std::string& token, int& cursor);  // sort
void STRES(const std::string& line, std::string& token, int& cursor);  // stress
void SCAL(const std::string& line, std::string& token, int& cursor);  // scale
void SET_RLIST(const std::string& line, std::string& token, int& cursor);  // rlist
void SET_DENS(const std::string& line, std::string& token, int& cursor);  // density
void SET_MSD(const std::string& line, std::string& token, int& cursor);  // msd
void DO_ERASE(const std::string& line, std::string& token, int& cursor);  // erase
void SET_CONDUCTIVITY(const std::string& line, std::string& token, int& cursor);  // cond
void SET_PRESS(const std::string& line, std::string& token, int& cursor);  // press
void SET_CLAMP(const std::string& line, std::string& token, int& cursor);  // clamp
void SET_TSTRESS(const std::string& line, std::string& token, int& cursor);  // tstress
void SET_AN(const std::string& line, std::string& token, int& cursor);  // an
void BUCKY_BALL(const std::string& line, std::string& token, int& cursor);  // buckyball
void SET_LINVEL(const std::string& line, std::string& token, int& cursor);  // linvel
void ROT(const std::string& line, std::string& token, int& cursor);  // rotate
void SET_RX(const std::string& line, std::string& token, int& cursor);  // rx
void SET_UX(const std::string& line, std::string& token, int& cursor);  // ux
void SET_AMX(const std::string& line, std::string& token, int& cursor);  // amx
void CALC_CORD_NUM(const std::string& line, std::string& token, int& cursor);  // cord_num
void SET_VEC_A(const std::string& line, std::string& token, int& cursor);  // vec_a
void SET_VEC_B(const std::string& line, std::string& token, int& cursor);  // vec_b
void SET_VEC_C(const std::string& line, std::string& token, int& cursor);  // vec_c
void SET_EWALD(const std::string& line, std::string& token, int& cursor);  // ewald
void SET_QQQ(const std::string& line, std::string& token, int& cursor);  // q
void SET_BKSA(const std::string& line, std::string& token, int& cursor);  // bksa
void SET_BKSB(const std::string& line, std::string& token, int& cursor);  // bksb
void SET_BKSC(const std::string& line, std::string& token, int& cursor);  // bksc
void SET_QEQ(const std::string& line, std::string& token, int& cursor);  // qeq
void SET_DIR_COLUMB(const std::string& line, std::string& token, int& cursor);  // direct_columb
void SET_INTEGRATOR(const std::string& line, std::string& token, int& cursor);  // integrator
void SET_C25(const std::string& line, std::string& token, int& cursor);  // c25
void SELECT_FRM_FILE(const std::string& line, std::string& token, int& cursor);  // select_from_file
void SHOCK_WAVE_COM(const std::string& line, std::string& token, int& cursor);  // shock_wave
void SET_LJ_SIGMA(const std::string& line, std::string& token, int& cursor);  // lj_sigma
void SET_LJ_N(const std::string& line, std::string& token, int& cursor);  // lj_n
void SET_LJ_M(const std::string& line, std::string& token, int& cursor);  // lj_m
void SET_RGL_A(const std::string& line, std::string& token, int& cursor);  // rgl_a
void SET_RGL_HI(const std::string& line, std::string& token, int& cursor);  // rgl_hi
void SET_RGL_P(const std::string& line, std::string& token, int& cursor);  // rgl_p
void SET_RGL_Q(const std::string& line, std::string& token, int& cursor);  // rgl_q
void SET_RGL_R0(const std::string& line, std::string& token, int& cursor);  // rgl_r0
void SET_DIAM(const std::string& line, std::string& token, int& cursor);  // diam
void SET_EMIN(const std::string& line, std::string& token, int& cursor);  // emin
void SET_DUMMY_GEN(const std::string& line, std::string& token, int& cursor);  // dummy_gen
void SET_DUMMY_MOVE(const std::string& line, std::string& token, int& cursor);  // dummy_move
void SET_FIX_ATOMS();  // fix_atoms
void SET_VZ_ZERO();  // vz_zero
void SET_HOT_WALL(const std::string& line, std::string& token, int& cursor);  // hot_wall
void SET_CHANGE_SIZE(const std::string& line, std::string& token, int& cursor);  // change_size
void SET_PRESS_DEFORMATION();  // const_deform
void SET_MINIMIZE(const std::string& line, std::string& token, int& cursor);  // minimize
void RUN_MONTE_CARLO(const std::string& line, std::string& token, int& cursor);  // run_mc
void TRACEATOM(const std::string& line, std::string& token, int& cursor);  // trace_atoms
void SET_SHOCK_VEL_CONST(const std::string& line, std::string& token, int& cursor);  // keep_shock_vel_const
void DO_OUTPUT_TIME(const std::string& line, std::string& token, int& cursor);  // output_time
void SET_STRESS_MAP();  // stress_map
void SET_DERIVATE(const std::string& line, std::string& token, int& cursor);  // derive
void FORCE_ATOM(const std::string& line, std::string& token, int& cursor);  // force_atom
void TYPE_SYMBOLS(const std::string& line, std::string& token, int& cursor);  // type_symbols
void REVERSE_VELOCITIES(const std::string& line, std::string& token, int& cursor);  // reverse_velocities
void SCAN_SURFACE(const std::string& line, std::string& token, int& cursor);  // scan_surface
void PARSE_CALC_COND(const std::string& line, std::string& token, int& cursor);  // calc_cond
void PARSE_SET_VOL_TEMP(const std::string& line, std::string& token, int& cursor);  // set_vol_temp
void PARSE_CALC_COND_HEAT_SOURCE(const std::string& line, std::string& token, int& cursor);  // calc_cond_heat_source
void PARSE_CALC_COND_HEAT(const std::string& line, std::string& token, int& cursor);  // calc_cond_heat
void READ_GROUP(int count, const std::string& line, std::string& token, int& cursor);  // group, after its count

// What a command between two runs does to the integrator's history (the
// forces and accelerations the last step left for the next, and the Gear
// derivatives, velocities among them): a run goes on with it only when
// nothing it was worked out from has changed since.
enum class HistoryRule {
    Drops,          // may move, add or change particles, masses, the potential or the box
    Keeps,          // changes none of them: output, reports, selections, loop control
    KeepsIfRepeat,  // a run setting: keeps the history when it repeats what is in force
};

struct CommandEntry {
    const char* name;
    CommandRoutine routine;  // nullptr: handled by the read loop itself
    HistoryRule history = HistoryRule::Drops;
};

inline constexpr int COMMAND_SLOTS = 200;
inline constexpr int COMMANDS_USED = 104;
// The rows without a routine, whose commands the read loop carries out itself:
// "finish" ends the run, "group" reads its own lines from the script.
inline constexpr int FINISH_COMMAND = 1;
inline constexpr int GROUP_COMMAND = 5;
// Slots 1..104 in slot order (index 0 is slot 1); slots 105..200 hold "0".
extern const CommandEntry COMMAND_TABLE[COMMANDS_USED];

}  // namespace zuro
