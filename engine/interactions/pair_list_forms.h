// The pair kinds' loops over the half rows of the neighbour list, compiled
// one form of the pairs' formula to a file, so that no one file of them
// takes minutes to compile: pair_list_kernels.cpp chooses the loops of an
// evaluation's form and calls them in the file that holds them (the loops
// themselves: pair_list_form_loops.h). The build makes the files from the
// list of analytic forms (engine/pair_list_form_files.cmake), one for each
// form number 0 .. FORM_TABLE: a form added to the list gets its own.
#pragma once

#include "interactions/kernel_copy.h"
#include "interactions/list_rows.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_model.h"

namespace zuro::ZURO_KERNELS {

// The forms of the loops, each compiled in a file of its own: FORM_INVALID,
// the analytic forms and FORM_TABLE.
inline constexpr int PAIR_LIST_LOOP_FORMS = FORM_TABLE + 1;

// The loops' form of an evaluation: FORM_LJ126 for the 12-6 Lennard-Jones
// formula in lanes, FORM_TABLE for the tables looked up in lanes, another
// analytic form for its formula lane by lane, FORM_INVALID for each slot's
// own form lane by lane. `sole` is the one slot of the particles when one
// type is present, else -1.
struct PairLoopForm {
    int form;
    int sole;
};
PairLoopForm PAIR_LOOP_FORM(const PairModel& m, const ListRows& r);

// In the file of the form F: the force rows of LIST_PAIR_FORCES, giving the
// count of pairs inside their cut-offs, and the pair energy of
// LIST_PAIR_ENERGY, with the loops of F (`f.form`).
template <int F>
int FORM_FORCE_ROWS(const PairLoopForm& f, const PairModel& m, const ListRows& r, ListForceSums& sums,
                    ListForceWants wants);
template <int F>
double FORM_ENERGY(const PairLoopForm& f, const PairModel& m, const ListRows& r);

}  // namespace zuro::ZURO_KERNELS
