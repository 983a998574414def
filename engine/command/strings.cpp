/*
 * Cuts script lines into tokens and converts them to numbers. Positions count from 1, and '$'
 * marks the end of the text, whether it is written there or the string simply runs out. GET_TOKEN
 * moves the caller's cursor along the line, so repeated calls yield the operands in order; GET_INT
 * and GET_DOUBLE then evaluate a token through CALC.
 */
#include "command/strings.h"

#include <cmath>

#include "command/calculator.h"
#include "command/err_msg.h"
#include "command/layout.h"

namespace zuro {

namespace {
char charAt(const std::string& s, int pos) {
    // Positions outside the string read as '$', so the scanning loops stop at its end without a
    // length test of their own.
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
    // Here `token` keeps its old text, while after trailing blanks it is cleared; callers should
    // go by the returned length.
    if (c == '$' || c == '!') return 0;
    while (c == ' ') c = charAt(line, ++cursor);
    if (c == '$' || c == '!') {
        token.clear();
        return 0;
    }
    std::string t;
    // A '!' ends a token even inside a word. The cursor stays on the character that ended it,
    // where the next call starts.
    while (c != ' ' && c != '$' && c != '!') {
        t += c;
        c = charAt(line, ++cursor);
    }
    token = t;
    return static_cast<int>(t.size());
}

int GET_INT(const std::string& token) {
    const double v = CALC(token);
    return static_cast<int>(std::round(v));  // halves away from zero
}

double GET_DOUBLE(const std::string& token) { return CALC(token); }

double GET_DOUBLE2(const std::string& token) {
    double v = 0.0;
    if (!parseFortranReal(token, v)) ERR_MSG("Incorrect double");
    return v;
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

int GET_CHAR_POS(const std::string& s, char c, int limit) {
    for (int p = 1; p <= limit; ++p) {
        const char ch = charAt(s, p);
        if (ch == c) return p;
        // A negative result tells where the text ended: looking for 'z' in "ab" with limit 5 gives
        // -3, while 0 means the limit was reached first.
        if (ch == '$') return -p;
    }
    return 0;
}

void SET_CHAR_POS(std::string& s, char c, int position) {
    if (position < 1) return;
    if (static_cast<int>(s.size()) < position) s.resize(static_cast<size_t>(position), ' ');
    s[static_cast<size_t>(position - 1)] = c;
}

int INSERT_CHAR_POS(std::string& s, char c, int position) {
    if (position < 1) position = 1;
    // A gap is filled with blanks: inserting at 5 in "ab" pads it to four characters and returns
    // 5.
    if (position > static_cast<int>(s.size()) + 1) s.resize(static_cast<size_t>(position - 1), ' ');
    s.insert(static_cast<size_t>(position - 1), 1, c);
    return static_cast<int>(s.size());
}

int GET_INT2(const std::string& s, int n) {
    int v = 0;
    bool negative = false;
    for (int p = 1; p <= n; ++p) {
        const char ch = charAt(s, p);
        if (ch == '-') negative = true;
        else if (ch >= '0' && ch <= '9') v = v * 10 + (ch - '0');
        else ERR_MSG("Can't convert to int");
    }
    return negative ? -v : v;
}

std::string PAD80(const std::string& name) {
    return name.size() >= 80 ? name.substr(0, 80) : name + std::string(80 - name.size(), ' ');
}

}  // namespace zuro
