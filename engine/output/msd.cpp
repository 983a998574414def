// Mean-square displacement of a volume's members, unfolded across the
// periodic box: every step of the window adds each member's move, folded to
// its nearest image, to the member's summed displacement.

#include <string>

#include "core/checked_writes.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"
#include "interactions/box_geometry.h"
#include "output/volume_analyses.h"

namespace zuro {

namespace {

void start(MsdSettings& m, int first, int count) {
    m.PREV_POS.assign(3 * static_cast<size_t>(count), 0.0);
    m.SUM_DISP.assign(3 * static_cast<size_t>(count), 0.0);
    m.CURRENT = 0.0;
    m.STARTED = 1;
    for (int j = 0; j < count; ++j) {
        const int p = G.VOL_MEMBERS[static_cast<size_t>(first + j)];
        const size_t e = 3 * static_cast<size_t>(j);
        m.PREV_POS[e] = POS_X(p);
        m.PREV_POS[e + 1] = POS_Y(p);
        m.PREV_POS[e + 2] = POS_Z(p);
    }
}

void finish(MsdSettings& m) {
    m.STARTED = 0;
    m.PREV_POS.clear();
    m.SUM_DISP.clear();
}

// Adds member j's move since the previous sample to its summed displacement;
// returns the squared length of the sum.
double advance(MsdSettings& m, int j, int p) {
    const size_t e = 3 * static_cast<size_t>(j);
    const double now[3] = {POS_X(p), POS_Y(p), POS_Z(p)};
    double d[3] = {now[0] - m.PREV_POS[e], now[1] - m.PREV_POS[e + 1], now[2] - m.PREV_POS[e + 2]};
    NEAREST_IMAGE(d[0], d[1], d[2]);
    double s = 0.0;
    for (size_t a = 0; a < 3; ++a) {
        m.SUM_DISP[e + a] += d[a];
        s += m.SUM_DISP[e + a] * m.SUM_DISP[e + a];
        m.PREV_POS[e + a] = now[a];
    }
    return s;
}

// One sample of volume k; `chosen` 0 follows every member, else only that
// particle.
void sample(int k, int chosen) {
    MsdSettings& m = G.MSD_SETTINGS[static_cast<size_t>(k)];
    if (m.FIRST_STEP < 0 || G.ISTEP < m.FIRST_STEP || G.ISTEP > m.LAST_STEP) return;
    const int count = G.VOL_COUNT[static_cast<size_t>(k)];
    const int first = GET_OFFSET(k);
    // Arrays that don't fit the volume (a changed state) start a new window.
    if (m.STARTED != 0 && m.SUM_DISP.size() != 3 * static_cast<size_t>(count)) m.STARTED = 0;
    if (m.STARTED == 0) {
        start(m, first, count);
        // A window of one step has no displacement to report.
        if (G.ISTEP == m.LAST_STEP) finish(m);
        return;
    }
    if (chosen == 0) {
        double s = 0.0;
        for (int j = 0; j < count; ++j) s += advance(m, j, G.VOL_MEMBERS[static_cast<size_t>(first + j)]);
        // A volume without members has no displacement.
        m.CURRENT = count > 0 ? s / count : 0.0;
    } else {
        for (int j = 0; j < count; ++j) {
            if (G.VOL_MEMBERS[static_cast<size_t>(first + j)] == chosen) {
                m.CURRENT = advance(m, j, chosen);
                break;
            }
        }
    }
    const bool last = G.ISTEP == m.LAST_STEP;
    if (last || (m.PERIOD > 0 && (G.ISTEP - m.FIRST_STEP) % m.PERIOD == 0)) {
        FILE* f = VOLUME_RESULT_FILE(k, 4);
        const std::string row = fmtE(15, 5, G.SIM_TIME * G.TIME_UNIT) + fmtE(15, 5, m.CURRENT);
        PUT_LINE(f, row);
        FLUSH_OUTPUT(f);
    }
    if (last) finish(m);
}

}  // namespace

void GET_MSD(int k) {
    const int chosen = G.MSD_SETTINGS[static_cast<size_t>(k)].CHOSEN;
    if (chosen != 0) {
        GET_MSD_CHOSEN(k);
        return;
    }
    sample(k, 0);
}

void GET_MSD_CHOSEN(int k) { sample(k, G.MSD_SETTINGS[static_cast<size_t>(k)].CHOSEN); }

}  // namespace zuro
