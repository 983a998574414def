#include <gtest/gtest.h>

#include <cmath>

#include "document/document_data.h"
#include "results/msd_analysis.h"

namespace {

// Wraps a Cartesian point into the cell (fractional coordinates in [0, 1)).
Vec3 wrapped(const Mat3& cell, Vec3 p) {
    Vec3 f = matrixTimesVector(invert3(cell), p);
    for (double& c : f) c -= std::floor(c);
    return matrixTimesVector(cell, f);
}

FrameAtoms frameOf(const std::vector<Vec3>& points) {
    FrameAtoms frame;
    for (const Vec3& p : points) {
        frame.types.push_back(1);
        frame.x.push_back(p[0]);
        frame.y.push_back(p[1]);
        frame.z.push_back(p[2]);
    }
    return frame;
}

}  // namespace

// Atoms drifting at a constant velocity through a periodic cell, wrapped back
// into it in every frame: the MSD grows as (v t)², however often they cross a
// face.
TEST(MsdTest, UniformDriftGrowsAsTheSquareOfTime) {
    const Mat3 cubic{{{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}};
    const Mat3 hexagonal = cellVectorsFrom(6, 6, 9, 90, 90, 120);
    const Vec3 drift{1.3, -0.9, 2.1};  // Å per frame, well below half a cell
    for (const Mat3& cell : {cubic, hexagonal}) {
        std::vector<Vec3> start{{0.5, 0.5, 0.5}, {3, 4, 5}, {5.9, 0.1, 8.8}};
        std::vector<FrameAtoms> frames;
        for (int t = 0; t < 40; ++t) {
            std::vector<Vec3> points;
            for (const Vec3& p : start) {
                points.push_back(wrapped(cell, {p[0] + drift[0] * t, p[1] + drift[1] * t, p[2] + drift[2] * t}));
            }
            frames.push_back(frameOf(points));
        }
        FrameList source(frames);
        std::vector<double> msd = msdOverFrames(source, {0, 1, 2}, JobBox{cell});
        ASSERT_EQ(msd.size(), 40u);
        double speed2 = drift[0] * drift[0] + drift[1] * drift[1] + drift[2] * drift[2];
        for (int t = 0; t < 40; ++t) EXPECT_NEAR(msd[size_t(t)], speed2 * t * t, 1e-9 * (1 + t * t)) << "frame " << t;
    }
}

// The analysis over frames reports each frame; stopped, it reads no further
// and gives no curve.
TEST(MsdTest, StoppedAfterTwoFramesReadsNoMore) {
    struct StopAfterTwo : WorkProgress {
        std::vector<int64_t> done;
        bool report(int64_t n, int64_t total) override {
            EXPECT_EQ(total, 5);
            done.push_back(n);
            return n < 2;
        }
    } stopper;
    const Mat3 cell{{{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}};
    std::vector<FrameAtoms> frames;
    for (int t = 0; t < 5; ++t) frames.push_back(frameOf({{1.0 + t, 1, 1}}));
    FrameList source(frames);
    ProgressTicker ticker(&stopper, 5, 1);
    EXPECT_TRUE(msdOverFrames(source, {0}, JobBox{cell}, &ticker).empty());
    EXPECT_TRUE(ticker.stopped());
    EXPECT_EQ(stopper.done, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(source.framesRead(), 2u);
}

TEST(MsdTest, DisplacementsOfChosenAtoms) {
    const Mat3 cell{{{10, 0, 0}, {0, 10, 0}, {0, 0, 10}}};
    // Two atoms moving 1 Å and 3 Å: (1 + 9) / 2; the third atom is not followed.
    FrameList frames({frameOf({{1, 1, 1}, {2, 2, 2}, {5, 5, 5}}), frameOf({{2, 1, 1}, {2, 5, 2}, {9, 9, 9}})});
    std::vector<double> msd = msdOverFrames(frames, {0, 1}, JobBox{cell});
    ASSERT_EQ(msd.size(), 2u);
    EXPECT_EQ(msd[0], 0);
    EXPECT_NEAR(msd[1], 5, 1e-12);

    // A jump across the face is the short way through it in a periodic cell,
    // the whole way in a non-periodic structure.
    for (bool nonPeriodic : {false, true}) {
        FrameList jump({frameOf({{0.5, 5, 5}}), frameOf({{9.5, 5, 5}})});
        const JobBox box{cell, {!nonPeriodic, !nonPeriodic, !nonPeriodic}};
        std::vector<double> result = msdOverFrames(jump, {0}, box);
        EXPECT_NEAR(result[1], nonPeriodic ? 81 : 1, 1e-12);
    }

    FrameList one({frameOf({{1, 2, 3}})});
    EXPECT_EQ(msdOverFrames(one, {0}, JobBox{cell}), std::vector<double>{0});

    // A frame without the followed atom leaves it out instead of reading past
    // the frame.
    FrameList shrinking({frameOf({{1, 1, 1}, {2, 2, 2}}), frameOf({{3, 1, 1}}), frameOf({{3, 1, 1}, {2, 2, 4}})});
    std::vector<double> partial = msdOverFrames(shrinking, {0, 1}, JobBox{cell});
    ASSERT_EQ(partial.size(), 3u);
    EXPECT_NEAR(partial[1], 4, 1e-12);
    EXPECT_NEAR(partial[2], 4, 1e-12);
}

// The frames of a super-cell job move in the job's box, not in the unit cell:
// an atom that crosses a face of a box of 4 x 4 x 4 cells jumps by the box,
// which is the short way through that face, not four cells.
TEST(MsdTest, FramesOfASuperCellJobFoldWithTheBox) {
    DocumentData doc;
    doc.cellA = doc.cellB = doc.cellC = 5.26;
    doc.cellVectorsFromParameters();
    doc.superCellN1 = doc.superCellN2 = doc.superCellN3 = 4;
    doc.boxA = doc.boxB = doc.boxC = 4;
    const JobBox box = jobBoxOf(doc);
    EXPECT_EQ(box.vectors[0][0], 21.04);
    EXPECT_EQ(box.vectors[2][2], 21.04);
    const Vec3 drift{0.1, -0.05, 0.02};
    std::vector<FrameAtoms> frames;
    for (int t = 0; t < 30; ++t)
        frames.push_back(frameOf({wrapped(box.vectors, {21.0 + drift[0] * t, 0.02 + drift[1] * t, 21.03 + drift[2] * t})}));
    FrameList source(frames);
    const std::vector<double> msd = msdOverFrames(source, {0}, box);
    const double speed2 = drift[0] * drift[0] + drift[1] * drift[1] + drift[2] * drift[2];
    for (int t = 0; t < 30; ++t) EXPECT_NEAR(msd[size_t(t)], speed2 * t * t, 1e-9) << "frame " << t;

    // An axis that is not periodic is never folded; nothing is in a
    // non-periodic structure.
    doc.periodicC = 0;
    EXPECT_EQ(jobBoxOf(doc).periodic, (std::array<bool, 3>{true, true, false}));
    FrameList jump({frameOf({{0.5, 0.5, 0.5}}), frameOf({{20.54, 20.54, 20.5}})});
    EXPECT_NEAR(msdOverFrames(jump, {0}, jobBoxOf(doc))[1], 1 + 1 + 400, 1e-9);
    doc.nonPeriodic = 1;
    EXPECT_EQ(jobBoxOf(doc).periodic, (std::array<bool, 3>{false, false, false}));
}
