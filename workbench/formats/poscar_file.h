// POSCAR files: a comment (the element symbols in the older layout), a scale
// (a negative one is the cell's volume), three cell vectors, the element
// names (in the newer layout), the number of atoms per element and the
// coordinates (direct or Cartesian, optionally with selective dynamics).
#pragma once
#include <iosfwd>

#include "formats/format_support.h"

// Fills a new document; false after an error box.
bool importPoscar(std::istream& in, DocumentData& doc, const FormatContext& ctx);
// Writes the newer layout (names above the counts), the atoms grouped by
// type, Cartesian, with selective dynamics.
void exportPoscar(std::ostream& out, const DocumentData& doc);
