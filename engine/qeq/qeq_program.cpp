// The charge-equilibration package's program: the structure named in
// "QEq.inp", the element parameters of "QEq_params.dat", the solver that
// fits the structure's periodicity, and the charges in "Charges.txt".
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/layout.h"
#include "qeq/qeq_package.h"

namespace zuro {

namespace {

// Both widths count characters, and what lies beyond them is cut off before parsing: a number that
// straddles column 60 is read from its first digits only.
constexpr size_t PARAMETER_LINE_WIDTH = 60;
constexpr size_t INPUT_NAME_WIDTH = 80;

[[noreturn]] void parameterError() { ERR_MSG("Error reading QEq parameters. Will stop"); }

// Atomic number of an element symbol of the table, 0 when it has none.
int atomicNumber(const std::string& symbol) {
    if (symbol.empty() || symbol.size() > 2) return 0;
    // One-letter symbols stand in the table with a trailing blank, so "C" is looked up as "C ".
    // The comparison is case-sensitive.
    const std::string padded = symbol.size() == 1 ? symbol + " " : symbol;
    if (padded == "__") return 0;
    const auto& table = TYPE_SYMBOL_TABLE();
    for (int z = 1; z <= QEQ_SYMBOL_TABLE_SIZE; ++z)
        if (table[static_cast<size_t>(z)] == padded) return z;
    return 0;
}

}  // namespace

// Fills the parameter arrays of G, indexed by atomic number. A later line for the same element
// overwrites the earlier one, and an element without a line keeps what G already held.
void READ_QEQ_PARAMETERS(const std::string& parameterFile) {
    const std::string path = INPUT_FILE_PATH(parameterFile);
    std::ifstream file(path, std::ios::binary);
    if (!file) ERR_MSG("Can't open file: " + parameterFile);
    // The refusals of the solvers name the file as it is in the folder.
    G.QEQ_PARAM_FILE = path.substr(path.find_last_of('/') + 1);
    int lineNumber = 0;
    // The values of a line that has fewer items stay as the line before gave them.
    std::string symbol;
    long long nqn = 0, qmin = 0, qmax = 0;
    double chi = 0.0, eta = 0.0, radius = 0.0;
    std::string line;
    while (std::getline(file, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > PARAMETER_LINE_WIDTH) line.resize(PARAMETER_LINE_WIDTH);
        // Only a '#' in the first column marks a comment. Comment and blank lines have been
        // counted by now, so the stored line numbers match the file.
        if (!line.empty() && line[0] == '#') continue;
        std::istringstream text(line);
        FreeReader items(text);
        std::string item;
        if (!items.next(item)) continue;
        symbol = item;
        long long* integers[] = {&nqn, &qmin, &qmax};
        double* reals[] = {&chi, &eta, &radius};
        bool more = true;
        for (long long* v : integers) {
            // The first missing item clears `more`, which also ends the loop over the reals. A
            // line with a symbol and two integers thus replaces nqn and qmin, while qmax, chi, eta
            // and radius carry over.
            if (!more || !(more = items.next(item))) break;
            // The range check keeps the later casts to int from changing the value.
            if (!parseFortranInt(item, *v) || *v < INT32_MIN || *v > INT32_MAX) parameterError();
        }
        for (double* v : reals) {
            if (!more || !(more = items.next(item))) break;
            if (!parseFortranReal(item, *v) || !std::isfinite(*v)) parameterError();
        }
        const int z = atomicNumber(symbol);
        // The skip comes after parsing, so the values of a line with an unknown symbol still carry
        // over to the next line, and a malformed number there still stops the program.
        if (z < 1 || z > QEQ_MAX_ELEMENT) continue;
        const size_t e = static_cast<size_t>(z);
        G.QEQ_NQN[e] = static_cast<int>(nqn);
        G.QEQ_QMIN[e] = static_cast<int>(qmin);
        G.QEQ_QMAX[e] = static_cast<int>(qmax);
        G.QEQ_CHI[e] = static_cast<float>(chi);
        G.QEQ_ETA[e] = static_cast<float>(eta);
        G.QEQ_RADIUS[e] = static_cast<float>(radius);
        G.QEQ_PARAM_LINE[e] = lineNumber;
    }
}

// The charges in `s` are both the input of the solver and its result. The solvers work on the
// arrays in G, so two calls must not overlap.
void SOLVE_QEQ_CHARGES(const std::string& parameterFile, BgfStructure& s) {
    G.QEQ_PERIODICITY = s.PERIODICITY;
    G.QEQ_PI = QEQ_PACKAGE_PI;
    if (G.QEQ_PERIODICITY == 3) {
        AXES2HMAT(s.CELL[0], s.CELL[1], s.CELL[2], s.CELL[3], s.CELL[4], s.CELL[5], G.QEQ_HMAT, G.QEQ_VOLUME, s.AXES);
    } else if (G.QEQ_PERIODICITY != 0) {
        ERR_MSG("Only 3D periodic and non-periodic systems are allowed");
    }
    READ_QEQ_PARAMETERS(parameterFile);

    const int n = s.N_ATOMS;
    // The working arrays are 1-based with entry 0 unused: 3 atoms need 4 entries. Assigning them
    // afresh also clears what an earlier, larger structure left.
    const size_t size = static_cast<size_t>(n) + 1;
    G.QEQ_N_ATOMS = n;
    G.QEQ_X.assign(size, 0.0f);
    G.QEQ_Y.assign(size, 0.0f);
    G.QEQ_Z.assign(size, 0.0f);
    G.QEQ_Q.assign(size, 0.0f);
    G.QEQ_ATOM_TYPE.assign(size, 0);
    for (size_t i = 1; i <= static_cast<size_t>(n); ++i) {
        G.QEQ_Q[i] = s.CHARGE[i];
        G.QEQ_X[i] = s.XYZ[i][0];
        G.QEQ_Y[i] = s.XYZ[i][1];
        G.QEQ_Z[i] = s.XYZ[i][2];
        G.QEQ_ATOM_TYPE[i] = static_cast<int16_t>(s.ELEMENT[i]);
        // An atom's type number is its element number, so this map gives each element present back
        // to itself.
        G.QEQ_TYPE_ELEMENT[static_cast<size_t>(s.ELEMENT[i])] = s.ELEMENT[i];
    }
    G.QEQ_CELL = s.CELL;

    if (G.QEQ_PERIODICITY == 3) {
        QEQXTL();
    } else {
        // Without a cell the solver works on one list of atoms; here it names all of them, 1 to n,
        // and excludes none.
        G.QEQ_N_LIST = n;
        G.QEQ_N_EXCLUDED = 0;
        G.QEQ_LIST.assign(size, 0);
        for (int k = 1; k <= n; ++k) G.QEQ_LIST[static_cast<size_t>(k)] = k;
        CHRGEQ();
    }
    // This must come before the output, which is written from `s` and not from G.
    for (size_t i = 1; i <= static_cast<size_t>(n); ++i) s.CHARGE[i] = G.QEQ_Q[i];

    std::ofstream out("Charges.txt", std::ios::binary | std::ios::trunc);
    if (!out) ERR_MSG("Can't create file: Charges.txt");
    out << FreeLine().i32(n).str() << '\n';
    for (size_t i = 1; i <= static_cast<size_t>(n); ++i)
        out << FreeLine()
                   .f32(s.CHARGE[i])
                   .i32(static_cast<long long>(i))
                   .text(" ")
                   .text(TYPE_SYMBOL_TABLE()[static_cast<size_t>(s.ELEMENT[i])])
                   .str()
            << '\n';
    // Closing flushes the buffer, so the check that follows also catches a write that fails only
    // at the end, for example on a full disk.
    out.close();
    if (!out) ERR_MSG("Can't write file: Charges.txt");
}

void MAINQEQ() {
    std::ifstream input(INPUT_FILE_PATH("QEq.inp"), std::ios::binary);
    if (!input) ERR_MSG("Can't open file: QEq.inp");
    std::string name;
    // Only the first line is used; the carriage return goes before the width is applied, so it
    // never takes part in the name.
    std::getline(input, name);
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (name.size() > INPUT_NAME_WIDTH) name.resize(INPUT_NAME_WIDTH);
    name.resize(static_cast<size_t>(CLC(name)));
    input.close();
    BgfStructure s;
    READ_BGF(s, name);
    SOLVE_QEQ_CHARGES("QEq_params.dat", s);
}

}  // namespace zuro
