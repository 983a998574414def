// Mean-square displacement of chosen atoms over a series of frames. Each
// atom's displacement is followed from frame to frame and added up; along a
// periodic axis of the box every step is folded to its nearest image first,
// so an atom that leaves through one face and comes back through the other
// is unfolded.
#pragma once
#include <array>
#include <vector>

#include "document/document_data.h"
#include "document/lattice.h"
#include "document/work_progress.h"
#include "results/frame_source.h"

// The periodic box the frames were made in: rows are its edge vectors (Å),
// and a step is folded only along a periodic edge.
struct FrameBox {
    Mat3 vectors{};
    std::array<bool, 3> periodic{true, true, true};
};

// The box of the document's job, as its script's "box" line sets it: the
// box sizes times the cell vectors (a super cell of 4 x 4 x 4 cells runs in
// a box of 4a, 4b, 4c), periodic along the axes the boundary settings say;
// nothing is folded in a non-periodic structure.
FrameBox jobBoxOf(const DocumentData& doc);

class MsdAccumulator {
public:
    // `atoms`: 0-based numbers of the followed atoms.
    MsdAccumulator(std::vector<int> atoms, const FrameBox& box);

    // Takes the next frame and returns its MSD (Å²): 0 for the first frame.
    // Atoms that the frame does not hold are left out of that frame.
    double addFrame(const FrameAtoms& frame);

    int framesSeen() const { return frames_; }

private:
    std::vector<int> atoms_;
    Mat3 box_;
    Mat3 inverse_;
    std::array<bool, 3> fold_;
    int frames_ = 0;
    std::vector<double> prevX_, prevY_, prevZ_;
    std::vector<double> sumX_, sumY_, sumZ_;
    std::vector<char> seen_;
};

// MSD of every frame of the source, entry k for frame k. The ticker counts
// the frames; when its progress stops the work the answer is empty.
std::vector<double> msdOverFrames(FrameSource& frames, const std::vector<int>& atoms, const FrameBox& box,
                                  ProgressTicker* ticker = nullptr);
