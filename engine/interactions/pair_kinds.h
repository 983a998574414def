// The analytic pair potentials of the parameter slots and their evaluation
// in the pair loops.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <utility>

#include "core/state_interactions.h"
#include "interactions/pair_forms/pair_forms.h"
#include "interactions/pair_forms/slot_eval.h"

namespace zuro {

// PAIR_ENERGY(r^2, s): pair energy in internal energy units (no cut-off test).
double PAIR_ENERGY(double r2, int s);
// PAIR_DERIVATIVE(r, s): dU/dr in internal units (eV/Å times FORCE_SCALE).
double PAIR_DERIVATIVE(double r, int s);

// Forms of the pair formulas; a slot's kind and parameters are turned into
// one of these once per evaluation, so no pair loop looks at a keyword. The
// analytic forms are numbered 1 .. ANALYTIC_PAIR_FORM_COUNT in the order of
// their list (pair_forms/pair_forms.h); the others follow.
enum PairForm : int {
    FORM_INVALID = 0,  // a kind without a pair formula: fatal when reached
    FORM_LJ126 = pairFormNumber<Lj126Form>(),  // the pair loops take it on r^2
    FORM_TABLE = ANALYTIC_PAIR_FORM_COUNT + 1,
    FORM_NO_TABLE,  // marked tabulated, but no table was read for the pair
    FORM_FAULT,     // parameters without a finite formula (message in `fault`)
};

// What the pair loops know of a form: it has a formula of its own
// (`formEnergyT`, `formDerivativeT`; the loops are specialised for it,
// `withAnalyticForm`), or it is looked up in the slot's table. A form with
// neither stops the engine where it is reached.
struct PairFormTraits {
    int form;
    bool analytic;
    bool tabulated;
};

inline constexpr auto PAIR_FORM_TRAITS = [] {
    std::array<PairFormTraits, FORM_FAULT + 1> rows{};
    for (int f = 0; f <= FORM_FAULT; ++f)
        rows[static_cast<size_t>(f)] = {f, f >= 1 && f <= ANALYTIC_PAIR_FORM_COUNT, f == FORM_TABLE};
    return rows;
}();

inline const PairFormTraits& pairFormTraits(int form) { return PAIR_FORM_TRAITS[static_cast<size_t>(form)]; }
// The slot can be evaluated (at a distance its table covers).
inline bool evaluableForm(int form) { return pairFormTraits(form).analytic || pairFormTraits(form).tabulated; }

template <int F, class Fn>
inline bool callIfAnalytic(Fn& f) {
    if constexpr (PAIR_FORM_TRAITS[F].analytic) {
        f.template operator()<F>();
        return true;
    } else {
        return false;
    }
}

template <class Fn, int... F>
inline bool withAnalyticFormOf(int form, Fn& f, std::integer_sequence<int, F...>) {
    return ((form == F && callIfAnalytic<F>(f)) || ...);
}

// Calls f.template operator()<F>() with the analytic form F that `form`
// names, so a caller written once is compiled for every formula; false (and
// f not called) when `form` has no formula of its own.
template <class Fn>
inline bool withAnalyticForm(int form, Fn&& f) {
    return withAnalyticFormOf(form, f, std::make_integer_sequence<int, static_cast<int>(std::size(PAIR_FORM_TRAITS))>{});
}

// The slot's table is used when it is tabulated and `useTable` is set;
// otherwise its analytic form.
SlotEval PREPARE_SLOT(int s, bool useTable = true);

// Stops the engine when the length or energy unit is still 0.
void REQUIRE_FORCE_UNITS();

// Stops the engine for a slot that cannot be evaluated (invalid kind,
// missing table, degenerate parameters); `energy` picks the routine named.
[[noreturn]] void slotFault(const SlotEval& e, bool energy);

// Energy in eV of the analytic form F at x Å.
template <int F>
inline double formEnergyT(const SlotEval& e, double x) {
    if constexpr (PAIR_FORM_TRAITS[F].analytic) {
        return PairFormAt<F>::energy(e, x);
    } else {
        slotFault(e, true);
    }
}

// Derivative dU/dx in eV/Å of the analytic form F at x Å.
template <int F>
inline double formDerivativeT(const SlotEval& e, double x) {
    if constexpr (PAIR_FORM_TRAITS[F].analytic) {
        return PairFormAt<F>::derivative(e, x);
    } else {
        slotFault(e, false);
    }
}

// The same, choosing the form at run time; a form without a formula stops
// the engine (slotFault).
double formEnergy(const SlotEval& e, double x);
double formDerivative(const SlotEval& e, double x);

[[noreturn]] void tableBelowFirstU();
[[noreturn]] void tableBelowFirstDUDR();
[[noreturn]] void tableAtNaN();

// Linear interpolation in an equally spaced table at x >= first, continuing
// the last interval in a straight line beyond the last point. A NaN (a run
// whose numbers were lost) never becomes an index.
inline double tableContinued(const double* T, int n, double first, double last, double step, double x) {
    int l = n - 2;
    if (!(x > last)) {
        if (!(x <= last)) tableAtNaN();
        l = std::min(static_cast<int>((x - first) / step), n - 2);
    }
    return T[l] + (T[l + 1] - T[l]) * (x - (first + l * step)) / step;
}

// The same with 0 above the last point.
inline double tableLookup(const double* T, int n, double first, double last, double step, double x) {
    if (x > last) return 0.0;
    return tableContinued(T, n, first, last, step, x);
}

// Pair energy (internal units) at squared internal distance r2.
inline double slotEnergy(const SlotEval& e, double r2) {
    if (e.form == FORM_TABLE) {
        const double x = std::sqrt(r2);
        if (x < e.tmin) tableBelowFirstU();
        return tableLookup(e.pot, e.tn, e.tmin, e.tmax, e.tstep, x);
    }
    return formEnergy(e, std::sqrt(r2) * e.L) * e.invE;
}

// dU/dr (internal units) at internal distance r.
inline double slotDerivative(const SlotEval& e, double r) {
    if (e.form == FORM_TABLE) {
        if (r < e.tmin) tableBelowFirstDUDR();
        return tableLookup(e.dudr, e.tn, e.tmin, e.tmax, e.tstep, r);
    }
    return formDerivative(e, r * e.L) * e.fs;
}

}  // namespace zuro
