// Mean-square displacement of chosen atoms over a series of frames. Each
// atom's displacement is followed from frame to frame and added up; along a
// periodic axis of the job's box (document/job_box.h) every step is folded
// to its nearest image first, so an atom that leaves through one face and
// comes back through the other is unfolded.
#pragma once
#include <array>
#include <vector>

#include "document/job_box.h"
#include "document/work_progress.h"
#include "results/frame_source.h"

class MsdAccumulator {
public:
    // `atoms`: 0-based numbers of the followed atoms.
    MsdAccumulator(std::vector<int> atoms, const JobBox& box);

    // Takes the next frame and returns its MSD (Å²): 0 for the first frame.
    // Atoms that the frame does not hold are left out of that frame.
    double addFrame(const FrameAtoms& frame);

    int framesSeen() const { return frames_; }

private:
    std::vector<int> atoms_;
    NearestImage nearest_;
    int frames_ = 0;
    std::vector<double> prevX_, prevY_, prevZ_;
    std::vector<double> sumX_, sumY_, sumZ_;
    std::vector<char> seen_;
};

// MSD of every frame of the source, entry k for frame k. The ticker counts
// the frames; when its progress stops the work the answer is empty.
std::vector<double> msdOverFrames(FrameSource& frames, const std::vector<int>& atoms, const JobBox& box,
                                  ProgressTicker* ticker = nullptr);
