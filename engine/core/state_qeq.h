// The engine's shared state owned by this subsystem. Every field starts at
// the value the engine has before a script is read.
//
// The charge-equilibration package keeps its own data, apart from the
// engine's particles: single-precision tables and per-atom arrays that live
// for the whole engine process. Per-atom arrays and element tables are
// 1-based (element 0 unused, or "no element" where an index can be 0).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zuro {

inline constexpr int QEQ_MAX_ELEMENT = 107;        // element tables 1..107
inline constexpr int QEQ_SYMBOL_TABLE_SIZE = 111;  // TYPE_SYMBOL_TABLE 1..111
inline constexpr int QEQ_DTABLE_M = 31;            // D(m, a, b): m = 0..30
inline constexpr int QEQ_DTABLE_AB = 15;           // a, b = 0..14
inline constexpr int QEQ_DTABLE_SIZE = QEQ_DTABLE_M * QEQ_DTABLE_AB * QEQ_DTABLE_AB;
// Principal quantum numbers the Slater integrals can take: they read
// D(m, a, 2n - 1), and b = 2n - 1 ends at 14.
inline constexpr int QEQ_MAX_NQN = QEQ_DTABLE_AB / 2;
// The package's value of pi.
inline constexpr double QEQ_PACKAGE_PI = 3.1415926535898;

struct QeqState {
    // --- Structure handed to the solvers.
    int QEQ_N_ATOMS = 0;
    int QEQ_PERIODICITY = 0;
    double QEQ_PI = 0.0;
    std::array<float, 6> QEQ_CELL{};  // a, b, c (Å), alpha, beta, gamma (degrees)
    std::array<float, 9> QEQ_HMAT{};  // column by column
    float QEQ_VOLUME = 0.0f;
    std::vector<float> QEQ_X, QEQ_Y, QEQ_Z, QEQ_Q;                  // 1-based
    std::vector<int16_t> QEQ_ATOM_TYPE;                             // 1-based; the atomic number
    std::array<int, QEQ_SYMBOL_TABLE_SIZE + 1> QEQ_TYPE_ELEMENT{};  // 0..111

    // --- Element tables, from the parameter file; kept between calls.
    std::array<int, QEQ_MAX_ELEMENT + 1> QEQ_NQN{};
    std::array<int, QEQ_MAX_ELEMENT + 1> QEQ_QMIN{};
    std::array<int, QEQ_MAX_ELEMENT + 1> QEQ_QMAX{};
    std::array<float, QEQ_MAX_ELEMENT + 1> QEQ_CHI{};
    std::array<float, QEQ_MAX_ELEMENT + 1> QEQ_ETA{};
    std::array<float, QEQ_MAX_ELEMENT + 1> QEQ_RADIUS{};
    // The parameter file read last and the line of it that gave each
    // element its values (0: none did).
    std::string QEQ_PARAM_FILE;
    std::array<int, QEQ_MAX_ELEMENT + 1> QEQ_PARAM_LINE{};

    // --- The atoms of the non-periodic solver.
    int QEQ_N_LIST = 0;
    std::vector<int> QEQ_LIST;  // 1-based
    int QEQ_N_EXCLUDED = 0;
    // The total charge the non-periodic solver keeps: 0 at the first call,
    // then the sum of the previous solution.
    float QEQ_TOTAL_CHARGE = 0.0f;
    float QEQ_TOL = 0.01f;

    // --- Factorials 0!..30! and the binomial-product table of the
    // non-periodic solver (m fastest, then a, then b).
    std::array<double, QEQ_DTABLE_M> QEQ_FACT{};
    std::vector<double> QEQ_DTABLE;
};

}  // namespace zuro
