// The one place where the engine's global state lives. Each subsystem owns a
// part of it (its state_*.h); routines read and write it through `G`.
#pragma once

#include "QEQ/state_qeq.h"
#include "command/state_command.h"
#include "dynamics/state_dynamics.h"
#include "interactions/state_interactions.h"
#include "output/state_output.h"

namespace zuro {

struct EngineState : CommandState, InteractionState, DynamicsState, OutputState, QeqState {};

extern EngineState G;

// Gives every global its start-up value (closing any file the state holds).
void SET_DEFAULTS();

// Views of the interleaved coordinates, 1-based like every particle array.
inline double& POS_X(int i) { return G.POSITIONS[3 * static_cast<size_t>(i)]; }
inline double& POS_Y(int i) { return G.POSITIONS[3 * static_cast<size_t>(i) + 1]; }
inline double& POS_Z(int i) { return G.POSITIONS[3 * static_cast<size_t>(i) + 2]; }

}  // namespace zuro
