// Atoms placed by their fractional coordinates in the document's cell.
#pragma once
#include "document/document_data.h"

// Atom i put at the fractional coordinates f of the cell.
void placeAtomAtFraction(DocumentData& doc, int i, const Vec3& f);

// The cell vectors made again from the cell's lengths and angles (the
// standard orientation), the atoms turning with them: each keeps its
// fractional coordinates.
void reorientCellWithAtoms(DocumentData& doc);
