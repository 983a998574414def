#include "document/cell_atoms.h"

#include <gtest/gtest.h>

#include <cmath>

#include "document/lattice.h"

// A cell given by turned vectors and brought into the standard orientation
// takes its atoms with it: each keeps its fractional coordinates.
TEST(CellAtoms, ReorientingTheCellKeepsEachAtomsFractions) {
    DocumentData d;
    d.cellA = 4, d.cellB = 5, d.cellC = 6, d.cellAlpha = 80, d.cellBeta = 95, d.cellGamma = 110;
    const Mat3 standard = cellVectorsFrom(4, 5, 6, 80, 95, 110);
    // The same cell turned by 0.7 rad about the z axis.
    const double c = std::cos(0.7), s = std::sin(0.7);
    const Mat3 turn{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
    d.cellMatrix = matrixProduct3(turn, standard);
    const Vec3 fractions[3] = {{0.1, 0.2, 0.3}, {0.9, 0.5, 0.05}, {0.5, 0.5, 0.5}};
    for (int i = 0; i < 3; ++i) {
        d.setAtom(uint32_t(i), 0, 0, 0, 1, 0, 0);
        placeAtomAtFraction(d, i, fractions[i]);
        const Vec3 r = matrixTimesVector(d.cellMatrix, fractions[i]);
        EXPECT_EQ((Vec3{d.atomX[i], d.atomY[i], d.atomZ[i]}), r);
    }
    d.atomCount = 3;

    reorientCellWithAtoms(d);
    EXPECT_EQ(d.cellMatrix, standard);
    for (int i = 0; i < 3; ++i) {
        const Vec3 f = d.cartesianToFractional(d.atomX[i], d.atomY[i], d.atomZ[i]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], fractions[i][k], 1e-12) << i << " " << k;
    }
}
