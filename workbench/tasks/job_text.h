// Number layouts and small file helpers of the job writers. Every number is
// written in the C locale, whatever locale the toolkit or the user set.
#pragma once
#include <string>

// printf "%g".
std::string fmtLowerG(double value);
// printf "%.6G" and "%.8G": the toolkit's number text with 6 or 8 digits.
std::string fmtG6(double value);
std::string fmtG8(double value);
// printf "%.<decimals>f", right-aligned in at least `width` characters.
std::string fmtFixed(double value, int decimals, int width = 0);
// printf "%<width>d".
std::string fmtInt(long long value, int width = 0);

// The folder of a document path (without the trailing separator); "." for a
// bare file name.
std::string folderOf(const std::string& path);
// folder + "/" + name.
std::string joinPath(const std::string& folder, const std::string& name);

// Replaces the file with `text`; false when it cannot be created or written.
bool writeTextFile(const std::string& path, const std::string& text);
// The "Can't open <path> for write" message of the job writers.
std::string cantWriteMessage(const std::string& path);

// A name that may become a file of the job folder: 1 to 29 letters, digits,
// '_', '-' or '.', not "." or "..", and not the name of a file the engine or
// the workbench keep in that folder (compared ignoring case).
bool isSafeJobFileName(const std::string& name);
// The name of a file the engine or the workbench keep in the job folder.
bool isReservedJobFileName(const std::string& name);

// A file the engine reads, named on a script line as written (a path is
// fine): a blank, a line end or any other control character would cut the
// name or start another command, "!" would start a comment and "$" ends
// the engine's text. Returns the reason as a message, "" when the name can
// be written.
std::string scriptFileNameProblem(const std::string& name);

// The engine reads a type's name on the "type_symbols" and "qeq" lines as
// one word of at most this many characters.
constexpr size_t ENGINE_TYPE_NAME_LENGTH = 5;
// A type name as those lines carry it: 1 to 5 printable characters, no blank
// or line end (they would cut the word or start another command), no "!" (a
// comment) and no "$" (the end of the engine's text). The reason as a
// message, "" when the engine reads the name as it stands.
std::string typeNameProblem(const std::string& name);

// The text between single quotes for /bin/sh, each ' written as '\''.
std::string shellQuote(const std::string& text);
