// The pair kinds' forces and energy over the neighbour list: the entries,
// and the choice of the loops by the form of the pairs' formula, each
// form's compiled in a file of its own (pair_list_forms.h).
#include "interactions/pair_list_kernels.h"

#include <array>
#include <cstddef>
#include <utility>

#include "core/globals.h"
#include "interactions/kernel_copy.h"
#include "interactions/list_rows.h"
#include "interactions/neighbour_list.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_list_forms.h"

namespace zuro::ZURO_KERNELS {

namespace {

// Whether every slot that can act is tabulated.
bool allTabulated(const PairModel& m, const ListRows& r) {
    bool present[MAX_TYPES + 1] = {};
    for (int i = 1; i <= r.n; ++i) present[r.type[i]] = true;
    bool any = false;
    for (int a = 1; a <= MAX_TYPES; ++a)
        for (int b = a; b <= MAX_TYPES; ++b) {
            if (!present[a] || !present[b]) continue;
            const SlotEval& e = m.pairSlot(a, b);
            if (!(e.rc2 > 0.0)) continue;
            if (e.form != FORM_TABLE) return false;
            any = true;
        }
    return any;
}

// One particle type present: its slot, else -1.
int soleSlot(const PairModel& m, const ListRows& r) {
    if (r.n < 1) return 0;
    for (int i = 2; i <= r.n; ++i)
        if (r.type[i] != r.type[1]) return -1;
    return m.slotOf[r.type[1] * (MAX_TYPES + 1) + r.type[1]];
}

// The loops of each form, by its number.
template <int... F>
constexpr std::array<decltype(&FORM_FORCE_ROWS<0>), sizeof...(F)> forceRowsOfForms(std::integer_sequence<int, F...>) {
    return {&FORM_FORCE_ROWS<F>...};
}
template <int... F>
constexpr std::array<decltype(&FORM_ENERGY<0>), sizeof...(F)> energyOfForms(std::integer_sequence<int, F...>) {
    return {&FORM_ENERGY<F>...};
}
constexpr auto FORCE_ROWS_OF_FORM = forceRowsOfForms(std::make_integer_sequence<int, PAIR_LIST_LOOP_FORMS>{});
constexpr auto ENERGY_OF_FORM = energyOfForms(std::make_integer_sequence<int, PAIR_LIST_LOOP_FORMS>{});

}  // namespace

PairLoopForm PAIR_LOOP_FORM(const PairModel& m, const ListRows& r) {
    const int sole = soleSlot(m, r);
    if (m.commonForm == FORM_LJ126) return {FORM_LJ126, sole};
    if (m.commonForm == FORM_INVALID && allTabulated(m, r)) return {FORM_TABLE, sole};
    return {pairFormTraits(m.commonForm).analytic ? m.commonForm : FORM_INVALID, sole};
}

void LIST_PAIR_FORCES(const PairModel& m, bool stress, bool particleStress) {
    const ListRows r;
    ListForceSums& sums = KernelWorkspace::of<ListForceSums>(G.KERNEL_WORKSPACE.pairList);
    const PairLoopForm f = PAIR_LOOP_FORM(m, r);
    G.LINK_COUNT = FORCE_ROWS_OF_FORM[static_cast<size_t>(f.form)](f, m, r, sums, {stress, particleStress});
}

double LIST_PAIR_ENERGY(const PairModel& m) {
    const ListRows r;
    const PairLoopForm f = PAIR_LOOP_FORM(m, r);
    return ENERGY_OF_FORM[static_cast<size_t>(f.form)](f, m, r);
}

void PAIR_FORCES_LIST(bool stress, bool particleStress) {
    UPDATE_NEIGHBOUR_LIST();
    const PairModel m = PairModel::fromState(false);
    if (particleStress) {
        const size_t size = static_cast<size_t>(G.N_PARTICLES) + 1;
        for (auto& component : G.PARTICLE_STRESS)
            if (component.size() < size) component.resize(size, 0.0);
    }
    // (This level's loops: the name alone would also find the forwarder,
    // through the argument's namespace.)
    ZURO_KERNELS::LIST_PAIR_FORCES(m, stress, particleStress);
}

double EPOT_PAIR_LIST() {
    REFUSE_LIST_COULOMB();
    // The list as the last force evaluation left it; only a list that was
    // never built for these particles is built here.
    BUILD_LIST_UNLESS_HELD();
    return ZURO_KERNELS::LIST_PAIR_ENERGY(PairModel::fromState(false));
}

}  // namespace zuro::ZURO_KERNELS
