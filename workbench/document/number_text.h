// Number text in the C locale, whatever locale the toolkit or the user set.
#pragma once
#include <string>
#include <string_view>

// printf "%.<precision>g" of value.
std::string formatG(double value, int precision);

// scanf "%le" of the start of text: leading blanks skipped, the longest number
// read. Returns false when no number starts there.
bool scanDouble(std::string_view text, double& value, size_t* consumed = nullptr);

// scanf "%d": leading blanks skipped, an optional sign and decimal digits.
bool scanInt(std::string_view text, int& value, size_t* consumed = nullptr);

// `value` in at most `width` characters, with as many significant digits
// ("%.<p>g", p at most 6) as fit; a zero is never shown as "-0".
std::string fittedNumberText(double value, int width);

