// The bicrystal interface of two structures: the common in-plane cell and
// its mismatch, stacking crystal 2 (bottom) and crystal 1 (top) into a new
// document with a vacuum gap and grain tags, and the shift of one crystal.
// Removal of close pairs is removeCloseBoundaryAtoms followed by
// rebuildAsUnitCell. The two source documents are never changed.
#pragma once
#include <string>
#include <vector>

#include "builders/builder_text.h"
#include "document/document_data.h"

// Which cell the interface takes: 0 the average, 1 crystal 1, 2 crystal 2.
struct InterfaceCell {
    double a = 0, b = 0, gamma = 0;
    double mismatch = 0;  // largest relative difference (not in %)
};
InterfaceCell interfaceCell(const DocumentData& crystal1, const DocumentData& crystal2, int choice);

struct BicrystalOptions {
    int unitCellChoice = 0;
    double vacuumGap = 1.5;  // Å
    bool keepDensityConstant = true;
};

// Whether the two crystals fit into one document (at most ten types
// together); checked by buildBicrystal before it changes anything.
BuilderOutcome checkBicrystal(const DocumentData& crystal1, const DocumentData& crystal2);

// Builds the interface into `target` (a new, empty document): crystal 2 from
// z = 0 (tag TAG_GRAIN_2), the gap, crystal 1 above it (TAG_GRAIN_1), then
// the whole as one unit cell. A slab with a right angle gamma as crystal 2 is
// turned upside down by a half turn about its b axis, any other slab is
// mirrored. Type names that are no element symbols are listed in `warnings`
// ("Invalid atomic symbol" each); the build goes on.
BuilderOutcome buildBicrystal(DocumentData& target, const DocumentData& crystal1, const DocumentData& crystal2,
                              const BicrystalOptions& options, std::vector<std::string>* warnings = nullptr);

// Appends the atoms of `source` to `target`, each at the same fraction of
// the source's super cell within the target's current cell, raised by
// `shift` along z, with `tag` and the bonds of the source. With `mirror` a
// two-dimensional source is stacked upside down (w -> 1 - w); `turn`, when
// given, is applied to the source positions first (x -> turn x + offset).
struct SourceTurn {
    Mat3 matrix{};  // column-vector convention: x' = matrix * x
    Vec3 offset{};
};
void stackCrystal(DocumentData& target, const DocumentData& source, double shift, int32_t tag, bool mirror,
                  const SourceTurn* turn = nullptr, std::vector<std::string>* warnings = nullptr);

// Moves crystal 1 (tag exactly 700) or crystal 2 (701) by A, B, C Å along the
// cell vectors, u and v wrapped into the cell. A or B not below the cell
// length is refused.
BuilderOutcome translateCrystal(DocumentData& doc, double a, double b, double c, bool firstCrystal);
