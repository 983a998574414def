// Forces as central differences of the potential energy ("derive").

#include <cmath>

#include "command/err_msg.h"
#include "command/globals.h"
#include "interactions/eam.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/neighbour_list.h"

namespace zuro {

// Each coordinate in turn is moved half a step each way and EPOT evaluated
// at both points; it then gets back its exact value. What EPOT takes from
// the last analytic evaluation (the embedding densities, computed once here,
// the reciprocal Ewald sum, the energies the many-body routines leave) does
// not follow the displacement and so adds no force. Stresses, the energy of
// the force routines and the wall forces are left alone.
void FIRST_DERIVATE() {
    const double h = G.DERIVE_STEP;
    if (!(h != 0.0) || !std::isfinite(h)) ERR_MSG("Error in DERIVE: the difference step must be a non-zero number");
    const double delta = 0.5 * h;
    if (G.LIST_ON) {
        CHECK_FOR_UPDATE();
        if (G.LIST_BUILT_FOR != G.N_PARTICLES) G.LIST_REBUILD = true;
        if (G.LIST_REBUILD) UPDATENEIBLIST();
    }
    if (G.EAM_ON) {
        // Without lists there is no list to sum over: all pairs then.
        if (G.LIST_ON) EAM_DENSITY2();
        else EAM_DENSITY();
    }
    const int n = G.N_PARTICLES;
    double* force[3] = {G.FORCE_X.data(), G.FORCE_Y.data(), G.FORCE_Z.data()};
    for (int i = 1; i <= n; ++i) {
        for (int d = 0; d < 3; ++d) {
            double& x = G.POSITIONS[3 * static_cast<size_t>(i) + static_cast<size_t>(d)];
            const double c = x;
            x = c - delta;
            const double below = EPOT();
            x = c + delta;
            const double above = EPOT();
            x = c;
            force[d][i] = -n * (above - below) / h;
        }
    }
}

}  // namespace zuro
