// The pair interactions of one evaluation, prepared once before the pair
// loops: every slot turned into its formula and constants, the slot of each
// type pair, the particles' charges, the Coulomb factors and the cell.
#pragma once

#include <vector>

#include "interactions/box_geometry.h"
#include "interactions/pair_kinds.h"

namespace zuro {

// What the pair loops know of a form, one row per form in the order of
// `PairForm`: it has a formula of its own (the loops may be specialised for
// it, `withCommonForm`), or it is looked up in the slot's table. A form with
// neither stops the engine where it is reached.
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

struct PairModel {
    SlotEval slot[N_PAIR_SLOTS + 1];        // slot 0: no interaction
    unsigned char slotOf[(MAX_TYPES + 1) * (MAX_TYPES + 1)];  // type ti*(MAX_TYPES+1)+tj -> slot
    // The analytic form shared by every slot that can act in this system,
    // or FORM_INVALID when the slots differ (or one is tabulated).
    int commonForm = FORM_INVALID;
    MinimumImage cell;
    bool coulomb = false;          // the plain cut-off Coulomb sum is on
    bool ewald = false;            // the real-space Ewald sum is on
    double coulombRc2 = 0.0;       // cut-off of both Coulomb terms
    double coulombFactor = 0.0;    // k / (LENGTH_UNIT * ENERGY_UNIT)
    double alpha = 0.0;            // Ewald splitting, per internal length
    std::vector<double> charge;    // 1-based, filled when a Coulomb term is on

    // Checks the units and the particle types and prepares everything.
    static PairModel fromState(bool withCoulomb);

    const SlotEval& pairSlot(int ti, int tj) const { return slot[slotOf[ti * (MAX_TYPES + 1) + tj]]; }
};

// The Coulomb constant in eV·Å, a single-precision value widened.
inline const double COULOMB_K = static_cast<double>(14.399773f);

// Stops the engine for two particles at the same place inside a cut-off.
[[noreturn]] void coincidentParticles(int i, int j);
// Stops the engine: the force of particles i and j is no finite number
// (with 0, 0: some force of the pass).
[[noreturn]] void infiniteForce(int i, int j);

}  // namespace zuro
