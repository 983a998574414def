// The pair interactions of one evaluation, prepared once before the pair
// loops: every slot turned into its formula and constants, the slot of each
// type pair, the particles' charges, the Coulomb factors and the cell.
#pragma once

#include <vector>

#include "interactions/box_geometry.h"
#include "interactions/pair_kinds.h"

namespace zuro {

struct PairModel {
    SlotEval slot[N_PAIR_SLOTS + 1];        // slot 0: no interaction
    unsigned char slotOf[(MAX_TYPES + 1) * (MAX_TYPES + 1)];  // type ti*(MAX_TYPES+1)+tj -> slot
    // The analytic form shared by every slot that can act in this system,
    // or FORM_INVALID when the slots differ (or one is tabulated).
    int commonForm = FORM_INVALID;
    MinimumImage cell;
    bool coulomb = false;          // the plain cut-off Coulomb sum is on
    bool ewald = false;            // the real-space Ewald sum is on, in the pair loops
    // The real-space Ewald sum is on but reaches past half the box: it is
    // taken over all images (ewald_images.h), not in the pair loops.
    bool ewaldImages = false;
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
