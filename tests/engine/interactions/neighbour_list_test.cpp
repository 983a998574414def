// Neighbour lists against the all-pairs reference: the list contents of both
// builds, the forces and energies over the list, the skin test at its edge,
// the list room, and whole runs with and without "rlist".
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <utility>

#include "interaction_fixture.h"
#include "interactions/force_routines.h"
#include "interactions/full_list.h"
#include "interactions/kernel_levels.h"
#include "interactions/list_rows.h"
#include "interactions/pair_kinds.h"
#include "interactions/neighbour_list.h"
#include "support/test_support.h"

using namespace zuro;

namespace {

class ListTest : public InteractionTest {
protected:
    // Lennard-Jones argon between types 1 and 1 (and 1-2, 2-2 when asked).
    static void argon(int types = 1) {
        for (int a = 1; a <= types; ++a)
            for (int b = a; b <= types; ++b) {
                const std::string t = std::to_string(a) + " " + std::to_string(b);
                execAll({"poten " + t + " lj", "lj_sigma 3.405 " + t, "u 0.0104 " + t, "lj_n 12 " + t,
                         "lj_m 6 " + t, "rc 8.5125 " + t});
            }
    }

    // An fcc crystal of nx*ny*nz unit cells spanned by the cell vectors, each
    // atom moved at random by up to `jitter` along each axis, filling the
    // periodic box lengths; types alternate over `types`.
    static void crystal(int nx, int ny, int nz, double jitter, int types = 1, unsigned seed = 7) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(-jitter, jitter);
        const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
        std::vector<std::array<double, 3>> r;
        std::vector<int> t;
        for (int z = 0; z < nz; ++z)
            for (int y = 0; y < ny; ++y)
                for (int x = 0; x < nx; ++x)
                    for (const auto& b : basis) {
                        const double s[3] = {(x + b[0]) / nx, (y + b[1]) / ny, (z + b[2]) / nz};
                        std::array<double, 3> p{};
                        const double box[3] = {G.BOX_LX != 0 ? G.BOX_LX : nx, G.BOX_LY != 0 ? G.BOX_LY : ny,
                                               G.BOX_LZ != 0 ? G.BOX_LZ : nz};
                        for (int d = 0; d < 3; ++d)
                            p[static_cast<size_t>(d)] = s[0] * box[0] * G.CELL_A[static_cast<size_t>(d)] +
                                                        s[1] * box[1] * G.CELL_B[static_cast<size_t>(d)] +
                                                        s[2] * box[2] * G.CELL_C[static_cast<size_t>(d)] + u(rng);
                        r.push_back(p);
                        t.push_back(1 + static_cast<int>(r.size()) % types);
                    }
        place(r, t);
    }

    // A cell (box lengths along the cell vectors a, b, c) and the crystal
    // of unit cells that fills it.
    struct CrystalCell {
        const char* name;
        double box[3];
        std::array<double, 3> a, b, c;
        int cells[3];
    };
    static void fill(const CrystalCell& k, double jitter, unsigned seed = 7) {
        setCell(k.box[0], k.box[1], k.box[2], k.a, k.b, k.c);
        crystal(k.cells[0], k.cells[1], k.cells[2], jitter, 1, seed);
    }

    // Every pair i < j within the list radius, by brute force over minimum images.
    static std::set<std::pair<int, int>> pairsWithin(double radius) {
        std::set<std::pair<int, int>> out;
        for (int i = 1; i <= G.N_PARTICLES; ++i)
            for (int j = i + 1; j <= G.N_PARTICLES; ++j) {
                double dx = POS_X(j) - POS_X(i), dy = POS_Y(j) - POS_Y(i), dz = POS_Z(j) - POS_Z(i);
                if (G.ANY_PERIODIC) NEAREST_IMAGE(dx, dy, dz);
                if (dx * dx + dy * dy + dz * dz < radius * radius) out.insert({i, j});
            }
        return out;
    }

    // The rows of the current list as pairs; rows must be ascending.
    static std::set<std::pair<int, int>> listedPairs() {
        std::set<std::pair<int, int>> out;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            int previous = i;
            for (int k = G.LIST_START[static_cast<size_t>(i)]; k < G.LIST_START[static_cast<size_t>(i) + 1]; ++k) {
                const int j = G.NEIGHBOUR_LIST[static_cast<size_t>(k)];
                EXPECT_GT(j, previous) << "row " << i << " is not ascending";
                previous = j;
                out.insert({i, j});
            }
        }
        return out;
    }

    struct Snapshot {
        std::vector<double> f;
        std::array<double, 6> stress{};
    };
    static Snapshot forces() {
        G.STRESS_ON = true;
        G.ISTEP = 1;
        G.PRINT_PERIOD = 1;
        GLOBAL_FORCES();
        Snapshot s;
        for (int i = 1; i <= G.N_PARTICLES; ++i)
            for (const auto* a : {&G.FORCE_X, &G.FORCE_Y, &G.FORCE_Z}) s.f.push_back((*a)[static_cast<size_t>(i)]);
        for (size_t c = 0; c < 6; ++c) s.stress[c] = G.STRESS_SUM[c][0];
        return s;
    }

    // The particles renumbered at random (types go with their particles).
    static void shuffleNumbers(unsigned seed) {
        std::vector<std::array<double, 3>> r;
        std::vector<int> t;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            r.push_back({POS_X(i), POS_Y(i), POS_Z(i)});
            t.push_back(G.PARTICLE_TYPE[static_cast<size_t>(i)]);
        }
        std::vector<size_t> order(r.size());
        for (size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::shuffle(order.begin(), order.end(), std::mt19937(seed));
        std::vector<std::array<double, 3>> rs;
        std::vector<int> ts;
        for (size_t k : order) rs.push_back(r[k]), ts.push_back(t[k]);
        place(rs, ts);
    }

    // The ways of the cell build: rows gathered in one sweep into buffers
    // (small systems), found in the order of the particle numbers straight
    // into place (large systems in one part numbered along the cells), or
    // counted and then filled (large systems otherwise: the particles
    // are numbered at random here). set() chooses one for the particles
    // placed next; shown() tells whether the last build took it (by the
    // row buffers it kept: one per block, one spare row, none).
    enum class Build { ONE_SWEEP, IN_PLACE, COUNT_AND_FILL };
    static const char* nameOf(Build b) {
        return b == Build::ONE_SWEEP ? "one sweep" : b == Build::IN_PLACE ? "in place" : "count and fill";
    }
    static void set(Build b) {
        G.THREADS = 1;
        if (b != Build::ONE_SWEEP) G.CELL_GRID.oneSweepLimit = 0;
    }
    static bool shown(Build b) {
        const size_t kept = G.CELL_GRID.blockRows.size();
        return b == Build::ONE_SWEEP ? kept > 1 : b == Build::IN_PLACE ? kept == 1 : kept == 0;
    }

    static void listsOn(double rlist = 1.1, int room = 200) {
        G.LIST_ON = true;
        G.RLIST = rlist;
        G.LIST_ROOM_PER_PARTICLE = room;
        G.RCUT_MAX = 8.5125;
        PREPARE_NEIGHBOUR_LIST();
    }

    // Jittered argon in `cell` with its list built and the forces of one
    // evaluation made on four threads (the list cut into four parts).
    void argonOnFourParts(const CrystalCell& cell) {
        argon();
        G.THREADS = 4;
        G.LOOP_START_COST = 1e-6;
        fill(cell, 0.1);
        listsOn(1.12, 60);
        GLOBAL_FORCES();
    }

    // The work of list rows first..last as the parts are cut by: their
    // entries, and a row's own work of ten entries.
    static double rowWork(int first, int last) {
        return static_cast<double>(G.LIST_START[static_cast<size_t>(last) + 1] - G.LIST_START[static_cast<size_t>(first)]) +
               10.0 * (last - first + 1);
    }
};

}  // namespace

// Above 5000 particles the list is built on the cell grid; its forces and
// stresses agree with the all-pairs reference to the last bits, also when
// the list room runs out and the list grows during the build, whichever way
// the build takes.
TEST_F(ListTest, CellMethodForcesMatchAllPairs) {
    for (const Build build : {Build::ONE_SWEEP, Build::IN_PLACE, Build::COUNT_AND_FILL}) {
        SCOPED_TRACE(nameOf(build));
        SET_DEFAULTS();
        setUnits(1, 1, 1);
        console_.str("");
        argon(2);
        setCell(10, 10, 15, {5.26, 0, 0}, {0, 5.26, 0}, {0, 0, 5.26});
        crystal(10, 10, 15, 0.4, 2);
        if (build == Build::COUNT_AND_FILL) shuffleNumbers(13);
        ASSERT_EQ(G.N_PARTICLES, 6000);
        const Snapshot reference = forces();
        set(build);
        listsOn(1.1, 20);
        const Snapshot listed = forces();
        EXPECT_TRUE(shown(build));
        EXPECT_NE(consoleText().find("List is updating by CELL method. count="), std::string::npos);
        EXPECT_NE(consoleText().find("Reallocate LIST. New max_list"), std::string::npos);
        EXPECT_GT(G.LINK_COUNT, 0);
        ASSERT_EQ(listed.f.size(), reference.f.size());
        double worst = 0.0;
        for (size_t k = 0; k < reference.f.size(); ++k) worst = std::max(worst, std::fabs(listed.f[k] - reference.f[k]));
        EXPECT_LT(worst, 1e-10);
        for (size_t c = 0; c < 6; ++c)
            EXPECT_NEAR(listed.stress[c], reference.stress[c], 1e-10 * std::fabs(reference.stress[c]) + 1e-12);
        EXPECT_EQ(listedPairs(), pairsWithin(1.1 * 8.5125));
    }
    G.THREADS = 0;
}

// Particles numbered in no spatial order, a box periodic along two axes and
// open along the third: the cell build still gives ascending rows, and the
// Lennard-Jones forces and energy over the list (taken eight pairs at a time
// on a step without stresses) equal the all-pairs sums to their rounding,
// and the forces of a step that sums the stresses equal them bit for bit.
TEST_F(ListTest, ShuffledCrystalForcesMatchAllPairs) {
    argon();
    setCell(10, 10, 0, {5.26, 0, 0}, {0, 5.26, 0}, {0, 0, 5.26});
    crystal(10, 10, 16, 0.6);
    std::vector<std::array<double, 3>> r;
    for (int i = 1; i <= G.N_PARTICLES; ++i) r.push_back({POS_X(i), POS_Y(i), POS_Z(i)});
    std::shuffle(r.begin(), r.end(), std::mt19937(11));
    place(r, {});
    ASSERT_EQ(G.N_PARTICLES, 6400);
    auto evaluate = [](bool stress) {
        G.STRESS_ON = stress;
        G.ISTEP = 1;
        G.PRINT_PERIOD = 1;
        GLOBAL_FORCES();
        std::vector<double> f;
        for (int i = 1; i <= G.N_PARTICLES; ++i)
            for (const auto* a : {&G.FORCE_X, &G.FORCE_Y, &G.FORCE_Z}) f.push_back((*a)[static_cast<size_t>(i)]);
        return std::make_pair(f, G.LINK_COUNT);
    };
    const auto reference = evaluate(false);
    const double referenceEnergy = EPOT();
    listsOn(1.12, 20);
    const auto blocks = evaluate(false);
    EXPECT_NEAR(EPOT(), referenceEnergy, 1e-13 * std::fabs(referenceEnergy));
    EXPECT_EQ(listedPairs(), pairsWithin(1.12 * 8.5125));
    const auto pairs = evaluate(true);
    size_t differing = 0;
    double worst = 0.0;
    for (size_t k = 0; k < reference.first.size(); ++k) {
        differing += blocks.first[k] != pairs.first[k];
        worst = std::max(worst, std::fabs(blocks.first[k] - reference.first[k]));
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_LT(worst, 1e-11);
    EXPECT_EQ(blocks.second, pairs.second);
    EXPECT_GT(blocks.second, 6400 * 6);
}

// Two pairs of particles at one place, in different parts of the list
// loops: on any number of threads the engine names the pair the half rows
// reach first, as one thread does.
TEST_F(ListTest, CoincidentParticlesOnAnyNumberOfThreads) {
    argon();
    setCell(10, 10, 16, {5.26, 0, 0}, {0, 5.26, 0}, {0, 0, 5.26});
    crystal(10, 10, 16, 0.3);
    std::vector<std::array<double, 3>> r;
    for (int i = 1; i <= G.N_PARTICLES; ++i) r.push_back({POS_X(i), POS_Y(i), POS_Z(i)});
    std::shuffle(r.begin(), r.end(), std::mt19937(5));
    r[5100 - 1] = r[4000 - 1];  // particles 4000 and 5100
    r[6000 - 1] = r[300 - 1];   // particles 300 and 6000, reached first
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        G.THREADS = threads;
        G.LOOP_START_COST = 1e-6;
        place(r, {});
        listsOn(1.12, 40);
        EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }), " Error in forces: particles 300 and 6000 are at the same position");
        EXPECT_EQ(G.LIST_PARTS.size(), threads == 1 ? 2u : 5u);
    }
}

// The threads' parts of the list hold nearly equal work once the rows are
// made, by either build: in a crystal numbered along its cells the first
// particles' half rows also hold the pairs across the periodic boundary, so
// equal counts of particles would give the first part far more.
TEST_F(ListTest, ThePartsOfTheListHoldNearlyEqualWork) {
    const std::vector<CrystalCell> cells = {
        {"cell grid", {10, 10, 10}, {5.26, 0, 0}, {0, 5.26, 0}, {0, 0, 5.26}, {10, 10, 10}},
        {"all pairs (thin slab)", {10, 10, 4}, {5.26, 0, 0}, {0, 5.26, 0}, {0, 0, 5.26}, {10, 10, 4}},
    };
    for (const CrystalCell& k : cells) {
        SCOPED_TRACE(k.name);
        argonOnFourParts(k);
        const std::vector<int>& parts = G.LIST_PARTS;
        ASSERT_EQ(parts.size(), 5u);
        double longestRow = 0.0;
        for (int i = 1; i <= G.N_PARTICLES; ++i) longestRow = std::max(longestRow, rowWork(i, i));
        const double share = rowWork(1, G.N_PARTICLES) / 4;
        for (size_t t = 0; t + 1 < parts.size(); ++t)
            EXPECT_NEAR(rowWork(parts[t], parts[t + 1] - 1), share, longestRow) << "part " << t;
    }
}

// The next cut of the list weighs each part's rows by what the loops took
// for each entry of work of that part: a part twice as slow as the others
// for its work is given as much less as equal times need. Times of another
// cut, or with a part the loops never ran, leave the cut by the entries.
TEST_F(ListTest, TheNextCutFollowsWhatThePartsTook) {
    struct Case {
        const char* name;
        std::vector<double> slowness;  // seconds per entry of work, each part
        bool sameCut;
        double firstShare;  // the first part's work against a quarter of all
    };
    const Case cases[] = {
        {"the first part twice as slow", {2, 1, 1, 1}, true, 1.0 / 1.6},
        {"the last part twice as slow", {1, 1, 1, 2}, true, 1.0 / 0.8},
        {"equal speeds", {1, 1, 1, 1}, true, 1.0},
        {"times of another cut", {2, 1, 1, 1}, false, 1.0},
        {"a part never timed", {2, 0, 1, 1}, true, 1.0},
    };
    const CrystalCell cell{"cell grid", {10, 10, 10}, {5.26, 0, 0}, {0, 5.26, 0}, {0, 0, 5.26}, {10, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        argonOnFourParts(cell);
        const std::vector<int> parts = G.LIST_PARTS;
        ASSERT_EQ(parts.size(), 5u);
        double longestRow = 0.0;
        for (int i = 1; i <= G.N_PARTICLES; ++i) longestRow = std::max(longestRow, rowWork(i, i));
        ListPartTimes& times = LIST_PART_TIMES();
        times.parts = c.sameCut ? parts : std::vector<int>{1, 2, 3, 4, G.N_PARTICLES + 1};
        for (size_t t = 0; t < 4; ++t) times.seconds[t] = c.slowness[t] * rowWork(parts[t], parts[t + 1] - 1) * 1e-9;
        CELL_UPDATE_LIST();
        ASSERT_EQ(G.LIST_PARTS.size(), 5u);
        EXPECT_NEAR(rowWork(G.LIST_PARTS[0], G.LIST_PARTS[1] - 1), c.firstShare * rowWork(1, G.N_PARTICLES) / 4, 2 * longestRow);
    }
}

// The cell grid holds every pair within the list radius, whatever the cell:
// periodic, skewed (gridded by its widths across), open along some or all
// directions, or too thin for three cells (then all pairs are tested,
// straight or skewed); in one sweep (small systems), straight into place or
// with a counting sweep first (large ones).
TEST_F(ListTest, CellGridFindsEveryPairInAnyCell) {
    struct Case {
        CrystalCell cell;
        bool fallback;
    };
    const std::vector<Case> cases = {
        {{"cubic periodic", {6, 6, 6}, {5.3, 0, 0}, {0, 5.3, 0}, {0, 0, 5.3}, {6, 6, 6}}, false},
        {{"skewed periodic", {8, 8, 8}, {5.3, 0, 0}, {2.4, 4.7, 0}, {1.5, 1.2, 5.0}, {8, 8, 8}}, false},
        {{"slab open along c", {6, 6, 0}, {5.3, 0, 0}, {0, 5.3, 0}, {0, 0, 5.3}, {6, 6, 2}}, false},
        {{"open cluster", {0, 0, 0}, {5.3, 0, 0}, {0, 5.3, 0}, {0, 0, 5.3}, {5, 4, 3}}, false},
        {{"thin periodic slab", {6, 6, 4}, {5.3, 0, 0}, {0, 5.3, 0}, {0, 0, 5.3}, {6, 6, 4}}, true},
        {{"thin skewed slab", {8, 8, 4}, {5.3, 0, 0}, {2.4, 4.7, 0}, {1.5, 1.2, 5.0}, {8, 8, 4}}, true},
    };
    argon();
    for (const Case& k : cases)
        for (const Build build : {Build::ONE_SWEEP, Build::IN_PLACE, Build::COUNT_AND_FILL}) {
            SCOPED_TRACE(std::string(k.cell.name) + ", " + nameOf(build));
            SET_DEFAULTS();
            setUnits(1, 1, 1);
            argon();
            fill(k.cell, 0.5);
            if (build == Build::COUNT_AND_FILL) shuffleNumbers(17);
            set(build);
            console_.str("");
            listsOn(1.12);
            G.RCUT_MAX = 8.5125;
            CELL_UPDATE_LIST();
            EXPECT_EQ(listedPairs(), pairsWithin(1.12 * 8.5125));
            EXPECT_EQ(consoleText().find("all pairs are tested") != std::string::npos, k.fallback);
            EXPECT_NE(consoleText().find("cell_update_list : Nx="), std::string::npos);
            if (!k.fallback) {
                EXPECT_TRUE(shown(build));
            }
        }
    G.THREADS = 0;
}

// A periodic cube of 8 list radii is cut into 8 cells along each edge.
TEST_F(ListTest, CellCountsOfACube) {
    argon();
    const double rl = 1.1 * 8.5125;
    setCell(8 * rl, 8 * rl, 8 * rl);
    place({{1, 1, 1}, {2, 2, 2}}, {});
    listsOn(1.1);
    CELL_UPDATE_LIST();
    EXPECT_NE(consoleText().find(" cell_update_list : Nx=           8 Ny=           8 Nz=           8"), std::string::npos)
        << consoleText();
}

// A huge periodic box holds few cells, not one per list radius: the count
// of a billion-Ångström box's grid is taken in 64 bits and held down, and
// the list still holds every pair.
TEST_F(ListTest, AHugeBoxGetsAGridOfFewCells) {
    argon();
    setCell(1e9, 1e9, 1e9);
    std::vector<std::array<double, 3>> r;
    for (int i = 0; i < 64; ++i) r.push_back({4.0 * (i % 4), 4.0 * ((i / 4) % 4), 4.0 * (i / 16)});
    place(r, {});
    listsOn(1.1);
    CELL_UPDATE_LIST();
    const auto& count = G.CELL_GRID.count;
    EXPECT_LE(static_cast<long long>(count[0]) * count[1] * count[2], 125);
    EXPECT_EQ(listedPairs(), pairsWithin(1.1 * 8.5125));
    EXPECT_GT(listedPairs().size(), 64u * 6);
}

// The list is built on cells wherever the box allows three list radii
// across every periodic direction, whatever the number of particles; in a
// narrower box by testing all pairs.
TEST_F(ListTest, BuildMethodFollowsTheBox) {
    argon();
    const double rl = 1.1 * 8.5125;
    for (const double width : {0.0, 3.0 * rl, 2.9 * rl}) {  // open, just wide enough, too narrow
        setCell(width, width, width);
        std::vector<std::array<double, 3>> r;
        for (int i = 0; i < 64; ++i) r.push_back({4.0 * (i % 4), 4.0 * ((i / 4) % 4), 4.0 * (i / 16)});
        place(r, {});
        console_.str("");
        listsOn();
        GLOBAL_FORCES();
        const bool cells = consoleText().find("List is updating by CELL method.") != std::string::npos;
        EXPECT_EQ(cells, width != 2.9 * rl) << width;
        EXPECT_EQ(consoleText().find("List is updating. count=") != std::string::npos, !cells) << width;
    }
}

// The skin test: with RLIST 1.1 and RCUT_MAX 5 the skin is 0.5. The list
// stays while the two particles that moved farthest (by the length of their
// moves) together moved less than the skin, so no pair inside the cut-off
// can be missing; a single particle may move almost the whole skin. With no
// skin at all the list stays exactly at zero displacement and is rebuilt
// just above it.
TEST_F(ListTest, SkinTestAtItsEdge) {
    place({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {});
    G.LIST_ON = true;
    G.RCUT_MAX = 5.0;
    struct Case {
        double rlist;
        std::array<double, 3> move2, move3;
        bool rebuild;
    };
    for (const Case& c : {Case{1.1, {0, 0, 0.49}, {}, false}, Case{1.1, {0.3, -0.4, 0}, {}, true},
                          Case{1.1, {0.2, 0, 0}, {0, 0.2, 0}, false}, Case{1.1, {0.25, 0, 0}, {0, 0, -0.25}, true},
                          Case{1.1, {0.2, 0.15, 0}, {0, 0, 0.2501}, true}, Case{1.0, {}, {}, false},
                          Case{1.0, {0, 0, 1e-12}, {}, true}, Case{1.0, {0, 0, -1e-12}, {}, true}}) {
        G.RLIST = c.rlist;
        for (int i = 1; i <= 3; ++i) G.LIST_DISP_X[i] = G.LIST_DISP_Y[i] = G.LIST_DISP_Z[i] = 0.0;
        G.LIST_DISP_X[2] = c.move2[0], G.LIST_DISP_Y[2] = c.move2[1], G.LIST_DISP_Z[2] = c.move2[2];
        G.LIST_DISP_X[3] = c.move3[0], G.LIST_DISP_Y[3] = c.move3[1], G.LIST_DISP_Z[3] = c.move3[2];
        CHECK_FOR_UPDATE();
        EXPECT_EQ(G.LIST_REBUILD, c.rebuild) << c.rlist << " " << c.move2[2] << " " << c.move3[2];
    }
    G.N_PARTICLES = 0;
    CHECK_FOR_UPDATE();
    EXPECT_TRUE(G.LIST_REBUILD);
}

// Once the two largest moves together pass the skin, the pair list is still
// kept while no pair inside the cut-off can be missing from it: pairs of
// particles that moved alike, or that are far apart now. Two particles that
// close in on each other from outside the list radius make it be rebuilt,
// and their pair is then found.
TEST_F(ListTest, PairListKeptWhileNoPairCanBeMissing) {
    argon();
    setCell(0, 0, 0);
    struct Case {
        const char* what;
        std::array<double, 3> move1, move2;
        bool rebuild;
    };
    // Particles 1 and 2 start 9.4 apart (list radius 9.36375, cut-off
    // 8.5125), particle 3 far from both; each move passes half the skin.
    for (const Case& c : {Case{"alike", {0.5, 0.1, 0}, {0.5, 0.1, 0}, false},
                          Case{"apart", {-0.5, 0, 0}, {0.5, 0, 0}, false},
                          Case{"sideways", {0, 0.5, 0}, {0, -0.5, 0}, false},
                          Case{"closing", {0.5, 0, 0}, {-0.5, 0, 0}, true}}) {
        place({{0, 0, 0}, {9.4, 0, 0}, {40, 40, 40}}, {});
        listsOn();
        const int built = G.LIST_BUILD_COUNT;
        forces();
        EXPECT_EQ(G.LIST_BUILD_COUNT, built + 1) << c.what;
        for (int i : {1, 2}) {
            const auto& m = i == 1 ? c.move1 : c.move2;
            POS_X(i) += m[0], POS_Y(i) += m[1], POS_Z(i) += m[2];
            LIST_DISPLACE(i, m[0], m[1], m[2]);
        }
        const Snapshot s = forces();
        EXPECT_EQ(G.LIST_BUILD_COUNT, built + (c.rebuild ? 2 : 1)) << c.what;
        double dx = POS_X(2) - POS_X(1), dy = POS_Y(2) - POS_Y(1), dz = POS_Z(2) - POS_Z(1);
        const bool inside = dx * dx + dy * dy + dz * dz < 8.5125 * 8.5125;
        EXPECT_EQ(inside, c.rebuild) << c.what;
        EXPECT_EQ(s.f[0] != 0.0, inside) << c.what;
    }
}

// In a periodic box too narrow for the cell grid the pair list is rebuilt
// as soon as the skin test fails, even where no pair can be missing (every
// particle moved alike): the look for missing pairs would cost more there
// than the build over all pairs. A box wide enough for cells keeps it.
TEST_F(ListTest, NarrowBoxRebuildsOnceTheSkinTestFails) {
    argon();
    const double rl = 1.1 * 8.5125, skin = rl - 8.5125;
    for (const double width : {3.0 * rl, 2.9 * rl}) {
        setCell(width, width, width);
        std::vector<std::array<double, 3>> r;
        for (int i = 0; i < 64; ++i) r.push_back({4.0 * (i % 4), 4.0 * ((i / 4) % 4), 4.0 * (i / 16)});
        place(r, {});
        listsOn();
        forces();
        const int built = G.LIST_BUILD_COUNT;
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            POS_X(i) += 0.6 * skin;
            LIST_DISPLACE(i, 0.6 * skin, 0.0, 0.0);
        }
        forces();
        EXPECT_EQ(G.LIST_BUILD_COUNT, built + (width < 3.0 * rl ? 1 : 0)) << width;
    }
}

// Once the skin test has failed, the list is kept exactly while no pair
// inside the cut-off is missing from it, however many particles moved more
// than the skin less the largest move: in a periodic, a skewed, a partly
// open and a thin cell (one too thin for the cells of the look), with half
// rows (the pair kinds) and full rows (the many-body kinds), and with a pair
// closing in across the box edge. What is missing is found by brute force
// over minimum images. A list marked invalid is always rebuilt.
TEST_F(ListTest, ListKeptExactlyWhileNoPairInsideTheCutOffIsMissing) {
    const std::vector<CrystalCell> cases = {
        {"cubic periodic", {6, 6, 6}, {5.3, 0, 0}, {0, 5.3, 0}, {0, 0, 5.3}, {6, 6, 6}},
        {"skewed periodic", {8, 8, 8}, {5.3, 0, 0}, {2.4, 4.7, 0}, {1.5, 1.2, 5.0}, {8, 8, 8}},
        {"slab open along c", {6, 6, 0}, {5.3, 0, 0}, {0, 5.3, 0}, {0, 0, 5.3}, {6, 6, 3}},
        {"thin periodic slab", {6, 6, 4}, {5.3, 0, 0}, {0, 5.3, 0}, {0, 0, 5.3}, {6, 6, 4}},
    };
    const double rc = 8.5125, rl = 1.12 * rc, skin = rl - rc;
    for (const CrystalCell& k : cases)
        for (const bool full : {false, true}) {
            int kept = 0, rebuilt = 0;
            for (unsigned seed = 1; seed <= 5; ++seed) {
                SCOPED_TRACE(std::string(k.name) + (full ? ", full rows" : ", half rows") + ", seed " +
                             std::to_string(seed));
                SET_DEFAULTS();
                setUnits(1, 1, 1);
                argon();
                fill(k, 0.5, seed);
                listsOn(1.12);
                if (full) BUILDFULLLIST(false, rc, ScaledFrame(1.0));
                else CELL_UPDATE_LIST();
                const int n = G.N_PARTICLES;
                std::set<std::pair<int, int>> listed;
                for (int i = 1; i <= n; ++i)
                    for (int e = G.LIST_START[static_cast<size_t>(i)]; e < G.LIST_START[static_cast<size_t>(i) + 1]; ++e) {
                        const int j = G.NEIGHBOUR_LIST[static_cast<size_t>(e)];
                        listed.insert({std::min(i, j), std::max(i, j)});
                    }
                // A hundred particles move more than half the skin, the
                // others less (many of them more than the skin less the
                // largest move). On seeds 1, 2 and 5 all move alike: along
                // one direction, by up to 0.7 skins, and up to 0.05 skins
                // their own way, so no two come closer by the skin; on seeds
                // 3 and 4 each its own way, the hundred by 0.5 to 0.95
                // skins, the others by up to a third of a skin. On seeds 4
                // and 5 a pair just beyond the list radius across the box
                // edge (anywhere in an open cell) closes in to inside the
                // cut-off.
                std::mt19937 rng(seed);
                std::normal_distribution<double> gauss;
                std::uniform_real_distribution<double> u(0.0, 1.0);
                const auto direction = [&](double length) {
                    std::array<double, 3> d{gauss(rng), gauss(rng), gauss(rng)};
                    const double norm = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                    for (double& x : d) x *= length / norm;
                    return d;
                };
                const bool alike = seed != 3 && seed != 4;
                const std::array<double, 3> common = direction(1.0);
                std::vector<std::array<double, 3>> move(static_cast<size_t>(n) + 1);
                std::vector<int> order(static_cast<size_t>(n));
                for (int i = 1; i <= n; ++i) order[static_cast<size_t>(i) - 1] = i;
                std::shuffle(order.begin(), order.end(), rng);
                for (int r = 0; r < n; ++r) {
                    std::array<double, 3> d;
                    if (!alike) d = direction(skin * (r < 100 ? 0.5 + 0.45 * u(rng) : u(rng) / 3.0));
                    else {
                        const double along = skin * (r < 100 ? 0.57 + 0.13 * u(rng) : 0.45 * u(rng));
                        d = direction(0.05 * skin * u(rng));
                        for (size_t c = 0; c < 3; ++c) d[c] += along * common[c];
                    }
                    move[static_cast<size_t>(order[static_cast<size_t>(r)])] = d;
                }
                if (seed >= 4) {
                    bool closed = false;
                    for (int i = 1; i <= n && !closed; ++i)
                        for (int j = i + 1; j <= n && !closed; ++j) {
                            const double raw[3] = {POS_X(j) - POS_X(i), POS_Y(j) - POS_Y(i), POS_Z(j) - POS_Z(i)};
                            double dx = raw[0], dy = raw[1], dz = raw[2];
                            if (G.ANY_PERIODIC) NEAREST_IMAGE(dx, dy, dz);
                            const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
                            const bool across = dx != raw[0] || dy != raw[1] || dz != raw[2];
                            if (!(r > rl && r < rl + 0.5) || (G.ANY_PERIODIC && !across)) continue;
                            const double each = (r - rc + 0.2) / 2.0;
                            move[static_cast<size_t>(i)] = {dx / r * each, dy / r * each, dz / r * each};
                            move[static_cast<size_t>(j)] = {-dx / r * each, -dy / r * each, -dz / r * each};
                            closed = true;
                        }
                    ASSERT_TRUE(closed);
                }
                for (int i = 1; i <= n; ++i) {
                    const auto& m = move[static_cast<size_t>(i)];
                    POS_X(i) += m[0], POS_Y(i) += m[1], POS_Z(i) += m[2];
                    LIST_DISPLACE(i, m[0], m[1], m[2]);
                }
                bool missing = false;
                for (const auto& pair : pairsWithin(rc)) missing = missing || listed.count(pair) == 0;
                if (seed != 3) {
                    EXPECT_EQ(missing, seed >= 4);
                }
                CHECK_LIST_FOR_UPDATE(rc, true);
                EXPECT_EQ(G.LIST_REBUILD, missing);
                (G.LIST_REBUILD ? rebuilt : kept) += 1;
                // Invalidated (all moves alike and huge), it is rebuilt.
                INVALIDATE_NEIGHBOUR_LIST();
                CHECK_LIST_FOR_UPDATE(rc, true);
                EXPECT_TRUE(G.LIST_REBUILD);
            }
            EXPECT_GE(kept, 2) << k.name;
            EXPECT_GE(rebuilt, 2) << k.name;
        }
}

// A move that is not a number fails the skin test wherever it comes among
// the particles, even ahead of finite moves that would pass.
TEST_F(ListTest, SkinTestFailsOnAMoveThatIsNotANumber) {
    place({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {});
    G.LIST_ON = true;
    G.RCUT_MAX = 5.0;
    G.RLIST = 1.1;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int at = 1; at <= 3; ++at) {
        for (int i = 1; i <= 3; ++i) G.LIST_DISP_X[i] = G.LIST_DISP_Y[i] = G.LIST_DISP_Z[i] = 0.0;
        G.LIST_DISP_X[1] = 0.05, G.LIST_DISP_X[2] = 0.1, G.LIST_DISP_X[3] = 0.2;
        G.LIST_DISP_Y[at] = nan;
        CHECK_FOR_UPDATE();
        EXPECT_TRUE(G.LIST_REBUILD) << at;
    }
}

// The largest moves an integrator hands over serve the next skin test only.
TEST_F(ListTest, SkinTestTakesTheHandedMovesOnce) {
    place({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {});
    G.LIST_ON = true;
    G.RCUT_MAX = 5.0;
    G.RLIST = 1.1;
    for (int i = 1; i <= 3; ++i) G.LIST_DISP_X[i] = G.LIST_DISP_Y[i] = G.LIST_DISP_Z[i] = 0.0;
    LargestMoves moves;
    moves.take(0.3), moves.take(0.25);
    KNOW_LIST_MOVES(moves);
    CHECK_FOR_UPDATE();
    EXPECT_TRUE(G.LIST_REBUILD);
    CHECK_FOR_UPDATE();
    EXPECT_FALSE(G.LIST_REBUILD);
}

// The all-pairs build stops when the list fills its room exactly: a ring of
// n particles has n neighbour pairs, one more than a room of n entries holds.
// (A ring of three is too narrow for cells.)
TEST_F(ListTest, ListTooSmallWhenTheRoomIsFull) {
    argon();
    const int n = 3;
    std::vector<std::array<double, 3>> r;
    for (int i = 0; i < n; ++i) r.push_back({5.0 * i, 0, 0});
    setCell(0, 0, 0);
    place(r, {});
    listsOn(0.7, 1);  // list radius 5.96: nearest neighbours only
    GLOBAL_FORCES();  // an open chain: n - 1 pairs fit
    EXPECT_EQ(G.LIST_START[n + 1] - 1, n - 1);
    setCell(5.0 * n / 10.0, 0, 0, {10, 0, 0});
    place(r, {});
    listsOn(0.7, 1);
    EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }), " List too small");
}

// The list energy counts a pair only inside its cut-off, the all-pairs energy
// also at it; the link count is that of the pairs inside.
TEST_F(ListTest, EnergyOverTheListAndPairsAtTheCutOff) {
    argon();
    setCell(0, 0, 0);
    place({{0, 0, 0}, {8.5125, 0, 0}, {4.25, 3.0, 0}}, {});
    const double allPairs = EPOT() * 3;
    listsOn();
    GLOBAL_FORCES();
    EXPECT_EQ(G.LINK_COUNT, 2);  // 1-3 and 2-3; 1-2 sits at the cut-off
    const double listed = EPOT() * 3;
    const double atCutOff = PAIR_ENERGY(8.5125 * 8.5125, 1);
    EXPECT_NEAR(allPairs - listed, atCutOff, 1e-15);
    EXPECT_NE(atCutOff, 0.0);
}

// Lists carry no plain Coulomb sum: asking for both is refused, not ignored.
TEST_F(ListTest, DirectCoulombWithListIsRefused) {
    argon();
    setCell(0, 0, 0);
    place({{0, 0, 0}, {4, 0, 0}}, {});
    listsOn();
    G.DIRECT_COULOMB = true;
    EXPECT_EQ(fatalMessage([] { GLOBAL_FORCES(); }),
              " Direct Coulomb sum with neighbour list not implemented: remove rlist or direct_columb");
}

namespace {

std::string crystalScript(const std::string& extra) {
    std::ostringstream s;
    s << "rx 1\namx 1\nux 1\na=5.26\n"
      << "group 4\n1 0 0 0\n1 a/2 a/2 0\n1 a/2 0 a/2\n1 0 a/2 a/2\n"
      << "gen 9 9 9\na 0 0\n0 a 0\n0 0 a\nbox 10 10 10\n"
      << "mass 39.948\npoten 1 1 lj\nlj_sigma 3.405 1 1\nu 0.0104 1 1\nlj_n 12 1 1\nlj_m 6 1 1\n"
      << "rc 2.5*3.405 1 1\n"
      << extra << "temp 30\ndtime 0.5\nprint 10\nsave 1000\nrun 100\nfinish\n";
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

// A 4000-atom crystal run 100 steps with and without "rlist": every energy
// and temperature of PARAM.RES agrees to its last digit, the velocity of the
// centre of mass (rounding noise about zero) to 1e-15 km/s, the positions to
// 1e-9 A, and the list is rebuilt only a few times at this low temperature.
TEST(ListRun, CrystalRunsAlikeWithAndWithoutLists) {
    testsupport::TempDir plain, listed;
    testsupport::writeFile(plain.file("lat.txt"), crystalScript(""));
    testsupport::writeFile(listed.file("lat.txt"), crystalScript("rlist 1.1\n"));
    const auto a = testsupport::runIn(plain.path(), ZURO_BINARY, 600);
    const auto b = testsupport::runIn(listed.path(), ZURO_BINARY, 600);
    ASSERT_EQ(a.status, 0) << a.output.substr(a.output.size() > 2000 ? a.output.size() - 2000 : 0);
    ASSERT_EQ(b.status, 0) << b.output.substr(b.output.size() > 2000 ? b.output.size() - 2000 : 0);

    const auto rowsA = lines(testsupport::readFile(plain.file("PARAM.RES")));
    const auto rowsB = lines(testsupport::readFile(listed.file("PARAM.RES")));
    ASSERT_EQ(rowsA.size(), rowsB.size());
    ASSERT_GT(rowsA.size(), 5u);
    for (size_t k = 1; k < rowsA.size(); ++k) {
        // Time and the seven energy and temperature fields, the three of the
        // velocity; the pair count that follows is counted by the list
        // forces only.
        const size_t width = 12 + 10 * 15;
        EXPECT_EQ(rowsA[k].substr(0, 12 + 7 * 15), rowsB[k].substr(0, 12 + 7 * 15)) << "row " << k;
        for (size_t v = 7; v < 10; ++v)
            EXPECT_NEAR(std::stod(rowsA[k].substr(12 + 15 * v, 15)), std::stod(rowsB[k].substr(12 + 15 * v, 15)), 1e-15)
                << "row " << k;
        EXPECT_EQ(std::stol(rowsA[k].substr(width, 15)), 0);
        EXPECT_GT(std::stol(rowsB[k].substr(width, 15)), 4000 * 6);
    }

    const auto xyzA = lines(testsupport::readFile(plain.file("zuro.xyz")));
    const auto xyzB = lines(testsupport::readFile(listed.file("zuro.xyz")));
    ASSERT_EQ(xyzA.size(), 4002u);
    ASSERT_EQ(xyzB.size(), xyzA.size());
    double worst = 0.0;
    for (size_t k = 2; k < xyzA.size(); ++k) {
        std::istringstream la(xyzA[k]), lb(xyzB[k]);
        for (int d = 0; d < 3; ++d) {
            double u = 0, v = 0;
            la >> u;
            lb >> v;
            worst = std::max(worst, std::fabs(u - v));
        }
    }
    EXPECT_LT(worst, 1e-9);

    int builds = 0;
    for (const auto& l : lines(b.output))
        if (l.find("List is updating") != std::string::npos && l.find("count=") != std::string::npos) ++builds;
    EXPECT_GE(builds, 1);
    EXPECT_LE(builds, 8);
}

// "ewald" together with "rlist" is refused at the run set-up.
TEST(ListRun, EwaldWithListIsRefused) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("lat.txt"),
                           crystalScript("rlist 1.1\newald 5 0 3\n"));
    const auto r = testsupport::runIn(dir.path(), ZURO_BINARY, 120);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(engineprocess::withoutPlace(testsupport::readFile(dir.file("error.txt"))),
              " Neighbour list for Ewald sum not implemented: remove rlist or ewald\n");
}

// Rows of every length up to past the register sorts (8, 16, 32, 48, 64
// numbers and one either side) come out ascending, whatever their order, at
// the kernel level of the process (the test runs once per level,
// tests/CMakeLists.txt).
TEST(ListRows, SortedAtEveryLength) {
    SCOPED_TRACE(KERNEL_LEVEL_NAME(KERNEL_LEVEL()));
    std::mt19937 rng(19);
    for (int n = 1; n <= 80; ++n) {
        SCOPED_TRACE(n);
        std::vector<int> a(static_cast<size_t>(n) + 2);
        for (int k = 1; k <= n; ++k) a[static_cast<size_t>(k)] = static_cast<int>(rng() % 100000) * 97 + k;
        std::vector<int> expected(a.begin() + 1, a.end() - 1);
        std::sort(expected.begin(), expected.end());
        a.front() = a.back() = -7;
        std::shuffle(a.begin() + 1, a.end() - 1, rng);
        SORT_ASCENDING(a.data(), 1, n);
        EXPECT_EQ(std::vector<int>(a.begin() + 1, a.end() - 1), expected);
        EXPECT_EQ(a.front(), -7);
        EXPECT_EQ(a.back(), -7);
    }
}

// A block of a row holds the row's partners (the row's own particle past
// its end) and the separations the one-pair code computes, for blocks cut
// anywhere in rows of every length, particle 1 among the partners.
TEST(ListRows, LaneBlocksHoldThePartnersAndTheirSeparations) {
    using namespace zuro::ZURO_KERNELS;  // the copy built for this test's instruction set
    constexpr int n = 40;
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-20.0, 20.0);
    std::vector<double> pos(3 * (n + 1), std::numeric_limits<double>::quiet_NaN());
    for (size_t k = 3; k < pos.size(); ++k) pos[k] = u(rng);
    const MinimumImage open{};
    const LaneImage image(open);
    for (int count = 1; count <= 2 * LANES + 1; ++count) {
        const int i = 1 + count % n;
        std::vector<int> row(static_cast<size_t>(count));  // exactly the row: nothing past it may be read
        for (int k = 0; k < count; ++k) row[static_cast<size_t>(k)] = k == 0 ? 1 : 1 + static_cast<int>(rng() % n);
        const LanesD xi = splat(pos[3 * i]), yi = splat(pos[3 * i + 1]), zi = splat(pos[3 * i + 2]);
        for (int k0 = 0; k0 < count; k0 += LANES) {
            SCOPED_TRACE(testing::Message() << "count " << count << " from " << k0);
            const LaneBlock b = LaneBlock::make<true>(pos.data(), image, i, xi, yi, zi, row.data(), k0, count);
            ASSERT_EQ(b.size, std::min(LANES, count - k0));
            for (int l = 0; l < LANES; ++l) {
                const int j = l < b.size ? row[static_cast<size_t>(k0 + l)] : i;
                EXPECT_EQ(b.js[l], j);
                EXPECT_EQ(b.active[l] != 0, l < b.size);
                double dx, dy, dz;
                separation<true>(open, pos.data(), i, j, dx, dy, dz);
                EXPECT_EQ(b.dx[l], dx);
                EXPECT_EQ(b.dy[l], dy);
                EXPECT_EQ(b.dz[l], dz);
                EXPECT_EQ(b.r2[l], dx * dx + dy * dy + dz * dz);
            }
        }
    }
}
