// Morse: U = D (e^{-2a(r-r0)} - 2 e^{-a(r-r0)}), from the slot's r0, D (u)
// and alpha (alfa).
#pragma once
#include <cmath>

#include "core/state_interactions.h"
#include "interactions/pair_forms/slot_eval.h"

namespace zuro {

struct MorseForm {
    static constexpr int KIND = KIND_MORSE;
    static constexpr const char* KEYWORD = "morse";
    static constexpr const char* TABLE_STEM = "MORSE";
    static bool prepare(const PairSlot& p, SlotEval& e) {
        e.r0 = p.P1, e.D = p.P2, e.alpha = p.P3;
        return true;
    }
    static double energy(const SlotEval& e, double x) {
        const double ex = std::exp(-e.alpha * (x - e.r0));
        return e.D * (ex * ex - 2.0 * ex);
    }
    static double derivative(const SlotEval& e, double x) {
        const double ex = std::exp(-e.alpha * (x - e.r0));
        return 2.0 * e.alpha * e.D * (ex - ex * ex);
    }
};

}  // namespace zuro
