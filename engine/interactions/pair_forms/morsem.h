// MorseM: U = D (e^{n y} - n e^{y}) / (n - 1) with y = -a (r - r0), from
// the slot's r0, D (u), alpha (alfa) and n (an).
#pragma once
#include <cmath>

#include "core/state_interactions.h"
#include "interactions/pair_forms/slot_eval.h"

namespace zuro {

struct MorseMForm {
    static constexpr int KIND = KIND_MORSEM;
    static constexpr const char* KEYWORD = "morsem";
    static constexpr const char* TABLE_STEM = "MORSEM";
    static bool prepare(const PairSlot& p, SlotEval& e) {
        e.r0 = p.P1, e.D = p.P2, e.alpha = p.P3, e.an = p.P4;
        if (e.an == 1.0) e.fault = "Error in MORSEM: an must not be 1";
        return true;
    }
    static double energy(const SlotEval& e, double x) {
        const double y = -e.alpha * (x - e.r0);
        return e.D * (std::exp(e.an * y) - e.an * std::exp(y)) / (e.an - 1.0);
    }
    static double derivative(const SlotEval& e, double x) {
        const double y = -e.alpha * (x - e.r0);
        return -e.an * e.alpha * e.D * (std::exp(e.an * y) - std::exp(y)) / (e.an - 1.0);
    }
};

}  // namespace zuro
