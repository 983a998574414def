// BKS: U = A e^{-b r} - C / r^6, from the slot's bksa, bksb and bksc.
#pragma once
#include <cmath>

#include "core/state_interactions.h"
#include "interactions/pair_forms/slot_eval.h"

namespace zuro {

struct BksForm {
    static constexpr int KIND = KIND_BKS;
    static constexpr const char* KEYWORD = "bks";
    static constexpr const char* TABLE_STEM = nullptr;
    static bool prepare(const PairSlot& p, SlotEval& e) {
        e.k1 = p.P1, e.k2 = p.P2, e.k3 = p.P3;  // A, b, C
        return true;
    }
    static double energy(const SlotEval& e, double x) {
        const double x2 = x * x;
        return e.k1 * std::exp(-e.k2 * x) - e.k3 / (x2 * x2 * x2);
    }
    static double derivative(const SlotEval& e, double x) {
        const double x2 = x * x, x6 = x2 * x2 * x2;
        return -e.k1 * e.k2 * std::exp(-e.k2 * x) + 6.0 * e.k3 / (x6 * x);
    }
};

}  // namespace zuro
