#include "core/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include "core/err_msg.h"
#include "core/globals.h"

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
// A loop wakes as many members as it has use for; the others sleep on.
// The loop is over when its blocks are: a member that wakes only after the
// others have done its share (its CPU was taken by other work) finds the
// loop closed and goes back to sleep, instead of holding the step up.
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
    // it) and measures what starting a loop costs; a system that refuses a
    // thread stops the engine through the fatal path.
    void ensure(int threads) {
        if (size_ == threads && (threads == 1 || !workers_.empty())) return;
        stop();
        quit_.store(false, std::memory_order_relaxed);
        free_ = threads > 1 ? FREE_CPUS() : 1;
        spin_ = threads > 1 && free_ >= threads;
        size_ = threads;
        members_ = std::make_unique<Member[]>(static_cast<size_t>(threads));
        try {
            for (int t = 1; t < threads; ++t) workers_.emplace_back([this, t] { serve(t); });
        } catch (const std::system_error&) {
            stop();
            size_ = 1;
            ERR_MSG("Error: the system refused to start the " + std::to_string(threads) +
                    " threads of the engine; set OMP_NUM_THREADS to fewer");
        }
        measureStarts();
    }

    int size() const { return size_; }
    // What starting a loop on m members costs (seconds), as measured when
    // the team started. A busy machine shows in those costs (its members
    // sleep and wait for their turns on the CPUs); the count of CPUs free is
    // not a bound: even then a loop of enough work gains from every member.
    double startCost(int m) const {
        if (m <= 1 || static_cast<size_t>(m) >= startCost_.size()) return 0.0;
        return startCost_[static_cast<size_t>(m)];
    }

    // job(t) on members t = 0 .. count-1 (0 the calling thread; count at
    // most size()) that wake in time, until the jobs have brought `left`
    // down to 0 (each job counts down what it has finished and wakes the
    // caller when it takes the last); returns when no member is still
    // inside a job. A member may run job(t) more than once (every job
    // must allow that) or not at all.
    void run(FunctionRef<void(int)> job, int count, std::atomic<int>& left) {
        job_ = &job;
        count_ = count;
        inside_.fetch_sub(CLOSED, std::memory_order_release);
        wakeHelpers(0);
        job(0);
        for (int l; (l = left.load(std::memory_order_acquire)) != 0;) awaitChange(left, l);
        inside_.fetch_add(CLOSED, std::memory_order_acq_rel);
        for (int in; (in = inside_.load(std::memory_order_acquire)) != CLOSED;) awaitChange(inside_, in);
        job_ = nullptr;
    }

    ~Team() { stop(); }

private:
    // How long a waiting thread spins before it sleeps.
    static constexpr std::chrono::microseconds SPIN_TIME{100};

    // Added to inside_ while no job may be entered.
    static constexpr int CLOSED = 1 << 30;

    // A member's own signal, on a cache line of its own: the generation of
    // the jobs it has been given.
    struct alignas(64) Member {
        std::atomic<unsigned> go{0};
    };

    // Returns once `value` no longer holds `old` (and, seldom, at other times).
    template <class T>
    void awaitChange(std::atomic<T>& value, T old) const {
        if (spin_) {
            const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
            for (unsigned k = 1; value.load(std::memory_order_acquire) == old; ++k) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
                if (k % 64 == 0 && std::chrono::steady_clock::now() > until) break;
            }
        }
        value.wait(old, std::memory_order_acquire);
    }

    // Waking a sleeping thread costs the waker about as much as a short
    // loop's share of work: each woken member wakes two more (member t
    // wakes 2t + 1 and 2t + 2), so the caller makes two of those calls
    // before it starts on its own share, not one for every member.
    void wakeHelpers(int self) {
        for (int t = 2 * self + 1; t <= 2 * self + 2 && t < count_; ++t) {
            std::atomic<unsigned>& go = members_[static_cast<size_t>(t)].go;
            go.fetch_add(1, std::memory_order_release);
            go.notify_one();
        }
    }

    // Member `self`'s loop: each new generation of its signal is a job to
    // take part in (or the end). The job is the one open when the member
    // gets in, whichever woke it.
    void serve(int self) {
        std::atomic<unsigned>& go = members_[static_cast<size_t>(self)].go;
        unsigned seen = 0;
        for (;;) {
            while (go.load(std::memory_order_acquire) == seen) awaitChange(go, seen);
            seen = go.load(std::memory_order_acquire);
            if (quit_.load(std::memory_order_acquire)) return;
            if ((inside_.fetch_add(1, std::memory_order_acq_rel) & CLOSED) == 0) {
                wakeHelpers(self);
                if (self < count_) (*job_)(self);
            }
            if (inside_.fetch_sub(1, std::memory_order_acq_rel) == CLOSED + 1) inside_.notify_one();
        }
    }

    // The median time of an empty job on m members, for each m, the team
    // just started; the counts take turns, so each meets
    // the machine as the others do. Each job follows a gap like that between
    // the loops of a step, so the members wait for it as they wait there:
    // spinning still where they spin, asleep where they sleep.
    void measureStarts() {
        constexpr int ROUNDS = 9;
        constexpr std::chrono::microseconds GAP{50};
        const int most = size_;
        std::vector<std::vector<double>> took(static_cast<size_t>(most) + 1);
        for (int r = 0; r < ROUNDS; ++r)
            for (int m = 2; m <= most; ++m) {
                for (const auto until = std::chrono::steady_clock::now() + GAP; std::chrono::steady_clock::now() < until;) {
                }
                const auto start = std::chrono::steady_clock::now();
                // Until every member has come: the loop's share of a late
                // one waits for it or goes to another member, either way
                // later than its own.
                std::atomic<int> coming{m};
                std::vector<std::atomic<bool>> came(static_cast<size_t>(m));
                run(
                    [&](int t) {
                        if (!came[static_cast<size_t>(t)].exchange(true) && coming.fetch_sub(1) == 1) coming.notify_one();
                    },
                    m, coming);
                took[static_cast<size_t>(m)].push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            }
        startCost_.assign(static_cast<size_t>(size_) + 1, 0.0);
        for (int m = 2; m <= most; ++m) {
            std::vector<double>& t = took[static_cast<size_t>(m)];
            std::nth_element(t.begin(), t.begin() + ROUNDS / 2, t.end());
            startCost_[static_cast<size_t>(m)] = t[ROUNDS / 2];
        }
    }

    void stop() {
        quit_.store(true, std::memory_order_release);
        for (size_t t = 1; t <= workers_.size(); ++t) {
            std::atomic<unsigned>& go = members_[t].go;
            go.fetch_add(1, std::memory_order_release);
            go.notify_one();
        }
        for (std::thread& w : workers_) w.join();
        workers_.clear();
    }

    bool spin_ = false;
    int size_ = 0;
    int free_ = 0;  // the CPUs free when the team started (0: not known)
    std::vector<double> startCost_;
    std::vector<std::thread> workers_;
    std::unique_ptr<Member[]> members_;
    FunctionRef<void(int)>* job_ = nullptr;
    int count_ = 0;                   // the members of the open job
    std::atomic<int> inside_{CLOSED};  // the members inside a job, + CLOSED between jobs
    std::atomic<bool> quit_{false};
};

Team& team() {
    static Team t;
    return t;
}

// Runs body(b) for b in first..last on `threads` of the engine's threads,
// keeping the first fault. Block b belongs to member (b - first) mod
// threads, so a thread works on the same particles from loop to loop (the
// list parts are one block per thread) and finds them in its own cache; a
// member that has done its own blocks takes over those that another, late
// one has not started, and the loop ends when the last block does.
void runParallel(int first, int last, int threads, FirstFault& fault, FunctionRef<void(int)> body) {
    const int count = last - first + 1;
    Team& members = team();
    members.ensure(THREAD_COUNT());
    threads = std::clamp(threads, 1, members.size());
    // Kept from loop to loop (the loops start on the engine's thread only).
    static std::vector<std::atomic<bool>> taken;
    if (taken.size() < static_cast<size_t>(count)) taken = std::vector<std::atomic<bool>>(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) taken[static_cast<size_t>(k)].store(false, std::memory_order_relaxed);
    parallelLoop.store(true);
    std::atomic<int> left{count};
    auto work = [&](int k) {
        if (taken[static_cast<size_t>(k)].exchange(true, std::memory_order_acq_rel)) return;
        const int b = first + k;
        if (!fault.after(b)) {
            try {
                body(b);
            } catch (...) {
                fault.keep(b);
            }
        }
        if (left.fetch_sub(1, std::memory_order_acq_rel) == 1) left.notify_one();
    };
    members.run(
        [&](int self) {
            for (int k = self; k < count; k += threads) work(k);
            for (int k = 0; k < count; ++k)
                if (!taken[static_cast<size_t>(k)].load(std::memory_order_relaxed)) work(k);
        },
        threads, left);
    parallelLoop.store(false);
}

}  // namespace

int AFFINITY_CPU_COUNT() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int FREE_CPUS() {
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    constexpr int SAMPLES = 5;
    long runnable = 0;
    for (int k = 0; k < SAMPLES; ++k) {
        if (k > 0) usleep(2000);
        std::FILE* f = std::fopen("/proc/stat", "r");
        if (f == nullptr) return 0;
        char line[256];
        long count = -1;
        while (count < 0 && std::fgets(line, sizeof line, f) != nullptr)
            if (std::sscanf(line, "procs_running %ld", &count) != 1) count = -1;
        std::fclose(f);
        if (count < 0) return 0;
        runnable += count - 1;  // this process is one of them
    }
    if (cpus <= 0) return 0;
    long free = (cpus * SAMPLES - runnable) / SAMPLES;
    // A machine whose load of the last minute fills its CPUs has none free
    // for long, however few tasks the moment's counts caught running (this
    // process, just started, is not in that load yet).
    double load = 0.0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) == 1) free = std::min(free, static_cast<long>(cpus + 1 - load));
        std::fclose(f);
    }
    return static_cast<int>(std::clamp(free, 1L, cpus));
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
    if (G.THREADS < 1) {
        G.THREADS = ENGINE_THREADS(std::getenv("OMP_NUM_THREADS"), AFFINITY_CPU_COUNT());
        const double cost = LOOP_START_FROM_ENVIRONMENT(std::getenv("ZURO_LOOP_START_COST"));
        if (cost > 0.0) G.LOOP_START_COST = cost;
    }
    return G.THREADS;
}

double LOOP_START_FROM_ENVIRONMENT(const char* value) {
    if (value == nullptr) return 0.0;
    char* end = nullptr;
    const double cost = std::strtod(value, &end);
    return end != value && *end == '\0' && cost > 0.0 && cost < 1.0 ? cost : 0.0;
}

double LOOP_START_COST(int threads) {
    threads = std::min(threads, THREAD_COUNT());
    if (threads <= 1) return 0.0;
    if (G.LOOP_START_COST > 0.0) return G.LOOP_START_COST * (threads - 1);
    Team& members = team();
    members.ensure(THREAD_COUNT());
    return members.startCost(threads);
}

int THREADS_WORTH(double seconds) {
    const int threads = THREAD_COUNT();
    if (threads <= 1 || !(seconds > 0.0)) return 1;
    if (seconds == HUGE_VAL) {
        int most = threads;
        while (most > 1 && LOOP_START_COST(most) == HUGE_VAL) --most;
        return most;
    }
    int best = 1;
    double least = seconds;
    for (int m = 2; m <= threads; ++m) {
        const double took = seconds / m + LOOP_START_COST(m);
        if (took < least) best = m, least = took;
    }
    return best;
}

int PART_COUNT(int particles, double seconds) {
    if (particles < 2 * SMALLEST_PART) return 1;
    return std::max(1, std::min(THREADS_WORTH(particles * seconds), particles / SMALLEST_PART));
}

Parts PARTICLE_PARTS(int first, int last, double seconds) {
    return Parts{first, last, PART_COUNT(last - first + 1, seconds)};
}

bool IN_PARALLEL_LOOP() { return parallelLoop.load(std::memory_order_relaxed); }

void FOR_BLOCKS(int count, FunctionRef<void(int)> body, double seconds) {
    int threads = IN_PARALLEL_LOOP() ? 1 : std::min(THREAD_COUNT(), count);
    if (threads > 1) threads = std::min(threads, THREADS_WORTH(seconds));
    if (threads <= 1) {
        for (int b = 0; b < count; ++b) body(b);
        return;
    }
    FirstFault fault(count);
    runParallel(0, count - 1, threads, fault, body);
    fault.raise();
}

void PRODUCE_IN_ORDER(int count, int window, FunctionRef<void(int)> produce, FunctionRef<void(int)> consume) {
    window = std::max(window, 1);
    const int threads = IN_PARALLEL_LOOP() ? 1 : std::min({THREAD_COUNT(), count, THREADS_WORTH(HUGE_VAL)});
    if (threads <= 1) {
        for (int b = 0; b < count; ++b) {
            produce(b);
            consume(b);
        }
        return;
    }
    for (int first = 0; first < count; first += window) {
        const int last = std::min(count, first + window) - 1;
        FirstFault fault(count);
        runParallel(first, last, threads, fault, produce);
        fault.raise();
        for (int b = first; b <= last; ++b) consume(b);
    }
}

}  // namespace zuro
