/*
 * Formats numbers, paths and names as the text the job writers put into files and shell commands,
 * and checks names before they are used there. Number text comes from toChars, and the fixed and
 * integer layouts pass through padLeft for their width. The name checks return either a yes or no
 * or a message that is empty when the name will do. Nothing here keeps state, so the calls need no
 * order.
 */
#include "tasks/job_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "formats/format_support.h"

namespace {

// The buffer has room for the 309 whole digits of the largest double in fixed notation plus about
// 200 decimals; a text that does not fit comes back as "0".
std::string toChars(double value, std::chars_format format, int precision) {
    char buffer[512];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc()) return "0";
    return std::string(buffer, result.ptr);
}

// A text already as wide as the column is kept whole, so a long number widens its column and loses
// no digit.
std::string padLeft(std::string text, int width) {
    if (int(text.size()) < width) text.insert(0, size_t(width) - text.size(), ' ');
    return text;
}

}  // namespace

// std::to_chars writes as printf does in the C locale.
std::string fmtLowerG(double value) { return toChars(value, std::chars_format::general, 6); }
// Upper case turns the "e" of an exponent into "E": 1e-07 becomes "1E-07".
std::string fmtG6(double value) { return toUpperText(toChars(value, std::chars_format::general, 6)); }
std::string fmtG8(double value) { return toUpperText(toChars(value, std::chars_format::general, 8)); }

std::string fmtFixed(double value, int decimals, int width) {
    return padLeft(toChars(value, std::chars_format::fixed, decimals), width);
}

std::string fmtInt(long long value, int width) { return padLeft(std::to_string(value), width); }

// "/a/b.txt" gives "/a" and "/b.txt" gives "/"; the result is never empty, which joinPath relies
// on to stay out of the root.
std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing flushes the buffered text, so a full disk may show only here; fclose stands first so
    // that it runs after a failed write too.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

std::string cantWriteMessage(const std::string& path) { return "Can't open " + path + " for write"; }

bool isReservedJobFileName(const std::string& name) {
    // Entries must be lower case, because the name is folded before it is compared.
    static const char* const reserved[] = {
        "lat.txt",      "coord.lat",        "fixed.sel",       "out_xyz.txt",    "out_xyz.txt.tmp",
        "error.txt",    "abort.txt",        "resume.bin",      "param.res",      "stress.res",
        "stressb.res",  "conductivity.res", "changebox.res",   "part_energ.res", "trace_atoms.res",
        "scansurface.res", "rlist.res",     "qeq_params.dat",  "watanabe.dat",   "qeq.inp",
        "bgf.bgf",      "charges.txt",      "zuro.xyz",        "zuro.v",         "pdb_v",
        "lent.bin",     "lent.q",           "snapshot_xv.txt", "energy.txt",     "forces.txt",
        "press.txt",    "r_abinit.bat",     "r_gaussian.bat",  "abinit.files",   "abinit.in",
        "abinit.in_template", "g98_names.gjf", "g98_template.gjf", "g98.gjf",    "g98.out"};
    const std::string folded = toLowerText(name);
    return std::any_of(std::begin(reserved), std::end(reserved), [&](const char* r) { return folded == r; });
}

std::string scriptFileNameProblem(const std::string& name) {
    for (char c : name) {
        // As a signed char, a UTF-8 byte above 127 would be negative and pass for a blank.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 127 || c == '!' || c == '$')
            return "The file name \"" + name + "\" can't be written into the engine's script: it may not hold "
                   "blanks, line ends, '!' or '$'.";
    }
    return "";
}

std::string typeNameProblem(const std::string& name) {
    bool readable = !name.empty() && name.size() <= ENGINE_TYPE_NAME_LENGTH;
    for (char c : name) {
        // Unlike in file names, bytes above 127 are refused here, and the length counts bytes.
        const unsigned char u = static_cast<unsigned char>(c);
        readable = readable && u > ' ' && u < 127 && c != '!' && c != '$';
    }
    if (readable) return "";
    return "The type name \"" + name + "\" can't be written into the engine's script: a type name has 1 to " +
           std::to_string(ENGINE_TYPE_NAME_LENGTH) + " letters, digits or signs, without blanks, line ends, '!' or '$'.";
}

bool isSafeJobFileName(const std::string& name) {
    if (name.empty() || name.size() > 29 || name == "." || name == "..") return false;
    for (char c : name) {
        // isalnum is undefined for negative values, hence the cast.
        bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return !isReservedJobFileName(name);
}

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}
