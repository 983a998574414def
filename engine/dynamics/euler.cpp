#include "dynamics/euler.h"

#include "core/globals.h"
#include "dynamics/clamps.h"
#include "interactions/forces.h"
#include "interactions/neighbour_list.h"
#include "interactions/report_periods.h"
#include "interactions/walls.h"
#include "output/reports.h"
#include "output/volume_measures.h"

namespace zuro {

void EULER_FORCES_AND_VELOCITIES(double t) {
    const bool reportDue = PERIOD_DUE(G.ISTEP, G.PRINT_PERIOD);
    if (reportDue) STRESS_IN_VOLUMES();
    GLOBAL_FORCES();
    CLAMP_PRESS();
    // The report comes before the wall forces are added, so its row holds
    // the interaction forces alone.
    if (reportDue) PPRINT(t);
    if (!G.FULLY_PERIODIC) ADD_WALL_FORCES();
    const double dt = G.TIME_STEP;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double m = PARTICLE_MASS(k);
        G.VEL_X[k] += dt * G.FORCE_X[k] / m;
        G.VEL_Y[k] += dt * G.FORCE_Y[k] / m;
        G.VEL_Z[k] += dt * G.FORCE_Z[k] / m;
    }
    CLAMP_TEMP();
}

void EULER_STEP(double t) {
    EULER_FORCES_AND_VELOCITIES(t);
    const double dt = G.TIME_STEP;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double dx = dt * G.VEL_X[k], dy = dt * G.VEL_Y[k], dz = dt * G.VEL_Z[k];
        POS_X(i) += dx;
        POS_Y(i) += dy;
        POS_Z(i) += dz;
        LIST_DISPLACE(i, dx, dy, dz);
    }
}

}  // namespace zuro
