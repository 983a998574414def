// Re-cutting a periodic structure to a new cell given as integer
// combinations of the current super-cell vectors. The caller takes the undo
// snapshot before `redefineLatticeCommand` and redraws afterwards.
#pragma once
#include <array>

#include "builders/builder_text.h"
#include "document/document_data.h"

// Smallest accepted absolute volume of the new cell (Å^3).
constexpr double COPLANAR_LIMIT = 0.01;

// Row r gives new vector r: A' = M[0][0] A + M[0][1] B + M[0][2] C, ...
using LatticeCoefficients = std::array<std::array<int, 3>, 3>;

struct LatticePreview {
    Vec3 lengths{};  // |A'|, |B'|, |C'|
    Vec3 angles{};   // alpha' (B', C'), beta' (A', C'), gamma' (A', B') in degrees
    double volume = 0;  // det(A', B', C'), signed
};

// The new cell of the coefficients over the current super cell.
LatticePreview latticePreview(const DocumentData& doc, const LatticeCoefficients& m);
// Signed volume of the current super cell.
double superCellVolume(const DocumentData& doc);

// A new cell that would hold more than MAX_BUILT_ATOMS atoms is refused.
BuilderOutcome checkRedefinedSize(const DocumentData& doc, const LatticeCoefficients& m);

// "Redefine": makes the super cell the unit cell, then re-cuts to the new
// cell unless it is flat ("Coplanar vectors") or left-handed ("Invalid
// vectors set"); after such a refusal the document stays the unit cell. A
// cell past the atom limit is refused before anything changes.
BuilderOutcome redefineLatticeCommand(DocumentData& doc, const LatticeCoefficients& m);

// Fills the cell whose rows are the vectors of `w` with copies of the
// current cell, keeps the atoms inside it and turns the result into the
// standard orientation (c along z, b in the y-z plane).
void redefineLattice(DocumentData& doc, const Mat3& w);
