// The limit on the steps of one job: what the script's commands ask for is
// counted against the state's limit, and what the loops take against what
// was asked, so that no loop runs without end.
#pragma once

namespace zuro {

// Counts `steps` steps, iterations or points a command is about to run
// against the limit of the state.
void COUNT_STEPS(long long steps);
// Counts one step (sweep, iteration) a loop takes; a loop that would go on
// beyond all the steps the commands asked for stops the engine instead of
// running without end.
void COUNT_STEP_TAKEN();

}  // namespace zuro
