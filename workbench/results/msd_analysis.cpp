#include "results/msd_analysis.h"

#include <cmath>

MsdAccumulator::MsdAccumulator(std::vector<int> atoms, const JobBox& box)
    : atoms_(std::move(atoms)), nearest_(box) {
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
        const Vec3 d = nearest_({x - prevX_[k], y - prevY_[k], z - prevZ_[k]});
        sumX_[k] += d[0], sumY_[k] += d[1], sumZ_[k] += d[2];
        total += sumX_[k] * sumX_[k] + sumY_[k] * sumY_[k] + sumZ_[k] * sumZ_[k];
        prevX_[k] = x, prevY_[k] = y, prevZ_[k] = z;
        ++counted;
    }
    return counted > 0 ? total / counted : 0.0;
}

std::vector<double> msdOverFrames(FrameSource& frames, const std::vector<int>& atoms, const JobBox& box,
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
