// The engine's entry: start-up, the script read loop, command lookup and
// the repetition commands "cycle" and "end".
#pragma once

#include <string>

namespace zuro {

// Runs the script "lat.txt" of the working directory; returns the exit status.
int RUN_ENGINE();
// The same on the state as it stands, without SET_DEFAULTS first (a host
// that sets the limits of the state first).
int RUN_SCRIPT();

// Counts `steps` steps, iterations or points a command is about to run
// against the limit of the state.
void COUNT_STEPS(long long steps);
// Counts one step (sweep, iteration) a loop takes; a loop that would go on
// beyond all the steps the commands asked for stops the engine instead of
// running without end.
void COUNT_STEP_TAKEN();

std::string GET_FILE_NAME();
// Slot 1..200 of the command word; 7777 after evaluating a calculator
// statement; 0 when the word is neither.
int GET_COMMAND_ID(const std::string& word, int length);

// Reads the next script record (cut after column 80, padded with blanks to
// 80); counts it while a repetition is being recorded. False at end of script.
bool READ_SCRIPT_RECORD(std::string& record);
// Steps the script back by n records.
void BACKSPACE_SCRIPT(int n);

// Opens an existing input file by its exact name or, when that is missing,
// the path whose every missing folder and file name is the one entry of its
// folder that matches ignoring letter case.
std::string RESOLVE_INPUT_NAME(const std::string& name);

void DO_CYCLE(const std::string& line, std::string& token, int& cursor);
void DO_END_CYCLE(const std::string& line, std::string& token, int& cursor);

}  // namespace zuro
