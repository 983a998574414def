/*
 * Cuts a crystal along a lattice plane into a slab, then edits that slab: single atoms placed
 * above it, in-plane repeats, surface area. Opening or new Miller indices fix U, V and the reach;
 * the spinner calls express top and depth as fractions of that reach, and the resulting box goes
 * into doc.surfacePlane through storeCleaveBox. cutSlab takes the box's vectors, normal and offset
 * from that plane, so a box must have been stored before it. It tags the atoms it keeps, and
 * surfaceSuperCell uses the tag to tell the 1 x 1 slab from later copies. Refusals of cutSlab,
 * addSurfaceAtom and surfaceSuperCell come before the document changes.
 */
#include "builders/surface.h"

#include <algorithm>
#include <cmath>

#include "document/atom_deletion.h"
#include "builders/unit_cell.h"
#include "document/cell_atoms.h"
#include "document/bonds.h"
#include "document/reference_data.h"
#include "document/scene.h"

namespace {

const double PI = std::acos(-1.0);
// Equals the default of CleaveSession::miller, so openCleave need not set that field. It also
// supplies the indices that a short Miller text leaves out.
const IndexTriple DEFAULT_MILLER{-1, 0, 0};

Vec3 cartesianOf(const DocumentData& doc, const IndexTriple& t) { return doc.fractionalToCartesian(t[0], t[1], t[2]); }

// The farthest atom from the plane through the origin; 1 Å when every atom
// lies in it, so that the fractions of the box stay finite.
double planeReach(DocumentData& doc) {
    // The reach is measured from the origin, so an offset left by an earlier top step has to go
    // first. The normal must already be stored, which is why callers run storeCleaveBox before
    // this.
    doc.surfacePlane.offset = 0.0;
    double reach = doc.maxPlaneDistance();
    return reach > 0.0 ? reach : 1.0;
}

// Proposes search limits around the current pair: up to three times the length of V and one degree
// either side of the angle, so 90 gives 89 to 91. The depth equals the reach because both callers
// leave depthFraction at 1.
void fillFields(const DocumentData& doc, const CleaveSession& s, CleaveFields* fields) {
    if (fields == nullptr) return;
    fields->lengthU = vectorLength(cartesianOf(doc, s.vectorU));
    fields->lengthV = vectorLength(cartesianOf(doc, s.vectorV));
    fields->angle = doc.latticeVectorAngle(s.vectorU, s.vectorV);
    fields->maxLength = 3.0 * fields->lengthV;
    fields->angle1 = fields->angle - 1.0;
    fields->angle2 = fields->angle + 1.0;
    fields->depthAngstrom = s.reach;
}

// A lattice vector lies in the plane when h*u + k*v + l*w is 0; in integers the test is exact. For
// plane 1 1 0 the vector 1 -1 0 gives 1 - 1 + 0 = 0. The vector 0 0 0 passes too, so callers must
// refuse it themselves.
bool inPlane(const IndexTriple& hkl, const IndexTriple& t) { return hkl[0] * t[0] + hkl[1] * t[1] + hkl[2] * t[2] == 0; }

// Turns the session's fractions into Å: with a reach of 12, a depth fraction of 0.5 stores a depth
// of 6.
void redrawBox(DocumentData& doc, const CleaveSession& s) {
    storeCleaveBox(doc, s, s.topFraction * s.reach, s.depthFraction * s.reach);
}

// The first element of the range is the pivot; the left part is sorted by recursion, the right
// part by the loop. Areas 5 3 8 1 become 5 3 1 8 after one swap, then 1 3 5 8 once the pivot goes
// to j, and 0..1 and 3..3 remain. The order of equal areas depends on these exact steps, so
// another sort could reorder the table.
void quicksortByArea(std::vector<SurfacePair>& p, int lo, int hi) {
    while (lo < hi) {
        const double pivot = p[size_t(lo)].area;
        int i = lo, j = hi + 1;
        for (;;) {
            // The upward scan needs the bound i <= hi because the pivot may be the largest area.
            do ++i;
            while (i <= hi && p[size_t(i)].area < pivot);
            // No bound is needed downwards: the pivot itself at lo stops the scan. Both scans also
            // stop on equal areas, so equal pairs may be swapped.
            do --j;
            while (p[size_t(j)].area > pivot);
            if (i >= j) break;
            std::swap(p[size_t(i)], p[size_t(j)]);
        }
        std::swap(p[size_t(lo)], p[size_t(j)]);
        quicksortByArea(p, lo, j - 1);
        lo = j + 1;
    }
}

// Without reference data the result is ELEMENT_COUNT, which checkSurfaceAtom treats as an unknown
// symbol.
int elementIndex(const ReferenceData* reference, const std::string& symbol) {
    if (reference == nullptr) return ELEMENT_COUNT;
    return reference->elementIndexBySymbol(symbol);
}

double cellVectorLength(const DocumentData& doc, int axis) { return vectorLength(doc.cellMatrix[axis]); }

}  // namespace

void storeCleaveBox(DocumentData& doc, const CleaveSession& s, double topOffset, double depth) {
    // The drawing output is dropped on return; the call is made for the plane it leaves in the
    // document, which planeReach, stepCleaveTop and cutSlab rely on.
    std::vector<SceneLine> lines;
    std::vector<SceneLabel> labels;
    describeSurfaceBox(doc, s.vectorU, s.vectorV, topOffset, depth, makeColor(0, 0, 255), 1.0f, lines, labels);
}

CleaveSession openCleave(DocumentData& doc, CleaveFields* fields) {
    rebuildAsUnitCell(doc);
    CleaveSession s;
    doc.shortestVectorsInPlane(DEFAULT_MILLER[0], DEFAULT_MILLER[1], DEFAULT_MILLER[2], s.vectorU, s.vectorV);
    // A box of zero depth comes first, because the reach can only be measured once the plane's
    // normal is known. The second call then stores the real depth.
    storeCleaveBox(doc, s, 0.0, 0.0);
    s.reach = planeReach(doc);
    storeCleaveBox(doc, s, 0.0, s.reach);
    // One step of the Top spinner is the spacing to the nearest layer.
    double d = doc.minPlaneDistance(false);
    // A distance above 1e14 means there is no layer on that side, so the other side is tried. If
    // neither has one, topIncrement keeps its default of 0.1. A spacing of 2 Å with a reach of 10
    // gives a step of 0.2.
    if (d > 1e14) d = doc.minPlaneDistance(true);
    if (d < 1e14) s.topIncrement = std::fabs(d) / s.reach;
    fillFields(doc, s, fields);
    return s;
}

namespace {
const char* const MILLER_COUNT_MESSAGE = "Miller indexes: enter 3 integers";
const char* const MILLER_ZERO_MESSAGE = "Miller indexes: 0 0 0 is no plane; give at least one index other than 0.";
}  // namespace

BuilderOutcome readMillerIndices(const std::string& millerText, IndexTriple& hkl) {
    // Reads into a local triple so that a refusal leaves the caller's hkl untouched.
    IndexTriple read{};
    if (scanInts(millerText, read.data(), 3) < 3) return BuilderOutcome::error(MILLER_COUNT_MESSAGE);
    if (read == IndexTriple{0, 0, 0}) return BuilderOutcome::error(MILLER_ZERO_MESSAGE);
    hkl = read;
    return BuilderOutcome::success();
}

MillerOutcome applyMillerIndices(DocumentData& doc, CleaveSession& s, const std::string& millerText,
                                 CleaveFields* fields) {
    // Starting from the default lets a short text still name a plane: "2 1" gives 2 1 0, reported
    // as an error yet applied. The text "0" gives 0 0 0, so the zero message replaces the count
    // message and nothing is applied.
    IndexTriple hkl = DEFAULT_MILLER;
    MillerOutcome outcome;
    if (scanInts(millerText, hkl.data(), 3) < 3) {
        outcome.title = "Error";
        outcome.text = MILLER_COUNT_MESSAGE;
    }
    // Every lattice vector would lie in such a "plane": the box would be
    // built from no surface at all.
    if (hkl == IndexTriple{0, 0, 0}) {
        outcome.title = "Error";
        outcome.text = MILLER_ZERO_MESSAGE;
        outcome.applied = false;
        return outcome;
    }
    s.miller = hkl;
    doc.shortestVectorsInPlane(hkl[0], hkl[1], hkl[2], s.vectorU, s.vectorV);
    // The fractions are relative to the reach, which changes with the plane, so old values would
    // mean other distances.
    s.topFraction = 0.0;
    s.depthFraction = 1.0;
    storeCleaveBox(doc, s, 0.0, 0.0);
    s.reach = planeReach(doc);
    storeCleaveBox(doc, s, 0.0, s.reach);
    fillFields(doc, s, fields);
    return outcome;
}

// The typed triple goes into a candidate and reaches the session only after the tests have passed.
// The plane comes from the Miller text as it stands in the field, not from s.miller, with missing
// indices taken from the default.
BuilderOutcome applySurfaceVector(DocumentData& doc, CleaveSession& s, bool isV, const std::string& vectorText,
                                  const std::string& millerText) {
    IndexTriple& vector = isV ? s.vectorV : s.vectorU;
    const IndexTriple before = vector;
    IndexTriple candidate = vector;
    auto refuse = [&](const std::string& text) {
        vector = before;
        return BuilderOutcome::error(text);
    };
    if (scanInts(vectorText, candidate.data(), 3) < 3) return refuse("Input integer values");
    IndexTriple hkl = DEFAULT_MILLER;
    scanInts(millerText, hkl.data(), 3);
    if (!inPlane(hkl, candidate))
        return refuse(isV ? "Vector V must be in cleave plane." : "Vector U must be in cleave plane.");
    // Needs its own test, since 0 0 0 satisfies the plane condition above.
    if (candidate == IndexTriple{0, 0, 0}) return refuse("0 0 0 not allowed.");
    const IndexTriple& other = isV ? s.vectorU : s.vectorV;
    // The length of the cross product is the area spanned by the two vectors in Å^2; 1 1 0 and 2 2
    // 0 span none and would give a box without a base.
    if (vectorLength(cross3(cartesianOf(doc, candidate), cartesianOf(doc, other))) < 1e-10)
        return refuse("Vectors U and V must not be parallel.");
    vector = candidate;
    storeCleaveBox(doc, s, 0.0, s.reach);
    return BuilderOutcome::success();
}

void setCleaveDepth(DocumentData& doc, CleaveSession& s, double depthFraction, double topSpinner) {
    s.depthFraction = depthFraction;
    s.topFraction = topSpinner;
    redrawBox(doc, s);
}

void setCleaveDepthAngstrom(DocumentData& doc, CleaveSession& s, double depthAngstrom, double topSpinner) {
    // With a reach of 12, a depth of 3 Å becomes the fraction 0.25.
    s.depthFraction = depthAngstrom / s.reach;
    s.topFraction = topSpinner;
    redrawBox(doc, s);
}

void setCleaveTopAngstrom(DocumentData& doc, CleaveSession& s, double topAngstrom, double depthSpinner) {
    s.topFraction = topAngstrom / s.reach;
    doc.surfacePlane.offset = s.topFraction * s.reach;
    s.depthFraction = depthSpinner;
    redrawBox(doc, s);
}

// The spinner only gives the direction; the distance comes from the atoms. An unchanged value
// counts as down.
void stepCleaveTop(DocumentData& doc, CleaveSession& s, double spinnerValue, double& previousTopValue,
                   double depthSpinner) {
    bool down = spinnerValue <= previousTopValue;
    previousTopValue = spinnerValue;
    double d = doc.minPlaneDistance(down);
    if (d > 1e14) {
        down = !down;
        d = doc.minPlaneDistance(down);
    }
    if (d > 1e14) d = 0.0;  // every atom lies in the plane: nowhere to step
    // The step is added to the present top: fraction 0.2, reach 10 and a distance of 1.5 Å give
    // 0.35, an offset of 3.5 Å. The offset must follow, because the next search for a layer starts
    // from it.
    s.topFraction += d / s.reach;
    doc.surfacePlane.offset = s.topFraction * s.reach;
    s.depthFraction = depthSpinner;
    redrawBox(doc, s);
}

BuilderOutcome generateSurfacePairs(DocumentData& doc, CleaveSession& s, const std::string& maxLength,
                                    const std::string& angle1, const std::string& angle2,
                                    const std::string& millerText) {
    IndexTriple hkl{};
    // A refused text returns before the pairs are cleared, so the previous table survives.
    if (BuilderOutcome read = readMillerIndices(millerText, hkl); !read.ok()) return read;
    const double l = leadingNumber(maxLength);
    std::vector<IndexTriple> firsts, seconds;
    // The length limit is passed squared, matching latticeVectorLength2; the angle limits are in
    // degrees.
    const int count = doc.findSurfaceVectorPairs(hkl[0], hkl[1], hkl[2], l * l, leadingNumber(angle1),
                                                 leadingNumber(angle2), firsts, seconds);
    s.pairs.clear();
    for (int i = 0; i < count; ++i) {
        SurfacePair p;
        p.u = firsts[size_t(i)];
        p.v = seconds[size_t(i)];
        p.lengthU = std::sqrt(doc.latticeVectorLength2(p.u[0], p.u[1], p.u[2]));
        p.lengthV = std::sqrt(doc.latticeVectorLength2(p.v[0], p.v[1], p.v[2]));
        p.angle = doc.latticeVectorAngle(p.u, p.v);
        // Area of the parallelogram, with the angle converted to radians: lengths 4 and 4 at 120
        // degrees give 0.866 * 16 = 13.86.
        p.area = std::sin(p.angle * PI / 180.0) * p.lengthU * p.lengthV;
        s.pairs.push_back(p);
    }
    sortPairsByArea(s.pairs);
    return BuilderOutcome::success();
}

// An empty list gives the range 0..-1, which the sort leaves at once.
void sortPairsByArea(std::vector<SurfacePair>& pairs) { quicksortByArea(pairs, 0, int(pairs.size()) - 1); }

// Å and degrees weigh the same in the distance: for a wanted 3, 4, 90 the pair 4, 4, 90 is 1 away
// and beats 3, 4, 92, which is 2 away. On a tie the earlier row, with the smaller or equal area,
// wins.
int findNearestPair(const CleaveSession& s, double lengthU, double lengthV, double angle) {
    // The list may hold more pairs than the table; the limit keeps the returned index on a visible
    // row.
    const int shown = std::min<int>(int(s.pairs.size()), MAX_SHOWN_PAIRS);
    int best = -1;
    double bestDistance = 1e300;
    for (int i = 0; i < shown; ++i) {
        const SurfacePair& p = s.pairs[size_t(i)];
        double d = std::sqrt((p.lengthU - lengthU) * (p.lengthU - lengthU) +
                             (p.lengthV - lengthV) * (p.lengthV - lengthV) + (p.angle - angle) * (p.angle - angle));
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::string tripleText(const IndexTriple& t) {
    return std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]);
}

std::string cleavedTitle(const std::string& title, const std::string& millerText) {
    // Without an earlier suffix find returns npos, and substr then takes the whole title.
    std::string result = title.substr(0, title.find("___")) + "___" + millerText;
    // Spaces in the title itself change as well: "Fe O" at "1 1 0" becomes "Fe_O___1_1_0".
    std::replace(result.begin(), result.end(), ' ', '_');
    return result;
}

BuilderOutcome cutSlab(DocumentData& doc, const CleaveSession& s, std::string& title) {
    // A copy, because the document's own plane is reset further down while the vectors and the
    // normal are still being used from here.
    const SurfacePlane plane = doc.surfacePlane;
    const double thickness = s.reach * s.depthFraction;
    const Vec3& n = plane.normal;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(thickness > 0.0)) return BuilderOutcome::error("The depth of the surface box must be above 0.");
    if (!(vectorLength(cross3(plane.u, plane.v)) > 0.0))
        return BuilderOutcome::error("Vectors U and V must not be parallel.");

    // How many cells the copies must reach to cover the box.
    const double o = plane.offset;
    // The point where the normal meets the far face of the box, which runs from o to o +
    // thickness.
    const Vec3 w{n[0] * (thickness + o), n[1] * (thickness + o), n[2] * (thickness + o)};
    double largest = 0.0;
    for (int i = 0; i < 3; ++i) {
        const Vec3& cell = doc.cellMatrix[i];
        // The projection of w on a cell vector, counted in that vector's lengths: 12 Å along a
        // parallel vector of 5 Å give 60 / 25 = 2.4. The U and V indices join the maximum because
        // the edges of the box span that many cells.
        const double r = dot3(w, cell) / dot3(cell, cell);
        largest = std::max({largest, std::fabs(double(s.vectorU[i])), std::fabs(double(s.vectorV[i])), std::fabs(r)});
    }
    const int k = int(largest);

    doc.selectAllAndShift(doc.cellMatrix, k, true);
    // Moves the near face of the box to the origin, so that fractions along the normal start at 0.
    for (int i = 0; i < doc.atomCount; ++i) {
        doc.atomX[i] -= o * n[0];
        doc.atomY[i] -= o * n[1];
        doc.atomZ[i] -= o * n[2];
    }

    // The box has to be the cell before the loop below asks for fractional coordinates; inside it
    // they run from 0 to 1.
    doc.cellMatrix = {plane.u, plane.v, Vec3{n[0] * thickness, n[1] * thickness, n[2] * thickness}};
    doc.cellA = vectorLength(plane.u);
    doc.cellB = vectorLength(plane.v);
    doc.cellC = thickness;
    doc.cellParametersFromVectors();
    // Copying used the selection; the loop below counts the atoms to delete from zero.
    doc.selectNone();
    for (int i = 0; i < doc.atomCount; ++i) {
        Vec3 f = doc.cartesianToFractional(doc.atomX[i], doc.atomY[i], doc.atomZ[i]);
        // The small negative tolerance keeps atoms that rounding puts just under a face. Along U
        // and V the limit 0.9999 drops an atom that repeats one at 0: 0.99995 is outside. Along
        // the normal the slab does not repeat, so 0.99995 stays.
        bool outside = f[0] < -1e-10 || f[0] >= 0.9999 || f[1] < -1e-10 || f[1] >= 0.9999 || f[2] < -1e-10 ||
                       f[2] >= 1.0;
        doc.atomSelected[i] = outside ? 1 : 0;
        if (outside) ++doc.selectedCount;
    }
    // Noted before atoms are deleted, as the bond count may not survive that.
    const bool hadBonds = doc.bondCount > 0;
    deleteSelectedAtoms(doc);

    // surfaceSuperCell refuses a slab without this tag and deletes atoms that lack it.
    for (int i = 0; i < doc.atomCount; ++i) doc.atomTags[i] = TAG_SURFACE;
    reorientCellWithAtoms(doc);
    // The atoms were shifted by the old offset, so the plane now passes through the origin.
    doc.surfacePlane.offset = 0.0;
    if (hadBonds && doc.showBonds) buildBondsByDistance(doc);
    doc.twoDimensional = 1;
    doc.periodicC = 0;
    title = cleavedTitle(title, tripleText(s.miller));
    doc.documentPath.clear();
    doc.markChanged(DocumentChange::Structure);
    return BuilderOutcome::success();
}

// ---------------------------------------------------------------------------
// Atoms added above a surface

SurfacePosition surfaceStartPosition(const DocumentData& doc) {
    // Fractions count single surface cells: a 2 x 3 super cell gives u = 1.0 and v = 1.5.
    return {0.5 * doc.superCellN1, 0.5 * doc.superCellN2, 0.0};
}

BuilderOutcome checkSurfaceAtom(const DocumentData& doc, const std::string& symbol) {
    if (elementIndex(doc.referenceData(), symbol) >= ELEMENT_COUNT)
        return BuilderOutcome::error("Invalid atomic symbol");
    // An element already present needs no new slot, so it is accepted even when the types are
    // full.
    if (!doc.hasType(symbol) && doc.typeCount() >= MAX_TYPES)
        return BuilderOutcome::error("A document holds at most " + std::to_string(MAX_TYPES) + " atom types");
    return BuilderOutcome::success();
}

BuilderOutcome addSurfaceAtom(DocumentData& doc, const std::string& symbol, int& markerAtom) {
    BuilderOutcome outcome = checkSurfaceAtom(doc, symbol);
    if (!outcome.ok()) return outcome;
    const SurfacePosition p = surfaceStartPosition(doc);
    const Vec3 r = doc.fractionalToCartesian(p.u, p.v, p.w);
    doc.selectNone();
    const int n = doc.atomCount;
    // On a repeated cell the atom is not part of the 1 x 1 slab: with tag 0 the next
    // surfaceSuperCell deletes it, whereas a tagged atom is repeated with the slab.
    const int32_t tag = doc.superCellN1 == 1 && doc.superCellN2 == 1 ? TAG_SURFACE : 0;
    if (!doc.hasType(symbol)) {
        const int t = doc.appendType(symbol) - 1;
        // The check at the top has already ruled out missing reference data and an index out of
        // range.
        const ElementRecord& element = doc.referenceData()->elements[size_t(elementIndex(doc.referenceData(), symbol))];
        doc.typeMasses[t] = element.mass;
        doc.typeElementValues[t] = element.value1;
        doc.typeColors[t] = doc.elementColor(symbol);
        doc.typeRadii[t] = doc.elementRadius(symbol);
    }
    // Atoms store their type counted from 1, hence the + 1 on the index.
    doc.setAtom(uint32_t(n), r[0], r[1], r[2], doc.findTypeIndex(symbol) + 1, 1, tag);
    doc.atomCount = n + 1;
    doc.copyCursor = doc.atomCount;
    doc.selectedCount = 1;
    markerAtom = n;
    doc.markModified();
    doc.markChanged(DocumentChange::Structure);
    return BuilderOutcome::success();
}

bool moveSurfaceMarker(DocumentData& doc, int markerAtom, const SurfacePosition& p) {
    if (markerAtom < 0 || markerAtom >= doc.atomCount) return false;
    const Vec3 r = doc.fractionalToCartesian(p.u, p.v, p.w);
    doc.atomX[markerAtom] = r[0];
    doc.atomY[markerAtom] = r[1];
    doc.atomZ[markerAtom] = r[2];
    doc.markChanged(DocumentChange::Structure);
    return true;
}

double clampSurfaceSpinner(const DocumentData& doc, int axis, double value) {
    // The U and V limits grow with the repeats, since fractions count single cells: on a 3 x 2
    // super cell U ends at 3.0 and V at 2.0.
    switch (axis) {
        case 0: return std::clamp(value, 0.0, double(doc.superCellN1));
        case 1: return std::clamp(value, 0.0, double(doc.superCellN2));
        default: return std::clamp(value, -2.0, 2.0);
    }
}

// Divides by the length of the single cell's vector: with a = 4 Å and two repeats, 6 Å gives 1.5,
// while 9 Å gives 2.25 and is refused. W has no limit here. A refusal leaves `fraction` unchanged.
BuilderOutcome surfaceFractionOfAngstrom(const DocumentData& doc, int axis, double angstrom, double& fraction) {
    const double f = angstrom / cellVectorLength(doc, axis);
    if ((axis == 0 && f > doc.superCellN1) || (axis == 1 && f > doc.superCellN2))
        return BuilderOutcome::error("Vector length exceeds limits");
    fraction = f;
    return BuilderOutcome::success();
}

double surfaceAngstromOfFraction(const DocumentData& doc, int axis, double fraction) {
    return fraction * cellVectorLength(doc, axis);
}

// ---------------------------------------------------------------------------
// Surface super cell and parameters

BuilderOutcome checkSurfaceSuperCell(const DocumentData& doc, int u, int v) {
    // The same limits as in surfaceSuperCell, so the check judges the counts that would really be
    // built.
    u = std::clamp(u, SURFACE_REPEAT_MIN, SURFACE_REPEAT_MAX);
    v = std::clamp(v, SURFACE_REPEAT_MIN, SURFACE_REPEAT_MAX);
    // 64 bits keep the product below from overflowing: a million atoms at 100 x 100 make 10^10.
    // Untagged atoms are left out because they are deleted before the copying.
    int64_t tagged = 0;
    for (int i = 0; i < doc.atomCount; ++i) tagged += doc.atomTags[i] == TAG_SURFACE ? 1 : 0;
    if (tagged == 0)
        return BuilderOutcome::error("No atom of the slab carries the surface tag, so there is no surface cell to "
                                     "repeat: cleave the crystal again to make the slab.");
    if (tagged * u * v > MAX_BUILT_ATOMS)
        return BuilderOutcome::error("The super cell would hold more than " + std::to_string(MAX_BUILT_ATOMS) +
                                     " atoms: choose fewer repeats along a and b");
    return BuilderOutcome::success();
}

// Each call starts again from the tagged 1 x 1 slab, so counts do not multiply: 2 x 2 followed by
// 3 x 1 gives 3 x 1.
BuilderOutcome surfaceSuperCell(DocumentData& doc, int u, int v) {
    BuilderOutcome outcome = checkSurfaceSuperCell(doc, u, v);
    if (!outcome.ok()) return outcome;
    u = std::clamp(u, SURFACE_REPEAT_MIN, SURFACE_REPEAT_MAX);
    v = std::clamp(v, SURFACE_REPEAT_MIN, SURFACE_REPEAT_MAX);
    doc.selectNone();
    for (int i = 0; i < doc.atomCount; ++i)
        if (doc.atomTags[i] != TAG_SURFACE) {
            doc.atomSelected[i] = 1;
            ++doc.selectedCount;
        }
    deleteSelectedAtoms(doc);
    doc.selectAll();
    const Vec3 a = doc.cellMatrix[0], b = doc.cellMatrix[1];
    // The original counts as the first repeat, hence u - 1 copies. The second call has to repeat
    // the whole row along a: 4 atoms at 3 x 2 go to 12, then 24, the number the check compared
    // with the limit.
    doc.copySelectedShiftedAppend(a[0], a[1], a[2], u - 1);
    doc.copySelectedShiftedAppend(b[0], b[1], b[2], v - 1);
    doc.superCellN1 = u;
    doc.superCellN2 = v;
    doc.superCellN3 = 1;
    doc.boxA = u;
    doc.boxB = v;
    doc.boxC = 1.0;
    doc.selectNone();
    doc.markChanged(DocumentChange::Structure);
    return outcome;
}

SurfaceParameters surfaceParameters(const DocumentData& doc) {
    // The cell stays that of the 1 x 1 surface after repeating, so the area is per single cell: 3
    // and 4 Å at 90 degrees give 12 Å^2.
    return {doc.cellA, doc.cellB, doc.cellGamma, std::sin(doc.cellGamma * PI / 180.0) * doc.cellA * doc.cellB};
}
