// The potential kinds the workbench offers, one row each, in the order of
// the Set potential dialog's "Potential" box. A job names a kind by its word
// after "poten ti tj", so each word must be a kind of the engine's table
// (the engine's tests hold the two lists against each other, which is why
// this header includes nothing of the workbench). The row also says which
// dialog "Set Properties" opens for the kind, which parameters the job
// writes after the kind's "poten" line, and whether a table file may stand
// for its formula ("poten ti tj kind table file"). A pair kind the workbench
// offers is one row here.
#pragma once
#include <array>
#include <string_view>

// The dialog "Set Properties" opens for a kind.
enum class ParameterDialog { None, EamFile, Morse, MorseM, MorseShift, Buckingham, LJ, BKS, Abinit, Gaussian };

// The parameters a job writes after a kind's "poten" line: the Morse
// family's u, r0, rc, alfa, an and c25, the Lennard-Jones ones, the BKS
// ones, or none.
enum class PairFamily { None, Morse, LJ, BKS };

struct PairKindRow {
    const char* word;
    ParameterDialog dialog;
    PairFamily family;
    bool tabulable;  // a table file may stand for the formula
};

inline constexpr std::array<PairKindRow, 14> PAIR_KIND_ROWS = {{
    {"EAM", ParameterDialog::EamFile, PairFamily::None, false},
    {"Morse", ParameterDialog::Morse, PairFamily::Morse, true},
    {"MorseM", ParameterDialog::MorseM, PairFamily::Morse, true},
    {"Morse_shift", ParameterDialog::MorseShift, PairFamily::Morse, true},
    {"Buckingham", ParameterDialog::Buckingham, PairFamily::Morse, true},
    {"LJ", ParameterDialog::LJ, PairFamily::LJ, false},
    {"SW", ParameterDialog::None, PairFamily::None, false},
    {"Tersoff B", ParameterDialog::None, PairFamily::None, false},
    {"Tersoff C", ParameterDialog::None, PairFamily::None, false},
    {"Maruyama", ParameterDialog::None, PairFamily::None, false},
    {"BKS", ParameterDialog::BKS, PairFamily::BKS, false},
    {"Watanabe", ParameterDialog::None, PairFamily::None, false},
    {"Abinit", ParameterDialog::Abinit, PairFamily::None, false},
    {"Gaussian", ParameterDialog::Gaussian, PairFamily::None, false},
}};

// The row of a kind's word (exact, case-sensitive); null for a word no row
// has.
constexpr const PairKindRow* pairKindRow(std::string_view word) {
    for (const PairKindRow& row : PAIR_KIND_ROWS)
        if (word == row.word) return &row;
    return nullptr;
}
