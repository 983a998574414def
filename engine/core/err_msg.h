// The engine's console and its one fatal path.
#pragma once

#include <iosfwd>
#include <string>

namespace zuro {

// Thrown to end the engine; RUN_ENGINE turns it into the exit status.
struct EngineExit {
    int status;
};

// Writes "error.txt", the end marker in "out_xyz.txt" and the console lines,
// waits for one line of input (returns at end of input) and ends with status 1.
// While a script line executes, the message is followed by the place
// (SCRIPT_PLACE), so the user finds the line in a long script.
[[noreturn]] void ERR_MSG(const std::string& message);

// " (lat.txt line 5: rc abc 1 1)" while a script line executes; empty
// between lines.
std::string SCRIPT_PLACE();

// What ERR_MSG leaves (the files, the console lines, the wait) without
// ending the engine. The message becomes one line.
void REPORT_FATAL(const std::string& message);

// The fatal path also ends the progress file with its end line, so that a
// monitor sees the run is over. The progress file is output's: it hands its
// writer here when the engine starts, and the fatal path calls it after
// "error.txt" is written.
using EndLineWriter = void (*)();
void SET_END_LINE_WRITER(EndLineWriter writer);

// "Error in RUN: ": the start of a message about the command being
// executed; empty outside a command.
std::string ERROR_IN_COMMAND();

// Ends the engine normally (status 0).
[[noreturn]] void ENGINE_FINISH();

// One console line.
void CONSOLE_LINE(const std::string& text);
void CONSOLE_FLUSH();

// Where the console goes; tests replace the streams.
void SET_CONSOLE(std::ostream* out, std::istream* in);
std::ostream& CONSOLE_OUT();
std::istream& CONSOLE_IN();

}  // namespace zuro
