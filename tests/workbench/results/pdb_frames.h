// Small PDB frames as the engine writes its snapshots, for the tests of the
// analyses over frames and of the animation.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace pdbframes {

// One atom line: element name in columns 13-14, x, y, z in columns 31-54.
inline std::string atomLine(int serial, const char* name, double x, double y, double z) {
    char line[96];
    std::snprintf(line, sizeof line, "ATOM  %5d %-4s              %8.3f%8.3f%8.3f\n", serial, name, x, y, z);
    return line;
}

// A frame of argon atoms.
inline std::string argonFrame(const std::vector<std::array<double, 3>>& atoms) {
    std::string text = "REMARK frame\n";
    for (size_t i = 0; i < atoms.size(); ++i) text += atomLine(int(i + 1), "AR", atoms[i][0], atoms[i][1], atoms[i][2]);
    return text;
}

}  // namespace pdbframes
