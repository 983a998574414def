// Reference Stillinger-Weber/Watanabe kernel, in reduced units (lengths in
// sigma, energies in epsilon). Each particle i in turn is a centre with its
// bonds: every other particle j closer than 1.9 sigma. The centre has
//  - an angle term for each pair of its bonds (n, m) whose type triple has
//    one in "watanabe.dat":
//      h = lambda exp(gamma1 / (r_n - a1)) exp(gamma2 / (r_m - a2)) (cos theta - cos0)^2
//    while r_n < a1 and r_m < a2;
//  - a pair term with each bond, counted once per pair: silicon-silicon
//    and oxygen-oxygen from the lower-numbered particle,
//      v(r) = A (B r^-p - r^-q) exp(1 / (r - a)) for r < a,
//    silicon-oxygen from the oxygen, scaled by the factor g(z) of the
//    oxygen's silicon coordination z = sum fc(r) over its silicon bonds, and
//    helium with silicon or oxygen through a screened Coulomb term from the
//    lower-numbered particle (helium pairs do not interact);
//  - for an oxygen, the pull of g(z) on its silicon bonds,
//      d(g v)/dx_k = g'(z) (sum v) dfc(r_k)/dr dr_k/dx_k.
// A term pushes each bond neighbour it involves with minus the energy's
// gradient by that neighbour's position; the centre takes the reactions.

#include <array>
#include <cmath>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "interactions/full_list.h"
#include "interactions/many_body.h"
#include "interactions/pair_kinds.h"
#include "interactions/reference/reference_kernels.h"
#include "interactions/stillinger_weber_parameters.h"

namespace zuro::reference {

namespace {

using namespace sw;

// The angle term of a centre of type c with a first bond to a neighbour of
// type n and a second to one of type m.
struct AngleTerm {
    bool exists = false;
    double lambda = 0.0, gamma1 = 0.0, gamma2 = 0.0, a1 = 0.0, a2 = 0.0, cos0 = 0.0;
};

AngleTerm angleTerm(const std::array<double, 34>& W, int c, int n, int m) {
    if (c == SI && n == SI && m == SI) return {true, W[16], W[17], W[17], W[18], W[18], W[19]};
    if (c == SI && n == SI && m == OX) return {true, W[20], W[21], W[22], W[23], W[24], W[25]};
    if (c == SI && n == OX && m == SI) return {true, W[20], W[22], W[21], W[24], W[23], W[25]};
    if (c == OX && n == SI && m == SI) return {true, W[26], W[27], W[27], W[28], W[28], W[29]};
    if (c == SI && n == OX && m == OX) return {true, W[30], W[31], W[31], W[32], W[32], W[33]};
    return {};
}

struct Bond {
    int j;
    double d[3];  // r_i - r_j, sigma
    double r;
};

// v and dv/dr of a silicon or oxygen pair term at r < a.
void pairValue(const SwPair& P, double r, double& v, double& dv) {
    const double x = r - P.a;
    const double ex = std::exp(1.0 / x);
    const double rp = inversePower(r, P.p), rq = inversePower(r, P.q);
    v = P.A * (P.B * rp - rq) * ex;
    dv = P.A * (P.q * rq - P.p * P.B * rp) / r * ex - v / (x * x);
}

}  // namespace

Evaluation STILLINGER_WEBER() {
    REQUIRE_FORCE_UNITS();
    const std::array<double, 34> W = READ_WATANABE();
    const int n = G.N_PARTICLES;
    const ScaledFrame frame(G.LENGTH_UNIT / SIGMA);  // positions and cell in sigma
    const auto type = [](int i) { return static_cast<int>(G.PARTICLE_TYPE[static_cast<size_t>(i)]); };
    FixedSums f(3 * (static_cast<size_t>(n) + 1), FixedGrid::FOR_FORCES(SIGMA / EPSILON));  // reduced units
    WholeSums energy(1);  // of the centres' energies, each summed over its terms in turn
    WholeSums w(6);  // xx, yy, zz, yx, zy, xz of separation and push
    // The push fn of bond b's neighbour; the centre i takes the reaction.
    const auto push = [&](int i, const Bond& b, const double* fn) {
        for (size_t c = 0; c < 3; ++c) {
            f.subtract(3 * static_cast<size_t>(i) + c, fn[c]);
            f.add(3 * static_cast<size_t>(b.j) + c, fn[c]);
        }
        const double v[6] = {b.d[0] * fn[0], b.d[1] * fn[1], b.d[2] * fn[2],
                             b.d[1] * fn[0], b.d[2] * fn[1], b.d[0] * fn[2]};
        for (size_t c = 0; c < 6; ++c) w.add(c, v[c]);
    };
    std::vector<Bond> bonds;
    for (int i = 1; i <= n; ++i) {
        const int ti = type(i);
        bonds.clear();
        for (int j = 1; j <= n; ++j) {
            if (j == i) continue;
            Bond b{j, {}, 0.0};
            frame.separation(i, j, b.d[0], b.d[1], b.d[2]);
            const double r2 = b.d[0] * b.d[0] + b.d[1] * b.d[1] + b.d[2] * b.d[2];
            if (!(r2 <= BOND_R2)) continue;
            b.r = std::sqrt(r2);
            bonds.push_back(b);
        }
        // An oxygen's coordination factor g(z) and g'(z).
        double g = 1.0, dg = 0.0;
        if (ti == OX) {
            double z = 0.0;
            for (const Bond& b : bonds) {
                double fc, dfc;
                if (type(b.j) != SI) continue;
                WATANABE_COORDINATION(b.r, fc, dfc);
                z += fc;
            }
            g = WATANABE_G(z, dg);
        }
        double siliconSum = 0.0;  // sum of v over the oxygen's silicon-oxygen pair terms
        double centre = 0.0;      // the centre's energy
        for (size_t a = 0; a < bonds.size(); ++a) {
            const Bond& bn = bonds[a];
            const int tn = type(bn.j);
            // The angle terms of this bond with the bonds before it.
            for (size_t k = 0; k < a; ++k) {
                const Bond& bm = bonds[k];
                const AngleTerm T = angleTerm(W, ti, tn, type(bm.j));
                if (!T.exists || !(bn.r < T.a1 && bm.r < T.a2)) continue;
                const double x1 = bn.r - T.a1, x2 = bm.r - T.a2;
                const double e12 = T.lambda * std::exp(T.gamma1 / x1) * std::exp(T.gamma2 / x2);
                const double rr = bn.r * bm.r;
                const double cosTheta = (bn.d[0] * bm.d[0] + bn.d[1] * bm.d[1] + bn.d[2] * bm.d[2]) / rr;
                const double dc = cosTheta - T.cos0;
                const double h = e12 * dc * dc;
                centre += h;
                const double dhdr1 = -h * T.gamma1 / (x1 * x1), dhdr2 = -h * T.gamma2 / (x2 * x2);
                const double dhdc = 2.0 * e12 * dc;
                double fn[3], fm[3];
                for (int c = 0; c < 3; ++c) {
                    fn[c] = dhdr1 * bn.d[c] / bn.r + dhdc * (bm.d[c] / rr - cosTheta * bn.d[c] / (bn.r * bn.r));
                    fm[c] = dhdr2 * bm.d[c] / bm.r + dhdc * (bn.d[c] / rr - cosTheta * bm.d[c] / (bm.r * bm.r));
                }
                push(i, bn, fn);
                push(i, bm, fm);
            }
            // The pair term: u and D = (1/r) du/dr.
            const bool lower = i < bn.j;
            double u = 0.0, D = 0.0;
            if (ti == HE || tn == HE) {
                const int other = ti == HE ? tn : ti;
                if (other != HE && other != SI && other != OX) ERR_MSG(" not ((SiType) or (O_type) or (HeType)) ");
                if (!lower || other == HE) continue;
                double uEv, dA;
                moliere(other == SI ? HE_SI : HE_O, bn.r * SIGMA, uEv, dA);
                u = uEv / EPSILON;
                D = dA * SIGMA * SIGMA / EPSILON;
            } else if ((ti == SI || ti == OX) && (tn == SI || tn == OX)) {
                if (ti == SI && tn == OX) continue;  // from the oxygen's side
                const bool siliconOxygen = ti != tn;
                if (!siliconOxygen && !lower) continue;
                const SwPair& P = siliconOxygen ? SI_O : ti == SI ? SI_SI : O_O;
                if (!(bn.r < P.a)) continue;
                double v, dv;
                pairValue(P, bn.r, v, dv);
                u = siliconOxygen ? g * v : v;
                D = (siliconOxygen ? g * dv : dv) / bn.r;
                if (siliconOxygen) siliconSum += v;
            } else {
                ERR_MSG(" not ((SiType) or (O_type) or (HeType)) ");
            }
            const double fn[3] = {D * bn.d[0], D * bn.d[1], D * bn.d[2]};
            push(i, bn, fn);
            centre += u;
        }
        energy.add(0, centre);
        if (ti != OX || siliconSum == 0.0 || dg == 0.0) continue;
        for (const Bond& b : bonds) {
            double fc, dfc;
            if (type(b.j) != SI) continue;
            WATANABE_COORDINATION(b.r, fc, dfc);
            if (dfc == 0.0) continue;
            const double C = dg * siliconSum * dfc / b.r;
            const double fk[3] = {C * b.d[0], C * b.d[1], C * b.d[2]};
            push(i, b, fk);
        }
    }
    // Back from reduced units.
    const double e = EPSILON / G.ENERGY_UNIT, s = G.LENGTH_UNIT / SIGMA;
    Evaluation out;
    out.energy = energy.value(0) * e;
    out.force = f.all();
    for (double& x : out.force) x *= s * e;
    for (size_t c = 0; c < 6; ++c) out.stress[c] = w.value(c) * e;
    return out;
}

}  // namespace zuro::reference
