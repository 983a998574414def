// The potential kinds the workbench offers, one row each, in the order of
// the Set potential dialog's "Potential" box. A job names a kind by its word
// after "poten ti tj", so each word must be a kind of the engine's table
// (the engine's tests hold the two lists against each other, which is why
// this header includes nothing of the workbench). The row also says which
// dialog "Set Properties" opens for the kind, and for a pair formula that
// dialog whole (its title, its boxes, its database), which parameters the
// job writes after the kind's "poten" line, and whether a table file may
// stand for its formula ("poten ti tj kind table file"). A pair kind the
// workbench offers is one row here.
#pragma once
#include <array>
#include <string_view>

// The dialog "Set Properties" opens for a kind: the pair parameters' dialog
// the row describes, or a dialog of its own.
enum class ParameterDialog { None, EamFile, PairParameters, Abinit, Gaussian };

// The parameters a job writes after a kind's "poten" line: the Morse
// family's u, r0, rc, alfa, an and c25, the Lennard-Jones ones, the BKS
// ones, or none.
enum class PairFamily { None, Morse, LJ, BKS };

// The numbers a pair's record keeps (pair_potentials.cpp names the record's
// field of each).
enum class PairNumber { None, U, Alfa, R0, Rc, An, C25, LjU, LjSigma, LjRc, LjN, LjM, BksA, BksB, BksRc };

// One box of a pair parameter dialog: its label, the number it shows, the
// significant digits it is shown with, and whether only a positive value is
// taken.
struct PairBoxRow {
    const char* label = nullptr;
    PairNumber number = PairNumber::None;
    int digits = 8;
    bool positive = false;
};

// A pair parameter dialog: its title, its grid (labels beside their boxes,
// or in a row above them), its boxes in creation order, and the database its
// "Database" button reads (a file of the program's "potentials" folder whose
// lines give the numbers of `databaseColumns` in that order; none: no
// button). `databaseKind` names the database in its messages.
struct PairDialogRow {
    const char* title = nullptr;
    int columns = 4;
    bool labelsAbove = false;
    std::array<PairBoxRow, 5> boxes{};
    const char* databaseFile = nullptr;
    const char* databaseKind = nullptr;
    std::array<PairNumber, 5> databaseColumns{};
};

struct PairKindRow {
    const char* word;
    ParameterDialog dialog;
    PairFamily family;
    bool tabulable;  // a table file may stand for the formula
    PairDialogRow parameters{};  // the dialog of ParameterDialog::PairParameters
};

namespace pair_kind_rows {
using N = PairNumber;
// The Morse family's four boxes, with the digits they are shown with.
constexpr std::array<PairBoxRow, 5> morseBoxes(int digits) {
    return {{{"U(eV):", N::U, digits}, {"Alpha (1/A):", N::Alfa, digits}, {"R0(A):", N::R0, digits},
             {"Cutoff (A):", N::Rc, digits}}};
}
constexpr std::array<PairBoxRow, 5> morseMBoxes(int exponentDigits) {
    return {{{"U(eV):", N::U, 8}, {"Alfa (1/A):", N::Alfa, 8}, {"n:", N::An, exponentDigits}, {"R0(A):", N::R0, 8},
             {"Cutoff (A):", N::Rc, 8}}};
}
constexpr std::array<PairNumber, 5> MORSE_COLUMNS = {N::U, N::R0, N::Alfa, N::Rc};
}  // namespace pair_kind_rows

inline constexpr std::array<PairKindRow, 14> PAIR_KIND_ROWS = [] {
    using namespace pair_kind_rows;
    using D = ParameterDialog;
    using F = PairFamily;
    return std::array<PairKindRow, 14>{{
        {"EAM", D::EamFile, F::None, false},
        {"Morse", D::PairParameters, F::Morse, true,
         {"Set parameters for Morse potentials", 4, false, morseBoxes(8), "morse.pot", "Morse", MORSE_COLUMNS}},
        {"MorseM", D::PairParameters, F::Morse, true,
         {"Set parameters for MorseM potentials", 6, false, morseMBoxes(6), "morsem.pot", "MorseM",
          {N::U, N::R0, N::Alfa, N::Rc, N::An}}},
        {"Morse_shift", D::PairParameters, F::Morse, true,
         {"Set parameters for Morse potentials", 4, false, morseBoxes(6), "morse.pot", "Morse", MORSE_COLUMNS}},
        {"Buckingham", D::PairParameters, F::Morse, true,
         {"Set parameters for Buckingham potentials", 6, false, morseMBoxes(8)}},
        // A zero or negative diameter has no meaning (the pair would attract
        // at every distance or divide by zero).
        {"LJ", D::PairParameters, F::LJ, false,
         {"Set parameters for LJ potentials", 6, false,
          {{{"U(eV):", N::LjU}, {"Sigma (A):", N::LjSigma, 8, true}, {"Cutoff (A):", N::LjRc}, {"n:", N::LjN},
            {"m:", N::LjM}}},
          "lj.pot", "LJ", {N::LjU, N::LjSigma, N::LjN, N::LjM, N::LjRc}}},
        {"SW", D::None, F::None, false},
        {"Tersoff B", D::None, F::None, false},
        {"Tersoff C", D::None, F::None, false},
        {"Maruyama", D::None, F::None, false},
        // The engine takes U = A exp(-B r) - C / r^6 with r in Angstrom and
        // U in eV; the record keeps C where the Morse family keeps its c25.
        {"BKS", D::PairParameters, F::BKS, false,
         {"Set parameters for BKS potential", 4, true,
          {{{"A (eV):", N::BksA}, {"B (1/A):", N::BksB}, {"C (eV*A^6):", N::C25}, {"Cutoff (A):", N::BksRc}}},
          "bks.pot", "BKS", {N::BksA, N::BksB, N::C25, N::BksRc}}},
        {"Watanabe", D::None, F::None, false},
        {"Abinit", D::Abinit, F::None, false},
        {"Gaussian", D::Gaussian, F::None, false},
    }};
}();

// The row of a kind's word (exact, case-sensitive); null for a word no row
// has.
constexpr const PairKindRow* pairKindRow(std::string_view word) {
    for (const PairKindRow& row : PAIR_KIND_ROWS)
        if (word == row.word) return &row;
    return nullptr;
}
