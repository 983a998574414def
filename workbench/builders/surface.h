// Surface models: cleaving a periodic crystal into a slab bounded by a
// lattice plane, placing single atoms above a slab, the slab's in-plane
// super cell and its surface parameters. The cleave dialog keeps a
// CleaveSession and calls these on every change; undo snapshots, drawing the
// box and redraws are the callers'.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "builders/builder_text.h"
#include "document/document_data.h"

using IndexTriple = std::array<int, 3>;

// Pairs of in-plane vectors offered by "Generate".
struct SurfacePair {
    IndexTriple u{}, v{};
    double lengthU = 0, lengthV = 0;  // Å
    double angle = 0;                 // degrees
    double area = 0;                  // Å^2
};

// The table shows at most this many pairs.
constexpr int MAX_SHOWN_PAIRS = 1000;

struct CleaveSession {
    IndexTriple miller{-1, 0, 0};  // the plane of the box, as last applied
    IndexTriple vectorU{0, 1, 0};
    IndexTriple vectorV{0, 0, 1};
    double reach = 1;  // Å, the unit of the two fractions
    double topFraction = 0;
    double depthFraction = 1;
    double topIncrement = 0.1;  // Top spinner step: one layer spacing
    std::vector<SurfacePair> pairs;
};

// The first numbers the dialog shows after opening or new Miller indices.
struct CleaveFields {
    double lengthU = 0, lengthV = 0, angle = 0;
    double maxLength = 0, angle1 = 0, angle2 = 0;  // the Options constraints
    double depthAngstrom = 0;
};

// Opening: the super cell becomes the unit cell, U and V are the shortest
// in-plane vectors of (-1 0 0), the box starts at the origin with the depth
// of the farthest atom from the plane.
CleaveSession openCleave(DocumentData& doc, CleaveFields* fields = nullptr);

// Enter in the Miller field: new U and V and a reset box. Fewer than three
// integers give "Miller indexes: enter 3 integers", and the search still runs with the
// missing indices taken from -1 0 0. Indices that are all 0 name no plane:
// they are refused and the session stays as it was (not `applied`).
struct MillerOutcome : BuilderOutcome {
    bool applied = true;
};
MillerOutcome applyMillerIndices(DocumentData& doc, CleaveSession& s, const std::string& millerText,
                                 CleaveFields* fields = nullptr);

// Enter in the U (or V) field, checked against the plane of the Miller text.
// A refused vector keeps the previous one.
BuilderOutcome applySurfaceVector(DocumentData& doc, CleaveSession& s, bool isV, const std::string& vectorText,
                                  const std::string& millerText);

// The box after a change of the depth spinner, the depth in Å, the top in Å.
void setCleaveDepth(DocumentData& doc, CleaveSession& s, double depthFraction, double topSpinner);
void setCleaveDepthAngstrom(DocumentData& doc, CleaveSession& s, double depthAngstrom, double topSpinner);
void setCleaveTopAngstrom(DocumentData& doc, CleaveSession& s, double topAngstrom, double depthSpinner);
// The Top spinner moved to `spinnerValue`: the plane steps to the next atomic
// layer up or down (the other way at the last layer). `previousTopValue` is
// the program-wide memory of the spinner. The new top fraction is in `s`.
void stepCleaveTop(DocumentData& doc, CleaveSession& s, double spinnerValue, double& previousTopValue,
                   double depthSpinner);

// Stores U, V, the normal, the top offset and the depth of the session's box
// in the document's surface plane (what drawing the box does).
void storeCleaveBox(DocumentData& doc, const CleaveSession& s, double topOffset, double depth);

// "Generate": every pair of in-plane vectors within the constraints, sorted
// by area. Miller text without three integers is refused.
BuilderOutcome generateSurfacePairs(DocumentData& doc, CleaveSession& s, const std::string& maxLength,
                                    const std::string& angle1, const std::string& angle2,
                                    const std::string& millerText);
// Sorts pairs by ascending area, equal areas in the order this quicksort
// leaves them.
void sortPairsByArea(std::vector<SurfacePair>& pairs);
// "Find": the shown row nearest to the wanted lengths and angle; -1 when
// there are no rows.
int findNearestPair(const CleaveSession& s, double lengthU, double lengthV, double angle);
// The text of a triple in the table and the vector fields: "1 -1 0".
std::string tripleText(const IndexTriple& t);

// The Miller indices of the text when it holds three integers that name a
// plane; otherwise the message that says why not.
BuilderOutcome readMillerIndices(const std::string& millerText, IndexTriple& hkl);

// "OK": keeps the atoms inside the box, the box becomes the slab's cell
// (standard orientation) and every atom gets TAG_SURFACE; the document is
// two-dimensional afterwards. Returns the document's new title in `title`,
// named after the session's plane. A box without thickness or base is
// refused before anything changes.
BuilderOutcome cutSlab(DocumentData& doc, const CleaveSession& s, std::string& title);
// "X" cleaved at "1 1 0" is "X___1_1_0"; an earlier suffix is replaced.
std::string cleavedTitle(const std::string& title, const std::string& millerText);

// --- Atoms added above a surface

struct SurfacePosition {
    double u = 0, v = 0, w = 0;  // fractional along a, b, c of the surface cell
};

// Where " Add atom" puts a new atom: the centre of the repeated cell, w = 0.
SurfacePosition surfaceStartPosition(const DocumentData& doc);
// "Invalid atomic symbol" for a symbol outside the periodic table; a new
// element when all types are taken is refused as well.
BuilderOutcome checkSurfaceAtom(const DocumentData& doc, const std::string& symbol);
// Appends one atom of the element at the start position, selected alone,
// tagged TAG_SURFACE on a 1 x 1 cell (else 0), adding its type when needed;
// `markerAtom` becomes its index. Marks the document modified.
BuilderOutcome addSurfaceAtom(DocumentData& doc, const std::string& symbol, int& markerAtom);
// Moves the marker atom; false (nothing moves) when it names no atom.
bool moveSurfaceMarker(DocumentData& doc, int markerAtom, const SurfacePosition& p);
// A spinner value kept inside its range: U 0..na, V 0..nb, W -2..2.
double clampSurfaceSpinner(const DocumentData& doc, int axis, double value);
// A position typed in Å along axis 0 (U), 1 (V) or 2 (W) as a fraction;
// U beyond na or V beyond nb: "Vector length exceeds limits".
BuilderOutcome surfaceFractionOfAngstrom(const DocumentData& doc, int axis, double angstrom, double& fraction);
// The fraction shown in Å on axis 0, 1 or 2.
double surfaceAngstromOfFraction(const DocumentData& doc, int axis, double fraction);

// --- Surface super cell and parameters

// Spinner range of the surface super cell.
constexpr int SURFACE_REPEAT_MIN = 1;
constexpr int SURFACE_REPEAT_MAX = 100;

// Deletes every atom not tagged TAG_SURFACE, then repeats the remaining
// surface cell u times along a and v times along b (counts kept in 1..100);
// the copies get tag 0. The cell vectors stay those of the 1 x 1 cell.
// Refused, with nothing changed, when no atom carries the tag (the slab
// would vanish) or the result would pass MAX_BUILT_ATOMS.
BuilderOutcome surfaceSuperCell(DocumentData& doc, int u, int v);
// The refusals of surfaceSuperCell, before anything changes.
BuilderOutcome checkSurfaceSuperCell(const DocumentData& doc, int u, int v);

struct SurfaceParameters {
    double a = 0, b = 0, gamma = 0, area = 0;
};
SurfaceParameters surfaceParameters(const DocumentData& doc);
