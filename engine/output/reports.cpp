#include "output/reports.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/checked_writes.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"
#include "core/timers.h"
#include "interactions/energy.h"
#include "interactions/forces.h"
#include "output/volume_measures.h"
#include "output/volume_temperature.h"

namespace zuro {

namespace {

struct ReportValues {
    double hsu = 0.0, usu = 0.0;
    double T = 0.0;
    double typeT[MAX_TYPES + 1] = {};
    double vx = 0.0, vy = 0.0, vz = 0.0;
};

// The six stress components xx, yy, zz, xy, yz, zx of one group, in Mbar.
using Stress6 = std::array<double, 6>;

double timeColumn(double time) { return time * G.TIME_UNIT; }

void putRow(FILE* f, const std::string& row) {
    if (!f) return;
    PUT_LINE(f, row);
    // The workbench may plot the file while the run goes on.
    FLUSH_OUTPUT(f);
}

std::string field30(const std::string& text) {
    std::string s = text.substr(0, 30);
    s.resize(30, ' ');
    return s;
}

void energies(ReportValues& r) {
    double e = EPOT();
    if (!G.FULLY_PERIODIC) e += EWALL();
    r.hsu = (e + EKIN()) * G.ENERGY_UNIT;
    r.usu = e * G.ENERGY_UNIT;
}

void typeTemperatures(ReportValues& r, int from) {
    for (int t = from; t <= MAX_TYPES; ++t) r.typeT[t] = TEMP_VOL_TYP(0, t);
}

ReportValues computeReport() {
    ReportValues r;
    energies(r);
    r.T = TEMP_VOL_TYP(0, 0);
    typeTemperatures(r, 1);
    AVER_VEL_COM(r.vx, r.vy, r.vz, 0, 0);
    return r;
}

// Larger than the total energy per particle of any system the engine can
// model, the binding of the heaviest atom's electrons in an external quantum
// engine included (about 1e6 eV).
constexpr double MAX_PHYSICAL_ENERGY_EV = 1e7;

// A run whose numbers were lost (an energy that overflowed, particles that
// flew to no position) or that plainly diverged stops instead of reporting
// them as results.
void refuseLostNumbers(const ReportValues& r) {
    if (!std::isfinite(r.hsu) || !std::isfinite(r.T)) {
        ERR_MSG(ERROR_IN_COMMAND() + "the energy or temperature at step " + std::to_string(G.ISTEP) +
                " is not a finite number (the run diverged)");
    }
    if (const int i = FIRST_LOST_PARTICLE(); i != 0) {
        ERR_MSG(ERROR_IN_COMMAND() + "the position or velocity of particle " + std::to_string(i) + " at step " +
                std::to_string(G.ISTEP) + " is not a finite number (the run diverged)");
    }
    if (std::fabs(r.hsu) > MAX_PHYSICAL_ENERGY_EV) {
        char energy[32];
        std::snprintf(energy, sizeof energy, "%.3e", r.hsu);
        ERR_MSG(ERROR_IN_COMMAND() + "the total energy at step " + std::to_string(G.ISTEP) + " is " + energy +
                " eV per particle, beyond any physical value (the run diverged)");
    }
}

void writeParamRow(double time, const ReportValues& r) {
    refuseLostNumbers(r);
    std::string row = fmtE(12, 5, timeColumn(time));
    for (double v : {r.hsu, r.usu, r.T, r.typeT[1], r.typeT[2], r.typeT[3], r.typeT[4], r.vx * G.VELOCITY_UNIT_KMS,
                     r.vy * G.VELOCITY_UNIT_KMS, r.vz * G.VELOCITY_UNIT_KMS}) {
        row += fmtE3(15, 6, v);
    }
    row += fmtI(15, G.LINK_COUNT);
    row += fmtE3(15, 6, GETKINENCENTREOFMASS());
    putRow(G.PARAM_RES.get(), row);
}

void consoleBlock(double time, const ReportValues& r) {
    CONSOLE_LINE(FreeLine().text(std::string(62, '=')));
    const char* label = G.TIME_UNIT == 1.0 ? "  TIME=" : "  TIME(pcsec)=";
    CONSOLE_LINE(label + fmtE(12, 5, timeColumn(time)) + "  HS=" + fmtE(12, 6, r.hsu) + "  T(K)=" +
                 fmtE(12, 5, r.T));
}

void stressConsole(const Stress6& s, const char* lastLabel) {
    CONSOLE_LINE("  SX(Mbar)=" + fmtE(12, 5, s[0]) + "  SXY(Mbar)=" + fmtE(12, 5, s[3]));
    CONSOLE_LINE("  SY(Mbar)=" + fmtE(12, 5, s[1]) + "  SYZ(Mbar)=" + fmtE(12, 5, s[4]));
    CONSOLE_LINE("  SZ(Mbar)=" + fmtE(12, 5, s[2]) + "  " + lastLabel + fmtE(12, 5, s[5]));
}

// Mbar per internal energy over the volume V > 0 (internal length units
// cubed).
double mbarFactor(double V) {
    return G.ENERGY_UNIT * EV_PER_A3_IN_MBAR / (V * G.LENGTH_UNIT * G.LENGTH_UNIT * G.LENGTH_UNIT);
}

// Converts the sums of group g in place to Mbar and subtracts the kinetic
// term of the particles `each` visits when it is asked for; returns the
// stresses and accumulates -sum m v_a^2 f into kinetic.
template <typename Visit>
Stress6 convertGroup(size_t g, double f, bool thermal, Visit each, std::array<double, 3>* kinetic) {
    auto& S = G.STRESS_SUM;
    for (auto& component : S) component[g] *= f;
    if (thermal) {
        const auto [xx, yy, zz, xy, yz, zx] = KINETIC_TENSOR(each);
        S[0][g] -= xx * f;
        S[1][g] -= yy * f;
        S[2][g] -= zz * f;
        S[3][g] -= xy * f;
        S[4][g] -= yz * f;
        S[5][g] -= zx * f;
        if (kinetic) *kinetic = {-xx * f, -yy * f, -zz * f};
    }
    Stress6 s;
    for (size_t c = 0; c < 6; ++c) s[c] = S[c][g];
    return s;
}

// The volume a report's stresses are taken over (STRESS_SYSTEM_VOLUME), with
// the open direction that leaves it 0; a start without a volume takes the
// first one the particles span as the reference.
struct StressVolume {
    double V = 0.0;
    char flat = 0;
};

StressVolume stressVolume() {
    StressVolume r;
    r.V = STRESS_SYSTEM_VOLUME(&r.flat);
    if (!std::isfinite(r.V)) {
        char volume[32];
        std::snprintf(volume, sizeof volume, "%.3e", r.V * G.LENGTH_UNIT * G.LENGTH_UNIT * G.LENGTH_UNIT);
        ERR_MSG(ERROR_IN_COMMAND() + "the volume of the system at step " + std::to_string(G.ISTEP) + " is " + volume +
                " A^3, not a finite number: its stress cannot be reported");
    }
    if (!(G.STRESS_VOLUME[0] > 0.0) && r.V > 0.0) {
        G.STRESS_VOLUME[0] = G.STRESS_VOLUME0[0] = r.V;
        for (int k = 1; k <= G.N_VOLUMES; ++k) {
            const size_t v = static_cast<size_t>(k);
            G.STRESS_VOLUME0[v] = G.VOL_COUNT[v] * r.V / G.N_PARTICLES;
        }
    }
    return r;
}

// Said on the console and, in a line the readers of the columns pass over,
// in the file: the particles span no volume, so there is no stress to give.
void stressNotDefined(FILE* f, double time, const std::string& reason) {
    const std::string why = "the stress is not defined: " + reason;
    CONSOLE_LINE("  " + why);
    putRow(f, "! Time" + fmtE(14, 6, timeColumn(time)) + ": " + why);
}

std::string noExtent(char flat) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the particles span less than %.4g A across the open direction %c, the reach of their "
                  "interactions (a single layer has no volume)",
                  THINNEST_VOLUME() * G.LENGTH_UNIT, flat);
    return text;
}

// A stress that is no finite number stops the run before it reaches a file.
void refuseLostStress(const Stress6& s) {
    for (double v : s) {
        if (!std::isfinite(v)) {
            ERR_MSG(ERROR_IN_COMMAND() + "the stress at step " + std::to_string(G.ISTEP) +
                    " is not a finite number (the run diverged)");
        }
    }
}

std::string stressRow(double time, double sigm, double press, const Stress6& s) {
    std::string row = fmtE(14, 6, timeColumn(time)) + fmtE(14, 6, sigm) + fmtE(14, 6, press);
    for (double v : s) row += fmtE(14, 6, v);
    return row;
}

// The whole-system stress of a report over the volume `vol`: STRESS.RES
// row and console lines; with `sideRow`, the kinetic part goes to its own
// file first.
void systemStress(double time, bool sideRow, const StressVolume& vol) {
    if (!(vol.V > 0.0)) {
        stressNotDefined(G.STRESS_RES.get(), time, noExtent(vol.flat));
        return;
    }
    const double V = vol.V;
    const double f = mbarFactor(V);
    std::array<double, 3> K{};
    const Stress6 s = convertGroup(0, f, G.TSTRESS_ON,
                                   [](auto fn) {
                                       for (int i = 1; i <= G.N_PARTICLES; ++i) fn(i);
                                   },
                                   &K);
    refuseLostStress(s);
    G.STRESS_VOLUME_RATIO = G.STRESS_VOLUME[0] / V;
    const double press = (s[0] + s[1] + s[2]) / 3.0;
    if (sideRow && G.TSTRESS_ON) {
        putRow(G.THERMAL_STRESS_RES.get(), fmtE(15, 3, timeColumn(time)) +
                                               fmtE(15, 3, (K[0] + K[1] + K[2]) / 3.0) + fmtE(15, 3, K[0]) +
                                               fmtE(15, 3, K[1]) + fmtE(15, 3, K[2]));
    }
    putRow(G.STRESS_RES.get(), stressRow(time, G.STRESS_VOLUME_RATIO, press, s));
    stressConsole(s, "SZX(Mbar)=");
    // With an open direction the volume is the particles' own: say it.
    if (!G.FULLY_PERIODIC)
        CONSOLE_LINE("  V(A^3)=" + fmtE(12, 5, V * G.LENGTH_UNIT * G.LENGTH_UNIT * G.LENGTH_UNIT) +
                     "  (open directions: the extent of the particles)");
}

int tracedCount() {
    int k = 0;
    while (k < 10 && G.TRACE_ATOMS[static_cast<size_t>(k + 1)] > 0) ++k;
    return k;
}

}  // namespace

void TRACE_ATOMS_ROW(double time) {
    const int K = tracedCount();
    if (K == 0) return;
    std::string row = fmtES(15, 5, timeColumn(time), 3);
    for (int j = 1; j <= K; ++j) {
        const int i = G.TRACE_ATOMS[static_cast<size_t>(j)];
        if (i > G.N_PARTICLES) {
            ERR_MSG("Error in trace_atoms: particle " + std::to_string(i) + " does not exist");
        }
        const size_t p = static_cast<size_t>(i);
        for (double v : {POS_X(i), POS_Y(i), POS_Z(i), G.VEL_X[p], G.VEL_Y[p], G.VEL_Z[p]}) {
            row += fmtES(15, 5, v, 3);
        }
    }
    putRow(G.TRACE_ATOMS_RES.get(), row);
}

namespace {

// Relative change of x against its reference; none without a reference.
double strain(double x, double x0) { return x0 != 0.0 ? (x - x0) / x0 : 0.0; }

void boxStrainReport(double time) {
    // The full-tensor clamp keeps its own edge lengths; const_deform and the
    // box changes of change_size (which never run with that clamp) keep
    // BOX_EDGE.
    const bool ownEdges = G.PRESS_DEFORMATION || G.CHANGE_SIZE_ON != 0;
    const std::array<double, 3>& now = ownEdges ? G.BOX_EDGE : G.BOX_EDGE_NOW;
    const std::array<double, 3>& ref = G.BOX_EDGE0;
    CONSOLE_LINE("  da(A)=" + fmtE(12, 5, (now[0] - ref[0]) * G.LENGTH_UNIT) + "  db(A)=" +
                 fmtE(12, 5, (now[1] - ref[1]) * G.LENGTH_UNIT) + "  dc(A)=" +
                 fmtE(12, 5, (now[2] - ref[2]) * G.LENGTH_UNIT));
    const double ea = strain(now[0], ref[0]), eb = strain(now[1], ref[1]), ec = strain(now[2], ref[2]);
    CONSOLE_LINE("  da/a= " + fmtE(12, 5, ea) + "  db/b= " + fmtE(12, 5, eb) + "  dc/c= " + fmtE(12, 5, ec));
    const auto& S = G.STRESS_SUM;
    std::string row = fmtE(14, 6, timeColumn(time)) + fmtE(14, 6, ea) + fmtE(14, 6, eb) + fmtE(14, 6, ec);
    for (size_t c = 0; c < 3; ++c) row += fmtE(14, 6, S[c][0]);
    putRow(G.STRESSB_RES.get(), row);
}

void changeboxRow(double time, const ReportValues& r) {
    const auto& S = G.STRESS_SUM;
    const double V = BOX_VOLUME();
    const double eps = V != 0.0 ? G.VOLUME0_REDUCED / V : 0.0;
    std::string row = fmtE(14, 6, timeColumn(time)) + fmtE(14, 6, eps) + fmtE(14, 6, r.T) +
                      fmtE(14, 6, (S[0][0] + S[1][0] + S[2][0]) / 3.0);
    for (size_t c = 0; c < 3; ++c) row += fmtE(14, 6, S[c][0]);
    row += fmtE(14, 6, r.usu);
    putRow(G.CHANGEBOX_RES.get(), row);
}

void volumeReport(double time, int k, const StressVolume& vol) {
    const size_t v = static_cast<size_t>(k);
    CONSOLE_LINE(FreeLine().text("--------").text(field30(G.VOL_NAME[v])));
    CONSOLE_LINE("  T(K)=" + fmtE(12, 5, TEMP_VOL_TYP(k, 0)));

    const int first = GET_OFFSET(k);
    const int count = G.VOL_COUNT[v];
    auto members = [first, count](auto fn) {
        for (int j = 0; j < count; ++j) fn(G.VOL_MEMBERS[static_cast<size_t>(first + j)]);
    };

    // A volume's stress is its members' share of the virial over their
    // share of the system's volume, count / N of it: a volume that holds
    // every particle reads as the whole system.
    const double Vk = G.VOL_COUNT[v] * vol.V / G.N_PARTICLES;
    if (G.STRESS_ON && !(Vk > 0.0)) {
        stressNotDefined(G.VOL_FILES[v][1].get(), time, count == 0 ? "the volume holds no particles" : noExtent(vol.flat));
    } else if (G.STRESS_ON) {
        G.STRESS_VOLUME[v] = Vk;
        const Stress6 s = convertGroup(v, mbarFactor(Vk), G.TSTRESS_ON, members, nullptr);
        refuseLostStress(s);
        const double press = (s[0] + s[1] + s[2]) / 3.0;
        CONSOLE_LINE("  PR(Mbar)=" + fmtE(12, 5, press));
        stressConsole(s, "SXZ(Mbar)=");
        putRow(G.VOL_FILES[v][1].get(), stressRow(time, G.STRESS_VOLUME0[v] / Vk, press, s));
    }

    double vx, vy, vz;
    AVER_VEL_COM(vx, vy, vz, k, 0);
    std::string row = fmtE(14, 6, timeColumn(time));
    for (int t = 1; t <= MAX_TYPES; ++t) row += fmtE(14, 6, TEMP_VOL_TYP(k, t));
    for (double c : {vx, vy, vz}) row += fmtE(14, 6, c);
    // The potential energy of a volume is not measured.
    row += fmtE(14, 6, 0.0);
    putRow(G.VOL_FILES[v][2].get(), row);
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

void KINETIC_PARAM_ROW(double time) {
    ReportValues r;
    r.hsu = EKIN() * G.ENERGY_UNIT;
    r.T = TEMP_VOL_TYP(0, 0);
    typeTemperatures(r, 1);
    AVER_VEL_COM(r.vx, r.vy, r.vz, 0, 0);
    writeParamRow(time, r);
}

void REPORT_FIRST(double time) {
    // The first rows hold the stress of the starting positions, whatever
    // step the run starts at: that of the volumes too.
    G.STRESS_FOR_REPORT = true;
    if (G.STRESS_ON) STRESS_IN_VOLUMES();
    GLOBAL_FORCES();
    G.STRESS_FOR_REPORT = false;
    const ReportValues r = computeReport();
    TRACE_ATOMS_ROW(time);
    writeParamRow(time, r);
    G.PAIR_LINK_COUNT_REPORTED = G.LINK_COUNT;
    consoleBlock(time, r);
    const StressVolume vol = G.STRESS_ON ? stressVolume() : StressVolume{};
    if (G.STRESS_ON) systemStress(time, false, vol);
    for (int k = 1; k <= G.N_VOLUMES; ++k) volumeReport(time, k, vol);
}

void REPORT(double time) {
    TIMETOFILE();
    ReportValues r;
    energies(r);
    r.T = TEMP_VOL_TYP(0, 0);
    r.typeT[1] = TEMP_VOL_TYP(0, 1);
    TRACE_ATOMS_ROW(time);
    typeTemperatures(r, 2);
    AVER_VEL_COM(r.vx, r.vy, r.vz, 0, 0);
    writeParamRow(time, r);
    consoleBlock(time, r);
    const StressVolume vol = G.STRESS_ON ? stressVolume() : StressVolume{};
    if (G.STRESS_ON) systemStress(time, true, vol);
    if (G.CLAMP_MODE || G.CHANGE_SIZE_ON != 0) boxStrainReport(time);
    if (G.CHANGE_SIZE_ON != 0) changeboxRow(time, r);
    for (int k = 1; k <= G.N_VOLUMES; ++k) volumeReport(time, k, vol);
}

}  // namespace zuro
