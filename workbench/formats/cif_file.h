// CIF files: the space group, the cell and the atom loop. The import expands
// the asymmetric unit with the operators the file lists (its symbol's when
// it lists none), and the document takes the setting of the tables whose
// operators they are. The frame reader takes P1 files only and replaces the
// coordinates of an existing document.
#pragma once
#include <iosfwd>
#include <string>

#include "formats/format_support.h"

// Fills a new document from a CIF file; false after an error box.
bool importCif(std::istream& in, DocumentData& doc, const FormatContext& ctx);

// Writes the document as a CIF file headed "data_" + title: its space group
// (a symbol that names its setting, and that setting's operators) and
// asymmetric cell while its atoms are exactly that crystal, else every atom
// of the super cell in P 1. False when the
// document is not periodic (after its error box, nothing written) or when
// "symop1.dat" cannot be read (the file then ends before the atom loop).
bool exportCif(std::ostream& out, const DocumentData& doc, const std::string& title, const FormatContext& ctx);

// Reads one P1 CIF frame into the existing document; false after an error box.
bool readCifFrame(std::istream& in, DocumentData& doc, const FormatContext& ctx);
