#include <cstdio>
#include <string>

#include "core/checked_writes.h"
#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/layout.h"
#include "dynamics/run.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/pair_table_generation.h"
#include "output/progress.h"
#include "output/trajectory.h"
#include "output/volume_measures.h"

namespace zuro {

namespace {

// (Volumes a state file brought back were never checked by get_particles.)
void refuseUnsafeVolumeNames() {
    for (int k = 1; k <= G.N_VOLUMES; ++k) {
        CHECK_VOLUME_NAME(G.VOL_NAME[static_cast<size_t>(k)]);
        CHECK_VOLUME_FILES(G.VOL_NAME[static_cast<size_t>(k)], k - 1);
    }
}

std::string field30(const std::string& text) {
    std::string s = text.substr(0, 30);
    s.resize(30, ' ');
    return s;
}

// Opens a result file by the position rule of this run unless it is open.
void openResult(FilePtr& file, const char* name, bool rewind, bool binary = false) {
    if (file) return;
    const char* mode = rewind ? (binary ? "wb" : "w") : (binary ? "ab" : "a");
    file.reset(std::fopen(name, mode));
    if (!file) ERR_MSG("Can't create file:" + field30(name));
}

void writeHeader(FilePtr& file, const std::string& header) {
    if (!file) return;
    PUT_LINE(file.get(), header);
    FLUSH_OUTPUT(file.get());
}

std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Headers of the result files, in the plain form (time in internal units)
// or the picosecond form.
std::string paramHeader(bool ps) {
    if (!ps) {
        return blanks(2) + "TIME" + blanks(9) + "HSU" + blanks(9) + "USU" + blanks(13) + "T(K)" + blanks(11) +
               "T1(K)" + blanks(10) + "T2(K)" + blanks(8) + "T3(K)" + blanks(11) + "T4(K)" + blanks(11) + "vx" +
               blanks(11) + "vy" + blanks(11) + "vz" + blanks(11) + "nLinkKadr" + blanks(3) + "KinEnCenOfMa";
    }
    return blanks(2) + "TIME(pcsec)" + blanks(4) + "HSU" + blanks(11) + "USU" + blanks(15) + "T(K)" + blanks(13) +
           "T1(K)" + blanks(12) + "T2(K)" + blanks(10) + "T3(K)" + blanks(13) + "T4(K)" + blanks(13) + "vx" +
           blanks(13) + "vy" + blanks(13) + "vz" + blanks(13) + "nLinkKadr" + blanks(5) + "KinEnCenOfMa";
}

std::string timeTitle(bool ps, const char* plain, int plainGap, int psGap) {
    return ps ? std::string(plain) + "(pcsec)" + blanks(psGap) : std::string(plain) + blanks(plainGap);
}

std::string stressHeader(bool ps) {
    return blanks(2) + timeTitle(ps, "Time", 10, 3) + "Sigm" + blanks(10) + "PRESS" + blanks(9) + "S_XX" +
           blanks(10) + "S_YY" + blanks(10) + "S_ZZ" + blanks(10) + "S_XY" + blanks(10) + "S_YZ" + blanks(10) +
           "S_ZX";
}

std::string stressBHeader(bool ps) {
    return blanks(2) + timeTitle(ps, "Time", 10, 3) + "da/a" + blanks(11) + "db/b" + blanks(9) + "dc/c" +
           blanks(10) + "S_XX" + blanks(10) + "S_YY" + blanks(10) + "S_ZZ" + blanks(10) + "PRESS";
}

std::string partEnergHeader(bool ps) {
    return blanks(4) + timeTitle(ps, "time", 7, 1) + "E (eV)" + blanks(6) + "U (eV)" + blanks(8) + "X" +
           blanks(11) + "Y" + blanks(11) + "Z" + blanks(10) + "VX" + blanks(10) + "VY" + blanks(10) + "VZ";
}

std::string changeboxHeader(bool ps) {
    return blanks(2) + timeTitle(ps, "Time", 11, 4) + "eps" + blanks(10) + "temp" + blanks(9) + "press" +
           blanks(10) + "S_XX" + blanks(10) + "S_YY" + blanks(10) + "S_ZZ" + blanks(10) + "U";
}

std::string volumeTemperatureHeader(bool ps) {
    return blanks(2) + timeTitle(ps, "Time", 10, 3) + "TK" + blanks(12) + "TK2" + blanks(11) + "TK3" + blanks(11) +
           "TK4" + blanks(11) + "VX" + blanks(12) + "VY" + blanks(12) + "VZ" + blanks(12) + "U";
}

// The kinetic part of the whole-system stress, written with "tstress on".
std::string thermalStressHeader(bool ps) {
    std::string h = fmtA(15, ps ? "Time(pcsec)" : "Time");
    for (const char* label : {"PRESS_K", "K_XX", "K_YY", "K_ZZ"}) h += fmtA(15, label);
    return h;
}

std::string traceHeader(bool ps) {
    std::string h = fmtA(15, ps ? "Time(pcsec)" : "Time");
    for (const char* label : {"xTrace1", "yTrace1", "zTrace1", "vxTrace1", "vyTrace1", "vzTrace1"}) {
        h += fmtA(15, label);
    }
    return h;
}

void openVolumeFiles(bool rewind, bool headers, bool ps) {
    for (int k = 1; k <= G.N_VOLUMES; ++k) {
        const size_t v = static_cast<size_t>(k);
        const std::string& name = G.VOL_NAME[v];
        CONSOLE_LINE(FreeLine().text("Num particles in volume named: ").text(field30(name)).text(fmtI(6, G.VOL_COUNT[v])));
        VolumeFiles& files = G.VOL_FILES[v];
        auto open = [&](int digit, const std::string& header) {
            FilePtr& f = files[static_cast<size_t>(digit == 0 ? 1 : digit)];
            if (!f) {
                const std::string fileName = VOLUME_FILE_NAME(name, digit);
                f.reset(std::fopen(fileName.c_str(), rewind ? "w" : "a"));
                if (!f) ERR_MSG("Can't create file:" + field30(fileName));
            }
            if (headers) writeHeader(f, header);
        };
        if (G.STRESS_ON) open(0, stressHeader(ps));
        open(2, volumeTemperatureHeader(ps));
        if (G.RDF_SETTINGS[v].FIRST_STEP >= 0) open(3, blanks(3) + "R(i)" + blanks(10) + "W(i)");
        if (G.MSD_SETTINGS[v].FIRST_STEP >= 0) open(4, blanks(3) + "time" + blanks(10) + "MSD");
        if (G.COND_REQUEST[v].B >= 0) {
            open(5, blanks(3) + "time" + blanks(13) + "LX" + blanks(13) + "LY" + blanks(13) + "LZ" + blanks(13) + "L");
        }
    }
}

}  // namespace

void INIT_SOLUTION() {
    const bool rewind = G.REWIND_RESULTS;
    const bool startSeries = G.FRESH_START || G.REWIND_RESULTS;
    const bool ps = G.TIME_UNIT != 1.0;
    refuseUnsafeVolumeNames();

    switch (G.INTEGRATOR_TYPE) {
        case INTEGRATOR_BEEMAN: CONSOLE_LINE(" Integration method: Beeman"); break;
        case INTEGRATOR_VERLET: CONSOLE_LINE(" Integration method: Verlet"); break;
        case INTEGRATOR_VELOCITY_VERLET: CONSOLE_LINE(" Integration method: Velocity Verlet"); break;
        case INTEGRATOR_GEAR: CONSOLE_LINE(" Integration method: Gear"); break;
        case INTEGRATOR_HARD_SPHERES: CONSOLE_LINE(" Integration method: Hard spheres"); break;
        default: break;
    }
    if (G.TRACE_ATOMS[1] > 0) {
        G.TRACE_ATOMS_RES.reset();
        openResult(G.TRACE_ATOMS_RES, "trace_atoms.res", rewind);
        writeHeader(G.TRACE_ATOMS_RES, traceHeader(ps));
    }
    if (G.QEQ_ON) {
        G.LENT_Q.reset();
        openResult(G.LENT_Q, "LENT.Q", rewind);
    }
    openResult(G.LENT_BIN, "LENT.BIN", rewind, true);
    openResult(G.PARAM_RES, "PARAM.RES", rewind);
    if (G.STRESS_ON) openResult(G.STRESS_RES, "STRESS.RES", rewind);
    if (G.CLAMP_MODE || G.CHANGE_SIZE_ON != 0) openResult(G.STRESSB_RES, "STRESSB.RES", rewind);
    if (G.STRESS_ON && G.TSTRESS_ON && !G.THERMAL_STRESS_RES) {
        openResult(G.THERMAL_STRESS_RES, "TSTRESS.RES", rewind);
        if (startSeries) writeHeader(G.THERMAL_STRESS_RES, thermalStressHeader(ps));
    }
    if (G.SHOCK_ON != 0) {
        openResult(G.PART_ENERG_RES, "part_energ.RES", rewind);
        if (startSeries) writeHeader(G.PART_ENERG_RES, partEnergHeader(ps));
    }
    if (G.CHANGE_SIZE_ON != 0) {
        openResult(G.CHANGEBOX_RES, "changebox.RES", rewind);
        if (startSeries) writeHeader(G.CHANGEBOX_RES, changeboxHeader(ps));
    }
    G.FORCE_ENERGY = 0.0;
    // A new series of result files after a state file goes on with the
    // saved time, as the step numbers do; "save 0" asks for no snapshot.
    if (G.FRESH_START) G.SIM_TIME = 0.0;
    if (startSeries && G.SAVE_PERIOD != 0) {
        WRITE_TRAJECTORY_FRAME(G.SIM_TIME);
        OUTPUT_PDB_V();
    }

    if (G.FRESH_START) {
        double lo, hi, ex, ey, ez;
        BOX_EXTENT_X(lo, hi, ex);
        BOX_EXTENT_Y(lo, hi, ey);
        BOX_EXTENT_Z(lo, hi, ez);
        G.EXTENT_VOLUME0 = ex * ey * ez;
    }

    if (startSeries) {
        writeHeader(G.PARAM_RES, paramHeader(ps));
        if (G.STRESS_ON) writeHeader(G.STRESS_RES, stressHeader(ps));
        if (G.CLAMP_MODE || G.CHANGE_SIZE_ON != 0) writeHeader(G.STRESSB_RES, stressBHeader(ps));
    }

    // Pair tables generated from their analytic form, once per "poten".
    INIT_GENERATED_TABLES();

    for (int i = 1; i <= G.N_PARTICLES; ++i) G.VOLUME_MASK[static_cast<size_t>(i)].volume = 0;
    int member = 1;
    for (int k = 1; k <= G.N_VOLUMES; ++k) {
        for (int j = 0; j < G.VOL_COUNT[static_cast<size_t>(k)]; ++j, ++member) {
            VolumeMaskEntry& e = G.VOLUME_MASK[static_cast<size_t>(G.VOL_MEMBERS[static_cast<size_t>(member)])];
            e.volume = k;
            e.member = true;
        }
    }
    openVolumeFiles(rewind, startSeries, ps);
}

void INIT_STRESS_DATA() {
    if (!G.FRESH_START) return;
    G.BOX_L0 = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    GET_CUBE_SIZE(G.CUBE_SIZE0[0], G.CUBE_SIZE0[1], G.CUBE_SIZE0[2], 0);
    G.STRESS_VOLUME[0] = STRESS_SYSTEM_VOLUME();
    G.STRESS_VOLUME0[0] = G.STRESS_VOLUME[0];
    if (G.STRESS_ON) GET_AVR_DXDYDZ(G.MEAN_OFFSET0[0][0], G.MEAN_OFFSET0[0][1], G.MEAN_OFFSET0[0][2], 0);
    for (int k = 1; k <= G.N_VOLUMES; ++k) {
        const size_t v = static_cast<size_t>(k);
        G.STRESS_VOLUME0[v] = G.VOL_COUNT[v] * G.STRESS_VOLUME[0] / G.N_PARTICLES;
        if (G.STRESS_ON) GET_AVR_DXDYDZ(G.MEAN_OFFSET0[v][0], G.MEAN_OFFSET0[v][1], G.MEAN_OFFSET0[v][2], k);
    }
}

}  // namespace zuro
