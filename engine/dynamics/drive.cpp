/*
 * Applies a run's outside influences to the shared state in G: velocity kicks for particle groups,
 * launches of dummy atoms and the motion of six walls. Each wall step adds speed times TIME_STEP
 * to a wall's position, and the speeds used for walls 2 and 4 stay in G, where the trace row picks
 * them up. A launch takes the next run of consecutive particle numbers and moves FIRST_DUMMY on
 * for the call after it. Particle, wall and group numbers count from 1.
 */
#include "dynamics/drive.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/checked_writes.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/selection.h"
#include "dynamics/velocities.h"
#include "interactions/report_periods.h"

namespace zuro {

namespace {

size_t at(int i) { return static_cast<size_t>(i); }

// The speed of wall w at this step: its final speed ramped in with its
// relaxation time.
double rampedSpeed(int w) {
    const double trelax = G.WALL_TRELAX[at(w)];
    // Below the threshold the wall has its full speed at once, which also keeps a zero relaxation
    // time out of the division. Otherwise the speed starts at 0 and reaches about 63 % of its
    // final value when SIM_TIME equals trelax.
    if (trelax >= static_cast<double>(1e-10f)) return G.WALL_SPEED[at(w)] * (1.0 - std::exp(-G.SIM_TIME / trelax));
    return G.WALL_SPEED[at(w)];
}

double moveWall(int w) {
    const double v = rampedSpeed(w);
    G.WALL_POS[at(w)] += v * G.TIME_STEP;
    return v;
}

}  // namespace

void WALL_TRACE_ROW() {
    if (!G.WALL_TRACE) {
        // Its rows go with those of PARAM.RES: a run continued from a state
        // file appends to the rows of the run that saved it.
        G.WALL_TRACE.reset(std::fopen(WALL_TRACE_FILE, G.REWIND_RESULTS ? "w" : "a"));
        if (!G.WALL_TRACE) ERR_MSG(std::string("Can't create file: ") + WALL_TRACE_FILE);
    }
    const std::string row = FreeLine()
                                .f64(G.SIM_TIME)
                                .i32(G.CRACK_STOP_LINKS)
                                .f64(G.WALL_POS[4])
                                .f64(G.WALL_POS[2])
                                .f64(G.WALL_SPEED4_NOW)
                                .f64(G.WALL_SPEED2_NOW)
                                .str();
    PUT_LINE(G.WALL_TRACE.get(), row);
    FLUSH_OUTPUT(G.WALL_TRACE.get());
}

void START_SHOCK_WAVE(int step) {
    for (int g = 1; g <= G.SHOCK_ON && g <= MAX_SHOCK_GROUPS; ++g) {
        const ShockGroup& group = G.SHOCK_GROUPS[at(g)];
        if (group.startStep != step) continue;
        std::vector<int> members;
        switch (readSelectionFile(group.name, members)) {
            case SelectionFile::CantOpen: ERR_MSG("Error in select_from_file: Can't open file");
            case SelectionFile::BadData:
                ERR_MSG("Error in shock_wave: the group file " + group.name +
                        " must hold a count and that many particle numbers 1 to " + std::to_string(G.N_PARTICLES));
            case SelectionFile::Ok: break;
        }
        SELECT_NONE();
        for (size_t k = 0; k < members.size(); ++k) {
            const size_t p = at(members[k]);
            // When several groups start at the same step, the first member of the last one stays
            // recorded.
            if (k == 0) G.SHOCK_FIRST_PARTICLE = members[k];
            G.VEL_X[p] += group.vx;
            G.VEL_Y[p] += group.vy;
            G.VEL_Z[p] += group.vz;
            // Keeps the velocity after the kick, not the increment, so a particle in two groups
            // starting together keeps the sum of both.
            if (G.KEEP_SHOCK_VEL == 1) G.SHOCK_KEEP_VEL[p] = ShockKeepVel{1, G.VEL_X[p], G.VEL_Y[p], G.VEL_Z[p]};
        }
    }
}

void GETRANDOMXY(double& x, double& y, double& z) {
    const double u1 = RANF();
    const double u2 = RANF();
    if (G.BOX_LX == 0.0 || G.BOX_LY == 0.0)
        ERR_MSG("dummy_move command: pereodicity in a and b directions is required");
    x = u1 * G.BOX_LX * G.CELL_A[0] + u2 * G.BOX_LY * G.CELL_B[0] + G.REFLECT_PLANE_Z * G.CELL_C[0];
    y = u1 * G.BOX_LX * G.CELL_A[1] + u2 * G.BOX_LY * G.CELL_B[1] + G.REFLECT_PLANE_Z * G.CELL_C[1];
    z = u1 * G.BOX_LX * G.CELL_A[2] + u2 * G.BOX_LY * G.CELL_B[2] + G.REFLECT_PLANE_Z * G.CELL_C[2];
}

void MOVE_DUMMY_ATOM() {
    const auto& d = G.DUMMY_DIRECTION;
    const double norm = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A zero direction would launch every atom with an undefined velocity.
    if (norm == 0.0) ERR_MSG("dummy_move command: the launch direction must not be zero");
    double v[3];
    // The direction is given in components along the cell vectors: (0, 0, -2) has norm 2 and gives
    // -DUMMY_SPEED times CELL_C.
    for (size_t k = 0; k < 3; ++k) v[k] = G.DUMMY_SPEED * (d[0] * G.CELL_A[k] + d[1] * G.CELL_B[k] + d[2] * G.CELL_C[k]) / norm;
    for (int j = 1; j <= G.DUMMY_BATCH; ++j) {
        const int i = G.FIRST_DUMMY + j - 1;
        // A batch never runs past the last particle.
        if (i > G.N_PARTICLES) break;
        G.VEL_X[at(i)] = v[0];
        G.VEL_Y[at(i)] = v[1];
        G.VEL_Z[at(i)] = v[2];
        if (G.LIST_ON) G.LIST_DISP_Z[at(i)] = 1e19;
        GETRANDOMXY(POS_X(i), POS_Y(i), POS_Z(i));
    }
    // With 100 particles, FIRST_DUMMY 95 and a batch of 5, this call launches 95 to 99, the next
    // only 100, and then FIRST_DUMMY becomes 0. The sum is formed in long long so that it cannot
    // overflow int.
    const long long next = static_cast<long long>(G.FIRST_DUMMY) + G.DUMMY_BATCH;
    G.FIRST_DUMMY = (G.DUMMY_BATCH > 0 && next <= G.N_PARTICLES) ? static_cast<int>(next) : 0;
}

void UPDATE_WALL_POSITION() {
    moveWall(1);
    moveWall(3);
    // With a limit of 10 and 500 reported links, 490 remaining links do not stop the walls but 489
    // do. The test precedes the moves of walls 2 and 4 so that a stop counts in this step, and
    // zeroing the limit makes it fire once.
    if (G.CRACK_STOP_LINKS > 0 && G.CRACK_STOP_LINKS < G.PAIR_LINK_COUNT_REPORTED - G.LINK_COUNT) {
        CONSOLE_LINE(" ((nLinkKadr0-nLinkKadr) > nLinkCrackStopWallY)");
        CONSOLE_LINE(" wall(Y) velosities set to 0.0");
        G.WALL_SPEED[2] = 0.0;
        G.WALL_SPEED[4] = 0.0;
        G.CRACK_STOP_LINKS = 0;
    }
    G.WALL_SPEED2_NOW = moveWall(2);
    // While the b walls oscillate, wall 4 keeps the speed of its last step.
    if (!(G.Y_WALL_AMPLITUDE > 0.0)) G.WALL_SPEED4_NOW = rampedSpeed(4);
    G.WALL_POS[4] += G.WALL_SPEED4_NOW * G.TIME_STEP;
    moveWall(5);
    moveWall(6);
}

}  // namespace zuro
