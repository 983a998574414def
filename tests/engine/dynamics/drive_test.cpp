// Shock starts, dummy-atom launches and wall motion of the time-step loop.
#include <cmath>
#include <filesystem>
#include <sstream>

#include "dynamics/drive.h"
#include "engine_fixture.h"
#include "run_helpers.h"

using namespace zuro;
using runtest::exec;

namespace {

class DriveTest : public EngineTest {
protected:
    void particles(int n) {
        std::vector<int> types(static_cast<size_t>(n), 1);
        std::vector<std::array<double, 3>> positions;
        for (int i = 0; i < n; ++i) positions.push_back({1.0 * i, 0.0, 0.0});
        runtest::makeParticles(types, positions);
    }
};

}  // namespace

TEST_F(DriveTest, ShockGroupsStartAtTheirStep) {
    particles(6);
    testsupport::writeFile(dir_.file("a"), "2\n2\n4\n");
    testsupport::writeFile(dir_.file("b"), "3\r\n4\r\n5\r\n4\r\n");
    exec("shock_wave a 3 1 0 0");
    exec("shock_wave b 3 0 0 -2");
    exec("shock_wave a 7 10 0 0");
    START_SHOCK_WAVE(2);
    EXPECT_EQ(G.VEL_X[2], 0.0);
    G.SELECTED[1] = 1;
    START_SHOCK_WAVE(3);
    // Both groups of step 3, in order; a particle listed twice gets the
    // increment twice. The selection is cleared.
    EXPECT_EQ(G.VEL_X[2], 1.0);
    EXPECT_EQ(G.VEL_X[4], 1.0);
    EXPECT_EQ(G.VEL_Z[4], -4.0);
    EXPECT_EQ(G.VEL_Z[5], -2.0);
    EXPECT_EQ(G.VEL_Z[1], 0.0);
    EXPECT_EQ(G.SELECTED[1], 0);
    EXPECT_EQ(G.SHOCK_FIRST_PARTICLE, 4);
    // Without keep_shock_vel_const the kept velocities stay untouched.
    // (They take no memory until then.)
    EXPECT_TRUE(G.SHOCK_KEEP_VEL.empty());

    exec("keep_shock_vel_const 1");
    START_SHOCK_WAVE(7);
    EXPECT_EQ(G.VEL_X[2], 11.0);
    EXPECT_EQ(G.SHOCK_KEEP_VEL[2].flag, 1);
    EXPECT_EQ(G.SHOCK_KEEP_VEL[2].vx, 11.0);
    EXPECT_EQ(G.SHOCK_KEEP_VEL[4].vz, -4.0);
    EXPECT_EQ(G.SHOCK_KEEP_VEL[5].flag, 0);
}

TEST_F(DriveTest, UnreadableGroupFiles) {
    particles(3);
    exec("shock_wave nofile 1 1 0 0");
    EXPECT_EQ(fatalMessage([] { START_SHOCK_WAVE(1); }), " Error in select_from_file: Can't open file");
    G.SHOCK_ON = 0;
    exec("shock_wave bad 1 1 0 0");
    for (const char* text : {"3\n1\n2\n", "2\n1\nx\n", "1\n4\n", "1\n0\n"}) {
        testsupport::writeFile(dir_.file("bad"), text);
        EXPECT_EQ(fatalMessage([] { START_SHOCK_WAVE(1); }),
                  " Error in shock_wave: the group file bad must hold a count and that many particle numbers 1 to 3")
            << text;
    }
}

TEST_F(DriveTest, DummyAtomsAreParkedAndLaunched) {
    particles(100);
    EXPECT_EQ(fatalMessage([] { exec("dummy_gen 3 2 1 2"); }),
              " Error in dummy_gen: mem_free command was not executed");
    exec("mem_free");
    G.SELECTED[1] = 0;
    G.N_SELECTED = 99;
    exec("dummy_gen 3 2 1 2");
    EXPECT_EQ(G.N_PARTICLES, 106);
    EXPECT_EQ(G.NEXT_PARTICLE, 107);
    EXPECT_EQ(G.FIRST_DUMMY, 101);
    EXPECT_EQ(G.DUMMY_BATCH, 2);
    EXPECT_EQ(G.N_SELECTED, 105);
    EXPECT_EQ(POS_X(100), 99.0);  // the sample is kept
    for (int k = 101; k <= 106; ++k) {
        EXPECT_EQ(G.PARTICLE_TYPE[k], k % 2 == 1 ? 1 : 2);
        EXPECT_EQ(G.SELECTED[k], 1);
        EXPECT_EQ(G.VEL_X[k], 0.0);
        EXPECT_EQ(G.PARTICLE_ENERGY[k], 0.0);
        EXPECT_EQ(POS_Z(k), 1.0e7 + 100.0 * k);
    }

    // Launches need a box periodic in a and b.
    exec("dummy_move 2 5 0.5 1 1 -1");
    EXPECT_EQ(fatalMessage([] { MOVE_DUMMY_ATOM(); }),
              " dummy_move command: pereodicity in a and b directions is required");
    G.BOX_LX = 4.0;
    G.BOX_LY = 6.0;
    G.CELL_A = {2.0, 0.0, 0.0};
    G.FIRST_DUMMY = 101;
    MOVE_DUMMY_ATOM();
    EXPECT_EQ(G.FIRST_DUMMY, 103);
    const double v[3] = {0.5 * 2.0 / std::sqrt(3.0), 0.5 / std::sqrt(3.0), -0.5 / std::sqrt(3.0)};
    for (int i : {101, 102}) {
        EXPECT_DOUBLE_EQ(G.VEL_X[i], v[0]);
        EXPECT_DOUBLE_EQ(G.VEL_Y[i], v[1]);
        EXPECT_DOUBLE_EQ(G.VEL_Z[i], v[2]);
        EXPECT_EQ(POS_Z(i), 5.0);
        EXPECT_GE(POS_X(i), 0.0);
        EXPECT_LT(POS_X(i), 8.0);
        EXPECT_GE(POS_Y(i), 0.0);
        EXPECT_LT(POS_Y(i), 6.0);
    }
    EXPECT_NE(POS_X(101), POS_X(102));
    EXPECT_EQ(POS_Z(103), 1.0e7 + 100.0 * 103);
    MOVE_DUMMY_ATOM();
    // The last batch ends exactly at the last particle: no launches remain.
    MOVE_DUMMY_ATOM();
    EXPECT_EQ(G.FIRST_DUMMY, 0);
    EXPECT_EQ(POS_Z(106), 5.0);

    G.FIRST_DUMMY = 101;
    exec("dummy_move 2 5 0.5 0 0 0");
    EXPECT_EQ(fatalMessage([] { MOVE_DUMMY_ATOM(); }),
              " dummy_move command: the launch direction must not be zero");
}

TEST_F(DriveTest, DummyCommandOperands) {
    particles(2);
    exec("mem_free");
    for (const char* line : {"dummy_gen", "dummy_gen 2", "dummy_gen 2 2 1"}) {
        EXPECT_EQ(fatalMessage([&] { exec(line); }), " Error in dummy_gen: Missing operand") << line;
    }
    EXPECT_EQ(fatalMessage([] { exec("dummy_gen 2 1 5"); }),
              " Error in dummy_gen: particle type 5 is not one of the types 1 to 4");
    EXPECT_EQ(fatalMessage([] { exec("dummy_gen 2 21 1"); }), " Error in dummy_gen: at most 20 types per batch");
    exec("dummy_gen 0 2 1 1");
    EXPECT_EQ(G.N_PARTICLES, 2);
    EXPECT_EQ(G.FIRST_DUMMY, 0);
    exec("dummy_move 4 2.5 0.1 0 0 1");
    EXPECT_EQ(G.DUMMY_MOVE_PERIOD, 4);
    EXPECT_EQ(G.REFLECT_PLANE_Z, 2.5);
    EXPECT_EQ(G.DUMMY_SPEED, 0.1);
    EXPECT_EQ(G.DUMMY_DIRECTION, (std::array<double, 3>{0, 0, 1}));
    EXPECT_EQ(fatalMessage([] { exec("dummy_move 4 2.5 0.1 7 8"); }), " Error in dummy_move: Missing operand");
    EXPECT_EQ(G.DUMMY_DIRECTION[1], 8.0);
}

TEST_F(DriveTest, WallsRampUpTheirSpeed) {
    G.TIME_STEP = 0.5;
    G.PRINT_PERIOD = 0;
    exec("wall x 0 0 1 -2 0 4");
    exec("wall z 0 0 0.5 0 1e-12 0");
    G.SIM_TIME = 4.0;
    UPDATE_WALL_POSITION();
    // No relaxation time: full speed from the start.
    EXPECT_EQ(G.WALL_POS[1], 0.5);
    EXPECT_EQ(G.WALL_POS[5], 0.25);
    // After one relaxation time the speed is 1 - 1/e of its final value.
    EXPECT_DOUBLE_EQ(G.WALL_POS[3], -2.0 * (1.0 - std::exp(-1.0)) * 0.5);
    EXPECT_NEAR(-G.WALL_POS[3] / 0.5 / 2.0, 0.632, 0.001);
    EXPECT_EQ(G.WALL_POS[2], 0.0);
    EXPECT_EQ(G.WALL_POS[4], 0.0);
}

TEST_F(DriveTest, CrackStopAndOscillatingWalls) {
    G.TIME_STEP = 1.0;
    // A step and its report, as the time-step loop makes them.
    const auto step = [] {
        UPDATE_WALL_POSITION();
        WALL_TRACE_ROW();
    };
    exec("wall y 0 0 -1 1 0 0 0 0 5");
    G.PAIR_LINK_COUNT_REPORTED = 100;
    G.LINK_COUNT = 95;
    step();
    EXPECT_EQ(G.WALL_POS[4], -1.0);
    EXPECT_EQ(G.WALL_POS[2], 1.0);
    G.LINK_COUNT = 94;
    step();
    EXPECT_EQ(G.WALL_POS[4], -1.0);
    EXPECT_EQ(G.WALL_POS[2], 1.0);
    EXPECT_EQ(G.WALL_SPEED[2], 0.0);
    EXPECT_EQ(G.CRACK_STOP_LINKS, 0);
    step();
    const std::string text = consoleText();
    const size_t first = text.find(" ((nLinkKadr0-nLinkKadr) > nLinkCrackStopWallY)\n wall(Y) velosities set to 0.0\n");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(" ((nLinkKadr0", first + 1), std::string::npos);

    // While the b walls oscillate, wall 4 keeps the speed of its last step.
    exec("wall y 0 0 -1 1 0 0 0.5 1");
    step();
    EXPECT_EQ(G.WALL_POS[4], -1.0);  // the speed it last had: 0
    G.Y_WALL_AMPLITUDE = 0.0;
    step();
    EXPECT_EQ(G.WALL_POS[4], -2.0);
    G.Y_WALL_AMPLITUDE = 0.5;
    step();
    EXPECT_EQ(G.WALL_POS[4], -3.0);

    // One trace row per report: time, threshold, walls 4 and 2, the speeds 4
    // and 2 of the step.
    std::istringstream trace(file(WALL_TRACE_FILE));
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(trace, line);) {
        std::istringstream l(line);
        std::vector<double> row;
        for (double v; l >> v;) row.push_back(v);
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<double>{0, 5, -1, 1, -1, 1}));
    EXPECT_EQ(rows[5], (std::vector<double>{0, 0, -3, 4, -1, 1}));
}

// A piston of kept velocity drives a shock into a chain of Lennard-Jones
// atoms: the piston keeps its speed exactly, and the compressed atoms behind
// the front move on average with the piston's particle velocity.
TEST_F(DriveTest, PistonDrivesTheShockedChainAtItsSpeed) {
    const int n = 100;
    const double a = 3.405 * std::pow(2.0, 1.0 / 6.0);
    std::vector<int> types(n, 1);
    std::vector<std::array<double, 3>> positions;
    for (int i = 0; i < n; ++i) positions.push_back({0.0, 0.0, a * i});
    runtest::makeParticles(types, positions);
    runtest::argonPotential();
    exec("dtime 2");
    exec("print 1000");
    exec("save 1000");
    testsupport::writeFile(dir_.file("piston"), "2\n1\n2\n");
    const double up = 0.02;  // internal velocity units: about 196 m/s
    exec("shock_wave piston 1 0 0 " + std::to_string(up));
    exec("keep_shock_vel_const 1");
    std::filesystem::create_directory(dir_.file("pdb_v"));
    exec("run 200");
    EXPECT_DOUBLE_EQ(G.VEL_Z[1], up);
    EXPECT_DOUBLE_EQ(G.VEL_Z[2], up);
    // The front has passed atoms 3..26; on average they move with the piston.
    double mean = 0.0;
    for (int i = 3; i <= 26; ++i) mean += G.VEL_Z[i];
    mean /= 24.0;
    EXPECT_NEAR(mean, up, 0.1 * up);
    // Ahead of the front (and before the free end's relaxation arrives) the
    // chain is still at rest.
    for (int i = 35; i <= 70; ++i) EXPECT_LT(std::fabs(G.VEL_Z[i]), 1e-6 * up) << i;
}
