// One molecular-dynamics run: its set-up, its start (result files, headers,
// first frame) and its time-step loop.
#pragma once

#include <string>

namespace zuro {

// Run constants, consistency checks, work arrays, inverse cell and walls.
void CONSTA();
// What an energy evaluation outside a run needs of the run set-up: the
// periodicity flags from the box lengths and, before the first run, the
// inverse cell; a periodic box too small for the cut-off is refused.
void PREPARE_CELL();
// The steps ISTEP..ISTEP_END of one "run".
void TOMAS();
// Opens the result files with their headers and writes the first frame.
void INIT_SOLUTION();
// Reference box and volume data of the strains, on a fresh start.
void INIT_STRESS_DATA();

// Name of a volume's result file with the digit (2..5) inserted before the
// first "." or appended; digit 0 gives the name itself.
std::string VOLUME_FILE_NAME(const std::string& volumeName, int digit);
// The digits of every result file a volume may have: stress (0, the name
// itself), temperature, distribution, mean-square displacement, conductivity.
inline constexpr int VOLUME_FILE_DIGITS[] = {0, 2, 3, 4, 5};
// Stops the engine unless the volume name can name its result files: 1 to 29
// letters, digits, "_", "-" and ".", not "." or "..", and none of its files
// one that the engine uses itself.
void CHECK_VOLUME_NAME(const std::string& name);

}  // namespace zuro
