// Morse shifted to meet zero with zero slope at the cut-off rc: the Morse
// form less its value and its slope's line at rc.
#pragma once
#include <cmath>

#include "core/state_interactions.h"
#include "interactions/pair_forms/slot_eval.h"

namespace zuro {

struct MorseShiftForm {
    static constexpr int KIND = KIND_MORSE_SHIFT;
    static constexpr const char* KEYWORD = "morse_shift";
    static constexpr const char* TABLE_STEM = nullptr;
    static bool prepare(const PairSlot& p, SlotEval& e) {
        e.r0 = p.P1, e.D = p.P2, e.alpha = p.P3;
        const double ec = std::exp(-e.alpha * (e.xc - e.r0));
        e.k1 = e.D * (ec * ec - 2.0 * ec);            // U(xc) of the plain Morse form
        e.k2 = 2.0 * e.alpha * e.D * (ec * ec - ec);  // slope of the shift
        e.k3 = ec * ec - ec;
        return true;
    }
    static double energy(const SlotEval& e, double x) {
        const double ex = std::exp(-e.alpha * (x - e.r0));
        return e.D * (ex * ex - 2.0 * ex) - e.k1 + (x - e.xc) * e.k2;
    }
    static double derivative(const SlotEval& e, double x) {
        const double ex = std::exp(-e.alpha * (x - e.r0));
        return -2.0 * e.alpha * e.D * ((ex * ex - ex) - e.k3);
    }
};

}  // namespace zuro
