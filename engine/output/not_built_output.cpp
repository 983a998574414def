/*
 * Answers calls for analyses with an error: the per-volume samplers only when a window is set, the
 * calc_cond routines on every call.
 */
#include "output/not_built_output.h"

#include "command/err_msg.h"
#include "command/globals.h"

namespace zuro {

void CORRFUNC(int volume) {
    // A negative FIRST_STEP means no request and passes silently; 0 already counts as one,
    // whatever ISTEP is.
    if (G.RDF_SETTINGS[static_cast<size_t>(volume)].FIRST_STEP >= 0) ERR_MSG("rdf: not available in this build");
}

void GET_MSD(int volume) {
    if (G.MSD_SETTINGS[static_cast<size_t>(volume)].FIRST_STEP >= 0) ERR_MSG("msd: not available in this build");
}

// Takes no notice of any request, so callers get neither result nor message.
void GET_CONDUCTIVITY(int) {}

void CALC_COND() { ERR_MSG("calc_cond: not available in this build"); }
void CALC_COND_HEAT_SOURCE() { ERR_MSG("calc_cond_heat_source: not available in this build"); }
void CALC_COND_HEAT_SOURCE2() { ERR_MSG("calc_cond_heat: not available in this build"); }

}  // namespace zuro
