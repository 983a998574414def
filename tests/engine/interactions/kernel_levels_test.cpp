// The choice of the vector kernels' level: the widest the processor runs,
// or the one named, but never one the processor lacks. (Whole runs on every
// level: thread_count_run_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>

#include "interactions/kernel_levels.h"

using zuro::KernelLevel;

TEST(KernelLevels, TheWidestRunnableUnlessANameHoldsItLower) {
    const std::vector<KernelLevel> runnable = zuro::KERNEL_LEVELS_RUNNABLE();
    ASSERT_FALSE(runnable.empty());
    EXPECT_EQ(runnable.front(), KernelLevel::sse2);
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
