// One parameter slot of the pair potentials prepared for evaluation: what
// every pair form's file fills and reads.
#pragma once

namespace zuro {

// Every constant of a slot that does not depend on the distance, with the
// unit factors folded in.
struct SlotEval {
    int form = 0;       // the slot's form (FORM_*, pair_kinds.h)
    double rc2 = 0.0;   // squared cut-off, internal units
    double L = 0.0;     // LENGTH_UNIT: internal length -> Å
    double invE = 0.0;  // 1 / ENERGY_UNIT
    double fs = 0.0;    // FORCE_SCALE
    // Parameters in Å and eV (meaning by form).
    double r0 = 0.0, D = 0.0, alpha = 0.0, an = 0.0;
    // Derived constants.
    double k1 = 0.0, k2 = 0.0, k3 = 0.0, k4 = 0.0;
    double xc = 0.0;  // the cut-off in Å
    // Table (internal units).
    const double* pot = nullptr;
    const double* dudr = nullptr;
    double tmin = 0.0, tmax = 0.0, tstep = 0.0;
    int tn = 0;
    // Set by a form's `prepare` for parameters without a finite formula:
    // the message the engine stops with where the slot is reached.
    const char* fault = nullptr;
};

}  // namespace zuro
