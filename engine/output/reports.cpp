#include "output/reports.h"

#include <cstdio>
#include <string>

#include "command/err_msg.h"
#include "command/globals.h"
#include "command/layout.h"
#include "command/slices.h"
#include "command/timers.h"
#include "interactions/energy.h"
#include "interactions/forces.h"
#include "output/volume_temperature.h"

namespace zuro {

namespace {

struct ReportValues {
    double hsu = 0.0, usu = 0.0;
    double T = 0.0;
    double typeT[MAX_TYPES + 1] = {};
    double vx = 0.0, vy = 0.0, vz = 0.0;
};

ReportValues computeReport() {
    ReportValues r;
    double e = EPOT();
    if (!G.FULLY_PERIODIC) e += EWALL();
    r.hsu = (e + EKIN()) * G.ENERGY_UNIT;
    r.usu = e * G.ENERGY_UNIT;
    r.T = TEMP_VOL_TYP(0, 0);
    for (int t = 1; t <= MAX_TYPES; ++t) r.typeT[t] = TEMP_VOL_TYP(0, t);
    AVER_VEL_COM(r.vx, r.vy, r.vz, 0, 0);
    return r;
}

void writeParamRow(double time, const ReportValues& r) {
    FILE* f = G.PARAM_RES.get();
    if (!f) return;
    std::string row = fmtE(12, 5, time * G.TIME_UNIT);
    for (double v : {r.hsu, r.usu, r.T, r.typeT[1], r.typeT[2], r.typeT[3], r.typeT[4], r.vx * G.VELOCITY_UNIT_KMS,
                     r.vy * G.VELOCITY_UNIT_KMS, r.vz * G.VELOCITY_UNIT_KMS}) {
        row += fmtE3(15, 6, v);
    }
    row += fmtI(15, G.LINK_COUNT);
    row += fmtE3(15, 6, GETKINENCENTREOFMASS());
    std::fprintf(f, "%s\n", row.c_str());
    // The workbench may plot the file while the run goes on.
    std::fflush(f);
}

void consoleBlock(double time, const ReportValues& r) {
    CONSOLE_LINE(" " + std::string(62, '='));
    const char* label = G.TIME_UNIT == 1.0 ? "  TIME=" : "  TIME(pcsec)=";
    CONSOLE_LINE(label + fmtE(12, 5, time * G.TIME_UNIT) + "  HS=" + fmtE(12, 6, r.hsu) + "  T(K)=" +
                 fmtE(12, 5, r.T));
}

}  // namespace

double GETKINENCENTREOFMASS() {
    double M = 0.0, px = 0.0, py = 0.0, pz = 0.0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        const double m = G.TYPE_MASS[static_cast<size_t>(G.PARTICLE_TYPE[k])];
        M += m;
        px += m * G.VEL_X[k];
        py += m * G.VEL_Y[k];
        pz += m * G.VEL_Z[k];
    }
    if (M == 0.0) return 0.0;
    return 0.5 * (px * px + py * py + pz * pz) / M * G.ENERGY_UNIT;
}

void PPRINT0(double time) {
    GLOBAL_FORCES();
    const ReportValues r = computeReport();
    if (G.PROC_RANK == 0) writeParamRow(time, r);
    G.PAIR_LINK_COUNT_REPORTED = G.LINK_COUNT;
    consoleBlock(time, r);
}

void PPRINT(double time) {
    TIMETOFILE();
    if (G.N_PROCS > 1) PARAL_VELOSITY_EXCHANGE();
    const ReportValues r = computeReport();
    if (G.PROC_RANK == 0) writeParamRow(time, r);
    consoleBlock(time, r);
}

}  // namespace zuro
