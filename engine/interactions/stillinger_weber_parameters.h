// The constants of the Stillinger-Weber/Watanabe kind (potential kind 2):
// its reduced units, the bond radius, the pair terms of silicon and oxygen,
// helium's screened Coulomb pair terms, the published angle-term numbers and
// the reader of "watanabe.dat", which may replace them.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace zuro::sw {

inline constexpr double SIGMA = 2.0951;                // Å
inline constexpr double EPSILON = 2.1682048957027753;  // eV
inline constexpr double BOND_CUTOFF = 1.9;             // sigma
inline constexpr double BOND_R2 = 3.61;

inline constexpr int SI = 1, OX = 2, HE = 3;

// v(r) = A (B r^-p - r^-q) exp(1 / (r - a)) for r < a.
struct SwPair {
    double A, B, p, q, a;
};
inline constexpr SwPair SI_SI{7.049556227, 0.6022245584, 4.0, 0.0, 1.8};
inline constexpr SwPair SI_O{115.364065913, 0.9094442793, 2.58759, 2.3937, 1.4};
inline constexpr SwPair O_O{-12.292427744, 0.0, 0.0, 2.24432, 1.25};

// r^-p of a pair term: for a whole p up to 8 (silicon's 4) the powers of
// 1 / r multiplied, a fraction of what pow costs; for any other p, pow. (r
// may be a vector of lanes too, each taking the operations of one value.)
template <class V>
inline V inversePower(const V& r, double p) {
    if (!(p >= 0.0 && p <= 8.0) || p != static_cast<double>(static_cast<int>(p))) {
        if constexpr (std::is_same_v<V, double>) {
            return std::pow(r, -p);
        } else {
            V y;
            for (size_t l = 0; l < sizeof(V) / sizeof(double); ++l) y[l] = std::pow(r[l], -p);
            return y;
        }
    }
    V y = V{} + 1.0;
    V x = 1.0 / r;
    for (int k = static_cast<int>(p);; x *= x) {
        if (k & 1) y *= x;
        if ((k >>= 1) == 0) return y;
    }
}

// Molière screened Coulomb of a helium pair, in Å and eV.
struct Moliere {
    double K, b;
};
inline constexpr Moliere HE_SI{3627.288013458252, 0.09399999678134918};
inline constexpr Moliere HE_O{2072.7360076904297, 0.10199999809265137};

// U (eV) and (dU/dr)/r (eV/Å^2) at r Å.
inline void moliere(const Moliere& M, double r, double& u, double& dOverR) {
    const double e1 = std::exp(-0.3 * r / M.b), e2 = std::exp(-1.2 * r / M.b), e3 = std::exp(-6.0 * r / M.b);
    const double k = M.K / r;
    u = k * (0.3499999940395355 * e1 + 0.550000011920929 * e2 + 0.10000000149011612 * e3);
    const double du = -u / r - k * (0.10499999821186065 * e1 + 0.6600000143051147 * e2 + 0.6000000089406967 * e3) / M.b;
    dOverR = du / r;
}

// The 33 numbers of "watanabe.dat" as W[1] .. W[33], as published: lines
// 1-15 the pair terms (A, B, p, q, a of Si-Si, Si-O, O-O; the engine uses the
// built-in ones above and steps over these), then the angle terms lambda,
// gamma, a, cos(theta0) of Si-Si-Si (Stillinger and Weber's silicon),
// lambda, gamma of the Si and the O leg, a of both legs, cos(theta0) of a
// silicon centre with a silicon and an oxygen leg, and lambda, gamma, a,
// cos(theta0) of Si-O-Si (oxygen centre) and O-Si-O (Watanabe et al.). The
// program folder's "watanabe.dat" holds the same numbers.
inline constexpr std::array<double, 34> PUBLISHED_NUMBERS = {
    0.0,
    SI_SI.A, SI_SI.B, SI_SI.p, SI_SI.q, SI_SI.a,
    SI_O.A, SI_O.B, SI_O.p, SI_O.q, SI_O.a,
    O_O.A, O_O.B, O_O.p, O_O.q, O_O.a,
    21.0, 1.2, 1.8, -1.0 / 3.0,
    1.4, 1.2, 1.2, 1.8, 1.4, -1.0 / 3.0,
    2.9145, 0.71773, 1.3, -0.6155238,
    3.1831, 0.322, 1.65, -1.0 / 3.0,
};

// The 33 numbers of "watanabe.dat" of the working folder, one at the start
// of each line, as W[1] .. W[33]; PUBLISHED_NUMBERS when the folder has no
// such file, or, when the engine read one before, the numbers it read last.
// A file that is there but can't be read, or lacks a number, stops the
// engine.
std::array<double, 34> READ_WATANABE();

}  // namespace zuro::sw
