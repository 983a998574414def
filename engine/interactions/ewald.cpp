// Ewald summation of the Coulomb interaction of a fully periodic system: the
// wave vectors, the structure factors, the reciprocal forces, energies and
// stresses, the real-space energy and the complementary error function. The
// real-space pair forces are applied by the all-pairs force loop.

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "command/err_msg.h"
#include "command/globals.h"
#include "command/layout.h"
#include "interactions/box_geometry.h"
#include "interactions/force_routines.h"
#include "interactions/pair_model.h"

namespace zuro {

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

// A cell with a net charge Q is neutralised by a uniform background, which
// adds -pi Q^2 / (2 V alpha^2) (times the Coulomb factor). Without it the
// energy and the pressure of a charged cell depend on alpha.
double backgroundEnergy(double totalCharge) {
    const double alpha = G.EWALD_ALPHA;
    return -PI * totalCharge * totalCharge / (2.0 * G.EWALD_VOLUME * alpha * alpha) * coulombFactor();
}

// The structure factors must have the length of the wave-vector set.
void requireSums() {
    if (G.EWALD_COS_SUM.size() != static_cast<size_t>(G.EWALD_NK) ||
        G.EWALD_SIN_SUM.size() != static_cast<size_t>(G.EWALD_NK))
        ERR_MSG("Ewald sum: the wave vectors are not set up");
}

}  // namespace

void EWALD_SETUP() {
    if (G.EWALD_RCUT < 1e-15) ERR_MSG("Rcut for ewald sum =0");
    if (G.EWALD_ALPHA < 1e-15) G.EWALD_ALPHA = EWALD_FACTOR / G.EWALD_RCUT;
    // The real-space sum takes each pair in its minimum image only, which
    // holds every partner within rc only if rc fits twice across the box.
    double width = -1.0;
    for (int k = 0; k < 3; ++k) {
        const double w = CELL_WIDTH(k);
        if (width < 0.0 || w < width) width = w;
    }
    if (G.EWALD_RCUT > 0.5 * width)
        ERR_MSG("Ewald sum: rc must not exceed half the smallest width of the periodic box");
    // While the pressure clamp changes the box, the limits follow it.
    if (G.CLAMP_MODE && !G.FRESH_START) G.EWALD_KMAX = {0, 0, 0};

    const Vec& a = G.CELL_A;
    const Vec& b = G.CELL_B;
    const Vec& c = G.CELL_C;
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const double edge[3] = {std::sqrt(dot(a, a)) * box[0], std::sqrt(dot(b, b)) * box[1], std::sqrt(dot(c, c)) * box[2]};
    // The limits in use are one above the given (or derived) ones; the given
    // ones stay as they were, so every set-up of a script uses the same set.
    // Limits that span more wave vectors than the tables can hold are
    // refused before they are counted one by one.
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
    const int kx = G.EWALD_KUSED[0], ky = G.EWALD_KUSED[1], kz = G.EWALD_KUSED[2];

    const Vec bc = cross(b, c), ca = cross(c, a), ab = cross(a, b);
    const double volume = dot(a, bc) * box[0] * box[1] * box[2];
    G.EWALD_VOLUME = volume;
    Vec g1, g2, g3;
    for (int d = 0; d < 3; ++d) {
        g1[static_cast<size_t>(d)] = 2.0 * PI * box[1] * box[2] * bc[static_cast<size_t>(d)] / volume;
        g2[static_cast<size_t>(d)] = 2.0 * PI * box[0] * box[2] * ca[static_cast<size_t>(d)] / volume;
        g3[static_cast<size_t>(d)] = 2.0 * PI * box[0] * box[1] * ab[static_cast<size_t>(d)] / volume;
    }
    auto waveVector = [&](int nx, int ny, int nz) {
        return Vec{nx * g1[0] + ny * g2[0] + nz * g3[0], nx * g1[1] + ny * g2[1] + nz * g3[1],
                   nx * g1[2] + ny * g2[2] + nz * g3[2]};
    };

    long long count = 0;
    for (int nx = 0; nx <= kx; ++nx)
        for (int ny = -ky; ny <= ky; ++ny)
            for (int nz = -kz; nz <= kz; ++nz) {
                const Vec k = waveVector(nx, ny, nz);
                if (dot(k, k) != 0.0) ++count;
            }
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

    const double alpha = G.EWALD_ALPHA;
    size_t m = 0;
    for (int nx = 0; nx <= kx; ++nx)
        for (int ny = -ky; ny <= ky; ++ny)
            for (int nz = -kz; nz <= kz; ++nz) {
                const Vec k = waveVector(nx, ny, nz);
                const double k2 = dot(k, k);
                if (k2 == 0.0) continue;
                // The half space nx > 0 stands for k and -k.
                const double weight = nx == 0 ? 1.0 : 2.0;
                G.EWALD_KVEC[m] = k;
                G.EWALD_KFACTOR[m] = weight * std::exp(-k2 / (4.0 * alpha * alpha)) / k2;
                ++m;
            }
    if (G.FRESH_START) {
        CONSOLE_LINE(FreeLine().text("Using Ewald sum. Number of wave vectors:").i32(G.EWALD_NK));
        const ChargeSums q = chargeSums();
        if (std::fabs(q.total) > 1e-6 * q.magnitudes)
            CONSOLE_LINE(FreeLine()
                             .text("The cell carries a net charge of")
                             .f32(q.total)
                             .text(" e; a uniform background neutralises it"));
    }
}

void SIN_COS_SUM() {
    requireSums();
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

void FURIER_FORCE(int i, double& fx, double& fy, double& fz) {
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

double FURIER_POT() {
    requireSums();
    double sum = 0.0;
    for (size_t m = 0; m < static_cast<size_t>(G.EWALD_NK); ++m) {
        const double cs = G.EWALD_COS_SUM[m], sn = G.EWALD_SIN_SUM[m];
        sum += G.EWALD_KFACTOR[m] * (cs * cs + sn * sn);
    }
    const ChargeSums q = chargeSums();
    return (2.0 * PI / G.EWALD_VOLUME * sum - G.EWALD_ALPHA / SQRT_PI_VALUE * q.squares) * coulombFactor() +
           backgroundEnergy(q.total);
}

double REAL_POT() {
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

void FUR_STRESS() {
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
    // The background energy goes as 1/V: its virial is itself on the diagonal.
    const double background = backgroundEnergy(chargeSums().total);
    for (int c = 0; c < 6; ++c) G.STRESS_SUM[static_cast<size_t>(c)][0] += s[c] * f + (c < 3 ? background : 0.0);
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

}  // namespace zuro
