#include "QEQ/ewald_qeq.h"

#include <cmath>

#include "QEQ/qeq_kernels.h"
#include "command/threads.h"

namespace zuro {

namespace {

constexpr double COULOMB = 14.39976223;
constexpr double SELF_COEFFICIENT = 16.248391711460823;   // 2 k_e / sqrt(pi)
constexpr double REAL_ERROR = 90.47636045891232;          // 2 pi k_e
constexpr double RECIPROCAL_ERROR = 28.79952;             // 2 k_e
constexpr double PENETRATION_ERROR = 180.95274798108068;  // 4 pi k_e
constexpr double SQRT_PI = 1.7724538509055159;
constexpr double PI = 3.141592653589793;
constexpr double PI2 = 9.869604401089358;
constexpr double TWO_PI = 6.283185307179586;
constexpr double SMALLEST = 1.0e-8;
// The bisections stop at their tolerance; when the bracket holds no root
// they would never get there, so the halvings are bounded and the last
// midpoint, next to the bracket end that was approached, is returned.
constexpr int MAX_HALVINGS = 300;

template <class Error>
double bisect(double lo, double hi, double eps, Error error) {
    const double tolerance = eps / 100000.0;
    double m = lo;
    for (int step = 0; step < MAX_HALVINGS; ++step) {
        m = (lo + hi) / 2.0;
        const double e = error(m) - eps;
        if (e >= 0.0)
            lo = m;
        else
            hi = m;
        if (std::fabs(e) <= tolerance) break;
    }
    return m;
}

double factorial(int n) {
    double f = 1.0;
    for (int k = 2; k <= n; ++k) f *= k;
    return f;
}

}  // namespace

void EWALDQEQ(std::vector<double>& Phi, int la, int lb, int lc, int ha, int hb, int hc, int N, double eta, double Rc,
              double Kc, double V, const double* H, const double* G, const std::vector<QeqVec>& r) {
    if (N < 1) return;
    const size_t n = static_cast<size_t>(N);
    const double Rc2 = Rc * Rc, Kc2 = Kc * Kc;

    // The lattice translations and the wave vectors in range, in the order
    // their terms are added, with the weight of each wave vector.
    const std::vector<QeqVec> translations = latticeTranslations(H, la, lb, lc);
    std::vector<QeqVec> waves;
    std::vector<double> weights;
    for (int a = -ha; a <= ha; ++a)
        for (int b = -hb; b <= hb; ++b)
            for (int c = -hc; c <= hc; ++c) {
                const QeqVec K = {G[0] * a + G[3] * b + G[6] * c, G[1] * a + G[4] * b + G[7] * c,
                                  G[2] * a + G[5] * b + G[8] * c};
                const double k2 = FSQR(K.data());
                if (!(k2 >= SMALLEST && k2 < Kc2)) continue;
                waves.push_back(K);
                weights.push_back(2.0 * std::exp(-PI2 * eta * eta * k2) / (V * k2) / TWO_PI);
            }
    // The phase of every atom for every wave vector, atom index fastest.
    const size_t nw = waves.size();
    std::vector<double> cosines(nw * n), sines(nw * n);
    FOR_BLOCKS(static_cast<int>(nw), [&](int w) {
        const QeqVec& K = waves[static_cast<size_t>(w)];
        for (size_t i = 0; i < n; ++i) {
            const QeqVec& ri = r[i + 1];
            const double phase = TWO_PI * (K[0] * ri[0] + K[1] * ri[1] + K[2] * ri[2]);
            cosines[static_cast<size_t>(w) * n + i] = std::cos(phase);
            sines[static_cast<size_t>(w) * n + i] = std::sin(phase);
        }
    });

    // Column i from the diagonal down, one column a block: the real-space
    // and reciprocal sums of each element are added in the order of the
    // translations and wave vectors, whatever the number of threads. The
    // library's erfc serves the real-space terms: the package's own
    // approximation (3e-7 relative) took most of the time and moved the
    // charges in their seventh digit.
    Phi.assign(n * n, 0.0);
    FOR_BLOCKS(N, [&](int column) {
        const size_t i = static_cast<size_t>(column);
        const size_t rows = n - i;
        std::vector<double> R(rows, 0.0), Q(rows, 0.0);
        const QeqVec& ri = r[i + 1];
        for (const QeqVec& T : translations) {
            const double t = std::sqrt(FSQR(T.data()));
            if (t >= SMALLEST && t <= Rc) R[0] += std::erfc(t / eta) / t;
            for (size_t k = 1; k < rows; ++k) {
                const QeqVec& rj = r[i + k + 1];
                const double dx = ri[0] - rj[0] - T[0], dy = ri[1] - rj[1] - T[1], dz = ri[2] - rj[2] - T[2];
                const double d2 = dx * dx + dy * dy + dz * dz;
                if (!(d2 < Rc2)) continue;
                const double dist = std::sqrt(d2);
                R[k] += std::erfc(dist / eta) / dist;
            }
        }
        for (size_t w = 0; w < nw; ++w) {
            const double f = weights[w];
            const double* c = &cosines[w * n + i];
            const double* s = &sines[w * n + i];
            for (size_t k = 1; k < rows; ++k) Q[k] += f * (c[0] * c[k] + s[0] * s[k]);
            Q[0] += f;
        }
        double* out = &Phi[i * n + i];
        for (size_t k = 0; k < rows; ++k) out[k] = COULOMB * (R[k] + Q[k]);
        out[0] -= SELF_COEFFICIENT / eta;
    });
    // The upper triangle mirrors the lower one.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) Phi[j * n + i] = Phi[i * n + j];
}

double ELREALCUT(double eta, double eps, double V) {
    return bisect(0.1, 100.0, eps, [&](double m) { return DERFC(m / eta) * REAL_ERROR * eta * eta / V; });
}

double ELRECCUT(double eta, double eps) {
    return bisect(1.0e-5, 20.0, eps,
                  [&](double m) { return DERFC(m * PI * eta) * RECIPROCAL_ERROR / (eta * SQRT_PI); });
}

double PENETRATION_TAIL(int n, double R, double zeta, double V, const std::vector<double>& D, bool generalForm) {
    const double x = zeta * R;
    const double h = std::exp(-2.0 * x) * PENETRATION_ERROR / (zeta * zeta * V);
    auto C = [x](int k) { return CF(k, x); };
    if (!generalForm && n == 1) return h * (C(1) + 11.0 / 8.0 * C(2) + 0.75 * C(3) + C(4) / 6.0);
    if (!generalForm && n == 2)
        return h * (C(1) + 419.0 / 256.0 * C(2) + 163.0 / 128.0 * C(3) + 119.0 / 192.0 * C(4) + 5.0 / 24.0 * C(5) +
                    C(6) / 20.0 + C(7) / 120.0 + C(8) / 1260.0);
    const double fact2n = factorial(2 * n);
    const double S1 = std::ldexp(1.0, 2 * n) * C(2 * n + 1) / fact2n;
    double S2 = 0.0;
    for (int g = 0; g <= 2 * n - 1; ++g) S2 += (C(g + 1) - C(g + 2) / n) * std::ldexp(1.0, g) / factorial(g);
    double S3 = 0.0;
    for (int o = 0; o <= 2 * n - 1; ++o) {
        const int M = o == 0 ? n : n + 1 + (o - 1) / 2;
        for (int w = 0; w < M; ++w) {
            const int L = 2 * n + o - 2 * w;
            const double common = (2 * n - o) * DTAB(D, 2 * w, o, 2 * n - 1) * factorial(2 * n + o - 1 - 2 * w) /
                                  (fact2n * n * factorial(o) * (2 * w + 1));
            for (int t = 0; t < L; ++t) S3 += common * C(2 * w + 2 + t) / (std::ldexp(1.0, L - t) * factorial(t));
        }
    }
    return h * (S1 + S2 + S3);
}

double ELPENCUT(double eps, double V, int n, double zeta, const std::vector<double>& D) {
    return bisect(0.1, 50.0, eps, [&](double m) { return PENETRATION_TAIL(n, m, zeta, V, D, false); });
}

}  // namespace zuro
