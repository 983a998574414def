// The choice of the vector kernels' level: the widest the processor runs,
// or the one named, but never one the processor lacks. (Whole runs on every
// level: thread_count_run_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "interactions/kernel_levels.h"
#include "support/test_support.h"

using zuro::KernelLevel;

namespace {

// The kernel tests run once per level in processes that ZURO_VECTOR_KERNELS
// holds to it (tests/CMakeLists.txt). On a processor (or a build) that lacks
// the level named, the engine would run a narrower one: such a process runs
// no test and ends with the status CTest counts as skipped, rather than
// repeat that level's tests under the name of a level that never ran.
constexpr int SKIPPED_STATUS = 77;
class LevelNamedForTheProcess : public ::testing::Environment {
public:
    void SetUp() override {
        const char* wanted = std::getenv("ZURO_VECTOR_KERNELS");
        KernelLevel named{};
        if (wanted && zuro::KERNEL_LEVEL_NAMED(wanted, named) && zuro::KERNEL_LEVEL() != named) {
            std::printf("Skipped: this processor or build does not run the %s kernels.\n", wanted);
            std::fflush(stdout);
            std::_Exit(SKIPPED_STATUS);
        }
    }
};
::testing::Environment* const LEVEL_NAMED_FOR_THE_PROCESS =
    ::testing::AddGlobalTestEnvironment(new LevelNamedForTheProcess);

}  // namespace

TEST(KernelLevels, TheWidestRunnableUnlessANameHoldsItLower) {
    const std::vector<KernelLevel> runnable = zuro::KERNEL_LEVELS_RUNNABLE();
    ASSERT_FALSE(runnable.empty());
    // Every processor runs the baseline copy; a developer's build of one
    // level (TAVREL_KERNELS_FOR_THIS_MACHINE) has that level alone.
    EXPECT_TRUE(runnable.front() == KernelLevel::sse2 || runnable.size() == 1);
    for (size_t k = 1; k < runnable.size(); ++k) EXPECT_LT(runnable[k - 1], runnable[k]);
    const KernelLevel widest = runnable.back();
    EXPECT_EQ(zuro::KERNEL_LEVEL_FOR(nullptr), widest);
    EXPECT_EQ(zuro::KERNEL_LEVEL_FOR(""), widest);
    EXPECT_EQ(zuro::KERNEL_LEVEL_FOR("AVX2 "), widest);
    for (KernelLevel level : {KernelLevel::sse2, KernelLevel::avx2, KernelLevel::avx512}) {
        const bool runs = std::find(runnable.begin(), runnable.end(), level) != runnable.end();
        EXPECT_EQ(zuro::KERNEL_LEVEL_FOR(zuro::KERNEL_LEVEL_NAME(level)), runs ? level : widest)
            << zuro::KERNEL_LEVEL_NAME(level);
    }
}

// Level names in any letter case; anything else names none.
TEST(KernelLevels, NamesOfTheLevels) {
    const std::pair<const char*, bool> cases[] = {{"sse2", true},  {"AVX2", true},    {"Avx512", true},
                                                  {"", false},     {"bogus", false},  {"avx2 ", false},
                                                  {"avx", false},  {"avx5120", false}};
    for (const auto& [name, level] : cases) {
        KernelLevel named{};
        EXPECT_EQ(zuro::KERNEL_LEVEL_NAMED(name, named), level) << '"' << name << '"';
    }
    KernelLevel named{};
    ASSERT_TRUE(zuro::KERNEL_LEVEL_NAMED("AVX2", named));
    EXPECT_EQ(named, KernelLevel::avx2);
}

// The engine says at which level its kernels run; a value of
// ZURO_VECTOR_KERNELS that names no level stops it through the error path
// before the script's first line.
TEST(KernelLevels, TheEngineSaysItsLevelAndRefusesAValueThatIsNone) {
    const std::vector<KernelLevel> runnable = zuro::KERNEL_LEVELS_RUNNABLE();
    const std::string widest = zuro::KERNEL_LEVEL_NAME(runnable.back());
    struct Case {
        std::vector<std::string> environment;
        int status;
        std::string console;  // a line of the console
    };
    const std::string refusal = " names no level of the vector kernels (sse2, avx2, avx512)";
    const Case cases[] = {
        {{}, 0, " Vector kernels: " + widest + "\n"},
        {{"ZURO_VECTOR_KERNELS=SSE2"},
         0,
         runnable.front() == KernelLevel::sse2 ? std::string(" Vector kernels: sse2\n")
                                               : " Vector kernels: " + widest + " (this build has no sse2 kernels)\n"},
        {{"ZURO_VECTOR_KERNELS=bogus"}, 1, " Error: ZURO_VECTOR_KERNELS=bogus" + refusal + "\n"},
        {{"ZURO_VECTOR_KERNELS="}, 1, " Error: ZURO_VECTOR_KERNELS=" + refusal + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.environment.empty() ? "(unset)" : c.environment[0]);
        testsupport::TempDir dir;
        testsupport::writeFile(dir.file("lat.txt"), "a=1\n");
        const auto r = testsupport::runCommand(dir.path(), {{ZURO_BINARY}, c.environment}, 60);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.console), std::string::npos) << r.output;
        if (c.status == 1) {
            EXPECT_EQ(testsupport::readFile(dir.file("error.txt")), c.console);
        }
    }
}
