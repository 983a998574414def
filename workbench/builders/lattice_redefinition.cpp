/*
 * Computes a new cell from integer combinations of the super-cell vectors and refills it with
 * periodic images of the atoms. The preview and the size check only read the document; the command
 * checks the size, makes the super cell the unit cell, rejects flat or left-handed vectors and
 * then calls redefineLattice(). That function collects the images inside the new cell before it
 * touches the atom arrays, then replaces atoms, bonds and cell together. Cell matrices hold one
 * vector per row throughout.
 */
#include "builders/lattice_redefinition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "document/atom_deletion.h"
#include "builders/unit_cell.h"
#include "document/cell_atoms.h"
#include "document/bonds.h"

namespace {

const double PI = std::acos(-1.0);

// Each row is scaled by its own repeat count: counts 2, 1, 1 double the first vector and leave the
// other two.
Mat3 superCellVectors(const DocumentData& doc) {
    const int counts[3] = {doc.superCellN1, doc.superCellN2, doc.superCellN3};
    Mat3 s = doc.cellMatrix;
    for (int i = 0; i < 3; ++i)
        for (double& x : s[i]) x *= counts[i];
    return s;
}

// The row (1, -1, 0) gives the first basis vector minus the second.
Mat3 combine(const LatticeCoefficients& m, const Mat3& basis) {
    Mat3 w{};
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 3; ++j) w[r][j] = m[r][0] * basis[0][j] + m[r][1] * basis[1][j] + m[r][2] * basis[2][j];
    return w;
}

// A vector of no length (a row of zero coefficients) makes no angle.
double angleDegrees(const Vec3& p, const Vec3& q) {
    const double lengths = vectorLength(p) * vectorLength(q);
    // Written as a negated comparison so that a NaN length also returns 0 instead of reaching the
    // division.
    if (!(lengths > 0.0)) return 0.0;
    // Rounding can push the cosine of parallel vectors slightly past 1, where acos would return
    // NaN; the clamp prevents that.
    return std::acos(std::clamp(dot3(p, q) / lengths, -1.0, 1.0)) * 180.0 / PI;
}

}  // namespace

double superCellVolume(const DocumentData& doc) { return determinant3(superCellVectors(doc)); }

// Accepts any coefficients, including flat and left-handed sets. These show up as a zero or
// negative volume, not as an error.
LatticePreview latticePreview(const DocumentData& doc, const LatticeCoefficients& m) {
    const Mat3 w = combine(m, superCellVectors(doc));
    LatticePreview p;
    for (int i = 0; i < 3; ++i) p.lengths[i] = vectorLength(w[i]);
    p.angles = {angleDegrees(w[1], w[2]), angleDegrees(w[0], w[2]), angleDegrees(w[0], w[1])};
    p.volume = determinant3(w);
    return p;
}

BuilderOutcome checkRedefinedSize(const DocumentData& doc, const LatticeCoefficients& m) {
    // The new cell holds |det M| super cells' worth of atoms.
    const int64_t det = int64_t(m[0][0]) * (int64_t(m[1][1]) * m[2][2] - int64_t(m[1][2]) * m[2][1]) -
                        int64_t(m[0][1]) * (int64_t(m[1][0]) * m[2][2] - int64_t(m[1][2]) * m[2][0]) +
                        int64_t(m[0][2]) * (int64_t(m[1][0]) * m[2][1] - int64_t(m[1][1]) * m[2][0]);
    // Coefficients of diag(2, 3, 1) have determinant 6, so 100 atoms would become 600. The 64-bit
    // product keeps the comparison from overflowing. A zero determinant passes here and is refused
    // later as coplanar.
    if (int64_t(doc.atomCount) * (det < 0 ? -det : det) > MAX_BUILT_ATOMS)
        return BuilderOutcome::error("The new cell would hold more than " + std::to_string(MAX_BUILT_ATOMS) +
                                     " atoms: choose smaller coefficients");
    return BuilderOutcome::success();
}

BuilderOutcome redefineLatticeCommand(DocumentData& doc, const LatticeCoefficients& m) {
    // Repeated here so that a direct caller is covered too. It must come before
    // rebuildAsUnitCell(), which already changes the document.
    BuilderOutcome size = checkRedefinedSize(doc, m);
    if (!size.ok()) return size;
    rebuildAsUnitCell(doc);
    // After the rebuild cellMatrix itself spans the former super cell, so the repeat counts must
    // not be applied again.
    const Mat3 w = combine(m, doc.cellMatrix);
    const double d = determinant3(w);
    // Tested before the sign, so a tiny negative volume is reported as flat, not as left-handed.
    // It also keeps a singular matrix from redefineLattice(), which inverts it.
    if (std::fabs(d) < COPLANAR_LIMIT) return BuilderOutcome::error("Some vectors are coplanar.", "Coplanar vectors");
    if (d < 0.0)
        return BuilderOutcome::error(
            "Change the sign one of new vectors to satisfy right-handed coordinate system.", "Invalid vectors set");
    redefineLattice(doc, w);
    return BuilderOutcome::success();
}

namespace {

// Where the atoms lie in fractions of the current cell.
struct AtomSpan {
    Vec3 low{0, 0, 0}, high{0, 0, 0};
};

// Atoms may lie outside their cell: fractions 0.1 and 1.2 along one axis give a span from 0.1 to
// 1.2. The first atom sets both ends; with no atoms the span stays zero.
AtomSpan atomSpan(const DocumentData& doc) {
    const Mat3 inverse = invert3(doc.cellMatrix);
    AtomSpan span;
    for (int i = 0; i < doc.atomCount; ++i) {
        const Vec3 f = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
        for (int j = 0; j < 3; ++j) {
            span.low[j] = i == 0 ? f[j] : std::min(span.low[j], f[j]);
            span.high[j] = i == 0 ? f[j] : std::max(span.high[j], f[j]);
        }
    }
    return span;
}

Vec3 cartesianOf(const Mat3& cell, const Vec3& f) {
    return {f[0] * cell[0][0] + f[1] * cell[1][0] + f[2] * cell[2][0],
            f[0] * cell[0][1] + f[1] * cell[1][1] + f[2] * cell[2][1],
            f[0] * cell[0][2] + f[1] * cell[1][2] + f[2] * cell[2][2]};
}

// Whether image k of the atoms (their span moved by k cells) can reach into
// the new cell: the span's corners in the new cell's fractions overlap it.
bool imageReaches(const Mat3& old, const Mat3& newInverse, const AtomSpan& span, const Vec3& k) {
    // Each bit of the corner number picks the high or low end on one axis. The test compares
    // bounding ranges, so it may let through an image that adds nothing, but place() still checks
    // every atom.
    Vec3 low{0, 0, 0}, high{0, 0, 0};
    for (int corner = 0; corner < 8; ++corner) {
        Vec3 f{};
        for (int j = 0; j < 3; ++j) f[j] = k[j] + ((corner & (1 << j)) ? span.high[j] : span.low[j]);
        const Vec3 s = matrixTimesVector(newInverse, cartesianOf(old, f));
        for (int j = 0; j < 3; ++j) {
            low[j] = corner == 0 ? s[j] : std::min(low[j], s[j]);
            high[j] = corner == 0 ? s[j] : std::max(high[j], s[j]);
        }
    }
    for (int j = 0; j < 3; ++j)
        if (high[j] < -1e-6 || low[j] > 1.0 + 1e-6) return false;
    return true;
}

// The images k of the current cell (atom + k0 a + k1 b + k2 c) that can fall
// into the cell `w`: the new cell's corners in fractions of the current one,
// widened by how far the atoms lie from their cell.
std::array<std::array<int64_t, 2>, 3> imageRange(const DocumentData& doc, const Mat3& w, const AtomSpan& span) {
    const Mat3 inverse = invert3(doc.cellMatrix);
    Vec3 low{0, 0, 0}, high{0, 0, 0};
    // Corner 0 is the origin, already covered by the zero starting values.
    for (int corner = 1; corner < 8; ++corner) {
        Vec3 p{0, 0, 0};
        for (int r = 0; r < 3; ++r)
            if (corner & (1 << r))
                for (int j = 0; j < 3; ++j) p[j] += w[r][j];
        const Vec3 f = matrixTimesVector(inverse, p);
        for (int j = 0; j < 3; ++j) {
            low[j] = std::min(low[j], f[j]);
            high[j] = std::max(high[j], f[j]);
        }
    }
    std::array<std::array<int64_t, 2>, 3> range{};
    // An atom at fraction f lands at f + k, so k runs from low - span.high to high - span.low,
    // with one spare cell each side. For a new cell twice as long and atoms spanning 0 to 0.9,
    // that is -2 to 3.
    for (int j = 0; j < 3; ++j)
        range[j] = {int64_t(std::floor(low[j] - span.high[j])) - 1, int64_t(std::ceil(high[j] - span.low[j])) + 1};
    return range;
}

// The interval is half-open so that opposite faces do not both keep an atom: one at fraction 0
// stays, its image at 1 is dropped.
bool insideNewCell(const Vec3& s) {
    for (double x : s)
        if (x < -1e-10 || x >= 0.9999) return false;
    return true;
}

}  // namespace

void redefineLattice(DocumentData& doc, const Mat3& w) {
    // Read before the bond list is filtered below, which can bring the count to zero.
    const bool hadBonds = doc.bondCount > 0;
    const int n = doc.atomCount;
    const Mat3 old = doc.cellMatrix;
    const Mat3 inverse = invert3(w);

    // Only the images inside the new cell are made, the atoms themselves
    // first: memory and time follow the result, not the copies around it.
    struct Placed {
        double x, y, z;
        int32_t type, tag;
    };
    std::vector<Placed> placed;
    // Maps an old atom index to its new one, or -1 when the atom itself falls outside the new
    // cell, even if one of its images is kept.
    std::vector<int> newIndexOfOwn(size_t(n), -1);
    auto place = [&](int64_t k0, int64_t k1, int64_t k2) {
        const bool own = k0 == 0 && k1 == 0 && k2 == 0;
        const Vec3 shift{k0 * old[0][0] + k1 * old[1][0] + k2 * old[2][0], k0 * old[0][1] + k1 * old[1][1] + k2 * old[2][1],
                         k0 * old[0][2] + k1 * old[1][2] + k2 * old[2][2]};
        for (int i = 0; i < n; ++i) {
            const Vec3 r{doc.atomX[i] + shift[0], doc.atomY[i] + shift[1], doc.atomZ[i] + shift[2]};
            if (!insideNewCell(matrixTimesVector(inverse, r))) continue;
            if (own) newIndexOfOwn[size_t(i)] = int(placed.size());
            placed.push_back({r[0], r[1], r[2], doc.atomTypes[i], doc.atomTags[i]});
        }
    };
    // The unshifted atoms go first, so they take the lowest new indices in their old order. The
    // loop below skips 0, 0, 0 to avoid placing them twice.
    place(0, 0, 0);
    const AtomSpan span = atomSpan(doc);
    const auto range = imageRange(doc, w, span);
    for (int64_t k0 = range[0][0]; k0 <= range[0][1]; ++k0)
        for (int64_t k1 = range[1][0]; k1 <= range[1][1]; ++k1)
            for (int64_t k2 = range[2][0]; k2 <= range[2][1]; ++k2)
                if ((k0 != 0 || k1 != 0 || k2 != 0) && imageReaches(old, inverse, span, Vec3{double(k0), double(k1), double(k2)}))
                    place(k0, k1, k2);

    doc.selectNone();
    if (placed.empty()) {
        deleteAllAtoms(doc);
    } else {
        // Bonds between atoms that stay in place are kept.
        int keptBonds = 0;
        // Compacts in place: keptBonds never passes b, so no unread bond is overwritten. A bond
        // goes when an index is out of range or either end has left the cell.
        for (int b = 0; b < doc.bondCount; ++b) {
            const int first = doc.bondFirst[b], second = doc.bondSecond[b];
            if (first < 0 || first >= n || second < 0 || second >= n) continue;
            const int a = newIndexOfOwn[size_t(first)], c = newIndexOfOwn[size_t(second)];
            if (a < 0 || c < 0) continue;
            doc.bondFirst[keptBonds] = a;
            doc.bondSecond[keptBonds] = c;
            ++keptBonds;
        }
        doc.bondCount = keptBonds;
        // The old arrays can be cleared only now, since place() read from them and the results are
        // held in placed.
        for (DoubleArray* a : {&doc.atomX, &doc.atomY, &doc.atomZ}) a->removeAll();
        for (IntArray* a : {&doc.atomTypes, &doc.atomTags, &doc.atomSelected}) a->removeAll();
        for (size_t k = 0; k < placed.size(); ++k)
            doc.setAtom(uint32_t(k), placed[k].x, placed[k].y, placed[k].z, placed[k].type, 0, placed[k].tag);
        doc.atomCount = int(placed.size());
        doc.copyCursor = doc.atomCount;
        doc.selectedCount = 0;
        doc.markModified();
    }

    // The atoms are still in the old orientation, and so is w; both have to be stored before
    // reorientCellWithAtoms() turns them together.
    doc.cellMatrix = w;
    doc.cellA = vectorLength(w[0]);
    doc.cellB = vectorLength(w[1]);
    doc.cellC = vectorLength(w[2]);
    doc.cellParametersFromVectors();

    reorientCellWithAtoms(doc);
    // The kept bonds join only original atoms, so new images need a search by distance. It runs
    // only if the structure had bonds and they are displayed.
    if (hadBonds && doc.showBonds) buildBondsByDistance(doc);
    doc.markChanged(DocumentChange::Structure);
}
