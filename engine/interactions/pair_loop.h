// Pieces shared by the pair loops (all pairs, neighbour list, per volume):
// the virial held in registers and the pair derivative specialised by form.
#pragma once

#include <cmath>

#include "core/globals.h"
#include "interactions/force_routines.h"
#include "interactions/pair_kinds.h"
#include "interactions/pair_model.h"

namespace zuro {

inline const double SQRT_PI_D = std::sqrt(3.14159265358979323846);

// Virial sums of element 0, loaded and stored around a pair loop so the
// loop keeps them in registers; the order of additions is unchanged.
struct Virial {
    double xx = 0.0, yy = 0.0, zz = 0.0, xy = 0.0, yz = 0.0, zx = 0.0;
    void load() {
        auto& S = G.STRESS_SUM;
        xx = S[0][0], yy = S[1][0], zz = S[2][0], xy = S[3][0], yz = S[4][0], zx = S[5][0];
    }
    void store() const {
        auto& S = G.STRESS_SUM;
        S[0][0] = xx, S[1][0] = yy, S[2][0] = zz, S[3][0] = xy, S[4][0] = yz, S[5][0] = zx;
    }
    inline void subtract(double c, double dx, double dy, double dz) {
        xx -= c * dx * dx;
        yy -= c * dy * dy;
        zz -= c * dz * dz;
        xy -= c * dx * dy;
        yz -= c * dy * dz;
        zx -= c * dz * dx;
    }
    // The virial of a force f on a particle at separation s (its position
    // minus that of the particle that takes the reaction): W_ab += s_a f_b.
    inline void add(const double* s, const double* f) {
        xx += s[0] * f[0];
        yy += s[1] * f[1];
        zz += s[2] * f[2];
        xy += s[0] * f[1];
        yz += s[1] * f[2];
        zx += s[2] * f[0];
    }
    // Adds `factor` times the sums to element e of the stress sums.
    void addTo(size_t e, double factor) const {
        auto& S = G.STRESS_SUM;
        S[0][e] += xx * factor;
        S[1][e] += yy * factor;
        S[2][e] += zz * factor;
        S[3][e] += xy * factor;
        S[4][e] += yz * factor;
        S[5][e] += zx * factor;
    }
};

// Subtracts c * d_a * d_b from element e (a volume) of the six virial sums.
inline void subtractVirial(size_t e, double c, double dx, double dy, double dz) {
    auto& S = G.STRESS_SUM;
    S[0][e] -= c * dx * dx;
    S[1][e] -= c * dy * dy;
    S[2][e] -= c * dz * dz;
    S[3][e] -= c * dx * dy;
    S[4][e] -= c * dy * dz;
    S[5][e] -= c * dz * dx;
}

// The many-body kinds' stress of an analysis volume is the sum of its
// members' virials, each particle taking half of every pair it is in (the
// per-particle virial of LAMMPS's compute stress/atom): a pass clears the
// volumes' sums, adds the halves, and then turns them like the whole
// system's (STRESS_FROM_VIRIAL).
inline void clearVolumeVirials() {
    for (int v = 1; v <= G.N_VOLUMES; ++v)
        for (auto& component : G.STRESS_SUM) component[static_cast<size_t>(v)] = 0.0;
}

inline void subtractVolumeVirials(int vi, int vj, double c, double dx, double dy, double dz) {
    if (vi != 0) subtractVirial(static_cast<size_t>(vi), 0.5 * c, dx, dy, dz);
    if (vj != 0) subtractVirial(static_cast<size_t>(vj), 0.5 * c, dx, dy, dz);
}

inline void finishVolumeVirials() {
    for (int v = 1; v <= G.N_VOLUMES; ++v)
        for (auto& component : G.STRESS_SUM) component[static_cast<size_t>(v)] = -component[static_cast<size_t>(v)];
}

// dU/dr of the pair at internal distance r: the form is fixed at compile
// time when every acting slot shares it, else chosen per slot.
template <int FORM>
inline double pairDerivative(const SlotEval& e, double r) {
    if constexpr (FORM == FORM_INVALID) return slotDerivative(e, r);
    else return formDerivativeT<FORM>(e, r * e.L) * e.fs;
}

// (dU/dr)/r of the pair at squared internal distance r2 > 0, the factor of
// the pair force along the separation. The 12-6 Lennard-Jones form needs
// neither a root nor more than one division.
template <int FORM>
inline double pairForceOverR(const SlotEval& e, double r2) {
    if constexpr (FORM == FORM_LJ126) {
        const double inv = 1.0 / r2;
        const double s2 = e.k2 * inv;
        const double s6 = s2 * s2 * s2;
        return e.k1 * s6 * (1.0 - 2.0 * s6) * inv;
    } else {
        const double r = std::sqrt(r2);
        return pairDerivative<FORM>(e, r) / r;
    }
}

// The force factors of the pair i < j at squared internal distance r2, in
// the order every loop without a list adds them: the real-space Ewald term,
// the plain cut-off Coulomb term (which adds nothing to the virial), the
// pair potential. term(c, inVirial) gets each factor of the separation.
// Both loops, over all pairs and over the cells of a periodic box, call
// this, so their forces agree to the last bit.
template <int FORM, class Term>
inline void pairForceTerms(const PairModel& m, const int8_t* type, int i, int j, double r2, Term&& term) {
    if (m.ewald && r2 <= m.coulombRc2) {
        if (r2 == 0.0) coincidentParticles(i, j);
        const double x = m.alpha * std::sqrt(r2);
        const double ewaldFactor = m.alpha * m.alpha * m.alpha * m.coulombFactor;
        term(-(ERFC(x) / (x * x * x) + 2.0 * std::exp(-x * x) / (SQRT_PI_D * x * x)) * m.charge[i] * m.charge[j] *
                 ewaldFactor,
             true);
    }
    if (m.coulomb && r2 <= m.coulombRc2) {
        if (r2 == 0.0) coincidentParticles(i, j);
        const double r = std::sqrt(r2);
        term(-m.charge[i] * m.charge[j] * m.coulombFactor / (r2 * r), false);
    }
    const SlotEval& e = m.pairSlot(type[i], type[j]);
    if (r2 < e.rc2) {
        if (r2 == 0.0) coincidentParticles(i, j);
        term(pairForceOverR<FORM>(e, r2), true);
    }
}

// The energy of the pair i < j at squared internal distance r2, added to sum
// term by term in the same order. A pair exactly at its cut-off counts here,
// though it exerts no force.
inline void addPairEnergy(const PairModel& m, const int8_t* type, int i, int j, double r2, double& sum) {
    if (m.ewald && r2 <= m.coulombRc2) {
        if (r2 == 0.0) coincidentParticles(i, j);
        const double r = std::sqrt(r2);
        sum += m.charge[i] * m.charge[j] * m.coulombFactor * ERFC(m.alpha * r) / r;
    }
    if (m.coulomb && r2 <= m.coulombRc2) {
        if (r2 == 0.0) coincidentParticles(i, j);
        sum += m.charge[i] * m.charge[j] * m.coulombFactor / std::sqrt(r2);
    }
    const SlotEval& e = m.pairSlot(type[i], type[j]);
    if (r2 <= e.rc2) {
        if (r2 == 0.0) coincidentParticles(i, j);
        sum += slotEnergy(e, r2);
    }
}

// Calls f.template operator()<FORM>() with the form shared by every acting
// slot, so one pair loop serves every analytic form at full speed; with
// FORM_INVALID (each slot's own form) when they differ.
template <class F>
inline void withCommonForm(int form, F&& f) {
    if (!withAnalyticForm(form, f)) f.template operator()<FORM_INVALID>();
}

}  // namespace zuro
