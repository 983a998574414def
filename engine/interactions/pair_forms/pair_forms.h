// The analytic pair forms, one file each in this folder: a form is a struct
// with its potential kind's code and "poten" word, the stem of the table
// file a generated table of it is written to (none: no table may stand for
// it), `prepare` (its constants from the slot's parameters; false leaves the
// slot to the next form of the same kind), and its energy (eV) and dU/dr
// (eV/Å) at a distance in Å. Adding a form is its file and its entry in
// the list below: the form numbers, every dispatch over the forms, the
// slots' preparation, the kinds' table rows and the tables' generation are
// made from the list.
#pragma once
#include <algorithm>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

#include "interactions/pair_forms/bks.h"
#include "interactions/pair_forms/buckingham.h"
#include "interactions/pair_forms/lennard_jones.h"
#include "interactions/pair_forms/morse.h"
#include "interactions/pair_forms/morse_shift.h"
#include "interactions/pair_forms/morsem.h"

namespace zuro {

using ANALYTIC_PAIR_FORMS =
    std::tuple<MorseForm, MorseMForm, BuckinghamForm, BksForm, Lj126Form, LjNmForm, MorseShiftForm>;

inline constexpr int ANALYTIC_PAIR_FORM_COUNT = static_cast<int>(std::tuple_size_v<ANALYTIC_PAIR_FORMS>);

// A form's kind code is its own or shared only with the other forms of its
// kind: never one of the kinds that are no pair formula.
constexpr bool pairFormKindsAreFree() {
    constexpr int others[] = {KIND_NONE,      KIND_SW,    KIND_TERSOFF, KIND_MARUYAMA, KIND_EAM, KIND_EWALDTEST,
                              KIND_ABINIT,    KIND_SIESTA, KIND_GAUSSIAN, KIND_RGL};
    return std::apply(
        [&](auto... form) {
            return ((std::find(std::begin(others), std::end(others), decltype(form)::KIND) == std::end(others)) && ...);
        },
        ANALYTIC_PAIR_FORMS{});
}
static_assert(pairFormKindsAreFree(), "a pair form takes a kind code of its own");

// The form numbered F (1 .. ANALYTIC_PAIR_FORM_COUNT).
template <int F>
using PairFormAt = std::tuple_element_t<static_cast<size_t>(F - 1), ANALYTIC_PAIR_FORMS>;

// The number of form T in the list.
template <class T, size_t I = 0>
constexpr int pairFormNumber() {
    if constexpr (std::is_same_v<T, std::tuple_element_t<I, ANALYTIC_PAIR_FORMS>>) return static_cast<int>(I) + 1;
    else return pairFormNumber<T, I + 1>();
}

// Calls f.template operator()<F>() for each form number in list order
// until it returns true; true when one did.
template <class Fn>
constexpr bool forEachPairForm(Fn&& f) {
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return (f.template operator()<static_cast<int>(I) + 1>() || ...);
    }(std::make_index_sequence<static_cast<size_t>(ANALYTIC_PAIR_FORM_COUNT)>{});
}

}  // namespace zuro
