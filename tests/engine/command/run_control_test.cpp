/*
 * Drives the run-control commands one line at a time and checks what each leaves in the global
 * state G, or which fatal message it ends in. Every test goes through the helper below, which
 * looks the command up and calls its table routine directly, without the script loop. Settings
 * stay in G between lines, so the order of lines inside a test matters: several checks depend on
 * what an earlier line left behind.
 */
#include <filesystem>

#include "../dynamics/run_helpers.h"
#include "engine_fixture.h"

using namespace zuro;
using runtest::command;

namespace {
class RunControlTest : public EngineTest {};

// Runs one script line through the engine's own dispatch.
void line(const std::string& text) {
    // The text reaches the routine exactly as written. The lower-casing that the script loop does
    // is bypassed here, so the tests write their commands in lower case.
    const std::string script = text;
    std::string token;
    // Columns count from 1. GET_TOKEN moves the cursor past the command word, and the routine
    // reads its operands from there.
    int cursor = 1;
    const int length = GET_TOKEN(script, token, cursor);
    const int id = GET_COMMAND_ID(token, length);
    // Ids start at 1 and the table at 0, hence the shift. The text must name a command that has a
    // routine: an unknown word gives id 0, an assignment gives 7777, and finish and group have no
    // routine to call.
    COMMAND_TABLE[id - 1].routine(script, token, cursor);
}
}  // namespace

TEST_F(RunControlTest, PressFillsMissingComponents) {
    // The last component given fills those that are missing: "press 1 2" gives 1, 2, 2. Operands
    // are expressions, so "2*3 -1" gives 6 and -1, and z repeats the -1.
    const std::pair<const char*, std::array<double, 3>> cases[] = {
        {"press 1.0", {1, 1, 1}}, {"press 1 2", {1, 2, 2}}, {"press 1 2 3", {1, 2, 3}}, {"press 2*3 -1", {6, -1, -1}}};
    for (const auto& [text, expected] : cases) {
        line(text);
        EXPECT_EQ(G.TARGET_PRESS, expected) << text;
    }
}

TEST_F(RunControlTest, ClampForms) {
    line("clamp pressb 100 50");
    EXPECT_TRUE(G.CLAMP_MODE);
    EXPECT_TRUE(G.PRESS_CLAMP_B);
    EXPECT_TRUE(G.PRESS_CLAMP_ISOTROPIC);
    EXPECT_EQ(G.PRESS_CLAMP_BULK, 100.0);
    EXPECT_EQ(G.PRESS_CLAMP_TAU, 50.0);
    line("clamp pressb 100 50 orto");
    EXPECT_FALSE(G.PRESS_CLAMP_ISOTROPIC);
    // Leaves out the "b" form after it was set, so the flag must be cleared. The 20 is still taken
    // as the number although "orto" stands before it.
    line("clamp press 70 orto 20");
    EXPECT_FALSE(G.PRESS_CLAMP_B);
    EXPECT_EQ(G.PRESS_CLAMP_BULK, 70.0);
    EXPECT_EQ(G.PRESS_CLAMP_N, 20);
    // A line without "orto" is isotropic again, whatever the line before said.
    line("clamp press 70 20");
    EXPECT_TRUE(G.PRESS_CLAMP_ISOTROPIC);
    line("clamp press off");
    EXPECT_FALSE(G.CLAMP_MODE);
    line("clamp temp 300 0.5");
    EXPECT_TRUE(G.TEMP_CLAMP_ON);
    EXPECT_EQ(G.TEMP_CLAMP_T, 300.0);
    EXPECT_EQ(G.TEMP_CLAMP_TAU, 0.5);
    line("clamp temp off");
    EXPECT_FALSE(G.TEMP_CLAMP_ON);
    // Switching off clears the flag alone; the target temperature stays.
    EXPECT_EQ(G.TEMP_CLAMP_T, 300.0);
}

TEST_F(RunControlTest, SettingsOfTheRun) {
    // The Fortran exponent letter d is accepted as well as e.
    line("dtime 1d-3");
    EXPECT_EQ(G.TIME_STEP, 1e-3);
    line("print 25");
    EXPECT_EQ(G.PRINT_PERIOD, 25);
    // Without an end time the save window stays open, with 1e300 as its upper bound.
    line("save 5 0.1");
    EXPECT_EQ(G.SAVE_PERIOD, 5);
    EXPECT_EQ(G.SAVE_T_BEGIN, 0.1);
    EXPECT_EQ(G.SAVE_T_END, 1e300);
    line("save 6 0.2 0.9");
    EXPECT_EQ(G.SAVE_T_END, 0.9);
    line("velper 7");
    EXPECT_EQ(G.VELPER_PERIOD, 7);
    line("output_time fs");
    EXPECT_FALSE(G.OUTPUT_TIME_PS);
    line("output_time ps");
    EXPECT_TRUE(G.OUTPUT_TIME_PS);
    line("stress on");
    EXPECT_TRUE(G.STRESS_ON);
    // Switched on first, so that the check below shows the effect of "off" and not a default.
    line("tstress on");
    line("tstress off");
    EXPECT_FALSE(G.TSTRESS_ON);
    line("stress_map");
    EXPECT_TRUE(G.STRESS_MAP);
    line("const_deform");
    EXPECT_TRUE(G.PRESS_DEFORMATION);
    line("change_size 1.01 1 0.99 4");
    EXPECT_EQ(G.CHANGE_SIZE_FACTOR, (std::array<double, 3>{1.01, 1, 0.99}));
    EXPECT_EQ(G.CHANGE_SIZE_ON, 4);
    line("reverse_velocities 5");
    EXPECT_EQ(G.REVERSE_STEP, 5);
    line("exec anything at all");
}

TEST_F(RunControlTest, IntegratorNames) {
    const std::pair<const char*, int> cases[] = {
        {"integrator beeman", 1}, {"integrator verlet", 2}, {"integrator verlet_velocity", 3},
        {"integrator gear", 4},   {"integrator nph", 5},    {"integrator npt", 6},
        {"integrator hard_spheres", 7}, {"integrator friction 0.3", 8}, {"integrator shock_compress 2", 9}};
    for (const auto& [text, type] : cases) {
        line(text);
        EXPECT_EQ(G.INTEGRATOR_TYPE, type) << text;
    }
    // Set by the eighth case and still there after the ninth, so choosing another integrator does
    // not reset it.
    EXPECT_EQ(G.FRICTION_FACTOR, 0.3);
    EXPECT_EQ(G.SHOCK_COMPRESS_PARAM, 2.0);
}

TEST_F(RunControlTest, FatalMessages) {
    // The messages carry no "(lat.txt line ...)" suffix, because no script line is being executed
    // when the routine is called directly.
    const std::pair<const char*, const char*> cases[] = {
        {"run", " Error in RUN: Missing operand"},
        {"dtime", " Error in DTIME: Missing operand"},
        {"dtime nsteps", " Incorrect double"},
        {"print", " Error in PRINT: Missing operand"},
        {"save", " Error in SAVE: Missing operand"},
        {"velper", " Error in VELPER: Missing operand"},
        {"integrator", " Error in integrator command: Missing operand"},
        {"integrator leapfrog", " Error in integrator command: Unknown integrator"},
        {"integrator friction", " ERROR IN FRICTION INTEGRATOR: missing friction factor"},
        {"integrator shock_compress", " ERROR IN SHOCK_COMPRESS INTEGRATOR: missing operand"},
        {"clamp", " Error in CLAMP: Missing operand"},
        {"clamp press", " Error in CLAMP: Missing operand"},
        {"clamp temp 300", " Error in CLAMP: Missing operand"},
        {"clamp pressb 100", " Error in CLAMP: Missing operand"},
        {"clamp pressb 100 50 iso", " Error in CLAMP: invalid operand"},
        {"clamp volume 1", " Error in CLAMP: invalid operand"},
        {"press", " Error in PRESS: Missing operand"},
        {"stress", " Error in STRESS: Missing operand"},
        {"stress yes", " ERROR IN STRESS: invalid operand"},
        {"tstress", " Error in TSTRESS: Missing operand"},
        {"tstress 1", " Error in TSTRESS: Invalid operand"},
        {"output_time", " Error in output_time: missing operand"},
        {"change_size 1 1 1", " Error in change_size: Missing operand"},
        {"minimize", " Error in minimize: Missing operand"},
        {"run_mc", " Error in run_mc: Missing operand"},
        {"reverse_velocities", " Error in reverse_velocities: Missing operand"},
        {"sort", " ERROR in SORT: missing operand"},
        {"sort mass", " ERROR in SORT: invalid operand"},
        {"erase", " Error in ERASE: Missing operand"},
    };
    for (const auto& [text, message] : cases) {
        // A command that fails may already have changed G, so each case starts from the defaults.
        SET_DEFAULTS();
        EXPECT_EQ(fatalMessage([&] { line(text); }), message) << text;
    }
}

TEST_F(RunControlTest, FailedClampTempKeepsWhatItSet) {
    // The temperature is stored and the clamp switched on before the missing second operand is
    // noticed, and the fatal path does not undo either.
    fatalMessage([] { line("clamp temp 300"); });
    EXPECT_TRUE(G.TEMP_CLAMP_ON);
    EXPECT_EQ(G.TEMP_CLAMP_T, 300.0);
}

TEST_F(RunControlTest, RunWithoutPotentialAdvancesTheStepWindowFirst) {
    EXPECT_EQ(fatalMessage([] { line("run 50"); }), " Error in RUN: Potential type was not defined");
    EXPECT_EQ(G.ISTEP, 1);
    EXPECT_EQ(G.ISTEP_END, 50);
    // The window moves on even though the first run failed: it starts one past the old end, so 1
    // to 50 becomes 51 to 100.
    EXPECT_EQ(fatalMessage([] { line("run 50"); }), " Error in RUN: Potential type was not defined");
    EXPECT_EQ(G.ISTEP, 51);
    EXPECT_EQ(G.ISTEP_END, 100);
}

TEST_F(RunControlTest, SortByType) {
    // The x coordinates equal the original indices, so they show where each particle went.
    runtest::makeParticles({2, 1, 2, 1, 3}, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}});
    G.SELECTED[1] = 1;
    G.VEL_X[1] = 9.0;
    line("sort type");
    std::vector<int> types, xs;
    for (int i = 1; i <= 5; ++i) {
        types.push_back(G.PARTICLE_TYPE[static_cast<size_t>(i)]);
        xs.push_back(static_cast<int>(POS_X(i)));
    }
    EXPECT_EQ(types, (std::vector<int>{1, 1, 2, 2, 3}));
    // Equal types need not keep their order: the two of type 2 come out as 3, 1. Exchanging places
    // 1 and 2, then 2 and 4, gives exactly this sequence.
    EXPECT_EQ(xs, (std::vector<int>{2, 4, 3, 1, 5}));
    // The selection flag went with the particle, the velocity stayed at its index.
    EXPECT_EQ(G.SELECTED[4], 1);
    EXPECT_EQ(G.SELECTED[1], 0);
    EXPECT_EQ(G.VEL_X[1], 9.0);
}

TEST_F(RunControlTest, EraseDeletesFilesAndWarnsAboutMissingOnes) {
    testsupport::writeFile(dir_.file("OLD.RES"), "old\n");
    // The file on disk is in upper case, so this also checks that the name is matched ignoring
    // case.
    line("erase old.res");
    EXPECT_FALSE(testsupport::fileExists(dir_.file("OLD.RES")));
    line("erase old.res");
    // The name is padded with blanks to 80 columns: 7 characters and 73 blanks here, 6 and 74 for
    // "frames" below. A missing file is only a warning.
    EXPECT_NE(consoleText().find(" WARNING: File old.res" + std::string(73, ' ') + " not found"), std::string::npos);
    // The directory is empty, so an ordinary remove call could delete it; the command must refuse
    // it and leave it in place.
    std::filesystem::create_directory(dir_.file("frames"));
    EXPECT_EQ(fatalMessage([] { line("erase frames"); }), " ERASE: Can't delete file frames" + std::string(74, ' '));
    EXPECT_TRUE(std::filesystem::is_directory(dir_.file("frames")));
}
