// Trajectory frames of "LENT.BIN" and the charge lines of "LENT.Q".
#include <cmath>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "../dynamics/run_helpers.h"
#include "core/layout.h"
#include "engine_fixture.h"
#include "output/trajectory.h"

using namespace zuro;
using runtest::command;
using runtest::exec;

namespace {

// The file read as little-endian 32-bit floats.
std::vector<float> floatsOf(const std::string& bytes) {
    EXPECT_EQ(bytes.size() % 4, 0u);
    std::vector<float> out(bytes.size() / 4);
    for (size_t k = 0; k < out.size(); ++k) {
        uint32_t u = 0;
        for (size_t b = 0; b < 4; ++b) u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[4 * k + b])) << (8 * b);
        std::memcpy(&out[k], &u, 4);
    }
    return out;
}

class TrajectoryTest : public EngineTest {
protected:
    void particles(const std::vector<int>& types) {
        std::vector<std::array<double, 3>> positions;
        for (size_t i = 0; i < types.size(); ++i) positions.push_back({1.0 + i, 2.0 - 0.5 * i, 3.0 + 0.25 * i});
        runtest::makeParticles(types, positions);
        for (const char* l : {"rx 1", "amx 1", "ux 1"}) exec(l);
        G.TYPE_MASS = {0.0, 40.0, 20.0, 10.0, 5.0};
        for (size_t i = 1; i <= types.size(); ++i) G.VEL_X[i] = 0.001 * static_cast<double>(i);
        G.N_TYPES = *std::max_element(types.begin(), types.end());
    }
    void openFiles() {
        G.LENT_BIN.reset(std::fopen("LENT.BIN", "wb"));
        G.LENT_Q.reset(std::fopen("LENT.Q", "w"));
    }
    std::vector<float> frames() {
        G.LENT_BIN.reset();
        return floatsOf(file("LENT.BIN"));
    }
};

}  // namespace

TEST_F(TrajectoryTest, FramesOfARunInBothFormats) {
    for (bool stressMap : {false, true}) {
        SET_DEFAULTS();
        const int n = 5;
        particles({1, 1, 2, 2, 1});
        G.POTENTIAL_KIND = 14;
        G.TIME_STEP = 0.5;
        std::filesystem::create_directory(dir_.file("pdb_v"));
        if (stressMap) exec("stress_map");
        G.SAVE_PERIOD = 4;
        command(RUN_MD, "run 10");
        const std::vector<float> f = frames();
        const size_t frame = 39 + (stressMap ? 11u : 8u) * n;
        // The first frame, then before the steps that begin at 5 and 9,
        // and the end of the run, off the period; its stress map would be
        // that of an earlier step, so with the map it is not written.
        ASSERT_EQ(f.size(), (stressMap ? 3 : 4) * frame) << stressMap;
        EXPECT_EQ(f[0], 0.0f);
        EXPECT_EQ(f[frame], 2.0f);
        EXPECT_EQ(f[2 * frame], 4.0f);
        if (!stressMap) EXPECT_EQ(f[3 * frame], 5.0f);
        EXPECT_TRUE(testsupport::fileExists(dir_.file("pdb_v/00000010.pdb")));
        EXPECT_EQ(f[1], 5.0f);
        EXPECT_EQ(f[38], stressMap ? 1.0f : 0.0f);
        // Bounding box of the first frame; masses, units.
        EXPECT_EQ(f[2], 1.0f);
        EXPECT_EQ(f[3], 5.0f);
        EXPECT_EQ(f[4], 0.0f);
        EXPECT_EQ(f[5], 2.0f);
        EXPECT_EQ(f[19], 40.0f);
        EXPECT_EQ(f[22], 5.0f);
        EXPECT_EQ(f[23], 0.0f);
        EXPECT_EQ(f[29], 1.0f);
        // Ids in order of first appearance; the peak temperature of particle 5.
        EXPECT_EQ(f[9], 1.0f);
        EXPECT_EQ(f[10], 2.0f);
        EXPECT_EQ(f[11], 0.0f);
        EXPECT_FLOAT_EQ(f[8], static_cast<float>(40.0 * 0.005 * 0.005 / (3 * 8.61732168e-5)));
        // Record of particle 3: id, position, velocity, energy.
        const size_t p = 39 + 2 * (stressMap ? 11 : 8);
        EXPECT_EQ(f[p], 2.0f);
        EXPECT_EQ(f[p + 1], 3.0f);
        EXPECT_EQ(f[p + 2], 1.0f);
        EXPECT_EQ(f[p + 3], 3.5f);
        EXPECT_EQ(f[p + 4], 0.003f);
        EXPECT_EQ(f[p + 7], 0.0f);
    }
}

// The times of "save n t1 t2" limit the trajectory frames only; the
// snapshots in "pdb_v" cover the whole run.
TEST_F(TrajectoryTest, TheSaveWindowLimitsOnlyTheTrajectory) {
    particles({1, 1});
    G.POTENTIAL_KIND = 14;
    G.TIME_STEP = 0.5;
    std::filesystem::create_directory(dir_.file("pdb_v"));
    exec("save 2 1.0 2.0");
    command(RUN_MD, "run 10");
    for (const char* name : {"00000000", "00000002", "00000004", "00000006", "00000008", "00000010"})
        EXPECT_TRUE(testsupport::fileExists(dir_.file(std::string("pdb_v/") + name + ".pdb"))) << name;
    // Frames after 2 and 4 steps, at the times 1.0 and 2.0.
    const std::vector<float> f = frames();
    const size_t frame = 39 + 8 * 2;
    ASSERT_EQ(f.size(), 2 * frame);
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[frame], 2.0f);
}

TEST_F(TrajectoryTest, TypeIdsCarryTheVolumes) {
    particles({1, 2, 3, 2, 3});
    G.N_VOLUMES = 2;
    G.VOL_COUNT[1] = 2;
    G.VOL_COUNT[2] = 2;
    G.VOL_MEMBERS = {0, 1, 2, 2, 4};  // volume 1: 1, 2; volume 2: 2, 4
    openFiles();
    WRITE_TRAJECTORY_FRAME(1.5);
    const std::vector<float> f = frames();
    ASSERT_EQ(f.size(), 39u + 8u * 5u);
    const float ids[5] = {101, 302, 3, 202, 3};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(f[39 + 8 * i], ids[i]) << i;
    const float table[10] = {101, 302, 3, 202, 0, 0, 0, 0, 0, 0};
    for (size_t e = 0; e < 10; ++e) EXPECT_EQ(f[9 + e], table[e]) << e;

    // Too many volumes for the ten ids: plain types.
    SET_DEFAULTS();
    particles({1, 2, 3, 2, 3});
    G.N_VOLUMES = 3;
    G.VOL_COUNT[1] = 1;
    G.VOL_MEMBERS = {0, 1};
    openFiles();
    WRITE_TRAJECTORY_FRAME(0.0);
    EXPECT_EQ(frames()[39], 1.0f);

    // Ids beyond the table stop the engine: 101 102 103 301 202 203 1 2 3
    // 201 302 are eleven.
    SET_DEFAULTS();
    particles({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2});
    G.N_VOLUMES = 2;
    G.VOL_COUNT[1] = 5;
    G.VOL_COUNT[2] = 5;
    G.VOL_MEMBERS = {0, 1, 2, 3, 4, 11, 4, 5, 6, 10, 11};
    openFiles();
    EXPECT_EQ(fatalMessage([] { WRITE_TRAJECTORY_FRAME(0.0); }), " LENTA: (nCurrTiK > MaxTypes)");
}

TEST_F(TrajectoryTest, SaveWindowAndNoParticles) {
    particles({1, 2});
    G.SAVE_T_BEGIN = 1.0;
    G.SAVE_T_END = 2.0;
    G.QEQ_ON = true;
    G.CHARGE.assign(3, 0.5);
    openFiles();
    for (double t : {0.5, 1.0, 2.0, 2.5}) WRITE_TRAJECTORY_FRAME(t);
    const std::vector<float> f = frames();
    ASSERT_EQ(f.size(), 2u * (39u + 16u));
    EXPECT_EQ(f[0], 1.0f);
    EXPECT_EQ(f[55], 2.0f);
    G.LENT_Q.reset();
    EXPECT_EQ(file("LENT.Q"), fmtF(12, 5, 1.0) + fmtE(15, 5, 0.5) + fmtE(15, 5, 0.5) + "\n" + fmtF(12, 5, 2.0) +
                                  fmtE(15, 5, 0.5) + fmtE(15, 5, 0.5) + "\n");

    SET_DEFAULTS();
    G.LENT_BIN.reset(std::fopen("LENT.BIN", "wb"));
    WRITE_TRAJECTORY_FRAME(0.0);
    const std::vector<float> empty = frames();
    ASSERT_EQ(empty.size(), 39u);
    EXPECT_EQ(empty[1], 0.0f);
    EXPECT_TRUE(std::isinf(empty[2]) && empty[2] > 0);
    EXPECT_TRUE(std::isinf(empty[3]) && empty[3] < 0);
    EXPECT_EQ(empty[8], 0.0f);
}

TEST_F(TrajectoryTest, ChargeLinesWrapAfterAThousandCharges) {
    std::vector<int> types(2003, 1);
    particles(types);
    G.QEQ_ON = true;
    G.CHARGE.assign(2004, 0.0);
    for (size_t i = 1; i <= 2003; ++i) G.CHARGE[i] = 0.001 * static_cast<double>(i);
    openFiles();
    G.TIME_UNIT = 2.0;
    WRITE_TRAJECTORY_FRAME(1.5);
    G.LENT_Q.reset();
    std::istringstream in(file("LENT.Q"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    // The time and charges 1..1000; charge 1001 in a fixed field and 1002..2001;
    // then 2002 in a fixed field and 2003.
    EXPECT_EQ(lines[0].size(), 12u + 1000u * 15u);
    EXPECT_EQ(lines[0].substr(0, 27), fmtF(12, 5, 3.0) + fmtE(15, 5, 0.001));
    EXPECT_EQ(lines[1].size(), 12u + 1000u * 15u);
    EXPECT_EQ(lines[1].substr(0, 27), fmtF(12, 5, 1.001) + fmtE(15, 5, 1.002));
    EXPECT_EQ(lines[2], fmtF(12, 5, 2.002) + fmtE(15, 5, 2.003));
}
