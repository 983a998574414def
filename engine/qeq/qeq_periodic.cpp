// Charge equilibration of a crystal cell periodic in all three directions:
// the pair terms are the Ewald-summed Coulomb matrix of the lattice plus the
// short-range penetration of the Slater orbitals summed over the images;
// the cell is neutral and no charge bounds apply. Also the package's cell
// helpers.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/threads.h"
#include "qeq/ewald_qeq.h"
#include "qeq/qeq_kernels.h"
#include "qeq/qeq_package.h"
#include "qeq/slater.h"

namespace zuro {

namespace {

// Target of the cut-off searches (eV): tight enough that the charges of a
// crystal agree to about 1e-6 e whichever cell describes it.
constexpr double EWALD_ACCURACY = 1.0e-6;
constexpr double HYDROGEN_REFERENCE = 1.069765027;
constexpr int MAX_PASSES_BEFORE_GIVING_UP = 10;

double length(const double* v) { return std::sqrt(FSQR(v)); }

}  // namespace

int NEPS(int i, int j, int k) {
    if ((i == 1 && j == 2 && k == 3) || (i == 2 && j == 3 && k == 1) || (i == 3 && j == 1 && k == 2)) return 1;
    if ((i == 3 && j == 2 && k == 1) || (i == 2 && j == 1 && k == 3) || (i == 1 && j == 3 && k == 2)) return -1;
    return 0;
}

void VECPRODUCT(double* c, const double* a, const double* b) {
    for (int i = 1; i <= 3; ++i) {
        double s = 0.0;
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= 3; ++k) s += NEPS(i, j, k) * a[j - 1] * b[k - 1];
        c[i - 1] = s;
    }
}

void RECIPRO(double V, const double* H, double* G, int n) {
    // Rows of H, column-major storage.
    auto row = [&](int i, double* out) {
        for (int j = 0; j < n; ++j) out[j] = H[(i - 1) + j * n];
    };
    double h1[3], h2[3], h3[3], c[3];
    row(1, h1);
    row(2, h2);
    row(3, h3);
    const double* pairs[3][2] = {{h2, h3}, {h3, h1}, {h1, h2}};
    for (int i = 0; i < 3; ++i) {
        VECPRODUCT(c, pairs[i][0], pairs[i][1]);
        for (int j = 0; j < 3; ++j) G[i + j * n] = c[j] / V;
    }
}

void AXES2HMAT(float a, float b, float c, float alpha, float beta, float gamma, std::array<float, 9>& H, float& volume,
               const std::string& axes) {
    auto h = [&](int i, int j) -> float& { return H[static_cast<size_t>((i - 1) + (j - 1) * 3)]; };
    if (axes == "ZYX") {
        const float degree = 0.017453292f;
        const float bz = b * std::cos(alpha * degree);
        const float by = std::sqrt(b * b - bz * bz);
        const float az = a * std::cos(beta * degree);
        const float ay = (a * b * std::cos(gamma * degree) - bz * az) / by;
        const float ax = std::sqrt(a * a - ay * ay - az * az);
        h(1, 1) = ax, h(1, 2) = ay, h(1, 3) = az;
        h(2, 1) = 0.0f, h(2, 2) = by, h(2, 3) = bz;
        h(3, 1) = 0.0f, h(3, 2) = 0.0f, h(3, 3) = c;
    } else {
        CONSOLE_LINE(FreeLine().text("Axes ").text(axes).text("not implemented"));
    }
    volume = h(1, 1) * (h(2, 2) * h(3, 3) - h(2, 3) * h(3, 2)) - h(1, 2) * (h(2, 1) * h(3, 3) - h(2, 3) * h(3, 1)) +
             h(1, 3) * (h(2, 1) * h(3, 2) - h(2, 2) * h(3, 1));
}

void ZYX_CELL_MATRIX(double a, double b, double c, double alpha, double beta, double gamma, double pi, double* H) {
    const double ca = std::cos(alpha * pi / 180.0), cb = std::cos(beta * pi / 180.0), cg = std::cos(gamma * pi / 180.0),
                 sa = std::sin(alpha * pi / 180.0);
    const double s = std::sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg);
    const double h[9] = {a * s / sa, a * (cg - ca * cb) / sa, a * cb, 0.0, b * sa, b * ca, 0.0, 0.0, c};
    std::copy(h, h + 9, H);
}

namespace {

// The atoms of the cell as the solver works on them (1-based).
struct CellAtoms {
    int N = 0;
    std::vector<QeqVec> r;
    std::vector<int> e;
    std::vector<double> q, chi, eta;
    bool anyHydrogen = false;
};

CellAtoms gatherAtoms() {
    CellAtoms x;
    x.N = G.QEQ_N_ATOMS;
    const size_t n = static_cast<size_t>(x.N);
    x.r.resize(n + 1);
    x.e.resize(n + 1);
    x.q.resize(n + 1);
    x.chi.resize(n + 1);
    x.eta.resize(n + 1);
    for (size_t i = 1; i <= n; ++i) {
        x.r[i] = {G.QEQ_X[i], G.QEQ_Y[i], G.QEQ_Z[i]};
        x.e[i] = G.QEQ_TYPE_ELEMENT[static_cast<size_t>(G.QEQ_ATOM_TYPE[i])];
        x.q[i] = G.QEQ_Q[i];
        x.chi[i] = G.QEQ_CHI[static_cast<size_t>(x.e[i])];
        x.eta[i] = G.QEQ_ETA[static_cast<size_t>(x.e[i])];
        x.anyHydrogen = x.anyHydrogen || x.e[i] == 1;
    }
    return x;
}

// The cell matrix (columns a, b, c), its reciprocal basis and volume.
struct SolverCell {
    double H[9];
    double Gr[9];
    double V;
};

SolverCell solverCell() {
    SolverCell cell{};
    cell.V = G.QEQ_VOLUME;
    const auto& p = G.QEQ_CELL;
    ZYX_CELL_MATRIX(p[0], p[1], p[2], p[3], p[4], p[5], G.QEQ_PI, cell.H);
    RECIPRO(cell.V, cell.H, cell.Gr, 3);
    return cell;
}

// Every position moved into the cell: fractional coordinates in [0, 1).
void foldIntoCell(const SolverCell& cell, std::vector<QeqVec>& r) {
    const double* H = cell.H;
    double Hinv[9] = {};
    INVERT_3X3(Hinv, H, 3);
    for (size_t i = 1; i < r.size(); ++i) {
        double f[3];
        for (int k = 0; k < 3; ++k) f[k] = Hinv[k] * r[i][0] + Hinv[3 + k] * r[i][1] + Hinv[6 + k] * r[i][2];
        for (double& fk : f) {
            while (fk < 0.0) fk += 1.0;
            while (fk >= 1.0) fk -= 1.0;
        }
        for (int k = 0; k < 3; ++k) r[i][static_cast<size_t>(k)] = H[k] * f[0] + H[3 + k] * f[1] + H[6 + k] * f[2];
    }
}

// The splitting length, the cut-offs of the real and reciprocal sums and
// the image ranges they need.
struct EwaldRanges {
    double etaE, Rc, Kc;
    int la, lb, lc, ha, hb, hc;
};

// The error estimates bound the error of one pair's lattice sum, which
// falls with the volume of the cell; the potential at an atom sums the
// pairs of every atom of the cell, so its error is that of one pair taken
// at the volume per atom. Estimated at that volume, the cut-offs depend on
// the crystal and not on how many of its cells the structure holds.
double volumePerAtom(const SolverCell& cell, int N) { return cell.V / N; }

// Image ranges that hold every lattice vector shorter than `reach`: along
// cell vector k a translation spans 1/|g_k| per index, so ranges follow the
// reciprocal lengths (not the cell's edges, which a skewed cell makes
// longer than its widths).
int imageRange(double reach, const double* reciprocal) {
    return static_cast<int>(reach * length(reciprocal)) + 1;
}

// The wave vectors of the reciprocal sum cost this many times the work of
// one stored pair in a product of the solver.
constexpr double WAVE_VECTOR_COST = 4.0;

// The splitting length of least estimated work per product of the
// solver's operator: each atom's sparse row holds the atoms within the
// larger of the real-space and penetration cut-offs, and each wave vector
// of the half space costs a few operations per atom. The real-space
// cut-off follows the volume per atom and the reciprocal one the splitting
// length only, so the best length grows as the sixth root of the volume
// and the work as N^1.5.
EwaldRanges ewaldRanges(const SolverCell& cell, int N, double Rp) {
    const double pi = G.QEQ_PI, V = cell.V, perAtom = volumePerAtom(cell, N);
    auto work = [&](double Rc, double Kc) {
        const double reach = std::max(Rc, Rp);
        return 4.0 * pi * reach * reach * reach / (3.0 * perAtom) + WAVE_VECTOR_COST * 2.0 * pi * Kc * Kc * Kc * V / 3.0;
    };
    EwaldRanges x{};
    double previous = 0.0;
    for (int t = 1; t <= 1000; ++t) {
        x.etaE = t / 2.0;
        const double W = work(ELREALCUT(x.etaE, EWALD_ACCURACY, perAtom), ELRECCUT(x.etaE, EWALD_ACCURACY));
        if (t >= 2 && W > previous) break;
        previous = W;
    }
    x.etaE -= 0.5;
    x.Rc = ELREALCUT(x.etaE, EWALD_ACCURACY, perAtom);
    x.Kc = ELRECCUT(x.etaE, EWALD_ACCURACY);
    x.la = imageRange(x.Rc, cell.Gr);
    x.lb = imageRange(x.Rc, cell.Gr + 3);
    x.lc = imageRange(x.Rc, cell.Gr + 6);
    // A wave vector K has index k_a = a . K along g1, at most |a| K_c.
    x.ha = static_cast<int>(x.Kc * length(cell.H));
    x.hb = static_cast<int>(x.Kc * length(cell.H + 3));
    x.hc = static_cast<int>(x.Kc * length(cell.H + 6));
    return x;
}

// The distance beyond which the orbitals' penetration is negligible, and
// the image ranges it needs.
struct PenetrationRange {
    double Rp = 0.0;
    int sA = 0, sB = 0, sC = 0;
};

PenetrationRange penetrationRange(const SolverCell& cell, const std::vector<int>& e, const std::vector<double>& D) {
    PenetrationRange x;
    const double perAtom = volumePerAtom(cell, static_cast<int>(e.size()) - 1);
    for (int el : std::set<int>(e.begin() + 1, e.end())) {
        const int ne = G.QEQ_NQN[static_cast<size_t>(el)];
        const double zeta = (ne + 0.5) * 0.5 / static_cast<double>(G.QEQ_RADIUS[static_cast<size_t>(el)]);
        x.Rp = std::max(x.Rp, PENETRATION_CUTOFF(EWALD_ACCURACY, perAtom, ne, zeta, D));
    }
    x.sA = imageRange(x.Rp, cell.Gr);
    x.sB = imageRange(x.Rp, cell.Gr + 3);
    x.sC = imageRange(x.Rp, cell.Gr + 6);
    return x;
}

// The hardness of atom i (1-based): hydrogen's depends on its charge.
double hardnessOf(const CellAtoms& atoms, size_t i) {
    return atoms.e[i] == 1 ? atoms.eta[i] * (atoms.q[i] + HYDROGEN_REFERENCE) : atoms.eta[i];
}

// One solution for the charges with the pair matrix Phi + P: equal
// electronegativities and a neutral cell (the first row). Hydrogen's
// hardness depends on its charge of the pass before.
void solveNeutralCell(const std::vector<double>& Phi, const std::vector<double>& P, CellAtoms& atoms) {
    const size_t n = static_cast<size_t>(atoms.N);
    auto M = [&](size_t i, size_t j) { return Phi[(i - 1) + (j - 1) * n] + P[(i - 1) + (j - 1) * n]; };
    auto hardness = [&](size_t i) { return hardnessOf(atoms, i); };
    std::vector<double> A(n * n), y(n), x(n);
    std::vector<int> pivots(n);
    for (size_t col = 1; col <= n; ++col) A[(col - 1) * n] = 1.0;
    y[0] = 0.0;
    for (size_t row = 2; row <= n; ++row) {
        for (size_t col = 1; col <= n; ++col) A[(row - 1) + (col - 1) * n] = M(row, col) - M(1, col);
        A[(row - 1) + (row - 1) * n] += 2.0 * hardness(row);
        A[row - 1] -= 2.0 * hardness(1);
        y[row - 1] = atoms.chi[1] - atoms.chi[row];
    }
    int info = 0;
    LUF(A.data(), atoms.N, atoms.N, pivots.data(), info);
    if (info != 0) ERR_MSG("error in ludcmp routine ibad=" + fmtI(12, info));
    LU_SOLVE(A.data(), atoms.N, atoms.N, y.data(), atoms.N, 1, pivots.data(), x.data(), atoms.N);
    for (size_t i = 1; i <= n; ++i) atoms.q[i] = x[i - 1];
}

// The charges of a neutral cell with equal chemical potentials: H q = mu 1
// - chi with the charges summing to zero, H = Phi + P + 2 eta' symmetric,
// by conjugate gradients among the neutral charge vectors: the diagonal
// preconditioner is followed by the projection along it onto them, so
// every direction keeps the cell neutral and mu never appears (one solution
// instead of one for chi and one for mu). The vector
// operations run in index order on one thread (the products are the work),
// so the charges do not depend on the number of threads. False (charges
// untouched) when H shows a direction without positive curvature or the
// residual does not fall to the tolerance; the general solution then serves.
bool solveNeutralCellIterative(const CellPairOperator& pairs, CellAtoms& atoms) {
    const size_t n = static_cast<size_t>(atoms.N);
    std::vector<double> twiceHardness(n), inverseDiagonal(n);
    double inverseSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        twiceHardness[i] = 2.0 * hardnessOf(atoms, i + 1);
        const double d = pairs.diagonal(i) + twiceHardness[i];
        if (!(d > 0.0)) return false;
        inverseDiagonal[i] = 1.0 / d;
        inverseSum += inverseDiagonal[i];
    }
    // The residual tends to mu 1, which the projection removes; it is taken
    // off the residual itself each time, so that r stays small and r . z
    // does not lose the digits of z to those of mu.
    auto precondition = [&](std::vector<double>& r, std::vector<double>& z) {
        double along = 0.0;
        for (size_t i = 0; i < n; ++i) along += inverseDiagonal[i] * r[i];
        const double mean = along / inverseSum;
        for (size_t i = 0; i < n; ++i) {
            r[i] -= mean;
            z[i] = inverseDiagonal[i] * r[i];
        }
    };
    auto dot = [n](const std::vector<double>& u, const std::vector<double>& v) {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) sum += u[i] * v[i];
        return sum;
    };
    std::vector<double> q(n, 0.0), r(n), z(n), p(n), Hp(n);
    double scale = 0.0;
    for (size_t i = 0; i < n; ++i) {
        r[i] = -atoms.chi[i + 1];
        scale += inverseDiagonal[i] * r[i] * r[i];
    }
    precondition(r, z);
    p = z;
    double rz = dot(r, z);
    const double target = 1e-26 * scale;
    bool converged = false;
    for (size_t iteration = 0; iteration < 10 * n + 100; ++iteration) {
        if (rz <= target) {
            converged = true;
            break;
        }
        pairs.apply(p, Hp);
        for (size_t i = 0; i < n; ++i) Hp[i] += twiceHardness[i] * p[i];
        const double curvature = dot(p, Hp);
        if (!(curvature > 0.0)) return false;
        const double alpha = rz / curvature;
        for (size_t i = 0; i < n; ++i) {
            q[i] += alpha * p[i];
            r[i] -= alpha * Hp[i];
        }
        precondition(r, z);
        const double rzNext = dot(r, z);
        const double beta = rzNext / rz;
        rz = rzNext;
        for (size_t i = 0; i < n; ++i) p[i] = z[i] + beta * p[i];
    }
    if (!converged) return false;
    // Neutral to the last bit the sum allows (atoms alike come out 0).
    double total = 0.0;
    for (size_t i = 0; i < n; ++i) total += q[i];
    const double mean = total / static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) atoms.q[i + 1] = q[i] - mean;
    return true;
}

// Whether the structure can be solved: elements without usable parameters
// end the engine; a cell without volume is reported, and the charges stay
// as they were.
bool cellAccepted(int N, double V) {
    std::vector<int> atoms;
    for (int i = 1; i <= N; ++i) atoms.push_back(i);
    QEQ_CHECK_ELEMENTS(atoms);
    if (N < 1) return false;
    if (!(V > 0.0)) {
        CONSOLE_LINE("");
        CONSOLE_LINE("  *** ERROR ***  The crystal cell has no volume.");
        CONSOLE_LINE("");
        CONSOLE_LINE("  Charge Equilibration calculation aborted.");
        CONSOLE_LINE("");
        return false;
    }
    return true;
}

}  // namespace

void QEQXTL() {
    G.QEQ_TOL = 0.01f;
    std::vector<double> D;
    DCALC(D);
    if (!cellAccepted(G.QEQ_N_ATOMS, G.QEQ_VOLUME)) return;
    if (G.QEQ_N_ATOMS == 1) {
        // A neutral cell of one atom: its charge is 0 whatever the lattice.
        G.QEQ_Q[1] = 0.0f;
        return;
    }

    CellAtoms atoms = gatherAtoms();
    const SolverCell cell = solverCell();
    foldIntoCell(cell, atoms.r);
    const PenetrationRange pen = penetrationRange(cell, atoms.e, D);
    const EwaldRanges ew = ewaldRanges(cell, atoms.N, pen.Rp);

    // The Ewald sums do not depend on the charges; the penetration does
    // through the hydrogen exponents only. The dense matrices of the
    // general solution are made only when it is needed.
    CellPairOperator pairs(atoms.N, ew.etaE, ew.Rc, ew.Kc, cell.V, cell.H, cell.Gr, atoms.r);
    std::vector<double> Phi, P;
    for (int pass = 1;; ++pass) {
        const std::vector<double> previousQ = atoms.q;
        if (pass == 1 || atoms.anyHydrogen) pairs.setShortRange(pen.Rp, atoms.e, atoms.q, D, 0.5);
        if (!solveNeutralCellIterative(pairs, atoms)) {
            if (Phi.empty())
                EWALDQEQ(Phi, ew.la, ew.lb, ew.lc, ew.ha, ew.hb, ew.hc, atoms.N, ew.etaE, ew.Rc, ew.Kc, cell.V,
                         cell.H, cell.Gr, atoms.r);
            ENRPEN_JS(P, pen.Rp, pen.sA, pen.sB, pen.sC, atoms.e, atoms.q, D, 0.5, atoms.N, cell.H, atoms.r);
            solveNeutralCell(Phi, P, atoms);
        }
        const double change = QEQ_HYDROGEN_CHANGE(atoms.e, atoms.q, previousQ);
        if (pass > MAX_PASSES_BEFORE_GIVING_UP && change > G.QEQ_TOL) {
            CONSOLE_LINE("  Charges not converged after" + fmtI(3, pass) + " iterations.");
            break;
        }
        if (!(change > G.QEQ_TOL)) break;
    }
    for (size_t i = 1; i <= static_cast<size_t>(atoms.N); ++i) G.QEQ_Q[i] = static_cast<float>(atoms.q[i]);
}

}  // namespace zuro
