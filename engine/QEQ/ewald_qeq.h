// Ewald-summed Coulomb matrix of a crystal cell for the periodic
// charge-equilibration solver, and the accuracy cut-offs that bound its
// sums. Lengths in Å, wave vectors in 1/Å without a factor 2 pi, energies
// in eV, charges in units of e.
#pragma once

#include <vector>

#include "QEQ/slater.h"

namespace zuro {

// Phi (N x N, leading dimension N): the Coulomb energy of unit charges on
// atoms i and j with all lattice images of j, plus the Ewald self term on
// the diagonal. la..lc and ha..hc are the image ranges of the real-space and
// reciprocal sums, eta the splitting length, Rc and Kc their cut-offs, V the
// volume, H the cell (columns a, b, c), G the reciprocal basis, r the
// folded positions (1-based). Built on all threads; the result does not
// depend on their number.
void EWALDQEQ(std::vector<double>& Phi, int la, int lb, int lc, int ha, int hb, int hc, int N, double eta, double Rc,
              double Kc, double V, const double* H, const double* G, const std::vector<QeqVec>& r);

// Real-space cut-off for the splitting length eta and accuracy eps (eV).
double ELREALCUT(double eta, double eps, double V);
// Reciprocal cut-off for eta and eps.
double ELRECCUT(double eta, double eps);
// Distance beyond which the penetration correction of two ns orbitals of
// exponent zeta (1/Å) stays below eps.
double ELPENCUT(double eps, double V, int n, double zeta, const std::vector<double>& D);

// The error estimate of ELPENCUT at R: (4 pi k_e / V) times the integral
// from R to infinity of r^2 (1/r - J(r)) dr. The general form serves every
// n; the closed forms for n = 1 and 2 are used unless `generalForm`.
double PENETRATION_TAIL(int n, double R, double zeta, double V, const std::vector<double>& D, bool generalForm);

}  // namespace zuro
