// XTL files: a title, the cell, the symmetry line and the atoms in
// fractional coordinates, closed by the line "EOF".
#pragma once
#include <iosfwd>
#include <string>

#include "formats/format_support.h"

// Fills a new document; the first TITLE line (the whole line) goes to
// `title` when given. False after an error box.
bool importXtl(std::istream& in, DocumentData& doc, const FormatContext& ctx, std::string* title = nullptr);
// Writes the super cell in P1.
void exportXtl(std::ostream& out, const DocumentData& doc, const std::string& title);
