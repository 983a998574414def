// Threads of the particle loops: their number from OMP_NUM_THREADS or the
// CPU affinity, the fault a loop on several threads stops with, and sums
// taken in block order.
#include <cstdlib>
#include <string>
#include <vector>

#include "command/threads.h"
#include "engine_fixture.h"

using namespace zuro;

TEST(Threads, CountFromTheEnvironmentOrTheAffinity) {
    struct Case {
        const char* value;
        int count;
    };
    for (const Case& c : {Case{"4", 4}, Case{" 3 ", 3}, Case{"6,2", 6}, Case{"1", 1}, Case{nullptr, 9}, Case{"", 9},
                          Case{"0", 9}, Case{"-2", 9}, Case{"many", 9}, Case{"2x", 9}, Case{"99999999999", 9}})
        EXPECT_EQ(THREADS_FROM_ENVIRONMENT(c.value, 9), c.count) << (c.value ? c.value : "(unset)");

    const char* kept = std::getenv("OMP_NUM_THREADS");
    const std::string keep = kept ? kept : "";
    unsetenv("OMP_NUM_THREADS");
    SET_DEFAULTS();
    EXPECT_EQ(THREAD_COUNT(), AFFINITY_CPU_COUNT());
    setenv("OMP_NUM_THREADS", "3", 1);
    SET_DEFAULTS();
    EXPECT_EQ(THREAD_COUNT(), 3);
    if (kept) setenv("OMP_NUM_THREADS", keep.c_str(), 1);
    else unsetenv("OMP_NUM_THREADS");
}

class ThreadsTest : public EngineTest {};

// Faults in several blocks: the engine stops with that of the lowest block,
// as one thread taking the blocks in order would.
TEST_F(ThreadsTest, FaultOfTheLowestBlockStopsTheEngine) {
    for (int threads : {1, 4}) {
        G.THREADS = threads;
        EXPECT_EQ(fatalMessage([] {
                      FOR_BLOCKS(40, [](int b) {
                          if (b == 7 || b == 9 || b == 31) ERR_MSG("fault in block " + std::to_string(b));
                      });
                  }),
                  " fault in block 7")
            << threads;
    }
}

// Terms produced on any thread are taken in block order.
TEST_F(ThreadsTest, ProducedBlocksAreTakenInOrder) {
    G.THREADS = 4;
    std::vector<int> produced(100, -1), taken;
    PRODUCE_IN_ORDER(
        100, 8, [&](int b) { produced[static_cast<size_t>(b % 8)] = b; },
        [&](int b) { taken.push_back(produced[static_cast<size_t>(b % 8)]); });
    ASSERT_EQ(taken.size(), 100u);
    for (int b = 0; b < 100; ++b) EXPECT_EQ(taken[static_cast<size_t>(b)], b);
}
