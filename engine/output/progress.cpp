#include "output/progress.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/checked_writes.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"
#include "core/strings.h"
#include "interactions/energy.h"
#include "output/item_lines.h"
#include "output/volume_temperature.h"

namespace zuro {

namespace {

// The side file of the snapshots: positions (A) and velocities (km/s) of
// every particle, appended at each snapshot.
constexpr const char* SNAPSHOT_SIDE_FILE = "snapshot_xv.txt";
// The workbench may hold the progress file for a moment.
constexpr int PROGRESS_ATTEMPTS = 200;
// Unit of the time in seconds on the snapshot and final-state comment lines.
constexpr const char* TIME_LABEL = " s";

std::string zeroLine() {
    return fmtI(10, 0) + fmtI(10, 0) + fmtE(12, 3, 0.0) + fmtE(12, 3, 0.0) + fmtE(12, 3, 0.0) + "\n";
}

// The element symbol of the particle's type, 5 characters; a type without
// one (no `type_symbols`) is written as its number, as other MD engines
// write types without elements, so the files stay XYZ and PDB files that
// readers take, with the types told apart.
std::string symbolOf(int i) {
    const int type = G.PARTICLE_TYPE[static_cast<size_t>(i)];
    const std::string& symbol = G.TYPE_SYMBOL[static_cast<size_t>(type)];
    if (symbol.find_first_not_of(' ') != std::string::npos) return symbol;
    const std::string number = std::to_string(type);
    return number + std::string(number.size() < 5 ? 5 - number.size() : 0, ' ');
}

std::string timeComment() {
    return fmtES(16, 10, G.SIM_TIME) + " = " + fmtES(16, 10, G.SIM_TIME * G.TIME_UNIT_SEC) + TIME_LABEL;
}

std::string velocityLine(int i) {
    const size_t k = static_cast<size_t>(i);
    return FreeLine().f64(G.VEL_X[k]).f64(G.VEL_Y[k]).f64(G.VEL_Z[k]).str();
}

}  // namespace

bool putText(FILE* f, const std::string& text) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }

void OUTPUT_XYZ(int flag) {
    const int count = flag != 0 ? G.N_PARTICLES : 0;
    if (count == 0) {
        // A failure here cannot go through ERR_MSG, which calls this routine.
        // Without room or leave for a new file, the line is written over the
        // start of the old one, which takes no new room; the file is never
        // left empty.
        const std::string line = zeroLine();
        if (!REPLACE_FILE("out_xyz.txt", [&](FILE* f) { return putText(f, line); }, PROGRESS_ATTEMPTS))
            OVERWRITE_FILE("out_xyz.txt", line);
        return;
    }
    double e = EPOT();
    if (!G.FULLY_PERIODIC) e += EWALL();
    const double T = TEMP_VOL_TYP(0, 0);
    const double E = (e + EKIN()) * G.ENERGY_UNIT;
    // Time, temperature and energy carry the digits of "PARAM.RES", so the
    // live graphs are as smooth as the report.
    const std::string head =
        fmtI(10, count) + fmtI(10, G.ISTEP - 1) + fmtE3(15, 6, G.SIM_TIME) + fmtE3(15, 6, T) + fmtE3(15, 6, E) + "\n";
    const double L = G.LENGTH_UNIT;
    const bool written = REPLACE_FILE("out_xyz.txt", [&](FILE* f) {
        bool ok = putText(f, head);
        WRITE_ITEM_LINES(
            1, count,
            [&](int i, std::string& text) {
                text += fmtI(5, G.PARTICLE_TYPE[static_cast<size_t>(i)]);
                text += fmtE(12, 3, POS_X(i) * L);
                text += fmtE(12, 3, POS_Y(i) * L);
                text += fmtE(12, 3, POS_Z(i) * L);
                text += '\n';
            },
            [&](const std::string& text) { ok = ok && putText(f, text); });
        return ok;
    }, PROGRESS_ATTEMPTS);
    if (!written) ERR_MSG("Can't open file: " + PAD80("out_xyz.txt"));
}

void OUTPUT_PDB_V() {
    const int n = G.N_PARTICLES;
    const double L = G.LENGTH_UNIT;
    if (!G.SNAPSHOT_XV) G.SNAPSHOT_XV.reset(std::fopen(SNAPSHOT_SIDE_FILE, "w"));
    if (FILE* f = G.SNAPSHOT_XV.get()) {
        const double seconds = G.SIM_TIME * G.TIME_UNIT_SEC;
        WRITE_ITEM_LINES(
            1, n,
            [&](int i, std::string& text) {
                const size_t k = static_cast<size_t>(i);
                text += " " + fmtI(8, i) + fmtF(13, 5, POS_X(i) * L) + fmtF(13, 5, POS_Y(i) * L) +
                        fmtF(13, 5, POS_Z(i) * L) + fmtF(13, 5, G.VEL_X[k] * G.VELOCITY_UNIT_KMS) +
                        fmtF(13, 5, G.VEL_Y[k] * G.VELOCITY_UNIT_KMS) + fmtF(13, 5, G.VEL_Z[k] * G.VELOCITY_UNIT_KMS) +
                        fmtE(14, 5, seconds) + "\n";
            },
            [&](const std::string& text) { PUT_BYTES(f, text.data(), text.size()); });
        FLUSH_OUTPUT(f);
    }

    std::string number = fmtI(8, G.ISTEP - 1);
    for (char& c : number) {
        if (c == ' ') c = '0';
    }
    const std::string base = "pdb_v/" + number;

    WholeFile pdb(base + ".pdb");
    if (!pdb.isOpen()) return;
    pdb.line("REMARK    " + timeComment());
    WRITE_ITEM_LINES(
        1, n,
        [&](int i, std::string& text) {
            text += "ATOM" + std::string(8, ' ') + symbolOf(i).substr(0, 2) + std::string(16, ' ') +
                    fmtF(8, 3, POS_X(i) * L) + fmtF(8, 3, POS_Y(i) * L) + fmtF(8, 3, POS_Z(i) * L) + "\n";
        },
        [&](const std::string& text) { pdb.text(text); });
    pdb.close();

    WholeFile vel(base + ".v");
    if (!vel.isOpen()) return;
    vel.line(FreeLine().f64(G.VELOCITY_UNIT));
    WRITE_ITEM_LINES(
        1, n, [](int i, std::string& text) { text += velocityLine(i) + "\n"; },
        [&](const std::string& text) { vel.text(text); });
    vel.close();

    if (!G.DUMP_VEL) G.DUMP_VEL.reset(std::fopen("dump.vel", "w"));
    if (FILE* f = G.DUMP_VEL.get()) {
        PUT_LINE(f, FreeLine().text("ITEM:TIMESTEP"));
        PUT_LINE(f, FreeLine().i32(G.ISTEP - 1));
        PUT_LINE(f, FreeLine().text("ITEM:NUMBER OF ATOMS"));
        PUT_LINE(f, FreeLine().i32(n));
        PUT_LINE(f, FreeLine().text("ITEM:BOX BOUNDS"));
        PUT_LINE(f, FreeLine().text("DIM1"));
        PUT_LINE(f, FreeLine().text("DIM2"));
        PUT_LINE(f, FreeLine().text("DIM3"));
        PUT_LINE(f, FreeLine().text("ITEM:ATOMS"));
        WRITE_ITEM_LINES(
            1, n,
            [](int i, std::string& text) {
                const size_t k = static_cast<size_t>(i);
                text += fmtI(8, i) + " " + fmtI(4, G.PARTICLE_TYPE[k]) + fmtE(14, 5, G.VEL_X[k]) +
                        fmtE(14, 5, G.VEL_Y[k]) + fmtE(14, 5, G.VEL_Z[k]) + "\n";
            },
            [&](const std::string& text) { PUT_BYTES(f, text.data(), text.size()); });
        FLUSH_OUTPUT(f);
    }
}

void OUTPUT_STATE() {
    const double L = G.LENGTH_UNIT;
    // Final files of lost numbers would look like a finished run's.
    if (const int i = FIRST_LOST_PARTICLE(); i != 0)
        ERR_MSG("Error in the final state: particle " + std::to_string(i) +
                " has a position or velocity that is not a finite number (the run diverged)");
    WholeFile xyz("zuro.xyz");
    if (!xyz.isOpen()) ERR_MSG("Can't open file: " + PAD80("zuro.xyz"));
    xyz.line(FreeLine().i32(G.N_PARTICLES));
    xyz.line("time " + timeComment());
    WRITE_ITEM_LINES(
        1, G.N_PARTICLES,
        [&](int i, std::string& text) {
            text += FreeLine().text(symbolOf(i)).f64(POS_X(i) * L).f64(POS_Y(i) * L).f64(POS_Z(i) * L).str() + "\n";
        },
        [&](const std::string& text) { xyz.text(text); });
    xyz.close();

    WholeFile vel("zuro.v");
    if (!vel.isOpen()) ERR_MSG("Can't open file: " + PAD80("zuro.v"));
    vel.line(FreeLine().f64(G.VELOCITY_UNIT));
    WRITE_ITEM_LINES(
        1, G.N_PARTICLES, [](int i, std::string& text) { text += velocityLine(i) + "\n"; },
        [&](const std::string& text) { vel.text(text); });
    vel.close();
}

}  // namespace zuro
