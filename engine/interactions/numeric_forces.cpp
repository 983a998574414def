// Forces as central differences of the potential energy ("derive").

#include <cmath>
#include <string>

#include "core/err_msg.h"
#include "core/globals.h"
#include "interactions/eam.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/neighbour_list.h"
#include "interactions/potential_kinds.h"

namespace zuro {

namespace {

// The external engines compute forces of their own; differencing their
// energy would run them six times per particle.
void refuseExternalKinds() {
    const PotentialKind& kind = CURRENT_POTENTIAL_KIND();
    if (!kind.numericForces)
        ERR_MSG(std::string("Error in DERIVE: numerical forces are not available for the ") + kind.keyword +
                " potential; remove derive");
}

// Brings what EPOT takes from the last force evaluation up to the present
// positions: the embedding densities, the energy the Stillinger-Weber and
// RGL routines leave (with the per-particle energies of the former when
// asked for) and, unless `moved` names the one particle that has moved since
// the sums `base` were taken, the Ewald structure factors.
struct StructureFactors {
    std::vector<double> cos, sin;
};

bool usesStructureFactors() { return G.EWALD_ON || CURRENT_POTENTIAL_KIND().structureFactors; }

void refreshEnergyParts(int moved, const double* from, const StructureFactors& base, bool particleEnergies) {
    const PotentialKind& kind = CURRENT_POTENTIAL_KIND();
    if (kind.refreshEnergy) {
        G.FORCE_ENERGY = kind.refreshEnergy(particleEnergies);
        return;
    }
    if (G.EAM_ON) {
        // Without lists there is no list to sum over: all pairs then.
        if (G.LIST_ON) EAM_DENSITY_LIST();
        else EAM_DENSITY();
    }
    if (!usesStructureFactors()) return;
    if (moved == 0) SIN_COS_SUM();
    else SIN_COS_SUM_MOVED(moved, from, base.cos, base.sin);
}

}  // namespace

// Each coordinate in turn is moved half a step each way and the energy the
// reports give evaluated afresh at both points; it then gets back its exact
// value. Stresses and the wall forces are left alone.
void NUMERIC_FORCES_FROM_ENERGY() {
    const double h = G.DERIVE_STEP;
    if (!(h != 0.0) || !std::isfinite(h)) ERR_MSG("Error in DERIVE: the difference step must be a non-zero number");
    refuseExternalKinds();
    const double delta = 0.5 * h;
    if (G.LIST_ON) {
        CHECK_FOR_UPDATE();
        if (G.LIST_BUILT_FOR != G.N_PARTICLES) G.LIST_REBUILD = true;
        if (G.LIST_REBUILD) REBUILD_HALF_LIST();
    }
    StructureFactors base;
    if (usesStructureFactors()) {
        SIN_COS_SUM();
        base = {G.EWALD_COS_SUM, G.EWALD_SIN_SUM};
    }
    const int n = G.N_PARTICLES;
    double* force[3] = {G.FORCE_X.data(), G.FORCE_Y.data(), G.FORCE_Z.data()};
    for (int i = 1; i <= n; ++i) {
        double* r = G.POSITIONS.data() + 3 * static_cast<size_t>(i);
        const double from[3] = {r[0], r[1], r[2]};
        for (int d = 0; d < 3; ++d) {
            const double c = r[d];
            r[d] = c - delta;
            refreshEnergyParts(i, from, base, false);
            const double below = EPOT();
            r[d] = c + delta;
            refreshEnergyParts(i, from, base, false);
            const double above = EPOT();
            r[d] = c;
            force[d][i] = -n * (above - below) / h;
        }
    }
    refreshEnergyParts(0, nullptr, base, true);
}

}  // namespace zuro
