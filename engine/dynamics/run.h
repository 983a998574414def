// One molecular-dynamics run: its set-up, its start (result files, headers,
// first frame) and its time-step loop.
#pragma once

namespace zuro {

// Run constants, consistency checks, work arrays, inverse cell and walls.
void SET_UP_RUN();
// What an energy evaluation outside a run needs of the run set-up: the
// periodicity flags from the box lengths and, before the first run, the
// inverse cell; a periodic box too small for the cut-off is refused.
void PREPARE_CELL();
// The steps ISTEP..ISTEP_END of one "run".
void RUN_TIME_STEPS();
// Opens the result files with their headers and writes the first frame.
void INIT_SOLUTION();
// Reference box and volume data of the strains, on a fresh start.
void INIT_STRESS_DATA();

}  // namespace zuro
