// The analytic pair potentials of the parameter slots and their evaluation
// in the pair loops.
#pragma once

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "core/globals.h"

namespace zuro {

// PAIR_ENERGY(r^2, s): pair energy in internal energy units (no cut-off test).
double PAIR_ENERGY(double r2, int s);
// PAIR_DERIVATIVE(r, s): dU/dr in internal units (eV/Å times FORCE_SCALE).
double PAIR_DERIVATIVE(double r, int s);

// Forms of the pair formulas; a slot's kind and parameters are turned into
// one of these once per evaluation, so no pair loop looks at a keyword.
enum PairForm : int {
    FORM_INVALID = 0,  // a kind without a pair formula: fatal when reached
    FORM_MORSE,
    FORM_MORSEM,
    FORM_BUCKINGHAM,
    FORM_BKS,
    FORM_LJ126,
    FORM_LJNM,
    FORM_MORSE_SHIFT,
    FORM_TABLE,
    FORM_NO_TABLE,  // marked tabulated, but no table was read for the pair
    FORM_FAULT,     // parameters without a finite formula (message in `fault`)
};

// What the pair loops know of a form, one row per form in the order of
// `PairForm`: it has a formula of its own (`formEnergyT`, `formDerivativeT`;
// the loops are specialised for it, `withAnalyticForm`), or it is looked up
// in the slot's table. A form with neither stops the engine where it is
// reached. Adding a form is its `FORM_*`, its row here, its two formulas
// below and its constants in PREPARE_SLOT: every dispatch over the forms is
// generated from these rows.
struct PairFormTraits {
    int form;
    bool analytic;
    bool tabulated;
};

inline constexpr PairFormTraits PAIR_FORM_TRAITS[] = {
    {FORM_INVALID, false, false},
    {FORM_MORSE, true, false},
    {FORM_MORSEM, true, false},
    {FORM_BUCKINGHAM, true, false},
    {FORM_BKS, true, false},
    {FORM_LJ126, true, false},
    {FORM_LJNM, true, false},
    {FORM_MORSE_SHIFT, true, false},
    {FORM_TABLE, false, true},
    {FORM_NO_TABLE, false, false},
    {FORM_FAULT, false, false},
};

constexpr bool pairFormRowsInOrder() {
    int row = 0;
    for (const PairFormTraits& t : PAIR_FORM_TRAITS)
        if (t.form != row++) return false;
    return row == FORM_FAULT + 1;
}
static_assert(pairFormRowsInOrder(), "one row of PAIR_FORM_TRAITS per pair form, in the order of PairForm");

inline const PairFormTraits& pairFormTraits(int form) { return PAIR_FORM_TRAITS[form]; }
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

// One slot prepared for evaluation: every constant that does not depend on
// the distance, with the unit factors folded in.
struct SlotEval {
    int form = FORM_INVALID;
    double rc2 = 0.0;   // squared cut-off, internal units
    double L = 0.0;     // LENGTH_UNIT: internal length -> Å
    double invE = 0.0;  // 1 / ENERGY_UNIT
    double fs = 0.0;    // FORCE_SCALE
    // Parameters in Å and eV (meaning by form).
    double r0 = 0.0, D = 0.0, alpha = 0.0, an = 0.0;
    // Derived constants.
    double k1 = 0.0, k2 = 0.0, k3 = 0.0, k4 = 0.0, xc = 0.0;
    // Table (internal units).
    const double* pot = nullptr;
    const double* dudr = nullptr;
    double tmin = 0.0, tmax = 0.0, tstep = 0.0;
    int tn = 0;
    const char* fault = nullptr;
};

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
    if constexpr (F == FORM_MORSE) {
        const double ex = std::exp(-e.alpha * (x - e.r0));
        return e.D * (ex * ex - 2.0 * ex);
    } else if constexpr (F == FORM_MORSEM) {
        const double y = -e.alpha * (x - e.r0);
        return e.D * (std::exp(e.an * y) - e.an * std::exp(y)) / (e.an - 1.0);
    } else if constexpr (F == FORM_BUCKINGHAM) {
        const double A = e.k1;
        const double E = std::exp(-A * (x / e.r0 - 1.0));
        return (e.D * e.an * E - e.D * A * std::pow(e.r0 / x, e.an)) / (A - e.an);
    } else if constexpr (F == FORM_BKS) {
        const double x2 = x * x;
        return e.k1 * std::exp(-e.k2 * x) - e.k3 / (x2 * x2 * x2);
    } else if constexpr (F == FORM_LJ126) {
        const double s = e.r0 / x;
        const double s2 = s * s, s6 = s2 * s2 * s2;
        return 4.0 * e.D * (s6 * s6 - s6);
    } else if constexpr (F == FORM_LJNM) {
        const double s = e.r0 / x;
        const double u = e.k1 * (std::pow(s, e.an) - std::pow(s, e.k4));
        return u - e.k2 + (x - e.xc) * e.k3;
    } else if constexpr (F == FORM_MORSE_SHIFT) {
        const double ex = std::exp(-e.alpha * (x - e.r0));
        return e.D * (ex * ex - 2.0 * ex) - e.k1 + (x - e.xc) * e.k2;
    } else {
        static_assert(!PAIR_FORM_TRAITS[F].analytic, "every analytic pair form has its energy formula here");
        slotFault(e, true);
    }
}

// Derivative dU/dx in eV/Å of the analytic form F at x Å.
template <int F>
inline double formDerivativeT(const SlotEval& e, double x) {
    if constexpr (F == FORM_MORSE) {
        const double ex = std::exp(-e.alpha * (x - e.r0));
        return 2.0 * e.alpha * e.D * (ex - ex * ex);
    } else if constexpr (F == FORM_MORSEM) {
        const double y = -e.alpha * (x - e.r0);
        return -e.an * e.alpha * e.D * (std::exp(e.an * y) - std::exp(y)) / (e.an - 1.0);
    } else if constexpr (F == FORM_BUCKINGHAM) {
        const double A = e.k1;
        const double E = std::exp(-A * (x / e.r0 - 1.0));
        return (e.D * A * e.an / (A - e.an)) * (std::pow(e.r0 / x, e.an + 1.0) - E) / e.r0;
    } else if constexpr (F == FORM_BKS) {
        const double x2 = x * x, x6 = x2 * x2 * x2;
        return -e.k1 * e.k2 * std::exp(-e.k2 * x) + 6.0 * e.k3 / (x6 * x);
    } else if constexpr (F == FORM_LJ126) {
        const double s = e.r0 / x;
        const double s2 = s * s, s4 = s2 * s2, s5 = s4 * s;
        const double s11 = s5 * s5 * s;
        return 24.0 * e.D * e.r0 * (s5 - 2.0 * s11) / (x * x);
    } else if constexpr (F == FORM_LJNM) {
        const double s = e.r0 / x;
        const double g = (e.k1 / x) * (e.an * std::pow(s, e.an) - e.k4 * std::pow(s, e.k4));
        return e.k3 - g;
    } else if constexpr (F == FORM_MORSE_SHIFT) {
        const double ex = std::exp(-e.alpha * (x - e.r0));
        return -2.0 * e.alpha * e.D * ((ex * ex - ex) - e.k3);
    } else {
        static_assert(!PAIR_FORM_TRAITS[F].analytic, "every analytic pair form has its derivative here");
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
