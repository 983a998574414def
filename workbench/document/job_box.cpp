#include "document/job_box.h"

#include <cmath>

#include "document/document_data.h"

std::array<bool, 3> periodicDirections(const DocumentData& doc) {
    if (doc.nonPeriodic != 0) return {false, false, false};
    return {doc.periodicA != 0, doc.periodicB != 0, doc.periodicC != 0};
}

JobBox jobBoxOf(const DocumentData& doc) {
    JobBox box;
    const double sizes[3] = {doc.boxA, doc.boxB, doc.boxC};
    const std::array<bool, 3> periodic = periodicDirections(doc);
    for (size_t r = 0; r < 3; ++r) {
        box.periodic[r] = periodic[r] && sizes[r] > 0;
        // An axis that is not folded keeps the cell vector, so the box
        // still has a volume to take fractions in.
        const double scale = box.periodic[r] ? sizes[r] : 1.0;
        for (size_t k = 0; k < 3; ++k) box.vectors[r][k] = scale * doc.cellMatrix[r][k];
    }
    return box;
}

NearestImage::NearestImage(const JobBox& box) : box_(box.vectors), fold_(box.periodic) {
    // A box without volume has no images to fold to.
    if (std::fabs(determinant3(box_)) > 1e-12)
        inverse_ = invert3(box_);
    else
        fold_ = {false, false, false};
}

Vec3 NearestImage::operator()(const Vec3& d, bool& folded) const {
    folded = false;
    if (!folds()) return d;
    Vec3 f = matrixTimesVector(inverse_, d);
    for (size_t c = 0; c < 3; ++c) {
        if (!fold_[c]) continue;
        if (f[c] > 0.5) f[c] -= 1, folded = true;
        if (f[c] < -0.5) f[c] += 1, folded = true;
    }
    return matrixTimesVector(box_, f);
}
