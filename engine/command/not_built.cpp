// Commands whose routines are not part of this build yet. Each stops the
// engine with a clear message, so no command is ever silently ignored.

#include "command/commands.h"
#include "command/err_msg.h"

namespace zuro {

void SET_RDF(const std::string&, std::string&, int&) { ERR_MSG("rdf: not available in this build"); }
void SET_PARTICLES(const std::string&, std::string&, int&) { ERR_MSG("get_particles: not available in this build"); }
void SET_MSD(const std::string&, std::string&, int&) { ERR_MSG("msd: not available in this build"); }
void SET_CONDUCTIVITY(const std::string&, std::string&, int&) { ERR_MSG("cond: not available in this build"); }
void CALC_CORD_NUM(const std::string&, std::string&, int&) { ERR_MSG("cord_num: not available in this build"); }
void SELECT_FRM_FILE(const std::string&, std::string&, int&) { ERR_MSG("select_from_file: not available in this build"); }
void TYPE_SYMBOLS(const std::string&, std::string&, int&) { ERR_MSG("type_symbols: not available in this build"); }
void PARSE_CALC_COND(const std::string&, std::string&, int&) { ERR_MSG("calc_cond: not available in this build"); }
void PARSE_SET_VOL_TEMP(const std::string&, std::string&, int&) { ERR_MSG("set_vol_temp: not available in this build"); }
void PARSE_CALC_COND_HEAT_SOURCE(const std::string&, std::string&, int&) { ERR_MSG("calc_cond_heat_source: not available in this build"); }
void PARSE_CALC_COND_HEAT_SOURCE2(const std::string&, std::string&, int&) { ERR_MSG("calc_cond_heat: not available in this build"); }

}  // namespace zuro
