// Selecting atoms by region or tag, appending shifted and transformed copies,
// super cells, dropping unused types and the copied-atoms text. None of these
// takes an undo snapshot or marks the document modified: the calling command
// does. Each marks its change (document_data.h), so that the views follow.
#include <algorithm>
#include <cmath>

#include "document/document_data.h"
#include "platform/number_text.h"

namespace {

// The faces of a selection box are widened by 1e-5 on both sides.
bool withinTolerant(double x, double lo, double hi) {
    // With lo = 0, an x of -0.000005 still passes, while -0.00002 is rejected. This keeps atoms
    // that lie on a face from dropping out through rounding.
    if (x < lo && lo - x > 1e-5) return false;
    if (x > hi && x - hi > 1e-5) return false;
    return true;
}

}  // namespace

// Counts from the flags alone, so it restores `selectedCount` after code that rewrote
// `atomSelected` without keeping track. Only a flag of exactly 1 counts, the same test that
// copying and the clipboard text use.
void DocumentData::recountSelected() {
    int n = 0;
    for (int i = 0; i < atomCount; ++i)
        if (atomSelected[i] == 1) ++n;
    selectedCount = n;
}

void DocumentData::selectAll() {
    for (int i = 0; i < atomCount; ++i) atomSelected[i] = 1;
    selectedCount = atomCount;
    markChanged(DocumentChange::Selection);
}

void DocumentData::selectNone() {
    for (int i = 0; i < atomCount; ++i) atomSelected[i] = 0;
    selectedCount = 0;
    markChanged(DocumentChange::Selection);
}

// Replaces the old selection: every atom's flag is overwritten, with 1 inside and 0 outside. The
// flags change without counting, hence the recount before the views are told.
void DocumentData::selectInBox(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax) {
    for (int i = 0; i < atomCount; ++i)
        atomSelected[i] = withinTolerant(atomX[i], xmin, xmax) && withinTolerant(atomY[i], ymin, ymax) &&
                          withinTolerant(atomZ[i], zmin, zmax);
    recountSelected();
    markChanged(DocumentChange::Selection);
}

// Same test as selectInBox, but on coordinates along the cell vectors, so the cell matrix must be
// invertible. The 1e-5 tolerance is therefore a fraction of a cell vector: along a vector of
// length 5 it amounts to 5e-5 in Cartesian length.
void DocumentData::selectInFractionalBox(double umin, double umax, double vmin, double vmax, double wmin,
                                         double wmax) {
    const Mat3 inverse = invert3(cellMatrix);
    for (int i = 0; i < atomCount; ++i) {
        Vec3 f = matrixTimesVector(inverse, {atomX[i], atomY[i], atomZ[i]});
        atomSelected[i] = withinTolerant(f[0], umin, umax) && withinTolerant(f[1], vmin, vmax) &&
                          withinTolerant(f[2], wmin, wmax);
    }
    recountSelected();
    markChanged(DocumentChange::Selection);
}

// Compares squared distances, which saves a root per atom. An atom exactly on the surface is
// selected, but unlike the box faces there is no added tolerance.
void DocumentData::selectInSphere(double x0, double y0, double z0, double radius) {
    const double r2 = radius * radius;
    for (int i = 0; i < atomCount; ++i) {
        double dx = atomX[i] - x0, dy = atomY[i] - y0, dz = atomZ[i] - z0;
        atomSelected[i] = dx * dx + dy * dy + dz * dz <= r2;
    }
    recountSelected();
    markChanged(DocumentChange::Selection);
}

// `axis` picks the direction of the cylinder: 0 runs along z, 1 along y and 2 along x. The point
// (x0, y0, z0) is the centre of the base, and the height extends from there towards larger
// coordinates, both ends included. Any other value selects nothing and returns 0.
int DocumentData::selectInCylinder(int axis, double x0, double y0, double z0, double radius, double height) {
    const double r2 = radius * radius;
    for (int i = 0; i < atomCount; ++i) {
        const double x = atomX[i], y = atomY[i], z = atomZ[i];
        bool inside = false;
        switch (axis) {
            case 0:
                inside = (x - x0) * (x - x0) + (y - y0) * (y - y0) <= r2 && z0 <= z && z <= z0 + height;
                break;
            case 1:
                inside = (x - x0) * (x - x0) + (z - z0) * (z - z0) <= r2 && y0 <= y && y <= y0 + height;
                break;
            case 2:
                inside = (y - y0) * (y - y0) + (z - z0) * (z - z0) <= r2 && x0 <= x && x <= x0 + height;
                break;
            default:
                break;
        }
        atomSelected[i] = inside;
    }
    recountSelected();
    markChanged(DocumentChange::Selection);
    return selectedCount;
}

// Adds to the current selection instead of replacing it, so callers wanting just this tag call
// selectNone first. Atoms already selected are not counted again, which keeps `selectedCount`
// right without a recount, provided it was right on entry.
void DocumentData::selectByTag(int32_t tag) {
    for (int i = 0; i < atomCount; ++i) {
        if (atomTags[i] != tag) continue;
        if (atomSelected[i] != 1) ++selectedCount;
        atomSelected[i] = 1;
    }
    markChanged(DocumentChange::Selection);
}

// Appends n copies of each selected atom, copy k displaced by k times the shift; n of 0 or less
// adds none. The source range is fixed at the first m atoms, so copies made here are not copied
// again in the same call. The originals stay selected and the copies are counted as selected too,
// so a following call multiplies the whole set.
void DocumentData::copyShifted(double dx, double dy, double dz, int n, CopyTag tagMode, bool continueAtCursor) {
    const int m = atomCount;
    // Appending anywhere but right after the last atom would overwrite atoms
    // or leave unwritten ones behind, so a stale cursor restarts at the end.
    if (!continueAtCursor || copyCursor != atomCount) copyCursor = m;
    for (int k = 1; k <= n; ++k) {
        for (int j = 0; j < m; ++j) {
            if (atomSelected[j] != 1) continue;
            int32_t tag = tagMode == CopyTag::Keep ? atomTags[j] : tagMode == CopyTag::Zero ? 0 : 1;
            setAtom(uint32_t(copyCursor), atomX[j] + k * dx, atomY[j] + k * dy, atomZ[j] + k * dz, atomTypes[j], 1,
                    tag);
            ++selectedCount;
            ++copyCursor;
        }
    }
    // Raised only after the loops, once every new slot has been written.
    atomCount = copyCursor;
    markChanged(DocumentChange::Structure);
}

void DocumentData::copySelectedShifted(double dx, double dy, double dz, int n) {
    copyShifted(dx, dy, dz, n, CopyTag::Keep, false);
}

void DocumentData::copySelectedShifted2(double dx, double dy, double dz, int n) {
    copyShifted(dx, dy, dz, n, CopyTag::Zero, false);
}

void DocumentData::copySelectedShiftedAppend(double dx, double dy, double dz, int n) {
    copyShifted(dx, dy, dz, n, CopyTag::Zero, true);
}

// The shift is given in cell vectors and converted once, as the conversion is linear and k-fold
// shifts stay exact multiples.
void DocumentData::copySelectedShiftedFractional(double da, double db, double dc, int n) {
    Vec3 d = fractionalToCartesian(da, db, dc);
    copyShifted(d[0], d[1], d[2], n, CopyTag::One, false);
}

// Builds a block of images around the selection. Each pass copies what earlier passes made, so the
// three directions multiply. Along one vector with reach 1, the first loop gives images 0, 1, 2;
// the second moves that row by -3 and adds -3, -2, -1, leaving no gap or overlap. Each vector thus
// yields 2 * (reach + 2) images.
void DocumentData::surroundSelectionWithCopies(const Mat3& shifts, int reach, CopyTag tags) {
    for (const Vec3& v : shifts) copyShifted(v[0], v[1], v[2], reach + 1, tags, false);
    for (const Vec3& v : shifts)
        copyShifted(-(reach + 2) * v[0], -(reach + 2) * v[1], -(reach + 2) * v[2], 1, tags, false);
}

void DocumentData::selectGroupAndShift(const Mat3& shifts, double x, int32_t tag) {
    selectNone();
    selectByTag(tag);
    surroundSelectionWithCopies(shifts, int(std::trunc(x + 0.5)), CopyTag::Keep);
    selectNone();
}

void DocumentData::selectAllAndShift(const Mat3& shifts, int reach, bool zeroTags) {
    selectAll();
    surroundSelectionWithCopies(shifts, reach, zeroTags ? CopyTag::Zero : CopyTag::Keep);
    selectNone();
}

// Only selected atoms are replicated, so the caller selects them beforehand. Each direction copies
// the result of the one before: for 2 x 3 x 1 cells one atom becomes 2, then 6, and the last call
// adds none. The copies get tag 0, and the selection ends empty.
void DocumentData::replicateSupercell() {
    const Vec3 &a = cellMatrix[0], &b = cellMatrix[1], &c = cellMatrix[2];
    copySelectedShiftedAppend(a[0], a[1], a[2], superCellN1 - 1);
    copySelectedShiftedAppend(b[0], b[1], b[2], superCellN2 - 1);
    copySelectedShiftedAppend(c[0], c[1], c[2], superCellN3 - 1);
    selectNone();
}

void DocumentData::transformAllAtoms(const Mat3& m) {
    selectNone();
    for (int i = 0; i < atomCount; ++i) {
        Vec3 r = matrixTimesVector(m, {atomX[i], atomY[i], atomZ[i]});
        atomX[i] = r[0];
        atomY[i] = r[1];
        atomZ[i] = r[2];
    }
    markChanged(DocumentChange::Structure);
}

// Atom i keeps its place and its transformed copy goes to n + i, so with 100 atoms the copy of
// atom 7 is atom 107. The two halves are told apart afterwards by their tags. `n` is taken before
// the loop because it is both the loop limit and the offset.
void DocumentData::appendTransformedCopy(const Mat3& m) {
    const int n = atomCount;
    selectNone();
    for (int i = 0; i < n; ++i) {
        atomTags[i] = TAG_GRAIN_1;
        Vec3 r = matrixTimesVector(m, {atomX[i], atomY[i], atomZ[i]});
        setAtom(uint32_t(n + i), r[0], r[1], r[2], atomTypes[i], 1, TAG_GRAIN_2);
    }
    atomCount = 2 * n;
    markChanged(DocumentChange::Structure);
}

// Coordinates count cells here, so the first two are brought towards 0 to superCellN1 and 0 to
// superCellN2 by one super-cell length per call; the third passes through unchanged. With
// superCellN1 = 4, -0.3 becomes 3.7 and 4.2 becomes 0.2, while exactly 4 stays.
void DocumentData::wrapIntoSupercell() {
    for (int i = 0; i < atomCount; ++i) {
        Vec3 f = cartesianToFractional(atomX[i], atomY[i], atomZ[i]);
        if (f[0] < 0.0) f[0] += superCellN1;
        else if (f[0] > superCellN1) f[0] -= superCellN1;
        if (f[1] < 0.0) f[1] += superCellN2;
        else if (f[1] > superCellN2) f[1] -= superCellN2;
        Vec3 r = fractionalToCartesian(f[0], f[1], f[2]);
        atomX[i] = r[0];
        atomY[i] = r[1];
        atomZ[i] = r[2];
    }
    markChanged(DocumentChange::Structure);
}

// `newNumber` is indexed by the old 1-based type number, and 0 means the type is dropped along
// with all its pairs.
void DocumentData::remapPairRecords(const std::array<int, MAX_TYPES + 1>& newNumber, int oldCount, int newCount) {
    // The pair records are laid out by the number of types: each pair that
    // stays moves to its place in the new triangle; a pair without an old
    // record (a new type) gets the default one.
    std::array<PairPotential, USED_PAIR_RECORDS> oldPairs;
    std::copy_n(pairPotentials.begin(), USED_PAIR_RECORDS, oldPairs.begin());
    // Row-by-row index into the upper triangle, valid for i <= j. For 3 types, (1,1), (1,2),
    // (1,3), (2,2), (2,3), (3,3) map to 0 to 5. Dropping type 2 of 3 moves pair (1,3) from record
    // 2 to record 1, and (3,3) from 5 to 2.
    auto indexFor = [](int i, int j, int count) { return (i - 1) * count - (i - 1) * (i - 2) / 2 + (j - i); };
    for (int r = 0; r < USED_PAIR_RECORDS; ++r) pairPotentials[r] = PairPotential{};
    for (int i = 1; i <= oldCount; ++i)
        for (int j = i; j <= oldCount; ++j) {
            int a = newNumber[i], b = newNumber[j];
            if (a == 0 || b == 0 || a > newCount || b > newCount) continue;
            if (a > b) std::swap(a, b);
            pairPotentials[indexFor(a, b, newCount)] = oldPairs[indexFor(i, j, oldCount)];
        }
    markChanged(DocumentChange::Structure);
}

// Returns the 1-based number of the new type, or 0 when the table is full. Existing types keep
// their numbers, but the pair records still have to move, since their index depends on the count:
// (2,2) goes from record 2 to 3 when a third type is added.
int DocumentData::appendType(const std::string& name) {
    const int n = typeCount();
    if (n >= MAX_TYPES) return 0;
    std::array<int, MAX_TYPES + 1> same{};
    for (int t = 1; t <= n; ++t) same[t] = t;
    remapPairRecords(same, n, n + 1);
    typeNames[n] = name;
    numTypes = n + 1;
    markChanged(DocumentChange::Structure);
    return n + 1;
}

// Renumbers the types in use to 1..kept without changing their order. The usage test has to finish
// before any atom is renumbered, since the new numbers are derived from it.
void DocumentData::removeUnusedTypes() {
    markChanged(DocumentChange::Structure);
    if (atomCount == 0) {
        numTypes = 0;
        for (std::string& name : typeNames) name.clear();
        return;
    }
    const int n = typeCount();
    numTypes = n;
    // newNumber[t] is the number type t gets, 0 when no atom uses it.
    std::array<int, MAX_TYPES + 1> newNumber{};
    int kept = 0;
    for (int t = 1; t <= n; ++t)
        if (typeInUse(t)) newNumber[t] = ++kept;
    if (kept == n) {
        for (int t = n; t < MAX_TYPES; ++t) typeNames[t].clear();
        return;
    }

    // Every per-type entry moves with its type.
    auto compact = [&](auto& table) {
        // Reads from a copy, so no entry is lost while others are moved over it. Type t sits at
        // index t - 1.
        auto old = table;
        for (int t = 1; t <= n; ++t)
            if (newNumber[t] != 0) table[newNumber[t] - 1] = old[t - 1];
    };
    compact(typeNames);
    compact(typeColors);
    compact(typeRadii);
    compact(typeMasses);
    compact(typeElementValues);
    compact(typeCharges);
    compact(typePseudoFiles);

    remapPairRecords(newNumber, n, kept);

    for (int a = 0; a < atomCount; ++a) {
        int t = atomTypes[a];
        if (t < 1) continue;
        // Lowers the number by the count of dropped types below it: if type 2 of 4 is unused, 3
        // becomes 2 and 4 becomes 3. Counting also handles a type number above n, which would not
        // be a valid lookup in the tables.
        int removedBelow = 0;
        for (int s = 1; s < t && s <= n; ++s)
            if (newNumber[s] == 0) ++removedBelow;
        atomTypes[a] = t - removedBelow;
    }
    numTypes = kept;
    for (int t = kept; t < MAX_TYPES; ++t) typeNames[t].clear();
}

// The header takes its number from `selectedCount` while the lines follow the flags, so the two
// must agree when this is called. An atom whose type lies outside the table gets an empty name.
std::string DocumentData::selectionClipboardText() const {
    std::string text = "NumberAtoms=" + std::to_string(selectedCount) + "\r\n";
    for (int i = 0; i < atomCount; ++i) {
        if (atomSelected[i] != 1) continue;
        int type = atomTypes[i];
        std::string name = (type >= 1 && type <= MAX_TYPES) ? typeNames[type - 1] : std::string();
        text += name;
        // Pads one-letter names to two characters so that the coordinates line up with those after
        // two-letter names.
        if (name.size() == 1) text += ' ';
        text += "  " + formatG(atomX[i], 12) + "  " + formatG(atomY[i], 12) + "  " + formatG(atomZ[i], 12) + "\r\n";
    }
    // The terminating zero becomes part of the string and is included in its size().
    text.push_back('\0');
    return text;
}
