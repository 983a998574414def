// The state file "resume.bin": a binary snapshot of the engine's state that
// a later script reads back to continue a simulation where it was left.
#pragma once

#include <cstdio>
#include <string>

namespace zuro {

// "write state [file]" and "read state [file [replace]]"; the cursor stands
// after the word "state".
void WRITE_STATE_COMMAND(const std::string& line, std::string& token, int& cursor);
void READ_STATE_COMMAND(const std::string& line, std::string& token, int& cursor);

// Writes every record of the state to `file` from its beginning. Returns
// false when the system could not write.
bool WRITE_STATE(std::FILE* file);
// Reads the records of `file` into the global state; `name` is the file's
// name for messages. Every failure stops through the fatal path.
void READ_STATE(std::FILE* file, const std::string& name);

}  // namespace zuro
