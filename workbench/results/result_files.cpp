#include "results/result_files.h"

#include <cctype>
#include <fstream>
#include <istream>
#include <string_view>

#include "platform/number_text.h"

std::string resultFilePath(const std::string& documentPath, const std::string& fileName) {
    if (documentPath.empty()) return {};
    size_t slash = documentPath.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : documentPath.substr(0, slash);
    if (folder.empty()) folder = "/";
    if (folder.back() != '/') folder += '/';
    return folder + fileName;
}

std::string volumeResultFileName(const std::string& volumeName, char digit) {
    std::string name;
    for (char c : volumeName) name += char(std::tolower(static_cast<unsigned char>(c)));
    if (digit == '\0') return name;
    size_t dot = name.find('.');
    if (dot == std::string::npos) return name + digit;
    return name.substr(0, dot) + digit + name.substr(dot);
}

namespace {

// "! Time <t>: <why>", the line a report without a value leaves.
bool readUndefinedRow(const std::string& line, UndefinedRow& row) {
    std::string_view rest(line);
    const size_t mark = rest.find_first_not_of(" \t");
    if (mark == std::string_view::npos || rest[mark] != '!') return false;
    rest.remove_prefix(mark + 1);
    const size_t word = rest.find_first_not_of(" \t");
    if (word == std::string_view::npos || rest.substr(word, 4) != "Time") return false;
    rest.remove_prefix(word + 4);
    size_t used = 0;
    if (!scanDouble(rest, row.time, &used)) return false;
    rest.remove_prefix(used);
    if (rest.empty() || rest[0] != ':') return false;
    rest.remove_prefix(1);
    const size_t text = rest.find_first_not_of(" \t");
    row.why = text == std::string_view::npos ? std::string() : std::string(rest.substr(text));
    while (!row.why.empty() && (row.why.back() == '\r' || row.why.back() == ' ')) row.why.pop_back();
    return true;
}

}  // namespace

std::vector<ResultRow> readResultRows(std::istream& in, int columns, std::vector<UndefinedRow>* undefined) {
    std::vector<ResultRow> rows;
    std::string line;
    if (!std::getline(in, line)) return rows;  // the header
    ResultRow previous(size_t(columns > 0 ? columns : 0), 0.0);
    while (std::getline(in, line)) {
        if (UndefinedRow row; undefined != nullptr && readUndefinedRow(line, row)) {
            undefined->push_back(std::move(row));
            continue;
        }
        ResultRow row = previous;
        size_t position = 0;
        int read = 0;
        while (read < columns) {
            double value = 0;
            size_t used = 0;
            if (!scanDouble(std::string_view(line).substr(position), value, &used)) break;
            row[size_t(read++)] = value;
            position += used;
        }
        if (read == 0) continue;
        rows.push_back(row);
        previous = std::move(row);
    }
    return rows;
}

bool readResultFile(const std::string& path, int columns, std::vector<ResultRow>& rows,
                    std::vector<UndefinedRow>* undefined) {
    rows.clear();
    if (undefined != nullptr) undefined->clear();
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    rows = readResultRows(in, columns, undefined);
    return true;
}
