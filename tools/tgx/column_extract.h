// The column-extraction tool of the external-engine batch files: it cuts a
// block of lines, and optionally a range of columns, out of an outside
// program's output so that the engine finds plain numbers in "energy.txt",
// "forces.txt" and "press.txt".
//
//   tgx FILE TEXT COUNT [FIRST LAST]
//
//   TEXT   the block's anchor: the LAST line of FILE that contains TEXT
//          (exact, case-sensitive). Programs that print a quantity more
//          than once print the final value last.
//   COUNT  COUNT > 0: COUNT lines starting with the anchor line itself;
//          COUNT < 0: the -COUNT lines that follow the anchor line.
//   FIRST LAST
//          1-based, inclusive column range kept of every line; a line that
//          ends earlier keeps what it has. Without them whole lines are kept.
//
// Carriage returns at line ends are dropped, output lines end in "\n".
// Nothing is written unless the whole block is there: a missing anchor or a
// file that ends inside the block is an error, so the engine never reads a
// half result as a whole one.
#pragma once
#include <istream>
#include <string>
#include <vector>

namespace tgx {

struct Request {
    std::string file;
    std::string text;
    long count = 0;
    long firstColumn = 0;  // 0: whole lines
    long lastColumn = 0;
};

// Parses the arguments after the program name. On failure returns false
// and sets `error` to a one-line message.
bool parseArguments(const std::vector<std::string>& args, Request& request, std::string& error);

// Cuts the requested block out of `input`. On failure returns false and
// sets `error`; `output` is then empty.
bool extract(std::istream& input, const Request& request, std::string& output, std::string& error);

// The whole tool: arguments, file, extraction. Returns the exit status
// (0 or 1); the block goes to `out`, messages to `err`.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const char* const USAGE;

}  // namespace tgx
