#include "core/layout.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "core/err_msg.h"

namespace zuro {

namespace {

// printf's "%.*e" and "%.*f" of v (correctly rounded, C locale), without
// printf's cost: the result files and progress file write millions of
// numbers. Empty when it does not fit into `size`.
std::string_view scientific(char* buf, size_t size, double v, int precision) {
    const auto r = std::to_chars(buf, buf + size, v, std::chars_format::scientific, precision);
    if (r.ec != std::errc()) return {};
    return std::string_view(buf, static_cast<size_t>(r.ptr - buf));
}
std::string_view fixed(char* buf, size_t size, double v, int precision) {
    const auto r = std::to_chars(buf, buf + size, v, std::chars_format::fixed, precision);
    if (r.ec != std::errc()) return {};
    return std::string_view(buf, static_cast<size_t>(r.ptr - buf));
}

// The text of one field, put together in place: a number written costs no
// allocation but its returned string (a field of up to 15 characters none).
// No layout comes near its room; a text that would not fit is marked
// `overflowed`, and its field is written as asterisks.
class FieldText {
public:
    void put(char c) {
        if (n_ < ROOM) c_[n_++] = c;
        else overflowed_ = true;
    }
    void put(std::string_view s) {
        for (char c : s) put(c);
    }
    std::string_view view() const { return std::string_view(c_, n_); }
    bool overflowed() const { return overflowed_; }

private:
    static constexpr size_t ROOM = 128;
    char c_[ROOM];
    size_t n_ = 0;
    bool overflowed_ = false;
};

// A fixed-point text with its decimal point even without decimals, as
// printf's "#" flag writes it.
std::string pointed(std::string_view text) {
    std::string s(text);
    if (s.find('.') == std::string::npos) s += '.';
    return s;
}

std::string stars(int w) { return std::string(static_cast<size_t>(w > 0 ? w : 0), '*'); }

std::string rightAlign(std::string_view s, int w) {
    if (static_cast<int>(s.size()) > w) return stars(w);
    std::string out(static_cast<size_t>(w), ' ');
    s.copy(out.data() + (out.size() - s.size()), s.size());
    return out;
}

std::string nonFinite(int w, double v) {
    std::string s = std::isnan(v) ? "NaN" : (v < 0 ? "-Infinity" : "Infinity");
    if (static_cast<int>(s.size()) > w && std::isinf(v)) s = v < 0 ? "-Inf" : "Inf";
    return rightAlign(s, w);
}

// Drops the optional leading zero ("0." -> ".") when the field is too narrow.
std::string fitOptionalZero(std::string_view s, int w) {
    if (static_cast<int>(s.size()) > w) {
        if (s.starts_with("0.")) return rightAlign(s.substr(1), w);
        if (s.starts_with("-0.")) return rightAlign("-" + std::string(s.substr(2)), w);
    }
    return rightAlign(s, w);
}

// Decimal digits of |v| rounded to `digits` significant digits, put into
// `mant`, and the decimal exponent e of the leading digit
// (v = 0.d1d2... x 10^(e+1)); false for more digits than a field can hold.
bool significantDigits(double v, int digits, FieldText& mant, int& e) {
    char buf[64];
    const std::string_view text = scientific(buf, sizeof buf, std::fabs(v), digits - 1);
    if (text.empty()) return false;
    size_t k = 0;
    for (; k < text.size() && text[k] != 'e'; ++k)
        if (std::isdigit(static_cast<unsigned char>(text[k]))) mant.put(text[k]);
    e = 0;
    if (k + 1 < text.size()) std::from_chars(text.data() + k + (text[k + 1] == '+' ? 2 : 1), text.data() + text.size(), e);
    return true;
}

// Sign and the digits of |e|, zero-padded to `digits`.
void signedDigits(int e, int digits, FieldText& out) {
    char d[16];
    const auto r = std::to_chars(d, d + sizeof d, std::abs(e));
    const int len = static_cast<int>(r.ptr - d);
    out.put(e < 0 ? '-' : '+');
    for (int k = len; k < digits; ++k) out.put('0');
    out.put(std::string_view(d, static_cast<size_t>(len)));
}

// The exponent part of a field ("E+05", or "+123" with two exponent digits
// and `dropLetterWhenWide`) put into `out`; false when it does not fit.
bool exponentText(int e, int expDigits, bool dropLetterWhenWide, FieldText& out) {
    const int a = std::abs(e);
    if (expDigits == 2 && a > 99) {
        if (!dropLetterWhenWide || a > 999) return false;
        signedDigits(e, 3, out);
        return true;
    }
    // "E", the sign and the digits: wider than expDigits + 2 when |e| has
    // more digits than expDigits.
    int length = 1;
    for (int rest = a / 10; rest != 0; rest /= 10) ++length;
    if (length > expDigits) return false;
    out.put('E');
    signedDigits(e, expDigits, out);
    return true;
}

std::string exponentField(int w, int d, double v, int expDigits) {
    if (!std::isfinite(v)) return nonFinite(w, v);
    FieldText body;
    if (std::signbit(v) && v != 0.0) body.put('-');
    body.put("0.");
    int shown = 0;  // zero is written as E+00
    if (v == 0.0) {
        for (int k = 0; k < d; ++k) body.put('0');
    } else {
        int e = 0;
        if (!significantDigits(v, d, body, e)) return stars(w);
        shown = e + 1;
    }
    if (!exponentText(shown, expDigits, true, body) || body.overflowed()) return stars(w);
    return fitOptionalZero(body.view(), w);
}

}  // namespace

std::string fmtI(int w, long long v) {
    char d[24];
    const auto r = std::to_chars(d, d + sizeof d, v);
    return rightAlign(std::string_view(d, static_cast<size_t>(r.ptr - d)), w);
}

std::string fmtF(int w, int d, double v) {
    if (!std::isfinite(v)) return nonFinite(w, v);
    char buf[400];
    const std::string_view text = fixed(buf, sizeof buf, v, d);
    if (text.empty()) return stars(w);
    std::string s(text);
    // A value that rounds to zero keeps no minus sign, as Fortran writes it.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return fitOptionalZero(s, w);
}

std::string fmtE(int w, int d, double v) { return exponentField(w, d, v, 2); }

std::string fmtE3(int w, int d, double v) { return exponentField(w, d, v, 3); }

std::string fmtES(int w, int d, double v, int expDigits) {
    if (!std::isfinite(v)) return nonFinite(w, v);
    FieldText mant;
    int e = 0;
    if (v == 0.0) {
        for (int k = 0; k <= d; ++k) mant.put('0');
    } else if (!significantDigits(v, d + 1, mant, e)) {
        return stars(w);
    }
    FieldText s;
    if (std::signbit(v) && v != 0.0) s.put('-');
    s.put(mant.view().substr(0, 1));
    s.put('.');
    s.put(mant.view().substr(std::min<size_t>(1, mant.view().size())));
    if (!exponentText(e, expDigits, true, s) || mant.overflowed() || s.overflowed()) return stars(w);
    return rightAlign(s.view(), w);
}

std::string fmtA(int w, const std::string& text) {
    if (static_cast<int>(text.size()) >= w) return text.substr(0, static_cast<size_t>(w));
    return std::string(static_cast<size_t>(w) - text.size(), ' ') + text;
}

// 64-bit float in free layout: 15 significant digits in a fixed field of 19
// followed by 5 blanks when 0.1 <= |v| < 1e15, else 16 significant digits in
// scientific notation with a three-digit exponent, 24 characters in all.
std::string freeF64(double v) {
    if (!std::isfinite(v)) return nonFinite(24, v);
    if (v != 0.0) {
        FieldText mant;
        int e = 0;
        significantDigits(v, 15, mant, e);
        if (e >= -1 && e <= 14) {
            char buf[64];
            return rightAlign(pointed(fixed(buf, sizeof buf, v, 14 - e)), 19) + "     ";
        }
    }
    return fmtES(24, 15, v, 3);
}

// 32-bit float in free layout: 7 significant digits in a fixed field of 11
// followed by 4 blanks, or 8 significant digits in scientific notation.
std::string freeF32(float f) {
    const double v = static_cast<double>(f);
    if (!std::isfinite(v)) return nonFinite(15, v);
    if (v != 0.0) {
        FieldText mant;
        int e = 0;
        significantDigits(v, 7, mant, e);
        if (e >= -1 && e <= 6) {
            char buf[64];
            return rightAlign(pointed(fixed(buf, sizeof buf, v, 6 - e)), 11) + "    ";
        }
    }
    return fmtES(15, 7, v, 2);
}

FreeLine& FreeLine::i32(long long v) { line_ += fmtI(12, v); return *this; }
FreeLine& FreeLine::i8(int v) { line_ += fmtI(5, v); return *this; }
FreeLine& FreeLine::f64(double v) { line_ += freeF64(v); return *this; }
FreeLine& FreeLine::f32(double v) { line_ += freeF32(static_cast<float>(v)); return *this; }
FreeLine& FreeLine::text(const std::string& s) { line_ += s; return *this; }

bool parseFortranReal(const std::string& text, double& value) {
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r')) --n;
    std::string s;
    if (i < n && (text[i] == '+' || text[i] == '-')) s += text[i++];
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { s += text[i++]; ++digits; }
    if (i < n && text[i] == '.') {
        s += text[i++];
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { s += text[i++]; ++digits; }
    }
    if (digits == 0) return false;
    // The exponent letter may be left out before a signed exponent, as the
    // exponent fields write exponents beyond 99 ("0.1000-299").
    const bool letter = i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D');
    if (letter || (i < n && (text[i] == '+' || text[i] == '-'))) {
        s += 'e';
        if (letter) ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) s += text[i++];
        size_t expDigits = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) { s += text[i++]; ++expDigits; }
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    value = std::strtod(s.c_str(), nullptr);
    return true;
}

bool parseFortranInt(const std::string& text, long long& value) {
    size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r')) --n;
    if (i == n) return false;
    size_t start = i;
    if (text[i] == '+' || text[i] == '-') ++i;
    if (i == n) return false;
    for (size_t k = i; k < n; ++k)
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
    errno = 0;
    value = std::strtoll(text.substr(start, n - start).c_str(), nullptr, 10);
    return errno == 0;
}

bool FreeReader::fill() {
    while (!haveLine_ || pos_ >= line_.size()) {
        if (!std::getline(in_, line_)) {
            ended_ = true;
            return false;
        }
        ++lines_;
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        pos_ = 0;
        haveLine_ = true;
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
        if (pos_ < line_.size()) return true;
    }
    return true;
}

bool FreeReader::next(std::string& item) {
    for (;;) {
        if (!fill()) return false;
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
        if (pos_ >= line_.size()) continue;
        size_t start = pos_;
        while (pos_ < line_.size() && line_[pos_] != ' ' && line_[pos_] != '\t' && line_[pos_] != ',') ++pos_;
        item = line_.substr(start, pos_ - start);
        // One comma separates items; skip it together with blanks around it.
        while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
        if (pos_ < line_.size() && line_[pos_] == ',') ++pos_;
        if (item.empty()) continue;
        return true;
    }
}

bool FreeReader::readDouble(double& v) {
    std::string item;
    if (!next(item) || !parseFortranReal(item, v)) return false;
    if (!std::isfinite(v)) notFinite(item);
    return true;
}

void FreeReader::notFinite(const std::string& item) const {
    const std::string where = source_.empty() ? "Error" : "Error in file " + source_ + ", line " + std::to_string(lines_);
    ERR_MSG(where + ": the number " + item + " is not finite");
}

std::string FreeReader::place() const {
    if (!ended_) return "line " + std::to_string(lines_) + " of file " + source_;
    if (lines_ == 0) return "the end of file " + source_ + ", which is empty";
    return "the end of file " + source_ + ", after line " + std::to_string(lines_);
}

bool FreeReader::readInt(long long& v) {
    std::string item;
    return next(item) && parseFortranInt(item, v);
}

bool FreeReader::readInt(int& v) {
    long long w = 0;
    if (!readInt(w) || w < INT32_MIN || w > INT32_MAX) return false;
    v = static_cast<int>(w);
    return true;
}

void FreeReader::skipRestOfLine() { haveLine_ = false; pos_ = 0; line_.clear(); }

bool FreeReader::readLine(std::string& line) {
    if (haveLine_ && pos_ < line_.size()) {
        line = line_.substr(pos_);
        skipRestOfLine();
        return true;
    }
    if (!std::getline(in_, line)) {
        ended_ = true;
        return false;
    }
    ++lines_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    skipRestOfLine();
    return true;
}

std::string withoutBlanks(const std::string& field) {
    std::string s;
    for (char c : field)
        if (c != ' ' && c != '\t' && c != '\r') s += c;
    return s;
}

bool readFixedInt(const std::string& field, long long& value) {
    const std::string s = withoutBlanks(field);
    if (s.empty()) {
        value = 0;
        return true;
    }
    return parseFortranInt(s, value);
}

bool readFixedReal(const std::string& field, int decimals, double& value) {
    std::string s = withoutBlanks(field);
    if (s.empty()) {
        value = 0.0;
        return true;
    }
    // Split off the exponent: a letter, or a sign after the first character.
    size_t e = s.find_first_of("eEdD");
    if (e == std::string::npos) {
        const size_t sign = s.find_first_of("+-", 1);
        if (sign != std::string::npos) {
            s.insert(sign, 1, 'e');
            e = sign;
        }
    }
    std::string mantissa = s.substr(0, e);
    const std::string exponent = e == std::string::npos ? std::string() : s.substr(e);
    if (mantissa.find('.') == std::string::npos) {
        const size_t first = (!mantissa.empty() && (mantissa[0] == '+' || mantissa[0] == '-')) ? 1 : 0;
        std::string digits = mantissa.substr(first);
        if (digits.empty()) return false;
        if (static_cast<int>(digits.size()) < decimals)
            digits.insert(0, static_cast<size_t>(decimals) - digits.size(), '0');
        digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
        mantissa = mantissa.substr(0, first) + digits;
    }
    return parseFortranReal(mantissa + exponent, value);
}

}  // namespace zuro
