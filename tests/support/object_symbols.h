// The symbols an object file or a static library defines and those it leaves
// to others, read with nm, for the tests that hold the floors.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

struct Symbols {
    std::map<std::string, char> defined;  // mangled name -> nm's type letter
    std::set<std::string> undefined;
};

namespace detail {

// Adds one line of `nm -P` (name, type, ...) to `s` when the name contains
// `part`.
inline void addSymbol(std::istringstream& line, Symbols& s, const std::string& part) {
    std::string name, type;
    if (!(line >> name >> type) || type.size() != 1 || name.find(part) == std::string::npos) return;
    if (type == "U") s.undefined.insert(name);
    else if (type != "w" && type != "v") s.defined.emplace(name, type[0]);
}

}  // namespace detail

// The symbols of `file` whose mangled names contain `part` (all when empty).
inline Symbols symbolsOf(const std::string& nm, const std::string& file, const std::string& part = "") {
    Symbols s;
    const std::string command = nm + " -P '" + file + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return s;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) {
        std::istringstream line(buffer);
        detail::addSymbol(line, s, part);
    }
    return s;
}

// The symbols of each of `files` (object files), read by one run of nm.
inline std::map<std::string, Symbols> symbolsOfEach(const std::string& nm, const std::vector<std::string>& files) {
    std::map<std::string, Symbols> each;
    std::string command = nm + " -P -A";
    for (const std::string& file : files) command += " '" + file + "'";
    command += " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return each;
    std::string text;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) text += buffer;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // "file: name type value size"
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::istringstream rest(line.substr(colon + 2));
        detail::addSymbol(rest, each[line.substr(0, colon)], "");
    }
    return each;
}

}  // namespace testsupport
