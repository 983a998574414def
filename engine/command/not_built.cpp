// Commands whose routines are not part of this build yet. Each stops the
// engine with a clear message, so no command is ever silently ignored.

#include "command/commands.h"
#include "command/err_msg.h"

namespace zuro {

void SET_WALL(const std::string&, std::string&, int&) { ERR_MSG("wall: not available in this build"); }
void SET_MASS(const std::string&, std::string&, int&) { ERR_MSG("mass: not available in this build"); }
void SET_ZARIAD(const std::string&, std::string&, int&) { ERR_MSG("z: not available in this build"); }
void SET_AC(const std::string&, std::string&, int&) { ERR_MSG("ac: not available in this build"); }
void SET_ALFA(const std::string&, std::string&, int&) { ERR_MSG("alfa: not available in this build"); }
void SET_U(const std::string&, std::string&, int&) { ERR_MSG("u: not available in this build"); }
void SET_R0(const std::string&, std::string&, int&) { ERR_MSG("r0: not available in this build"); }
void SET_RC(const std::string&, std::string&, int&) { ERR_MSG("rc: not available in this build"); }
void SET_U_WALL(const std::string&, std::string&, int&) { ERR_MSG("u_wall: not available in this build"); }
void SET_R0_WALL(const std::string&, std::string&, int&) { ERR_MSG("r0_wall: not available in this build"); }
void SET_ALFA_WALL(const std::string&, std::string&, int&) { ERR_MSG("alfa_wall: not available in this build"); }
void SET_CUTOFF_WALL(const std::string&, std::string&, int&) { ERR_MSG("cutoff_wall: not available in this build"); }
void SET_RDF(const std::string&, std::string&, int&) { ERR_MSG("rdf: not available in this build"); }
void SET_POTEN(const std::string&, std::string&, int&) { ERR_MSG("poten: not available in this build"); }
void SET_PARTICLES(const std::string&, std::string&, int&) { ERR_MSG("get_particles: not available in this build"); }
void SET_RLIST(const std::string&, std::string&, int&) { ERR_MSG("rlist: not available in this build"); }
void SET_DENS(const std::string&, std::string&, int&) { ERR_MSG("density: not available in this build"); }
void SET_MSD(const std::string&, std::string&, int&) { ERR_MSG("msd: not available in this build"); }
void SET_CONDUCTIVITY(const std::string&, std::string&, int&) { ERR_MSG("cond: not available in this build"); }
void SET_AN(const std::string&, std::string&, int&) { ERR_MSG("an: not available in this build"); }
void BUCKY_BALL(const std::string&, std::string&, int&) { ERR_MSG("buckyball: not available in this build"); }
void SET_LINVEL(const std::string&, std::string&, int&) { ERR_MSG("linvel: not available in this build"); }
void ROT(const std::string&, std::string&, int&) { ERR_MSG("rotate: not available in this build"); }
void CALC_CORD_NUM(const std::string&, std::string&, int&) { ERR_MSG("cord_num: not available in this build"); }
void SET_EWALD(const std::string&, std::string&, int&) { ERR_MSG("ewald: not available in this build"); }
void SET_QQQ(const std::string&, std::string&, int&) { ERR_MSG("q: not available in this build"); }
void SET_BKSA(const std::string&, std::string&, int&) { ERR_MSG("bksa: not available in this build"); }
void SET_BKSB(const std::string&, std::string&, int&) { ERR_MSG("bksb: not available in this build"); }
void SET_BKSC(const std::string&, std::string&, int&) { ERR_MSG("bksc: not available in this build"); }
void SET_QEQ(const std::string&, std::string&, int&) { ERR_MSG("qeq: not available in this build"); }
void SET_DIR_COLUMB(const std::string&, std::string&, int&) { ERR_MSG("direct_columb: not available in this build"); }
void SET_C25(const std::string&, std::string&, int&) { ERR_MSG("c25: not available in this build"); }
void SELECT_FRM_FILE(const std::string&, std::string&, int&) { ERR_MSG("select_from_file: not available in this build"); }
void SHOCK_WAVE_COM(const std::string&, std::string&, int&) { ERR_MSG("shock_wave: not available in this build"); }
void SET_LJ_SIGMA(const std::string&, std::string&, int&) { ERR_MSG("lj_sigma: not available in this build"); }
void SET_LJ_N(const std::string&, std::string&, int&) { ERR_MSG("lj_n: not available in this build"); }
void SET_LJ_M(const std::string&, std::string&, int&) { ERR_MSG("lj_m: not available in this build"); }
void SET_RGL_A(const std::string&, std::string&, int&) { ERR_MSG("rgl_a: not available in this build"); }
void SET_RGL_HI(const std::string&, std::string&, int&) { ERR_MSG("rgl_hi: not available in this build"); }
void SET_RGL_P(const std::string&, std::string&, int&) { ERR_MSG("rgl_p: not available in this build"); }
void SET_RGL_Q(const std::string&, std::string&, int&) { ERR_MSG("rgl_q: not available in this build"); }
void SET_RGL_R0(const std::string&, std::string&, int&) { ERR_MSG("rgl_r0: not available in this build"); }
void SET_DIAM(const std::string&, std::string&, int&) { ERR_MSG("diam: not available in this build"); }
void SET_EMIN(const std::string&, std::string&, int&) { ERR_MSG("emin: not available in this build"); }
void SET_DUMMY_GEN(const std::string&, std::string&, int&) { ERR_MSG("dummy_gen: not available in this build"); }
void SET_DUMMY_MOVE(const std::string&, std::string&, int&) { ERR_MSG("dummy_move: not available in this build"); }
void SET_FIX_ATOMS() { ERR_MSG("fix_atoms: not available in this build"); }
void SET_VZ_ZERO() { ERR_MSG("vz_zero: not available in this build"); }
void SET_HOT_WALL(const std::string&, std::string&, int&) { ERR_MSG("hot_wall: not available in this build"); }
void TRACEATOM(const std::string&, std::string&, int&) { ERR_MSG("trace_atoms: not available in this build"); }
void SET_SHOCK_VEL_CONST(const std::string&, std::string&, int&) { ERR_MSG("keep_shock_vel_const: not available in this build"); }
void SET_DERIVATE(const std::string&, std::string&, int&) { ERR_MSG("derive: not available in this build"); }
void FORCE_ATOM(const std::string&, std::string&, int&) { ERR_MSG("force_atom: not available in this build"); }
void TYPE_SYMBOLS(const std::string&, std::string&, int&) { ERR_MSG("type_symbols: not available in this build"); }
void SCAN_SURFACE(const std::string&, std::string&, int&) { ERR_MSG("scan_surface: not available in this build"); }
void PARSE_CALC_COND(const std::string&, std::string&, int&) { ERR_MSG("calc_cond: not available in this build"); }
void PARSE_SET_VOL_TEMP(const std::string&, std::string&, int&) { ERR_MSG("set_vol_temp: not available in this build"); }
void PARSE_CALC_COND_HEAT_SOURCE(const std::string&, std::string&, int&) { ERR_MSG("calc_cond_heat_source: not available in this build"); }
void PARSE_CALC_COND_HEAT_SOURCE2(const std::string&, std::string&, int&) { ERR_MSG("calc_cond_heat: not available in this build"); }

}  // namespace zuro
