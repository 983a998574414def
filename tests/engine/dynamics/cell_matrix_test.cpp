// The matrix routines of the constant-pressure cores and the array guard.
#include <cmath>

#include "core/layout.h"
#include "dynamics/cell_matrix.h"
#include "engine_fixture.h"

using namespace zuro;

namespace {

class CellMatrixTest : public EngineTest {};

// a b for column-major n x n matrices.
std::vector<double> product(const std::vector<double>& a, const std::vector<double>& b, int n) {
    std::vector<double> c(static_cast<size_t>(n * n), 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) c[static_cast<size_t>(i + n * j)] += a[static_cast<size_t>(i + n * k)] * b[static_cast<size_t>(k + n * j)];
    return c;
}

}  // namespace

TEST_F(CellMatrixTest, InverseOfGeneralMatricesAndTheSmallCases) {
    double one = 4.0, inv1 = 0.0;
    INVER(&one, &inv1, 1);
    EXPECT_EQ(inv1, 0.25);

    const std::vector<double> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<double> out(9);
    INVER(identity.data(), out.data(), 3);
    EXPECT_EQ(out, identity);

    // A skewed cell and a 4 x 4 matrix: a a^-1 is the identity, a unchanged.
    for (const auto& [a, n] : {std::pair<std::vector<double>, int>{{5.1, 0.2, -0.3, 1.4, 4.8, 0.1, 0.7, -0.9, 6.2}, 3},
                               {{4, 1, 0, 2, 1, 5, 1, 0, 0, 2, 6, 1, 1, 0, 1, 3}, 4}}) {
        const std::vector<double> kept = a;
        std::vector<double> b(a.size());
        INVER(a.data(), b.data(), n);
        EXPECT_EQ(a, kept);
        const auto c = product(a, b, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) EXPECT_NEAR(c[static_cast<size_t>(i + n * j)], i == j ? 1.0 : 0.0, 1e-14);
    }

    // Zeros on the diagonal: the cubic cell with its axes in another order
    // (columns (0, a, 0), (0, 0, a), (a, 0, 0)) is inverted by its transpose,
    // and so is any matrix whose leading element is 0.
    const double a = 5.3;
    const std::vector<double> permuted = {0, a, 0, 0, 0, a, a, 0, 0};
    INVER(permuted.data(), out.data(), 3);
    EXPECT_EQ(out, (std::vector<double>{0, 0, 1 / a, 1 / a, 0, 0, 0, 1 / a, 0}));
    const std::vector<double> leadingZero = {0, 2, 1, 3, 1, 0, 1, 4, 2};
    INVER(leadingZero.data(), out.data(), 3);
    const auto c = product(leadingZero, out, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(c[static_cast<size_t>(i + 3 * j)], i == j ? 1.0 : 0.0, 1e-15);

    // A singular matrix has no inverse: every element is NaN.
    const std::vector<double> singular = {1, 2, 3, 2, 4, 6, 0, 1, 5};
    INVER(singular.data(), out.data(), 3);
    for (double v : out) EXPECT_TRUE(std::isnan(v));
}

TEST_F(CellMatrixTest, VolumeIsTheAbsoluteDeterminant) {
    const double leftHanded[9] = {1, 0, 0, 0, 0, 1, 0, 1, 0};
    EXPECT_EQ(VOLCEL(leftHanded), 1.0);
    // Columns a, b, c of a triclinic cell: |a . (b x c)|.
    const double h[9] = {5.0, 0.0, 0.0, 1.0, 4.0, 0.0, 0.5, 0.7, 3.0};
    EXPECT_DOUBLE_EQ(VOLCEL(h), 60.0);
    const double mirrored[9] = {-5.0, 0.0, 0.0, 1.0, 4.0, 0.0, 0.5, 0.7, 3.0};
    EXPECT_DOUBLE_EQ(VOLCEL(mirrored), 60.0);
}

TEST_F(CellMatrixTest, DimensionGuardStopsWithItsLine) {
    CHKDIM("npr", "nmax", 2000, 2000, 1);
    CHKDIM("npr", "nmax", 2000, 5, 1);
    EXPECT_EQ(fatalMessage([] { CHKDIM("npr", "nmax", 2000, 2001, 1); }),
              " chkdim: ERROR: In npr, dimension nmax =    2000. It must be at least     2001");
    EXPECT_NE(consoleText().find("\n chkdim: ERROR: In npr"), std::string::npos);
    CHKDIM("x", "n", 3, 3, 0);
    for (int need : {2, 4}) {
        EXPECT_EQ(fatalMessage([need] { CHKDIM("x", "n", 3, need, 0); }),
                  " chkdim: ERROR: In x, dimension n =       3. It must be exactly " + fmtI(8, need));
    }
    bool tooShort = false;
    int largest = 0;
    CHKDIME(10, 4, tooShort, largest);
    CHKDIME(10, 12, tooShort, largest);
    CHKDIME(10, 7, tooShort, largest);
    EXPECT_TRUE(tooShort);
    EXPECT_EQ(largest, 12);
}
