#include "platform/number_text.h"

#include <algorithm>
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

std::string formatUpperG(double value, int precision) {
    std::string text = formatG(value, precision);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');  // the exponent, "INF", "NAN"
    return text;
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

std::string countText(long long count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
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

namespace {

// A whole number is kept in 32 bits: its range never goes past them.
constexpr double WHOLE_MIN = -2147483648.0, WHOLE_MAX = 2147483647.0;

std::string rangeText(const NumberRule& rule) {
    const bool low = rule.min > -1e308, high = rule.max < 1e308;
    // Whole limits in all their digits: 2147483647, not 2.14748e+09.
    const int digits = rule.integer ? 10 : 6;
    const std::string lo = formatG(rule.min, digits), hi = formatG(rule.max, digits);
    if (low && high) {
        if (rule.minOpen && rule.maxOpen) return "between " + lo + " and " + hi + " (both excluded)";
        if (!rule.minOpen && !rule.maxOpen) return "from " + lo + " to " + hi;
        return std::string(rule.minOpen ? "above " : "at least ") + lo + " and " + (rule.maxOpen ? "below " : "at most ") + hi;
    }
    if (low) return (rule.minOpen ? "above " : "at least ") + lo;
    return (rule.maxOpen ? "below " : "at most ") + hi;
}

}  // namespace

std::string numberFieldProblem(const std::string& label, const std::string& text, const NumberRule& rule,
                               double& value) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        if (!rule.mayBeEmpty) return label + ": a number is needed.";
        value = 0;
        return {};
    }
    const std::string trimmed = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    double number = 0;
    size_t used = 0;
    // strtod also reads "inf", "nan" and hexadecimal numbers: none is a number here.
    const bool plain = trimmed.find_first_not_of("0123456789+-.eE") == std::string::npos;
    if (!plain || !scanDouble(trimmed, number, &used) || used != trimmed.size() || !std::isfinite(number))
        return label + ": \"" + trimmed + "\" is not a number.";
    // A whole number is written with digits alone, as the fields read it.
    const size_t digits = trimmed.find_first_not_of("+-") == 1 ? 1 : 0;
    const bool plainWhole = trimmed.find_first_not_of("0123456789", digits) == std::string::npos;
    if (rule.integer && !plainWhole) return label + ": \"" + trimmed + "\" is not a whole number.";
    const bool below = (rule.minOpen ? number <= rule.min : number < rule.min) || (rule.integer && number < WHOLE_MIN);
    const bool above = (rule.maxOpen ? number >= rule.max : number > rule.max) || (rule.integer && number > WHOLE_MAX);
    if (below || above) {
        NumberRule shown = rule;
        if (rule.integer && (number < WHOLE_MIN || number > WHOLE_MAX)) {
            shown.min = std::max(rule.min, WHOLE_MIN);
            shown.max = std::min(rule.max, WHOLE_MAX);
        }
        return label + ": " + trimmed + " is out of range; it must be " + rangeText(shown) + ".";
    }
    value = number;
    return {};
}
