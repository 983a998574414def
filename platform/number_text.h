// Number text in the C locale, whatever locale the toolkit or the user set.
#pragma once
#include <string>
#include <string_view>

// printf "%.<precision>g" of value.
std::string formatG(double value, int precision);
// printf "%.<precision>G" (capital exponent letter).
std::string formatUpperG(double value, int precision);

// scanf "%le" of the start of text: leading blanks skipped, the longest number
// read. Returns false when no number starts there.
bool scanDouble(std::string_view text, double& value, size_t* consumed = nullptr);

// scanf "%d": leading blanks skipped, an optional sign and decimal digits.
bool scanInt(std::string_view text, int& value, size_t* consumed = nullptr);

// A count with its noun: "1 atom", "0 atoms", "4 atoms".
std::string countText(long long count, const std::string& noun);

// `value` in at most `width` characters, with as many significant digits
// ("%.<p>g", p at most 6) as fit; a zero is never shown as "-0".
std::string fittedNumberText(double value, int width);

// What a numeric field of a dialog may hold: a real or a whole number,
// within a range whose ends may be open. The user types freely; the whole
// text is checked when the dialog is accepted.
struct NumberRule {
    bool integer = false;
    double min = -1e308, max = 1e308;
    bool minOpen = false, maxOpen = false;  // the end itself is not allowed
    bool mayBeEmpty = false;                // an empty field means "none" (read as 0)

    static NumberRule real() { return {}; }
    static NumberRule whole() { return {true}; }
    // At least `low` (`open`: above it).
    NumberRule atLeast(double low, bool open = false) const {
        NumberRule r = *this;
        r.min = low;
        r.minOpen = open;
        return r;
    }
    NumberRule nonNegative(bool open = false) const { return atLeast(0, open); }
    NumberRule positive() const { return nonNegative(true); }
    NumberRule orEmpty() const {
        NumberRule r = *this;
        r.mayBeEmpty = true;
        return r;
    }
    NumberRule between(double low, double high, bool open = false) const {
        NumberRule r = *this;
        r.min = low, r.max = high;
        r.minOpen = r.maxOpen = open;
        return r;
    }
};

// Reads the whole text of the field called `label` by the rule: the number
// (blanks around it allowed, C locale, exponents "e"/"E"), or the message
// that tells the user what is wrong with it, naming the field. An empty
// message means `value` holds the number.
std::string numberFieldProblem(const std::string& label, const std::string& text, const NumberRule& rule,
                               double& value);
