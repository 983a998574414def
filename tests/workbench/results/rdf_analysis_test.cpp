#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "results/rdf_analysis.h"

namespace {

// A block of cells x cells x cells fcc unit cells (lattice constant a); the
// corner sites are of type 1, the face centres of type 2 (an L1_2 order), so
// that the types can be told apart while the lattice stays fcc.
FrameAtoms fccBlock(int cells, double a) {
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    FrameAtoms atoms;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            for (int k = 0; k < cells; ++k)
                for (int b = 0; b < 4; ++b) {
                    atoms.types.push_back(b == 0 ? 1 : 2);
                    atoms.x.push_back((i + basis[b][0]) * a);
                    atoms.y.push_back((j + basis[b][1]) * a);
                    atoms.z.push_back((k + basis[b][2]) * a);
                }
    return atoms;
}

// Neighbours counted between two distances.
double countBetween(const std::vector<double>& h, double rMin, double dr, double from, double to) {
    double sum = 0;
    for (size_t i = 0; i < h.size(); ++i) {
        double centre = rMin + (double(i) + 0.5) * dr;
        if (centre > from && centre < to) sum += h[i];
    }
    return sum;
}

}  // namespace

TEST(RdfTest, BinsReachPastTheUpperEnd) {
    EXPECT_EQ(rdfBinCount(0, 6, 0.05), 121);
    std::vector<double> r = rdfBinEdges(0, 121, 0.05);
    EXPECT_EQ(r[0], 0);
    EXPECT_NEAR(r[120], 6.0, 1e-12);
    EXPECT_EQ(rdfBinCount(1, 2, 0.3), 5);  // 0, 0.3, 0.6, 0.9 and the bin past 2

    EXPECT_EQ(rdfSettingsError(0, 6, 0.05, 0, 10), "");
    EXPECT_NE(rdfSettingsError(0, 6, 0, 0, 10), "");
    EXPECT_NE(rdfSettingsError(0, 6, -0.1, 0, 10), "");
    EXPECT_NE(rdfSettingsError(6, 6, 0.1, 0, 10), "");
    EXPECT_NE(rdfSettingsError(-1, 6, 0.1, 0, 10), "");
    EXPECT_NE(rdfSettingsError(0, 6, 1e-12, 0, 10), "") << "no histogram of a billion bins";
    EXPECT_NE(rdfSettingsError(0, 6, 0.1, 11, 10), "");
    EXPECT_NE(rdfSettingsError(0, 6, 0.1, -1, 10), "");
}

// Around an atom deep inside an fcc crystal the shells hold 12, 6, 24 and 12
// neighbours at a/√2, a, a√(3/2) and a√2.
TEST(RdfTest, FccCrystalHasItsCoordinationShells) {
    const double a = 3.615;
    FrameAtoms crystal = fccBlock(7, a);
    const double rMin = 0, rMax = 6, dr = 0.05;
    int n = rdfBinCount(rMin, rMax, dr);

    std::vector<double> h(size_t(n), 0.0);
    ASSERT_EQ(calcRdf(crystal, true, 0, 0, 0, rMin, n, dr, h), RdfCount::Counted);
    const double shells[][2] = {{a / std::sqrt(2.0), 12}, {a, 6}, {a * std::sqrt(1.5), 24}, {a * std::sqrt(2.0), 12}};
    for (auto [r, count] : shells) {
        EXPECT_EQ(countBetween(h, rMin, dr, r - 0.1, r + 0.1), count) << "shell at " << r;
    }
    EXPECT_EQ(countBetween(h, rMin, dr, 0, a / std::sqrt(2.0) - 0.1), 0);
    EXPECT_EQ(countBetween(h, rMin, dr, a / std::sqrt(2.0) + 0.1, a - 0.1), 0) << "nothing between the shells";

    // g(r) of the same centre peaks in the first shell and is zero inside it.
    std::vector<double> g(size_t(n), 0.0);
    calcRdf(crystal, false, 0, 0, 0, rMin, n, dr, g);
    size_t peak = size_t(std::max_element(g.begin(), g.end()) - g.begin());
    EXPECT_NEAR(rMin + (double(peak) + 0.5) * dr, a / std::sqrt(2.0), dr);
    EXPECT_EQ(countBetween(g, rMin, dr, 0, 2.5), 0);
    // The normalisation leaves the integral ∫ g ρ 4π r² dr equal to the count.
    double total = std::accumulate(h.begin(), h.end(), 0.0);
    double R = rMin + n * dr, density = total / (12.56637061436 / 3 * R * R * R), integral = 0;
    std::vector<double> r = rdfBinEdges(rMin, n, dr);
    for (int i = 0; i < n; ++i) {
        double upper = i + 1 < n ? r[size_t(i) + 1] : R;
        integral += g[size_t(i)] * density * 12.56637061436 / 3 * (std::pow(upper, 3) - std::pow(r[size_t(i)], 3));
    }
    EXPECT_NEAR(integral, total, 1e-9);
}

TEST(RdfTest, TypesAndTheChoiceOfCentre) {
    const double a = 4.0;
    FrameAtoms crystal = fccBlock(5, a);
    int n = rdfBinCount(0, 6, 0.05);

    // A corner-type centre has only face-type atoms as its nearest neighbours
    // and corner-type atoms (6) at a.
    std::vector<double> h(size_t(n), 0.0);
    ASSERT_EQ(calcRdf(crystal, true, 0, 1, 1, 0, n, 0.05, h), RdfCount::Counted);
    EXPECT_EQ(countBetween(h, 0, 0.05, 2.7, 2.95), 0);
    EXPECT_EQ(countBetween(h, 0, 0.05, 3.9, 4.1), 6);
    EXPECT_EQ(countBetween(h, 0, 0.05, 0, 0.5), 0) << "the centre itself is never counted";
    std::fill(h.begin(), h.end(), 0.0);
    calcRdf(crystal, true, 0, 1, 2, 0, n, 0.05, h);
    EXPECT_EQ(countBetween(h, 0, 0.05, 2.7, 2.95), 12);

    // The automatic centre is the atom of the type nearest the centroid.
    int centre = automaticRdfCentre(crystal, 1);
    ASSERT_GE(centre, 0);
    EXPECT_EQ(crystal.types[size_t(centre)], 1);
    EXPECT_EQ(crystal.x[size_t(centre)], 2 * a);
    EXPECT_EQ(crystal.y[size_t(centre)], 2 * a);

    // A given centre of another type counts nothing; one past the atoms too.
    std::fill(h.begin(), h.end(), 0.0);
    EXPECT_EQ(calcRdf(crystal, true, 2, 1, 0, 0, n, 0.05, h), RdfCount::CentreNotOfType1);
    EXPECT_EQ(calcRdf(crystal, true, crystal.count() + 1, 0, 0, 0, n, 0.05, h), RdfCount::NoCentre);
    EXPECT_EQ(std::accumulate(h.begin(), h.end(), 0.0), 0);
    EXPECT_EQ(calcRdf(crystal, true, 0, 3, 0, 0, n, 0.05, h), RdfCount::NoCentre) << "no atom of type 3";

    // A histogram without counts is left as it is by the normalisation.
    std::vector<double> r = rdfBinEdges(0, n, 0.05);
    normalizeRdfHistogram(n * 0.05, n, r.data(), h.data());
    EXPECT_EQ(std::accumulate(h.begin(), h.end(), 0.0), 0);
}

TEST(RdfTest, FramesAddUpToMeanCoordinationAndAverageRdf) {
    const double a = 3.615;
    FrameAtoms crystal = fccBlock(5, a);
    FrameAtoms shifted = crystal;
    for (double& x : shifted.x) x += 0.7;  // the same crystal moved
    int n = rdfBinCount(0, 6, 0.05);

    FrameList frames({crystal, shifted, crystal});
    std::vector<double> coordination(size_t(n), 0.0);
    RdfOverFrames counted = calcRdfOverFrames(frames, true, 0, 0, 0, 0, n, 0.05, coordination);
    EXPECT_EQ(counted.frames, 3);
    EXPECT_NEAR(countBetween(coordination, 0, 0.05, a / std::sqrt(2.0) - 0.1, a / std::sqrt(2.0) + 0.1), 12, 1e-12);

    FrameList again({crystal, shifted});
    std::vector<double> average(size_t(n), 0.0), single(size_t(n), 0.0);
    calcRdfOverFrames(again, false, 0, 0, 0, 0, n, 0.05, average);
    calcRdf(crystal, false, 0, 0, 0, 0, n, 0.05, single);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(average[size_t(i)], single[size_t(i)], 1e-9) << "bin " << i;

    // Stopped after the first frame: no further frame is read.
    struct StopAtOnce : WorkProgress {
        bool report(int64_t, int64_t) override { return false; }
    } stop;
    FrameList stopped({crystal, shifted, crystal});
    ProgressTicker ticker(&stop, 3, 1);
    std::vector<double> part(size_t(n), 0.0);
    EXPECT_EQ(calcRdfOverFrames(stopped, true, 0, 0, 0, 0, n, 0.05, part, &ticker).frames, 1);
    EXPECT_TRUE(ticker.stopped());
    EXPECT_EQ(stopped.framesRead(), 1u);

    FrameList none({});
    std::vector<double> empty(size_t(n), 0.0);
    EXPECT_EQ(calcRdfOverFrames(none, true, 0, 0, 0, 0, n, 0.05, empty).frames, 0);
    EXPECT_EQ(std::accumulate(empty.begin(), empty.end(), 0.0), 0);
}
