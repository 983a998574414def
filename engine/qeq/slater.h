// Coulomb interaction of two spherical Slater-orbital charge densities, the
// pair term of the charge-equilibration energy: 1/R far apart, finite where
// the densities overlap. Lengths in Å, results in eV.
#pragma once

#include <array>
#include <vector>

namespace zuro {

// Chebyshev coefficients of BGEN: interval, function k = 0..30, term 0..8.
extern const double BGEN_CHEBYSHEV[6][31][9];

// Scaled auxiliary integrals of the two-centre problem, out[k] for k = 0..N-1:
// A~_k(x) = e^x * integral_1^inf t^k e^(-x t) dt (x > 0), and
// B~_k(y) = e^(-|y|) * integral_-1^1 t^k e^(-y t) dt (N at most 31).
void AGEN(int N, double x, double* out);
void BGEN(int N, double y, double* out);

// J(R) of atoms i and j (1-based entries of the working arrays) in eV, with
// their exponents from their elements `e` and, for hydrogen, their charge
// `q`; D is the binomial-product table of DCALC. n_t is not used.
double TWO_CENTRE_COULOMB(int i, int j, const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& z, const std::vector<double>& q, const std::vector<int>& e, int nt,
                          const std::vector<double>& D);
// J(R) - 1/R in eV for the distance R (Å) of two atoms, orbital size factor lambda.
double SLATER(int i, int j, double R, const std::vector<double>& q, const std::vector<int>& e, int nt,
              const std::vector<double>& D, double lambda);

using QeqVec = std::array<double, 3>;

// The lattice translations H (la, lb, lc), la over -sa..sa outermost, then
// lb, then lc: the order in which the lattice sums add their terms.
std::vector<QeqVec> latticeTranslations(const double* H, int sa, int sb, int sc);

// Penetration matrix P (N x N, leading dimension N): the sum of SLATER over
// the lattice images within Rp of every pair; H the cell matrix (columns a,
// b, c), r the positions folded into the cell (1-based). Built on all
// threads; the result does not depend on their number.
void ENRPEN_JS(std::vector<double>& P, double Rp, int sa, int sb, int sc, const std::vector<int>& e,
               const std::vector<double>& q, const std::vector<double>& D, double lambda, int N, const double* H,
               const std::vector<QeqVec>& r);

}  // namespace zuro
