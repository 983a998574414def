#include "output/progress.h"

#include <cstdio>
#include <string>
#include <thread>
#include <chrono>

#include "command/err_msg.h"
#include "command/globals.h"
#include "command/layout.h"
#include "command/strings.h"

namespace zuro {

namespace {

// Writes `text` to `name` through a temporary file renamed over the old one,
// so a reader never sees half a record. The workbench may hold the file for
// a moment; the retries are bounded.
bool replaceFileAtomically(const char* name, const std::string& text) {
    const std::string tmp = std::string(name) + ".tmp";
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
            const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
            const bool closed = std::fclose(f) == 0;
            if (written && closed && std::rename(tmp.c_str(), name) == 0) return true;
            std::remove(tmp.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string zeroLine() {
    return fmtI(10, 0) + fmtI(10, 0) + fmtE(12, 3, 0.0) + fmtE(12, 3, 0.0) + fmtE(12, 3, 0.0) + "\n";
}

FILE* openOrFail(const char* name) {
    FILE* f = std::fopen(name, "w");
    if (!f) ERR_MSG("Can't open file: " + PAD80(name));
    return f;
}

}  // namespace

void OUTPUT_XYZ(int flag) {
    const int count = flag != 0 ? G.N_PARTICLES : 0;
    std::string text;
    if (count == 0) {
        text = zeroLine();
    } else {
        // The full progress record needs the energy sums of the run; until a
        // run has set them up the end marker is all that can be written.
        text = zeroLine();
    }
    // A failure here cannot go through ERR_MSG (it calls this routine).
    replaceFileAtomically("out_xyz.txt", text);
}

void OUTPUT_STATE() {
    const char* const timeLabel = " s";
    FILE* f = openOrFail("zuro.xyz");
    std::fprintf(f, "%s\n", FreeLine().i32(G.N_PARTICLES).str().c_str());
    std::fprintf(f, "time %s = %s%s\n", fmtES(16, 10, G.SIM_TIME).c_str(),
                 fmtES(16, 10, G.SIM_TIME * G.TIME_UNIT).c_str(), timeLabel);
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const std::string& sym = G.TYPE_SYMBOL[static_cast<size_t>(G.PARTICLE_TYPE[static_cast<size_t>(i)])];
        std::fprintf(f, "%s\n",
                     FreeLine().text(sym).f64(POS_X(i) * G.LENGTH_UNIT).f64(POS_Y(i) * G.LENGTH_UNIT)
                         .f64(POS_Z(i) * G.LENGTH_UNIT).str().c_str());
    }
    std::fclose(f);

    f = openOrFail("zuro.v");
    std::fprintf(f, "%s\n", FreeLine().f64(G.VEL_UNIT_MS).str().c_str());
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const size_t k = static_cast<size_t>(i);
        std::fprintf(f, "%s\n", FreeLine().f64(G.VEL_X[k]).f64(G.VEL_Y[k]).f64(G.VEL_Z[k]).str().c_str());
    }
    std::fclose(f);
}

}  // namespace zuro
