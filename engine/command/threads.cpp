#include "command/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include "command/err_msg.h"
#include "command/globals.h"

namespace zuro {

namespace {

std::atomic<bool> parallelLoop{false};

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

// The engine's threads: THREAD_COUNT() - 1 workers started at the first
// parallel loop and kept to the end, the calling thread making up the team.
// The team is always the same size, whatever the number of blocks.
//
// The engine shares its machine with other jobs: a thread waiting for the
// next loop sleeps instead of spinning without end, so it never holds a
// core for long that a working thread needs. Falling asleep and being woken
// for each of the step's loops costs more than the short loops themselves,
// though: while the machine's other work leaves a CPU for each thread (as
// seen when the team starts) a waiting thread first spins for a bounded
// while, which covers the gaps between the loops of one step. On a machine
// already busy with other work even that made steps slower, so there the
// threads sleep at once.
class Team {
public:
    // Starts the workers (again when the count changed, as tests change
    // it); a system that refuses a thread stops the engine through the
    // fatal path.
    void ensure(int threads) {
        if (size_ == threads && (threads == 1 || !workers_.empty())) return;
        stop();
        quit_.store(false, std::memory_order_relaxed);
        spin_ = threads > 1 && CPUS_FREE_FOR(threads);
        size_ = threads;
        try {
            const unsigned long now = generation_.load(std::memory_order_acquire);
            for (int t = 1; t < threads; ++t) workers_.emplace_back([this, t, now] { serve(t, now); });
        } catch (const std::system_error&) {
            stop();
            size_ = 1;
            ERR_MSG("Error: the system refused to start the " + std::to_string(threads) +
                    " threads of the engine; set OMP_NUM_THREADS to fewer");
        }
    }

    int size() const { return size_; }

    // job(t) on every member t = 0 .. size-1 (0 the calling thread); returns
    // when all have finished.
    void run(FunctionRef<void(int)> job) {
        job_ = &job;
        pending_.store(size_ - 1, std::memory_order_relaxed);
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        job(0);
        waitUntil(done_, [this] { return pending_.load(std::memory_order_acquire) == 0; });
        job_ = nullptr;
    }

    ~Team() { stop(); }

private:
    // How long a waiting thread spins before it sleeps.
    static constexpr std::chrono::microseconds SPIN_TIME{100};

    template <class Ready>
    void waitUntil(std::condition_variable& signal, Ready ready) {
        if (spin_) {
            const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
            for (unsigned k = 1; !ready(); ++k) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
                if (k % 64 == 0 && std::chrono::steady_clock::now() > until) break;
            }
        }
        if (ready()) return;
        std::unique_lock<std::mutex> lock(mutex_);
        signal.wait(lock, ready);
    }

    // Member `self`'s loop: each new generation is a job to take part in
    // (or the end); `seen` is the generation at its start.
    void serve(int self, unsigned long seen) {
        for (;;) {
            waitUntil(wake_, [&] { return generation_.load(std::memory_order_acquire) != seen; });
            seen = generation_.load(std::memory_order_acquire);
            if (quit_.load(std::memory_order_acquire)) return;
            (*job_)(self);
            if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                const std::lock_guard<std::mutex> lock(mutex_);
                done_.notify_one();
            }
        }
    }

    void stop() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            quit_.store(true, std::memory_order_release);
            generation_.fetch_add(1, std::memory_order_release);
        }
        wake_.notify_all();
        for (std::thread& w : workers_) w.join();
        workers_.clear();
    }

    bool spin_ = false;
    int size_ = 0;
    std::vector<std::thread> workers_;
    FunctionRef<void(int)>* job_ = nullptr;
    std::atomic<unsigned long> generation_{0};
    std::atomic<int> pending_{0};
    std::atomic<bool> quit_{false};
    std::mutex mutex_;
    std::condition_variable wake_, done_;
};

Team& team() {
    static Team t;
    return t;
}

// Runs body(b) for b in first..last on all the engine's threads, keeping the
// first fault. Block b belongs to member (b - first) mod threads, so a thread
// works on the same particles from loop to loop (the list parts are one
// block per thread) and finds them in its own cache; a member that has done
// its own blocks takes over those that another, late one has not started.
void runParallel(int first, int last, FirstFault& fault, FunctionRef<void(int)> body) {
    const int count = last - first + 1;
    Team& members = team();
    members.ensure(THREAD_COUNT());
    // Kept from loop to loop (the loops start on the engine's thread only).
    static std::vector<std::atomic<bool>> taken;
    if (taken.size() < static_cast<size_t>(count)) taken = std::vector<std::atomic<bool>>(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) taken[static_cast<size_t>(k)].store(false, std::memory_order_relaxed);
    parallelLoop.store(true);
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
    const int threads = members.size();
    members.run([&](int self) {
        for (int k = self; k < count; k += threads) work(k);
        for (int k = 0; k < count; ++k)
            if (!taken[static_cast<size_t>(k)].load(std::memory_order_relaxed)) work(k);
    });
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
