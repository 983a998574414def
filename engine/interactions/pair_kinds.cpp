/*
 * Turns a pair slot's parameters into a SlotEval and evaluates energies and derivatives from it.
 * PREPARE_SLOT raises no error for a bad slot but records the trouble in the form code, and
 * slotFault stops with the message once that slot is evaluated. The single-pair entries check the
 * units before preparing, since preparation divides by the energy unit.
 */
#include "interactions/pair_kinds.h"

#include "core/err_msg.h"
#include "core/globals.h"

namespace zuro {

SlotEval PREPARE_SLOT(int s, bool useTable) {
    const PairSlot& p = G.PAIR_POT[static_cast<size_t>(s)];
    SlotEval e;
    e.rc2 = p.RC_SQ;
    e.L = G.LENGTH_UNIT;
    e.invE = 1.0 / G.ENERGY_UNIT;
    e.fs = G.LENGTH_UNIT / G.ENERGY_UNIT;
    if (useTable && p.TABULATED) {
        if (p.N_POINTS < 2 || p.pot_tab.size() < static_cast<size_t>(p.N_POINTS) ||
            p.DUDR_TAB.size() < static_cast<size_t>(p.N_POINTS)) {
            e.form = FORM_NO_TABLE;
            return e;
        }
        e.form = FORM_TABLE;
        // Borrowed pointers: the SlotEval must not outlive the slot's table vectors or a resize of
        // them.
        e.pot = p.pot_tab.data();
        e.dudr = p.DUDR_TAB.data();
        e.tmin = p.R_MIN;
        e.tmax = p.R_MAX;
        e.tstep = p.R_STEP;
        e.tn = p.N_POINTS;
        return e;
    }
    // Set before the search because the n-m and shifted Morse forms read the cut-off in their
    // prepare.
    e.xc = std::sqrt(p.RC_SQ) * G.LENGTH_UNIT;
    // The first form of the slot's kind that takes its parameters.
    e.form = FORM_INVALID;
    forEachPairForm([&]<int F>() {
        using Form = PairFormAt<F>;
        // False moves on to the next form: an lj slot with n = 9, m = 6 is declined by Lj126Form
        // (5) and taken by LjNmForm (6).
        if (p.KIND != Form::KIND || !Form::prepare(p, e)) return false;
        // A fault still ends the search, its code replacing the form number.
        e.form = e.fault != nullptr ? static_cast<int>(FORM_FAULT) : F;
        return true;
    });
    return e;
}

double formEnergy(const SlotEval& e, double x) {
    double u = 0.0;
    if (!withAnalyticForm(e.form, [&]<int F>() { u = formEnergyT<F>(e, x); })) slotFault(e, true);
    return u;
}

double formDerivative(const SlotEval& e, double x) {
    double d = 0.0;
    if (!withAnalyticForm(e.form, [&]<int F>() { d = formDerivativeT<F>(e, x); })) slotFault(e, false);
    return d;
}

void slotFault(const SlotEval& e, bool energy) {
    switch (e.form) {
    case FORM_FAULT:
        ERR_MSG(e.fault);
    case FORM_NO_TABLE:
        ERR_MSG(energy ? "Error in U_TABLE: no table was read for this pair"
                       : "Error in DUDR_TABLE: no table was read for this pair");
    default:
        ERR_MSG(energy ? "ERROR in UATP: Invalid potential type" : "ERROR in DUDR: Invalid potential type");
    }
}

void tableBelowFirstU() { ERR_MSG("Error in U_TABLE: R < RMIN"); }
void tableAtNaN() { ERR_MSG("Error in the potential tables: a distance or density is not a number (the run diverged)"); }
void tableBelowFirstDUDR() { ERR_MSG("Error in DUDR_TABLE: Rad is out or range"); }

void REQUIRE_FORCE_UNITS() {
    if (G.LENGTH_UNIT == 0.0) ERR_MSG("Error in forces: the length unit is not set (rx)");
    if (G.ENERGY_UNIT == 0.0) ERR_MSG("Error in forces: the energy unit is not set (ux)");
}

// Passes false for useTable, so even a tabulated slot is evaluated by its formula.
double PAIR_ENERGY(double r2, int s) {
    REQUIRE_FORCE_UNITS();
    return slotEnergy(PREPARE_SLOT(s, false), r2);
}

double PAIR_DERIVATIVE(double r, int s) {
    REQUIRE_FORCE_UNITS();
    return slotDerivative(PREPARE_SLOT(s, false), r);
}

}  // namespace zuro
