/*
 * Computes the value of an arithmetic expression by recursive descent, working out numbers while
 * it reads instead of building a tree. CALC cuts the text and hands it to an Evaluator, whose
 * grammar methods call one another from the loosest binding to the tightest: assignment, sum,
 * product, power, sign, parentheses, atom. They share one current token: each expects its first
 * token to be loaded already and leaves the first token it doesn't use for its caller. Variables
 * live in the global table G.CALC_VARIABLES, so they outlast a single call. Errors go through
 * ERR_MSG.
 */
#include "core/calculator.h"

#include <cmath>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/strings.h"

namespace zuro {

namespace {

constexpr double PI = 3.141592653589793;

// None also marks the end of the text, so the operator loops stop on it without a separate end
// test.
enum class Kind { None, Delimiter, Name, Number };

bool IS_ALPHA(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IS_DIGIT(char c) { return c >= '0' && c <= '9'; }
bool STR_CHAR(char c) {
    switch (c) {
        case '+': case '-': case '*': case '/': case '^': case '=': case '(': case ')': return true;
        default: return false;
    }
}

// `name`: the unknown function or variable, which the message names.
[[noreturn]] void SERROR(int code, const std::string& name = std::string()) {
    // The code passed to SERROR is the index into this table, so the order must match the calls.
    static const char* const messages[] = {
        " CALC: Syntaxis ERROR", " CALC: Parenthesis not mach", " CALC: no expession to calc",
        " CALC: Function not found", " CALC: Variable not defined"};
    ERR_MSG(name.empty() ? std::string(messages[code]) : messages[code] + (": " + name));
}

class Evaluator {
public:
    explicit Evaluator(const std::string& text) : prog_(text) {}

    double run() {
        NEXT_TOKEN();
        if (kind_ == Kind::None) SERROR(2);
        return EVAL_ASSIGNMENT();
    }

private:
    // Past the end this gives '$', which IS_DELIM accepts, so the scanning loops stop there
    // without a bounds check of their own.
    char at(size_t p) const { return p < prog_.size() ? prog_[p] : '$'; }
    bool IS_DELIM(char c) const { return STR_CHAR(c) || c == '$'; }

    // Names and numbers run up to the next operator, parenthesis, '=' or the end, so "x1" is one
    // name. Blanks are not skipped: one inside a name or number becomes part of the token.
    void NEXT_TOKEN() {
        const char c = at(pos_);
        if (c == '$') {
            kind_ = Kind::None;
            return;
        }
        if (STR_CHAR(c)) {
            kind_ = Kind::Delimiter;
            token_.assign(1, c);
            ++pos_;
            return;
        }
        if (IS_ALPHA(c)) {
            const size_t start = pos_;
            while (!IS_DELIM(at(pos_))) ++pos_;
            token_ = prog_.substr(start, pos_ - start);
            kind_ = Kind::Name;
            return;
        }
        if (IS_DIGIT(c)) {
            const size_t start = pos_;
            while (!IS_DELIM(at(pos_))) {
                ++pos_;
                // A signed exponent belongs to the number: "1e-3" is one value.
                const char e = at(pos_ - 1);
                // The sign is taken in only between an exponent letter and a digit, after a plain
                // mantissa. In "1e-3-2" the first minus joins the number and the second, which
                // follows '3', subtracts; in "2e-x" the minus stays an operator.
                if ((e == 'e' || e == 'E' || e == 'd' || e == 'D') && (at(pos_) == '+' || at(pos_) == '-') &&
                    IS_DIGIT(at(pos_ + 1)) && isMantissa(start, pos_ - 1))
                    ++pos_;
            }
            token_ = prog_.substr(start, pos_ - start);
            kind_ = Kind::Number;
            return;
        }
        kind_ = Kind::None;
        token_.clear();
    }

    // Digits with at most one point: the text before an exponent letter.
    bool isMantissa(size_t from, size_t to) const {
        int points = 0;
        for (size_t p = from; p < to; ++p) {
            if (at(p) == '.') ++points;
            else if (!IS_DIGIT(at(p))) return false;
        }
        return points <= 1;
    }

    // Tests the current token, where IS_DELIM tests a single character.
    bool isDelim(char d) const { return kind_ == Kind::Delimiter && token_[0] == d; }

    // Returns the slot of an existing variable, so a repeated assignment overwrites it, or appends
    // a new one with value 0.
    int FIND_PLACE(const std::string& name) {
        if (static_cast<int>(name.size()) > CALC_NAME_MAX)
            ERR_MSG(" CALC: Variable name longer than 29 characters: " + name);
        for (int i = 0; i < G.CALC_VARIABLE_COUNT; ++i)
            if (G.CALC_VARIABLES[static_cast<size_t>(i)].name == name) return i;
        if (G.CALC_VARIABLE_COUNT >= N_CALC_VARIABLES)
            ERR_MSG(" CALC: Too many variables (at most 100): " + name);
        auto& entry = G.CALC_VARIABLES[static_cast<size_t>(G.CALC_VARIABLE_COUNT)];
        entry.name = name;
        entry.value = 0.0;
        return G.CALC_VARIABLE_COUNT++;
    }

    // Reading never creates a variable, unlike FIND_PLACE; an unknown name is an error.
    double FIND_VAR(const std::string& name) const {
        for (int i = 0; i < G.CALC_VARIABLE_COUNT; ++i)
            if (G.CALC_VARIABLES[static_cast<size_t>(i)].name == name) return G.CALC_VARIABLES[static_cast<size_t>(i)].value;
        SERROR(4, name);
    }

    double EVAL_ASSIGNMENT() {
        if (kind_ == Kind::Name) {
            // Only the token after the name tells an assignment from an expression. This position
            // is just past the name, so restoring it with the token and kind undoes the look
            // ahead.
            const size_t savedPos = pos_;
            const std::string name = token_;
            NEXT_TOKEN();
            if (isDelim('=')) {
                // The slot is taken before the right side is evaluated: with x new, "x=x+1" reads
                // 0 and stores 1.
                const int slot = FIND_PLACE(name);
                NEXT_TOKEN();
                const double v = EVAL_SUM();
                G.CALC_VARIABLES[static_cast<size_t>(slot)].value = v;
                return v;
            }
            pos_ = savedPos;
            token_ = name;
            kind_ = Kind::Name;
        }
        return EVAL_SUM();
    }

    // The loop groups from the left: "8-3-2" is (8-3)-2 = 3.
    double EVAL_SUM() {
        double v = EVAL_PRODUCT();
        while (isDelim('+') || isDelim('-')) {
            const char op = token_[0];
            NEXT_TOKEN();
            const double r = EVAL_PRODUCT();
            v = (op == '+') ? v + r : v - r;
        }
        return v;
    }

    double EVAL_PRODUCT() {
        double v = EVAL_POWER();
        while (isDelim('*') || isDelim('/')) {
            const char op = token_[0];
            NEXT_TOKEN();
            const double r = EVAL_POWER();
            v = (op == '*') ? v * r : v / r;
        }
        return v;
    }

    // The exponent is read by recursion, so powers group from the right: "2^3^2" is 2^9 = 512. The
    // base comes from EVAL_SIGN, so a sign binds tighter than the power: "-2^2" is (-2)^2 = 4.
    double EVAL_POWER() {
        double v = EVAL_SIGN();
        if (isDelim('^')) {
            NEXT_TOKEN();
            const double e = EVAL_POWER();
            v = (e == 0.0) ? 1.0 : std::pow(v, e);
        }
        return v;
    }

    // Takes at most one sign. As operands pass through here, "2*-3" and "2^-1" need no
    // parentheses.
    double EVAL_SIGN() {
        char op = 0;
        if (isDelim('+') || isDelim('-')) {
            op = token_[0];
            NEXT_TOKEN();
        }
        const double v = EVAL_PARENTHESES();
        return op == '-' ? -v : v;
    }

    double EVAL_PARENTHESES() {
        if (isDelim('(')) {
            NEXT_TOKEN();
            const double v = EVAL_SUM();
            if (!isDelim(')')) SERROR(1);
            NEXT_TOKEN();
            // An operand right after ')' has no operator to join it. Without this test the
            // operator loops would just stop, and "(2)3" would give 2.
            if (kind_ == Kind::Name || kind_ == Kind::Number) SERROR(0);
            return v;
        }
        return ATOM();
    }

    double ATOM() {
        if (kind_ == Kind::Number) {
            const double v = GET_PLAIN_DOUBLE(token_);
            NEXT_TOKEN();
            return v;
        }
        if (kind_ == Kind::Name) {
            const std::string name = token_;
            NEXT_TOKEN();
            // The parenthesis alone decides between function and variable, so a variable may share
            // a function's name.
            if (isDelim('(')) {
                NEXT_TOKEN();
                const double arg = EVAL_SUM();
                if (!isDelim(')')) SERROR(1);
                NEXT_TOKEN();
                return DOFUNC(name, arg);
            }
            return FIND_VAR(name);
        }
        SERROR(0);
    }

    // Angles are in degrees, both as arguments of sin, cos, tan and ctan and as results of the
    // inverse functions; the other functions use x as it is.
    static double DOFUNC(const std::string& name, double x) {
        const double rad = x * PI / 180.0;
        // Rounding of PI would leave sin(180) near 1e-16 instead of 0. These two tests find the
        // angles whose results are set exactly.
        const bool atMultipleOfPi = std::trunc(rad / PI) * PI == rad;
        const bool atHalfPi = std::trunc((rad - PI / 2.0) / PI) * PI + PI / 2.0 == rad;
        if (name == "sin") return atMultipleOfPi ? 0.0 : std::sin(rad);
        if (name == "cos") return atHalfPi ? 0.0 : std::cos(rad);
        if (name == "tan") {
            if (atMultipleOfPi) return 0.0;
            // Gives positive infinity, where std::tan would return a large finite number.
            if (atHalfPi) return 1.0 / 0.0;
            return std::tan(rad);
        }
        if (name == "ctan") {
            if (atMultipleOfPi) return 1.0 / 0.0;
            if (atHalfPi) return 0.0;
            return 1.0 / std::tan(rad);
        }
        if (name == "asin") return std::asin(x) * 180.0 / PI;
        if (name == "acos") return std::acos(x) * 180.0 / PI;
        if (name == "atan") return std::atan(x) * 180.0 / PI;
        if (name == "actan") return (PI / 2.0 - std::atan(x)) * 180.0 / PI;
        if (name == "ln") return std::log(x);
        if (name == "lg") return std::log10(x);
        if (name == "exp") return std::exp(x);
        if (name == "sh") return std::sinh(x);
        if (name == "ch") return std::cosh(x);
        if (name == "th") return std::tanh(x);
        if (name == "cth") return 1.0 / std::tanh(x);
        if (name == "sqrt") return std::sqrt(x);
        SERROR(3, name);
    }

    std::string prog_;
    size_t pos_ = 0;
    // Keeps its old text when the end is reached, so kind_ must be checked first.
    std::string token_;
    Kind kind_ = Kind::None;
};

}  // namespace

// Text from the first '$' on is ignored: "2+3$abc" gives 5. After "a=2", a later call with "a*3"
// gives 6.
double CALC(const std::string& expression) {
    std::string text = expression;
    const size_t dollar = text.find('$');
    if (dollar != std::string::npos) text.resize(dollar);
    return Evaluator(text).run();
}

}  // namespace zuro
