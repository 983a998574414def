#include "document/view_blocks.h"

ViewVolume::ViewVolume(const float modelView[16], const float projection[16]) {
    // The rows of projection x model-view: a point is inside when each row
    // but the last lies between minus and plus the last one.
    float rows[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += projection[4 * k + r] * modelView[4 * c + k];
            rows[r][c] = sum;
        }
    for (int p = 0; p < 6; ++p) {
        const float sign = p % 2 == 0 ? 1.0f : -1.0f;
        std::array<float, 4>& plane = planes_[size_t(p)];
        for (int c = 0; c < 4; ++c) plane[size_t(c)] = rows[3][c] + sign * rows[p / 2][c];
        // Scaled to unit normals: the plane's value at a point is its distance.
        const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        if (length > 0.0f)
            for (float& v : plane) v /= length;
    }
}

bool ViewVolume::contains(const ViewBox& box) const {
    if (box[0] > box[3]) return true;
    for (const auto& p : planes_) {
        // The corner least far along the plane's normal.
        const float x = p[0] >= 0.0f ? box[0] : box[3];
        const float y = p[1] >= 0.0f ? box[1] : box[4];
        const float z = p[2] >= 0.0f ? box[2] : box[5];
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f) return false;
    }
    return true;
}

bool ViewVolume::reaches(const ViewBox& box) const {
    if (box[0] > box[3]) return false;  // an empty box
    for (const auto& p : planes_) {
        // The corner farthest along the plane's normal.
        const float x = p[0] >= 0.0f ? box[3] : box[0];
        const float y = p[1] >= 0.0f ? box[4] : box[1];
        const float z = p[2] >= 0.0f ? box[5] : box[2];
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0.0f) return false;
    }
    return true;
}

DepthCover::DepthCover(const float* depth, const float modelView[16], const float projection[16],
                       const int viewport[4], float depthNear, float depthFar)
    : width_(std::max(viewport[2], 0)), height_(std::max(viewport[3], 0)), near_(depthNear), far_(depthFar) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += projection[4 * k + r] * modelView[4 * c + k];
            toClip_[4 * c + r] = sum;
        }
    for (int a = 0; a < 4; ++a) viewport_[a] = float(viewport[a]);
    columns_ = (width_ + TILE - 1) / TILE;
    rows_ = (height_ + TILE - 1) / TILE;
    farthest_.assign(size_t(columns_) * size_t(rows_), 0.0f);
    for (int y = 0; y < height_; ++y) {
        const float* row = depth + size_t(y) * size_t(width_);
        float* tiles = &farthest_[size_t(y / TILE) * size_t(columns_)];
        for (int x = 0; x < width_; ++x) tiles[x / TILE] = std::max(tiles[x / TILE], row[x]);
    }
}

bool DepthCover::hides(const ViewBox& box) const {
    if (box[0] > box[3]) return true;  // an empty box
    float lowX = FLT_MAX, lowY = FLT_MAX, highX = -FLT_MAX, highY = -FLT_MAX, nearest = FLT_MAX;
    for (int corner = 0; corner < 8; ++corner) {
        const float x = box[corner & 1 ? 3 : 0], y = box[corner & 2 ? 4 : 1], z = box[corner & 4 ? 5 : 2];
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = toClip_[r] * x + toClip_[4 + r] * y + toClip_[8 + r] * z + toClip_[12 + r];
        // A corner at or behind the eye, or nearer than the near plane:
        // the box is cut there and no bound of its picture is known.
        if (!(clip[3] > 0.0f) || clip[2] < -clip[3]) return false;
        const float wx = viewport_[0] + 0.5f * (clip[0] / clip[3] + 1.0f) * viewport_[2];
        const float wy = viewport_[1] + 0.5f * (clip[1] / clip[3] + 1.0f) * viewport_[3];
        const float depth = near_ + (far_ - near_) * 0.5f * (clip[2] / clip[3] + 1.0f);
        lowX = std::min(lowX, wx), highX = std::max(highX, wx);
        lowY = std::min(lowY, wy), highY = std::max(highY, wy);
        nearest = std::min(nearest, depth);
    }
    // A pixel beside the picture may still be touched by a line through its
    // edge; the depth buffer keeps 24 bits, a little more than single
    // precision rounds away.
    const int x0 = std::max(int(std::floor(lowX - viewport_[0])) - 1, 0);
    const int x1 = std::min(int(std::floor(highX - viewport_[0])) + 1, width_ - 1);
    const int y0 = std::max(int(std::floor(lowY - viewport_[1])) - 1, 0);
    const int y1 = std::min(int(std::floor(highY - viewport_[1])) + 1, height_ - 1);
    if (x0 > x1 || y0 > y1) return true;  // wholly beside the window: nothing of it is drawn
    const float margin = 1e-6f;
    for (int r = y0 / TILE; r <= y1 / TILE; ++r)
        for (int c = x0 / TILE; c <= x1 / TILE; ++c)
            if (!(farthest_[size_t(r) * size_t(columns_) + size_t(c)] < nearest - margin)) return false;
    return true;
}
