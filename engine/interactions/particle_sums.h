// Per-particle fixed-point sums (core/exact_sums.h) of a loop cut into parts that
// run side by side, each adding terms to its own particles and to others:
// a force pass over the half rows of a list adds the opposite of each pair
// term to the partner, whichever part holds it. A part adds to the particles
// it owns in the shared records and to any other particle in records of its
// own, marking the blocks of particles it touched there; at the end each
// particle's records are added up. Integer sums, so the result does not
// depend on the parts, and no pair is worked out twice.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/exact_sums.h"
#include "core/globals.h"
#include "core/threads.h"

namespace zuro {

// Zeroed memory for `count` values on a 64-byte boundary. A large block
// comes from the system as pages that cost nothing until written, so a
// part's records take memory only where it touches them.
class ZeroedRecords {
public:
    ZeroedRecords() = default;
    explicit ZeroedRecords(size_t count) : size_(count) {
        if (count == 0) return;
        raw_.reset(static_cast<unsigned char*>(std::calloc(count * sizeof(uint64_t) + 64, 1)));
        if (!raw_) throw std::bad_alloc();
        const auto at = reinterpret_cast<std::uintptr_t>(raw_.get());
        data_ = reinterpret_cast<uint64_t*>(raw_.get() + (-at & 63));
    }
    uint64_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> raw_;
    uint64_t* data_ = nullptr;
    size_t size_ = 0;
};

// The sums of WIDTH values per particle (WIDTH 1 or 4), particle i's record
// from word WIDTH i on.
template <int WIDTH>
class ParticleSums {
public:
    static constexpr int WORDS = WIDTH;
    // Particles per block of the marks of a part's own records.
    static constexpr int BLOCK = 64;

    // What one part writes to: the shared records of the particles it owns,
    // its own records for the others, and the marks of the blocks of those
    // it touched.
    struct Part {
        uint64_t* own = nullptr;
        uint64_t* other = nullptr;
        uint8_t* touched = nullptr;
        uint64_t* mine(int i) const { return own + WORDS * static_cast<size_t>(i); }
        uint64_t* theirs(int j) const {
            touched[j / BLOCK] = 1;
            return other + WORDS * static_cast<size_t>(j);
        }
    };

    // Room for particles 1..n and `parts` parts, every record zero.
    void prepare(int n, int parts) {
        const size_t words = WORDS * (static_cast<size_t>(std::max(n, 0)) + 1);
        const size_t blocks = static_cast<size_t>(std::max(n, 0)) / BLOCK + 1;
        if (own_.size() != words) own_ = ZeroedRecords(words), others_.clear(), clean_ = true;
        if (!clean_) clearAll();
        // One part owns every particle: no records of its own.
        const size_t sides = parts > 1 ? static_cast<size_t>(parts) : 0;
        if (others_.size() > sides) others_.resize(sides);
        while (others_.size() < sides) others_.push_back({ZeroedRecords(words), std::vector<uint8_t>(blocks, 0)});
        n_ = n;
        clean_ = false;
    }

    Part part(int t) {
        Part p;
        p.own = own_.data();
        if (!others_.empty()) {
            Side& s = others_[static_cast<size_t>(t)];
            p.other = s.records.data();
            p.touched = s.touched.data();
        }
        return p;
    }

    // Adds every part's records of the particles into their shared ones and
    // returns the largest value of word `lane` of those (a count of terms
    // the loop kept there).
    int64_t gather(int lane, double secondsPerParticle = 2e-9,
                   LoopSite site = LoopSite::here()) {
        uint64_t* own = own_.data();
        std::vector<int64_t> largest(static_cast<size_t>(n_ / BLOCK + 1), 0);
        FOR_BLOCKS(
            n_ / BLOCK + 1,
            [&](int b) {
                const int first = std::max(1, b * BLOCK), last = std::min(n_, b * BLOCK + BLOCK - 1);
                takeOthers(b, first, last);
                int64_t most = 0;
                for (int i = first; i <= last; ++i) most = std::max(most, static_cast<int64_t>(own[WORDS * static_cast<size_t>(i) + lane]));
                largest[static_cast<size_t>(b)] = most;
            },
            secondsPerParticle * n_, site);
        int64_t most = 0;
        for (const int64_t m : largest) most = std::max(most, m);
        return most;
    }

    // Adds up each particle's records and hands take(i, values) the WIDTH
    // values of particle i on grid g (any thread, each particle once), or
    // with `discard` only clears them; every record is zero after.
    template <class Take>
    void finish(const FixedGrid& g, Take&& take, bool discard = false, double secondsPerParticle = 2e-9,
                LoopSite site = LoopSite::here()) {
        finishOn(g, nullptr, take, [](int, int) {}, discard, secondsPerParticle, site);
    }

    // The same, with then(first, last) on the thread that handed over the
    // particles first..last of a block, right after: work on each particle
    // that needs only its own sums joins the loop that adds them up.
    template <class Take, class Then>
    void finishBlocks(const FixedGrid& g, Take&& take, Then&& then, bool discard = false, double secondsPerParticle = 2e-9,
                      LoopSite site = LoopSite::here()) {
        finishOn(g, nullptr, take, then, discard, secondsPerParticle, site);
    }

    // As finish, particle i's values on a grid of step steps[i] (none: g's).
    template <class Take>
    void finishOnSteps(const FixedGrid& g, const double* steps, Take&& take,
                       LoopSite site = LoopSite::here()) {
        finishOn(g, steps, take, [](int, int) {}, false, 2e-9, site);
    }

private:
    template <class Take, class Then>
    void finishOn(const FixedGrid& g, const double* steps, Take&& take, Then&& then, bool discard, double secondsPerParticle,
                  LoopSite site) {
        uint64_t* own = own_.data();
        // Block b holds the particles b BLOCK .. b BLOCK + BLOCK - 1 (but 0).
        FOR_BLOCKS(
            n_ / BLOCK + 1,
            [&](int b) {
                const int first = std::max(1, b * BLOCK), last = std::min(n_, b * BLOCK + BLOCK - 1);
                takeOthers(b, first, last);
                for (int i = first; i <= last; ++i) {
                    uint64_t* r = own + WORDS * static_cast<size_t>(i);
                    if (!discard) {
                        const double step = steps != nullptr ? steps[i] : g.step;
                        double v[WIDTH];
                        for (int c = 0; c < WIDTH; ++c) v[c] = static_cast<double>(static_cast<int64_t>(r[c])) * step;
                        take(i, v);
                    }
                    std::fill_n(r, WORDS, 0);
                }
                if (!discard && first <= last) then(first, last);
            },
            secondsPerParticle * n_, site);
        clean_ = true;
    }

public:
    // Clears every record, for a pass whose sums did not fit its grid and
    // goes again on a wider one.
    void discard(const FixedGrid& g, LoopSite site = LoopSite::here()) {
        finish(g, [](int, const double*) {}, true, 2e-9, site);
    }

    // Adds the first three sums of each particle on grid g to its force.
    void addToForces(const FixedGrid& g, LoopSite site = LoopSite::here())
        requires(WIDTH >= 3)
    {
        double* fx = G.FORCE_X.data();
        double* fy = G.FORCE_Y.data();
        double* fz = G.FORCE_Z.data();
        finish(g, [&](int i, const double* v) { fx[i] += v[0], fy[i] += v[1], fz[i] += v[2]; }, false, 2e-9, site);
    }

private:
    // Adds the parts' own records of particles first..last (block b) into
    // the shared ones and clears them.
    void takeOthers(int b, int first, int last) {
        uint64_t* own = own_.data();
        const size_t from = WORDS * static_cast<size_t>(first), to = WORDS * (static_cast<size_t>(last) + 1);
        for (Side& s : others_) {
            if (!s.touched[static_cast<size_t>(b)]) continue;
            s.touched[static_cast<size_t>(b)] = 0;
            uint64_t* r = s.records.data();
            for (size_t k = from; k < to; ++k) own[k] += r[k], r[k] = 0;
        }
    }

    struct Side {
        ZeroedRecords records;
        std::vector<uint8_t> touched;
    };
    // After a pass that did not finish (a fault stopped it).
    void clearAll() {
        std::fill_n(own_.data(), own_.size(), 0);
        for (Side& s : others_) {
            std::fill_n(s.records.data(), s.records.size(), 0);
            std::fill(s.touched.begin(), s.touched.end(), 0);
        }
        clean_ = true;
    }

    ZeroedRecords own_;
    std::vector<Side> others_;
    int n_ = 0;
    bool clean_ = true;
};

}  // namespace zuro
