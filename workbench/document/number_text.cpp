#include "document/number_text.h"

#include <cerrno>
#include <cmath>
#include <charconv>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// The part of `text` that strtod or strtol can read: the leading white
// space and the first word. A number holds no white space, so the result is
// the same as reading the whole text, and a caller that walks a large text
// number by number does not copy the rest of it at every step.
std::string_view firstWord(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    size_t end = 0;
    while (end < text.size() && isSpace(text[end])) ++end;
    while (end < text.size() && !isSpace(text[end])) ++end;
    return text.substr(0, end);
}

}  // namespace

std::string formatG(double value, int precision) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return std::string(buffer, result.ptr);
}

bool scanDouble(std::string_view text, double& value, size_t* consumed) {
    std::string copy(firstWord(text));
    const char* start = copy.c_str();
    char* end = nullptr;
    errno = 0;
    double parsed = strtod_l(start, &end, cLocale());
    if (end == start) return false;
    value = parsed;
    if (consumed) *consumed = size_t(end - start);
    return true;
}

bool scanInt(std::string_view text, int& value, size_t* consumed) {
    std::string copy(firstWord(text));
    const char* start = copy.c_str();
    char* end = nullptr;
    errno = 0;
    long parsed = strtol_l(start, &end, 10, cLocale());
    if (end == start) return false;
    if (parsed > INT_MAX) parsed = INT_MAX;
    if (parsed < INT_MIN) parsed = INT_MIN;
    value = int(parsed);
    if (consumed) *consumed = size_t(end - start);
    return true;
}

std::string fittedNumberText(double value, int width) {
    if (value == 0) value = 0;  // no "-0"
    std::string text;
    for (int digits = 6; digits >= 1; --digits) {
        text = formatG(value, digits);
        if (int(text.size()) <= width) break;
    }
    return text == "-0" ? "0" : text;
}

