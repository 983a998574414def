// Threads of the engine's particle loops. A loop is cut into blocks whose
// bounds do not depend on the number of threads; each block is worked by one
// thread from its first to its last index, so every value summed inside a
// block (the force on a particle from its partners, in their order) comes
// out alike for any number of threads. Values that a loop sums over blocks
// are added on the calling thread in block order.
//
// A fault inside a block (any ERR_MSG) stops that block; after the loop the
// fault of the lowest block is raised through ERR_MSG on the calling thread,
// so the engine stops with the message a single thread would have given
// when each block raises its faults in the order of its indices.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <utility>

namespace zuro {

// Threads of the loops (G.THREADS, set on first use from OMP_NUM_THREADS,
// with G.LOOP_START_COST from ZURO_LOOP_START_COST when that gives one).
int THREAD_COUNT();
// The count a value of OMP_NUM_THREADS asks for: its first number (the
// variable may list the counts of nested levels, "4,2"), or `fallback` when
// the value is missing or does not start with a positive whole number.
int THREADS_FROM_ENVIRONMENT(const char* value, int fallback);
// More threads than this per CPU only wait for each other at every loop,
// and tens of thousands of them exhaust the runtime's stack or the system.
inline constexpr int MAX_THREADS_PER_CPU = 4;
// The threads the engine runs for a value of OMP_NUM_THREADS on `cpus` CPUs:
// the count it asks for (`cpus` by default), at most MAX_THREADS_PER_CPU
// per CPU.
int ENGINE_THREADS(const char* value, int cpus);
// The CPUs the process may run on: those of its affinity, no more than its
// cgroups' CPU quota allows; at least 1.
int USABLE_CPU_COUNT();
// The CPUs of the calling thread's affinity, at least 1.
int AFFINITY_CPU_COUNT();
// The CPUs a quota of `quota` microseconds of CPU time per `period` gives
// (rounded up), or 0 for no quota (quota not positive).
int CPUS_OF_QUOTA(long long quota, long long period);
// The CPUs allowed by the text of a cgroup v2 "cpu.max" file ("max 100000",
// "150000 100000"), 0 for none or for a text it cannot read.
int CPUS_OF_CPU_MAX(const std::string& text);
// The smallest CPU quota (in CPUs, 0 for none) of the cgroups of the
// process and of their ancestors, found from the texts of
// /proc/self/cgroup and /proc/self/mountinfo; `root` is put before every
// path read (a test's tree of files, "" for the real one). Both cgroup
// versions: v2 "cpu.max", v1 "cpu.cfs_quota_us" with "cpu.cfs_period_us".
int CGROUP_CPU_LIMIT(const std::string& cgroups, const std::string& mountinfo, const std::string& root = "");
// The cost of starting a loop for each thread it wakes that a value of
// ZURO_LOOP_START_COST gives in place of the measured costs (seconds, for
// tests and measurements), or 0 when it gives none.
double LOOP_START_FROM_ENVIRONMENT(const char* value);

// While a run lasts the threads wait for the next loop spinning, which
// costs a loop's start a microsecond or two instead of the tens a sleeping
// thread takes to wake; but only while each has a CPU of its own. This
// decides, from what the run's loops measure, whether they spin. A spinning
// member joins a loop within microseconds of its call; one that comes LATE
// or more after it, or only at a later loop, was kept from its CPU by other
// work for that long. When the members lose more than SHARED of their time
// so over a WINDOW (of time), as much as another busy thread on every
// fourth CPU takes, the run shares its CPUs: the threads sleep between
// loops (after a spin as short as the gaps within a step), and after a
// pause try spinning again for a window; the pause doubles (to
// LONGEST_PAUSE) while the CPUs stay shared and starts again from
// FIRST_PAUSE once they are not. (The system's own threads take a few per
// cent now and then: a spinning team rides that out.)
class SpinPolicy {
public:
    static constexpr double LATE = 50e-6;
    static constexpr double WINDOW = 0.05;
    static constexpr double SHARED = 0.25;
    static constexpr double FIRST_PAUSE = 0.05;
    static constexpr double LONGEST_PAUSE = 3.2;

    // `ownCpus` false: never spin (more threads than CPUs).
    explicit SpinPolicy(bool ownCpus = true) : allowed_(ownCpus) {}
    bool spinning() const { return allowed_ && spinning_; }
    // A loop that started at `now` (seconds) with `members` of it spinning
    // (besides the caller) when called; `lost`: the seconds, summed over the
    // members, that passed between a call and the member's coming, for each
    // that came LATE or more after its call.
    void loop(int members, double lost, double now);
    // The pause the next shared window sleeps for.
    double pause() const { return pause_; }

private:
    bool allowed_;
    bool spinning_ = true;
    double windowStart_ = -1.0, lost_ = 0.0;
    int members_ = 0;
    double pause_ = FIRST_PAUSE;
    double sleepUntil_ = 0.0;
};

// While one lives (a run, a minimisation, a Monte Carlo run, a charge
// equilibration) the threads wait for the next loop spinning, as the
// SpinPolicy allows; between such spans they sleep. Spans may nest.
class KeepTeamAwake {
public:
    KeepTeamAwake();
    ~KeepTeamAwake();
    KeepTeamAwake(const KeepTeamAwake&) = delete;
    KeepTeamAwake& operator=(const KeepTeamAwake&) = delete;
};

// For tests: hook() is called on a member thread each time it leaves a
// loop, when it holds none of its blocks (nullptr: nothing).
void WHEN_A_MEMBER_LEFT_A_LOOP(void (*hook)());

// Set while blocks run on several threads: ERR_MSG then throws a
// DeferredFault instead of stopping the engine at once.
bool IN_PARALLEL_LOOP();
struct DeferredFault {
    std::string message;
};

// Where in the code a loop is called, its file and line, taken at the caller
// by the default argument LoopSite::here(). (The compilers' builtins: the
// library's std::source_location needs a newer clang than the sanitizer
// builds may have.)
struct LoopSite {
    const char* file;
    unsigned line;
    static constexpr LoopSite here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};

// A callable taken by reference, without allocation.
template <class Signature>
class FunctionRef;
template <class R, class... A>
class FunctionRef<R(A...)> {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, FunctionRef>>>
    FunctionRef(F&& f)  // NOLINT: converts implicitly like a function pointer
        : object_(const_cast<void*>(static_cast<const void*>(&f))), call_([](void* o, A... a) -> R {
              return (*static_cast<std::remove_reference_t<F>*>(o))(std::forward<A>(a)...);
          }) {}
    R operator()(A... a) const { return call_(object_, std::forward<A>(a)...); }

private:
    void* object_;
    R (*call_)(void*, A...);
};

// What starting a loop on `threads` threads costs (seconds): on threads
// that spin, the signal's way to each and their finishing; on sleeping ones
// their waking, as measured (or, when set, G.LOOP_START_COST for each thread
// woken). 0 on one thread.
double LOOP_START_COST(int threads);
// The threads worth waking for a loop of about `seconds` of work on one
// thread: the count that ends it soonest, its share of the work and the
// start of the loop together (the fewest of equals), at most THREAD_COUNT();
// for HUGE_VAL, all of them.
int THREADS_WORTH(double seconds);

// body(b) for the blocks b = 0 .. count-1 on the threads worth waking for
// `seconds`, the loop's work on one thread (THREADS_WORTH). A run times the
// loops of each call site on their own (LoopChoice): a routine that runs
// the loops of its callers passes on its caller's site.
void FOR_BLOCKS(int count, FunctionRef<void(int)> body, double seconds = HUGE_VAL,
                LoopSite site = LoopSite::here());

// produce(b) for the blocks on several threads, and consume(b) on the
// calling thread for b = 0, 1, ... in order, each after its produce(b) has
// finished. At most `window` blocks are produced ahead of their consumer, so
// produce(b) may write into a buffer of slot b % window that consume(b)
// reads.
void PRODUCE_IN_ORDER(int count, int window, FunctionRef<void(int)> produce, FunctionRef<void(int)> consume);

// Work of one thread on one entry of a neighbour list (seconds): a pair of
// the pair kinds and the embedded-atom method, and an entry of a full row of
// a many-body kind with the triplets it takes part in. Taken low, so that a
// loop is rather given a thread too few than one that only waits.
inline constexpr double ENTRY_SECONDS = 2e-9;
inline constexpr double MANY_BODY_ENTRY_SECONDS = 2e-8;
// A part of fewer particles than this shares its cache lines of forces and
// positions with the next part more than it keeps to itself.
inline constexpr int SMALLEST_PART = 32;

// first..last cut into `count` parts of nearly equal size: part t is
// begin(t) .. end(t); `seconds`, the work of all of them on one thread, when
// known (FOR_PARTS wakes the threads worth it).
struct Parts {
    int first, last, count;
    double seconds = HUGE_VAL;
    int begin(int t) const { return first + static_cast<int>(static_cast<long long>(t) * (last - first + 1) / count); }
    int end(int t) const { return begin(t + 1) - 1; }
};
// Parts for `particles` particles whose loop takes about `seconds` on one
// thread for each of them: one per thread worth waking for the whole while
// the threads are awake (as they are in a run), none smaller than
// SMALLEST_PART, at least one. The parts decide which thread works on which
// particles, never the values: every loop over parts gives the same bytes
// for any cut.
int PART_COUNT(int particles, double seconds);
// Particles first..last cut for the loops that take each particle on its
// own (integrators, wrapping into the box), as PART_COUNT cuts them for
// `seconds` of work on each (by default a few of its numbers read and
// written, as in a half kick).
Parts PARTICLE_PARTS(int first, int last, double seconds = 4e-9);
// body(t) for the parts t = 0 .. parts.count-1 (FOR_BLOCKS for their work).
inline void FOR_PARTS(const Parts& parts, FunctionRef<void(int)> body,
                      LoopSite site = LoopSite::here()) {
    FOR_BLOCKS(parts.count, body, parts.seconds, site);
}

// Blocks of `size` indices covering first..last: how many, and the bounds of
// block b.
struct Blocks {
    int first, last, size;
    int count() const { return last < first ? 0 : (last - first) / size + 1; }
    int begin(int b) const { return first + b * size; }
    int end(int b) const { return b == count() - 1 ? last : first + (b + 1) * size - 1; }
};

}  // namespace zuro
