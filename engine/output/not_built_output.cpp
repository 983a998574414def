#include "output/not_built_output.h"

#include <algorithm>
#include <cmath>

#include "command/err_msg.h"
#include "command/globals.h"

namespace zuro {

void LENTA(double) {}

void GET_CUBE_SIZE(double& lx, double& ly, double& lz, int group) {
    if (group != 0) ERR_MSG("volume extents: not available in this build");
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) lo[a] = hi[a] = G.N_PARTICLES > 0 ? G.POSITIONS[3 + static_cast<size_t>(a)] : 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        for (int a = 0; a < 3; ++a) {
            const double c = G.POSITIONS[3 * static_cast<size_t>(i) + static_cast<size_t>(a)];
            lo[a] = std::min(lo[a], c);
            hi[a] = std::max(hi[a], c);
        }
    }
    lx = std::fabs(hi[0] - lo[0]);
    ly = std::fabs(hi[1] - lo[1]);
    lz = std::fabs(hi[2] - lo[2]);
}

void GET_AVR_DXDYDZ(double& dx, double& dy, double& dz, int) {
    ERR_MSG("stress: not available in this build");
    dx = dy = dz = 0.0;
}

void STRESS_IN_VOLUMES() {
    if (G.N_VOLUMES > 0 && G.STRESS_ON) ERR_MSG("stress of volumes: not available in this build");
}

void CORRFUNC(int volume) {
    if (G.RDF_SETTINGS[static_cast<size_t>(volume)].FIRST_STEP >= 0) ERR_MSG("rdf: not available in this build");
}

void GET_MSD(int volume) {
    if (G.MSD_SETTINGS[static_cast<size_t>(volume)].FIRST_STEP >= 0) ERR_MSG("msd: not available in this build");
}

void GET_CONDUCTIVITY(int) {}

void CALC_COND() { ERR_MSG("calc_cond: not available in this build"); }
void CALC_COND_HEAT_SOURCE() { ERR_MSG("calc_cond_heat_source: not available in this build"); }
void CALC_COND_HEAT_SOURCE2() { ERR_MSG("calc_cond_heat: not available in this build"); }

}  // namespace zuro
