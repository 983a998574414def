// Fortran-style number layouts of every engine text file, and the one reader
// of free-format numbers. All output goes through these so a column never
// differs between files; a value that does not fit is written as asterisks.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace zuro {

std::string fmtI(int w, long long v);                  // integer field Iw
std::string fmtF(int w, int d, double v);              // fixed field Fw.d
std::string fmtE(int w, int d, double v);              // exponent field Ew.d
std::string fmtE3(int w, int d, double v);             // exponent field Ew.dE3
std::string fmtES(int w, int d, double v, int expDigits = 2);  // scientific field ESw.d
std::string fmtA(int w, const std::string& text);      // text field Aw

// One free-layout line: starts with a blank, items follow without separators.
class FreeLine {
public:
    FreeLine& i32(long long v);      // 12 characters
    FreeLine& i8(int v);             // 5 characters
    FreeLine& f64(double v);         // 24 characters
    FreeLine& f32(double v);         // 15 characters, value rounded to single precision
    FreeLine& text(const std::string& s);
    const std::string& str() const { return line_; }
    operator const std::string&() const { return line_; }
private:
    std::string line_ = " ";
};

std::string freeF64(double v);
std::string freeF32(float v);

// Converts one free-format real ("1.5", "-2", "1e-3", "2.5E+05", "1d-3", ".5").
// Returns false when the whole text is not one number.
bool parseFortranReal(const std::string& text, double& value);
bool parseFortranInt(const std::string& text, long long& value);
// The field without its blanks, tabs and carriage returns.
std::string withoutBlanks(const std::string& field);
// One field of the fixed-column "lentview" particle lines: blanks are
// ignored, a blank field is 0, and a real written without a point has
// `decimals` digits after an implied point. False when it is no number.
bool readFixedReal(const std::string& field, int decimals, double& value);
bool readFixedInt(const std::string& field, long long& value);

// Reads numbers separated by blanks, tabs, commas and line ends (CRLF or LF).
// `source` names the file in messages.
class FreeReader {
public:
    explicit FreeReader(std::istream& in, std::string source = {}) : in_(in), source_(std::move(source)) {}
    bool next(std::string& item);   // next item, false at end of input
    // False at end of input or on a non-number; a number beyond the range of
    // a double ("1e999") stops the engine, naming the file and line.
    bool readDouble(double& v);
    bool readInt(long long& v);
    bool readInt(int& v);
    // Discards what is left of the current line (the next read starts a new line).
    void skipRestOfLine();
    // What is left of the current line, unread (empty at its end).
    std::string restOfLine() const { return haveLine_ && pos_ < line_.size() ? line_.substr(pos_) : std::string(); }
    // Reads the next whole line (CR removed); false at end of input.
    bool readLine(std::string& line);
    // Number of the line read last (1 for the first).
    int lineNumber() const { return lines_; }
    // Stops the engine: `item`, on the line read last, is no finite number.
    [[noreturn]] void notFinite(const std::string& item) const;
    // Where the last read stopped, for a message that names the file and the
    // line: "line 7 of file cu.eam", or "the end of file cu.eam, after line
    // 7" when the input had ended.
    std::string place() const;
private:
    bool fill();
    std::istream& in_;
    std::string source_;
    int lines_ = 0;
    bool ended_ = false;
    std::string line_;
    size_t pos_ = 0;
    bool haveLine_ = false;
};

}  // namespace zuro
