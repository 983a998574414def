// Lennard-Jones, from the slot's sigma (lj_sigma), epsilon (u), n (lj_n)
// and m (lj_m): the 12-6 form U = 4 eps (s^12 - s^6) with s = sigma / r,
// which the pair loops take on r^2 directly, and the general n-m form
// U = C eps (s^n - s^m), shifted to meet zero with zero slope at the
// cut-off.
#pragma once
#include <cmath>

#include "core/state_interactions.h"
#include "interactions/pair_forms/slot_eval.h"

namespace zuro {

// n and m are taken as 12 and 6 from 11.8 up: the offset is a
// single-precision 0.2.
inline bool isLj126(double n, double m) {
    const double round = static_cast<double>(0.2f);
    return std::trunc(n + round) == 12.0 && std::trunc(m + round) == 6.0;
}

struct Lj126Form {
    static constexpr int KIND = KIND_LJ;
    static constexpr const char* KEYWORD = "lj";
    static constexpr const char* TABLE_STEM = nullptr;
    static bool prepare(const PairSlot& p, SlotEval& e) {
        if (!isLj126(p.P3, p.P4)) return false;
        e.r0 = p.P1, e.D = p.P2;  // sigma, epsilon
        // For the pair loops, which work with r^2 in internal units:
        // (dU/dr)/r = k1 (s^6 - 2 s^12) / r^2 with s^2 = k2 / r^2.
        e.k1 = 24.0 * e.D * e.fs / e.L;
        e.k2 = (e.r0 / e.L) * (e.r0 / e.L);
        return true;
    }
    static double energy(const SlotEval& e, double x) {
        const double s = e.r0 / x;
        const double s2 = s * s, s6 = s2 * s2 * s2;
        return 4.0 * e.D * (s6 * s6 - s6);
    }
    static double derivative(const SlotEval& e, double x) {
        const double s = e.r0 / x;
        const double s2 = s * s, s4 = s2 * s2, s5 = s4 * s;
        const double s11 = s5 * s5 * s;
        return 24.0 * e.D * e.r0 * (s5 - 2.0 * s11) / (x * x);
    }
};

struct LjNmForm {
    static constexpr int KIND = KIND_LJ;
    static constexpr const char* KEYWORD = "lj";
    static constexpr const char* TABLE_STEM = nullptr;
    static bool prepare(const PairSlot& p, SlotEval& e) {
        const double n = p.P3, m = p.P4;
        e.r0 = p.P1, e.D = p.P2;  // sigma, epsilon
        if (n == m || m == 0.0) {
            e.fault = "Error in LJ: lj_n and lj_m must differ and lj_m must not be 0";
            return true;
        }
        if (e.xc == 0.0) {
            e.fault = "Error in LJ: the n-m form needs a cut-off (rc)";
            return true;
        }
        e.an = n;
        e.k4 = m;
        const double C = n / (n - m) * std::pow(n / m, m / (n - m));
        e.k1 = e.D * C;  // eps*C
        const double sc = e.r0 / e.xc;
        const double sn = std::pow(sc, n), sm = std::pow(sc, m);
        e.k2 = e.k1 * (sn - sm);                   // u(xc)
        e.k3 = (e.k1 / e.xc) * (n * sn - m * sm);  // g(xc)
        return true;
    }
    static double energy(const SlotEval& e, double x) {
        const double s = e.r0 / x;
        const double u = e.k1 * (std::pow(s, e.an) - std::pow(s, e.k4));
        return u - e.k2 + (x - e.xc) * e.k3;
    }
    static double derivative(const SlotEval& e, double x) {
        const double s = e.r0 / x;
        const double g = (e.k1 / x) * (e.an * std::pow(s, e.an) - e.k4 * std::pow(s, e.k4));
        return e.k3 - g;
    }
};

}  // namespace zuro
