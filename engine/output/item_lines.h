// Files written particle by particle: the lines of blocks of particles are
// made on all threads and put out in order, so a file holds exactly what one
// loop over the particles writes, while a million particles take a fraction
// of the time.
#pragma once

#include <string>

#include "core/threads.h"

namespace zuro {

// line(i, text) appends the line (or lines) of item i to `text`.
using ItemLines = FunctionRef<void(int, std::string&)>;

// put(text) takes the text of a block of lines.
using PutText = FunctionRef<void(const std::string&)>;

// Hands the lines of items first..last to `put`, a block at a time and in
// order, on the calling thread.
void WRITE_ITEM_LINES(int first, int last, ItemLines line, PutText put);

}  // namespace zuro
