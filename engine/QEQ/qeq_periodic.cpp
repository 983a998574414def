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

namespace zuro {

namespace {

constexpr double EWALD_ACCURACY = 1.0e-5;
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

void QEQXTL() {
    G.QEQ_TOL = 0.01f;
    const int N = G.QEQ_N_ATOMS;
    const double V = G.QEQ_VOLUME;
    std::vector<double> D;
    DCALC(D);

    std::vector<int> atoms;
    for (int i = 1; i <= N; ++i) atoms.push_back(i);
    if (!QEQ_CHECK_ELEMENTS(atoms)) return;
    if (N < 1) return;
    if (!(V > 0.0)) {
        CONSOLE_LINE("");
        CONSOLE_LINE("  *** ERROR ***  The crystal cell has no volume.");
        CONSOLE_LINE("");
        CONSOLE_LINE("  Charge Equilibration calculation aborted.");
        CONSOLE_LINE("");
        return;
    }
    if (N == 1) {
        // A neutral cell of one atom: its charge is 0 whatever the lattice.
        G.QEQ_Q[1] = 0.0f;
        return;
    }

    const size_t n = static_cast<size_t>(N);
    std::vector<QeqVec> r(n + 1);
    std::vector<int> e(n + 1);
    std::vector<double> q(n + 1), chi(n + 1), eta(n + 1);
    bool anyHydrogen = false;
    for (size_t i = 1; i <= n; ++i) {
        r[i] = {G.QEQ_X[i], G.QEQ_Y[i], G.QEQ_Z[i]};
        e[i] = G.QEQ_TYPE_ELEMENT[static_cast<size_t>(G.QEQ_ATOM_TYPE[i])];
        q[i] = G.QEQ_Q[i];
        chi[i] = G.QEQ_CHI[static_cast<size_t>(e[i])];
        eta[i] = G.QEQ_ETA[static_cast<size_t>(e[i])];
        anyHydrogen = anyHydrogen || e[i] == 1;
    }

    // The cell with c along z and b in the y-z plane, columns a, b, c.
    const double pi = G.QEQ_PI;
    const auto& cell = G.QEQ_CELL;
    double H[9];
    ZYX_CELL_MATRIX(cell[0], cell[1], cell[2], cell[3], cell[4], cell[5], pi, H);
    double Gr[9], Hinv[9] = {};
    RECIPRO(V, H, Gr, 3);
    INV123(Hinv, H, 3);

    for (size_t i = 1; i <= n; ++i) {
        double f[3];
        for (int k = 0; k < 3; ++k) f[k] = Hinv[k] * r[i][0] + Hinv[3 + k] * r[i][1] + Hinv[6 + k] * r[i][2];
        for (double& fk : f) {
            while (fk < 0.0) fk += 1.0;
            while (fk >= 1.0) fk -= 1.0;
        }
        for (int k = 0; k < 3; ++k) r[i][static_cast<size_t>(k)] = H[k] * f[0] + H[3 + k] * f[1] + H[6 + k] * f[2];
    }

    // The splitting length of least estimated work.
    const double pairs = static_cast<double>(N) * (N - 1);
    auto work = [&](double Rc, double Kc) {
        return 0.5 * pairs * (4.0 * pi * Rc * Rc * Rc / (3.0 * V)) +
               0.125 * pairs * (4.0 * pi * Kc * Kc * Kc * V / 3.0 - 1.0);
    };
    double etaE = 0.0, previous = 0.0;
    for (int t = 1; t <= 1000; ++t) {
        etaE = t / 2.0;
        const double W = work(ELREALCUT(etaE, EWALD_ACCURACY, V), ELRECCUT(etaE, EWALD_ACCURACY));
        if (t >= 2 && W > previous) break;
        previous = W;
    }
    etaE -= 0.5;
    const double Rc = ELREALCUT(etaE, EWALD_ACCURACY, V);
    const double Kc = ELRECCUT(etaE, EWALD_ACCURACY);

    const double lenA = length(H), lenB = length(H + 3), lenC = length(H + 6);
    const int la = static_cast<int>(Rc / lenA) + 1, lb = static_cast<int>(Rc / lenB) + 1,
              lc = static_cast<int>(Rc / lenC) + 1;
    const int ha = static_cast<int>(Kc / length(Gr)), hb = static_cast<int>(Kc / length(Gr + 3)),
              hc = static_cast<int>(Kc / length(Gr + 6));

    double Rp = 0.0;
    for (int el : std::set<int>(e.begin() + 1, e.end())) {
        const int ne = G.QEQ_NQN[static_cast<size_t>(el)];
        const double zeta = (ne + 0.5) * 0.5 / static_cast<double>(G.QEQ_RADIUS[static_cast<size_t>(el)]);
        Rp = std::max(Rp, ELPENCUT(EWALD_ACCURACY, V, ne, zeta, D));
    }
    const int sA = static_cast<int>(Rp / lenA) + 1, sB = static_cast<int>(Rp / lenB) + 1,
              sC = static_cast<int>(Rp / lenC) + 1;

    // The Ewald matrix does not depend on the charges; the penetration
    // matrix does through the hydrogen exponents only.
    std::vector<double> Phi, P;
    EWALDQEQ(Phi, la, lb, lc, ha, hb, hc, N, etaE, Rc, Kc, V, H, Gr, r);
    std::vector<double> A(n * n), y(n), x(n);
    std::vector<int> pivots(n);
    auto M = [&](size_t i, size_t j) { return Phi[(i - 1) + (j - 1) * n] + P[(i - 1) + (j - 1) * n]; };
    for (int pass = 1;; ++pass) {
        const std::vector<double> previousQ = q;
        if (pass == 1 || anyHydrogen) ENRPEN_JS(P, Rp, sA, sB, sC, e, q, D, 0.5, N, H, r);
        auto hardness = [&](size_t i) { return e[i] == 1 ? eta[i] * (q[i] + HYDROGEN_REFERENCE) : eta[i]; };
        for (size_t col = 1; col <= n; ++col) A[(col - 1) * n] = 1.0;
        y[0] = 0.0;
        for (size_t row = 2; row <= n; ++row) {
            for (size_t col = 1; col <= n; ++col) A[(row - 1) + (col - 1) * n] = M(row, col) - M(1, col);
            A[(row - 1) + (row - 1) * n] += 2.0 * hardness(row);
            A[row - 1] -= 2.0 * hardness(1);
            y[row - 1] = chi[1] - chi[row];
        }
        int info = 0;
        LUF(A.data(), N, N, pivots.data(), info);
        if (info != 0) ERR_MSG("error in ludcmp routine ibad=" + fmtI(12, info));
        LUSN(A.data(), N, N, y.data(), N, 1, pivots.data(), x.data(), N);
        for (size_t i = 1; i <= n; ++i) q[i] = x[i - 1];

        double change = 0.0;
        for (size_t i = 1; i <= n; ++i)
            if (e[i] == 1) change = std::max(change, std::fabs(q[i] - previousQ[i]));
        if (pass > MAX_PASSES_BEFORE_GIVING_UP && change > G.QEQ_TOL) {
            CONSOLE_LINE("  Charges not converged after" + fmtI(3, pass) + " iterations.");
            break;
        }
        if (!(change > G.QEQ_TOL)) break;
    }
    for (size_t i = 1; i <= n; ++i) G.QEQ_Q[i] = static_cast<float>(q[i]);
}

}  // namespace zuro
