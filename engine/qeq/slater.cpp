/*
 * Evaluates the Coulomb interaction of two Slater densities in atomic units and converts it to eV.
 * Element and charge give an exponent for each atom, and the general expansion combines these with
 * the auxiliary integrals of AGEN and BGEN and the table D. TWO_CENTRE_COULOMB returns the full
 * interaction, while SLATER returns only its departure from 1/R, which ENRPEN_JS sums over lattice
 * images into a symmetric matrix. Quantum numbers and radii are read from G, so the parameters
 * must be loaded before any of these pair functions is called.
 */
#include "qeq/slater.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/threads.h"
#include "qeq/qeq_kernels.h"

namespace zuro {

namespace {

// A float literal widened to double keeps its single-precision rounding. The two bohr constants
// therefore differ slightly, and exchanging them changes the last digits of the results.
const double HARTREE_EV = static_cast<double>(27.2112f);
const double BOHR_SINGLE = static_cast<double>(0.5291771f);  // as TWO_CENTRE_COULOMB holds it
constexpr double BOHR = 0.5291771;                           // as SLATER holds it
// Size of the auxiliary buffers. The expansion fills 2*na + 2*nb entries, so na + nb must not
// exceed 15.
constexpr int MAX_AUX = 31;

// Gives 1 for 0 and 1. The product is held in double because 13! already exceeds a 32-bit integer.
double factorial(int n) {
    double f = 1.0;
    for (int k = 2; k <= n; ++k) f *= k;
    return f;
}

// Orbital exponent (bohr^-1) of an atom of element `elem`; hydrogen's grows
// with its charge.
double exponentOf(int elem, double charge, double lambda, double bohr) {
    const size_t z = static_cast<size_t>(elem);
    const double n = G.QEQ_NQN[z];
    // With n = 2 and lambda = 0.5 the factor before bohr/radius is 2.5 * 0.5 = 1.25. The radius
    // must not be zero.
    double zeta = (n + 0.5) * lambda * bohr / static_cast<double>(G.QEQ_RADIUS[z]);
    if (elem == 1) zeta += charge;
    return zeta;
}

// The two parts of the general expansion for na >= nb: T1, and the term
// that J*rho loses to the overlap, so that J = (1 + T1)/rho - tail.
void generalExpansion(int na, int nb, double za, double zb, double rho, const std::vector<double>& D, double& T1,
                      double& tail) {
    double a1[MAX_AUX], a[MAX_AUX], b[MAX_AUX];
    const double alpha1 = 2.0 * za * rho;
    const double alpha = (za + zb) * rho;
    const double beta = (za - zb) * rho;
    const int n2a = 2 * na, n2b = 2 * nb;
    AGEN(n2a, alpha1, a1);
    // The highest index used below is n2a + n2b - 1, reached at j = n2b, which sets the count for
    // both arrays.
    AGEN(n2a + n2b, alpha, a);
    BGEN(n2a + n2b, beta, b);
    const double fact2a = factorial(n2a);
    // For na = 1 and x = alpha1 this reduces to -(1 + x/2) * exp(-x). It dies out with distance,
    // leaving 1/rho as the far limit of J.
    T1 = std::exp(-alpha1) * std::pow(alpha1, n2a) * ((alpha1 - n2a) * a1[n2a - 1] - 1.0) / fact2a;
    double S = 0.0;
    double power = 1.0;  // (zb rho)^j / j!
    for (int j = 0; j <= n2b; ++j) {
        if (j > 0) power *= zb * rho / j;
        double inner = 0.0;
        for (int k = 0; k <= n2a + j - 1; ++k) inner += DTAB(D, k, j, n2a - 1) * b[k] * a[n2a + j - 1 - k];
        // The weight n2b - j is zero in the last pass, so j = n2b adds nothing to S.
        S += (n2b - j) * power * inner;
    }
    // The exponential undoes the scaling of both integrals: -(za + zb) from A and +|za - zb| from
    // B add up to -2 min(za, zb). With za = 2 and zb = 1.5 that is -3.5 + 0.5 = -3. Using scaled
    // integrals keeps large exponentials out of the sum.
    tail = za * std::pow(za * rho, n2a) * std::exp(-2.0 * std::min(za, zb) * rho) * S / (n2b * fact2a);
}

}  // namespace

void AGEN(int N, double x, double* out) {
    if (N < 1) return;
    out[0] = 1.0 / x;
    double f = 1.0, p = 1.0, s = 1.0;
    // f holds k!, p holds x^k and s the sum of x^m/m! up to m = k, so each entry extends the one
    // before. For x = 2 and k = 1 the result is 0.5 * 1 * 3 / 2 = 0.75.
    for (int k = 1; k < N; ++k) {
        f *= k;
        p *= x;
        s += p / f;
        out[k] = (1.0 / x) * f * s / p;
    }
}

void BGEN(int N, double y, double* out) {
    // The four ranges work on |y|; the sign is put back at the end.
    const double beta = std::fabs(y);
    if (beta <= static_cast<double>(1.0e-7f)) {
        // The exponential is taken as 1 here, which leaves the integral of t^k over -1..1: 2/(k+1)
        // for even k and zero for odd k. The closed form would divide by a vanishing beta.
        for (int k = 0; k < N; ++k) out[k] = (k % 2 == 0) ? 2.0 / (k + 1) : 0.0;
    } else if (beta <= static_cast<double>(0.1f)) {
        // Six terms of the power series.
        const double damp = std::exp(-beta);
        for (int k = 0; k < N; ++k) {
            double sum = 0.0, term = 1.0;  // (-beta)^m / m!
            for (int m = 0; m <= 5; ++m) {
                if (m > 0) term *= -beta / m;
                // An odd power k + m integrates to zero over the symmetric interval, so only even
                // ones add a term.
                if ((k + m) % 2 == 0) sum += 2.0 * term / (k + m + 1);
            }
            out[k] = damp * sum;
        }
    } else if (beta < 25.0) {
        // Upper ends of the six intervals, each excluded from its own interval. The other two
        // tables hold lower plus upper end and the inverse width: 1.0 to 2.5 gives 3.5 and 1/1.5.
        static const double limits[6] = {1.0, 2.5, 5.0, 9.0, 16.0, 25.0};
        static const float sums[6] = {1.1f, 3.5f, 7.5f, 14.0f, 25.0f, 41.0f};
        static const float inverseWidths[6] = {
            static_cast<float>(1.0 / 0.9), static_cast<float>(1.0 / 1.5), 0.4f, 0.25f,
            static_cast<float>(1.0 / 7.0), static_cast<float>(1.0 / 9.0)};
        int range = 0;
        while (beta >= limits[range]) ++range;
        // Maps the interval to -1..1, where the Chebyshev series holds. In the second interval
        // beta = 1.75 gives 0 and beta near 2.5 gives nearly 1.
        const double u = (2.0 * beta - sums[range]) * static_cast<double>(inverseWidths[range]);
        for (int k = 0; k < N; ++k) {
            const double* c = BGEN_CHEBYSHEV[range][k];
            double w1 = 0.0, w2 = 0.0;
            // Clenshaw's recurrence, from the highest term down. The constant term is left out and
            // enters afterwards at half weight.
            for (int m = 8; m >= 1; --m) {
                const double w = 2.0 * u * w1 - w2 + c[m];
                w2 = w1;
                w1 = w;
            }
            out[k] = u * w1 - w2 + c[0] / 2.0;
        }
    } else {
        // Closed form k!/beta^(k+1) times the alternating sum less the damped plain sum; k = 0
        // gives (1 - e^(-2 beta))/beta. At small beta the two sums nearly cancel, so it serves
        // only large values.
        const double damp = std::exp(-2.0 * beta);
        double f = 1.0, p = beta, term = 1.0, alternating = 1.0, plain = 1.0;
        for (int k = 0; k < N; ++k) {
            if (k > 0) {
                f *= k;
                p *= beta;
                term *= beta / k;
                alternating += (k % 2 == 0) ? term : -term;
                plain += term;
            }
            out[k] = f / p * (alternating - damp * plain);
        }
    }
    // Replacing y by -y changes the sign of the odd-k integrals only.
    if (y < 0.0)
        for (int k = 1; k < N; k += 2) out[k] = -out[k];
}

double TWO_CENTRE_COULOMB(int i, int j, const std::vector<double>& x, const std::vector<double>& y,
                          const std::vector<double>& z, const std::vector<double>& q, const std::vector<int>& e,
                          int /*nt*/, const std::vector<double>& D) {
    const size_t si = static_cast<size_t>(i), sj = static_cast<size_t>(j);
    const double dx = x[si] - x[sj], dy = y[si] - y[sj], dz = z[si] - z[sj];
    const double R = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double rho = R / BOHR_SINGLE;
    int na = G.QEQ_NQN[static_cast<size_t>(e[si])];
    int nb = G.QEQ_NQN[static_cast<size_t>(e[sj])];
    double za = exponentOf(e[si], q[si], 0.5, BOHR_SINGLE);
    double zb = exponentOf(e[sj], q[sj], 0.5, BOHR_SINGLE);
    // The expansion requires na >= nb. J is symmetric in the two atoms, so swapping is harmless as
    // long as the exponents move with the quantum numbers.
    if (na < nb) {
        std::swap(na, nb);
        std::swap(za, zb);
    }
    double J = 0.0;
    // After the swap na = 1 means that both atoms have n = 1. Equal exponents need their own
    // formula, because kappa below would divide by zero.
    if (na == 1 && za == zb) {
        const double s = za * rho;
        const double c6 = static_cast<double>(1.0f / 6.0f);
        J = (1.0 - (1.0 + 11.0 / 8.0 * s + 0.75 * s * s + c6 * s * s * s) * std::exp(-2.0 * s)) / rho;
    } else if (na == 1 && std::fabs(za - zb) > static_cast<double>(0.01f)) {
        // Close exponents go to the general expansion instead, since kappa grows without bound:
        // 1.005 and 1 would give about 200, and large terms would have to cancel.
        const double kappa = (za * za + zb * zb) / (za * za - zb * zb);
        J = (1.0 - 0.25 * (1.0 - kappa) * (1.0 - kappa) * (2.0 + kappa + za * rho) * std::exp(-2.0 * za * rho) -
             0.25 * (1.0 + kappa) * (1.0 + kappa) * (2.0 - kappa + zb * rho) * std::exp(-2.0 * zb * rho)) /
            rho;
    } else {
        double T1 = 0.0, tail = 0.0;
        generalExpansion(na, nb, za, zb, rho, D, T1, tail);
        J = (1.0 + T1) / rho - tail;
    }
    return J * HARTREE_EV;
}

double SLATER(int i, int j, double R, const std::vector<double>& q, const std::vector<int>& e, int /*nt*/,
              const std::vector<double>& D, double lambda) {
    const size_t si = static_cast<size_t>(i), sj = static_cast<size_t>(j);
    const double rho = R / BOHR;
    int na = G.QEQ_NQN[static_cast<size_t>(e[si])];
    int nb = G.QEQ_NQN[static_cast<size_t>(e[sj])];
    double za = exponentOf(e[si], q[si], lambda, BOHR);
    double zb = exponentOf(e[sj], q[sj], lambda, BOHR);
    if (na < nb) {
        std::swap(na, nb);
        std::swap(za, zb);
    }
    double T1 = 0.0, tail = 0.0;
    generalExpansion(na, nb, za, zb, rho, D, T1, tail);
    // The 1/rho of J is dropped before evaluation rather than subtracted afterwards, so the small
    // remainder at long range keeps its digits. R must be greater than zero.
    return (T1 / rho - tail) * HARTREE_EV;
}

std::vector<QeqVec> latticeTranslations(const double* H, int sa, int sb, int sc) {
    // Holds (2sa+1)(2sb+1)(2sc+1) vectors, the zero translation in the middle: 27 for sa = sb = sc
    // = 1, with zero at index 13.
    std::vector<QeqVec> translations;
    for (int la = -sa; la <= sa; ++la)
        for (int lb = -sb; lb <= sb; ++lb)
            for (int lc = -sc; lc <= sc; ++lc)
                translations.push_back({H[0] * la + H[3] * lb + H[6] * lc, H[1] * la + H[4] * lb + H[7] * lc,
                                        H[2] * la + H[5] * lb + H[8] * lc});
    return translations;
}

void ENRPEN_JS(std::vector<double>& P, double Rp, int sa, int sb, int sc, const std::vector<int>& e,
               const std::vector<double>& q, const std::vector<double>& D, double lambda, int N, const double* H,
               const std::vector<QeqVec>& r) {
    const size_t n = static_cast<size_t>(N);
    P.assign(n * n, 0.0);
    const double Rp2 = Rp * Rp;
    const std::vector<QeqVec> translations = latticeTranslations(H, sa, sb, sc);
    // Column i from the diagonal down, one column a block, each element
    // summed over the translations in their order.
    FOR_BLOCKS(N, [&](int column) {
        const int i = column + 1;
        const QeqVec& ri = r[static_cast<size_t>(i)];
        // Each block writes to its own column only, so the threads need no lock and the order of
        // additions within an element is fixed.
        double* out = &P[static_cast<size_t>(column) * n];
        for (const QeqVec& T : translations) {
            const bool home = FSQR(T.data()) < 1.0e-10;
            for (int j = i; j <= N; ++j) {
                // An atom is left out against itself in the home cell, where the distance is zero,
                // but it does interact with its own images.
                if (j == i && home) continue;
                const QeqVec& rj = r[static_cast<size_t>(j)];
                const double d[3] = {ri[0] - rj[0] - T[0], ri[1] - rj[1] - T[1], ri[2] - rj[2] - T[2]};
                const double d2 = FSQR(d);
                // Comparing squares spares the root for distant images; a pair at exactly Rp is
                // still counted.
                if (d2 > Rp2) continue;
                out[j - 1] += SLATER(i, j, std::sqrt(d2), q, e, N, D, lambda);
            }
        }
    });
    // The upper triangle mirrors the lower one.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) P[j * n + i] = P[i * n + j];
}

}  // namespace zuro
