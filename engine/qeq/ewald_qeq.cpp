#include "qeq/ewald_qeq.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/threads.h"
#include "qeq/qeq_kernels.h"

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

// Rows of the sparse matrix built by one block.
constexpr int ROWS_PER_BLOCK = 8;
// Blocks of rows of a product, of about equal work (a fixed count, so the
// partial sums they add up are the same on any number of threads).
constexpr size_t PRODUCT_BLOCKS = 32;
// Wave-vector runs per block of the structure factors, atoms per block of
// the reciprocal potentials.
constexpr int RUNS_PER_BLOCK = 2;
constexpr int ATOMS_PER_BLOCK = 32;

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

CellPairOperator::CellPairOperator(int N, double eta, double Rc, double Kc, double V, const double* H,
                                   const double* G, const std::vector<QeqVec>& r)
    : n_(static_cast<size_t>(N)), eta_(eta), Rc_(Rc), V_(V), r_(r.begin() + 1, r.end()) {
    std::copy(H, H + 9, H_);
    std::copy(G, G + 9, G_);
    // A wave vector K has index n_a = a . K along g_a, at most |a| Kc.
    for (int a = 0; a < 3; ++a) reach_[a] = static_cast<int>(Kc * std::sqrt(FSQR(H + 3 * a)));
    // The wave vectors of the half space n1 > 0, or n1 = 0 and n2 > 0, or
    // n1 = n2 = 0 and n3 > 0, each standing for itself and its opposite;
    // for given n1 and n2 those within Kc have consecutive n3.
    const double Kc2 = Kc * Kc;
    for (int a = 0; a <= reach_[0]; ++a)
        for (int b = -reach_[1]; b <= reach_[1]; ++b)
            for (int c = -reach_[2]; c <= reach_[2]; ++c) {
                if (a == 0 && (b < 0 || (b == 0 && c <= 0))) continue;
                const QeqVec K = {G[0] * a + G[3] * b + G[6] * c, G[1] * a + G[4] * b + G[7] * c,
                                  G[2] * a + G[5] * b + G[8] * c};
                const double k2 = FSQR(K.data());
                if (!(k2 >= SMALLEST && k2 < Kc2)) continue;
                if (runs_.empty() || runs_.back().n1 != a || runs_.back().n2 != b ||
                    runs_.back().n3first + runs_.back().count != c)
                    runs_.push_back({a, b, c, 0, weight_.size()});
                ++runs_.back().count;
                weight_.push_back(2.0 * (2.0 * std::exp(-PI2 * eta * eta * k2) / (V * k2) / TWO_PI));
            }
    for (double w : weight_) reciprocalDiagonal_ += w;
    phases();
}

void CellPairOperator::phases() {
    const int width[3] = {reach_[0] + 1, 2 * reach_[1] + 1, 2 * reach_[2] + 1};
    const int zero[3] = {0, reach_[1], reach_[2]};
    for (int a = 0; a < 3; ++a) powers_[a].assign(2 * n_ * static_cast<size_t>(width[a]), 0.0);
    FOR_BLOCKS(static_cast<int>((n_ + ATOMS_PER_BLOCK - 1) / ATOMS_PER_BLOCK), [&](int block) {
        const size_t first = static_cast<size_t>(block) * ATOMS_PER_BLOCK;
        for (size_t i = first; i < std::min(n_, first + ATOMS_PER_BLOCK); ++i) {
            const QeqVec& ri = r_[i];
            for (int a = 0; a < 3; ++a) {
                const double* g = G_ + 3 * a;
                const double phase = TWO_PI * (g[0] * ri[0] + g[1] * ri[1] + g[2] * ri[2]);
                const double c = std::cos(phase), s = std::sin(phase);
                double* p = &powers_[a][2 * (i * static_cast<size_t>(width[a]) + static_cast<size_t>(zero[a]))];
                p[0] = 1.0, p[1] = 0.0;
                for (int k = 1; k <= reach_[a]; ++k) {
                    p[2 * k] = p[2 * k - 2] * c - p[2 * k - 1] * s;
                    p[2 * k + 1] = p[2 * k - 2] * s + p[2 * k - 1] * c;
                    if (a > 0) p[-2 * k] = p[2 * k], p[-2 * k + 1] = -p[2 * k + 1];
                }
            }
        }
    });
}

CellPairOperator::CellBins CellPairOperator::binAtoms(double Rmax) const {
    const int N = static_cast<int>(n_);
    CellBins b;
    int* cells = b.cells;
    int* span = b.span;
    // A grid of cells a quarter of the reach wide (about an atom each at
    // least); every image within the reach of an atom lies in the cells
    // `span` steps around its own.
    const double edge = std::max(Rmax / 4.0, std::cbrt(V_ / static_cast<double>(N)));
    for (int a = 0; a < 3; ++a) {
        const double width = 1.0 / std::sqrt(FSQR(G_ + 3 * a));
        cells[a] = std::max(1, static_cast<int>(width / edge));
        span[a] = static_cast<int>(std::ceil(Rmax * cells[a] / width));
    }
    std::vector<int> cellOf(n_);
    std::vector<int>& cellStart = b.cellStart;
    cellStart.assign(static_cast<size_t>(cells[0] * cells[1] * cells[2]) + 1, 0);
    std::vector<std::array<int, 3>>& home = b.home;
    home.resize(n_);
    for (size_t i = 0; i < n_; ++i) {
        for (int a = 0; a < 3; ++a) {
            const double* g = G_ + 3 * a;
            const double f = g[0] * r_[i][0] + g[1] * r_[i][1] + g[2] * r_[i][2];
            home[i][static_cast<size_t>(a)] = std::clamp(static_cast<int>(std::floor(f * cells[a])), 0, cells[a] - 1);
        }
        cellOf[i] = (home[i][0] * cells[1] + home[i][1]) * cells[2] + home[i][2];
        ++cellStart[static_cast<size_t>(cellOf[i]) + 1];
    }
    for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
    std::vector<int>& members = b.members;
    members.resize(n_);
    {
        std::vector<int> fill(cellStart.begin(), cellStart.end() - 1);
        for (size_t i = 0; i < n_; ++i) members[static_cast<size_t>(fill[static_cast<size_t>(cellOf[i])]++)] = static_cast<int>(i);
    }
    return b;
}

void CellPairOperator::setShortRange(double Rp, const std::vector<int>& e, const std::vector<double>& q,
                                     const std::vector<double>& D, double lambda) {
    const int N = static_cast<int>(n_);
    const double Rmax = std::max(Rc_, Rp), Rc2 = Rc_ * Rc_, Rp2 = Rp * Rp;
    const CellBins bins = binAtoms(Rmax);
    const int* cells = bins.cells;
    const int* span = bins.span;
    const std::vector<std::array<int, 3>>& home = bins.home;
    const std::vector<int>& cellStart = bins.cellStart;
    const std::vector<int>& members = bins.members;

    // Row i holds the pairs (i, j >= i), each the sum over the images of j
    // in the order of the cells around i.
    const int blocks = (N + ROWS_PER_BLOCK - 1) / ROWS_PER_BLOCK;
    columns_.assign(static_cast<size_t>(blocks), {});
    values_.assign(static_cast<size_t>(blocks), {});
    rowStart_.assign(n_, 0);
    rowEnd_.assign(n_, 0);
    const double self = -SELF_COEFFICIENT / eta_;
    FOR_BLOCKS(blocks, [&](int block) {
        std::vector<double> ewald(n_, 0.0), penetration(n_, 0.0);
        std::vector<char> seen(n_, 0);
        std::vector<int> touched;
        std::vector<int>& columns = columns_[static_cast<size_t>(block)];
        std::vector<double>& values = values_[static_cast<size_t>(block)];
        const int first = block * ROWS_PER_BLOCK, last = std::min(N, first + ROWS_PER_BLOCK);
        for (int i = first; i < last; ++i) {
            const size_t si = static_cast<size_t>(i);
            const QeqVec& ri = r_[si];
            touched.assign(1, i);
            seen[si] = 1;
            for (int oa = -span[0]; oa <= span[0]; ++oa)
                for (int ob = -span[1]; ob <= span[1]; ++ob)
                    for (int oc = -span[2]; oc <= span[2]; ++oc) {
                        const int at[3] = {home[si][0] + oa, home[si][1] + ob, home[si][2] + oc};
                        int t[3], c[3];
                        for (int a = 0; a < 3; ++a) {
                            t[a] = floorDiv(at[a], cells[a]);
                            c[a] = at[a] - t[a] * cells[a];
                        }
                        const bool homeImage = t[0] == 0 && t[1] == 0 && t[2] == 0;
                        double T[3];
                        for (int d = 0; d < 3; ++d) T[d] = H_[d] * t[0] + H_[3 + d] * t[1] + H_[6 + d] * t[2];
                        const int cell = (c[0] * cells[1] + c[1]) * cells[2] + c[2];
                        for (int m = cellStart[static_cast<size_t>(cell)]; m < cellStart[static_cast<size_t>(cell) + 1];
                             ++m) {
                            const int j = members[static_cast<size_t>(m)];
                            if (j < i || (j == i && homeImage)) continue;
                            const QeqVec& rj = r_[static_cast<size_t>(j)];
                            const double dx = ri[0] - rj[0] - T[0], dy = ri[1] - rj[1] - T[1],
                                         dz = ri[2] - rj[2] - T[2];
                            const double d2 = dx * dx + dy * dy + dz * dz;
                            if (!(d2 < Rc2) && !(d2 <= Rp2)) continue;
                            const size_t sj = static_cast<size_t>(j);
                            const double dist = std::sqrt(d2);
                            if (d2 < Rc2) ewald[sj] += std::erfc(dist / eta_) / dist;
                            if (d2 <= Rp2) penetration[sj] += SLATER(i + 1, j + 1, dist, q, e, N, D, lambda);
                            if (!seen[sj]) seen[sj] = 1, touched.push_back(j);
                        }
                    }
            std::sort(touched.begin(), touched.end());
            rowStart_[si] = columns.size();
            for (int j : touched) {
                const size_t sj = static_cast<size_t>(j);
                columns.push_back(j);
                values.push_back(COULOMB * ewald[sj] + penetration[sj] + (j == i ? self : 0.0));
                ewald[sj] = penetration[sj] = 0.0;
                seen[sj] = 0;
            }
            rowEnd_[si] = columns.size();
        }
    });
    cutProductBlocks();
}

// The diagonal, and blocks of rows of about equal numbers of entries for
// the products.
void CellPairOperator::cutProductBlocks() {
    diagonal_.resize(n_);
    stored_ = 0;
    for (size_t i = 0; i < n_; ++i) {
        diagonal_[i] = values_[i / ROWS_PER_BLOCK][rowStart_[i]] + COULOMB * reciprocalDiagonal_;
        stored_ += rowEnd_[i] - rowStart_[i];
    }
    blockStart_.assign(1, 0);
    const size_t share = stored_ / PRODUCT_BLOCKS + 1;
    size_t inBlock = 0;
    for (size_t i = 0; i < n_; ++i) {
        inBlock += rowEnd_[i] - rowStart_[i];
        if (inBlock >= share || i + 1 == n_) {
            blockStart_.push_back(i + 1);
            inBlock = 0;
        }
    }
}

void CellPairOperator::reciprocal(const std::vector<double>& x, std::vector<double>& y) const {
    const size_t waves = weight_.size();
    const size_t width[3] = {static_cast<size_t>(reach_[0]) + 1, 2 * static_cast<size_t>(reach_[1]) + 1,
                             2 * static_cast<size_t>(reach_[2]) + 1};
    const int zero[3] = {0, reach_[1], reach_[2]};
    auto power = [&](int a, size_t i, int k) {
        return &powers_[a][2 * (i * width[a] + static_cast<size_t>(zero[a] + k))];
    };
    // The structure factors of x, each summed over the atoms in their order,
    // times the weights.
    std::vector<double> S(2 * waves, 0.0);
    const int runBlocks = static_cast<int>((runs_.size() + RUNS_PER_BLOCK - 1) / RUNS_PER_BLOCK);
    FOR_BLOCKS(runBlocks, [&](int block) {
        const size_t first = static_cast<size_t>(block) * RUNS_PER_BLOCK;
        for (size_t r = first; r < std::min(runs_.size(), first + RUNS_PER_BLOCK); ++r) {
            const Run& run = runs_[r];
            double* s = &S[2 * run.first];
            for (size_t j = 0; j < n_; ++j) {
                const double* p1 = power(0, j, run.n1);
                const double* p2 = power(1, j, run.n2);
                const double ur = x[j] * (p1[0] * p2[0] - p1[1] * p2[1]);
                const double ui = x[j] * (p1[0] * p2[1] + p1[1] * p2[0]);
                const double* p3 = power(2, j, run.n3first);
                for (int t = 0; t < 2 * run.count; t += 2) {
                    s[t] += ur * p3[t] - ui * p3[t + 1];
                    s[t + 1] += ur * p3[t + 1] + ui * p3[t];
                }
            }
            for (int t = 0; t < run.count; ++t) {
                s[2 * t] *= weight_[run.first + static_cast<size_t>(t)];
                s[2 * t + 1] *= weight_[run.first + static_cast<size_t>(t)];
            }
        }
    });
    // The potential at each atom: the real part of its phase conjugate times
    // the weighted structure factors, summed over the wave vectors in order.
    FOR_BLOCKS(static_cast<int>((n_ + ATOMS_PER_BLOCK - 1) / ATOMS_PER_BLOCK), [&](int block) {
        const size_t first = static_cast<size_t>(block) * ATOMS_PER_BLOCK;
        for (size_t i = first; i < std::min(n_, first + ATOMS_PER_BLOCK); ++i) {
            double sum = 0.0;
            for (const Run& run : runs_) {
                const double* p1 = power(0, i, run.n1);
                const double* p2 = power(1, i, run.n2);
                const double ur = p1[0] * p2[0] - p1[1] * p2[1], ui = p1[0] * p2[1] + p1[1] * p2[0];
                const double* p3 = power(2, i, run.n3first);
                const double* s = &S[2 * run.first];
                double A = 0.0, B = 0.0;
                for (int t = 0; t < 2 * run.count; t += 2) {
                    A += p3[t] * s[t] + p3[t + 1] * s[t + 1];
                    B += p3[t] * s[t + 1] - p3[t + 1] * s[t];
                }
                sum += ur * A + ui * B;
            }
            y[i] = COULOMB * sum;
        }
    });
}

void CellPairOperator::apply(const std::vector<double>& x, std::vector<double>& y) const {
    y.assign(n_, 0.0);
    reciprocal(x, y);
    // The upper triangle gives row i its own entries and, mirrored, the
    // entries (j, i) of the rows j > i: each block adds those into a vector
    // of its own, and the vectors are added in block order.
    const size_t blocks = blockStart_.size() - 1;
    std::vector<double> own(n_, 0.0), mirrored(blocks * n_, 0.0);
    FOR_BLOCKS(static_cast<int>(blocks), [&](int block) {
        double* scatter = &mirrored[static_cast<size_t>(block) * n_];
        for (size_t i = blockStart_[static_cast<size_t>(block)]; i < blockStart_[static_cast<size_t>(block) + 1]; ++i) {
            const int* column = columns_[i / ROWS_PER_BLOCK].data();
            const double* value = values_[i / ROWS_PER_BLOCK].data();
            const double xi = x[i];
            double sum = value[rowStart_[i]] * xi;
            for (size_t k = rowStart_[i] + 1; k < rowEnd_[i]; ++k) {
                const size_t j = static_cast<size_t>(column[k]);
                sum += value[k] * x[j];
                scatter[j] += value[k] * xi;
            }
            own[i] = sum;
        }
    });
    FOR_BLOCKS(static_cast<int>((n_ + ATOMS_PER_BLOCK - 1) / ATOMS_PER_BLOCK), [&](int block) {
        const size_t first = static_cast<size_t>(block) * ATOMS_PER_BLOCK;
        for (size_t j = first; j < std::min(n_, first + ATOMS_PER_BLOCK); ++j) {
            double sum = own[j];
            for (size_t b = 0; b < blocks && blockStart_[b] < j; ++b) sum += mirrored[b * n_ + j];
            y[j] += sum;
        }
    });
}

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

double PENETRATION_CUTOFF(double eps, double V, int n, double zeta, const std::vector<double>& D) {
    return bisect(0.1, 50.0, eps, [&](double m) { return PENETRATION_TAIL(n, m, zeta, V, D, false); });
}

}  // namespace zuro
