// Coordinate files ("coord.lat", "coord.txt" and the files of "write",
// "read" and "append") and the selection-file layout.
#pragma once

#include <string>
#include <vector>

namespace zuro {

// Lines of the written layouts, without their line end. Coordinates and
// velocities are written as held, in internal units.
std::string standardHeader(int count);
std::string standardLine(int i);
std::string lentviewHeader(int count);
std::string lentviewLine(int number, int i);

// One field of the fixed-column "lentview" particle lines: blanks are
// ignored, a blank field is 0, and a real written without a point has
// `decimals` digits after an implied point. False when it is no number.
bool readFixedReal(const std::string& field, int decimals, double& value);
bool readFixedInt(const std::string& field, long long& value);

// Reads a selection file: a count, then that many 1-based particle indices.
enum class SelectionFile { Ok, CantOpen, BadData };
// BadData: the count or an index is not an integer, the count is negative,
// an index lies outside 1..N_PARTICLES, or the file ends early.
SelectionFile readSelectionFile(const std::string& name, std::vector<int>& indices);

}  // namespace zuro
