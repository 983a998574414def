#include "interactions/potential_kind_rows.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/globals.h"
#include "interactions/eam.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/forces.h"
#include "interactions/many_body.h"
#include "interactions/pair_kinds.h"
#include "interactions/potential_kinds.h"

namespace zuro {

namespace {

// The energy the last force evaluation left, per particle.
double forceEnergyPerParticle() {
    const int n = G.N_PARTICLES;
    return n > 0 ? G.FORCE_ENERGY / n : 0.0;
}

double inInternalLength(double angstrom) { return angstrom / G.LENGTH_UNIT; }

void swForces(int v) { ANALYTICSTILLINGERWEBER(v, true, G.FORCE_ENERGY, true); }
double swEnergyCall() {
    double e = 0.0;
    ANALYTICSTILLINGERWEBER(0, true, e, false);
    return e;
}

double tersoffEnergy() {
    G.FORCE_ENERGY = TERSOFFPOTENTIAL(0);
    return forceEnergyPerParticle();
}

double maruyamaEnergy() {
    G.FORCE_ENERGY = MARUYAMAPOTENTIAL();
    return forceEnergyPerParticle();
}

// The embedded-atom and RGL forces are evaluated for the whole system only.
void eamForces(int v) {
    if (v != 0) return;
    if (G.LIST_ON) EAM_FORCE_LIST();
    else EAM_FORCE();
}

void rglForces(int v) {
    if (v == 0) RGL_FORCE(G.FORCE_ENERGY);
}

double ewaldTestEnergy() {
    const int n = G.N_PARTICLES;
    const double e = REAL_POT() + FOURIER_ENERGY();
    return n > 0 ? e / n : 0.0;
}

// The routines of the external engines, by kind from KIND_ABINIT on
// (SET_EXTERNAL_ENGINE).
ExternalEngine externalEngines[KIND_GAUSSIAN - KIND_ABINIT + 1] = {};

template <int KIND>
void externalForces(int v) {
    externalEngines[KIND - KIND_ABINIT](v, G.FORCE_ENERGY);
}

template <int KIND>
double externalEnergyCall() {
    double e = 0.0;
    externalEngines[KIND - KIND_ABINIT](0, e);
    return e;
}

// The pair potentials: forces and energy of the pair sums (with the
// Coulomb and embedded-atom options).
constexpr PotentialKind pairKind(int code, const char* keyword, PotenReader reader) {
    PotentialKind k;
    k.code = code;
    k.keyword = keyword;
    k.readPoten = reader;
    k.forces = PAIR_KIND_FORCES;
    k.energy = PAIR_KIND_ENERGY;
    k.pairSum = true;
    k.volumeStressInWholePass = true;
    return k;
}

// The external engines compute energy and forces together.
template <int KIND>
constexpr PotentialKind externalKind(const char* keyword) {
    PotentialKind k;
    k.code = KIND;
    k.keyword = keyword;
    k.readPoten = POTEN_PLAIN;
    k.forces = externalForces<KIND>;
    k.energy = forceEnergyPerParticle;
    k.energyCall = externalEnergyCall<KIND>;
    k.numericForces = false;
    return k;
}

// The kinds other than the analytic pair forms (pair_forms/pair_forms.h),
// whose rows are made from their list.
const PotentialKind otherKinds[] = {
    pairKind(KIND_NONE, nullptr, nullptr),
    {.code = KIND_SW,
     .keyword = "sw",
     .alias = "watanabe",
     .readPoten = POTEN_PLAIN,
     .forces = swForces,
     .energy = forceEnergyPerParticle,
     .reach = [] { return inInternalLength(SW_REACH()); },
     .energyCall = swEnergyCall,
     .refreshEnergy = SW_ENERGY,
     .volumeStressInWholePass = true},
    {.code = KIND_TERSOFF,
     .keyword = "tersoff",
     .readPoten = POTEN_TERSOFF,
     .forces = TERSOFFFORCES,
     .energy = tersoffEnergy,
     .reach = [] { return inInternalLength(TERSOFF_REACH()); },
     .energyFollowsForces = true},
    {.code = KIND_MARUYAMA,
     .keyword = "maruyama",
     .readPoten = POTEN_PLAIN,
     .forces = MARUYAMAFORCES,
     .energy = maruyamaEnergy,
     .reach = [] { return inInternalLength(MARUYAMA_REACH()); },
     .energyFollowsForces = true},
    {.code = KIND_EAM,
     .keyword = "eam",
     .readPoten = POTEN_EAM,
     .forces = eamForces,
     .energy = PAIR_KIND_ENERGY,
     .reach = EAM_DENSITY_REACH,
     .listHoldsReach = true,
     .volumeStressInWholePass = true},
    {.code = KIND_EWALDTEST,
     .keyword = "ewaldtest",
     .readPoten = POTEN_PLAIN,
     .forces = PAIR_KIND_FORCES,
     .energy = ewaldTestEnergy,
     .energyFollowsForces = true,
     .structureFactors = true},
    externalKind<KIND_ABINIT>("abinit"),
    externalKind<KIND_SIESTA>("siesta"),
    externalKind<KIND_GAUSSIAN>("gaussian"),
    {.code = KIND_RGL,
     .keyword = "rgl",
     .readPoten = POTEN_PLAIN,
     .forces = rglForces,
     .energy = [] { return G.FORCE_ENERGY; },
     .refreshEnergy = [](bool) { return RGL_POT(); },
     .energyFollowsForces = true,
     .volumeStressInWholePass = true},
};

// Every kind's row: the others' and one per kind of the analytic pair forms
// (the forms of one kind, as Lennard-Jones's two, share its row). A table
// file may stand for a form that has a table file stem.
const std::vector<PotentialKind>& allKinds() {
    static const std::vector<PotentialKind> rows = [] {
        std::vector<PotentialKind> all(std::begin(otherKinds), std::end(otherKinds));
        forEachPairForm([&]<int F>() {
            using Form = PairFormAt<F>;
            const bool known = std::any_of(all.begin(), all.end(), [](const PotentialKind& k) { return k.code == Form::KIND; });
            if (!known) all.push_back(pairKind(Form::KIND, Form::KEYWORD, Form::TABLE_STEM != nullptr ? POTEN_WITH_TABLE : POTEN_PLAIN));
            return false;
        });
        return all;
    }();
    return rows;
}

}  // namespace

void ADD_POTENTIAL_KIND_ROWS() { SET_POTENTIAL_KINDS(allKinds().data(), static_cast<int>(allKinds().size())); }

void SET_EXTERNAL_ENGINE(int kind, ExternalEngine routine) {
    if (kind >= KIND_ABINIT && kind <= KIND_GAUSSIAN) externalEngines[kind - KIND_ABINIT] = routine;
}

}  // namespace zuro
