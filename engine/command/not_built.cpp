// Commands whose routines are not part of this build yet. Each stops the
// engine with a clear message, so no command is ever silently ignored.

#include "command/commands.h"
#include "command/err_msg.h"

namespace zuro {

// These stubs take the same arguments as the working commands but leave them unnamed, because no
// operand is read: the stop comes whatever follows the keyword. ERR_MSG writes the text to
// "error.txt", shows it on the console, waits for Enter and then throws, so control does not
// return to the script.
void SET_WALL(const std::string&, std::string&, int&) { ERR_MSG("wall: not available in this build"); }
void SET_U_WALL(const std::string&, std::string&, int&) { ERR_MSG("u_wall: not available in this build"); }
void SET_R0_WALL(const std::string&, std::string&, int&) { ERR_MSG("r0_wall: not available in this build"); }
void SET_ALFA_WALL(const std::string&, std::string&, int&) { ERR_MSG("alfa_wall: not available in this build"); }
void SET_CUTOFF_WALL(const std::string&, std::string&, int&) { ERR_MSG("cutoff_wall: not available in this build"); }
void SET_RDF(const std::string&, std::string&, int&) { ERR_MSG("rdf: not available in this build"); }
// The text names get_particles rather than the routine, so a search for the message leads here
// although the names differ.
void SET_PARTICLES(const std::string&, std::string&, int&) { ERR_MSG("get_particles: not available in this build"); }
void SET_MSD(const std::string&, std::string&, int&) { ERR_MSG("msd: not available in this build"); }
void SET_CONDUCTIVITY(const std::string&, std::string&, int&) { ERR_MSG("cond: not available in this build"); }
void BUCKY_BALL(const std::string&, std::string&, int&) { ERR_MSG("buckyball: not available in this build"); }
void SET_LINVEL(const std::string&, std::string&, int&) { ERR_MSG("linvel: not available in this build"); }
void ROT(const std::string&, std::string&, int&) { ERR_MSG("rotate: not available in this build"); }
void CALC_CORD_NUM(const std::string&, std::string&, int&) { ERR_MSG("cord_num: not available in this build"); }
// Here too the wording of the message, select_from_file, differs from the routine's name.
void SELECT_FRM_FILE(const std::string&, std::string&, int&) { ERR_MSG("select_from_file: not available in this build"); }
void SHOCK_WAVE_COM(const std::string&, std::string&, int&) { ERR_MSG("shock_wave: not available in this build"); }
void SET_DUMMY_GEN(const std::string&, std::string&, int&) { ERR_MSG("dummy_gen: not available in this build"); }
void SET_DUMMY_MOVE(const std::string&, std::string&, int&) { ERR_MSG("dummy_move: not available in this build"); }
// Takes no arguments, as does the next stub, so these two have a different signature from the rest
// and can't be called in the same way.
void SET_FIX_ATOMS() { ERR_MSG("fix_atoms: not available in this build"); }
void SET_VZ_ZERO() { ERR_MSG("vz_zero: not available in this build"); }
void SET_HOT_WALL(const std::string&, std::string&, int&) { ERR_MSG("hot_wall: not available in this build"); }
// The particle store still sizes SHOCK_KEEP_VEL along with its other arrays, although this command
// stops before touching it.
void SET_SHOCK_VEL_CONST(const std::string&, std::string&, int&) { ERR_MSG("keep_shock_vel_const: not available in this build"); }
void FORCE_ATOM(const std::string&, std::string&, int&) { ERR_MSG("force_atom: not available in this build"); }
void TYPE_SYMBOLS(const std::string&, std::string&, int&) { ERR_MSG("type_symbols: not available in this build"); }
void SCAN_SURFACE(const std::string&, std::string&, int&) { ERR_MSG("scan_surface: not available in this build"); }
void PARSE_CALC_COND(const std::string&, std::string&, int&) { ERR_MSG("calc_cond: not available in this build"); }
void PARSE_SET_VOL_TEMP(const std::string&, std::string&, int&) { ERR_MSG("set_vol_temp: not available in this build"); }
void PARSE_CALC_COND_HEAT_SOURCE(const std::string&, std::string&, int&) { ERR_MSG("calc_cond_heat_source: not available in this build"); }
// The message says calc_cond_heat, without "source", which tells this stop apart from that of the
// stub above.
void PARSE_CALC_COND_HEAT_SOURCE2(const std::string&, std::string&, int&) { ERR_MSG("calc_cond_heat: not available in this build"); }

}  // namespace zuro
