// The C60 cage: 60 atoms on a sphere, three bonds each, two bond lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "interactions/buckyball.h"

using namespace zuro;

TEST(Buckyball, SixtyAtomsOnTheSphereWithTwoBondLengths) {
    std::array<double, 60> x{}, y{}, z{};
    INITBUCKYBALL(x, y, z);
    for (size_t k = 0; k < 60; ++k) EXPECT_NEAR(std::sqrt(x[k] * x[k] + y[k] * y[k] + z[k] * z[k]), 3.6, 2e-8) << k;  // the single-precision golden ratio leaves 1e-8

    // Every atom has exactly three nearest neighbours: one across a former
    // icosahedron edge (the short, double bond) and two along pentagon edges.
    std::map<long, int> bonds;  // bond length in 1e-4 units -> count
    for (size_t i = 0; i < 60; ++i) {
        int neighbours = 0;
        for (size_t j = 0; j < 60; ++j) {
            if (i == j) continue;
            const double d = std::hypot(x[i] - x[j], y[i] - y[j], z[i] - z[j]);
            EXPECT_GT(d, 1.4) << i << " " << j;  // no two atoms at one place
            if (d < 1.6) {
                ++neighbours;
                if (i < j) bonds[std::lround(d * 1e4)]++;
            }
        }
        EXPECT_EQ(neighbours, 3) << i;
    }
    ASSERT_EQ(bonds.size(), 2u);
    EXPECT_EQ(bonds.begin()->first, 14265);
    EXPECT_EQ(bonds.begin()->second, 30);  // one per icosahedron edge
    EXPECT_EQ(bonds.rbegin()->first, 14676);
    EXPECT_EQ(bonds.rbegin()->second, 60);  // five per pentagon, twelve pentagons
}

TEST(Buckyball, FirstPointsSurroundTheFirstVertex) {
    std::array<double, 60> x{}, y{}, z{};
    INITBUCKYBALL(x, y, z);
    const double phi = static_cast<double>(1.618034f), t = 0.3364705831389114;
    // Vertex 1 (1, phi, 0) and its neighbours 2, 5, 8, 9, 10, in this order.
    const double v1[3] = {1, phi, 0};
    const double neighbours[5][3] = {{-1, phi, 0}, {phi, 0, 1}, {phi, 0, -1}, {0, 1, phi}, {0, 1, -phi}};
    const double rho = std::hypot(v1[0] + t * (neighbours[0][0] - v1[0]), v1[1] + t * (neighbours[0][1] - v1[1]),
                                  v1[2] + t * (neighbours[0][2] - v1[2]));
    for (size_t k = 0; k < 5; ++k) {
        const double* q = neighbours[k];
        EXPECT_NEAR(x[k], (v1[0] + t * (q[0] - v1[0])) * 3.6 / rho, 1e-12) << k;
        EXPECT_NEAR(y[k], (v1[1] + t * (q[1] - v1[1])) * 3.6 / rho, 1e-12) << k;
        EXPECT_NEAR(z[k], (v1[2] + t * (q[2] - v1[2])) * 3.6 / rho, 1e-12) << k;
    }
}
