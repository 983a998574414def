// CIF files: the space group, the cell and the atom loop, found by plain
// text search; the import expands the asymmetric unit with the space group's
// operators. The frame reader takes P1 files only and replaces the
// coordinates of an existing document.
#pragma once
#include <iosfwd>
#include <string>

#include "formats/format_support.h"

// Fills a new document from a CIF file; false after an error box.
bool importCif(std::istream& in, DocumentData& doc, const FormatContext& ctx);

// Writes the document as a CIF file headed "data_" + title: its space group
// and asymmetric cell while its atoms are exactly that crystal, else every
// atom of the super cell in P 1. False when the
// document is not periodic (after its error box, nothing written) or when
// "symop1.dat" cannot be read (the file then ends before the atom loop).
bool exportCif(std::ostream& out, const DocumentData& doc, const std::string& title, const FormatContext& ctx);

// Reads one P1 CIF frame into the existing document; false after an error box.
bool readCifFrame(std::istream& in, DocumentData& doc, const FormatContext& ctx);

// The space-group symbol and setting code of a CIF H-M value (quotes and
// blanks dropped, upper case, a setting suffix S, Z, H, R or ":code" split
// off, older symbols mapped to the current ones).
void parseCifSpaceGroup(const std::string& value, std::string& symbol, std::string& setting);

// The H-M value the export writes for a space group and setting: the stored
// name, or one the importer resolves back to the same setting.
std::string cifSpaceGroupValue(const ReferenceData& reference, int spaceGroup, const std::string& setting);
