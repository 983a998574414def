/*
 * Defines the engine state and resets it as a whole.
 */
#include "core/globals.h"

namespace zuro {

EngineState G;

// Start-up values come from the state structs' own initializers.
void SET_DEFAULTS() { G = EngineState{}; }

}  // namespace zuro
