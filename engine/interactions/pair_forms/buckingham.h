// Buckingham: U = D (n e^{-A (r/r0 - 1)} - A (r0/r)^n) / (A - n) with
// A = alpha r0, from the slot's r0, D (u), alpha (alfa) and n (an).
#pragma once
#include <cmath>

#include "core/state_interactions.h"
#include "interactions/pair_forms/slot_eval.h"

namespace zuro {

struct BuckinghamForm {
    static constexpr int KIND = KIND_BUCKINGHAM;
    static constexpr const char* KEYWORD = "buckingham";
    static constexpr const char* TABLE_STEM = "BUKIN";
    static bool prepare(const PairSlot& p, SlotEval& e) {
        e.r0 = p.P1, e.D = p.P2, e.alpha = p.P3, e.an = p.P4;
        e.k1 = e.alpha * e.r0;  // A
        if (e.k1 == e.an) e.fault = "Error in BUCKINGHAM: alfa*r0 must differ from an";
        else if (e.r0 == 0.0) e.fault = "Error in BUCKINGHAM: r0 must not be 0";
        return true;
    }
    static double energy(const SlotEval& e, double x) {
        const double A = e.k1;
        const double E = std::exp(-A * (x / e.r0 - 1.0));
        return (e.D * e.an * E - e.D * A * std::pow(e.r0 / x, e.an)) / (A - e.an);
    }
    static double derivative(const SlotEval& e, double x) {
        const double A = e.k1;
        const double E = std::exp(-A * (x / e.r0 - 1.0));
        return (e.D * A * e.an / (A - e.an)) * (std::pow(e.r0 / x, e.an + 1.0) - E) / e.r0;
    }
};

}  // namespace zuro
