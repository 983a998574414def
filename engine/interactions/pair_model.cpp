/*
 * Gathers the global state into one PairModel, so the pair loops can look up constants by type
 * pair instead of rereading the settings. Slots and the type-pair map come first, then the
 * particle types are checked, and only after that are they used to pick a common form and to look
 * up charges. The two functions at the end stop the run with a message when a pair has no usable
 * force.
 */
#include "interactions/pair_model.h"

#include <string>

#include "core/err_msg.h"
#include "core/globals.h"

namespace zuro {

PairModel PairModel::fromState(bool withCoulomb) {
    REQUIRE_FORCE_UNITS();
    PairModel m;
    m.slot[0] = SlotEval{};
    // A zero cut-off keeps slot 0 inert; type pairs with index 0 map to it.
    m.slot[0].rc2 = 0.0;
    for (int s = 1; s <= N_PAIR_SLOTS; ++s) m.slot[s] = PREPARE_SLOT(s);
    for (int ti = 0; ti <= MAX_TYPES; ++ti)
        for (int tj = 0; tj <= MAX_TYPES; ++tj)
            m.slotOf[ti * (MAX_TYPES + 1) + tj] =
                static_cast<unsigned char>(ti >= 1 && tj >= 1 ? PAIR_SLOT(ti, tj) : 0);

    // Types present; a type outside the table would address no slot.
    bool present[MAX_TYPES + 1] = {};
    const int n = G.N_PARTICLES;
    for (int i = 1; i <= n; ++i) {
        const int t = G.PARTICLE_TYPE[static_cast<size_t>(i)];
        if (t < 1 || t > MAX_TYPES)
            ERR_MSG("Error in forces: particle " + std::to_string(i) + " has an invalid type " + std::to_string(t));
        present[t] = true;
    }
    // One shared analytic form lets the pair loop be specialised for it.
    int common = -1;
    // -1 means no acting slot seen yet. The break leaves only the inner loop, so the outer
    // condition ends the search too.
    for (int ti = 1; ti <= MAX_TYPES && common != FORM_INVALID; ++ti) {
        for (int tj = ti; tj <= MAX_TYPES; ++tj) {
            if (!present[ti] || !present[tj]) continue;
            const SlotEval& e = m.pairSlot(ti, tj);
            if (!(e.rc2 > 0.0)) continue;
            if (!pairFormTraits(e.form).analytic || (common != -1 && common != e.form)) {
                common = FORM_INVALID;
                break;
            }
            common = e.form;
        }
    }
    m.commonForm = common == -1 ? FORM_INVALID : common;

    m.cell = MinimumImage::fromState();
    if (withCoulomb && (G.DIRECT_COULOMB || G.EWALD_ON)) {
        m.coulomb = G.DIRECT_COULOMB;
        m.ewald = G.EWALD_ON;
        m.alpha = G.EWALD_ALPHA;
        // A cut-off past half a width of the box: the minimum image would
        // miss partners within it.
        const bool periodic = m.cell.periodic[0] && m.cell.periodic[1] && m.cell.periodic[2];
        // With widths 20, 20, 30 a cut-off of 12 exceeds 10, so the sum moves to ewaldImages;
        // clearing ewald also ends the loop.
        for (int k = 0; k < 3 && m.ewald && periodic; ++k)
            if (G.EWALD_RCUT > 0.5 * CELL_WIDTH(k)) m.ewald = false, m.ewaldImages = true;
        m.coulombRc2 = G.EWALD_RCUT * G.EWALD_RCUT;
        m.coulombFactor = COULOMB_K / (G.LENGTH_UNIT * G.ENERGY_UNIT);
        m.charge.assign(static_cast<size_t>(n) + 1, 0.0);
        for (int i = 1; i <= n; ++i)
            m.charge[static_cast<size_t>(i)] =
                G.QEQ_ON ? G.CHARGE[static_cast<size_t>(i)]
                         : G.TYPE_CHARGE[static_cast<size_t>(G.PARTICLE_TYPE[static_cast<size_t>(i)])];
    }
    return m;
}

void coincidentParticles(int i, int j) {
    ERR_MSG("Error in forces: particles " + std::to_string(i) + " and " + std::to_string(j) +
            " are at the same position");
}

void infiniteForce(int i, int j) {
    // ERR_MSG does not return, so the pair message below is for real particle numbers only.
    if (i == 0) ERR_MSG("Error in forces: a force is not a finite number");
    ERR_MSG("Error in forces: the force between particles " + std::to_string(i) + " and " + std::to_string(j) +
            " is not a finite number");
}

}  // namespace zuro
