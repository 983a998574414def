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
