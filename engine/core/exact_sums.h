// Sums whose order cannot matter, so that the force loops give the same
// bytes for any number of threads, any cut of the work among them and any
// width of the vector lanes that add.
//
// Per-particle sums (forces, per-particle virials, densities) are 64-bit
// fixed point: each term x is rounded to the nearest whole multiple of a
// grid step 2^-bits (ties to even) and the whole numbers are added, which
// integers do exactly in any order. A grid takes terms below 2^(51 - bits)
// in size (the rounding's range), and a value summed from K terms stays
// within 64 bits while K times the largest term stays below 2^(63 - bits);
// a loop checks both after its pass and does the pass again on a coarser
// grid when they fail, so a close approach never wraps a sum around.
//
// Sums over the whole system (an energy, the virial) take any number of
// terms: each term is rounded to a whole multiple of 2^-64 and held as two
// 64-bit parts, hi (x in multiples of 2^-16) and lo (the rest in multiples
// of 2^-64, |lo| <= 2^47), carried into 128 bits as they come: the exact sum
// of the rounded terms, rounded once when read. A term of 2^-12 or more is
// held without rounding.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace zuro {

// x + SUM_MAGIC holds the nearest whole number to x in its low bits while
// |x| < 2^51 (the rounding of that addition is the one to whole numbers).
inline constexpr double SUM_MAGIC = 0x1.8p52;
inline const int64_t SUM_MAGIC_BITS = std::bit_cast<int64_t>(SUM_MAGIC);

// The grid of 64-bit per-particle sums: whole multiples of 2^-bits.
struct FixedGrid {
    int bits = 42;
    double scale = 0x1p42, step = 0x1p-42;

    FixedGrid() = default;
    explicit FixedGrid(int b) : bits(b), scale(std::ldexp(1.0, b)), step(std::ldexp(1.0, -b)) {}

    // The grid of forces in units of `perEvA` per eV/Å: a step of 2^-42
    // eV/Å (2.3e-13 eV/Å) as near as a power of two gives it, which takes
    // terms up to 512 eV/Å, and 4096 of that size on one particle; larger
    // forces (close approaches) take a coarser grid.
    static FixedGrid FOR_FORCES(double perEvA) {
        const int shift = std::isfinite(perEvA) && perEvA > 0.0 ? static_cast<int>(std::lround(std::log2(perEvA))) : 0;
        return FixedGrid(42 - shift);
    }
    // Whether terms up to `largest` in size, at most `count` of them in
    // one value, fit (false for NaN and infinity).
    bool takes(double largest, double count) const {
        const double q = largest * scale;
        return q < 0x1p51 && q * count < 0x1p63;
    }
    // The finest grid, this one or coarser, that takes them. Found from the
    // exponents, so for any finite terms in a few tries; terms that are no
    // finite number fit no grid (the caller refuses them) and get this one.
    FixedGrid taking(double largest, double count) const {
        if (takes(largest, count)) return *this;
        if (!(std::isfinite(largest) && std::isfinite(count) && count >= 1.0)) return *this;
        // 2^e <= largest < 2^(e + 1) and 2^k <= count < 2^(k + 1): the
        // grid lies within two steps of 2^-(51 - e) and 2^-(62 - e - k).
        const int e = std::ilogb(largest), k = std::ilogb(count);
        int b = std::min({bits, 51 - e, 62 - e - k});
        for (int more = 0; more < 4 && !FixedGrid(b).takes(largest, count); ++more) --b;
        return FixedGrid(b);
    }
};

// The most terms a particle's sum is taken to hold: any grid takes 2^12
// terms within its range, so a count is kept only for more particles than
// that, and then the count is the most terms any particle takes (not the
// number of particles, which with a million of them would leave too few
// bits for each term).
inline constexpr double FEW_TERMS = 0x1p12;
inline double MOST_TERMS(int particles, double mostTaken) {
    return particles - 1 <= FEW_TERMS ? FEW_TERMS : std::max(FEW_TERMS, mostTaken);
}

// The finest of `base` and the grids 2^8, 2^16, ... times finer that takes
// terms up to `largest`, `count` of them (a coarser one where base does not
// take them). Steps of 2^8, so that a pass seldom finds its terms calling
// for another grid than the last pass's; a force far below the step of the
// base keeps its digits.
inline FixedGrid FINEST_SHARED_GRID(const FixedGrid& base, double largest, double count) {
    if (!base.takes(largest, count)) return base.taking(largest, count);
    const int most = std::min(base.bits + 512, 960);
    int b = base.bits;
    while (b + 8 <= most && FixedGrid(b + 8).takes(largest, count)) b += 8;
    return FixedGrid(b);
}

// Term x as a whole number of steps of grid g (x within its range; a term
// beyond it gives some number, which the pass that finds it throws away).
inline uint64_t TO_FIXED(double x, const FixedGrid& g) {
    return std::bit_cast<uint64_t>(x * g.scale + SUM_MAGIC) - static_cast<uint64_t>(SUM_MAGIC_BITS);
}
// The value of a sum of whole steps.
inline double FROM_FIXED(uint64_t q, const FixedGrid& g) { return static_cast<double>(static_cast<int64_t>(q)) * g.step; }

// The grid of whole-system sums: hi counts multiples of 2^(coarsen - 16), lo
// multiples of 2^(coarsen - 64). It takes terms below 2^(31 + coarsen).
struct SumGrid {
    int coarsen = 0;
    double toHi = 0x1p16, toLo = 0x1p64, fromLo = 0x1p-64;
    double range = 0x1p31;

    SumGrid() = default;
    explicit SumGrid(int c)
        : coarsen(c), toHi(std::ldexp(1.0, 16 - c)), toLo(std::ldexp(1.0, 64 - c)), fromLo(std::ldexp(1.0, c - 64)),
          range(std::ldexp(1.0, 31 + c)) {}

    // The grid of sums in units of `perEv` per eV: as near as a power of
    // two gives it, a step of 2^-64 eV and terms up to 2^31 eV, so that an
    // energy unit far from the electronvolt keeps the digits of the sums.
    static SumGrid FOR_ENERGIES(double perEv) {
        return SumGrid(std::isfinite(perEv) && perEv > 0.0 ? static_cast<int>(std::lround(std::log2(perEv))) : 0);
    }

    bool takes(double largest) const { return largest < range; }
    // The finest grid, this one or coarser, that takes terms up to
    // `largest`; for one that is no finite number this one (the caller
    // refuses it).
    SumGrid taking(double largest) const {
        if (takes(largest) || !std::isfinite(largest)) return *this;
        // largest < 2^(e + 1) <= 2^(31 + c).
        return SumGrid(std::max(coarsen, std::ilogb(largest) - 30));
    }
};

// The two parts of term x on grid g (x within its range).
inline void SPLIT_TERM(double x, const SumGrid& g, uint64_t& hi, uint64_t& lo) {
    const double a = x * g.toHi + SUM_MAGIC;
    hi = std::bit_cast<uint64_t>(a) - static_cast<uint64_t>(SUM_MAGIC_BITS);
    // x - (its multiple of 2^-16) is exact, and so is its scaling to 2^-64.
    const double b = (x * g.toLo - (a - SUM_MAGIC) * 0x1p48) + SUM_MAGIC;
    lo = std::bit_cast<uint64_t>(b) - static_cast<uint64_t>(SUM_MAGIC_BITS);
}

// A whole-system sum in 128 bits.
struct ExactSum {
    __int128 total = 0;  // multiples of 2^(coarsen - 64)

    void add(double x, const SumGrid& g) {
        uint64_t hi, lo;
        SPLIT_TERM(x, g, hi, lo);
        addParts(hi, lo);
    }
    // Adds a sum of parts (hi, lo), each within 64 bits: a low part is up to
    // 2^47, so the low parts summed apart are those of fewer than 2^16 terms
    // (a row of the list, a chunk of its pairs), never a whole part's.
    void addParts(uint64_t hi, uint64_t lo) {
        total += static_cast<__int128>(static_cast<int64_t>(hi)) * (static_cast<__int128>(1) << 48) +
                 static_cast<int64_t>(lo);
    }
    void add(const ExactSum& s) { total += s.total; }
    double value(const SumGrid& g) const { return static_cast<double>(total) * g.fromLo; }
};

}  // namespace zuro
