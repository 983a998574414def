// The thread count each kind of loop of a run takes, from what its loops
// took (core/threads.cpp times them).
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/threads.h"

namespace zuro {

// The thread count a run keeps for each kind of loop, from what its loops
// take. A loop's count is first the model's (THREADS_WORTH, from the
// estimated work and a typical start), which cannot see what a hand-over
// between cores costs on this machine with this run's data, nor what other
// work does to the CPUs. So while a run spins, the loops of one place in
// the code and of like size (their estimated work, to a quarter of an
// octave, and their count of blocks) time themselves; loops of different
// places cost differently for the same estimate (a pass over the pairs, a
// kick of the particles), and judged as one each would take the others'
// times. Each count that may end them soonest (one whose share
// of the work alone takes at most WIDEST times the model's time) is tried
// TRIES times, and the count whose least time is least is kept.
//
// Other work only ever makes a loop slower, so a count is judged by the
// least of its recent times, never by their mean: one slow sample (cold
// pages, a member kept from its CPU, a cold list) cannot cost a count its
// place. Every RECHECK loops another count is timed again, in turn the
// counts below and above the kept one, the model's count and the largest:
// CHALLENGE loops of it alternate with the kept count's, and it is kept
// instead when its least time beats the kept count's least of the same
// while. So a count that lost to a bad sample is taken again, and the
// choice follows a load that changes. The count decides which thread works
// on which blocks, never the values.
class LoopChoice {
public:
    static constexpr int TRIES = 3;
    static constexpr int RECHECK = 32;
    static constexpr int CHALLENGE = 2;
    static constexpr double WIDEST = 3.0;

    // The count among 1..most for a loop called at `site` of `seconds` of
    // work on one thread in `blocks` blocks, which the model would run on
    // `modelled` threads in `modelledTime` seconds.
    int choose(LoopSite site, double seconds, int blocks, int most, int modelled,
               double modelledTime);
    // The loop last chosen for took `wall` seconds.
    void took(double wall);
    // Forgets every kind of loop (a new run judges afresh).
    void clear();

private:
    // The last few times of a count (seconds per second of estimated
    // work), the least of which judges it.
    struct Count {
        static constexpr int KEPT = 2 * CHALLENGE;
        std::array<double, KEPT> recent{};
        int samples = 0;  // taken since it was last cleared
        void add(double r);
        double least() const;
        void clear() { samples = 0; }
    };
    struct Kind {
        int lowest = 1;
        std::vector<Count> counts;  // by count - lowest
        int modelled = 0;           // the model's count - lowest
        int calls = 0;
        int kept = -1;          // the count kept (-1 while trying them)
        int rechecks = 0;
        int challenger = -1;    // the count timed again against the kept one
        int challengeLeft = 0;  // its loops still to come
    };
    // A kind of loop: its site and its size (work, blocks, most threads).
    struct Key {
        const char* file;  // one string per source file
        uint32_t line;
        uint64_t size;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            const auto mix = [](uint64_t h, uint64_t v) { return h ^ (v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2)); };
            uint64_t h = mix(0, reinterpret_cast<uintptr_t>(k.file));
            h = mix(h, k.line);
            return static_cast<size_t>(mix(h, k.size));
        }
    };
    std::unordered_map<Key, Kind, KeyHash> kinds_;
    Kind* last_ = nullptr;
    int lastCount_ = 0;
    double lastSeconds_ = 0.0;
};

}  // namespace zuro
