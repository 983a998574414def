#include "document/cell_atoms.h"

#include <vector>

void placeAtomAtFraction(DocumentData& doc, int i, const Vec3& f) {
    const Vec3 r = doc.fractionalToCartesian(f[0], f[1], f[2]);
    doc.atomX[i] = r[0];
    doc.atomY[i] = r[1];
    doc.atomZ[i] = r[2];
}

void reorientCellWithAtoms(DocumentData& doc) {
    const Mat3 inverse = invert3(doc.cellMatrix);
    std::vector<Vec3> fractions(static_cast<size_t>(doc.atomCount));
    for (int i = 0; i < doc.atomCount; ++i)
        fractions[size_t(i)] = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
    doc.cellVectorsFromParameters();
    for (int i = 0; i < doc.atomCount; ++i) placeAtomAtFraction(doc, i, fractions[size_t(i)]);
}
