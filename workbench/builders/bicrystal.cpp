/*
 * Joins two crystals into one cell, crystal 2 at the bottom and crystal 1 above it along z.
 * buildBicrystal takes the common in-plane cell from interfaceCell and calls stackCrystal once for
 * each crystal. Each call maps the source's fractional positions into the cell that target holds
 * at that moment, so target's cell vectors must be set before each call and the full height only
 * after both. The atoms carry a grain tag, by which translateCrystal later finds the crystal to
 * shift.
 */
#include "builders/bicrystal.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "builders/unit_cell.h"
#include "document/cell_atoms.h"
#include "platform/number_text.h"
#include "document/reference_data.h"

namespace {

const double PI = std::acos(-1.0);

double radians(double degrees) { return degrees * PI / 180.0; }

// Volume of a cell with these angles in degrees and unit edges; times a b c it gives the volume of
// the real cell. It is 1 for three right angles and about 0.866 for 90, 90, 120.
double cellShape(double alpha, double beta, double gamma) {
    const double ca = std::cos(radians(alpha)), cb = std::cos(radians(beta)), cg = std::cos(radians(gamma));
    return std::sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg);
}

// In-plane lengths are those of the whole supercell, since the crystals meet with all their
// repeats.
double inPlaneA(const DocumentData& d) { return d.superCellN1 * d.cellA; }
double inPlaneB(const DocumentData& d) { return d.superCellN2 * d.cellB; }

// ELEMENT_COUNT, one past the last valid index, stands for no element; stackCrystal tests for it
// before it reads the element table.
int elementIndex(const ReferenceData* reference, const std::string& symbol) {
    if (reference == nullptr) return ELEMENT_COUNT;
    return reference->elementIndexBySymbol(symbol);
}

// The half turn about the unit vector of the source's b axis, then a + c.
SourceTurn halfTurnAboutB(const DocumentData& source) {
    Vec3 u = source.cellMatrix[1];
    const double length = vectorLength(u);
    for (double& x : u) x /= length;
    const double co = std::cos(PI), si = std::sin(PI);
    SourceTurn turn;
    const Mat3 cross{Vec3{0, -u[2], u[1]}, Vec3{u[2], 0, -u[0]}, Vec3{-u[1], u[0], 0}};
    // Rodrigues' rotation formula. At 180 degrees the sine term vanishes to rounding and the
    // matrix becomes 2 u u^T - 1: the part along b stays and the part across it changes sign.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            turn.matrix[i][j] = (i == j ? co : 0.0) + (1.0 - co) * u[i] * u[j] + si * cross[i][j];
    // Adding a + c brings the turned points back into the cell. With a = 4 along x, b along y and
    // c = 10 along z, (1, y, 2) turns to (-1, y, -2) and lands on (3, y, 8).
    for (int j = 0; j < 3; ++j) turn.offset[j] = source.cellMatrix[0][j] + source.cellMatrix[2][j];
    return turn;
}

}  // namespace

// Choice 1 or 2 keeps that crystal's in-plane cell, any other value takes the mean. The mismatch
// is the largest relative deviation in a, b or gamma from the chosen cell: lengths a of 4.0 and
// 4.2 give 0.2 / 4.0 = 0.05 with choice 1, but 0.1 / 4.1 = 0.024 with the mean, if b and gamma
// agree.
InterfaceCell interfaceCell(const DocumentData& crystal1, const DocumentData& crystal2, int choice) {
    const double a1 = inPlaneA(crystal1), a2 = inPlaneA(crystal2);
    const double b1 = inPlaneB(crystal1), b2 = inPlaneB(crystal2);
    const double g1 = crystal1.cellGamma, g2 = crystal2.cellGamma;
    InterfaceCell cell;
    if (choice == 1) {
        cell = {a1, b1, g1, 0.0};
        cell.mismatch = std::max({std::fabs(a1 - a2) / a1, std::fabs(b1 - b2) / b1, std::fabs(g1 - g2) / g1});
    } else if (choice == 2) {
        cell = {a2, b2, g2, 0.0};
        cell.mismatch = std::max({std::fabs(a2 - a1) / a2, std::fabs(b2 - b1) / b2, std::fabs(g2 - g1) / g2});
    } else {
        cell = {(a1 + a2) / 2.0, (b1 + b2) / 2.0, (g1 + g2) / 2.0, 0.0};
        cell.mismatch = std::max({std::fabs(cell.a - a1) / cell.a, std::fabs(cell.a - a2) / cell.a,
                                  std::fabs(cell.b - b1) / cell.b, std::fabs(cell.b - b2) / cell.b,
                                  std::fabs(cell.gamma - g1) / cell.gamma, std::fabs(cell.gamma - g2) / cell.gamma});
    }
    return cell;
}

// Counts the distinct type names that atoms really use, so a name found in both crystals counts
// once: Cu, Ni and Ni, Al make three. Atoms whose type number is out of range are left out of the
// count.
BuilderOutcome checkBicrystal(const DocumentData& crystal1, const DocumentData& crystal2) {
    std::set<std::string> names;
    for (const DocumentData* d : {&crystal1, &crystal2})
        for (int i = 0; i < d->atomCount; ++i) {
            const int type = d->atomTypes[i];
            if (type >= 1 && type <= MAX_TYPES) names.insert(d->typeNames[size_t(type - 1)]);
        }
    if (int(names.size()) > MAX_TYPES)
        return BuilderOutcome::error("The two crystals have more than " + std::to_string(MAX_TYPES) +
                                     " atom types together");
    return BuilderOutcome::success();
}

// Appends the atoms and bonds of source to target, strained into target's current cell and then
// raised by shift along z. The turn acts on the Cartesian positions before the mapping, the mirror
// on the fraction along c after it.
void stackCrystal(DocumentData& target, const DocumentData& source, double shift, int32_t tag, bool mirror,
                  const SourceTurn* turn, std::vector<std::string>* warnings) {
    // First free atom index in target; the copied bonds are shifted by the same number, so they
    // still join the same atoms.
    const int base = target.atomCount;
    const Mat3 inverse = invert3(source.cellMatrix);
    for (int i = 0; i < source.atomCount; ++i) {
        Vec3 x{source.atomX[i], source.atomY[i], source.atomZ[i]};
        if (turn != nullptr) {
            Vec3 t{};
            for (int r = 0; r < 3; ++r)
                t[r] = turn->matrix[r][0] * x[0] + turn->matrix[r][1] * x[1] + turn->matrix[r][2] * x[2] +
                       turn->offset[r];
            x = t;
        }
        Vec3 f = matrixTimesVector(inverse, x);
        // The inverse matrix gives fractions of a single unit cell; dividing by the repeats makes
        // them fractions of the supercell. In a supercell of 3 repeats along a, 1.5 becomes 0.5,
        // the middle of target's cell.
        f[0] /= source.superCellN1;
        f[1] /= source.superCellN2;
        f[2] /= source.superCellN3;
        if (mirror && source.twoDimensional) f[2] = 1.0 - f[2];
        Vec3 r = target.fractionalToCartesian(f[0], f[1], f[2]);
        r[2] += shift;

        const int sourceType = source.atomTypes[i];
        const std::string name =
            sourceType >= 1 && sourceType <= MAX_TYPES ? source.typeNames[size_t(sourceType - 1)] : std::string();
        // Types are matched by name, not by number, so both crystals share the type of a common
        // element. Colour and radius come from the atom that first brings the name in; later atoms
        // of that type leave them alone.
        if (!target.hasType(name)) {
            const int t = target.appendType(name) - 1;
            const int element = elementIndex(target.referenceData(), name);
            const size_t s = size_t(std::max(sourceType - 1, 0));
            target.typeColors[size_t(t)] = source.typeColors[s];
            target.typeRadii[size_t(t)] = source.typeRadii[s];
            if (element < ELEMENT_COUNT) {
                target.typeMasses[size_t(t)] = target.referenceData()->elements[size_t(element)].mass;
                target.setElementColor(name, source.typeColors[s]);
                target.setElementRadius(name, source.typeRadii[s]);
            } else {
                // No element to take a mass from: the source's own mass.
                target.typeMasses[size_t(t)] = source.typeMasses[s];
                if (warnings != nullptr) warnings->push_back("Invalid atomic symbol");
            }
        }
        target.setAtom(uint32_t(base + i), r[0], r[1], r[2], target.findTypeIndex(name) + 1, 0, tag);
    }
    target.atomCount = base + source.atomCount;
    target.copyCursor = target.atomCount;
    for (DoubleArray* a : {&target.atomX, &target.atomY, &target.atomZ}) a->reallocate(uint32_t(target.atomCount));
    for (IntArray* a : {&target.atomTypes, &target.atomSelected, &target.atomTags})
        a->reallocate(uint32_t(target.atomCount));
    for (int b = 0; b < source.bondCount; ++b) {
        target.bondFirst.setAtGrow(uint32_t(target.bondCount), source.bondFirst[b] + base);
        target.bondSecond.setAtGrow(uint32_t(target.bondCount), source.bondSecond[b] + base);
        ++target.bondCount;
    }
    target.autoBonds = 0;
}

// The crystals are checked before target is touched, so a failed check leaves it unchanged.
BuilderOutcome buildBicrystal(DocumentData& target, const DocumentData& crystal1, const DocumentData& crystal2,
                              const BicrystalOptions& options, std::vector<std::string>* warnings) {
    BuilderOutcome check = checkBicrystal(crystal1, crystal2);
    if (!check.ok()) return check;
    const double v1 = crystal1.supercellVolume(), v2 = crystal2.supercellVolume();
    const InterfaceCell cell = interfaceCell(crystal1, crystal2, options.unitCellChoice);
    target.cellA = cell.a;
    target.cellB = cell.b;
    if (options.unitCellChoice == 1) {
        target.cellAlpha = crystal1.cellAlpha, target.cellBeta = crystal1.cellBeta, target.cellGamma = crystal1.cellGamma;
    } else if (options.unitCellChoice == 2) {
        target.cellAlpha = crystal2.cellAlpha, target.cellBeta = crystal2.cellBeta, target.cellGamma = crystal2.cellGamma;
    } else {
        target.cellAlpha = (crystal1.cellAlpha + crystal2.cellAlpha) / 2.0;
        target.cellBeta = (crystal1.cellBeta + crystal2.cellBeta) / 2.0;
        target.cellGamma = (crystal1.cellGamma + crystal2.cellGamma) / 2.0;
    }
    double c1 = 0.0, c2 = 0.0;
    if (options.keepDensityConstant) {
        // From V = f a b c, each thickness is chosen so that the crystal keeps its volume, and
        // with it its density, in the common in-plane cell. A volume of 1000 over a right-angled
        // 10 x 10 base is 10 thick, over 11 x 10 about 9.09.
        const double f = cellShape(target.cellAlpha, target.cellBeta, target.cellGamma);
        c1 = v1 / (f * target.cellA * target.cellB);
        c2 = v2 / (f * target.cellA * target.cellB);
    } else {
        c1 = crystal1.superCellN3 * crystal1.cellC;
        c2 = crystal2.superCellN3 * crystal2.cellC;
    }
    const double gap = options.vacuumGap;

    // While a crystal is being stacked, c is that crystal's own thickness, so its fractions 0 to 1
    // fill just its slab. Crystal 1 is raised by c2 + gap to leave room for crystal 2 below it.
    target.cellC = c1;
    target.cellVectorsFromParameters();
    stackCrystal(target, crystal1, c2 + gap, TAG_GRAIN_1, false, nullptr, warnings);
    target.cellC = c2;
    target.cellVectorsFromParameters();
    // A half turn about b carries the in-plane lattice onto itself only when a and b are at right
    // angles, here to within 0.2 degrees. For other angles a two-dimensional crystal is mirrored
    // along c instead.
    const bool rectangular = crystal2.cellGamma > 89.8 && crystal2.cellGamma < 90.2;
    if (crystal2.twoDimensional && rectangular) {
        const SourceTurn turn = halfTurnAboutB(crystal2);
        stackCrystal(target, crystal2, 0.0, TAG_GRAIN_2, false, &turn, warnings);
    } else {
        stackCrystal(target, crystal2, 0.0, TAG_GRAIN_2, crystal2.twoDimensional != 0, nullptr, warnings);
    }
    // The final height is set only now, since the mapping of both slabs relied on their own
    // thicknesses.
    target.cellC = c1 + c2 + gap;
    rebuildAsUnitCell(target);
    target.markModified();
    target.cellBoxMode = CellBoxMode::Lattice;
    target.markChanged(DocumentChange::Structure);
    return BuilderOutcome::success();
}

// The shifts are lengths along the cell vectors, and a and b must be smaller than the cell's
// lengths. Both checks come before the first atom moves, so an error leaves the document as it
// was.
BuilderOutcome translateCrystal(DocumentData& doc, double a, double b, double c, bool firstCrystal) {
    if (a >= doc.cellA)
        return BuilderOutcome::error("The value of A must be less then the box size (" + formatG(doc.cellA, 6) + ")");
    if (b >= doc.cellB)
        return BuilderOutcome::error("The value of B must be less then the box size (" + formatG(doc.cellB, 6) + ")");
    const int32_t moved = firstCrystal ? TAG_GRAIN_1 : TAG_GRAIN_2;
    for (int i = 0; i < doc.atomCount; ++i) {
        if (doc.atomTags[i] != moved) continue;
        Vec3 f = doc.cartesianToFractional(doc.atomX[i], doc.atomY[i], doc.atomZ[i]);
        f[0] += a / doc.cellA;
        f[1] += b / doc.cellB;
        f[2] += c / doc.cellC;
        // Only the in-plane fractions wrap; along c the shift changes the distance between the
        // crystals. In a cell of length 10, a shift of 3 takes 0.8 to 1.1 and so to 0.1. The
        // limits lie 0.001 inside 1 and below 0, so an atom at 0.9995 goes to -0.0005 and the
        // second test does not send it back.
        for (int k = 0; k < 2; ++k) {
            if (f[k] > 0.999) f[k] -= 1.0;
            if (f[k] < -0.001) f[k] += 1.0;
        }
        placeAtomAtFraction(doc, i, f);
    }
    doc.markChanged(DocumentChange::Structure);
    return BuilderOutcome::success();
}
