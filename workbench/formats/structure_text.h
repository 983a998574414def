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

// The type name an atom of a structure file comes in under: its element
// symbol, or a placeholder where the file names no element. The engine
// writes the number of a type that has no element symbol (a script without
// `type_symbols`) in its place, and its older versions wrote nothing there:
// such an atom gets a type named by that number, or "X" when the file gives
// none (a type that is no element, drawn with the default sphere). Empty
// when `word` is neither an element nor a type number.
std::string importedTypeName(const ReferenceData& reference, const std::string& word);
// The name of the type an atom of a file that names no element gets.
inline constexpr const char* NO_ELEMENT_TYPE = "X";

std::string invalidAtomLine(long lineNumber);
// "Invalid atomic symbol" with the symbol and, when known (above 0), its line.
std::string invalidSymbol(const std::string& symbol, long lineNumber = 0);

// Cell lengths and angles from the rows of cellMatrix.
void cellParametersFromMatrix(DocumentData& doc);
// A cell a file gives as vectors (cellMatrix, in any orientation, with the
// parameters already taken from them) turned into the document's (c along
// z, b in the y-z plane) with its first `count` atoms:
// through their fractional coordinates of the file's cell and back with the
// cell rebuilt from its parameters, as the document keeps its cell and as
// it rebuilds it when it is opened again. False when the cell spans no
// volume.
bool cellIntoStandardOrientation(DocumentData& doc, int count);
// The cell from its lengths and angles, in the order a, b, c, alpha, beta,
// gamma, and its vectors from them.
void cellFromParameters(DocumentData& doc, const double (&parameters)[6]);
