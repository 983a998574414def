// Grain boundaries from a coincidence-site lattice: the symmetric tilt and
// the twist bicrystal, the shift of one grain, the interface atoms, and the
// removal of atom pairs of the two grains that came too close (also used by
// the bicrystal interface builder). The caller takes the undo snapshot
// before a build and redraws afterwards.
#pragma once
#include <functional>
#include <string>

#include "builders/builder_text.h"
#include "document/document_data.h"

// The grain of an atom: 1 for TAG_GRAIN_1 and TAG_INTERFACE_1, 2 for
// TAG_GRAIN_2 and TAG_INTERFACE_2, 0 for any other tag (never paired).
int grainOfTag(int32_t tag);

// A source of pseudo-random integers for the random removal mode.
using RandomSource = std::function<int()>;
// The standard library's generator seeded with the time in seconds.
RandomSource timeSeededRandom();

// Mode 0 random, 1 removes the grain-1 atom, 2 the grain-2 atom of every
// pair of different grains closer than `distance` (judged on the positions
// before any deletion); other modes remove nothing. Returns the number of
// atoms removed.
int removeCloseBoundaryAtoms(DocumentData& doc, int mode, double distance, const RandomSource& random = {});

// The options of a build.
struct GrainBoundaryOptions {
    bool threeDimensional = true;  // "3D periodic"; else a slab of the width in Å
    double width = 1;              // periods (3-D) or Å (2-D)
    double labelDistance = 4;      // Å from the boundary plane
};

// Number of extra CSL periods for the width: round(W) - 1 in 3-D,
// trunc(W / c) in 2-D with c the CSL period (-1 for a width that is no
// number; a count past the integers stops at their largest).
int widthToPeriods(const GrainBoundaryOptions& options, double c);

// A tilt (or twist) boundary over the CSL cell that would hold more than
// MAX_BUILT_ATOMS atoms on its way, or a width that is no number, is
// refused: the builds are called only after this said yes.
BuilderOutcome checkGrainBoundarySize(const DocumentData& doc, const Mat3& cslCell, const GrainBoundaryOptions& options,
                                      bool twist);

// The symmetric tilt bicrystal over the CSL cell (rows A, B, C): the second
// grain is the mirror image of the first in the boundary plane. Marks the
// document as a CSL bicrystal.
void buildTiltBoundary(DocumentData& doc, const Mat3& cslCell, const GrainBoundaryOptions& options,
                       const RandomSource& random = {});
// The twist bicrystal: the second grain is the first rotated by `rotation`.
void buildTwistBoundary(DocumentData& doc, const Mat3& cslCell, const Mat3& rotation,
                        const GrainBoundaryOptions& options);

// Moves one grain (tags 700/710 for the first, 701/711 for the second) by
// A, B (and C in 2-D mode) Å along the cell vectors, wrapping u and v into
// the cell. A or B not below the cell length is refused.
BuilderOutcome translateGrain(DocumentData& doc, double a, double b, double c, bool firstGrain,
                              bool twoDimensional);

// Selects the interface atoms (TAG_INTERFACE_1 and TAG_INTERFACE_2) in
// addition to the selection, or clears the whole selection.
void showInterfaceAtoms(DocumentData& doc, bool show);

// The tag-table entries of the labelled atoms: "Near_1 interface" (710) and
// "Near_2 interface" (711) when such atoms exist, unless the table already
// holds the entry or is full.
void addInterfaceTags(DocumentData& doc);
