// XYZ files: an atom count, a comment line and one "symbol x y z" line per
// atom (Cartesian Å). No cell: the structure imports as non-periodic.
#pragma once
#include <iosfwd>
#include <string>

#include "formats/format_support.h"

// Fills a new document; false after an error box.
bool importXyz(std::istream& in, DocumentData& doc, const FormatContext& ctx);
void exportXyz(std::ostream& out, const DocumentData& doc, const std::string& title);
