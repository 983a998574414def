#include "command/threads.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include "command/err_msg.h"
#include "command/globals.h"

namespace zuro {

namespace {

std::atomic<bool> parallelLoop{false};

// Threads of the team being started, 0 once it runs. The OpenMP runtime ends
// the process itself when the system refuses it a thread ("Thread creation
// failed", exit status 1): the handler at the exit leaves the message and
// the end line as ERR_MSG does.
std::atomic<int> teamStarting{0};

void reportRefusedThreads() {
    const int threads = teamStarting.exchange(0);
    if (threads > 0)
        REPORT_FATAL("Error: the system refused to start the " + std::to_string(threads) +
                     " threads of the engine; set OMP_NUM_THREADS to fewer");
}

// The first fault of a parallel loop by block number.
class FirstFault {
public:
    explicit FirstFault(int count) : block_(count) {}
    bool after(int b) const { return b > block_.load(std::memory_order_relaxed); }
    void keep(int b) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (b < block_.load()) {
            block_.store(b);
            fault_ = std::current_exception();
        }
    }
    // Stops the engine with the kept fault, as its block would have alone.
    void raise() const {
        if (!fault_) return;
        try {
            std::rethrow_exception(fault_);
        } catch (const DeferredFault& f) {
            ERR_MSG(f.message);
        }
    }

private:
    std::atomic<int> block_;
    std::mutex mutex_;
    std::exception_ptr fault_;
};

// Runs body(b) for b in first..last on all the engine's threads, keeping the
// first fault. The team is always the same size, even for fewer blocks than
// threads: the runtime ends the threads a smaller team leaves over and
// starts new ones for the next larger team, and that churn cost more than
// the loops themselves at tens of thousands of particles.
//
// Block b belongs to thread (b - first) mod threads, so a thread works on the
// same particles from loop to loop (the list parts are one block per thread)
// and finds them in its own cache; a thread that has done its own blocks
// takes over those that another, late thread has not started yet.
void runParallel(int first, int last, FirstFault& fault, FunctionRef<void(int)> body) {
    const int count = last - first + 1;
    // Kept from loop to loop (the loops start on the engine's thread only).
    static std::vector<std::atomic<bool>> taken;
    if (taken.size() < static_cast<size_t>(count)) taken = std::vector<std::atomic<bool>>(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) taken[static_cast<size_t>(k)].store(false, std::memory_order_relaxed);
    parallelLoop.store(true);
    static const bool guarded = std::atexit(reportRefusedThreads) == 0;
    if (guarded) teamStarting.store(THREAD_COUNT());
    auto work = [&](int k) {
        if (taken[static_cast<size_t>(k)].exchange(true, std::memory_order_acq_rel)) return;
        const int b = first + k;
        if (fault.after(b)) return;
        try {
            body(b);
        } catch (...) {
            fault.keep(b);
        }
    };
#pragma omp parallel num_threads(THREAD_COUNT())
    {
#if defined(_OPENMP)
        const int self = omp_get_thread_num(), threads = omp_get_num_threads();
#else
        const int self = 0, threads = 1;  // a build without OpenMP runs one thread
#endif
        if (self == 0) teamStarting.store(0);
        for (int k = self; k < count; k += threads) work(k);
        for (int k = 0; k < count; ++k)
            if (!taken[static_cast<size_t>(k)].load(std::memory_order_relaxed)) work(k);
    }
    parallelLoop.store(false);
}

}  // namespace

int AFFINITY_CPU_COUNT() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

bool CPUS_FREE_FOR(int threads) {
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    constexpr int SAMPLES = 5;
    long runnable = 0;
    for (int k = 0; k < SAMPLES; ++k) {
        if (k > 0) usleep(2000);
        std::FILE* f = std::fopen("/proc/stat", "r");
        if (f == nullptr) return false;
        char line[256];
        long count = -1;
        while (count < 0 && std::fgets(line, sizeof line, f) != nullptr)
            if (std::sscanf(line, "procs_running %ld", &count) != 1) count = -1;
        std::fclose(f);
        if (count < 0) return false;
        runnable += count - 1;  // this process is one of them
    }
    return cpus > 0 && runnable + static_cast<long>(threads) * SAMPLES <= cpus * SAMPLES;
}

int THREADS_FROM_ENVIRONMENT(const char* value, int fallback) {
    if (value == nullptr) return fallback;
    const char* p = value;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p < '0' || *p > '9') return fallback;
    long n = 0;
    while (*p >= '0' && *p <= '9' && n <= 100000) n = 10 * n + (*p++ - '0');
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != '\0' && *p != ',') return fallback;
    if (n < 1 || n > 100000) return fallback;
    return static_cast<int>(n);
}

int ENGINE_THREADS(const char* value, int cpus) {
    return std::min(THREADS_FROM_ENVIRONMENT(value, cpus), MAX_THREADS_PER_CPU * cpus);
}

int THREAD_COUNT() {
    if (G.THREADS < 1) G.THREADS = ENGINE_THREADS(std::getenv("OMP_NUM_THREADS"), AFFINITY_CPU_COUNT());
    return G.THREADS;
}

Parts PARTICLE_PARTS(int first, int last) {
    return Parts{first, last, PART_COUNT(last - first + 1, THREAD_COUNT())};
}

bool IN_PARALLEL_LOOP() { return parallelLoop.load(std::memory_order_relaxed); }

void FOR_BLOCKS(int count, FunctionRef<void(int)> body) {
    const int threads = std::min(THREAD_COUNT(), count);
    if (threads <= 1 || IN_PARALLEL_LOOP()) {
        for (int b = 0; b < count; ++b) body(b);
        return;
    }
    FirstFault fault(count);
    runParallel(0, count - 1, fault, body);
    fault.raise();
}

void PRODUCE_IN_ORDER(int count, int window, FunctionRef<void(int)> produce, FunctionRef<void(int)> consume) {
    window = std::max(window, 1);
    const int threads = std::min(THREAD_COUNT(), count);
    if (threads <= 1 || IN_PARALLEL_LOOP()) {
        for (int b = 0; b < count; ++b) {
            produce(b);
            consume(b);
        }
        return;
    }
    for (int first = 0; first < count; first += window) {
        const int last = std::min(count, first + window) - 1;
        FirstFault fault(count);
        runParallel(first, last, fault, produce);
        fault.raise();
        for (int b = first; b <= last; ++b) consume(b);
    }
}

}  // namespace zuro
