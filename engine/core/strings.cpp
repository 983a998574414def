#include "core/strings.h"

#include <climits>
#include <cmath>

#include "core/calculator.h"
#include "core/err_msg.h"
#include "core/layout.h"

namespace zuro {

namespace {
char charAt(const std::string& s, int pos) {
    return (pos >= 1 && pos <= static_cast<int>(s.size())) ? s[static_cast<size_t>(pos - 1)] : '$';
}
}  // namespace

int TRIM_TO_C(std::string& buffer) {
    const size_t dollar = buffer.find('$');
    if (dollar != std::string::npos) buffer.resize(dollar);
    const size_t last = buffer.find_last_not_of(' ');
    buffer.resize(last == std::string::npos ? 0 : last + 1);
    return static_cast<int>(buffer.size());
}

int GET_TOKEN(const std::string& line, std::string& token, int& cursor) {
    char c = charAt(line, cursor);
    if (c == '$' || c == '!') return 0;
    while (c == ' ') c = charAt(line, ++cursor);
    if (c == '$' || c == '!') {
        token.clear();
        return 0;
    }
    std::string t;
    while (c != ' ' && c != '$' && c != '!') {
        t += c;
        c = charAt(line, ++cursor);
    }
    token = t;
    return static_cast<int>(t.size());
}

namespace {

// A bad operand of the command being executed (the word that chose its
// routine), e.g. "Error in RUN: the operand 1/0 is not a finite number".
[[noreturn]] void badOperand(const std::string& token, const char* what) {
    ERR_MSG(ERROR_IN_COMMAND() + "the operand " + token + " " + what);
}

double finite(double v, const std::string& token) {
    if (!std::isfinite(v)) badOperand(token, "is not a finite number");
    return v;
}

}  // namespace

int GET_INT(const std::string& token) {
    const double v = std::round(finite(CALC(token), token));  // halves away from zero
    // Counts are negated and stepped, so the one value without a negative
    // counterpart is left out too.
    if (v < -INT_MAX || v > INT_MAX) badOperand(token, "is not an integer from -2147483647 to 2147483647");
    return static_cast<int>(v);
}

double GET_DOUBLE(const std::string& token) { return finite(CALC(token), token); }

double GET_PLAIN_DOUBLE(const std::string& token) {
    double v = 0.0;
    if (!parseFortranReal(token, v)) ERR_MSG("Incorrect double");
    return finite(v, token);
}

bool CMP_STR(const std::string& a, const std::string& b) { return a == b; }

int GET_LENGTH(const std::string& s) {
    const size_t dollar = s.find('$');
    return static_cast<int>(dollar == std::string::npos ? s.size() : dollar);
}

void TO_LOWER_CASE(std::string& s) {
    for (char& ch : s) {
        if (ch == '$') break;
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
}

std::string PAD80(const std::string& name) {
    return name.size() >= 80 ? name.substr(0, 80) : name + std::string(80 - name.size(), ' ');
}

}  // namespace zuro
