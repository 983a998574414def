// Potential kind 2: Stillinger-Weber silicon extended to silicon-oxygen
// systems (pair terms with an oxygen coordination factor, three-body angle
// terms from "watanabe.dat") and helium through a screened Coulomb pair term.
// The routine works in reduced units: lengths in sigma, energies in epsilon.

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <vector>

#include "command/err_msg.h"
#include "command/globals.h"
#include "command/layout.h"
#include "command/particles.h"
#include "command/script.h"
#include "command/strings.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/forces.h"
#include "interactions/full_list.h"
#include "interactions/many_body.h"
#include "interactions/pair_kinds.h"

namespace zuro {

namespace {

constexpr double SIGMA = 2.0951;                  // Å
constexpr double EPSILON = 2.1682048957027753;    // eV
constexpr double BOND_CUTOFF = 1.9;               // sigma
constexpr double BOND_R2 = 3.61;
constexpr int MAX_BOND_NEIGHBOURS = 32;           // the 32nd is refused

constexpr int SI = 1, OX = 2, HE = 3;

// v(r) = A (B r^-p - r^-q) exp(1 / (r - a)) for r < a.
struct SwPair {
    double A, B, p, q, a;
};
constexpr SwPair SI_SI{7.049556227, 0.6022245584, 4.0, 0.0, 1.8};
constexpr SwPair SI_O{115.364065913, 0.9094442793, 2.58759, 2.3937, 1.4};
constexpr SwPair O_O{-12.292427744, 0.0, 0.0, 2.24432, 1.25};

// v and dv/dr at r < a.
inline void pairValue(const SwPair& P, double r, double& v, double& dv) {
    const double x = r - P.a;
    const double ex = std::exp(1.0 / x);
    const double rp = std::pow(r, -P.p), rq = std::pow(r, -P.q);
    v = P.A * (P.B * rp - rq) * ex;
    dv = P.A * (P.q * rq - P.p * P.B * rp) / r * ex - v / (x * x);
}

// Molière screened Coulomb of a helium pair, in Å and eV.
struct Moliere {
    double K, b;
};
constexpr Moliere HE_SI{3627.288013458252, 0.09399999678134918};
constexpr Moliere HE_O{2072.7360076904297, 0.10199999809265137};

// U (eV) and (dU/dr)/r (eV/Å^2) at r Å.
inline void moliere(const Moliere& M, double r, double& u, double& dOverR) {
    const double e1 = std::exp(-0.3 * r / M.b), e2 = std::exp(-1.2 * r / M.b), e3 = std::exp(-6.0 * r / M.b);
    const double k = M.K / r;
    u = k * (0.3499999940395355 * e1 + 0.550000011920929 * e2 + 0.10000000149011612 * e3);
    const double du = -u / r - k * (0.10499999821186065 * e1 + 0.6600000143051147 * e2 + 0.6000000089406967 * e3) / M.b;
    dOverR = du / r;
}

// One angle term: centre, first leg (neighbour n), second leg (neighbour m).
struct Triplet {
    bool exists = false;
    double lambda = 0.0, g1 = 0.0, g2 = 0.0, a1 = 0.0, a2 = 0.0, cos0 = 0.0;
};

// Angle terms of every (centre, n, m) type triple from the 33 numbers of
// "watanabe.dat" (W[1] .. W[33]).
struct TripletTable {
    std::array<Triplet, 125> t{};
    Triplet& at(int c, int n, int m) { return t[static_cast<size_t>(25 * c + 5 * n + m)]; }
    const Triplet& at(int c, int n, int m) const { return t[static_cast<size_t>(25 * c + 5 * n + m)]; }

    explicit TripletTable(const std::array<double, 34>& W) {
        at(SI, SI, SI) = {true, W[16], W[17], W[17], W[18], W[18], W[19]};
        // Silicon centre with one silicon and one oxygen leg.
        at(SI, SI, OX) = {true, W[20], W[21], W[22], W[23], W[24], W[25]};
        at(SI, OX, SI) = {true, W[20], W[22], W[21], W[24], W[23], W[25]};
        at(OX, SI, SI) = {true, W[26], W[27], W[27], W[28], W[28], W[29]};
        at(SI, OX, OX) = {true, W[30], W[31], W[31], W[32], W[32], W[33]};
    }
};

std::array<double, 34> readWatanabe() {
    const char* name = "watanabe.dat";
    std::ifstream in(RESOLVE_INPUT_NAME(name), std::ios::binary);
    if (!in) ERR_MSG("Can't open file: " + PAD80(name));
    FreeReader reader(in);
    std::array<double, 34> W{};
    for (int k = 1; k <= 33; ++k) {
        if (!reader.readDouble(W[static_cast<size_t>(k)]))
            ERR_MSG("Error in watanabe.dat: 33 numbers are needed, one at the start of each line");
        reader.skipRestOfLine();
    }
    return W;
}

struct Bond {
    int j;
    double d[3];  // r_i - r_j, sigma
    double r;
    double fc, dfc;  // silicon share of an oxygen's coordination and its derivative
};

// What a pair of centre i and bond neighbour n contributes.
enum class PairCase { None, SiSi, SiO, OO, HeSi, HeO, HeHe, Invalid };

PairCase pairCase(int i, int ti, int n, int tn) {
    const bool lower = i < n;
    if (ti == HE || tn == HE) {
        const int other = ti == HE ? tn : ti;
        if (other == HE) return lower ? PairCase::HeHe : PairCase::None;
        if (other == SI) return lower ? PairCase::HeSi : PairCase::None;
        if (other == OX) return lower ? PairCase::HeO : PairCase::None;
        // Helium has no screened Coulomb constants with any other type.
        return PairCase::Invalid;
    }
    if (ti == SI && tn == SI) return lower ? PairCase::SiSi : PairCase::None;
    if (ti == OX && tn == SI) return PairCase::SiO;  // from the oxygen side only
    if (ti == SI && tn == OX) return PairCase::None;
    if (ti == OX && tn == OX) return lower ? PairCase::OO : PairCase::None;
    return PairCase::Invalid;
}

// Accumulators of one evaluation, in reduced units.
struct Sums {
    bool pot, forces, stress;
    std::vector<double> f;  // x, y, z of particle i at 3i
    double energy = 0.0;
    double* particleEnergy = nullptr;
    double w[6] = {0, 0, 0, 0, 0, 0};  // xx, yy, zz, xy, yz, zx of separation x force

    // Force fn on the neighbour at separation d (centre minus neighbour); the
    // centre c takes its reaction.
    inline void pushNeighbour(int c, int nb, const double* d, const double* fn) {
        if (forces) {
            double* a = f.data() + 3 * c;
            double* b = f.data() + 3 * nb;
            for (int k = 0; k < 3; ++k) a[k] -= fn[k], b[k] += fn[k];
        }
        if (stress) {
            w[0] += d[0] * fn[0];
            w[1] += d[1] * fn[1];
            w[2] += d[2] * fn[2];
            w[3] += d[1] * fn[0];
            w[4] += d[2] * fn[1];
            w[5] += d[0] * fn[2];
        }
    }
    inline void addEnergy(double u, int a, int b) {
        if (!pot) return;
        energy += u;
        if (!particleEnergy) return;
        particleEnergy[a] += u;
        particleEnergy[b] += u;
    }
};

void threeBody(const Triplet& T, int i, const Bond& n, const Bond& m, Sums& S) {
    const double r1 = n.r, r2 = m.r;
    if (!(r1 < T.a1 && r2 < T.a2)) return;
    const double x1 = r1 - T.a1, x2 = r2 - T.a2;
    const double e12 = T.lambda * std::exp(T.g1 / x1) * std::exp(T.g2 / x2);
    const double rr = r1 * r2;
    const double c = (n.d[0] * m.d[0] + n.d[1] * m.d[1] + n.d[2] * m.d[2]) / rr;
    const double dc = c - T.cos0;
    const double h = e12 * dc * dc;
    if (S.pot) {
        S.energy += h;
        if (S.particleEnergy) {
            S.particleEnergy[i] += h;
            S.particleEnergy[n.j] += h;
            S.particleEnergy[m.j] += h;
        }
    }
    if (!S.forces && !S.stress) return;
    // Negative gradient with respect to the neighbours' positions.
    const double dhdr1 = -h * T.g1 / (x1 * x1), dhdr2 = -h * T.g2 / (x2 * x2);
    const double dhdc = 2.0 * e12 * dc;
    double fn[3], fm[3];
    for (int k = 0; k < 3; ++k) {
        fn[k] = dhdr1 * n.d[k] / r1 + dhdc * (m.d[k] / rr - c * n.d[k] / (r1 * r1));
        fm[k] = dhdr2 * m.d[k] / r2 + dhdc * (n.d[k] / rr - c * m.d[k] / (r2 * r2));
    }
    S.pushNeighbour(i, n.j, n.d, fn);
    S.pushNeighbour(i, m.j, m.d, fm);
}

// The particles treated: all (volume 0) or the members of volume v.
std::vector<int> treatedParticles(int v) {
    std::vector<int> members;
    if (v == 0) {
        members.resize(static_cast<size_t>(G.N_PARTICLES));
        for (int i = 1; i <= G.N_PARTICLES; ++i) members[static_cast<size_t>(i - 1)] = i;
    } else {
        const auto first = G.VOL_MEMBERS.begin() + GET_OFFSET(v);
        members.assign(first, first + G.VOL_COUNT[static_cast<size_t>(v)]);
    }
    return members;
}

// Where the neighbours of a particle are sought: its row of the full list,
// or every particle treated.
struct Candidates {
    bool useList;
    FullListRows rows;
    const std::vector<int>* members;
};

// The bond neighbours of particle i within 1.9 sigma, in candidate order.
int bondNeighbours(int i, const ScaledFrame& frame, const Candidates& c, Bond* bonds) {
    int count = 0;
    const auto consider = [&](int j) {
        if (j == i) return;
        Bond& b = bonds[count];
        frame.separation(i, j, b.d[0], b.d[1], b.d[2]);
        const double r2 = b.d[0] * b.d[0] + b.d[1] * b.d[1] + b.d[2] * b.d[2];
        if (!(r2 <= BOND_R2)) return;
        b.j = j;
        b.r = std::sqrt(r2);
        b.fc = b.dfc = 0.0;
        if (++count >= MAX_BOND_NEIGHBOURS) ERR_MSG("(NumBondNeighbors >= MaxBondNeighbor) ");
    };
    if (c.useList) {
        for (int k = c.rows.start[i]; k < c.rows.start[i + 1]; ++k) consider(c.rows.entry[k]);
    } else {
        for (const int j : *c.members) consider(j);
    }
    return count;
}

// The Si-O bond factor g(z) of an oxygen from the silicon shares of its
// bonds (kept in the bonds for the forces), and g'(z).
double oxygenFactor(const int8_t* type, Bond* bonds, int count, double& dg) {
    double z = 0.0;
    for (int k = 0; k < count; ++k) {
        if (type[bonds[k].j] != SI) continue;
        WATANABE_COORDINATION(bonds[k].r, bonds[k].fc, bonds[k].dfc);
        z += bonds[k].fc;
    }
    return WATANABE_G(z, dg);
}

// Energy u and (1/r) du/dr of the pair term of a centre and a bond
// neighbour at r sigma; false when the pair adds nothing. g is the centre's
// Si-O factor; a Si-O term adds its plain v to bondSum.
bool pairTerm(PairCase kind, double r, double g, double& u, double& D, double& bondSum) {
    switch (kind) {
    case PairCase::None:
    case PairCase::HeHe:  // helium atoms do not interact with each other
        return false;
    case PairCase::Invalid:
        ERR_MSG(" not ((SiType) or (O_type) or (HeType)) ");
    case PairCase::SiSi:
    case PairCase::OO: {
        const SwPair& P = kind == PairCase::SiSi ? SI_SI : O_O;
        if (!(r < P.a)) return false;
        double dv;
        pairValue(P, r, u, dv);
        D = dv / r;
        return true;
    }
    case PairCase::SiO: {
        if (!(r < SI_O.a)) return false;
        double vr, dv;
        pairValue(SI_O, r, vr, dv);
        u = g * vr;
        D = g * dv / r;
        bondSum += vr;
        return true;
    }
    case PairCase::HeSi:
    case PairCase::HeO: {
        double uEv, dA;
        moliere(kind == PairCase::HeSi ? HE_SI : HE_O, r * SIGMA, uEv, dA);
        u = uEv / EPSILON;
        D = dA * SIGMA * SIGMA / EPSILON;
        return true;
    }
    }
    return false;
}

// Every term of particle i as the centre: the angle terms of each pair of
// its bonds, its pair terms, and the pull of its Si-O factor on its silicon
// neighbours.
void centreTerms(int i, const TripletTable& triplets, Bond* bonds, int count, Sums& S) {
    const int8_t* type = G.PARTICLE_TYPE.data();
    const int ti = type[i];
    // An oxygen's silicon coordination scales its Si-O bonds.
    double g = 1.0, dg = 0.0;
    if (ti == OX) g = oxygenFactor(type, bonds, count, dg);
    double bondSum = 0.0;  // sum of v over the oxygen's Si-O pair terms

    for (int a = 0; a < count; ++a) {
        const Bond& bn = bonds[a];
        const int tn = type[bn.j];
        for (int b = 0; b < a; ++b) {
            const int tm = type[bonds[b].j];
            if (ti < 0 || ti > 4 || tn < 0 || tn > 4 || tm < 0 || tm > 4) continue;
            const Triplet& T = triplets.at(ti, tn, tm);
            if (T.exists) threeBody(T, i, bn, bonds[b], S);
        }
        double u = 0.0, D = 0.0;
        if (!pairTerm(pairCase(i, ti, bn.j, tn), bn.r, g, u, D, bondSum)) continue;
        const double fn[3] = {D * bn.d[0], D * bn.d[1], D * bn.d[2]};
        S.pushNeighbour(i, bn.j, bn.d, fn);
        S.addEnergy(u, i, bn.j);
    }

    // The coordination factor moves with every silicon neighbour of the
    // oxygen: d(g v)/dx_k = g'(z) v dfc(r_k)/dr dr_k/dx_k for each of them.
    if (ti == OX && bondSum != 0.0 && dg != 0.0) {
        for (int k = 0; k < count; ++k) {
            const Bond& bk = bonds[k];
            if (bk.dfc == 0.0) continue;
            const double C = dg * bondSum * bk.dfc / bk.r;
            const double fk[3] = {C * bk.d[0], C * bk.d[1], C * bk.d[2]};
            S.pushNeighbour(i, bk.j, bk.d, fk);
        }
    }
}

// One evaluation over the particles of volume v (0 = all), in reduced
// units, into S.
void evaluate(int v, const TripletTable& triplets, Sums& S) {
    const ScaledFrame frame(G.LENGTH_UNIT / SIGMA);
    Candidates c{G.LIST_ON && v == 0, {}, nullptr};
    if (c.useList) c.rows = MANY_BODY_LIST(false, BOND_CUTOFF, frame, G.SW_LIST_STEP);
    const std::vector<int> members = treatedParticles(v);
    c.members = &members;
    Bond bonds[MAX_BOND_NEIGHBOURS];
    for (const int i : members) centreTerms(i, triplets, bonds, bondNeighbours(i, frame, c, bonds), S);
}

}  // namespace

void WATANABE_COORDINATION(double r, double& fc, double& dfc) {
    const double R = static_cast<double>(1.3f), DELTA = static_cast<double>(0.1f);
    const double PI = 3.14159265358979, TWO_PI = 6.28318530717958;
    if (r < R - DELTA) {
        fc = 1.0, dfc = 0.0;
    } else if (r < R + DELTA) {
        const double t = (r - R + DELTA) / DELTA;
        fc = 1.0 - t / 2.0 + std::sin(PI * t) / TWO_PI;
        dfc = (std::cos(PI * t) - 1.0) / static_cast<double>(0.2f);
    } else {
        fc = 0.0, dfc = 0.0;
    }
}

double SW_REACH() { return BOND_CUTOFF * SIGMA; }

double WATANABE_G(double z, double& dg) {
    const double z0 = static_cast<double>(6.4176f);
    const double E = std::exp(static_cast<double>(0.1344f) * (z - z0) * (z - z0));
    const double w = std::exp((static_cast<double>(1.6f) - z) / static_cast<double>(0.3654f));
    const double Q = w + 1.0;
    dg = (E / Q) * (0.026073599839353534 * (z - z0) + 0.26546252447538243 * w / Q);
    return static_cast<double>(0.097f) * E / Q;
}

namespace {

// PARTICLE_ENERGY from zero, as long as the particle count.
double* clearedParticleEnergies() {
    const size_t need = static_cast<size_t>(G.N_PARTICLES) + 1;
    if (G.PARTICLE_ENERGY.size() < need) G.PARTICLE_ENERGY.resize(need);
    std::fill(G.PARTICLE_ENERGY.begin(), G.PARTICLE_ENERGY.end(), 0.0);
    return G.PARTICLE_ENERGY.data();
}

void scaleParticleEnergies(double e) {
    for (int i = 1; i <= G.N_PARTICLES; ++i) G.PARTICLE_ENERGY[static_cast<size_t>(i)] *= e;
}

}  // namespace

double SW_ENERGY(bool particleEnergies) {
    REQUIRE_FORCE_UNITS();
    const TripletTable triplets(readWatanabe());
    Sums S;
    S.pot = true;
    S.forces = S.stress = false;
    if (particleEnergies) S.particleEnergy = clearedParticleEnergies();
    evaluate(0, triplets, S);
    const double e = EPSILON / G.ENERGY_UNIT;
    if (particleEnergies) scaleParticleEnergies(e);
    return S.energy * e;
}

void ANALYTICSTILLINGERWEBER(int v, bool lPot, double& energy, bool lForces) {
    if (!lPot && !lForces) ERR_MSG("?????????????????????????????????????? ,   .NOT.(lPot .OR .lForces)");
    REQUIRE_FORCE_UNITS();
    const TripletTable triplets(readWatanabe());
    const int n = G.N_PARTICLES;
    if (v != 0) CHECK_VOLUME_MEMBERS(v);

    Sums S;
    S.pot = lPot;
    S.forces = lForces;
    S.stress = STRESS_DUE();
    if (lPot) {
        energy = 0.0;
        S.particleEnergy = clearedParticleEnergies();
    }
    if (lForces) S.f.assign(3 * (static_cast<size_t>(n) + 1), 0.0);
    evaluate(v, triplets, S);

    // Back from reduced units.
    const double s = G.LENGTH_UNIT / SIGMA;
    const double e = EPSILON / G.ENERGY_UNIT;
    if (lForces) {
        const double k = s * e;
        for (int i = 1; i <= n; ++i) {
            const size_t p = static_cast<size_t>(i);
            G.FORCE_X[p] += S.f[3 * p] * k;
            G.FORCE_Y[p] += S.f[3 * p + 1] * k;
            G.FORCE_Z[p] += S.f[3 * p + 2] * k;
        }
    }
    if (lPot) {
        energy = S.energy * e;
        scaleParticleEnergies(e);
    }
    if (S.stress) {
        const size_t slot = static_cast<size_t>(v);
        for (int c = 0; c < 6; ++c) G.STRESS_SUM[static_cast<size_t>(c)][slot] -= S.w[c] * e;
    }
}

}  // namespace zuro
