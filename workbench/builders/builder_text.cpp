/*
 * Converts between numbers and text for the builders' fields; the parsing itself is done by the
 * platform scan functions.
 */
#include "builders/builder_text.h"

#include <charconv>

#include "platform/number_text.h"

std::string formatFixed(double value, int precision) {
    char buffer[512];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    // A double can have 309 digits before the point, so the buffer holds about 200 decimals;
    // anything longer falls back to formatG.
    if (result.ec != std::errc()) return formatG(value, 17);
    return std::string(buffer, result.ptr);
}

int scanInts(std::string_view text, int* values, int count) {
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        size_t used = 0;
        int value = 0;
        if (at >= text.size() || !scanInt(text.substr(at), value, &used)) return i;
        values[i] = value;
        at += used;
    }
    return count;
}

double leadingNumber(std::string_view text) {
    double value = 0.0;
    return scanDouble(text, value) ? value : 0.0;
}
