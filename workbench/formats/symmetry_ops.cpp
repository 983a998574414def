#include "formats/symmetry_ops.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>

namespace tavrel {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && (isBlank(s.front()) || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// An unsigned decimal number at `pos` ("2", "0.25", ".5"); advances `pos`.
std::optional<double> readUnsigned(std::string_view s, size_t& pos) {
    size_t end = pos;
    bool digits = false;
    while (end < s.size() && isDigit(s[end])) { ++end; digits = true; }
    if (end < s.size() && s[end] == '.') {
        ++end;
        while (end < s.size() && isDigit(s[end])) { ++end; digits = true; }
    }
    if (!digits) return std::nullopt;
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(s.data() + pos, s.data() + end, value);
    if (ec != std::errc() || ptr != s.data() + end) return std::nullopt;
    pos = end;
    return value;
}

}  // namespace

std::optional<SymopComponent> parseSymopComponent(std::string_view text) {
    SymopComponent c;
    bool seen[3] = {false, false, false};
    bool haveConstant = false;
    size_t pos = 0;
    auto skipBlanks = [&] { while (pos < text.size() && isBlank(text[pos])) ++pos; };
    skipBlanks();
    bool first = true;
    while (true) {
        skipBlanks();
        if (pos == text.size()) break;
        double sign = 1.0;
        if (text[pos] == '+' || text[pos] == '-') {
            sign = text[pos] == '-' ? -1.0 : 1.0;
            ++pos;
            skipBlanks();
        } else if (!first) {
            return std::nullopt;  // two terms without a sign between them
        }
        first = false;
        if (pos == text.size()) return std::nullopt;  // a dangling sign
        const char ch = text[pos];
        if (ch == 'x' || ch == 'y' || ch == 'z') {
            const int axis = ch - 'x';
            if (seen[axis]) return std::nullopt;
            seen[axis] = true;
            (axis == 0 ? c.cx : axis == 1 ? c.cy : c.cz) = sign;
            ++pos;
            continue;
        }
        if (haveConstant) return std::nullopt;
        auto numerator = readUnsigned(text, pos);
        if (!numerator) return std::nullopt;
        double value = *numerator;
        if (pos < text.size() && text[pos] == '/') {
            ++pos;
            auto denominator = readUnsigned(text, pos);
            if (!denominator || *denominator == 0.0) return std::nullopt;
            value /= *denominator;
        }
        c.t = sign * value;
        haveConstant = true;
    }
    if (!seen[0] && !seen[1] && !seen[2]) return std::nullopt;
    return c;
}

bool parseSymop(SymmetryOps& ops, int n, std::string_view line) {
    if (n < 0 || n >= MAX_SYMMETRY_OPS) return false;
    const size_t first = line.find(',');
    if (first == std::string_view::npos) return false;
    const size_t second = line.find(',', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view parts[3] = {line.substr(0, first),
                                       line.substr(first + 1, second - first - 1),
                                       line.substr(second + 1)};
    SymopComponent c[3];
    for (int j = 0; j < 3; ++j) {
        auto parsed = parseSymopComponent(trim(parts[j]));
        if (!parsed) return false;
        c[j] = *parsed;
    }
    // A symmetry operation permutes the lattice: its matrix has determinant +-1.
    const double det = c[0].cx * (c[1].cy * c[2].cz - c[1].cz * c[2].cy)
                     - c[0].cy * (c[1].cx * c[2].cz - c[1].cz * c[2].cx)
                     + c[0].cz * (c[1].cx * c[2].cy - c[1].cy * c[2].cx);
    if (std::fabs(std::fabs(det) - 1.0) > 1e-9) return false;
    for (int j = 0; j < 3; ++j) {
        ops.symopRotation[n][j] = c[j].cx;
        ops.symopRotation[n][3 + j] = c[j].cy;
        ops.symopRotation[n][6 + j] = c[j].cz;
        ops.symopTranslation[n][j] = c[j].t;
    }
    return true;
}

std::string spaceGroupKey(int number, std::string_view settingCode) {
    std::string key = std::to_string(number);
    if (!settingCode.empty()) {
        key += ':';
        key += settingCode;
    }
    return key;
}

SymopReadResult readSymops(std::istream& in, std::string_view key, SymmetryOps& ops,
                           std::string_view fileName) {
    using Status = SymopReadResult::Status;
    ops.symopCount = 0;
    const std::string_view wanted = trim(key);
    if (wanted.empty()) return {Status::KeyMissing, ""};
    std::string line;
    long lineNumber = 0;
    bool found = false;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (trim(line) == wanted) { found = true; break; }
    }
    if (!found) return {Status::KeyMissing, ""};

    int count = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Only the line end goes: the last line of a file may have none.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (!line.empty() && isDigit(line.front())) break;  // the next key
        if (trim(line).empty()) continue;
        if (count == MAX_SYMMETRY_OPS) {
            ops.symopCount = 0;
            return {Status::Refused, "More than " + std::to_string(MAX_SYMMETRY_OPS) +
                                         " symmetry operators under " + std::string(wanted) +
                                         " in " + std::string(fileName)};
        }
        if (!parseSymop(ops, count, line)) {
            ops.symopCount = 0;
            return {Status::Refused, "Invalid symmetry operator in " + std::string(fileName) +
                                         ", line " + std::to_string(lineNumber) + ": \"" +
                                         line + "\""};
        }
        ++count;
    }
    ops.symopCount = count;
    return {Status::Read, ""};
}

SymopReadResult readSymops(const std::string& programFolder, std::string_view key,
                           SymmetryOps& ops) {
    ops.symopCount = 0;
    std::ifstream in(std::filesystem::path(programFolder) / "symop1.dat");
    if (!in) {
        static const char* const message = "Can't open symop1.dat file";
        std::fprintf(stderr, "%s\n", message);
        return {SymopReadResult::Status::FileMissing, message};
    }
    return readSymops(in, key, ops, "symop1.dat");
}

std::array<double, 3> applySymop(const SymmetryOps& ops, int n, const std::array<double, 3>& u) {
    const auto& r = ops.symopRotation[n];
    const auto& t = ops.symopTranslation[n];
    std::array<double, 3> out{};
    for (int j = 0; j < 3; ++j)
        out[j] = r[j] * u[0] + r[3 + j] * u[1] + r[6 + j] * u[2] + t[j];
    return out;
}

double reduceFraction(double u) {
    double r = std::fmod(u + 10.0, 1.0);
    // Only coordinates at or below -10 leave a negative remainder.
    if (r < 0.0) r += 1.0;
    if (r >= 1.0) r = 0.0;
    return r;
}

bool sameSite(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    for (int j = 0; j < 3; ++j) {
        double d = std::fabs(a[j] - b[j]);
        d = std::min(d, 1.0 - d);
        if (!(d < SITE_MERGE_TOLERANCE)) return false;
    }
    return true;
}

void FractionalAtoms::clear() {
    x.clear();
    y.clear();
    z.clear();
    types.clear();
    typeNames.fill(std::string());
}

void FractionalAtoms::append(double u, double v, double w, int type) {
    x.push_back(u);
    y.push_back(v);
    z.push_back(w);
    types.push_back(type);
}

int speciesIndex(std::array<std::string, MAX_SPECIES>& names, const std::string& name) {
    for (int k = 0; k < MAX_SPECIES; ++k) {
        if (names[k].empty()) {
            names[k] = name;
            return k + 1;
        }
        if (names[k] == name) return k + 1;
    }
    return 0;
}

std::string expandAsymmetricCell(const FractionalAtoms& asym, const SymmetryOps& ops,
                                 FractionalAtoms& unit, bool reduceAndMerge) {
    unit.clear();
    const int opCount = std::max(0, std::min(ops.symopCount, MAX_SYMMETRY_OPS));
    for (int i = 0; i < asym.count(); ++i) {
        const int type = i < static_cast<int>(asym.types.size()) ? asym.types[i] : 0;
        if (type < 1 || type > MAX_SPECIES || asym.typeNames[type - 1].empty()) {
            unit.clear();
            return "Atom " + std::to_string(i + 1) + " of the asymmetric cell has no species";
        }
        const std::string& species = asym.typeNames[type - 1];
        const std::array<double, 3> u{asym.x[i], asym.y[i], asym.z[i]};
        for (int n = 0; n < opCount; ++n) {
            std::array<double, 3> image = applySymop(ops, n, u);
            if (reduceAndMerge) {
                for (double& c : image) c = reduceFraction(c);
                bool duplicate = false;
                for (int m = 0; m < unit.count() && !duplicate; ++m) {
                    duplicate = unit.typeNames[unit.types[m] - 1] == species &&
                                sameSite(image, {unit.x[m], unit.y[m], unit.z[m]});
                }
                if (duplicate) continue;
            }
            for (double& c : image)
                if (std::fabs(c) < COORDINATE_ZERO) c = 0.0;
            // The unit cell holds no more species than the asymmetric cell
            // names, so a slot is always free.
            unit.append(image[0], image[1], image[2], speciesIndex(unit.typeNames, species));
        }
    }
    return {};
}

}  // namespace tavrel
