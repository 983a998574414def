// The charge-equilibration package: its program, the BGF structure reader,
// the two solvers and their cell helpers. The engine reaches it only through
// QEQPROG and the exchange files "QEq.inp", "bgf.bgf" and "Charges.txt".
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zuro {

// Two-character element symbols by atomic number 1..111 ("H ", "He", ...);
// "__" where the table has no element (58..71, 90..111). Entry 0 is "__".
const std::array<std::string, 112>& TYPE_SYMBOL_TABLE();

// The element a force-field type names: its first two characters as a
// symbol of the table, else (byInitial) a one-letter symbol before '-', '_'
// or '+'; element 0 when it names none.
struct TypeElement {
    int element = 0;
    bool byInitial = false;
};
TypeElement TYPE_ELEMENT(const std::string& type);

// The structure buffers that the BGF reader fills.
struct BgfStructure {
    int N_ATOMS = 0;
    std::vector<int> ELEMENT;               // 1-based; 0 = no element
    std::vector<std::array<float, 3>> XYZ;  // 1-based
    std::vector<float> CHARGE;              // 1-based
    std::array<float, 6> CELL{};            // a, b, c (Å), alpha, beta, gamma (degrees)
    std::string AXES = "   ";
    std::array<int, 3> PERIODIC_FLAGS{};
    int PERIODICITY = 0;
};

// Length of `text` without trailing blanks and tabs.
int CLC(const std::string& text);
// Writes two blanks and `text` without its trailing blanks as a console line.
void QEQ_CONSOLE_LINE(const std::string& text);
// `name` with the default extension `ext` when it has none (or, with
// `force`, in place of the one it has).
std::string AUTOEXT(const std::string& name, const std::string& ext, bool force);
// Reads a BGF file (crystal or molecule) into `s`; stops the engine on an
// unreadable file.
void READ_BGF(BgfStructure& s, const std::string& fileName);

// The package's program: reads "QEq.inp", the structure it names and
// "QEq_params.dat", solves and writes "Charges.txt".
void MAINQEQ();
void SOLVE_QEQ_CHARGES(const std::string& parameterFile, BgfStructure& s);
// Reads the element parameters of a parameter file into the element tables.
void READ_QEQ_PARAMETERS(const std::string& parameterFile);

// Non-periodic solver on QEQ_LIST; periodic solver on all atoms.
void CHRGEQ();
void QEQXTL();

// Cell matrix (rows = cell vectors, "ZYX": c along z, b in the y-z plane)
// and volume from lengths and angles, in single precision.
void AXES2HMAT(float a, float b, float c, float alpha, float beta, float gamma, std::array<float, 9>& H, float& volume,
               const std::string& axes);
// The cell matrix of the periodic solver, in double precision, columns a, b,
// c: c along z, b in the y-z plane, from the lengths (Å) and the angles
// (degrees, turned into radians with `pi`). Positions handed to the solver
// are in this frame.
void ZYX_CELL_MATRIX(double a, double b, double c, double alpha, double beta, double gamma, double pi, double* H);
// Reciprocal basis G = (H^-1)^T from the rows of H and the volume V.
void RECIPRO(double V, const double* H, double* G, int n);
void VECPRODUCT(double* c, const double* a, const double* b);
int NEPS(int i, int j, int k);

// The structure check both solvers make: every element must lie in 1..107
// and have parameters the Slater integrals can use (n = 1..QEQ_MAX_NQN,
// positive radius and hardness). An atom that fails is listed on the
// console and ends the engine through the error path, naming the parameter
// file's line. `atoms` are indices into QEQ_ATOM_TYPE.
void QEQ_CHECK_ELEMENTS(const std::vector<int>& atoms);
// The largest change of a hydrogen charge between two passes of a solver
// (1-based elements and charges).
double QEQ_HYDROGEN_CHANGE(const std::vector<int>& e, const std::vector<double>& q, const std::vector<double>& previous);

}  // namespace zuro
