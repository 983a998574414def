// Reference Tersoff kernel. With the parameters of the chosen set (Å, eV),
// every particle i and each neighbour j within the cut-off band give
//   E = 1/2 sum_i sum_j fc(r_ij) [ A exp(-lambda1 r_ij) - b_ij B exp(-lambda2 r_ij) ],
//   b_ij = (1 + (beta zeta_ij)^n)^(-1/2n),
//   zeta_ij = sum_{k != i, j} fc(r_ik) g(theta_ijk) exp((lambda3 (r_ij - r_ik))^3),
//   g(theta) = 1 + c^2/d^2 - c^2 / (d^2 + (h - cos theta)^2),
// fc falling from 1 to 0 across R -+ D as 1/2 - 1/2 sin(pi/2 (r - R) / D).
// Each centre's energy is differentiated by the separations d_ij = r_i - r_j
// of its neighbours: j takes +dE/dd_ij as its force, i the reaction.

#include <cmath>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "interactions/full_list.h"
#include "interactions/many_body.h"
#include "interactions/pair_kinds.h"
#include "interactions/reference/reference_kernels.h"

namespace zuro::reference {

namespace {

constexpr double HALF_PI = 1.570796326794895;
constexpr int MAX_BOND_NEIGHBOURS = 32;  // the 32nd is refused

struct Neighbour {
    int j;
    double d[3];  // r_i - r_j, Å
    double r, fc, dfc;
};

}  // namespace

Evaluation TERSOFF() {
    REQUIRE_FORCE_UNITS();
    const TersoffParameters& P = TERSOFF_PARAMETERS();
    const int n = G.N_PARTICLES;
    const double L = G.LENGTH_UNIT;
    Evaluation out;
    FixedSums force(3 * (static_cast<size_t>(n) + 1), FixedGrid::FOR_FORCES(L / G.ENERGY_UNIT));
    const ScaledFrame frame(L);  // positions and cell in Å
    const double c2 = P.c * P.c, d2 = P.d * P.d;
    double energy = 0.0;  // eV
    std::vector<Neighbour> nb;
    for (int i = 1; i <= n; ++i) {
        // The neighbours of i inside the cut-off band, in increasing order.
        nb.clear();
        for (int j = 1; j <= n; ++j) {
            if (j == i) continue;
            Neighbour b{j, {}, 0.0, 0.0, 0.0};
            frame.separation(i, j, b.d[0], b.d[1], b.d[2]);
            b.r = std::sqrt(b.d[0] * b.d[0] + b.d[1] * b.d[1] + b.d[2] * b.d[2]);
            if (b.r >= P.R + P.D) continue;
            if (b.r > P.R - P.D) {
                b.fc = 0.5 - 0.5 * std::sin(HALF_PI * (b.r - P.R) / P.D);
                b.dfc = -0.5 * std::cos(HALF_PI * (b.r - P.R) / P.D) * HALF_PI / P.D;
            } else {
                b.fc = 1.0;
            }
            nb.push_back(b);
            if (nb.size() >= MAX_BOND_NEIGHBOURS) ERR_MSG("(NumBondNeighbors >= MaxBondNeighbor) ");
        }
        const size_t count = nb.size();
        // grad[m] = dE_i / dd_im of half the bond energies of centre i.
        std::vector<double> grad(3 * count, 0.0);
        for (size_t j = 0; j < count; ++j) {
            const Neighbour& a = nb[j];
            // zeta and its gradient by the separations of j and each k.
            double zeta = 0.0;
            std::vector<double> dzeta(3 * count, 0.0);
            for (size_t k = 0; k < count; ++k) {
                if (k == j) continue;
                const Neighbour& b = nb[k];
                const double rr = a.r * b.r;
                const double cosTheta = (a.d[0] * b.d[0] + a.d[1] * b.d[1] + a.d[2] * b.d[2]) / rr;
                const double hc = P.h - cosTheta;
                const double g = 1.0 + c2 / d2 - c2 / (d2 + hc * hc);
                const double dg = -2.0 * c2 * hc / ((d2 + hc * hc) * (d2 + hc * hc));  // dg / dcos
                const double x = P.lambda3 * (a.r - b.r);
                const double e = std::exp(x * x * x);
                const double de = 3.0 * x * x * P.lambda3 * e;  // de / dr_ij = -de / dr_ik
                zeta += b.fc * g * e;
                for (int c = 0; c < 3; ++c) {
                    const double cosByJ = b.d[c] / rr - cosTheta * a.d[c] / (a.r * a.r);
                    const double cosByK = a.d[c] / rr - cosTheta * b.d[c] / (b.r * b.r);
                    dzeta[3 * j + c] += b.fc * (dg * cosByJ * e + g * de * a.d[c] / a.r);
                    dzeta[3 * k + c] += b.dfc * g * e * b.d[c] / b.r + b.fc * (dg * cosByK * e - g * de * b.d[c] / b.r);
                }
            }
            // With s = (beta zeta)^n: db/dzeta = -b s / (2 zeta (1 + s)).
            const double s = std::pow(P.beta * zeta, P.n);
            const double bond = std::pow(1.0 + s, -1.0 / (2.0 * P.n));
            const double repulsive = P.A * std::exp(-P.lambda1 * a.r), attractive = P.B * std::exp(-P.lambda2 * a.r);
            energy += 0.5 * a.fc * (repulsive - bond * attractive);
            const double radial = 0.5 * (a.dfc * (repulsive - bond * attractive) +
                                         a.fc * (-P.lambda1 * repulsive + bond * P.lambda2 * attractive));
            for (int c = 0; c < 3; ++c) grad[3 * j + c] += radial * a.d[c] / a.r;
            if (!(zeta > 0.0)) continue;
            const double byZeta = -0.5 * a.fc * attractive * (-bond * s / (2.0 * zeta * (1.0 + s)));
            for (size_t m = 0; m < 3 * count; ++m) grad[m] += byZeta * dzeta[m];
        }
        const double toForce = L / G.ENERGY_UNIT;
        for (size_t m = 0; m < count; ++m) {
            const int j = nb[m].j;
            const double* gm = &grad[3 * m];
            for (size_t c = 0; c < 3; ++c) {
                force.add(3 * static_cast<size_t>(j) + c, toForce * gm[c]);
                force.subtract(3 * static_cast<size_t>(i) + c, toForce * gm[c]);
            }
            // dE/de_ab = sum d_a dE/dd_b over the bonds.
            const double* d = nb[m].d;
            const double w[6] = {d[0] * gm[0], d[1] * gm[1], d[2] * gm[2], d[0] * gm[1], d[1] * gm[2], d[2] * gm[0]};
            for (int c = 0; c < 6; ++c) out.stress[static_cast<size_t>(c)] += w[c] / G.ENERGY_UNIT;
        }
    }
    out.energy = energy / G.ENERGY_UNIT;
    out.force = force.all();
    return out;
}

}  // namespace zuro::reference
