// Threads of the particle loops: their number from OMP_NUM_THREADS or the
// CPU affinity, the fault a loop on several threads stops with, and sums
// taken in block order.
#include <sys/resource.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/threads.h"
#include "engine_fixture.h"
#include "engine_process.h"

using namespace zuro;

TEST(Threads, CountFromTheEnvironmentOrTheAffinity) {
    struct Case {
        const char* value;
        int count;
    };
    for (const Case& c : {Case{"4", 4}, Case{" 3 ", 3}, Case{"6,2", 6}, Case{"1", 1}, Case{nullptr, 9}, Case{"", 9},
                          Case{"0", 9}, Case{"-2", 9}, Case{"many", 9}, Case{"2x", 9}, Case{"99999999999", 9}})
        EXPECT_EQ(THREADS_FROM_ENVIRONMENT(c.value, 9), c.count) << (c.value ? c.value : "(unset)");
    // At most a few threads per CPU.
    for (const Case& c : {Case{"8", 8}, Case{"36", 36}, Case{"37", 36}, Case{"100000", 36}, Case{nullptr, 9}})
        EXPECT_EQ(ENGINE_THREADS(c.value, 9), c.count) << (c.value ? c.value : "(unset)");

    const char* kept = std::getenv("OMP_NUM_THREADS");
    const std::string keep = kept ? kept : "";
    unsetenv("OMP_NUM_THREADS");
    SET_DEFAULTS();
    EXPECT_EQ(THREAD_COUNT(), AFFINITY_CPU_COUNT());
    setenv("OMP_NUM_THREADS", "3", 1);
    SET_DEFAULTS();
    EXPECT_EQ(THREAD_COUNT(), 3);
    setenv("OMP_NUM_THREADS", "100000", 1);
    SET_DEFAULTS();
    EXPECT_EQ(THREAD_COUNT(), MAX_THREADS_PER_CPU * AFFINITY_CPU_COUNT());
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

// A loop wakes the number of threads that ends it soonest, its share of the
// work and what starting it costs (measured for each count when the threads
// start) together; the particles are cut into as many parts, none smaller
// than SMALLEST_PART.
TEST_F(ThreadsTest, LoopsWakeTheThreadsWorthTheirWork) {
    // However busy the machine, every count of threads has a measured cost.
    G.THREADS = 4;
    for (int m = 2; m <= 4; ++m) {
        const double cost = LOOP_START_COST(m);
        EXPECT_TRUE(cost > 0.0 && cost < 0.1) << m << " " << cost;
    }
    EXPECT_EQ(LOOP_START_FROM_ENVIRONMENT("2e-6"), 2e-6);
    for (const char* value : {static_cast<const char*>(nullptr), "", "0", "-1e-6", "fast", "1e-6s", "5"})
        EXPECT_EQ(LOOP_START_FROM_ENVIRONMENT(value), 0.0) << (value ? value : "(unset)");
    G.THREADS = 8;
    // Each thread woken adds 5 microseconds.
    G.LOOP_START_COST = 5e-6;
    struct Worth {
        double seconds;
        int threads;
    };
    for (const Worth c : {Worth{0.0, 1}, Worth{4e-6, 1}, Worth{1.1e-5, 2}, Worth{1.2e-4, 5}, Worth{1.0, 8}})
        EXPECT_EQ(THREADS_WORTH(c.seconds), c.threads) << c.seconds;
    struct Cut {
        int particles;
        double seconds, startCost;
        int parts;
    };
    // 1,000 atoms of some 40 pairs each at 2 ns a pair: 80 microseconds.
    for (const Cut c : {Cut{1000, 8e-8, 5e-7, 8}, Cut{1000, 8e-8, 5e-6, 4}, Cut{1000, 8e-8, 1e-4, 1},
                        Cut{100, 1.0, 5e-6, 3}, Cut{63, 1.0, 5e-6, 1}}) {
        G.LOOP_START_COST = c.startCost;
        EXPECT_EQ(PART_COUNT(c.particles, c.seconds), c.parts) << c.particles << " " << c.startCost;
    }
    // A loop worth two threads: its blocks run on no more.
    G.LOOP_START_COST = 1e-3;
    std::mutex mutex;
    std::set<std::thread::id> ran;
    FOR_BLOCKS(
        64,
        [&](int) {
            const std::lock_guard<std::mutex> lock(mutex);
            ran.insert(std::this_thread::get_id());
        },
        2.5e-3);
    EXPECT_GE(ran.size(), 1u);
    EXPECT_LE(ran.size(), 2u);
}

// Loops in quick succession, of a few short blocks each, on threads that
// often wake only after the others have finished the loop: every block runs
// once, and what it wrote is there when the loop returns.
TEST_F(ThreadsTest, EveryBlockRunsOnceHoweverLateAThreadWakes) {
    G.THREADS = 8;
    G.LOOP_START_COST = 1e-9;
    std::vector<int> ran(40);
    for (int loop = 0; loop < 3000; ++loop) {
        const int count = 1 + loop % static_cast<int>(ran.size());
        FOR_BLOCKS(count, [&](int b) { ran[static_cast<size_t>(b)] += 1; }, 1.0);
        for (int b = 0; b < count; ++b) ASSERT_EQ(std::exchange(ran[static_cast<size_t>(b)], 0), 1) << loop << " " << b;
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

// The engine program asked for far more threads than it may start, and
// refused the threads it asks for: it runs, or stops through the fatal path.
TEST(Threads, CountsTheSystemCanNotGiveTheEngine) {
    // 1372 atoms, enough for the output loops on several threads.
    const std::string script = engineprocess::argonJob(7, "print 5\nrun 10\nfinish\n");
    struct Case {
        testsupport::Launch launch;
        int status;
        const char* error;
    };
    const unsigned long long GiB = 1ULL << 30;
    const Case cases[] = {
        {{{ZURO_BINARY}, {"OMP_NUM_THREADS=100000"}}, 0, ""},
        // A thread's stack takes as much room as the stack limit gives: three
        // of them do not fit into the room the process has.
        {{{ZURO_BINARY}, {"OMP_NUM_THREADS=4"}, {{RLIMIT_STACK, GiB}, {RLIMIT_AS, 2 * GiB}}},
         1,
         " Error: the system refused to start the 4 threads of the engine; set OMP_NUM_THREADS to fewer\n"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        testsupport::writeFile(dir.file("lat.txt"), script);
        const auto r = testsupport::runCommand(dir.path(), c.launch, 60);
        EXPECT_EQ(r.status, c.status) << c.launch.environment[0] << "\n" << r.output;
        EXPECT_EQ(engineprocess::withoutPlace(testsupport::readFile(dir.file("error.txt"))), c.error)
            << c.launch.environment[0];
        EXPECT_EQ(testsupport::readFile(dir.file("out_xyz.txt")), engineprocess::END_LINE) << c.launch.environment[0];
    }
}
