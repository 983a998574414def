// Small pieces shared by the plain-text exchange formats (XYZ, XYZC, XTL,
// MOPAC, POSCAR): their line buffer, atom appending and messages.
#pragma once
#include <string>

#include "formats/format_support.h"

// Lines of these formats are read into a 200-byte buffer; longer ones are
// cut to their first 199 characters.
inline constexpr size_t TEXT_BUFFER = 200;

// Appends an atom of the element `symbol` (its type found or created) at
// index `count`, which then grows. False, after the error box, when the
// document has no room for another type.
bool addAtom(DocumentData& doc, const FormatContext& ctx, const std::string& symbol, const Vec3& position,
             int& count);

std::string invalidAtomLine(long lineNumber);
// "Invalid atomic symbol" with the symbol and, when known (above 0), its line.
std::string invalidSymbol(const std::string& symbol, long lineNumber = 0);

// Cell lengths and angles from the rows of cellMatrix.
void cellParametersFromMatrix(DocumentData& doc);
