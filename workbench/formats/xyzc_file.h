// XYZC files: an XYZ block followed by the cell, given as three vectors
// ("Cell Vectors") or as six parameters ("Cell").
#pragma once
#include <iosfwd>
#include <string>

#include "formats/format_support.h"

// Fills a new document; a cell given by arbitrary vectors is turned into the
// standard orientation with the atoms. False after an error box.
bool importXyzc(std::istream& in, DocumentData& doc, const FormatContext& ctx);
void exportXyzc(std::ostream& out, const DocumentData& doc, const std::string& title);
