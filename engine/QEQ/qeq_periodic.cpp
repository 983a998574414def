// Charge equilibration of a crystal cell periodic in all three directions:
// the pair terms are the Ewald-summed Coulomb matrix of the lattice plus the
// short-range penetration of the Slater orbitals summed over the images;
// the cell is neutral and no charge bounds apply. Also the package's cell
// helpers.
#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "QEQ/ewald_qeq.h"
#include "QEQ/qeq_kernels.h"
#include "QEQ/qeq_package.h"
#include "QEQ/slater.h"
#include "command/err_msg.h"
#include "command/globals.h"
#include "command/layout.h"
#include "command/threads.h"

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
    INV123(Hinv, H, 3);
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

EwaldRanges ewaldRanges(const SolverCell& cell, int N) {
    const double pi = G.QEQ_PI, V = cell.V, perAtom = volumePerAtom(cell, N);
    // The splitting length of least estimated work.
    const double pairs = static_cast<double>(N) * (N - 1);
    auto work = [&](double Rc, double Kc) {
        return 0.5 * pairs * (4.0 * pi * Rc * Rc * Rc / (3.0 * V)) +
               0.125 * pairs * (4.0 * pi * Kc * Kc * Kc * V / 3.0 - 1.0);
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
        x.Rp = std::max(x.Rp, ELPENCUT(EWALD_ACCURACY, perAtom, ne, zeta, D));
    }
    x.sA = imageRange(x.Rp, cell.Gr);
    x.sB = imageRange(x.Rp, cell.Gr + 3);
    x.sC = imageRange(x.Rp, cell.Gr + 6);
    return x;
}

// One solution for the charges with the pair matrix Phi + P: equal
// electronegativities and a neutral cell (the first row). Hydrogen's
// hardness depends on its charge of the pass before.
void solveNeutralCell(const std::vector<double>& Phi, const std::vector<double>& P, CellAtoms& atoms) {
    const size_t n = static_cast<size_t>(atoms.N);
    auto M = [&](size_t i, size_t j) { return Phi[(i - 1) + (j - 1) * n] + P[(i - 1) + (j - 1) * n]; };
    auto hardness = [&](size_t i) {
        return atoms.e[i] == 1 ? atoms.eta[i] * (atoms.q[i] + HYDROGEN_REFERENCE) : atoms.eta[i];
    };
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
    LUSN(A.data(), atoms.N, atoms.N, y.data(), atoms.N, 1, pivots.data(), x.data(), atoms.N);
    for (size_t i = 1; i <= n; ++i) atoms.q[i] = x[i - 1];
}

// H x = b by conjugate gradients preconditioned with the diagonal, H
// symmetric (n x n, column by column). The products run on all threads in
// blocks of fixed rows, each row summed in column order, so x does not
// depend on the number of threads. False when H shows a direction without
// positive curvature or the residual does not fall to rounding.
bool conjugateGradients(const std::vector<double>& H, size_t n, const std::vector<double>& b, std::vector<double>& x) {
    constexpr int ROWS_PER_BLOCK = 32;
    const int blocks = static_cast<int>((n + ROWS_PER_BLOCK - 1) / ROWS_PER_BLOCK);
    auto product = [&](const std::vector<double>& v, std::vector<double>& out) {
        FOR_BLOCKS(blocks, [&](int block) {
            const size_t first = static_cast<size_t>(block) * ROWS_PER_BLOCK;
            const size_t last = std::min(n, first + ROWS_PER_BLOCK);
            for (size_t i = first; i < last; ++i) {
                const double* column = &H[i * n];  // row i, by symmetry
                double sum = 0.0;
                for (size_t j = 0; j < n; ++j) sum += column[j] * v[j];
                out[i] = sum;
            }
        });
    };
    auto dot = [n](const std::vector<double>& u, const std::vector<double>& v) {
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) sum += u[i] * v[i];
        return sum;
    };
    std::vector<double> r = b, z(n), p(n), Hp(n), inverseDiagonal(n);
    for (size_t i = 0; i < n; ++i) {
        if (!(H[i * n + i] > 0.0)) return false;
        inverseDiagonal[i] = 1.0 / H[i * n + i];
    }
    x.assign(n, 0.0);
    for (size_t i = 0; i < n; ++i) p[i] = z[i] = inverseDiagonal[i] * r[i];
    double rz = dot(r, z);
    const double target = 1e-26 * dot(b, b);
    for (size_t iteration = 0; iteration < 10 * n + 100; ++iteration) {
        if (dot(r, r) <= target) return true;
        product(p, Hp);
        const double curvature = dot(p, Hp);
        if (!(curvature > 0.0)) return false;
        const double alpha = rz / curvature;
        for (size_t i = 0; i < n; ++i) {
            x[i] += alpha * p[i];
            r[i] -= alpha * Hp[i];
            z[i] = inverseDiagonal[i] * r[i];
        }
        const double rzNext = dot(r, z);
        const double beta = rzNext / rz;
        rz = rzNext;
        for (size_t i = 0; i < n; ++i) p[i] = z[i] + beta * p[i];
    }
    return false;
}

// The charges of a neutral cell with equal chemical potentials from the
// symmetric system H = M + 2 eta': q = mu H^-1 1 - H^-1 chi with mu such
// that the charges sum to zero. False (charges untouched) when H is not
// positive definite; the general solution then serves.
bool solveNeutralCellSymmetric(const std::vector<double>& Phi, const std::vector<double>& P, CellAtoms& atoms) {
    const size_t n = static_cast<size_t>(atoms.N);
    std::vector<double> H(n * n);
    for (size_t k = 0; k < n * n; ++k) H[k] = Phi[k] + P[k];
    for (size_t i = 1; i <= n; ++i) {
        const double hardness =
            atoms.e[i] == 1 ? atoms.eta[i] * (atoms.q[i] + HYDROGEN_REFERENCE) : atoms.eta[i];
        H[(i - 1) * n + (i - 1)] += 2.0 * hardness;
    }
    std::vector<double> chi(atoms.chi.begin() + 1, atoms.chi.end()), ones(n, 1.0), s, t;
    if (!conjugateGradients(H, n, chi, s) || !conjugateGradients(H, n, ones, t)) return false;
    double sumS = 0.0, sumT = 0.0;
    for (size_t i = 0; i < n; ++i) sumS += s[i], sumT += t[i];
    const double mu = sumS / sumT;
    std::vector<double> q(n);
    double total = 0.0;
    for (size_t i = 0; i < n; ++i) total += q[i] = mu * t[i] - s[i];
    // Neutral to the last bit the sum allows (atoms alike come out 0).
    const double mean = total / static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) atoms.q[i + 1] = q[i] - mean;
    return true;
}

// The structure cannot be solved: reported, and the charges stay as they were.
bool cellAccepted(int N, double V) {
    std::vector<int> atoms;
    for (int i = 1; i <= N; ++i) atoms.push_back(i);
    if (!QEQ_CHECK_ELEMENTS(atoms)) return false;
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
    const EwaldRanges ew = ewaldRanges(cell, atoms.N);
    const PenetrationRange pen = penetrationRange(cell, atoms.e, D);

    // The Ewald matrix does not depend on the charges; the penetration
    // matrix does through the hydrogen exponents only.
    std::vector<double> Phi, P;
    EWALDQEQ(Phi, ew.la, ew.lb, ew.lc, ew.ha, ew.hb, ew.hc, atoms.N, ew.etaE, ew.Rc, ew.Kc, cell.V, cell.H, cell.Gr,
             atoms.r);
    for (int pass = 1;; ++pass) {
        const std::vector<double> previousQ = atoms.q;
        if (pass == 1 || atoms.anyHydrogen)
            ENRPEN_JS(P, pen.Rp, pen.sA, pen.sB, pen.sC, atoms.e, atoms.q, D, 0.5, atoms.N, cell.H, atoms.r);
        if (!solveNeutralCellSymmetric(Phi, P, atoms)) solveNeutralCell(Phi, P, atoms);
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
