// Coordinate files ("coord.lat", "coord.txt" and the files of "write",
// "read" and "append").
#pragma once

#include <string>

namespace zuro {

// Lines of the written layouts, without their line end. Coordinates and
// velocities are written as held, in internal units.
std::string standardHeader(int count);
std::string standardLine(int i);
std::string lentviewHeader(int count);
std::string lentviewLine(int number, int i);

}  // namespace zuro
