/*
 * Turns the crystal in a document, in place, into two grains that meet at a flat boundary, and
 * edits such bicrystals afterwards. Both builders tag the atoms by grain, fill and cut the CSL
 * cell, stack its periods along the third cell vector and bring the boundary plane to w = 0.5,
 * with grain 2 below it and grain 1 above. Labelling and the 2-D cut measure from that middle
 * plane, so they have to follow the last stretch of the cell. The tags are what tells the grains
 * apart in the later steps.
 */
#include "builders/grain_boundary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "document/atom_deletion.h"
#include "builders/unit_cell.h"
#include "document/cell_atoms.h"
#include "document/bonds.h"

namespace {

// sign(x) * trunc(|x| + 0.5)
double roundHalfAway(double x) { return x < 0.0 ? -std::trunc(-x + 0.5) : std::trunc(x + 0.5); }

Vec3 scaled(const Vec3& v, double f) { return {v[0] * f, v[1] * f, v[2] * f}; }

// Selects (adding to nothing) the atoms for which `drop` holds on their
// fractional coordinates and deletes them.
template <typename Drop>
void deleteWhere(DocumentData& doc, Drop drop) {
    doc.selectNone();
    const Mat3 inverse = invert3(doc.cellMatrix);
    for (int i = 0; i < doc.atomCount; ++i) {
        // Fractions refer to the cell at the time of the call and are not wrapped, so w can reach
        // 3 when several periods stand on a one-period cell.
        Vec3 f = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
        if (drop(f, doc.atomTags[i])) {
            doc.atomSelected[i] = 1;
            ++doc.selectedCount;
        }
    }
    // Deletion waits until the loop has judged the atoms, because removing one inside it would
    // disturb the indices still to be visited.
    if (doc.selectedCount > 0) deleteSelectedAtoms(doc);
}

// Swaps the cell under the atoms: their Cartesian positions stay, so their fractions change.
// Whatever needs the old cell has to be computed before this call.
void setCell(DocumentData& doc, const Mat3& cell) {
    doc.cellMatrix = cell;
    doc.cellA = vectorLength(cell[0]);
    doc.cellB = vectorLength(cell[1]);
    doc.cellC = vectorLength(cell[2]);
    doc.cellParametersFromVectors();
}

// Multiplies the third cell vector and the length c by f.
void stretchC(DocumentData& doc, double f) {
    // The atoms stay where they are, so one at w = 1 reads w = 0.5 after f = 2.
    doc.cellMatrix[2] = scaled(doc.cellMatrix[2], f);
    doc.cellC *= f;
    doc.cellParametersFromVectors();
}

// Expresses the diagonal A + B + C of the CSL cell in the document's own cell and returns its
// largest component by size. In a cubic cell of side 1, rows (1,2,0), (-2,1,0), (0,0,1) add up to
// (-1,3,1), which gives 3. It has to run before setCell, while the crystal's own cell is still in
// place.
double largestFraction(const DocumentData& doc, const Mat3& cslCell) {
    Vec3 s{cslCell[0][0] + cslCell[1][0] + cslCell[2][0], cslCell[0][1] + cslCell[1][1] + cslCell[2][1],
           cslCell[0][2] + cslCell[1][2] + cslCell[2][2]};
    Vec3 f = doc.cartesianToFractional(s[0], s[1], s[2]);
    return std::max({std::fabs(f[0]), std::fabs(f[1]), std::fabs(f[2])});
}

void labelInterface(DocumentData& doc, double distance) {
    const Mat3 inverse = invert3(doc.cellMatrix);
    for (int i = 0; i < doc.atomCount; ++i) {
        Vec3 f = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
        // With c = 40 and w = 0.45 the atom is 2 Å from the plane, so a distance of 4 labels it.
        // Adding 10 turns 700 into 710 and 701 into 711; a second pass would push labelled atoms
        // to tags that belong to no grain.
        if (std::fabs((f[2] - 0.5) * doc.cellC) < distance) doc.atomTags[i] += 10;
    }
}

// 2-D mode: keeps the atoms within the width of the middle plane and makes
// the cell as high as the slab.
void cutSlab2D(DocumentData& doc, double width) {
    const double c = doc.cellC;
    deleteWhere(doc, [&](const Vec3& f, int32_t) { return std::fabs((f[2] - 0.5) * c) > width; });
    // With c = 40 and width 10 the kept atoms span z = 10 to 30; lowering them by 10 makes them
    // fill the new cell of height 20. The width thus counts on each side of the plane, and the
    // third cell vector is taken to stand along z.
    for (int i = 0; i < doc.atomCount; ++i) doc.atomZ[i] -= c / 2.0 - width;
    doc.cellC = 2.0 * width;
    doc.cellMatrix[2][2] = 2.0 * width;
}

}  // namespace

int grainOfTag(int32_t tag) {
    if (tag == TAG_GRAIN_1 || tag == TAG_INTERFACE_1) return 1;
    if (tag == TAG_GRAIN_2 || tag == TAG_INTERFACE_2) return 2;
    return 0;
}

RandomSource timeSeededRandom() {
    std::srand(unsigned(std::time(nullptr)));
    return [] { return std::rand(); };
}

int removeCloseBoundaryAtoms(DocumentData& doc, int mode, double distance, const RandomSource& random) {
    doc.selectNone();
    // An empty source is replaced once per call, so the seeding does not restart the sequence
    // between pairs.
    const RandomSource draw = random ? random : timeSeededRandom();
    const double limit = distance * distance;
    auto pick = [&](int atom) {
        // An atom can belong to several close pairs, so it is counted only the first time it is
        // picked.
        if (doc.atomSelected[atom] != 1) ++doc.selectedCount;
        doc.atomSelected[atom] = 1;
    };
    for (int i = 0; i < doc.atomCount; ++i) {
        const int gi = grainOfTag(doc.atomTags[i]);
        if (gi == 0) continue;
        for (int j = i + 1; j < doc.atomCount; ++j) {
            const int gj = grainOfTag(doc.atomTags[j]);
            if (gj == 0 || gj == gi) continue;
            const double dx = doc.atomX[i] - doc.atomX[j], dy = doc.atomY[i] - doc.atomY[j],
                         dz = doc.atomZ[i] - doc.atomZ[j];
            // The strict comparison means that a distance of 0 removes nothing, and the negated
            // form also skips pairs whose distance is not a number.
            if (!(dx * dx + dy * dy + dz * dz < limit)) continue;
            // The pair is ordered by grain, not by index, so that modes 1 and 2 hit the same grain
            // wherever its atoms stand in the list.
            const int first = gi == 1 ? i : j, second = gi == 1 ? j : i;
            if (mode == 0) pick(draw() % 2 == 0 ? first : second);
            else if (mode == 1) pick(first);
            else if (mode == 2) pick(second);
        }
    }
    const int before = doc.atomCount;
    if (doc.selectedCount > 0) deleteSelectedAtoms(doc);
    doc.markChanged(DocumentChange::Structure);
    return before - doc.atomCount;
}

namespace {

// The extra periods as a real number, before any conversion can overflow.
double periodsOfWidth(const GrainBoundaryOptions& options, double c) {
    // In 3-D a width of 2.5 rounds to 3 periods, 2 of them extra. In 2-D a width of 10 Å over c =
    // 4 gives 2 extra; the 3 periods make 12 Å per grain, enough for the later cut at 10.
    return options.threeDimensional ? roundHalfAway(options.width) - 1.0 : std::trunc(options.width / c);
}

}  // namespace

int widthToPeriods(const GrainBoundaryOptions& options, double c) {
    const double periods = periodsOfWidth(options, c);
    if (!(periods > -1.0)) return -1;  // also not a number
    // Stopping one below the largest integer leaves room for the n + 1 that the builders compute.
    return int(std::min(periods, double(std::numeric_limits<int>::max() - 1)));
}

BuilderOutcome checkGrainBoundarySize(const DocumentData& doc, const Mat3& cslCell, const GrainBoundaryOptions& options,
                                      bool twist) {
    // The CSL cell holds the structure's atoms in proportion to its volume;
    // the boundary stacks (n + 1) periods of it for each grain, and the twist
    // makes twice that before it cuts the grains.
    const double cellVolume = std::fabs(doc.supercellVolume());
    const double cslVolume = std::fabs(determinant3(cslCell));
    const double periods = std::max(periodsOfWidth(options, vectorLength(cslCell[2])), 0.0) + 1.0;
    // For example, 4 atoms in 64 Å³ and a CSL cell of 320 Å³ give 20 atoms. Three periods then
    // make 120 atoms for a tilt boundary and 240 for a twist.
    const double cslAtoms = cellVolume > 0 ? double(doc.atomCount) * cslVolume / cellVolume : 0.0;
    const double atoms = (twist ? 4.0 : 2.0) * periods * cslAtoms;
    if (std::isfinite(options.width) && atoms <= double(MAX_BUILT_ATOMS)) return BuilderOutcome::success();
    return BuilderOutcome::error("The grain boundary would hold more than " + std::to_string(MAX_BUILT_ATOMS) +
                                 " atoms: choose a smaller width");
}

void buildTiltBoundary(DocumentData& doc, const Mat3& cslCell, const GrainBoundaryOptions& options,
                       const RandomSource& random) {
    doc.interfaceLabels = 1;
    rebuildAsUnitCell(doc);
    for (int i = 0; i < doc.atomCount; ++i) doc.atomTags[i] = TAG_GRAIN_1;
    doc.selectGroupAndShift(doc.cellMatrix, largestFraction(doc, cslCell), TAG_GRAIN_1);
    setCell(doc, cslCell);
    // u and v leave out the upper face, which repeats the lower one periodically, while w keeps
    // both faces.
    deleteWhere(doc, [](const Vec3& f, int32_t) {
        return f[0] < -1e-10 || f[0] > 0.999 || f[1] < -1e-10 || f[1] > 0.999 || f[2] < -1e-10 || f[2] > 1.001;
    });

    // The period holds both faces w = 0 and w = 1 (the mirror needs the
    // upper one), so the stacked copies leave out their lower face, which
    // is the upper face of the period below.
    const int n = std::max(widthToPeriods(options, doc.cellC), 0);
    {
        const Mat3 inverse = invert3(doc.cellMatrix);
        doc.selectNone();
        for (int i = 0; i < doc.atomCount; ++i) {
            Vec3 f = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
            if (f[2] > 0.001) {
                doc.atomSelected[i] = 1;
                ++doc.selectedCount;
            }
        }
    }
    const Vec3 c = doc.cellMatrix[2];
    doc.copySelectedShifted(c[0], c[1], c[2], n);
    doc.selectNone();
    stretchC(doc, n + 1);
    reorientCellWithAtoms(doc);

    // The second grain: the mirror image in the plane w = 0.
    const int n0 = doc.atomCount;
    const Mat3 inverse = invert3(doc.cellMatrix);
    // The bound n0 is fixed beforehand because the loop appends to the same atom list it reads
    // from.
    for (int i = 0; i < n0; ++i) {
        Vec3 f = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
        Vec3 r = doc.fractionalToCartesian(f[0], f[1], -f[2]);
        doc.setAtom(uint32_t(doc.atomCount), r[0], r[1], r[2], doc.atomTypes[i], 0, TAG_GRAIN_2);
        ++doc.atomCount;
    }
    doc.copyCursor = doc.atomCount;
    // Atoms lying in the plane w = 0 coincide with their own mirror images. The tiny distance
    // catches just these pairs, and the random mode decides which grain keeps the atom.
    removeCloseBoundaryAtoms(doc, 0, 1e-8, random);

    // Grain 2 lies at w = -1 to 0 and grain 1 at 0 to 1. Raising everything by one cell vector and
    // doubling the cell puts the shared plane at w = 0.5.
    const Vec3 up = doc.cellMatrix[2];
    for (int i = 0; i < doc.atomCount; ++i) {
        doc.atomX[i] += up[0];
        doc.atomY[i] += up[1];
        doc.atomZ[i] += up[2];
    }
    stretchC(doc, 2.0);
    rebuildAsUnitCell(doc);
    labelInterface(doc, options.labelDistance);
    // In 3-D the top face at w = 1 is the periodic image of the bottom one, so it is dropped to
    // avoid doubled atoms.
    if (options.threeDimensional)
        deleteWhere(doc, [](const Vec3& f, int32_t) { return f[2] > 0.999; });
    else
        cutSlab2D(doc, options.width);
    rebuildAsUnitCell(doc);
    addInterfaceTags(doc);
    doc.markChanged(DocumentChange::Structure);
}

void buildTwistBoundary(DocumentData& doc, const Mat3& cslCell, const Mat3& rotation,
                        const GrainBoundaryOptions& options) {
    doc.interfaceLabels = 1;
    // Read at the start, since the bonds of the original crystal decide whether bonds are built
    // again at the end.
    const bool hadBonds = doc.bondCount > 0;
    rebuildAsUnitCell(doc);
    const Mat3 rotatedCell = doc.cellTimesMatrix(rotation);
    for (int i = 0; i < doc.atomCount; ++i) doc.atomTags[i] = TAG_GRAIN_1;
    doc.appendTransformedCopy(rotation);
    doc.copyCursor = doc.atomCount;
    const double m = largestFraction(doc, cslCell);
    doc.selectGroupAndShift(doc.cellMatrix, m, TAG_GRAIN_1);
    doc.selectGroupAndShift(rotatedCell, m + 1, TAG_GRAIN_2);
    setCell(doc, cslCell);
    // Unlike in the tilt case, the upper faces go in all three directions, because the stacked
    // copies supply them. Both grains fill the same cell until the cut at the boundary.
    deleteWhere(doc, [](const Vec3& f, int32_t) {
        for (double s : f)
            if (s < -1e-10 || s >= 0.9999) return true;
        return false;
    });
    reorientCellWithAtoms(doc);

    const int n = std::max(widthToPeriods(options, doc.cellC), 0);
    doc.selectAll();
    const Vec3 c = doc.cellMatrix[2];
    doc.copySelectedShifted(c[0], c[1], c[2], 2 * n + 1);
    doc.selectNone();
    // The cell is still one period high, so w counts periods: n = 2 gives 6 periods in the stack
    // and a boundary at w = 3.
    const double boundary = n + 1;
    deleteWhere(doc, [&](const Vec3& f, int32_t tag) {
        return (tag == TAG_GRAIN_2 && f[2] > boundary + 0.001) || (tag == TAG_GRAIN_1 && f[2] < boundary - 0.001);
    });
    stretchC(doc, 2.0 * (n + 1));
    rebuildAsUnitCell(doc);
    labelInterface(doc, options.labelDistance);
    if (!options.threeDimensional) {
        cutSlab2D(doc, options.width);
        rebuildAsUnitCell(doc);
    }
    addInterfaceTags(doc);
    if (hadBonds && doc.showBonds) buildBondsByDistance(doc);
    doc.markChanged(DocumentChange::Structure);
}

BuilderOutcome translateGrain(DocumentData& doc, double a, double b, double c, bool firstGrain,
                              bool twoDimensional) {
    // Both refusals come before any atom is moved, so a refused call leaves the document
    // unchanged.
    if (a >= doc.cellA)
        return BuilderOutcome::error("The value of A must be less then the box size (" + formatUpperG(doc.cellA, 6) +
                                     ")");
    if (b >= doc.cellB)
        return BuilderOutcome::error("The value of B must be less then the box size (" + formatUpperG(doc.cellB, 6) +
                                     ")");
    for (int i = 0; i < doc.atomCount; ++i) {
        const int32_t tag = doc.atomTags[i];
        const bool moved = firstGrain ? (tag == TAG_GRAIN_1 || tag == TAG_INTERFACE_1)
                                      : (tag == TAG_GRAIN_2 || tag == TAG_INTERFACE_2);
        if (!moved) continue;
        Vec3 f = doc.cartesianToFractional(doc.atomX[i], doc.atomY[i], doc.atomZ[i]);
        f[0] += a / doc.cellA;
        f[1] += b / doc.cellB;
        if (twoDimensional) f[2] += c / doc.cellC;
        // With a cell length of 10, an atom at u = 0.9 moved by 3 Å reaches 1.2 and is wrapped to
        // 0.2. w is not wrapped.
        for (int k = 0; k < 2; ++k) {
            if (f[k] > 0.999) f[k] -= 1.0;
            if (f[k] < 0.0) f[k] += 1.0;
        }
        placeAtomAtFraction(doc, i, f);
    }
    doc.markChanged(DocumentChange::Structure);
    return BuilderOutcome::success();
}

void showInterfaceAtoms(DocumentData& doc, bool show) {
    if (!show) {
        doc.selectNone();
        return;
    }
    doc.selectByTag(TAG_INTERFACE_1);
    doc.selectByTag(TAG_INTERFACE_2);
}

void addInterfaceTags(DocumentData& doc) {
    auto add = [&](const std::string& name, int32_t value) {
        bool used = false;
        for (int i = 0; i < doc.atomCount && !used; ++i) used = doc.atomTags[i] == value;
        // A tag that no atom carries gets no entry, so this has to run after the labelling and the
        // final cut.
        if (!used || doc.tagCount >= MAX_TAGS) return;
        for (int t = 0; t < doc.tagCount; ++t)
            if (doc.tagNames[size_t(t)] == name && doc.tagValues[size_t(t)] == value) return;
        doc.tagNames[size_t(doc.tagCount)] = name;
        doc.tagValues[size_t(doc.tagCount)] = value;
        ++doc.tagCount;
    };
    add("Near_1 interface", TAG_INTERFACE_1);
    add("Near_2 interface", TAG_INTERFACE_2);
    doc.markChanged(DocumentChange::Structure);
}
