// The thread count each kind of loop of a run takes, from what its loops
// took (core/threads.cpp times them).
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zuro {

// The thread count a run keeps for each kind of loop, from what its loops
// take. A loop's count is first the model's (THREADS_WORTH, from the
// estimated work and a typical start), which cannot see what a hand-over
// between cores costs on this machine with this run's data, nor what other
// work does to the CPUs. So while a run spins, loops of like size (their
// estimated work, to a quarter of an octave, and their count of blocks)
// time themselves: each count that may end them soonest (one whose share
// of the work alone takes at most WIDEST times the model's time) is tried
// TRIES times, then the count that took least on average is kept, with a
// count beside it tried every RECHECK loops (taken at once when it did
// better), so the choice follows the load. The count decides which thread
// works on which blocks, never the values.
class LoopChoice {
public:
    static constexpr int TRIES = 3;
    static constexpr int RECHECK = 32;
    static constexpr double WIDEST = 3.0;
    // Where a sample costs more than this many times the mean, the mean
    // takes this many (the caller's CPU taken away for a while, not the
    // count's doing).
    static constexpr double OUTLIER = 4.0;

    // The count among 1..most for a loop of `seconds` of work on one thread
    // in `blocks` blocks, which the model would run on `modelled` threads
    // in `modelledTime` seconds.
    int choose(double seconds, int blocks, int most, int modelled, double modelledTime);
    // The loop last chosen for took `wall` seconds.
    void took(double wall);
    // Forgets every kind of loop (a new run judges afresh).
    void clear();

private:
    struct Count {
        double mean = 0.0;  // seconds per second of estimated work
        int samples = 0;
    };
    struct Kind {
        int lowest = 1;
        std::vector<Count> counts;  // by count - lowest
        int calls = 0;
        int best = 0;  // the count kept (0 while trying)
    };
    std::unordered_map<uint64_t, Kind> kinds_;
    Kind* last_ = nullptr;
    int lastCount_ = 0;
    double lastSeconds_ = 0.0;
    double beat_ = 0.0;  // the kept count's mean, when another is looked at again
};

}  // namespace zuro
