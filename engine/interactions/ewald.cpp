// Ewald summation of the Coulomb interaction of a fully periodic system: the
// wave vectors, the structure factors, the reciprocal forces, energies and
// stresses, the real-space energy and the complementary error function. The
// real-space pair forces are applied by the all-pairs force loop.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/threads.h"
#include "interactions/box_geometry.h"
#include "interactions/ewald_images.h"
#include "interactions/force_routines.h"
#include "interactions/kernel_copy.h"
#include "interactions/pair_model.h"

namespace zuro::ZURO_KERNELS {

namespace {

constexpr double PI = 3.141592653589793;
const double SQRT_PI_VALUE = 1.7724538509055159;
// Single-precision factor of the automatic alpha and wave-vector limits.
const double EWALD_FACTOR = static_cast<double>(3.2f);

using Vec = std::array<double, 3>;

Vec cross(const Vec& u, const Vec& v) {
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}
double dot(const Vec& u, const Vec& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

double charge(int i) {
    const size_t k = static_cast<size_t>(i);
    return G.QEQ_ON ? G.CHARGE[k] : G.TYPE_CHARGE[static_cast<size_t>(G.PARTICLE_TYPE[k])];
}

// k / (LENGTH_UNIT * ENERGY_UNIT): Coulomb energies and forces in internal units.
double coulombFactor() { return COULOMB_K / (G.LENGTH_UNIT * G.ENERGY_UNIT); }

// Sum of the charges and of their squares.
struct ChargeSums {
    double total = 0.0, squares = 0.0, magnitudes = 0.0;
};
ChargeSums chargeSums() {
    ChargeSums s;
    for (int j = 1; j <= G.N_PARTICLES; ++j) {
        const double q = charge(j);
        s.total += q;
        s.squares += q * q;
        s.magnitudes += std::fabs(q);
    }
    return s;
}

// The integral of x ERFC(x) from 0 to x0, by eight-point Gauss-Legendre
// rules on panels of at most 1/8 (the integrand is smooth; beyond x = 8 it
// adds less than 1e-27): at most 512 terms, taken only for a charged cell.
double screenedMoment(double x0) {
    static const double node[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267, 0.9602898564975363};
    static const double weight[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
    const double top = std::min(std::max(x0, 0.0), 8.0);
    const int panels = std::max(1, static_cast<int>(std::ceil(top * 8.0)));
    const double h = top / panels;
    double sum = 0.0;
    for (int p = 0; p < panels; ++p) {
        const double mid = (p + 0.5) * h, half = 0.5 * h;
        double panel = 0.0;
        for (int k = 0; k < 4; ++k)
            for (const double x : {mid - half * node[k], mid + half * node[k]}) panel += weight[k] * x * ERFC(x);
        sum += panel * half;
    }
    return sum;
}

// A cell with a net charge Q is neutralised by a uniform background. Its
// interaction with the charges, and the part of the real-space sum that the
// net charge carries past the cut-off (which, unlike the terms of a neutral
// cell, does not cancel), are taken together as the continuum of the
// screened pair terms, with the ERFC the real-space terms take:
//   E = -(2 pi Q^2 / V) integral_0^rc r ERFC(alpha r) dr
//   W = (2 pi Q^2 / V) (integral_rc^inf (2 alpha / sqrt(pi)) r^2 exp(-alpha^2 r^2) dr
//                       - integral_0^rc r ERFC(alpha r) dr - 1 / (2 alpha^2))
// times the Coulomb factor: the energy and the virial (the trace; a third on
// each diagonal component), so that both hold at any cut-off and splitting.
// For a cut-off far past 1/alpha they are -pi Q^2 / (2 V alpha^2) and three
// times that; without them a charged cell's energy and pressure would
// depend on alpha and, with the cut-off, drift as the net charge's terms
// left beyond it grow.
struct Background {
    double energy = 0.0, virial = 0.0;
};
Background background(double totalCharge) {
    const double alpha = G.EWALD_ALPHA, x0 = alpha * G.EWALD_RCUT;
    if (totalCharge == 0.0) return {};
    const double scale = 2.0 * PI * totalCharge * totalCharge / (G.EWALD_VOLUME * alpha * alpha) * coulombFactor();
    const double inside = screenedMoment(x0);
    const double beyond = x0 * std::exp(-x0 * x0) / SQRT_PI_VALUE + 0.5 * std::erfc(x0);
    return {-scale * inside, scale * (beyond - inside - 0.5)};
}

// The reciprocal vectors of the periodic box (2 pi times the rows of the
// inverse of the matrix of box edges) and the box volume.
struct Reciprocal {
    Vec g[3];
    double volume;
};
Reciprocal reciprocalBasis() {
    const Vec& a = G.CELL_A;
    const Vec& b = G.CELL_B;
    const Vec& c = G.CELL_C;
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const Vec bc = cross(b, c), ca = cross(c, a), ab = cross(a, b);
    Reciprocal r{};
    r.volume = dot(a, bc) * box[0] * box[1] * box[2];
    for (int d = 0; d < 3; ++d) {
        r.g[0][static_cast<size_t>(d)] = 2.0 * PI * box[1] * box[2] * bc[static_cast<size_t>(d)] / r.volume;
        r.g[1][static_cast<size_t>(d)] = 2.0 * PI * box[0] * box[2] * ca[static_cast<size_t>(d)] / r.volume;
        r.g[2][static_cast<size_t>(d)] = 2.0 * PI * box[0] * box[1] * ab[static_cast<size_t>(d)] / r.volume;
    }
    return r;
}

// The estimates of the RMS error of the force on a particle (eV/A) that the
// real-space cut-off and the reciprocal limits leave.
//
// Real space: Kolafa and Perram's 2 Q / sqrt(N rc V) exp(-(alpha rc)^2),
// Q = k sum q^2, as LAMMPS's ewald gives it.
//
// Reciprocal space: the force the wave vectors left out would add, taken
// with the phases of uncorrelated charges (a liquid, a random set; a crystal
// that disorders tends to it), summed over those very wave vectors:
//   dF^2 = (4 pi k / V)^2 (sum q^2)^2 / N * sum_out exp(-k^2 / (2 alpha^2)) / k^2
// over every k outside the box of indices in use. Kolafa and Perram's
// closed form is this sum as an integral outside a sphere of radius
// 2 pi K / L; but the set in use is a box of indices, whose first omitted
// vectors lie a whole index further out than that sphere and whose corners
// reach far beyond it, so the closed form overstates the error of the set
// the engine sums by a factor that grows as exp(pi^2 (2K + 1) / (alpha L)^2),
// twenty to a hundred at usual settings.
struct EwaldErrors {
    double real = 0.0, reciprocal = 0.0;
};

// Sum over the wave vectors outside the box of indices |n_a| <= K_a of
// exp(-k^2 / (2 alpha^2)) / k^2, in internal units. Terms are taken out to
// where they have fallen below e^-18 of the nearest omitted one; a set of
// terms too large to visit at the start of a run is cut to the nearest
// few million, which leaves a lower bound that is already far beyond any
// accepted error.
double omittedWaveSum(const Reciprocal& basis, const double edge[3], const int used[3], double alpha) {
    constexpr double TAIL = 18.0;
    constexpr double MOST_TERMS = 4e6;
    double kNear = -1.0;
    for (int a = 0; a < 3; ++a) {
        const double k = 2.0 * PI * (used[a] + 1) / edge[a];
        if (kNear < 0.0 || k < kNear) kNear = k;
    }
    double kCut = std::sqrt(kNear * kNear + 2.0 * alpha * alpha * TAIL);
    // Wave vectors within kCut: the sphere's volume over that of a
    // reciprocal cell, (2 pi)^3 / V.
    const double volume = std::fabs(basis.volume);
    const double terms = 4.0 / 3.0 * PI * kCut * kCut * kCut * volume / (8.0 * PI * PI * PI);
    if (terms > MOST_TERMS) kCut = std::max(kNear, kCut * std::cbrt(MOST_TERMS / terms));
    // A vector with index n_a along a has |k| >= 2 pi |n_a| / edge_a.
    int most[3];
    for (int a = 0; a < 3; ++a) most[a] = static_cast<int>(std::floor(kCut * edge[a] / (2.0 * PI)));
    const Vec &g1 = basis.g[0], &g2 = basis.g[1], &g3 = basis.g[2];
    const double g33 = dot(g3, g3), kCut2 = kCut * kCut, inverse = 1.0 / (2.0 * alpha * alpha);
    double sum = 0.0;
    for (int n1 = -most[0]; n1 <= most[0]; ++n1)
        for (int n2 = -most[1]; n2 <= most[1]; ++n2) {
            const Vec p{n1 * g1[0] + n2 * g2[0], n1 * g1[1] + n2 * g2[1], n1 * g1[2] + n2 * g2[2]};
            // |p + n3 g3|^2 <= kCut^2 for n3 between the roots.
            const double b = dot(p, g3), c = dot(p, p) - kCut2, disc = b * b - g33 * c;
            if (disc < 0.0) continue;
            const double root = std::sqrt(disc);
            const int low = std::max(-most[2], static_cast<int>(std::ceil((-b - root) / g33)));
            const int high = std::min(most[2], static_cast<int>(std::floor((-b + root) / g33)));
            const bool inside = std::abs(n1) <= used[0] && std::abs(n2) <= used[1];
            for (int n3 = low; n3 <= high; ++n3) {
                if (inside && std::abs(n3) <= used[2]) continue;
                const double k2 = dot(p, p) + 2.0 * n3 * b + n3 * n3 * g33;
                if (k2 > kCut2 || k2 <= 0.0) continue;
                sum += std::exp(-k2 * inverse) / k2;
            }
        }
    return sum;
}

EwaldErrors ewaldErrors(const Reciprocal& basis, const double edge[3]) {
    EwaldErrors e;
    const int n = G.N_PARTICLES;
    const double q2 = COULOMB_K * chargeSums().squares;
    if (n < 1 || !(q2 > 0.0)) return e;
    const double L = G.LENGTH_UNIT;
    const double rc = G.EWALD_RCUT * L, alpha = G.EWALD_ALPHA / L, volume = G.EWALD_VOLUME * L * L * L;
    e.real = 2.0 * q2 / std::sqrt(n * rc * volume) * std::exp(-alpha * alpha * rc * rc);
    const int used[3] = {G.EWALD_KUSED[0], G.EWALD_KUSED[1], G.EWALD_KUSED[2]};
    const double omitted = omittedWaveSum(basis, edge, used, G.EWALD_ALPHA);
    // The sum is in internal units, 1/length^2: L^2 of it in 1/A^2.
    e.reciprocal = 4.0 * PI * q2 / std::fabs(volume) * std::sqrt(omitted * L * L / n);
    return e;
}

std::string shortNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", v);
    return text;
}

// The estimates at the start of a run, and the refusal of a splitting or
// limits that leave either sum further from converged than the tolerance:
// a tenth of a percent of the force between two unit charges 1 A apart.
// The automatic alpha and limits stay near 1e-5 of it.
void reportEwaldErrors(const Reciprocal& basis, const double edge[3]) {
    constexpr double TOLERANCE = 1e-3;
    const EwaldErrors e = ewaldErrors(basis, edge);
    CONSOLE_LINE(" Ewald sum: alpha = " + shortNumber(G.EWALD_ALPHA / G.LENGTH_UNIT) +
                 " 1/A, estimated RMS force error: real space " + shortNumber(e.real) +
                 " eV/A, reciprocal space " + shortNumber(e.reciprocal) + " eV/A; relative " +
                 shortNumber(e.real / COULOMB_K) + " and " + shortNumber(e.reciprocal / COULOMB_K));
    const auto refuse = [&](const char* sum, double error, const char* remedy) {
        ERR_MSG(std::string("Ewald sum: the estimated RMS force error of the ") + sum + ", " + shortNumber(error) +
                " eV/A, exceeds " + shortNumber(TOLERANCE) + " of the force between two unit charges 1 A apart (" +
                shortNumber(COULOMB_K) + " eV/A): " + remedy);
    };
    if (e.real > TOLERANCE * COULOMB_K) refuse("real-space sum", e.real, "raise alpha (0 takes 3.2/rc) or rc");
    if (e.reciprocal > TOLERANCE * COULOMB_K)
        refuse("reciprocal sum", e.reciprocal, "lower alpha or raise the k-limits (0 derives them from the box)");
}

// A cut-off past half the width of the box makes the real-space sum take
// every image within it (ewald_images.h): its work grows as the cube of the
// cut-off, while the accuracy does not call for it (with alpha 0 it follows
// 3.2 / rc, and so does the error the real-space sum leaves). A reach of more
// than a million images of the box for each pair of particles is refused.
void refuseFarImages() {
    constexpr double MOST_IMAGES = 1e6;
    const PairModel m = PairModel::fromState(true);
    if (!m.ewaldImages) return;
    const double images = EWALD_IMAGES_PER_PAIR(m);
    if (images <= MOST_IMAGES) return;
    char rc[32];
    std::snprintf(rc, sizeof rc, "%g", G.EWALD_RCUT * G.LENGTH_UNIT);
    ERR_MSG(std::string("Ewald sum: the real-space sum to rc = ") + rc + " A takes " +
            shortNumber(images) + " images of the box for each pair of particles, more than " +
            shortNumber(MOST_IMAGES) + ": a cut-off within a few widths of the box gives the same accuracy (alpha 0 "
            "takes 3.2/rc); lower rc or raise alpha");
}

// The structure factors must have the length of the wave-vector set.
void requireSums() {
    if (G.EWALD_COS_SUM.size() != static_cast<size_t>(G.EWALD_NK) ||
        G.EWALD_SIN_SUM.size() != static_cast<size_t>(G.EWALD_NK))
        ERR_MSG("Ewald sum: the wave vectors are not set up");
}


using WaveRuns = InteractionState::WaveRuns;

// The reciprocal loops work a run's wave vectors in lanes of this many, the
// same on every machine (GCC's vectors work lane by lane with the scalar
// IEEE operations, on registers of any width), so their sums come out alike
// everywhere.
constexpr int LANES = 8;
inline double sumLanes(const double* v) { return ((v[0] + v[1]) + (v[2] + v[3])) + ((v[4] + v[5]) + (v[6] + v[7])); }
constexpr int padded(int count) { return (count + LANES - 1) / LANES * LANES; }

// The loops themselves work on vectors as wide as the machine's registers,
// REG lanes each: a lane's sum takes the same operations in the same order
// whichever vectors carry it. A pass keeps its sums in registers; the
// widest pass whose sums, operands and temporaries fit the REGISTERS of the
// machine (16 below AVX-512) spills nothing to memory, which would cost
// more than the loop's arithmetic.
#if defined(__AVX512F__)
constexpr int REG = 8, REGISTERS = 32;
#elif defined(__AVX__)
constexpr int REG = 4, REGISTERS = 16;
#else
constexpr int REG = 2, REGISTERS = 16;
#endif
using Reg = double __attribute__((vector_size(8 * REG)));
inline Reg loadReg(const double* p) {
    Reg v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void storeReg(double* p, const Reg& v) { std::memcpy(p, &v, sizeof v); }
inline Reg splat(double v) { return v - Reg{}; }
// Registers of one group of LANES.
constexpr int GROUP = LANES / REG;

// The largest third index K of a run that spans -K..K (0 for any other):
// its phases for -n are those of n conjugated, whose products with a
// particle's charge-phase factor the structure-factor sums of n and -n share.
inline int mirrorHalf(const WaveRuns::Run& run) {
    return run.count >= 3 && run.count % 2 == 1 && run.n3first == -(run.count - 1) / 2 ? (run.count - 1) / 2 : 0;
}
// Entries of a run's structure factors as the sums are taken: its padded
// lanes, or for a mirrored run those of 0..K and then of -0..-K.
inline int sumRoom(const WaveRuns::Run& run) {
    const int half = mirrorHalf(run);
    return std::max(padded(run.count), half > 0 ? 2 * padded(half + 1) : 0);
}

// Groups the wave vectors, given as indices along the reciprocal vectors of
// `basis`, into runs of consecutive third indices.
void buildRuns(const std::vector<std::array<int, 3>>& index, const Reciprocal& basis) {
    WaveRuns& w = G.EWALD_RUNS;
    w = WaveRuns{};
    const size_t nk = index.size();
    w.madeFor = static_cast<int>(nk);
    for (int a = 0; a < 3; ++a) w.basis[static_cast<size_t>(a)] = basis.g[a];
    for (size_t m = 0; m < nk; ++m) {
        const auto& n = index[m];
        for (size_t a = 0; a < 3; ++a) w.reach[a] = std::max(w.reach[a], std::abs(n[a]));
        if (!w.runs.empty()) {
            WaveRuns::Run& last = w.runs.back();
            if (last.n1 == n[0] && last.n2 == n[1] && last.n3first + last.count == n[2]) {
                ++last.count;
                continue;
            }
        }
        w.runs.push_back({n[0], n[1], n[2], static_cast<int>(m), 1, 0});
    }
    int total = 0;
    for (WaveRuns::Run& run : w.runs) {
        run.padded = total;
        total += sumRoom(run);
    }
    for (auto* v : {&w.factor, &w.cosSum, &w.sinSum}) v->assign(static_cast<size_t>(total), 0.0);
    int longest = 0;
    for (const WaveRuns::Run& run : w.runs) longest = std::max(longest, padded(run.count));
    w.places.resize(static_cast<size_t>(longest));
    for (int t = 0; t < longest; ++t) w.places[static_cast<size_t>(t)] = t;
    for (const WaveRuns::Run& run : w.runs)
        for (int t = 0; t < run.count; ++t) {
            const size_t m = static_cast<size_t>(run.first + t), p = static_cast<size_t>(run.padded + t);
            w.factor[p] = G.EWALD_KFACTOR[m];
        }
}

// Whether the phases can be built from powers: the runs are there, or the
// wave vectors (read from a state file) turn out to be whole multiples of
// the reciprocal vectors of the box as it is, and the runs are made here.
bool runsReady() {
    WaveRuns& w = G.EWALD_RUNS;
    const size_t nk = static_cast<size_t>(G.EWALD_NK);
    if (nk == 0) return false;
    if (w.madeFor == G.EWALD_NK) return !w.runs.empty();
    const Reciprocal basis = reciprocalBasis();
    const Vec* edge[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    std::vector<std::array<int, 3>> index(nk);
    bool whole = std::isfinite(basis.volume) && basis.volume != 0.0;
    for (size_t m = 0; m < nk && whole; ++m) {
        const Vec& k = G.EWALD_KVEC[m];
        Vec rebuilt{0.0, 0.0, 0.0};
        for (size_t a = 0; a < 3; ++a) {
            const double turns = dot(k, *edge[a]) * box[a] / (2.0 * PI);
            if (!(std::fabs(turns) < 1e6)) whole = false;
            else index[m][a] = static_cast<int>(std::lround(turns));
            for (size_t d = 0; d < 3; ++d) rebuilt[d] += index[m][a] * basis.g[a][d];
        }
        const double scale = std::sqrt(dot(k, k));
        for (size_t d = 0; d < 3; ++d) whole = whole && std::fabs(rebuilt[d] - k[d]) <= 1e-9 * scale;
    }
    if (whole) {
        buildRuns(index, basis);
    } else {
        w = WaveRuns{};
        w.madeFor = G.EWALD_NK;  // looked at: the phases are taken one by one
    }
    return !w.runs.empty();
}

// Particles per block of the reciprocal loops.
constexpr int PHASE_BLOCK = 64;

// Registers of structure factors a pass sums: two sums (cosine and sine)
// per register of wave vectors, the powers of a particle loaded for them,
// its two charge-phase factors and two temporaries.
constexpr int FACTOR_PASS = (REGISTERS - 4) / 4;

// The structure factors of P registers of wave vectors, at cs and sn, plus
// the terms of the `count` particles whose charge-phase factors of the
// run's first two indices are qre and qim and whose powers along the third
// start at re3 + third[k] and im3 + third[k].
template <int P>
inline void factorPass(int count, const double* qre, const double* qim, const size_t* third, const double* re3,
                       const double* im3, double* cs, double* sn) {
    Reg c[P], s[P];
#pragma GCC unroll 16
    for (int p = 0; p < P; ++p) c[p] = loadReg(cs + p * REG), s[p] = loadReg(sn + p * REG);
    for (int k = 0; k < count; ++k) {
        const Reg a = splat(qre[k]), b = splat(qim[k]);
        const double* pc = re3 + third[k];
        const double* ps = im3 + third[k];
#pragma GCC unroll 16
        for (int p = 0; p < P; ++p) {
            const Reg x = loadReg(pc + p * REG), y = loadReg(ps + p * REG);
            c[p] += a * x - b * y;
            s[p] += a * y + b * x;
        }
    }
#pragma GCC unroll 16
    for (int p = 0; p < P; ++p) storeReg(cs + p * REG, c[p]), storeReg(sn + p * REG, s[p]);
}

// Registers of a mirrored run's n >= 0 a pass takes: four sums (cosine and
// sine of n and of -n) for each, a particle's charge-phase factors, the
// powers loaded and the four products they share.
constexpr int MIRROR_PASS = (REGISTERS - 8) / 4;

// factorPass for P registers of third indices n >= 0 and their mirrors -n:
// with the powers x + i y of n, those of -n are x - i y, so a x - b y and
// a y + b x (the terms of n) and a x + b y and b x - a y (those of -n, the
// same operations on the same values as a x - b (-y) and a (-y) + b x) come
// from four products.
template <int P>
inline void mirrorPass(int count, const double* qre, const double* qim, const size_t* third, const double* re3,
                       const double* im3, double* cs, double* sn, double* csMirror, double* snMirror) {
    Reg c[P], s[P], cm[P], sm[P];
#pragma GCC unroll 16
    for (int p = 0; p < P; ++p) {
        c[p] = loadReg(cs + p * REG), s[p] = loadReg(sn + p * REG);
        cm[p] = loadReg(csMirror + p * REG), sm[p] = loadReg(snMirror + p * REG);
    }
    for (int k = 0; k < count; ++k) {
        const Reg a = splat(qre[k]), b = splat(qim[k]);
        const double* pc = re3 + third[k];
        const double* ps = im3 + third[k];
#pragma GCC unroll 16
        for (int p = 0; p < P; ++p) {
            const Reg x = loadReg(pc + p * REG), y = loadReg(ps + p * REG);
            const Reg ax = a * x, by = b * y, ay = a * y, bx = b * x;
            c[p] += ax - by;
            s[p] += ay + bx;
            cm[p] += ax + by;
            sm[p] += bx - ay;
        }
    }
#pragma GCC unroll 16
    for (int p = 0; p < P; ++p) {
        storeReg(cs + p * REG, c[p]), storeReg(sn + p * REG, s[p]);
        storeReg(csMirror + p * REG, cm[p]), storeReg(snMirror + p * REG, sm[p]);
    }
}

// mirrorPass for the `registers` (fewer than P) left at the end of a run.
template <int P>
inline void mirrorRest(int registers, int count, const double* qre, const double* qim, const size_t* third,
                       const double* re3, const double* im3, double* cs, double* sn, double* csMirror,
                       double* snMirror) {
    if constexpr (P > 1) {
        if (registers == P - 1)
            return mirrorPass<P - 1>(count, qre, qim, third, re3, im3, cs, sn, csMirror, snMirror);
        mirrorRest<P - 1>(registers, count, qre, qim, third, re3, im3, cs, sn, csMirror, snMirror);
    }
}

// factorPass for the `registers` (fewer than P) left at the end of a run.
template <int P>
inline void factorRest(int registers, int count, const double* qre, const double* qim, const size_t* third,
                       const double* re3, const double* im3, double* cs, double* sn) {
    if constexpr (P > 1) {
        if (registers == P - 1) return factorPass<P - 1>(count, qre, qim, third, re3, im3, cs, sn);
        factorRest<P - 1>(registers, count, qre, qim, third, re3, im3, cs, sn);
    }
}

// Entries of a particle's powers along vector a.
size_t powerWidth(const WaveRuns& w, size_t a) {
    return 2 * static_cast<size_t>(w.reach[a]) + 1 + (a == 2 ? LANES : 0);
}

// The powers exp(i n g.r) of every particle along the three reciprocal
// vectors, by repeated multiplication.
void particlePowers() {
    WaveRuns& w = G.EWALD_RUNS;
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
    for (size_t a = 0; a < 3; ++a) {
        w.powerRe[a].resize((static_cast<size_t>(n) + 1) * powerWidth(w, a));
        w.powerIm[a].resize((static_cast<size_t>(n) + 1) * powerWidth(w, a));
    }
    for (size_t a = 0; a < 2; ++a) {
        w.columnRe[a].resize((static_cast<size_t>(n) + 1) * powerWidth(w, a));
        w.columnIm[a].resize((static_cast<size_t>(n) + 1) * powerWidth(w, a));
    }
    const Blocks blocks{1, n, PHASE_BLOCK};
    FOR_BLOCKS(blocks.count(), [&](int b) {
        for (int i = blocks.begin(b); i <= blocks.end(b); ++i) {
            const double* r = pos + 3 * i;
            for (size_t a = 0; a < 3; ++a) {
                const Vec& g = w.basis[a];
                const double phase = g[0] * r[0] + g[1] * r[1] + g[2] * r[2];
                const double c = std::cos(phase), s = std::sin(phase);
                const int reach = w.reach[a];
                const int beyond = reach + (a == 2 ? LANES : 0);
                const size_t centre = static_cast<size_t>(i) * powerWidth(w, a) + static_cast<size_t>(reach);
                double* re = w.powerRe[a].data() + centre;
                double* im = w.powerIm[a].data() + centre;
                re[0] = 1.0, im[0] = 0.0;
                for (int p = 1; p <= beyond; ++p) {
                    re[p] = re[p - 1] * c - im[p - 1] * s;
                    im[p] = re[p - 1] * s + im[p - 1] * c;
                    if (p <= reach) re[-p] = re[p], im[-p] = -im[p];
                }
                if (a < 2) {
                    const size_t rows = static_cast<size_t>(n) + 1;
                    for (int p = -reach; p <= reach; ++p) {
                        const size_t at = static_cast<size_t>(p + reach) * rows + static_cast<size_t>(i);
                        w.columnRe[a][at] = re[p], w.columnIm[a][at] = im[p];
                    }
                }
            }
        }
    });
}

// The phase factor exp(i (n1 g1 + n2 g2).r_i) of a run's first two indices.
inline void runPhase(const WaveRuns& w, const WaveRuns::Run& run, int i, double& re, double& im) {
    const size_t p1 = static_cast<size_t>(i) * powerWidth(w, 0) + static_cast<size_t>(w.reach[0] + run.n1);
    const size_t p2 = static_cast<size_t>(i) * powerWidth(w, 1) + static_cast<size_t>(w.reach[1] + run.n2);
    const double ar = w.powerRe[0][p1], ai = w.powerIm[0][p1], br = w.powerRe[1][p2], bi = w.powerIm[1][p2];
    re = ar * br - ai * bi;
    im = ar * bi + ai * br;
}

// Where the run's third-index powers of particle i start.
inline size_t runThird(const WaveRuns& w, const WaveRuns::Run& run, int i) {
    return static_cast<size_t>(i) * powerWidth(w, 2) + static_cast<size_t>(w.reach[2] + run.n3first);
}

// The structure factors one phase at a time: the reference of SIN_COS_SUM.
void structureFactorsOneByOne() {
    const int n = G.N_PARTICLES;
    const double* pos = G.POSITIONS.data();
    std::vector<double> q(static_cast<size_t>(n) + 1, 0.0);
    for (int j = 1; j <= n; ++j) q[static_cast<size_t>(j)] = charge(j);
    for (size_t m = 0; m < static_cast<size_t>(G.EWALD_NK); ++m) {
        const Vec& k = G.EWALD_KVEC[m];
        double cs = 0.0, sn = 0.0;
        for (int j = 1; j <= n; ++j) {
            const double phase = k[0] * pos[3 * j] + k[1] * pos[3 * j + 1] + k[2] * pos[3 * j + 2];
            cs += q[static_cast<size_t>(j)] * std::cos(phase);
            sn += q[static_cast<size_t>(j)] * std::sin(phase);
        }
        G.EWALD_COS_SUM[m] = cs;
        G.EWALD_SIN_SUM[m] = sn;
    }
}

// The limits of the wave vectors along each box vector, into EWALD_KUSED:
// one above the given (or derived) ones; the given ones stay as they were,
// so every set-up of a script uses the same set. Limits that span more wave
// vectors than the tables can hold are refused before they are counted one
// by one.
void chooseWaveLimits(const double* edge) {
    double span = 1.0;
    double used[3];
    for (int k = 0; k < 3; ++k) {
        double limit = G.EWALD_KMAX[static_cast<size_t>(k)];
        if (limit == 0) limit = std::trunc(EWALD_FACTOR * edge[k] / G.EWALD_RCUT);
        used[k] = limit + 1;
        span *= std::max(k == 0 ? used[k] + 1 : 2 * used[k] + 1, 0.0);
    }
    if (!(span <= 0x7fffffff)) ERR_MSG("Can't allocate wave vectors for Ewald sum");
    if (span > static_cast<double>(G.WAVE_VECTOR_LIMIT))
        ERR_MSG("Ewald sum: the limits span more than " + std::to_string(G.WAVE_VECTOR_LIMIT) +
                " wave vectors, the limit of this run");
    for (int k = 0; k < 3; ++k) G.EWALD_KUSED[static_cast<size_t>(k)] = static_cast<int>(used[k]);
}

// visit(nx, ny, nz, k, k^2) for every wave vector k = nx g1 + ny g2 + nz g3
// within the limits of the half space nx >= 0, in the order of the tables.
template <typename Visit>
void forEachWaveVector(const Reciprocal& basis, Visit visit) {
    const int kx = G.EWALD_KUSED[0], ky = G.EWALD_KUSED[1], kz = G.EWALD_KUSED[2];
    const Vec &g1 = basis.g[0], &g2 = basis.g[1], &g3 = basis.g[2];
    for (int nx = 0; nx <= kx; ++nx)
        for (int ny = -ky; ny <= ky; ++ny)
            for (int nz = -kz; nz <= kz; ++nz) {
                const Vec k{nx * g1[0] + ny * g2[0] + nz * g3[0], nx * g1[1] + ny * g2[1] + nz * g3[1],
                            nx * g1[2] + ny * g2[2] + nz * g3[2]};
                visit(nx, ny, nz, k, dot(k, k));
            }
}

// Room for `count` wave vectors and their sums, or the engine stops.
void allocateWaveVectors(long long count) {
    try {
        if (count > 0x7fffffff) throw std::bad_alloc();
        G.EWALD_KVEC.assign(static_cast<size_t>(count), Vec{});
        G.EWALD_KFACTOR.assign(static_cast<size_t>(count), 0.0);
        G.EWALD_COS_SUM.assign(static_cast<size_t>(count), 0.0);
        G.EWALD_SIN_SUM.assign(static_cast<size_t>(count), 0.0);
    } catch (const std::bad_alloc&) {
        G.EWALD_NK = 0;
        G.EWALD_KVEC.clear();
        G.EWALD_KFACTOR.clear();
        G.EWALD_COS_SUM.clear();
        G.EWALD_SIN_SUM.clear();
        ERR_MSG("Can't allocate wave vectors for Ewald sum");
    }
    G.EWALD_NK = static_cast<int>(count);
}

// What the first set-up of a run tells of the sum: the wave vectors, the
// errors of the truncation, images and a net charge.
void reportEwaldStart(const Reciprocal& basis, const double* edge) {
    CONSOLE_LINE(FreeLine().text("Using Ewald sum. Number of wave vectors:").i32(G.EWALD_NK));
    reportEwaldErrors(basis, edge);
    if (PairModel::fromState(true).ewaldImages)
        CONSOLE_LINE(" Ewald sum: rc reaches past half the width of the box: the real-space sum takes every image"
                     " within it");
    const ChargeSums q = chargeSums();
    if (std::fabs(q.total) > 1e-6 * q.magnitudes)
        CONSOLE_LINE(FreeLine()
                         .text("The cell carries a net charge of")
                         .f32(q.total)
                         .text(" e; a uniform background neutralises it"));
}

// Adds the terms of the particles first .. last (at most PHASE_BLOCK) of
// every wave vector of `run` to the run's sums: the block's charges times
// their phases of the run's first two indices, then a pass's registers of
// sums at a time held over the block.
inline __attribute__((always_inline)) void addParticleBlock(WaveRuns& w, const WaveRuns::Run& run,
                                                            const std::vector<double>& q, int first, int last) {
    const int n = G.N_PARTICLES;
    // (runPhase's products, from the powers kept index by index: the
    // block's particles side by side.)
    double qre[PHASE_BLOCK], qim[PHASE_BLOCK];
    size_t third[PHASE_BLOCK];
    const size_t rows = static_cast<size_t>(n) + 1;
    const size_t at1 = static_cast<size_t>(w.reach[0] + run.n1) * rows + static_cast<size_t>(first);
    const size_t at2 = static_cast<size_t>(w.reach[1] + run.n2) * rows + static_cast<size_t>(first);
    const double *ar = w.columnRe[0].data() + at1, *ai = w.columnIm[0].data() + at1;
    const double *br = w.columnRe[1].data() + at2, *bi = w.columnIm[1].data() + at2;
    const double* qj = q.data() + first;
    const int count = last - first + 1;
    for (int k = 0; k < count; ++k) {
        const double re = ar[k] * br[k] - ai[k] * bi[k], im = ar[k] * bi[k] + ai[k] * br[k];
        qre[k] = qj[k] * re;
        qim[k] = qj[k] * im;
    }
    const size_t width = powerWidth(w, 2), third0 = runThird(w, run, first);
    for (int k = 0; k < count; ++k) third[k] = third0 + static_cast<size_t>(k) * width;
    double* cs = w.cosSum.data() + run.padded;
    double* sn = w.sinSum.data() + run.padded;
    const int half = mirrorHalf(run);
    if (half > 0) {
        // n = 0..K from the run's middle on; -0..-K after them.
        const int registers = (half + REG) / REG, mirror = padded(half + 1);
        const double* re3 = w.powerRe[2].data() + half;
        const double* im3 = w.powerIm[2].data() + half;
        int at = 0;
        for (; at + MIRROR_PASS <= registers; at += MIRROR_PASS)
            mirrorPass<MIRROR_PASS>(count, qre, qim, third, re3 + at * REG, im3 + at * REG, cs + at * REG,
                                    sn + at * REG, cs + mirror + at * REG, sn + mirror + at * REG);
        mirrorRest<MIRROR_PASS>(registers - at, count, qre, qim, third, re3 + at * REG, im3 + at * REG, cs + at * REG,
                                sn + at * REG, cs + mirror + at * REG, sn + mirror + at * REG);
        return;
    }
    const int registers = padded(run.count) / REG;
    int at = 0;
    for (; at + FACTOR_PASS <= registers; at += FACTOR_PASS)
        factorPass<FACTOR_PASS>(count, qre, qim, third, w.powerRe[2].data() + at * REG, w.powerIm[2].data() + at * REG,
                                cs + at * REG, sn + at * REG);
    factorRest<FACTOR_PASS>(registers - at, count, qre, qim, third, w.powerRe[2].data() + at * REG,
                            w.powerIm[2].data() + at * REG, cs + at * REG, sn + at * REG);
}

// The sums of a run into the structure factors of its wave vectors (a
// mirrored run holds n3 = 0..K first, then -0..-K).
inline __attribute__((always_inline)) void copyRunSums(const WaveRuns& w, const WaveRuns::Run& run) {
    const double* cs = w.cosSum.data() + run.padded;
    const double* sn = w.sinSum.data() + run.padded;
    const int half = mirrorHalf(run);
    if (half > 0) {
        const int mirror = padded(half + 1);
        for (int t = 0; t < run.count; ++t) {
            const int n3 = t - half, at = n3 >= 0 ? n3 : mirror - n3;
            G.EWALD_COS_SUM[static_cast<size_t>(run.first + t)] = cs[at];
            G.EWALD_SIN_SUM[static_cast<size_t>(run.first + t)] = sn[at];
        }
        return;
    }
    std::copy_n(cs, run.count, G.EWALD_COS_SUM.data() + run.first);
    std::copy_n(sn, run.count, G.EWALD_SIN_SUM.data() + run.first);
}

}  // namespace

void EWALD_SETUP() {
    if (G.EWALD_RCUT < 1e-15) ERR_MSG("Rcut for ewald sum =0");
    if (G.EWALD_ALPHA < 1e-15) G.EWALD_ALPHA = EWALD_FACTOR / G.EWALD_RCUT;
    // While the pressure clamp changes the box, the limits follow it.
    if (G.CLAMP_MODE && !G.FRESH_START) G.EWALD_KMAX = {0, 0, 0};

    const Vec& a = G.CELL_A;
    const Vec& b = G.CELL_B;
    const Vec& c = G.CELL_C;
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const double edge[3] = {std::sqrt(dot(a, a)) * box[0], std::sqrt(dot(b, b)) * box[1], std::sqrt(dot(c, c)) * box[2]};
    chooseWaveLimits(edge);

    const Reciprocal basis = reciprocalBasis();
    G.EWALD_VOLUME = basis.volume;
    long long count = 0;
    forEachWaveVector(basis, [&](int, int, int, const Vec&, double k2) {
        if (k2 != 0.0) ++count;
    });
    allocateWaveVectors(count);

    const double alpha = G.EWALD_ALPHA;
    std::vector<std::array<int, 3>> index(static_cast<size_t>(count));
    size_t m = 0;
    forEachWaveVector(basis, [&](int nx, int ny, int nz, const Vec& k, double k2) {
        if (k2 == 0.0) return;
        // The half space nx > 0 stands for k and -k.
        const double weight = nx == 0 ? 1.0 : 2.0;
        G.EWALD_KVEC[m] = k;
        G.EWALD_KFACTOR[m] = weight * std::exp(-k2 / (4.0 * alpha * alpha)) / k2;
        index[m] = {nx, ny, nz};
        ++m;
    });
    buildRuns(index, basis);
    refuseFarImages();
    if (G.FRESH_START) reportEwaldStart(basis, edge);
}

void SIN_COS_SUM() {
    requireSums();
    if (!runsReady()) {
        structureFactorsOneByOne();
        return;
    }
    particlePowers();
    WaveRuns& w = G.EWALD_RUNS;
    const int n = G.N_PARTICLES;
    std::vector<double> q(static_cast<size_t>(n) + 1, 0.0);
    for (int j = 1; j <= n; ++j) q[static_cast<size_t>(j)] = charge(j);
    // Each block of runs sums its wave vectors over the particles in their
    // order, block of particles after block, so every structure factor is
    // summed alike on any number of threads.
    const Blocks runBlocks{0, static_cast<int>(w.runs.size()) - 1, 16};
    FOR_BLOCKS(runBlocks.count(), [&](int b) {
        for (int r = runBlocks.begin(b); r <= runBlocks.end(b); ++r) {
            const WaveRuns::Run& run = w.runs[static_cast<size_t>(r)];
            std::fill_n(w.cosSum.data() + run.padded, sumRoom(run), 0.0);
            std::fill_n(w.sinSum.data() + run.padded, sumRoom(run), 0.0);
        }
        for (int first = 1; first <= n; first += PHASE_BLOCK) {
            const int last = std::min(n, first + PHASE_BLOCK - 1);
            for (int r = runBlocks.begin(b); r <= runBlocks.end(b); ++r)
                addParticleBlock(w, w.runs[static_cast<size_t>(r)], q, first, last);
        }
        for (int r = runBlocks.begin(b); r <= runBlocks.end(b); ++r) copyRunSums(w, w.runs[static_cast<size_t>(r)]);
    });
}

void SIN_COS_SUM_MOVED(int i, const double* from, const std::vector<double>& cos0, const std::vector<double>& sin0) {
    requireSums();
    const double q = charge(i);
    const double* to = G.POSITIONS.data() + 3 * static_cast<size_t>(i);
    for (size_t m = 0; m < static_cast<size_t>(G.EWALD_NK); ++m) {
        const Vec& k = G.EWALD_KVEC[m];
        const double before = k[0] * from[0] + k[1] * from[1] + k[2] * from[2];
        const double after = k[0] * to[0] + k[1] * to[1] + k[2] * to[2];
        G.EWALD_COS_SUM[m] = cos0[m] + q * (std::cos(after) - std::cos(before));
        G.EWALD_SIN_SUM[m] = sin0[m] + q * (std::sin(after) - std::sin(before));
    }
}

void FOURIER_FORCE(int i, double& fx, double& fy, double& fz) {
    requireSums();
    const double x = POS_X(i), y = POS_Y(i), z = POS_Z(i);
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (size_t m = 0; m < static_cast<size_t>(G.EWALD_NK); ++m) {
        const Vec& k = G.EWALD_KVEC[m];
        const double phase = k[0] * x + k[1] * y + k[2] * z;
        const double t = G.EWALD_KFACTOR[m] * (std::sin(phase) * G.EWALD_COS_SUM[m] - std::cos(phase) * G.EWALD_SIN_SUM[m]);
        sx += t * k[0];
        sy += t * k[1];
        sz += t * k[2];
    }
    const double f = coulombFactor() * 4.0 * PI / G.EWALD_VOLUME * charge(i);
    fx = f * sx;
    fy = f * sy;
    fz = f * sz;
}

namespace {

// Registers of a group of LANES that a pass of the Fourier forces takes:
// its two sums (plain and weighted), with the phase's two parts and the
// temporaries of a register, within the machine's registers.
constexpr int FORCE_PASS = std::min(GROUP, (REGISTERS - 8) / 2);

// The lanes of a run's two sums of terms v = s A - c B (plain, and times
// the place t of the wave vector in the run), in lanes as the groups of
// LANES take them: c + i s is the phase re + i im times the powers pc + i ps
// of the third index, A and B the factored sine and cosine sums (ab, group
// by group). The places are read from `places` (0, 1, 2, ...): a load
// costs less than counting them on in a register the pass lacks.
inline void forcePasses(double re, double im, const double* c3, const double* s3, const double* ab, int length,
                        const double* places, Reg* plain, Reg* weighted) {
    const Reg R = splat(re), I = splat(im);
    for (int h0 = 0; h0 < GROUP; h0 += FORCE_PASS) {
        Reg p[FORCE_PASS], q[FORCE_PASS];
#pragma GCC unroll 16
        for (int h = 0; h < FORCE_PASS; ++h) p[h] = Reg{}, q[h] = Reg{};
        const double* g = ab + h0 * REG;
        for (int k = h0 * REG; k < length; k += LANES, g += 2 * LANES)
#pragma GCC unroll 16
            for (int h = 0; h < FORCE_PASS; ++h) {
                const Reg pc = loadReg(c3 + k + h * REG), ps = loadReg(s3 + k + h * REG);
                const Reg c = R * pc - I * ps, s = R * ps + I * pc;
                const Reg v = s * loadReg(g + h * REG) - c * loadReg(g + LANES + h * REG);
                p[h] += v;
                q[h] += loadReg(places + k + h * REG) * v;
            }
#pragma GCC unroll 16
        for (int h = 0; h < FORCE_PASS; ++h) plain[h0 + h] = p[h], weighted[h0 + h] = q[h];
    }
}

// A run's force term k0 v0 + g3 v1 added to f (x, y, z and a pad), v0 and
// v1 the lane sums (sumLanes) of its plain and weighted sums, kg the run's
// k0 and g3 (each padded to four). On registers of four lanes the two lane
// sums are taken side by side, pair by pair as sumLanes takes them.
inline void addRunForce(const Reg* plain, const Reg* weighted, const double* kg, double* f) {
#if defined(__AVX__) && !defined(__AVX512F__)  // REG == 4
    {
        using Mask = long long __attribute__((vector_size(32)));
        const Reg p = __builtin_shuffle(plain[0], plain[1], Mask{0, 4, 2, 6}) +
                      __builtin_shuffle(plain[0], plain[1], Mask{1, 5, 3, 7});  // v01 v45 v23 v67
        const Reg q = __builtin_shuffle(weighted[0], weighted[1], Mask{0, 4, 2, 6}) +
                      __builtin_shuffle(weighted[0], weighted[1], Mask{1, 5, 3, 7});
        const Reg h = __builtin_shuffle(p, q, Mask{0, 1, 4, 5}) + __builtin_shuffle(p, q, Mask{2, 3, 6, 7});
        const Reg v = h + __builtin_shuffle(h, Mask{1, 0, 3, 2});  // v0 v0 v1 v1
        const Reg sum = loadReg(kg) * __builtin_shuffle(v, Mask{0, 0, 0, 0}) +
                        loadReg(kg + 4) * __builtin_shuffle(v, Mask{2, 2, 2, 2});
        storeReg(f, loadReg(f) + sum);
    }
#else
    double lanes[2][LANES];
    for (int h = 0; h < GROUP; ++h) storeReg(lanes[0] + h * REG, plain[h]), storeReg(lanes[1] + h * REG, weighted[h]);
    const double v0 = sumLanes(lanes[0]), v1 = sumLanes(lanes[1]);
    for (int d = 0; d < 3; ++d) f[d] += kg[d] * v0 + kg[4 + d] * v1;
#endif
}

}  // namespace

void FOURIER_FORCES() {
    requireSums();
    if (!runsReady()) {
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            double fx = 0.0, fy = 0.0, fz = 0.0;
            FOURIER_FORCE(i, fx, fy, fz);
            G.FORCE_X[static_cast<size_t>(i)] += fx;
            G.FORCE_Y[static_cast<size_t>(i)] += fy;
            G.FORCE_Z[static_cast<size_t>(i)] += fz;
        }
        return;
    }
    // The particles' powers as SIN_COS_SUM built them with the structure
    // factors, for the same positions.
    const WaveRuns& w = G.EWALD_RUNS;
    // The structure factors as SIN_COS_SUM left them, times the factors,
    // lane group by lane group: eight of the cosine sums, then eight of the
    // sine sums (zero in the pads).
    std::vector<double> sums(2 * w.factor.size(), 0.0);
    for (const WaveRuns::Run& run : w.runs)
        for (int t = 0; t < run.count; ++t) {
            const size_t p = static_cast<size_t>(run.padded + t), m = static_cast<size_t>(run.first + t);
            const size_t at = 2 * (p - p % LANES) + p % LANES;
            sums[at] = w.factor[p] * G.EWALD_COS_SUM[m];
            sums[at + LANES] = w.factor[p] * G.EWALD_SIN_SUM[m];
        }
    const Vec& g3 = w.basis[2];
    // Each run's first wave vector k0 and g3, four doubles each.
    std::vector<double> kg(8 * w.runs.size(), 0.0);
    for (size_t r = 0; r < w.runs.size(); ++r) {
        const Vec& k0 = G.EWALD_KVEC[static_cast<size_t>(w.runs[r].first)];
        for (size_t d = 0; d < 3; ++d) kg[8 * r + d] = k0[d], kg[8 * r + 4 + d] = g3[d];
    }
    const double scale = coulombFactor() * 4.0 * PI / G.EWALD_VOLUME;
    const int n = G.N_PARTICLES;
    const Blocks blocks{1, n, PHASE_BLOCK};
    FOR_BLOCKS(blocks.count(), [&](int b) {
        for (int i = blocks.begin(b); i <= blocks.end(b); ++i) {
            // Along a run the wave vectors are k0 + t g3, so the run adds
            // k0 times the sum of its terms and g3 times the sum of t times
            // them; each sum runs in lanes, the same on every machine.
            alignas(32) double f[4] = {0.0, 0.0, 0.0, 0.0};
            for (size_t r = 0; r < w.runs.size(); ++r) {
                const WaveRuns::Run& run = w.runs[r];
                double re, im;
                runPhase(w, run, i, re, im);
                const size_t third = runThird(w, run, i);
                const double* c3 = w.powerRe[2].data() + third;
                const double* s3 = w.powerIm[2].data() + third;
                const double* ab = sums.data() + 2 * static_cast<size_t>(run.padded);
                Reg plain[GROUP], weighted[GROUP];
                forcePasses(re, im, c3, s3, ab, padded(run.count), w.places.data(), plain, weighted);
                addRunForce(plain, weighted, kg.data() + 8 * r, f);
            }
            const double fi = scale * charge(i);
            G.FORCE_X[static_cast<size_t>(i)] += fi * f[0];
            G.FORCE_Y[static_cast<size_t>(i)] += fi * f[1];
            G.FORCE_Z[static_cast<size_t>(i)] += fi * f[2];
        }
    });
}

double FOURIER_ENERGY() {
    requireSums();
    double sum = 0.0;
    for (size_t m = 0; m < static_cast<size_t>(G.EWALD_NK); ++m) {
        const double cs = G.EWALD_COS_SUM[m], sn = G.EWALD_SIN_SUM[m];
        sum += G.EWALD_KFACTOR[m] * (cs * cs + sn * sn);
    }
    const ChargeSums q = chargeSums();
    return (2.0 * PI / G.EWALD_VOLUME * sum - G.EWALD_ALPHA / SQRT_PI_VALUE * q.squares) * coulombFactor() +
           background(q.total).energy;
}

double REAL_POT() {
    const PairModel model = PairModel::fromState(true);
    if (model.ewaldImages) return EWALD_REAL_IMAGE_ENERGY(model);
    const MinimumImage cell = MinimumImage::fromState();
    const int n = G.N_PARTICLES;
    const double rc2 = G.EWALD_RCUT * G.EWALD_RCUT;
    const double alpha = G.EWALD_ALPHA;
    double sum = 0.0;
    for (int i = 1; i < n; ++i) {
        const double qi = charge(i);
        for (int j = i + 1; j <= n; ++j) {
            double dx = POS_X(j) - POS_X(i), dy = POS_Y(j) - POS_Y(i), dz = POS_Z(j) - POS_Z(i);
            if (cell.any) cell.apply(dx, dy, dz);
            const double r2 = dx * dx + dy * dy + dz * dz;
            if (r2 > rc2) continue;
            if (r2 == 0.0) coincidentParticles(i, j);
            const double r = std::sqrt(r2);
            sum += qi * charge(j) * ERFC(alpha * r) / r;
        }
    }
    return sum * coulombFactor();
}

void FOURIER_STRESS() {
    requireSums();
    const double alpha2x4 = 4.0 * G.EWALD_ALPHA * G.EWALD_ALPHA;
    double s[6] = {0, 0, 0, 0, 0, 0};  // xx, yy, zz, xy, yz, zx
    for (size_t m = 0; m < static_cast<size_t>(G.EWALD_NK); ++m) {
        const Vec& k = G.EWALD_KVEC[m];
        const double k2 = dot(k, k);
        const double cs = G.EWALD_COS_SUM[m], sn = G.EWALD_SIN_SUM[m];
        const double e = G.EWALD_KFACTOR[m] * (cs * cs + sn * sn);
        const double w = 2.0 * (1.0 + k2 / alpha2x4);
        s[0] += e * (1.0 - w * k[0] * k[0] / k2);
        s[1] += e * (1.0 - w * k[1] * k[1] / k2);
        s[2] += e * (1.0 - w * k[2] * k[2] / k2);
        s[3] += e * (0.0 - w * k[0] * k[1] / k2);
        s[4] += e * (0.0 - w * k[1] * k[2] / k2);
        s[5] += e * (0.0 - w * k[2] * k[0] / k2);
    }
    const double f = 2.0 * PI * coulombFactor() / G.EWALD_VOLUME;
    const double third = background(chargeSums().total).virial / 3.0;
    for (int c = 0; c < 6; ++c) G.STRESS_SUM[static_cast<size_t>(c)][0] += s[c] * f + (c < 3 ? third : 0.0);
}

double ERFC(double x) {
    // Abramowitz and Stegun 7.1.26 (error below 1.5e-7); p, a1, a3 and a5
    // are the published values rounded to single precision.
    const double p = 0.32759109139442444;
    const double a1 = 0.2548295855522156, a2 = -0.284496736, a3 = 1.421413779258728, a4 = -1.453152027,
                 a5 = 1.0614054203033447;
    const double t = 1.0 / (1.0 + p * x);
    return t * (a1 + t * (a2 + t * (a3 + t * (a4 + t * a5)))) * std::exp(-x * x);
}

}  // namespace zuro::ZURO_KERNELS
