/*
 * Keeps two running totals in G, steps asked and steps taken, and checks one on each call.
 */
#include "core/step_limit.h"

#include <string>

#include "core/err_msg.h"
#include "core/globals.h"

namespace zuro {

void COUNT_STEPS(long long steps) {
    // A negative count must not lower the total.
    if (steps > 0) G.STEPS_ASKED += steps;
    if (G.STEPS_ASKED > G.STEP_LIMIT)
        ERR_MSG(ERROR_IN_COMMAND() + "the script asks for more than " + std::to_string(G.STEP_LIMIT) +
                " steps, the limit of this run");
}

void COUNT_STEP_TAKEN() {
    // With 10 asked, the tenth step passes and the eleventh stops.
    if (++G.STEPS_TAKEN > G.STEPS_ASKED)
        ERR_MSG(ERROR_IN_COMMAND() + "the run goes on beyond the " + std::to_string(G.STEPS_ASKED) +
                " steps the script asked for");
}

}  // namespace zuro
