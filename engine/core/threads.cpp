#include "core/threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/loop_choice.h"

namespace zuro {

namespace {

std::atomic<bool> parallelLoop{false};
std::atomic<void (*)()> memberLeftLoop{nullptr};

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline void cpuPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The longest a thread sleeps on a word before it looks at it again. The
// handshake below loses no wake-up; the bound keeps a waiter from sleeping
// for good should a waker ever be missing all the same.
constexpr long SLEEP_BOUND_NS = 10'000'000;

// A 32-bit word that threads wait on for a change: the waiter may spin on
// it, or sleep on it once it has said so in `sleeping`; a thread that
// changes it wakes a sleeper.
struct Word {
    std::atomic<uint32_t> value{0};
    std::atomic<uint32_t> sleeping{0};

    // Every change of the value (stores and read-modify-writes alike) and
    // the waiter's word that it sleeps are sequentially consistent: in their
    // single order either the change comes first, and the waiter sees it
    // before it sleeps, or the word that it sleeps does, and the changer
    // sees it and wakes it. (With a weaker change the changer's look at
    // `sleeping` may be ordered before its change, and both miss.)
    void wake() {
        if (sleeping.load(std::memory_order_seq_cst) != 0)
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&value), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
    void set(uint32_t v) {
        value.store(v, std::memory_order_seq_cst);
        wake();
    }
    // Sleeps while the value is `seen` (returns early now and then).
    void sleepWhile(uint32_t seen) {
        sleeping.store(1, std::memory_order_seq_cst);
        if (value.load(std::memory_order_seq_cst) == seen) {
            const timespec bound{0, SLEEP_BOUND_NS};
            syscall(SYS_futex, reinterpret_cast<uint32_t*>(&value), FUTEX_WAIT_PRIVATE, seen, &bound, nullptr, 0);
        }
        sleeping.store(0, std::memory_order_relaxed);
    }
};

// How a thread waits until done(), the word changing whenever that may have
// come true: it spins with the processor's pause, after PAUSE_ONLY yielding
// its CPU between the looks (another thread that wants the CPU gets it),
// until limit() seconds have passed (looked at now and then: it may change
// while the thread waits), and then sleeps. The gaps between the loops of
// a step, and the waits for the last part of a loop, are shorter than
// PAUSE_ONLY: a yield there would only delay the look.
constexpr double PAUSE_ONLY = 1e-3;
// As long as an OpenMP runtime's threads spin by default: a run's serial
// stretches (its reports, its files) are shorter.
constexpr double SPIN_LIMIT = 0.2;
// How long a thread spins before it sleeps when the team sleeps between
// loops: the gaps between the loops of a step are shorter.
constexpr double SHORT_SPIN = 50e-6;

template <class Limit, class Done>
void await(Word& word, Limit&& limit, Done&& done) {
    if (done()) return;
    double start = 0.0;
    for (unsigned k = 1;; ++k) {
        cpuPause();
        if (done()) return;
        if (k % 64 != 0) continue;
        const double now = secondsNow();
        if (start == 0.0) start = now;
        const double spun = now - start;
        if (spun >= limit()) break;
        if (spun > PAUSE_ONLY) sched_yield();
    }
    for (;;) {
        const uint32_t seen = word.value.load(std::memory_order_acquire);
        if (done()) return;
        word.sleepWhile(seen);
        if (done()) return;
    }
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

// The levels of the tree by which a sleeping team of m is woken (member t
// wakes 2t + 1 and 2t + 2): 1 for 2 or 3, 2 for 4 to 7, ...
int wakeLevels(int m) {
    int levels = 0;
    for (int reach = 1; reach < m; reach = 2 * reach + 1) ++levels;
    return levels;
}

// What starting a loop on m members of a spinning team costs: the signal's
// way to each member and the count of their finished blocks back (cache
// lines that cross between cores), about a microsecond for the first.
double awakeStartCost(int m) { return m <= 1 ? 0.0 : 1.0e-6 + 0.25e-6 * (m - 2); }

// The engine's threads: THREAD_COUNT() - 1 members started at the first
// parallel loop and kept to the end, the calling thread (member 0) making up
// the team. A loop's blocks are cut into one range per member it calls;
// each member works through its own range and then takes what is left of
// the others', so the loop is over when its blocks are: a member that comes
// late (other work had its CPU) finds its blocks done, or the loop closed,
// and waits for the next.
//
// While a run keeps the team awake (KeepTeamAwake) and each member has a
// CPU of its own, a waiting member spins; otherwise, and when the run's
// loops measure that its CPUs are shared (SpinPolicy), it sleeps and is
// woken through a tree.
class Team {
public:
    // Starts the members (again when the count changed, as tests change
    // it); a system that refuses a thread stops the engine through the
    // fatal path.
    void ensure(int threads) {
        if (size_ == threads && (threads == 1 || !workers_.empty())) return;
        stop();
        quit_.store(false, std::memory_order_relaxed);
        size_ = threads;
        ownCpus_ = threads <= USABLE_CPU_COUNT();
        policy_ = SpinPolicy(ownCpus_);
        members_ = std::make_unique<Member[]>(static_cast<size_t>(threads));
        asleep_.assign(static_cast<size_t>(threads), 0);
        updateSpin();
        try {
            for (int t = 1; t < threads; ++t) workers_.emplace_back([this, t] { serve(t); });
        } catch (const std::system_error&) {
            stop();
            size_ = 1;
            ERR_MSG("Error: the system refused to start the " + std::to_string(threads) +
                    " threads of the engine; set OMP_NUM_THREADS to fewer");
        }
    }

    int size() const { return size_; }
    // Whether a run keeps the members spinning between its loops.
    bool spinningInRun() const { return awakeSpans_ > 0 && spinning(); }

    // What a loop on m members costs to start now: on an awake team the
    // signal's way, on a sleeping one the wake-ups as measured.
    double startCost(int m) const {
        if (m <= 1) return 0.0;
        return spinning() ? awakeStartCost(m) : wakeLatency_ * wakeLevels(m);
    }

    // A run starts (on) or ends; each run judges its CPUs afresh.
    void awake(bool on) {
        awakeSpans_ += on ? 1 : -1;
        if (on && awakeSpans_ == 1) policy_ = SpinPolicy(ownCpus_), choice.clear();
        updateSpin();
    }

    // body(k) for k = 0 .. count-1 on `m` members (the caller among them).
    void run(FunctionRef<void(int)> body, int count, int m) {
        const uint32_t generation = ++generation_;
        body_ = &body;
        membersIn_.store(m, std::memory_order_seq_cst);
        left_.value.store(static_cast<uint32_t>(count), std::memory_order_seq_cst);
        start_ = secondsNow();
        // Each range is tagged with the loop's generation before its end
        // changes (see sweep).
        for (int t = 0; t < m; ++t) {
            Member& member = members_[static_cast<size_t>(t)];
            const auto begin = static_cast<uint64_t>(static_cast<long long>(t) * count / m);
            member.next.store(static_cast<uint64_t>(generation) << 32 | begin, std::memory_order_seq_cst);
            member.end.store(static_cast<int>(static_cast<long long>(t + 1) * count / m), std::memory_order_seq_cst);
        }
        // Every member is called at once; a sleeping one is woken by the
        // caller (members 1 and 2) or by its parent in the tree. The words
        // are all stored before anyone is woken, the last member's first: a
        // parent that sees its own word then sees its children's too, so it
        // never leaves a sleeping child to its sleep's bound.
        const int called = m - 1;
        for (int t = m - 1; t >= 1; --t) {
            Member& member = members_[static_cast<size_t>(t)];
            member.go.value.store(generation, std::memory_order_seq_cst);
            asleep_[static_cast<size_t>(t)] = member.go.sleeping.load(std::memory_order_seq_cst) != 0;
        }
        for (int t = 1; t <= std::min(2, m - 1); ++t) members_[static_cast<size_t>(t)].go.wake();
        sweep(0, generation);
        // The loop is over when its blocks are: a member that holds none is
        // not waited for (it can take no block of a later loop by mistake).
        // (The members the caller waits for are at work: asleep, it waits
        // no longer than a short spin.)
        const auto limit = [&] { return spinning() ? SPIN_LIMIT : SHORT_SPIN; };
        await(left_, limit, [&] { return left_.value.load(std::memory_order_seq_cst) == 0; });
        body_ = nullptr;
        if (called > 0) measure(generation, m);
    }

    ~Team() { stop(); }

private:
    // A member's signal and its range of the open loop's blocks, on cache
    // lines of its own.
    struct alignas(64) Member {
        // (Counted as asleep until its thread has started.)
        Member() { go.sleeping.store(1, std::memory_order_relaxed); }
        Word go;  // the generation of the loop it was last called to
        // Its range of the open loop's blocks: the loop's generation (high
        // half) and its next block, and one past its last block.
        std::atomic<uint64_t> next{0};
        std::atomic<int> end{0};
        // When it last came to a loop (seconds), and to which.
        std::atomic<double> cameAt{0.0};
        std::atomic<uint32_t> joined{0};
        // (The caller's:) the start of the first loop it was called to and
        // missed since it last came, or -1.
        double missedSince = -1.0;
    };

    bool spinning() const { return spin_.load(std::memory_order_relaxed); }
    void updateSpin() { spin_.store(awakeSpans_ > 0 && policy_.spinning(), std::memory_order_relaxed); }

    // Member `self` works through its own blocks of loop `generation` and
    // then the others'; the count of those it ran goes to left_ at the end.
    // A block is taken by moving its owner's next past it, only while that
    // still holds this generation: a member late for a loop that has ended
    // finds another generation there (or its blocks taken) and takes
    // nothing, so no loop waits for it. (The caller tags a range before it
    // changes its end, all sequentially consistent: a member that read the
    // end of a later loop fails to move next.) The loop cannot end while a
    // block of it is taken and not finished, so body_ and left_ are still
    // the loop's when a member runs one.
    void sweep(int self, uint32_t generation) {
        const int m = membersIn_.load(std::memory_order_seq_cst);
        int ran = 0;
        for (int s = 0; s < m; ++s) {
            Member& owner = members_[static_cast<size_t>((self + s) % m)];
            uint64_t next = owner.next.load(std::memory_order_seq_cst);
            while (next >> 32 == generation) {
                const int k = static_cast<int>(static_cast<uint32_t>(next));
                if (k >= owner.end.load(std::memory_order_seq_cst)) break;
                if (!owner.next.compare_exchange_weak(next, next + 1, std::memory_order_seq_cst)) continue;
                (*body_)(k);
                ++ran;
                next = owner.next.load(std::memory_order_seq_cst);
            }
        }
        if (ran > 0 && left_.value.fetch_sub(static_cast<uint32_t>(ran), std::memory_order_seq_cst) ==
                           static_cast<uint32_t>(ran))
            left_.wake();
    }

    // Member `self`'s life: each new generation of its signal is a loop to
    // take part in (or the end). The loop is the one open when the member
    // gets in, whichever called it.
    void serve(int self) {
        Member& me = members_[static_cast<size_t>(self)];
        me.go.sleeping.store(0, std::memory_order_seq_cst);
        uint32_t seen = 0;
        for (;;) {
            await(
                me.go, [&] { return spinning() ? SPIN_LIMIT : SHORT_SPIN; },
                [&] { return me.go.value.load(std::memory_order_acquire) != seen; });
            seen = me.go.value.load(std::memory_order_acquire);
            if (quit_.load(std::memory_order_acquire)) return;
            // Wake the members below in the tree that were called with it.
            for (int c = 2 * self + 1; c <= 2 * self + 2 && c < size_; ++c) {
                Member& child = members_[static_cast<size_t>(c)];
                if (child.go.value.load(std::memory_order_seq_cst) == seen) child.go.wake();
            }
            me.cameAt.store(secondsNow(), std::memory_order_relaxed);
            me.joined.store(seen, std::memory_order_release);
            sweep(self, seen);
            if (auto hook = memberLeftLoop.load(std::memory_order_relaxed)) hook();
        }
    }

    // What the loop just over tells: of the members that were spinning when
    // called, how long those that came late kept it waiting (one that missed
    // loops counts from the first it missed); of those that slept, how long
    // their waking took.
    void measure(uint32_t generation, int m) {
        int spinners = 0;
        double lost = 0.0, woke = 0.0;
        bool anyAsleep = false;
        for (int t = 1; t < m; ++t) {
            Member& member = members_[static_cast<size_t>(t)];
            const bool came = member.joined.load(std::memory_order_acquire) == generation;
            const double arrival = member.cameAt.load(std::memory_order_relaxed) - start_;
            if (asleep_[static_cast<size_t>(t)]) {
                anyAsleep = true;
                if (came) woke = std::max(woke, arrival);
                member.missedSince = -1.0;
                continue;
            }
            ++spinners;
            if (!came) {
                if (member.missedSince < 0.0) member.missedSince = start_;
            } else if (member.missedSince >= 0.0) {
                lost += start_ + arrival - member.missedSince;
                member.missedSince = -1.0;
            } else if (arrival >= SpinPolicy::LATE) {
                lost += arrival;
            }
        }
        if (anyAsleep && woke > 0.0) wakeLatency_ += (woke / wakeLevels(m) - wakeLatency_) / 8.0;
        if (awakeSpans_ > 0) {
            policy_.loop(spinners, lost, start_);
            updateSpin();
        }
    }

    void stop() {
        quit_.store(true, std::memory_order_release);
        for (size_t t = 1; t <= workers_.size(); ++t) {
            Word& go = members_[t].go;
            go.set(go.value.load(std::memory_order_relaxed) + 1);
        }
        for (std::thread& w : workers_) w.join();
        workers_.clear();
    }

public:
    // The counts the run's loops keep (used by the calling thread alone).
    LoopChoice choice;

private:
    int size_ = 0;
    std::vector<std::thread> workers_;
    std::unique_ptr<Member[]> members_;
    std::vector<char> asleep_;  // which members slept when the loop called them
    bool ownCpus_ = true;  // a CPU for each member
    SpinPolicy policy_;
    int awakeSpans_ = 0;
    std::atomic<bool> spin_{false};
    // A sleeping member's wake-up (seconds, for each level of the tree),
    // as the loops measure it.
    double wakeLatency_ = 30e-6;
    // The open loop (written before it opens, read by the members inside).
    FunctionRef<void(int)>* body_ = nullptr;
    std::atomic<int> membersIn_{0};
    double start_ = 0.0;  // (the caller's)
    uint32_t generation_ = 0;
    alignas(64) Word left_;  // the loop's blocks not yet finished
    std::atomic<bool> quit_{false};
};

Team& team() {
    static Team t;
    return t;
}

// Runs body(b) for b in first..last on `threads` of the engine's threads,
// keeping the first fault.
// (Out of line, so a profile shows each loop's waits under it.)
__attribute__((noinline)) void runParallel(int first, int last, int threads, FirstFault& fault,
                                           FunctionRef<void(int)> body) {
    const int count = last - first + 1;
    Team& members = team();
    members.ensure(THREAD_COUNT());
    threads = std::clamp(threads, 1, members.size());
    parallelLoop.store(true);
    members.run(
        [&](int k) {
            const int b = first + k;
            if (fault.after(b)) return;
            try {
                body(b);
            } catch (...) {
                fault.keep(b);
            }
        },
        count, threads);
    parallelLoop.store(false);
}

}  // namespace

void SpinPolicy::loop(int members, double lost, double now) {
    if (!allowed_) return;
    if (!spinning_) {
        // Asleep for the pause; then a window of spinning on trial.
        if (now >= sleepUntil_) spinning_ = true, windowStart_ = -1.0;
        return;
    }
    if (members <= 0) return;
    if (windowStart_ < 0.0) windowStart_ = now, lost_ = 0.0, members_ = 0;
    lost_ += lost;
    members_ = std::max(members_, members);
    const double span = now - windowStart_;
    if (span < WINDOW) return;
    windowStart_ = -1.0;
    if (lost_ > SHARED * span * members_) {
        spinning_ = false;
        sleepUntil_ = now + pause_;
        pause_ = std::min(2.0 * pause_, LONGEST_PAUSE);
    } else {
        pause_ = FIRST_PAUSE;
    }
}

void LoopChoice::Count::add(double r) {
    recent[static_cast<size_t>(samples % KEPT)] = r;
    ++samples;
}

double LoopChoice::Count::least() const {
    double least = HUGE_VAL;
    for (int s = 0; s < std::min(samples, KEPT); ++s) least = std::min(least, recent[static_cast<size_t>(s)]);
    return least;
}

int LoopChoice::choose(LoopSite site, double seconds, int blocks, int most, int modelled,
                       double modelledTime) {
    last_ = nullptr;
    modelled = std::clamp(modelled, 1, std::max(most, 1));
    if (most <= 1 || !(seconds > 0.0) || !std::isfinite(seconds) || !(modelledTime > 0.0)) return modelled;
    // The loop's kind: its site, its work to a quarter of an octave, its
    // blocks and the counts it may take.
    int exponent = 0;
    const double mantissa = std::frexp(seconds, &exponent);  // in [0.5, 1)
    const int size = 4 * exponent + static_cast<int>((mantissa - 0.5) * 8.0);
    const uint64_t sized = (static_cast<uint64_t>(static_cast<uint16_t>(size)) << 48) |
                           (static_cast<uint64_t>(static_cast<uint16_t>(most)) << 32) | static_cast<uint32_t>(blocks);
    Kind& kind = kinds_[Key{site.file, site.line, sized}];
    if (kind.counts.empty()) {
        int lowest = most;
        while (lowest > 1 && seconds / (lowest - 1) <= WIDEST * modelledTime) --lowest;
        kind.lowest = std::min(lowest, modelled);
        kind.modelled = modelled - kind.lowest;
        kind.counts.assign(static_cast<size_t>(most - kind.lowest + 1), Count{});
    }
    ++kind.calls;
    const int n = static_cast<int>(kind.counts.size());
    const auto count = [&](int c) -> Count& { return kind.counts[static_cast<size_t>(c)]; };
    int pick = -1;
    if (kind.kept < 0) {
        // Each count TRIES times, from the largest down, in turns.
        for (int c = n - 1; c >= 0; --c)
            if (count(c).samples < TRIES && (pick < 0 || count(c).samples < count(pick).samples)) pick = c;
        if (pick < 0) {
            kind.kept = 0;
            for (int c = 1; c < n; ++c)
                if (count(c).least() < count(kind.kept).least()) kind.kept = c;
        }
    }
    if (kind.kept >= 0) {
        pick = kind.kept;
        if (kind.challenger < 0 && n > 1 && kind.calls % RECHECK == 0) {
            // In turn the counts below and above the kept one, the model's
            // and the largest (the next of them that is another count).
            const int kept = kind.kept;
            const int turns[4] = {kept - 1, kept + 1, kind.modelled, n - 1};
            for (int k = 0; k < 4 && kind.challenger < 0; ++k) {
                const int c = turns[(kind.rechecks + k) % 4];
                if (c >= 0 && c < n && c != kept) kind.challenger = c;
            }
            ++kind.rechecks;
            count(kind.challenger).clear();
            count(kept).clear();
        }
        // A challenge alternates the two counts, the challenger first.
        if (kind.challenger >= 0 && count(kind.challenger).samples <= count(kind.kept).samples) pick = kind.challenger;
    }
    last_ = &kind;
    lastCount_ = pick;
    lastSeconds_ = seconds;
    return kind.lowest + pick;
}

void LoopChoice::took(double wall) {
    if (last_ == nullptr) return;
    Kind& kind = *last_;
    last_ = nullptr;
    kind.counts[static_cast<size_t>(lastCount_)].add(wall / lastSeconds_);
    if (kind.challenger < 0) return;
    const Count &challenger = kind.counts[static_cast<size_t>(kind.challenger)],
                &kept = kind.counts[static_cast<size_t>(kind.kept)];
    if (challenger.samples < CHALLENGE || kept.samples < CHALLENGE) return;
    if (challenger.least() < kept.least()) kind.kept = kind.challenger;
    kind.challenger = -1;
}

void LoopChoice::clear() {
    kinds_.clear();
    last_ = nullptr;
}

KeepTeamAwake::KeepTeamAwake() { team().awake(true); }

KeepTeamAwake::~KeepTeamAwake() { team().awake(false); }

int AFFINITY_CPU_COUNT() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
}

int CPUS_OF_QUOTA(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    return static_cast<int>(std::min<long long>((quota + period - 1) / period, INT_MAX));
}

int CPUS_OF_CPU_MAX(const std::string& text) {
    std::istringstream in(text);
    std::string quota;
    long long period = 0;
    if (!(in >> quota >> period) || quota == "max") return 0;
    char* end = nullptr;
    const long long q = std::strtoll(quota.c_str(), &end, 10);
    return *end == '\0' ? CPUS_OF_QUOTA(q, period) : 0;
}

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return in ? s.str() : std::string();
}

// A path of /proc/self/mountinfo with its escapes (\040 for a blank ...)
// undone.
std::string unescapeMountPath(const std::string& p) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (size_t k = 0; k < p.size(); ++k) {
        if (p[k] == '\\' && k + 3 < p.size() && octal(p[k + 1]) && octal(p[k + 2]) && octal(p[k + 3])) {
            out += static_cast<char>((p[k + 1] - '0') * 64 + (p[k + 2] - '0') * 8 + (p[k + 3] - '0'));
            k += 3;
        } else {
            out += p[k];
        }
    }
    return out;
}

bool hasWord(const std::string& list, const std::string& word) {
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (item == word) return true;
    return false;
}

// The least quota along the folders from `folder` up to the mount point
// `top`, each read by `cpusIn`.
template <class CpusIn>
int leastAlongAncestors(const std::string& top, std::string folder, CpusIn&& cpusIn) {
    int least = 0;
    for (;;) {
        const int cpus = cpusIn(folder);
        if (cpus > 0 && (least == 0 || cpus < least)) least = cpus;
        if (folder.size() <= top.size()) return least;
        folder.erase(std::max(folder.find_last_of('/'), top.size()));
    }
}

}  // namespace

int CGROUP_CPU_LIMIT(const std::string& cgroups, const std::string& mountinfo, const std::string& root) {
    // The cgroup of the process in the unified hierarchy (v2) and in the
    // hierarchy of the v1 "cpu" controller.
    std::string unifiedPath, cpuPath;
    bool unified = false, v1 = false;
    std::istringstream lines(cgroups);
    for (std::string line; std::getline(lines, line);) {
        const size_t a = line.find(':');
        const size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
        if (line.compare(0, a, "0") == 0 && controllers.empty()) unified = true, unifiedPath = path;
        else if (hasWord(controllers, "cpu")) v1 = true, cpuPath = path;
    }
    int least = 0;
    const auto take = [&](int cpus) {
        if (cpus > 0 && (least == 0 || cpus < least)) least = cpus;
    };
    std::istringstream mounts(mountinfo);
    for (std::string line; std::getline(mounts, line);) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        std::istringstream f(line);
        std::string id, parent, device, mountRoot, point, options, word;
        if (!(f >> id >> parent >> device >> mountRoot >> point >> options)) continue;
        while (f >> word && word != "-") {
        }
        std::string type, source, super;
        if (!(f >> type >> source >> super)) continue;
        mountRoot = unescapeMountPath(mountRoot);
        point = unescapeMountPath(point);
        const bool isUnified = type == "cgroup2" && unified;
        const bool isCpu = type == "cgroup" && v1 && hasWord(super, "cpu");
        if (!isUnified && !isCpu) continue;
        // The process's cgroup below the mount's root; a cgroup outside it
        // (another namespace's view) is read at the mount point itself.
        std::string path = isUnified ? unifiedPath : cpuPath;
        if (mountRoot != "/" && path.compare(0, mountRoot.size(), mountRoot) == 0) path.erase(0, mountRoot.size());
        else if (mountRoot != "/") path.clear();
        const std::string top = root + (point == "/" ? "" : point);
        std::string folder = top + (path == "/" ? "" : path);
        while (folder.size() > top.size() && folder.back() == '/') folder.pop_back();
        if (isUnified) {
            take(leastAlongAncestors(top, folder, [](const std::string& d) { return CPUS_OF_CPU_MAX(readText(d + "/cpu.max")); }));
        } else {
            take(leastAlongAncestors(top, folder, [](const std::string& d) {
                const std::string quota = readText(d + "/cpu.cfs_quota_us"), period = readText(d + "/cpu.cfs_period_us");
                return CPUS_OF_QUOTA(std::atoll(quota.c_str()), std::atoll(period.c_str()));
            }));
        }
    }
    return least;
}

int USABLE_CPU_COUNT() {
    const int cpus = AFFINITY_CPU_COUNT();
    const int limit = CGROUP_CPU_LIMIT(readText("/proc/self/cgroup"), readText("/proc/self/mountinfo"));
    return limit > 0 ? std::min(cpus, limit) : cpus;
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
        G.THREADS = ENGINE_THREADS(std::getenv("OMP_NUM_THREADS"), USABLE_CPU_COUNT());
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

namespace {

// The count of 1 .. THREAD_COUNT() that ends `seconds` of work soonest with
// the start costs `cost`.
template <class Cost>
int soonest(double seconds, Cost&& cost) {
    const int threads = THREAD_COUNT();
    if (threads <= 1 || !(seconds > 0.0)) return 1;
    if (seconds == HUGE_VAL) return threads;
    int best = 1;
    double least = seconds;
    for (int m = 2; m <= threads; ++m) {
        const double took = seconds / m + cost(m);
        if (took < least) best = m, least = took;
    }
    return best;
}

}  // namespace

int THREADS_WORTH(double seconds) { return soonest(seconds, LOOP_START_COST); }

int PART_COUNT(int particles, double seconds) {
    if (particles < 2 * SMALLEST_PART) return 1;
    const int worth = soonest(particles * seconds, [](int m) {
        return G.LOOP_START_COST > 0.0 ? G.LOOP_START_COST * (m - 1) : awakeStartCost(m);
    });
    return std::max(1, std::min(worth, particles / SMALLEST_PART));
}

Parts PARTICLE_PARTS(int first, int last, double seconds) {
    const int n = last - first + 1;
    return Parts{first, last, PART_COUNT(n, seconds), std::max(n, 0) * seconds};
}

void WHEN_A_MEMBER_LEFT_A_LOOP(void (*hook)()) { memberLeftLoop.store(hook); }

bool IN_PARALLEL_LOOP() { return parallelLoop.load(std::memory_order_relaxed); }

void FOR_BLOCKS(int count, FunctionRef<void(int)> body, double seconds, LoopSite site) {
    int threads = IN_PARALLEL_LOOP() ? 1 : std::min(THREAD_COUNT(), count);
    // In a run whose team spins, loops of a kind run on the count that took
    // them least (unless a start cost is given to measure the model).
    LoopChoice* choice = nullptr;
    if (threads > 1) {
        const int modelled = std::min(threads, THREADS_WORTH(seconds));
        if (G.LOOP_START_COST <= 0.0 && std::isfinite(seconds) && team().spinningInRun()) {
            choice = &team().choice;
            threads = choice->choose(site, seconds, count, threads, modelled,
                                     seconds / modelled + LOOP_START_COST(modelled));
        } else {
            threads = modelled;
        }
    }
    const double start = choice != nullptr ? secondsNow() : 0.0;
    if (threads <= 1) {
        for (int b = 0; b < count; ++b) body(b);
    } else {
        FirstFault fault(count);
        runParallel(0, count - 1, threads, fault, body);
        fault.raise();
    }
    if (choice != nullptr) choice->took(secondsNow() - start);
}

void PRODUCE_IN_ORDER(int count, int window, FunctionRef<void(int)> produce, FunctionRef<void(int)> consume) {
    window = std::max(window, 1);
    const int threads = IN_PARALLEL_LOOP() ? 1 : std::min(THREAD_COUNT(), count);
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
