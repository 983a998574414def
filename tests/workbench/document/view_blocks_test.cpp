#include "document/view_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A parallel projection of the box [l, r] x [b, t] x [-far, -near] in eye
// coordinates, column-major as GL keeps it.
std::array<float, 16> ortho(float l, float r, float b, float t, float nearZ, float farZ) {
    std::array<float, 16> m{};
    m[0] = 2 / (r - l);
    m[5] = 2 / (t - b);
    m[10] = -2 / (farZ - nearZ);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(farZ + nearZ) / (farZ - nearZ);
    m[15] = 1;
    return m;
}

// A perspective projection with the given near and far distances.
std::array<float, 16> frustum(float l, float r, float b, float t, float nearZ, float farZ) {
    std::array<float, 16> m{};
    m[0] = 2 * nearZ / (r - l);
    m[5] = 2 * nearZ / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(farZ + nearZ) / (farZ - nearZ);
    m[11] = -1;
    m[14] = -2 * farZ * nearZ / (farZ - nearZ);
    return m;
}

// Turned by `angle` about z, then moved by (x, y, z).
std::array<float, 16> modelView(float angle, float x, float y, float z) {
    std::array<float, 16> m{};
    m[0] = std::cos(angle), m[1] = std::sin(angle);
    m[4] = -std::sin(angle), m[5] = std::cos(angle);
    m[10] = 1;
    m[12] = x, m[13] = y, m[14] = z, m[15] = 1;
    return m;
}

}  // namespace

// The cubes a view reaches hold every item the view reaches, and a view of a
// small part of a large lattice looks at few of its items; a view of all of
// it holds the whole box.
TEST(ViewBlocks, TheCubesInTheViewHoldEveryItemInIt) {
    const int side = 40;
    std::vector<std::array<float, 3>> points;
    for (int k = 0; k < side; ++k)
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) points.push_back({2.5f * i, 2.5f * j, 2.5f * k});
    const float radius = 0.6f;
    SpatialBlocks blocks;
    blocks.gather(uint32_t(points.size()), [&](uint32_t n) { return points[n]; });
    blocks.measure([&](uint32_t n, ViewBox& box) { includeSphere(box, points[n][0], points[n][1], points[n][2], radius); });
    EXPECT_GT(blocks.blocks(), points.size() / (4 * SpatialBlocks::ITEMS_PER_BLOCK));
    ViewBox whole{FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const auto& p : points) includeSphere(whole, p[0], p[1], p[2], radius);

    struct Case {
        const char* name;
        std::array<float, 16> projection, model;
        bool holdsAll;
    };
    const std::vector<Case> cases = {
        {"close up, parallel", ortho(-4, 4, -3, 3, 1, 500), modelView(0.3f, -50, -50, -200), false},
        {"close up, perspective", frustum(-0.5f, 0.5f, -0.4f, 0.4f, 1, 400), modelView(-0.2f, -40, -60, -20),
         false},
        {"seen whole", ortho(-150, 150, -150, 150, 1, 500), modelView(0.5f, -50, -50, -250), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewVolume view(c.model.data(), c.projection.data());
        EXPECT_EQ(view.contains(whole), c.holdsAll);
        std::vector<char> found(points.size(), 0);
        size_t looked = 0;
        blocks.forEachIn(view, [&](uint32_t n) {
            ++looked;
            found[n] = 1;
        });
        size_t inView = 0;
        for (size_t n = 0; n < points.size(); ++n) {
            if (!view.reaches(points[n][0], points[n][1], points[n][2], radius)) continue;
            ++inView;
            EXPECT_TRUE(found[n]) << "item " << n;
        }
        EXPECT_GT(inView, 0u);
        if (c.holdsAll) {
            EXPECT_EQ(inView, points.size());
        } else {
            EXPECT_LT(inView, points.size() / 20);
            EXPECT_LT(looked, points.size() / 10);  // the cubes outside were passed over
        }
    }
}
