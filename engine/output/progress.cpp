#include "output/progress.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "command/err_msg.h"
#include "command/globals.h"
#include "command/layout.h"
#include "command/strings.h"
#include "interactions/energy.h"
#include "output/item_lines.h"
#include "output/volume_temperature.h"

namespace zuro {

namespace {

// The side file of the snapshots: positions (A) and velocities (km/s) of
// every particle, appended at each snapshot.
constexpr const char* SNAPSHOT_SIDE_FILE = "snapshot_xv.txt";
// Unit of the time in seconds on the snapshot and final-state comment lines.
constexpr const char* TIME_LABEL = " s";

// Writes `name` through a temporary file renamed over the old one, so a
// reader never sees half a record; write(f) writes the text and tells
// whether it could. The workbench may hold the file for a moment; the
// retries are bounded.
bool replaceFileAtomically(const char* name, FunctionRef<bool(FILE*)> write) {
    const std::string tmp = std::string(name) + ".tmp";
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
            const bool written = write(f);
            const bool closed = std::fclose(f) == 0;
            if (written && closed && std::rename(tmp.c_str(), name) == 0) return true;
            std::remove(tmp.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool putText(FILE* f, const std::string& text) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }

std::string zeroLine() {
    return fmtI(10, 0) + fmtI(10, 0) + fmtE(12, 3, 0.0) + fmtE(12, 3, 0.0) + fmtE(12, 3, 0.0) + "\n";
}

FILE* openOrFail(const char* name) {
    FILE* f = std::fopen(name, "w");
    if (!f) ERR_MSG("Can't open file: " + PAD80(name));
    return f;
}

void putLine(FILE* f, const std::string& line) {
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
}

const std::string& symbolOf(int i) {
    return G.TYPE_SYMBOL[static_cast<size_t>(G.PARTICLE_TYPE[static_cast<size_t>(i)])];
}

std::string timeComment() {
    return fmtES(16, 10, G.SIM_TIME) + " = " + fmtES(16, 10, G.SIM_TIME * G.TIME_UNIT_SEC) + TIME_LABEL;
}

std::string velocityLine(int i) {
    const size_t k = static_cast<size_t>(i);
    return FreeLine().f64(G.VEL_X[k]).f64(G.VEL_Y[k]).f64(G.VEL_Z[k]).str();
}

}  // namespace

void OUTPUT_XYZ(int flag) {
    const int count = flag != 0 ? G.N_PARTICLES : 0;
    if (count == 0) {
        // A failure here cannot go through ERR_MSG, which calls this routine.
        replaceFileAtomically("out_xyz.txt", [](FILE* f) { return putText(f, zeroLine()); });
        return;
    }
    double e = EPOT();
    if (!G.FULLY_PERIODIC) e += EWALL();
    const double T = TEMP_VOL_TYP(0, 0);
    const double E = (e + EKIN()) * G.ENERGY_UNIT;
    // Time, temperature and energy carry the digits of "PARAM.RES", so the
    // live graphs are as smooth as the report.
    const std::string head =
        fmtI(10, count) + fmtI(10, G.ISTEP) + fmtE3(15, 6, G.SIM_TIME) + fmtE3(15, 6, T) + fmtE3(15, 6, E) + "\n";
    const double L = G.LENGTH_UNIT;
    const bool written = replaceFileAtomically("out_xyz.txt", [&](FILE* f) {
        return putText(f, head) && WRITE_ITEM_LINES(f, 1, count, [&](int i, std::string& text) {
                   text += fmtI(5, G.PARTICLE_TYPE[static_cast<size_t>(i)]);
                   text += fmtE(12, 3, POS_X(i) * L);
                   text += fmtE(12, 3, POS_Y(i) * L);
                   text += fmtE(12, 3, POS_Z(i) * L);
                   text += '\n';
               });
    });
    if (!written) ERR_MSG("Can't open file: " + PAD80("out_xyz.txt"));
}

void OUTPUT_PDB_V() {
    const int n = G.N_PARTICLES;
    const double L = G.LENGTH_UNIT;
    if (!G.SNAPSHOT_XV) G.SNAPSHOT_XV.reset(std::fopen(SNAPSHOT_SIDE_FILE, "w"));
    if (FILE* f = G.SNAPSHOT_XV.get()) {
        const double seconds = G.SIM_TIME * G.TIME_UNIT_SEC;
        WRITE_ITEM_LINES(f, 1, n, [&](int i, std::string& text) {
            const size_t k = static_cast<size_t>(i);
            text += " " + fmtI(8, i) + fmtF(13, 5, POS_X(i) * L) + fmtF(13, 5, POS_Y(i) * L) +
                    fmtF(13, 5, POS_Z(i) * L) + fmtF(13, 5, G.VEL_X[k] * G.VELOCITY_UNIT_KMS) +
                    fmtF(13, 5, G.VEL_Y[k] * G.VELOCITY_UNIT_KMS) + fmtF(13, 5, G.VEL_Z[k] * G.VELOCITY_UNIT_KMS) +
                    fmtE(14, 5, seconds) + "\n";
        });
        std::fflush(f);
    }

    std::string number = fmtI(8, G.ISTEP - 1);
    for (char& c : number) {
        if (c == ' ') c = '0';
    }
    const std::string base = "pdb_v/" + number;

    FILE* pdb = std::fopen((base + ".pdb").c_str(), "w");
    if (!pdb) return;
    putLine(pdb, "REMARK    " + timeComment());
    WRITE_ITEM_LINES(pdb, 1, n, [&](int i, std::string& text) {
        text += "ATOM" + std::string(8, ' ') + symbolOf(i).substr(0, 2) + std::string(16, ' ') +
                fmtF(8, 3, POS_X(i) * L) + fmtF(8, 3, POS_Y(i) * L) + fmtF(8, 3, POS_Z(i) * L) + "\n";
    });
    std::fclose(pdb);

    FILE* vel = std::fopen((base + ".v").c_str(), "w");
    if (!vel) return;
    putLine(vel, FreeLine().f64(G.VELOCITY_UNIT));
    WRITE_ITEM_LINES(vel, 1, n, [](int i, std::string& text) { text += velocityLine(i) + "\n"; });
    std::fclose(vel);

    if (!G.DUMP_VEL) G.DUMP_VEL.reset(std::fopen("dump.vel", "w"));
    if (FILE* f = G.DUMP_VEL.get()) {
        putLine(f, FreeLine().text("ITEM:TIMESTEP"));
        putLine(f, FreeLine().i32(G.ISTEP - 1));
        putLine(f, FreeLine().text("ITEM:NUMBER OF ATOMS"));
        putLine(f, FreeLine().i32(n));
        putLine(f, FreeLine().text("ITEM:BOX BOUNDS"));
        putLine(f, FreeLine().text("DIM1"));
        putLine(f, FreeLine().text("DIM2"));
        putLine(f, FreeLine().text("DIM3"));
        putLine(f, FreeLine().text("ITEM:ATOMS"));
        WRITE_ITEM_LINES(f, 1, n, [](int i, std::string& text) {
            const size_t k = static_cast<size_t>(i);
            text += fmtI(8, i) + " " + fmtI(4, G.PARTICLE_TYPE[k]) + fmtE(14, 5, G.VEL_X[k]) + fmtE(14, 5, G.VEL_Y[k]) +
                    fmtE(14, 5, G.VEL_Z[k]) + "\n";
        });
        std::fflush(f);
    }
}

void OUTPUT_STATE() {
    const double L = G.LENGTH_UNIT;
    FILE* f = openOrFail("zuro.xyz");
    putLine(f, FreeLine().i32(G.N_PARTICLES));
    putLine(f, "time " + timeComment());
    WRITE_ITEM_LINES(f, 1, G.N_PARTICLES, [&](int i, std::string& text) {
        text += FreeLine().text(symbolOf(i)).f64(POS_X(i) * L).f64(POS_Y(i) * L).f64(POS_Z(i) * L).str() + "\n";
    });
    std::fclose(f);

    f = openOrFail("zuro.v");
    putLine(f, FreeLine().f64(G.VELOCITY_UNIT));
    WRITE_ITEM_LINES(f, 1, G.N_PARTICLES, [](int i, std::string& text) { text += velocityLine(i) + "\n"; });
    std::fclose(f);
}

}  // namespace zuro
