// Wall, shock and force commands and the direct edits of selected particles.
#include <cmath>

#include "engine_fixture.h"
#include "interactions/buckyball.h"

using namespace zuro;

namespace {

class DriveCommandsTest : public EngineTest {};

// The message is stored without the leading blank and the final newline, which the comparison
// adds.
struct FatalCase {
    const char* script;
    const char* message;
};

}  // namespace

TEST_F(DriveCommandsTest, WallOffsetsSpeedsAndReplacement) {
    // Without offsets the walls go to -1e15 and 1e15, far out of reach, and the box length along
    // x, previously 3, becomes 0.
    ASSERT_EQ(runScript("box 3 3 3\nwall x\n"), 0);
    EXPECT_EQ(G.BOX_LX, 0.0);
    EXPECT_EQ(G.WALL_OFFSET[0][0], -1e15);
    EXPECT_EQ(G.WALL_OFFSET[0][1], 1e15);
    EXPECT_TRUE(G.WALL_REPLACE[0]);
    // The flag reflects the latest command: the second one repeats the offsets already stored, so
    // it ends up false although the first had set it.
    ASSERT_EQ(runScript("wall x\nwall x\n"), 0);
    EXPECT_FALSE(G.WALL_REPLACE[0]);

    // Same offsets as before: not placed again, yet speeds and times stored.
    ASSERT_EQ(runScript("wall z 1 2 0.1 0.2 3 4\nwall z 1 2 0.5 0.6 7 8\n"), 0);
    EXPECT_FALSE(G.WALL_REPLACE[2]);
    // Speeds and relaxation times are stored by wall number, not in operand order by axis. For z
    // the first value goes to 5 and the second to 6.
    EXPECT_EQ(G.WALL_SPEED[5], 0.5);
    EXPECT_EQ(G.WALL_SPEED[6], 0.6);
    EXPECT_EQ(G.WALL_TRELAX[5], 7.0);
    EXPECT_EQ(G.WALL_TRELAX[6], 8.0);
    ASSERT_EQ(runScript("wall y 1 2 0.1 0.2 3 4\n"), 0);
    EXPECT_TRUE(G.WALL_REPLACE[1]);
    // For y the order is 4 and then 2, so 0.1 lands in entry 4 and 0.2 in entry 2. Filling these
    // entries in ascending order would swap the two walls.
    EXPECT_EQ(G.WALL_SPEED[4], 0.1);
    EXPECT_EQ(G.WALL_SPEED[2], 0.2);
    EXPECT_EQ(G.WALL_TRELAX[4], 3.0);

    // One extra value for "y" is both the amplitude and the frequency.
    ASSERT_EQ(runScript("wall y 1 2 0.1 0.2 3 4 0.25\n"), 0);
    EXPECT_EQ(G.Y_WALL_AMPLITUDE, 0.25);
    EXPECT_EQ(G.Y_WALL_OMEGA, 0.25);
    EXPECT_EQ(G.CRACK_STOP_LINKS, 0);
    EXPECT_EQ(consoleText().find("dYwall="), std::string::npos);
    ASSERT_EQ(runScript("wall y 1 2 0.1 0.2 3 4 0.25 2 5\n"), 0);
    EXPECT_EQ(G.Y_WALL_OMEGA, 2.0);
    EXPECT_EQ(G.CRACK_STOP_LINKS, 5);
    EXPECT_NE(consoleText().find(" nLinkCrackStopWallY=           5"), std::string::npos);

    // The first three commands fill one array in the order u, r0, alfa; the cut-off is kept apart
    // from it.
    ASSERT_EQ(runScript("u_wall 0.5\nr0_wall 3\nalfa_wall 1.5\ncutoff_wall 9\n"), 0);
    EXPECT_EQ(G.WALL_MORSE, (std::array<double, 3>{0.5, 3.0, 1.5}));
    EXPECT_EQ(G.WALL_CUTOFF, 9.0);
}

TEST_F(DriveCommandsTest, ShockGroupsFixedParticlesHeatAndForces) {
    // SHOCK_ON doubles as the number of groups, and groups are stored from index 1. The name
    // right.sel is accepted without such a file having been made here.
    ASSERT_EQ(runScript("shock_wave left 10 0.5 0 -1\nshock_wave right.sel 3 1 2 3\nkeep_shock_vel_const 1\n"), 0);
    ASSERT_EQ(G.SHOCK_ON, 2);
    EXPECT_EQ(G.SHOCK_GROUPS[1].name, "left");
    EXPECT_EQ(G.SHOCK_GROUPS[1].startStep, 10);
    EXPECT_EQ(G.SHOCK_GROUPS[1].vz, -1.0);
    EXPECT_EQ(G.SHOCK_GROUPS[2].vy, 2.0);
    EXPECT_EQ(G.KEEP_SHOCK_VEL, 1);
    // The second operand is optional and counts as 0 when left out.
    EXPECT_EQ(G.SHOCK_VEL_TAU, 0.0);
    ASSERT_EQ(runScript("keep_shock_vel_const 1 2.5\n"), 0);
    EXPECT_EQ(G.SHOCK_VEL_TAU, 2.5);

    // The position of the period depends on the letter: for a it is the first number, here 10.
    ASSERT_EQ(runScript("hot_wall a 10 2 300\n"), 0);
    EXPECT_EQ(G.HOT_WALL_MODE, 1);
    EXPECT_EQ(G.VELPER_PERIOD, 10);
    // For c the numbers are centre, half width and temperature, and the period comes last, here 3.
    ASSERT_EQ(runScript("hot_wall c 1 0.5 20 3\n"), 0);
    EXPECT_EQ(G.HOT_WALL_MODE, 3);
    EXPECT_EQ(G.HOT_WALL_CENTER, 1.0);
    EXPECT_EQ(G.HOT_WALL_HALF_WIDTH, 0.5);
    EXPECT_EQ(G.HOT_WALL_TEMP, 20.0);
    EXPECT_EQ(G.VELPER_PERIOD, 3);

    // The force 0.5 and the frequency 10 stand between the first pair and the further ones, so the
    // pairs are 1 2, 3 4 and 5 6. They are stored from index 1 in two parallel arrays.
    ASSERT_EQ(runScript("force_atom 1 2 0.5 10 3 4 5 6\n"), 0);
    const auto& p = G.FORCE_ATOM_PAIRS;
    EXPECT_EQ(p.count, 3);
    EXPECT_EQ(p.first[2], 3);
    EXPECT_EQ(p.second[3], 6);
    EXPECT_EQ(p.F0, 0.5);
    EXPECT_EQ(p.omega, 10.0);
    // Pairs beyond the tenth are ignored.
    ASSERT_EQ(runScript("force_atom 1 2 1 1 3 4 3 4 3 4 3 4 3 4 3 4 3 4 3 4 3 4 7 8\n"), 0);
    EXPECT_EQ(G.FORCE_ATOM_PAIRS.count, 10);

    // The box starts at x = 0.5 and so leaves out the particle at 0; the two at 1 and 2 are
    // selected and become fixed.
    ASSERT_EQ(runScript("group 3\n1 0 0 0\n1 1 0 0\n1 2 0 0\nselect box 0.5 -1 -1 5 1 1\nfix_atoms\n"), 0);
    EXPECT_EQ(G.FIX_ATOMS_ON, 2);
    EXPECT_EQ(G.FIXED_ATOM[1], 0);
    EXPECT_EQ(G.FIXED_ATOM[2], 1);
    EXPECT_EQ(G.FIXED_ATOM[3], 1);
}

TEST_F(DriveCommandsTest, RefusedOperands) {
    // The message names the first value that is lacking. "wall x 1 2 3 4" has neither relaxation
    // time and reports X1; with a fifth value only X3 is left. A rotation centre must likewise be
    // given with all three coordinates or not at all.
    const FatalCase cases[] = {
        {"wall\n", "Error in WALL: Missing operand"},
        {"wall w\n", "Error in WALL: Invalid operand"},
        {"wall x 1\n", "Error in WALL: Missing operand"},
        {"wall x 1 2 3 4 5\n", "Error in WALL: Missing operand tRelaxStX3"},
        {"wall x 1 2 3 4\n", "Error in WALL: Missing operand tRelaxStX1"},
        {"wall y 1 2 3 4 5\n", "Error in WALL: Missing operand tRelaxStY2"},
        {"wall z 1 2 3 4\n", "Error in WALL: Missing operand tRelaxStZ5"},
        {"u_wall\n", "Error in U_WALL: Missing operand"},
        {"r0_wall\n", "Error in R0_WALL: Missing operand"},
        {"alfa_wall\n", "Error in ALFA_WALL: Missing operand"},
        {"cutoff_wall\n", "Error in CUTOFF_WALL: Missing operand"},
        {"shock_wave a 1 2 3\n", "ERROR in shock_wave: missing operand"},
        {"keep_shock_vel_const\n", "Error: Missing operand"},
        {"hot_wall\n", "Error in hot_wall: Missing operand"},
        {"hot_wall d 0 1 300\n", "Error in hot_wall: Second operand must be a or b or c"},
        {"hot_wall a 0 1\n", "Error in hot_wall: Missing operand"},
        {"force_atom\n", "Error in force_atom: Missing operand : AtomIndex"},
        {"force_atom 1\n", "Error in force_atom: Missing operand : AtomIndex1"},
        {"force_atom 1 2\n", "Error in force_atom: Missing operand : Force"},
        {"force_atom 1 2 0.5\n", "Error in force_atom: Missing operand : Omega"},
        {"force_atom 1 2 0.5 10 3\n", "Error in force_atom: Missing operand : AtomIndex1_"},
        {"linvel\n", "Error in LINVEL: Missing operand"},
        {"rotate\n", "Error in ROTATE: Missing operand"},
        {"rotate z\n", "Error in ROTATE: Missing angle"},
        {"rotate z 90 1 2\n", "Error in ROTATE: Missing operand"},
        {"rotate w 90\n", "Error in ROTATE: Invalid operand"},
        {"buckyball\n", "Error in BUCKYBALL: Missing type"},
        {"buckyball 5\n", "Error in BUCKYBALL: particle type 5 is not one of the types 1 to 4"},
        {"shock_wave ../x 1 2 3 4\n",
         "ERROR in shock_wave: group name ../x is no file name: use 1 to 29 letters, digits, _ - . and no folder"},
    };
    for (const FatalCase& c : cases) {
        EXPECT_EQ(runScript(c.script), 1) << c.script;
        EXPECT_EQ(errorText(), std::string(" ") + c.message + "\n") << c.script;
    }
    // The group is counted before its operands are read.
    EXPECT_EQ(runScript("shock_wave a 1 2 3\n"), 1);
    // A refused command is not undone: the count stays raised after the error.
    EXPECT_EQ(G.SHOCK_ON, 1);
    // The table of groups is full at twenty.
    std::string script;
    // Twenty commands fill the table, and the twenty-first stops the script with the count still
    // at 20.
    for (int g = 0; g < 21; ++g) script += "shock_wave g 1 0 0 0\n";
    EXPECT_EQ(runScript(script), 1);
    EXPECT_EQ(errorText(), " ERROR in shock_wave: at most 20 groups\n");
    EXPECT_EQ(G.SHOCK_ON, 20);
}

TEST_F(DriveCommandsTest, VelocitiesOfTheSelection) {
    // linvel adds to the velocity, and components left out count as 0. That is why the 1 along x
    // survives the two later commands and the result is (1, 2, -3).
    ASSERT_EQ(runScript("group 3\n1 0 0 0\n1 1 0 0\n1 2 0 0\nselect box 0.5 -1 -1 5 1 1\nlinvel 1\nlinvel 0 2\n"
                        "linvel 0 0 -3\n"),
              0);
    EXPECT_EQ(G.VEL_X[1], 0.0);
    EXPECT_EQ(G.VEL_Y[1], 0.0);
    for (int i : {2, 3}) {
        EXPECT_EQ(G.VEL_X[i], 1.0);
        EXPECT_EQ(G.VEL_Y[i], 2.0);
        EXPECT_EQ(G.VEL_Z[i], -3.0);
    }
    // vz_zero ignores the selection: with nothing selected it still clears z for both particles,
    // and x keeps its value.
    ASSERT_EQ(runScript("group 2\n1 0 0 0\n1 1 0 0\nlinvel 1 1 4\nselect none\nvz_zero\n"), 0);
    for (int i : {1, 2}) {
        EXPECT_EQ(G.VEL_X[i], 1.0);
        EXPECT_EQ(G.VEL_Z[i], 0.0);
    }
}

TEST_F(DriveCommandsTest, RotationTurnsRightHandedAndKeepsDistances) {
    ASSERT_EQ(runScript("group 1\n1 1 0 5\nrotate z 90\n"), 0);
    // The degrees become radians with pi at single precision: a quarter
    // turn leaves 4.4e-8 of the radius.
    EXPECT_DOUBLE_EQ(POS_X(1), std::cos(90.0 * static_cast<double>(3.14159265f) / 180.0));
    EXPECT_NEAR(POS_X(1), -4.37e-8, 1e-10);
    EXPECT_NEAR(POS_Y(1), 1.0, 1e-15);
    EXPECT_EQ(POS_Z(1), 5.0);
    // About a centre: a particle on the axis through it stays, one beside
    // it turns around it.
    ASSERT_EQ(runScript("group 2\n1 1 0 5\n1 3 0 5\nrotate z 90 1 0 0\n"), 0);
    EXPECT_EQ(POS_X(1), 1.0);
    EXPECT_EQ(POS_Y(1), 0.0);
    EXPECT_EQ(POS_Z(1), 5.0);
    // The particle is 2 away from the centre, so its offset (2, 0) turns to (0, 2) and its
    // position to (1, 2). The pi error doubles to 8.7e-8, which the tolerance of 1e-7 just allows.
    EXPECT_NEAR(POS_X(2), 1.0, 1e-7);
    EXPECT_NEAR(POS_Y(2), 2.0, 1e-14);
    EXPECT_EQ(POS_Z(2), 5.0);
    ASSERT_EQ(runScript("group 2\n1 0 1 0\n1 0 0 1\nrotate x 90\n"), 0);
    EXPECT_NEAR(POS_Z(1), 1.0, 1e-15);  // y turns into z about x
    // With the same right-handed turn, z goes to minus y.
    EXPECT_NEAR(POS_Y(2), -1.0, 1e-15);
    ASSERT_EQ(runScript("group 1\n1 0 0 1\nrotate y 90\n"), 0);
    EXPECT_NEAR(POS_X(1), 1.0, 1e-15);  // z turns into x about y

    // Any rotation keeps every distance of the selected particles.
    ASSERT_EQ(runScript("group 4\n1 0.3 1.2 -0.7\n1 2.5 -1 0.4\n1 -1.5 0.2 3\n1 1 1 1\n"
                        "rotate x 33\nrotate y -71\nrotate z 200\n"),
              0);
    // The starting positions again, since the script overwrites them. This array counts from 0 and
    // the particles from 1, hence the i - 1 below. Distances can be held to 1e-12 despite the
    // rounded pi, as that changes the angle but not the length of a vector.
    const double original[4][3] = {{0.3, 1.2, -0.7}, {2.5, -1, 0.4}, {-1.5, 0.2, 3}, {1, 1, 1}};
    for (int i = 1; i <= 4; ++i) {
        for (int j = i + 1; j <= 4; ++j) {
            const double* a = original[i - 1];
            const double* b = original[j - 1];
            const double d0 = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
            const double d = std::hypot(POS_X(i) - POS_X(j), POS_Y(i) - POS_Y(j), POS_Z(i) - POS_Z(j));
            EXPECT_NEAR(d, d0, 1e-12);
        }
    }
}

TEST_F(DriveCommandsTest, BuckyballAddsASelectedCage) {
    std::string script = "group 100\n";
    for (int i = 0; i < 100; ++i) script += "1 " + std::to_string(10 * i) + " 50 50\n";
    // The hundred particles are selected when the cage is added, so the checks below also show
    // that the old selection is dropped.
    ASSERT_EQ(runScript(script + "buckyball 2\n"), 0);
    EXPECT_EQ(G.N_PARTICLES, 160);
    // The next free index is one past the last particle.
    EXPECT_EQ(G.NEXT_PARTICLE, 161);
    EXPECT_EQ(G.N_SELECTED, 60);
    for (int i = 1; i <= 160; ++i) {
        EXPECT_EQ(G.SELECTED[i], i > 100 ? 1 : 0) << i;
        EXPECT_EQ(G.PARTICLE_TYPE[i], i > 100 ? 2 : 1) << i;
    }
    std::array<double, 60> x{}, y{}, z{};
    // Supplies the expected positions, counted from 0, so entry 0 belongs to particle 101 and
    // entry 59 to particle 160. Exact equality means the cage is added without shift or scaling.
    INITBUCKYBALL(x, y, z);
    EXPECT_EQ(POS_X(101), x[0]);
    EXPECT_EQ(POS_Z(160), z[59]);
    EXPECT_NE(consoleText().find("          60 particles was created by BuckyBall command"), std::string::npos);
}
