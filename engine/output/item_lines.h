// Files written particle by particle: the lines of blocks of particles are
// made on all threads and put out in order, so a file holds exactly what one
// loop over the particles writes, while a million particles take a fraction
// of the time.
#pragma once

#include <cstdio>
#include <string>

#include "command/threads.h"

namespace zuro {

// line(i, text) appends the line (or lines) of item i to `text`.
using ItemLines = FunctionRef<void(int, std::string&)>;

// Writes the lines of items first..last to f in order; false when a write
// fails.
bool WRITE_ITEM_LINES(std::FILE* f, int first, int last, ItemLines line);

}  // namespace zuro
