#include "results/msd_analysis.h"

#include <cmath>

FrameBox jobBoxOf(const DocumentData& doc) {
    FrameBox box;
    const double sizes[3] = {doc.boxA, doc.boxB, doc.boxC};
    const bool periodic[3] = {doc.periodicA != 0, doc.periodicB != 0, doc.periodicC != 0};
    for (size_t r = 0; r < 3; ++r) {
        box.periodic[r] = doc.nonPeriodic == 0 && periodic[r] && sizes[r] > 0;
        // An axis that is not folded keeps the cell vector, so the box
        // still has a volume to take fractions in.
        const double scale = box.periodic[r] ? sizes[r] : 1.0;
        for (size_t k = 0; k < 3; ++k) box.vectors[r][k] = scale * doc.cellMatrix[r][k];
    }
    return box;
}

MsdAccumulator::MsdAccumulator(std::vector<int> atoms, const FrameBox& box)
    : atoms_(std::move(atoms)), box_(box.vectors), inverse_{}, fold_(box.periodic) {
    // A box without volume has no images to fold to.
    if (std::fabs(determinant3(box_)) > 1e-12) {
        inverse_ = invert3(box_);
    } else {
        fold_ = {false, false, false};
    }
    size_t n = atoms_.size();
    prevX_.assign(n, 0), prevY_.assign(n, 0), prevZ_.assign(n, 0);
    sumX_.assign(n, 0), sumY_.assign(n, 0), sumZ_.assign(n, 0);
    seen_.assign(n, 0);
}

double MsdAccumulator::addFrame(const FrameAtoms& frame) {
    ++frames_;
    double total = 0;
    int counted = 0;
    for (size_t k = 0; k < atoms_.size(); ++k) {
        int i = atoms_[k];
        if (i < 0 || i >= frame.count()) continue;
        double x = frame.x[size_t(i)], y = frame.y[size_t(i)], z = frame.z[size_t(i)];
        if (!seen_[k]) {
            // The atom's first frame is its starting point.
            seen_[k] = 1;
            prevX_[k] = x, prevY_[k] = y, prevZ_[k] = z;
            ++counted;
            continue;
        }
        Vec3 d{x - prevX_[k], y - prevY_[k], z - prevZ_[k]};
        if (fold_[0] || fold_[1] || fold_[2]) {
            Vec3 f = matrixTimesVector(inverse_, d);
            for (size_t c = 0; c < 3; ++c) {
                if (!fold_[c]) continue;
                if (f[c] > 0.5) f[c] -= 1;
                if (f[c] < -0.5) f[c] += 1;
            }
            d = matrixTimesVector(box_, f);
        }
        sumX_[k] += d[0], sumY_[k] += d[1], sumZ_[k] += d[2];
        total += sumX_[k] * sumX_[k] + sumY_[k] * sumY_[k] + sumZ_[k] * sumZ_[k];
        prevX_[k] = x, prevY_[k] = y, prevZ_[k] = z;
        ++counted;
    }
    return counted > 0 ? total / counted : 0.0;
}

std::vector<double> msdOverFrames(FrameSource& frames, const std::vector<int>& atoms, const FrameBox& box,
                                  ProgressTicker* ticker) {
    MsdAccumulator accumulator(atoms, box);
    std::vector<double> msd;
    FrameAtoms frame;
    while (frames.nextFrame(frame)) {
        msd.push_back(accumulator.addFrame(frame));
        if (ticker != nullptr && !ticker->tick()) return {};
    }
    return msd;
}
