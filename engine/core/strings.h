// Script string utilities. The engine's texts end at their first "$"; here a
// std::string holds the characters before it, and position len+1 reads as "$".
// Positions and cursors are 1-based.
#pragma once

#include <string>

namespace zuro {

// Removes trailing blanks; text from a "$" on is not part of the string.
int TRIM_TO_C(std::string& buffer);
// Copies the next blank-delimited token into `token`; returns its length, or
// 0 at the end of the line or at a "!" comment (cursor and token unchanged).
int GET_TOKEN(const std::string& line, std::string& token, int& cursor);
// The operand readers. A value that is not finite, or an integer beyond
// -2147483647..2147483647, stops the engine with a message naming the
// command whose operand it is.
int GET_INT(const std::string& token);        // calculator value, halves away from zero
double GET_DOUBLE(const std::string& token);  // calculator value
double GET_PLAIN_DOUBLE(const std::string& token); // plain number, "Incorrect double" otherwise
bool CMP_STR(const std::string& a, const std::string& b);
int GET_LENGTH(const std::string& s);
void TO_LOWER_CASE(std::string& s);

// A file name padded with blanks to 80 characters, as messages show it.
std::string PAD80(const std::string& name);

}  // namespace zuro
