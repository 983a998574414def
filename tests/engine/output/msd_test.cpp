// Mean-square displacement of a volume, unfolded across the periodic box.
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dynamics/run_helpers.h"
#include "engine_fixture.h"
#include "interactions/box_geometry.h"
#include "output/volume_analyses.h"

using namespace zuro;
using runtest::exec;

namespace {

struct Row {
    double time, value;
};

std::vector<Row> msdRows(const std::string& text, bool header = true) {
    std::vector<Row> rows;
    std::istringstream in(text);
    std::string line;
    if (header) {
        std::getline(in, line);
        EXPECT_EQ(line, "   time          MSD");
    }
    while (std::getline(in, line)) {
        EXPECT_EQ(line.size(), 30u) << line;
        rows.push_back({std::stod(line.substr(0, 15)), std::stod(line.substr(15, 15))});
    }
    return rows;
}

class MsdTest : public EngineTest {
protected:
    // Four argon atoms far apart in a periodic box of 40, drifting without
    // forces (mean v^2 0.13); particles 1 and 2 leave the box through a face
    // on the way. Volumes "drift" and "all" hold all four, "nobody" none.
    void driftingGroup() {
        std::filesystem::create_directory(dir_.file("pdb_v"));
        runtest::makeParticles({1, 1, 1, 1}, {{{39.5, 5, 5}, {20, 39.6, 20}, {10, 20, 30}, {30, 25, 10}}});
        runtest::argonPotential();
        exec("box 40 40 40");
        exec("dtime 0.5");
        exec("select all");
        exec("get_particles drift");
        exec("select all");
        exec("select box 0 0 0 40 40 40");
        exec("get_particles all");
        exec("select none");
        exec("get_particles nobody");
        G.VELPER_PENDING = false;
        const double v[4][3] = {{0.2, 0, 0}, {0, 0.4, 0}, {0, 0, -0.4}, {-0.24, 0.32, 0}};
        for (size_t i = 1; i <= 4; ++i) {
            G.VEL_X[i] = v[i - 1][0];
            G.VEL_Y[i] = v[i - 1][1];
            G.VEL_Z[i] = v[i - 1][2];
        }
    }
};

}  // namespace

TEST_F(MsdTest, DriftingGroupGrowsAsTheSquareOfTime) {
    driftingGroup();
    exec("msd drift 2 12 2");
    exec("msd all 2 12 2 1");     // particle 1 alone
    exec("msd nobody 2 12 2 1");  // particle 1 is no member: zeros
    exec("run 11");
    G.VOL_FILES = {};

    const std::vector<Row> rows = msdRows(file("drift4"));
    // The first sample (step 2) only sets up; rows at steps 4, 6, ..., 12.
    ASSERT_EQ(rows.size(), 5u);
    const double meanV2 = (0.04 + 3 * 0.16) / 4.0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const int step = 4 + 2 * static_cast<int>(k);
        EXPECT_DOUBLE_EQ(rows[k].time, (step - 1) * 0.5);
        const double tau = (step - 2) * 0.5;
        EXPECT_NEAR(rows[k].value, meanV2 * tau * tau, 1e-5 * meanV2 * tau * tau) << step;
    }
    const std::vector<Row> one = msdRows(file("all4"));
    ASSERT_EQ(one.size(), 5u);
    EXPECT_NEAR(one.back().value, 0.04 * 25.0, 1e-5);
    for (const Row& row : msdRows(file("nobody4"))) EXPECT_EQ(row.value, 0.0);
    // The window is over.
    EXPECT_EQ(G.MSD_SETTINGS[1].STARTED, 0);
    EXPECT_TRUE(G.MSD_SETTINGS[1].SUM_DISP.empty());
}

TEST_F(MsdTest, WindowFromTheFirstStepMeasuresFromTheStartingConfiguration) {
    // Step 1 is the starting configuration at t = 0: the displacement of
    // every row is v t, whichever integrator moves the particles.
    const double meanV2 = (0.04 + 3 * 0.16) / 4.0;
    for (const char* integrator : {"integrator verlet_velocity", "integrator beeman", "integrator gear",
                                   "integrator verlet", "integrator friction 0"}) {
        SET_DEFAULTS();
        std::filesystem::remove(dir_.file("drift4"));
        driftingGroup();
        exec(integrator);
        exec("msd drift 1 9 2");
        exec("run 9");
        G.VOL_FILES = {};
        const std::vector<Row> rows = msdRows(file("drift4"));
        // Rows at steps 3, 5, 7, 9: t = 1, 2, 3, 4.
        ASSERT_EQ(rows.size(), 4u) << integrator;
        for (size_t k = 0; k < rows.size(); ++k) {
            const double t = 1.0 + static_cast<double>(k);
            EXPECT_DOUBLE_EQ(rows[k].time, t) << integrator;
            EXPECT_NEAR(rows[k].value, meanV2 * t * t, 1e-5 * meanV2 * t * t) << integrator << " " << t;
        }
    }

    // Split over two runs, and a window whose command comes between them
    // (it starts at the configuration the second run starts from, t = 2).
    SET_DEFAULTS();
    std::filesystem::remove(dir_.file("drift4"));
    std::filesystem::remove(dir_.file("all4"));
    driftingGroup();
    exec("integrator beeman");
    exec("msd drift 1 9 2");
    exec("run 4");
    exec("msd all 5 9 2");
    exec("run 5");
    G.VOL_FILES = {};
    // (The file of a window set after the first run gets no header.)
    const std::vector<Row> whole = msdRows(file("drift4")), late = msdRows(file("all4"), false);
    ASSERT_EQ(whole.size(), 4u);
    for (size_t k = 0; k < whole.size(); ++k) {
        const double t = 1.0 + static_cast<double>(k);
        EXPECT_NEAR(whole[k].value, meanV2 * t * t, 1e-5 * meanV2 * t * t) << t;
    }
    ASSERT_EQ(late.size(), 2u);  // steps 7 and 9
    EXPECT_DOUBLE_EQ(late[0].time, 3.0);
    EXPECT_NEAR(late[0].value, meanV2, 1e-5 * meanV2);
    EXPECT_NEAR(late[1].value, meanV2 * 4.0, 1e-5 * meanV2);
}

TEST_F(MsdTest, RowsCountFromTheFirstStepOfTheWindow) {
    runtest::makeParticles({1}, {{{1, 1, 1}}});
    G.BOX_LX = G.BOX_LY = G.BOX_LZ = 10.0;
    SET_PERIODIC_FLAGS();
    CELL_INVERSE();
    G.TIME_UNIT = 1.0;
    G.N_VOLUMES = 1;
    G.VOL_NAME[1] = "p";
    G.VOL_COUNT[1] = 1;
    G.VOL_MEMBERS = {0, 1};
    MsdSettings& m = G.MSD_SETTINGS[1];
    m.FIRST_STEP = 100;
    m.LAST_STEP = 125;
    m.PERIOD = 10;
    std::vector<int> rowSteps;
    for (int step = 95; step <= 130; ++step) {
        G.ISTEP = step;
        G.SIM_TIME = step;
        POS_X(1) += 0.1;
        GET_MSD(1);
        if (step == 100) {
            EXPECT_EQ(m.STARTED, 1);
        }
    }
    G.VOL_FILES = {};
    std::istringstream in(file("p4"));
    std::vector<double> times;
    for (std::string line; std::getline(in, line);) times.push_back(std::stod(line.substr(0, 15)));
    // Every 10 steps from the first, and the last step.
    EXPECT_EQ(times, (std::vector<double>{110, 120, 125}));
    EXPECT_EQ(m.STARTED, 0);
    EXPECT_NEAR(m.CURRENT, 2.5 * 2.5, 1e-12);
}
