// POSCAR files: the element symbols, a scale, three cell vectors, the number
// of atoms per element and the coordinates (direct or Cartesian).
#pragma once
#include <iosfwd>

#include "formats/format_support.h"

// Fills a new document; false after an error box.
bool importPoscar(std::istream& in, DocumentData& doc, const FormatContext& ctx);
// Writes the atoms grouped by type, Cartesian, with selective dynamics.
void exportPoscar(std::ostream& out, const DocumentData& doc);
