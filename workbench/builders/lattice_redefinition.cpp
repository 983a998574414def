#include "builders/lattice_redefinition.h"

#include <algorithm>
#include <cmath>

#include "builders/atom_deletion.h"
#include "builders/unit_cell.h"
#include "document/bonds.h"

namespace {

const double PI = std::acos(-1.0);

Mat3 superCellVectors(const DocumentData& doc) {
    const int counts[3] = {doc.superCellN1, doc.superCellN2, doc.superCellN3};
    Mat3 s = doc.cellMatrix;
    for (int i = 0; i < 3; ++i)
        for (double& x : s[i]) x *= counts[i];
    return s;
}

Mat3 combine(const LatticeCoefficients& m, const Mat3& basis) {
    Mat3 w{};
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 3; ++j) w[r][j] = m[r][0] * basis[0][j] + m[r][1] * basis[1][j] + m[r][2] * basis[2][j];
    return w;
}

// A vector of no length (a row of zero coefficients) makes no angle.
double angleDegrees(const Vec3& p, const Vec3& q) {
    const double lengths = vectorLength(p) * vectorLength(q);
    if (!(lengths > 0.0)) return 0.0;
    return std::acos(std::clamp(dot3(p, q) / lengths, -1.0, 1.0)) * 180.0 / PI;
}

Vec3 sum(const Vec3& p, const Vec3& q) { return {p[0] + q[0], p[1] + q[1], p[2] + q[2]}; }

}  // namespace

double superCellVolume(const DocumentData& doc) { return determinant3(superCellVectors(doc)); }

LatticePreview latticePreview(const DocumentData& doc, const LatticeCoefficients& m) {
    const Mat3 w = combine(m, superCellVectors(doc));
    LatticePreview p;
    for (int i = 0; i < 3; ++i) p.lengths[i] = vectorLength(w[i]);
    p.angles = {angleDegrees(w[1], w[2]), angleDegrees(w[0], w[2]), angleDegrees(w[0], w[1])};
    p.volume = determinant3(w);
    return p;
}

BuilderOutcome redefineLatticeCommand(DocumentData& doc, const LatticeCoefficients& m) {
    rebuildAsUnitCell(doc);
    const Mat3 w = combine(m, doc.cellMatrix);
    const double d = determinant3(w);
    if (std::fabs(d) < COPLANAR_LIMIT) return BuilderOutcome::error("Some vectors are coplanar.", "Coplanar vectors");
    if (d < 0.0)
        return BuilderOutcome::error(
            "Change the sign one of new vectors to satisfy right-handed coordinate system.", "Invalid vectors set");
    redefineLattice(doc, w);
    return BuilderOutcome::success();
}

void redefineLattice(DocumentData& doc, const Mat3& w) {
    const bool hadBonds = doc.bondCount > 0;

    // The longest of A', B', C', A'+B', A'+B'+C' sets how far the copies reach.
    Vec3 longest = w[0];
    for (const Vec3& v : {w[1], w[2], sum(w[0], w[1]), sum(sum(w[0], w[1]), w[2])})
        if (vectorLength(v) > vectorLength(longest)) longest = v;
    Vec3 f = doc.cartesianToFractional(longest[0], longest[1], longest[2]);
    const double reach = std::max({std::fabs(f[0]), std::fabs(f[1]), std::fabs(f[2])});
    const int n = int(std::trunc(reach + 0.5));

    doc.selectAll();
    const Mat3 old = doc.cellMatrix;
    for (const Vec3& v : old) doc.copySelectedShifted(v[0], v[1], v[2], n + 1);
    for (const Vec3& v : old) doc.copySelectedShifted(-(n + 2) * v[0], -(n + 2) * v[1], -(n + 2) * v[2], 1);
    doc.selectNone();

    doc.cellMatrix = w;
    doc.cellA = vectorLength(w[0]);
    doc.cellB = vectorLength(w[1]);
    doc.cellC = vectorLength(w[2]);
    doc.cellParametersFromVectors();

    const Mat3 inverse = invert3(w);
    for (int i = 0; i < doc.atomCount; ++i) {
        Vec3 u = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
        bool outside = false;
        for (double s : u) outside = outside || s < -1e-10 || s >= 0.9999;
        doc.atomSelected[i] = outside ? 1 : 0;
        if (outside) ++doc.selectedCount;
    }
    deleteSelectedAtoms(doc);

    std::vector<Vec3> fractions(size_t(doc.atomCount));
    for (int i = 0; i < doc.atomCount; ++i)
        fractions[size_t(i)] = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
    doc.cellVectorsFromParameters();
    for (int i = 0; i < doc.atomCount; ++i) {
        const Vec3& u = fractions[size_t(i)];
        Vec3 r = doc.fractionalToCartesian(u[0], u[1], u[2]);
        doc.atomX[i] = r[0];
        doc.atomY[i] = r[1];
        doc.atomZ[i] = r[2];
    }
    if (hadBonds && doc.showBonds) buildBondsByDistance(doc);
}
