// Small shared pieces of the builders: the outcome a dialog handler shows, and
// the number layouts the builders' fields use, all in the C locale.
#pragma once
#include <string>
#include <string_view>

#include "platform/number_text.h"  // formatUpperG

// What a builder operation hands back to its dialog: nothing to show, or an
// error box with its title and text.
struct BuilderOutcome {
    std::string title;
    std::string text;

    bool ok() const { return text.empty(); }
    static BuilderOutcome success() { return {}; }
    static BuilderOutcome error(std::string text, std::string title = "Error") {
        return {std::move(title), std::move(text)};
    }
};

// printf "%.<precision>f".
std::string formatFixed(double value, int precision);
// Reads up to `count` integers as scanf "%d%d..." does: each skips leading
// white space and stops the scan at the first text that is not an integer.
// Returns how many were read; the others keep their values.
int scanInts(std::string_view text, int* values, int count);
// The leading-number rule of the dialog fields: the longest leading number,
// 0 when the text does not start with one.
double leadingNumber(std::string_view text);
