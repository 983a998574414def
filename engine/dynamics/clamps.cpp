#include "dynamics/clamps.h"

#include <cmath>
#include <cstdio>

#include "core/err_msg.h"
#include "core/globals.h"
#include "interactions/box_changes.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/neighbour_list.h"
#include "output/volume_temperature.h"

namespace zuro {

namespace {

// eV/A^3 in Mbar.

double mbarFactor() { return G.ENERGY_UNIT * EV_PER_A3_IN_MBAR / (G.LENGTH_UNIT * G.LENGTH_UNIT * G.LENGTH_UNIT); }

double length(const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void scaleVelocities(double lambda) {
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        G.VEL_X[k] *= lambda;
        G.VEL_Y[k] *= lambda;
        G.VEL_Z[k] *= lambda;
    }
}

}  // namespace

std::array<double, 9> PRESSURE_TENSOR(double volume) {
    std::array<double, 9> P{};
    if (!(volume > 0.0)) return P;
    const double c = mbarFactor() / volume;
    const auto& S = G.STRESS_SUM;
    // The sums hold the stress times the volume: the pressure is minus it.
    P[0] = -c * S[0][0];
    P[4] = -c * S[1][0];
    P[8] = -c * S[2][0];
    P[1] = P[3] = -c * S[3][0];
    P[5] = P[7] = -c * S[4][0];
    P[2] = P[6] = -c * S[5][0];
    const auto [xx, yy, zz, xy, yz, zx] = KINETIC_TENSOR([](auto visit) {
        for (int i = 1; i <= G.N_PARTICLES; ++i) visit(i);
    });
    P[0] += c * xx;
    P[4] += c * yy;
    P[8] += c * zz;
    P[1] += c * xy;
    P[3] += c * xy;
    P[5] += c * yz;
    P[7] += c * yz;
    P[2] += c * zx;
    P[6] += c * zx;
    return P;
}

void REQUIRE_TEMP_CLAMP_TAU() {
    if (!(G.TEMP_CLAMP_TAU > 0.0)) ERR_MSG("ERROR in CLAMP_TEMP: relaxation time must be positive (clamp temp T tau)");
}

void REFUSE_SHORT_RELAXATION_TIME() {
    REQUIRE_TEMP_CLAMP_TAU();
    if (!(G.TEMP_CLAMP_TAU < G.TIME_STEP)) return;
    char text[320];
    std::snprintf(text, sizeof text,
                  "ERROR in CLAMP_TEMP: the relaxation time %g of clamp temp T tau is shorter than the time step %g "
                  "(dtime): a thermostat that closes more than the whole gap to T in one step overshoots it; give "
                  "tau of at least one time step (some 100 steps hold T smoothly)",
                  G.TEMP_CLAMP_TAU, G.TIME_STEP);
    ERR_MSG(text);
}

void CLAMP_TEMP() {
    if (!G.TEMP_CLAMP_ON) return;
    REFUSE_SHORT_RELAXATION_TIME();
    const double T = TEMP_VOL_TYP(0, 0);
    // Particles at rest have no temperature to scale.
    if (!(T > 0.0)) return;
    const double lambda2 = 1.0 + (G.TIME_STEP / G.TEMP_CLAMP_TAU) * (G.TEMP_CLAMP_T / T - 1.0);
    if (lambda2 < 0.0) return;
    scaleVelocities(std::sqrt(lambda2));
}

void CLAMP_PRESS() {
    if (!G.CLAMP_MODE) return;
    if (!G.FULLY_PERIODIC) ERR_MSG("ERROR in CLAMP_PRESS: PBC must be in all directions");
    // Only "clamp pressb" gives a relaxation time; without one the coupling
    // would divide by zero.
    if (!(G.PRESS_CLAMP_TAU > 0.0) || G.PRESS_CLAMP_BULK == 0.0) {
        ERR_MSG("ERROR in CLAMP_PRESS: the pressure clamp needs a bulk modulus and a relaxation time "
                "(clamp pressb B tau)");
    }
    const auto& a = G.CELL_A;
    const auto& b = G.CELL_B;
    const auto& cv = G.CELL_C;
    const double det = a[0] * (b[1] * cv[2] - b[2] * cv[1]) + a[1] * (b[2] * cv[0] - b[0] * cv[2]) +
                       a[2] * (b[0] * cv[1] - b[1] * cv[0]);
    const double V = det * G.BOX_LX * G.BOX_LY * G.BOX_LZ;
    // The clamp holds the pressure of the system, its kinetic part included;
    // "tstress" only chooses what the stress files report.
    const std::array<double, 9> P = PRESSURE_TENSOR(V);

    const double k = G.TIME_STEP / (G.PRESS_CLAMP_BULK * G.PRESS_CLAMP_TAU);
    std::array<double, 9> mu{};
    if (G.PRESS_CLAMP_ISOTROPIC) {
        // The mean pressure towards the mean target: the box keeps its shape
        // and scales alike along every direction.
        const auto& p0 = G.TARGET_PRESS;
        const double scale = 1.0 - ((p0[0] + p0[1] + p0[2]) / 3.0 - (P[0] + P[4] + P[8]) / 3.0) * k;
        mu[0] = mu[4] = mu[8] = scale;
    } else {
        // Each component towards its own target (0 off the diagonal): the
        // edges change apart and the cell shears.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                const size_t e = static_cast<size_t>(3 * r + c);
                mu[e] = r == c ? 1.0 - (G.TARGET_PRESS[static_cast<size_t>(r)] - P[e]) * k : P[e] * k;
            }
        }
    }

    // Cell: the scaled vectors a' = LX a, b' = LY b, c' = LZ c mixed by mu;
    // from now on the vectors carry the lengths and the box lengths are 1.
    std::array<double, 3> scaled[3];
    const double L[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const std::array<double, 3>* cell[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    for (size_t j = 0; j < 3; ++j) {
        for (size_t x = 0; x < 3; ++x) scaled[j][x] = L[j] * (*cell[j])[x];
    }
    std::array<double, 3>* target[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    for (size_t r = 0; r < 3; ++r) {
        for (size_t x = 0; x < 3; ++x) {
            (*target[r])[x] = mu[3 * r] * scaled[0][x] + mu[3 * r + 1] * scaled[1][x] + mu[3 * r + 2] * scaled[2][x];
        }
    }
    for (size_t j = 0; j < 3; ++j) {
        for (size_t x = 0; x < 3; ++x) G.BOX_MATRIX[3 * j + x] = (*cell[j])[x];
    }

    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const double x = POS_X(i), y = POS_Y(i), z = POS_Z(i);
        const double nx = mu[0] * x + mu[1] * y + mu[2] * z;
        const double ny = mu[3] * x + mu[4] * y + mu[5] * z;
        const double nz = mu[6] * x + mu[7] * y + mu[8] * z;
        LIST_DISPLACE(i, nx - x, ny - y, nz - z);
        POS_X(i) = nx;
        POS_Y(i) = ny;
        POS_Z(i) = nz;
    }

    G.BOX_LX = G.BOX_LY = G.BOX_LZ = 1.0;
    CELL_INVERSE();
    G.CELL_LEN_A = length(G.CELL_A);
    G.CELL_LEN_B = length(G.CELL_B);
    G.CELL_LEN_C = length(G.CELL_C);
    // The strain reference stays the box of the run's start (set by the run
    // set-up): taking it after this step would lose the step's own strain.
    G.BOX_EDGE_NOW = {G.CELL_LEN_A, G.CELL_LEN_B, G.CELL_LEN_C};
    CHECKBOXSIZE();
}

namespace {

// The axes the deformation clamp moves, and the factor of each: an axis
// whose target pressure is 0 keeps its length. The isotropic option scales
// the other axes together, by their mean: a shock along c alone (targets
// 0, 0, Pz) holds Pzz at Pz whatever the option says.
struct AxisScales {
    bool apply[3];
    double scale[3] = {1.0, 1.0, 1.0};
};

AxisScales deformationScales(const double* diag) {
    const double B = G.PRESS_CLAMP_BULK;
    AxisScales axes;
    bool* apply = axes.apply;
    double* scale = axes.scale;
    int moving = 0;
    for (int a = 0; a < 3; ++a) {
        apply[a] = G.TARGET_PRESS[static_cast<size_t>(a)] != 0.0;
        if (apply[a]) ++moving;
    }
    const auto meanOfMoving = [&](const double* v) {
        double sum = 0.0;
        for (int a = 0; a < 3; ++a)
            if (apply[a]) sum += v[a];
        return moving > 0 ? sum / moving : 0.0;
    };

    if (!G.PRESS_CLAMP_B) {
        if (B == 0.0 || G.PRESS_CLAMP_N == 0) {
            ERR_MSG("ERROR in CLAMP_PRESS2: the pressure clamp needs a bulk modulus and a relaxation in steps "
                    "(clamp press B n)");
        }
        double e[3];
        for (int a = 0; a < 3; ++a) {
            e[a] = (diag[a] - G.TARGET_PRESS[static_cast<size_t>(a)]) / (3.0 * B * G.PRESS_CLAMP_N);
        }
        if (G.PRESS_CLAMP_ISOTROPIC) {
            const double mean = meanOfMoving(e);
            e[0] = e[1] = e[2] = mean;
        }
        for (int a = 0; a < 3; ++a) scale[a] = 1.0 + e[a];
        return axes;
    }
    if (B == 0.0 || !(G.PRESS_CLAMP_TAU > 0.0)) {
        ERR_MSG("ERROR in CLAMP_PRESS2: the pressure clamp needs a bulk modulus and a relaxation time "
                "(clamp pressb B tau)");
    }
    const double mean = meanOfMoving(diag);
    for (int a = 0; a < 3; ++a) {
        if (!apply[a]) continue;
        const double Pa = G.PRESS_CLAMP_ISOTROPIC ? mean : diag[a];
        const double base = 1.0 - (G.TARGET_PRESS[static_cast<size_t>(a)] - Pa) * G.TIME_STEP / (B * G.PRESS_CLAMP_TAU);
        // A step so large that the base turns negative has no real cube
        // root: that axis keeps its size this step.
        if (base < 0.0) {
            apply[a] = false;
            continue;
        }
        scale[a] = std::cbrt(base);
    }
    return axes;
}

// Particles, box length and edge of every moving axis scaled by its factor.
void stretchAxes(const AxisScales& axes) {
    double* boxLength[3] = {&G.BOX_LX, &G.BOX_LY, &G.BOX_LZ};
    for (int a = 0; a < 3; ++a) {
        if (!axes.apply[a]) continue;
        const double s = axes.scale[a];
        for (int i = 1; i <= G.N_PARTICLES; ++i) {
            double& coordinate = G.POSITIONS[3 * static_cast<size_t>(i) + static_cast<size_t>(a)];
            const double moved = coordinate * s - coordinate;
            LIST_DISPLACE(i, a == 0 ? moved : 0.0, a == 1 ? moved : 0.0, a == 2 ? moved : 0.0);
            coordinate *= s;
        }
        *boxLength[a] *= s;
        G.BOX_EDGE[static_cast<size_t>(a)] *= s;
    }
}

// Temperature (K) of the Hugoniot energy balance of a shock with the target
// pressure along c.
double hugoniotTemperature() {
    double U = EPOT();
    if (!G.FULLY_PERIODIC) U += EWALL();
    U *= G.ENERGY_UNIT;
    const double L3 = G.LENGTH_UNIT * G.LENGTH_UNIT * G.LENGTH_UNIT;
    const double Vnow = BOX_VOLUME() * L3;
    const double W = G.N_PARTICLES > 0
                         ? (G.VOLUME0 - Vnow) * (G.TARGET_PRESS[2] / EV_PER_A3_IN_MBAR) * 0.5 / G.N_PARTICLES
                         : 0.0;
    return (2.0 / 3.0) * (G.E_TOTAL0 - U + W) / G.BOLTZMANN_EV;
}

}  // namespace

void CLAMP_PRESS_DEFORMATION() {
    if (!G.CLAMP_MODE) return;
    const double V = BOX_VOLUME();
    // The full pressure, kinetic part included, as in CLAMP_PRESS.
    const std::array<double, 9> P = PRESSURE_TENSOR(V);
    const double diag[3] = {P[0], P[4], P[8]};
    stretchAxes(deformationScales(diag));

    const double TH = hugoniotTemperature();
    if (TH >= 0.0) G.THERMAL_SPEED = std::sqrt(G.BOLTZMANN_EV * TH / G.ENERGY_UNIT);
    const double T = TEMP_VOL_TYP(0, 0);
    // Particles at rest cannot be brought to the Hugoniot temperature by scaling.
    if (T > 0.0) {
        const double lambda2 = TH / T;
        if (lambda2 < 0.0) return;
        scaleVelocities(std::sqrt(lambda2));
    }
    if (G.FULLY_PERIODIC) CHECKBOXSIZE();
}

void CLAMP_PRESS_OF_STEP() {
    if (G.PRESS_DEFORMATION) {
        CLAMP_PRESS_DEFORMATION();
    } else {
        CLAMP_PRESS();
    }
}

void CHANGE_BOX_SIZE() {
    SCALE_BOX(G.CHANGE_SIZE_FACTOR, false);
    // The run goes on in the new box: nothing else checks it before the
    // next force evaluation.
    if (G.FULLY_PERIODIC) CHECKBOXSIZE();
}

}  // namespace zuro
