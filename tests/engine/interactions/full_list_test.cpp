// Full neighbour lists: their rows against a brute-force search, the room
// of the list, the self-tuning of the list factor with a controlled CPU
// clock and its log "rlist.res".
#include <set>
#include <sstream>

#include "core/layout.h"
#include "core/timers.h"
#include "interactions/neighbour_list.h"
#include "many_body_fixture.h"

using namespace zuro;

namespace {

double fakeCpu = 0.0;
double fakeCpuTime() { return fakeCpu; }

class FullListTest : public ManyBodyTest {
protected:
    void SetUp() override {
        ManyBodyTest::SetUp();
        fakeCpu = 0.0;
        SET_CPU_TIME_SOURCE(&fakeCpuTime);
    }
    void TearDown() override {
        SET_CPU_TIME_SOURCE(nullptr);
        ManyBodyTest::TearDown();
    }

    // A random cluster of n particles in a cube of edge `edge`.
    static void cluster(int n, double edge, unsigned seed = 3) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.0, edge);
        std::vector<std::array<double, 3>> r;
        for (int i = 0; i < n; ++i) r.push_back({u(rng), u(rng), u(rng)});
        place(r, {});
    }

    // Builds the list at the given CPU time and step.
    static void buildAt(double cpu, int step, double cutoff = 3.0) {
        fakeCpu = cpu;
        G.ISTEP = step;
        BUILDFULLLIST(false, cutoff, ScaledFrame(1.0));
    }

    std::vector<std::string> rlistRows() const {
        std::istringstream in(file("rlist.res"));
        std::vector<std::string> rows;
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        return rows;
    }
};

// Small systems are searched pair by pair, large ones (above 5000 particles)
// on the cell grid, in one sweep or counting first: the rows are the same.
TEST_F(FullListTest, RowsHoldEveryPartnerWithinTheListRadius) {
    struct Case {
        const char* what;
        double box;
        bool self;
        double scale;
        int n = 120;
        double edge = 9.0;
        bool oneSweep = true;  // else the cell grid counts first, then fills
    };
    for (const Case& c : {Case{"open", 0.0, false, 1.0}, Case{"periodic", 9.0, false, 1.0},
                          Case{"periodic with self", 9.0, true, 1.0}, Case{"scaled", 9.0, false, 0.5},
                          Case{"cells, periodic, scaled", 30.0, false, 0.5, 6000, 30.0},
                          Case{"cells, open, with self", 0.0, true, 1.0, 6000, 30.0},
                          Case{"cells, periodic, scaled, count and fill", 30.0, false, 0.5, 6000, 30.0, false},
                          Case{"cells, open, with self, count and fill", 0.0, true, 1.0, 6000, 30.0, false}}) {
        SCOPED_TRACE(c.what);
        SET_DEFAULTS();
        setUnits(1.0, 1.0, 1.0);
        G.LIST_ON = true;
        if (!c.oneSweep) G.CELL_GRID.oneSweepLimit = 0;
        cluster(c.n, c.edge);
        setCell(c.box, c.box, c.box);
        const ScaledFrame frame(c.scale);
        const double cutoff = 2.5 * c.scale;
        BUILDFULLLIST(c.self, cutoff, frame);
        const double rl = G.RLIST * cutoff;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            std::vector<int> expected;
            for (int j = 1; j <= G.N_PARTICLES; ++j) {
                if (j == i && !c.self) continue;
                double dx = POS_X(i) - POS_X(j), dy = POS_Y(i) - POS_Y(j), dz = POS_Z(i) - POS_Z(j);
                NEAREST_IMAGE(dx, dy, dz);
                if (c.scale * c.scale * (dx * dx + dy * dy + dz * dz) < rl * rl) expected.push_back(j);
            }
            const std::vector<int> row(G.NEIGHBOUR_LIST.get() + G.LIST_START[static_cast<size_t>(i)],
                                       G.NEIGHBOUR_LIST.get() + G.LIST_START[static_cast<size_t>(i) + 1]);
            ASSERT_EQ(row, expected) << "row " << i;
        }
        // Every displacement starts again from zero.
        for (int i = 1; i <= G.N_PARTICLES; ++i) EXPECT_EQ(G.LIST_DISP_X[static_cast<size_t>(i)], 0.0);
    }
}

TEST_F(FullListTest, ListRoomIsExactlyEnough) {
    // Four particles within reach of each other: 12 entries.
    place({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {});
    setCell(0, 0, 0);
    G.LIST_ON = true;
    G.LIST_ROOM_PER_PARTICLE = 3;
    EXPECT_NO_THROW(buildAt(0.0, 1));
    EXPECT_EQ(G.LIST_START[5], 13);
    SET_DEFAULTS();
    setUnits(1.0, 1.0, 1.0);
    place({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {});
    setCell(0, 0, 0);
    G.LIST_ON = true;
    G.LIST_ROOM_PER_PARTICLE = 2;  // 8 entries of room
    EXPECT_EQ(fatalMessage([] { buildAt(0.0, 1); }), "  BuildFullList : List too small");
    EXPECT_NE(consoleText().find("  BuildFullList : nlist, rlist = "), std::string::npos);
}

TEST_F(FullListTest, ListFactorMovesTowardsTheLowerCostPerStep) {
    cluster(20, 5.0);
    G.LIST_ON = true;
    G.SIM_TIME = 0.0;
    // First build: the log is opened, the factor kept.
    buildAt(0.0, 1);
    EXPECT_DOUBLE_EQ(G.RLIST, 1.1);
    ASSERT_EQ(rlistRows().size(), 1u);
    EXPECT_EQ(rlistRows()[0], "      JT       TIME    part/sec        rlist     rListNew  nlist/N        flist");
    // Second build: always one step up; 2 s over 10 steps is the first cost.
    buildAt(2.0, 11);
    EXPECT_DOUBLE_EQ(G.RLIST, 1.1 + 0.01);
    // Less than a CPU second since the last move: nothing changes.
    buildAt(2.5, 15);
    EXPECT_DOUBLE_EQ(G.RLIST, 1.1 + 0.01);
    // Exactly one second, cheaper (0.1 s per step): on upwards, no row.
    buildAt(3.0, 21);
    const double up = 1.1 + 0.01 + 0.01;
    EXPECT_DOUBLE_EQ(G.RLIST, up);
    EXPECT_EQ(rlistRows().size(), 1u);
    // Two seconds over 10 steps, dearer: back below where the last move started.
    G.SIM_TIME = 3.1;
    buildAt(5.0, 31);
    const double back = (1.1 + 0.01) - 0.01;
    EXPECT_DOUBLE_EQ(G.RLIST, back);
    auto rows = rlistRows();
    ASSERT_EQ(rows.size(), 2u);
    const float perParticle = static_cast<float>(G.LIST_START[21] - 1) / 20.0f;
    EXPECT_EQ(rows[1], fmtI(8, 31) + fmtF(11, 3, 3.1) + fmtF(10, 1, 20 / 0.2) + fmtF(13, 5, up) + fmtF(13, 5, back) +
                           fmtF(9, 1, perParticle) + fmtF(13, 5, 0.2));
    // The same cost again: the midpoint of the last two factors.
    buildAt(7.0, 41);
    EXPECT_DOUBLE_EQ(G.RLIST, (up + back) / 2.0);
    EXPECT_EQ(rlistRows().size(), 3u);
    // Several builds within one step cost infinitely much.
    buildAt(9.0, 41);
    EXPECT_NE(G.RLIST, (up + back) / 2.0);
    EXPECT_NE(consoleText().find("**"), std::string::npos);
}

TEST_F(FullListTest, FactorNeverFallsBelowOne) {
    cluster(10, 5.0);
    G.LIST_ON = true;
    auto& t = G.RLIST_TUNING;
    t.builds = 5;
    t.prevFactor = 1.015;
    t.prevCost = 1.0;
    t.cpuMark = 0.0;
    t.stepMark = 1.0;
    G.RLIST = 1.005;
    // Cheaper after a move downwards: on down, to 0.995, which is refused.
    buildAt(2.0, 11);
    EXPECT_DOUBLE_EQ(G.RLIST, 1.0 + 0.01);
}

TEST_F(FullListTest, MoveSizesLieBetweenTheBoundsOfRlist) {
    cluster(10, 5.0);
    exec("rlist 1.3 200 0.02 0.05");
    auto& t = G.RLIST_TUNING;
    t.builds = 2;
    std::set<double> sizes;
    for (int k = 0; k < 10; ++k) {
        // Cheaper than before after a move upwards: on upwards.
        const double cur = G.RLIST;
        t.prevFactor = cur - 0.1;
        t.prevCost = 1.0;
        t.cpuMark = 10.0 * k;
        t.stepMark = 100.0 * k;
        buildAt(10.0 * k + 2.0, 100 * k + 100);
        const double size = G.RLIST - cur;
        EXPECT_GE(size, 0.02);
        EXPECT_LE(size, 0.05);
        sizes.insert(size);
    }
    EXPECT_GT(sizes.size(), 5u);
}

TEST_F(FullListTest, PicosecondRunsGetTheLongTimeHeader) {
    cluster(5, 3.0);
    G.LIST_ON = true;
    G.TIME_UNIT = 0.0101806;
    buildAt(0.0, 1);
    EXPECT_EQ(rlistRows().at(0), "      JT       TIME(ps) part/sec        rlist     rListNew  nlist/N        flist");
}

TEST_F(FullListTest, HalfListBuiltSinceIsNotReadAsAFullList) {
    // After a full build the arrays hold no half list; a half list built
    // later (its particle count in LIST_BUILT_FOR) makes the next
    // many-body evaluation build its list again.
    cluster(30, 6.0);
    G.LIST_ON = true;
    int step = 0;
    const ScaledFrame frame(1.0);
    MANY_BODY_LIST(false, 2.0, frame, step);
    EXPECT_EQ(G.LIST_BUILT_FOR, -1);
    const int builds = G.RLIST_TUNING.builds;
    MANY_BODY_LIST(false, 2.0, frame, step);
    EXPECT_EQ(G.RLIST_TUNING.builds, builds);
    G.LIST_BUILT_FOR = G.N_PARTICLES;
    MANY_BODY_LIST(false, 2.0, frame, step);
    EXPECT_EQ(G.RLIST_TUNING.builds, builds + 1);
    // Another cut-off is another list.
    MANY_BODY_LIST(false, 2.5, frame, step);
    EXPECT_EQ(G.RLIST_TUNING.builds, builds + 2);
}

// The skin is that of the kind's own cut-off, whether the pair cut-offs are
// larger or smaller (none set, as with these kinds alone): particles 4 and
// 9, 2.25 apart at the build (beyond the list radius 2.2), close in on each
// other.
TEST_F(FullListTest, SkinTestUsesTheKindsOwnCutoff) {
    for (const double pairCutoff : {10.0, 0.0}) {
        SCOPED_TRACE(pairCutoff);
        cluster(30, 6.0);
        POS_X(4) = 8.0, POS_Y(4) = 3.0, POS_Z(4) = 3.0;
        POS_X(9) = 10.25, POS_Y(9) = 3.0, POS_Z(9) = 3.0;
        G.LIST_ON = true;
        G.RCUT_MAX = pairCutoff;
        INVALIDATE_NEIGHBOUR_LIST();
        int step = 0;
        const ScaledFrame frame(1.0);
        MANY_BODY_LIST(false, 2.0, frame, step);
        const int builds = G.RLIST_TUNING.builds;
        const auto close = [](double each) {
            POS_X(4) += each, POS_X(9) -= each;
            LIST_DISPLACE(4, each, 0, 0);
            LIST_DISPLACE(9, -each, 0, 0);
        };
        // Two moves of 0.09 cannot close the 0.2 skin of the list (2.0 x 0.1).
        close(0.09);
        MANY_BODY_LIST(false, 2.0, ScaledFrame(1.0), step);
        EXPECT_EQ(G.RLIST_TUNING.builds, builds);
        // Two moves of 0.15 can, and do (the pair is 1.95 apart now),
        // though not the 1.0 skin the larger pair cut-off would give.
        close(0.06);
        MANY_BODY_LIST(false, 2.0, ScaledFrame(1.0), step);
        EXPECT_EQ(G.RLIST_TUNING.builds, builds + 1);
        EXPECT_EQ(G.RCUT_MAX, pairCutoff);
    }
}

// The many-body centres' parts hold nearly equal work wherever the dense
// matter lies: three particles in four in one half along the slabs' axis,
// the lower half and then (the list built again) the upper one.
TEST_F(FullListTest, ThePartsOfTheCentresHoldNearlyEqualWork) {
    G.THREADS = 4;
    G.LOOP_START_COST = 1e-6;
    G.LIST_ON = true;
    const double edge = 16.0;
    setCell(edge, edge, edge);
    for (const bool denseBelow : {true, false}) {
        SCOPED_TRACE(denseBelow ? "dense below" : "dense above");
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<std::array<double, 3>> r;
        for (int k = 0; k < 1600; ++k) {
            const bool dense = k % 4 != 0;
            const double z = (dense == denseBelow ? 0.0 : 0.5) + 0.5 * u(rng);
            r.push_back({edge * u(rng), edge * u(rng), edge * z});
        }
        place(r, {});
        INVALIDATE_NEIGHBOUR_LIST();
        int step = 0;
        const ScaledFrame frame(1.0);
        const FullListRows rows = MANY_BODY_LIST(false, 3.0, frame, step);
        const auto& parts = MANY_BODY_PARTS(rows, frame);
        ASSERT_EQ(parts.count, 4);
        // A centre's terms go with the pairs of its neighbours.
        std::vector<double> work(4, 0.0);
        double total = 0.0;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            const double neighbours = rows.start[i + 1] - rows.start[i];
            work[static_cast<size_t>(parts.partOf[static_cast<size_t>(i)])] += neighbours * neighbours;
            total += neighbours * neighbours;
        }
        for (size_t t = 0; t < 4; ++t) EXPECT_NEAR(work[t], total / 4.0, 0.05 * total / 4.0) << "part " << t;
    }
}

}  // namespace
