// MOPAC input files: a keyword line, two comment lines, then one line per
// atom with optimisation flags; "Tv" lines give the translation vectors.
#pragma once
#include <iosfwd>
#include <string>

#include "formats/format_support.h"

// Fills a new document; false after an error box.
bool importMopac(std::istream& in, DocumentData& doc, const FormatContext& ctx);
void exportMopac(std::ostream& out, const DocumentData& doc, const std::string& title);
