// Ewald-summed Coulomb matrix of a crystal cell for the periodic
// charge-equilibration solver, built whole or applied as an operator, and
// the accuracy cut-offs that bound its sums. Lengths in Å, wave vectors in 1/Å without a factor 2 pi, energies
// in eV, charges in units of e.
#pragma once

#include <cstddef>
#include <array>
#include <vector>

#include "qeq/slater.h"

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

// The pair matrix Phi + P of EWALDQEQ and ENRPEN_JS applied to vectors
// without being held whole, so that memory and work grow with the atoms
// within reach of each atom and the wave vectors, not with N^2: the pairs
// within the real-space cut-off Rc or the penetration cut-off Rp, all their
// images summed, as the upper triangle of a sparse matrix found on a grid of
// cells; the reciprocal sum through the structure factors of the vector it
// is applied to, with the phases of the atoms built from their powers along
// the three reciprocal vectors. Every loop runs on all threads in blocks of
// fixed bounds, so a product does not depend on the number of threads.
class CellPairOperator {
public:
    // As EWALDQEQ: eta the splitting length, Rc and Kc the cut-offs, V the
    // volume, H the cell (columns a, b, c), G the reciprocal basis, r the
    // positions folded into the cell (1-based).
    CellPairOperator(int N, double eta, double Rc, double Kc, double V, const double* H, const double* G,
                     const std::vector<QeqVec>& r);
    // The sparse rows for the orbital exponents of the charges q (those of
    // hydrogen depend on its charge); e, D and lambda as for ENRPEN_JS.
    void setShortRange(double Rp, const std::vector<int>& e, const std::vector<double>& q,
                       const std::vector<double>& D, double lambda);
    // y = (Phi + P) x for vectors of N entries (0-based).
    void apply(const std::vector<double>& x, std::vector<double>& y) const;
    // Element (i, i) of Phi + P (0-based).
    double diagonal(size_t i) const { return diagonal_[i]; }
    // The stored entries of the sparse rows and the wave vectors of the
    // half space that stand for all of them.
    size_t storedPairs() const { return stored_; }
    size_t waveVectors() const { return weight_.size(); }

private:
    // Wave vectors n1 g1 + n2 g2 + n3 g3 with n3 from n3first on.
    struct Run {
        int n1, n2, n3first, count;
        size_t first;
    };
    void phases();
    // The atoms binned into cells a quarter of the reach wide (about an atom
    // each at least): each atom's cell, the cells' members in order, and how
    // many cells around its own hold every image within the reach.
    struct CellBins {
        int cells[3] = {1, 1, 1}, span[3] = {0, 0, 0};
        std::vector<std::array<int, 3>> home;
        std::vector<int> cellStart, members;
    };
    CellBins binAtoms(double Rmax) const;
    void cutProductBlocks();
    void reciprocal(const std::vector<double>& x, std::vector<double>& y) const;

    size_t n_;
    double eta_, Rc_, V_;
    double H_[9], G_[9];
    std::vector<QeqVec> r_;
    // Sparse upper triangle (columns from the diagonal on) kept in the
    // blocks of rows it was built in: row i lies from rowStart_[i] to
    // rowEnd_[i] in the arrays of its block.
    std::vector<std::vector<int>> columns_;
    std::vector<std::vector<double>> values_;
    std::vector<size_t> rowStart_, rowEnd_;
    size_t stored_ = 0;
    // Blocks of rows of about equal work; their bounds depend on the matrix
    // only.
    std::vector<size_t> blockStart_;
    std::vector<double> diagonal_;
    // The wave vectors and their weights (k_e included, the half space
    // counted twice), and the atoms' powers exp(2 pi i n f_a) of their
    // fractional coordinates f_a, re and im interleaved: n from 0 to
    // reach_[0] along g1, from -reach_[a] to reach_[a] along g2 and g3.
    std::vector<Run> runs_;
    std::vector<double> weight_;
    int reach_[3] = {0, 0, 0};
    std::vector<double> powers_[3];
    double reciprocalDiagonal_ = 0.0;
};

// Real-space cut-off for the splitting length eta and accuracy eps (eV).
double ELREALCUT(double eta, double eps, double V);
// Reciprocal cut-off for eta and eps.
double ELRECCUT(double eta, double eps);
// Distance beyond which the penetration correction of two ns orbitals of
// exponent zeta (1/Å) stays below eps.
double PENETRATION_CUTOFF(double eps, double V, int n, double zeta, const std::vector<double>& D);

// The error estimate of PENETRATION_CUTOFF at R: (4 pi k_e / V) times the integral
// from R to infinity of r^2 (1/r - J(r)) dr. The general form serves every
// n; the closed forms for n = 1 and 2 are used unless `generalForm`.
double PENETRATION_TAIL(int n, double R, double zeta, double V, const std::vector<double>& D, bool generalForm);

}  // namespace zuro
