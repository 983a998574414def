#include "dynamics/verlet_velocity.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "core/globals.h"
#include "core/threads.h"
#include "dynamics/clamps.h"
#include "dynamics/held_particles.h"
#include "dynamics/step_drives.h"
#include "interactions/box_geometry.h"
#include "interactions/forces.h"
#include "interactions/neighbour_list.h"
#include "interactions/report_periods.h"
#include "interactions/walls.h"
#include "output/volume_measures.h"

namespace zuro {

namespace {

// Half kick v += h F / m; fixed particles are held at rest.
void halfKick(double h, size_t i) {
    if (IS_FIXED(i)) {
        G.VEL_X[i] = G.VEL_Y[i] = G.VEL_Z[i] = 0.0;
        return;
    }
    const double m = PARTICLE_MASS(i);
    G.VEL_X[i] += h * G.FORCE_X[i] / m;
    G.VEL_Y[i] += h * G.FORCE_Y[i] / m;
    G.VEL_Z[i] += h * G.FORCE_Z[i] / m;
}

// Drift of particle i with the forces of the previous step.
void drift(double dt, double h2, size_t i) {
    if (IS_FIXED(i)) return;
    double dx, dy, dz;
    if (IS_PISTON(i)) {
        SHOCK_VELOCITY_AT(i, G.SIM_TIME, dx, dy, dz);
        dx *= dt;
        dy *= dt;
        dz *= dt;
    } else {
        const double m = PARTICLE_MASS(i);
        dx = h2 * G.FORCE_X[i] / m + dt * G.VEL_X[i];
        dy = h2 * G.FORCE_Y[i] / m + dt * G.VEL_Y[i];
        dz = h2 * G.FORCE_Z[i] / m + dt * G.VEL_Z[i];
    }
    const int p = static_cast<int>(i);
    POS_X(p) += dx;
    POS_Y(p) += dy;
    POS_Z(p) += dz;
    if (G.LIST_ON) {
        G.LIST_DISP_X[i] += dx;
        G.LIST_DISP_Y[i] += dy;
        G.LIST_DISP_Z[i] += dz;
    }
}

// Whether every particle takes the plain step: none is held fixed or moved
// as a piston.
bool plainParticles() { return !ANY_HELD_PARTICLE(); }

// Particles per piece of the plain loops: their squared lengths moved wait
// in a small array for the roots and the largest-moves test, which do not
// vectorise.
constexpr int PLAIN_PIECE = 256;

// The particles of a piece of a plain loop: the arrays from its first
// particle on (restrict parameters, so the compiler knows they do not
// overlap) and their masses (looked up first: a lookup by a byte does not
// vectorise).
struct PlainArrays {
    double* fx;
    double* fy;
    double* fz;
    double* vx;
    double* vy;
    double* vz;
    int count;
    double masses[PLAIN_PIECE];
    PlainArrays(int k0, int last)
        : fx(G.FORCE_X.data() + k0), fy(G.FORCE_Y.data() + k0), fz(G.FORCE_Z.data() + k0), vx(G.VEL_X.data() + k0),
          vy(G.VEL_Y.data() + k0), vz(G.VEL_Z.data() + k0), count(std::min(last - k0 + 1, PLAIN_PIECE)) {
        const int8_t* type = G.PARTICLE_TYPE.data() + k0;
        for (int j = 0; j < count; ++j) masses[j] = G.TYPE_MASS[static_cast<size_t>(type[j])];
    }
};

// halfKick() of n plain particles in a straight loop the compiler turns into
// vector code (each lane gives the bits of the one-particle code).
void kickLanes(int n, double h, const double* __restrict masses, const double* __restrict fx,
               const double* __restrict fy, const double* __restrict fz, double* __restrict vx,
               double* __restrict vy, double* __restrict vz) {
    for (int j = 0; j < n; ++j) {
        const double mass = masses[j];
        vx[j] += h * fx[j] / mass;
        vy[j] += h * fy[j] / mass;
        vz[j] += h * fz[j] / mass;
    }
}

// drift() then halfKick() of n plain particles the same way, the forces then
// set to zero (their last use in the step); with LIST the moves are added
// to the list displacements e, whose squared lengths go to `moved`.
template <bool LIST>
void driftKickLanes(int n, double dt, double h2, double h, const double* __restrict masses,
                    double* __restrict fx, double* __restrict fy, double* __restrict fz,
                    double* __restrict vx, double* __restrict vy, double* __restrict vz, double* __restrict pos,
                    double* __restrict ex, double* __restrict ey, double* __restrict ez, double* __restrict moved) {
    for (int j = 0; j < n; ++j) {
        const double mass = masses[j];
        const double dx = h2 * fx[j] / mass + dt * vx[j];
        const double dy = h2 * fy[j] / mass + dt * vy[j];
        const double dz = h2 * fz[j] / mass + dt * vz[j];
        pos[3 * j] += dx;
        pos[3 * j + 1] += dy;
        pos[3 * j + 2] += dz;
        vx[j] += h * fx[j] / mass;
        vy[j] += h * fy[j] / mass;
        vz[j] += h * fz[j] / mass;
        fx[j] = fy[j] = fz[j] = 0.0;
        if constexpr (LIST) {
            ex[j] += dx;
            ey[j] += dy;
            ez[j] += dz;
            moved[j] = ex[j] * ex[j] + ey[j] * ey[j] + ez[j] * ez[j];
        }
    }
}

// What the plain first half wraps into the box: with `wrap`, particles up
// to lastWrapped, by WRAP_RUN_INTO_BOX in a box periodic along all three
// directions, else one at a time; false when one is still outside the box.
struct PlainWrap {
    bool wrap, allPeriodic;
    int lastWrapped;
    const MinimumImage& cell;
    bool operator()(int k0, int k1) const {
        if (!wrap) return true;
        const int last = std::min(k1, lastWrapped);
        double* pos = G.POSITIONS.data();
        if (allPeriodic) return WRAP_RUN_INTO_BOX(cell, pos + 3 * static_cast<size_t>(k0), last - k0 + 1);
        bool inside = true;
        for (int k = k0; k <= last; ++k) inside &= WRAP_INTO_BOX(cell, pos + 3 * static_cast<size_t>(k));
        return inside;
    }
};

// (The wrap of) drift() and halfKick() of particles first..last, all plain,
// a piece at a time (so its positions are still at hand for the drift),
// their forces then set to zero; with `m` the lengths moved since the last
// build are taken too. False when the wrap left a particle outside the box.
bool plainDriftKick(int first, int last, double dt, double h2, double h, const PlainWrap& wrap, LargestMoves* m) {
    double moved[PLAIN_PIECE];
    const bool list = G.LIST_ON;
    bool inside = true;
    for (int k0 = first; k0 <= last; k0 += PLAIN_PIECE) {
        const PlainArrays p(k0, last);
        inside &= wrap(k0, k0 + p.count - 1);
        double* pos = G.POSITIONS.data() + 3 * static_cast<size_t>(k0);
        if (!list) {
            driftKickLanes<false>(p.count, dt, h2, h, p.masses, p.fx, p.fy, p.fz, p.vx, p.vy, p.vz, pos, nullptr,
                                  nullptr, nullptr, nullptr);
            continue;
        }
        driftKickLanes<true>(p.count, dt, h2, h, p.masses, p.fx, p.fy, p.fz, p.vx, p.vy, p.vz, pos,
                             G.LIST_DISP_X.data() + k0, G.LIST_DISP_Y.data() + k0, G.LIST_DISP_Z.data() + k0, moved);
        if (m != nullptr)
            for (int j = 0; j < p.count; ++j) m->take(std::sqrt(moved[j]));
    }
    return inside;
}

// halfKick() of particles first..last, all plain.
void plainKick(int first, int last, double h) {
    for (int k0 = first; k0 <= last; k0 += PLAIN_PIECE) {
        const PlainArrays p(k0, last);
        kickLanes(p.count, h, p.masses, p.fx, p.fy, p.fz, p.vx, p.vy, p.vz);
    }
}

// The first half of the step, every particle on its own: (wrap into the
// box,) drift, half kick with the forces of the previous step (reversed on
// the reversing step). The threads start once for all of it, and the skin
// test's largest moves are taken in the same pass.
void firstHalf(double dt, bool wrap) {
    const double h2 = dt * dt * 0.5;
    const double h = dt * 0.5;
    const bool reverse = G.REVERSE_STEP == G.ISTEP + 1;
    // A particle's wrap, drift, kick and length moved take about four
    // times a kick's work.
    const Parts blocks = PARTICLE_PARTS(1, G.N_PARTICLES, 1.6e-8);
    const MinimumImage cell = MinimumImage::fromState();
    if (wrap && !cell.any) {
        RETURN_INTO_BOX();
        wrap = false;
    }
    const int lastWrapped = LAST_WRAPPED_PARTICLE();
    const bool moves = G.LIST_ON && G.LIST_DISP_X.size() > static_cast<size_t>(G.N_PARTICLES) &&
                       G.N_PARTICLES >= 1;
    std::vector<LargestMoves> largest(moves ? static_cast<size_t>(blocks.count) : 0);
    double* pos = G.POSITIONS.data();
    const bool plain = plainParticles() && !reverse;
    const bool allPeriodic = cell.periodic[0] && cell.periodic[1] && cell.periodic[2];
    std::atomic<bool> stray{false};
    FOR_PARTS(blocks, [&](int b) {
        LargestMoves m;
        if (plain) {
            if (!plainDriftKick(blocks.begin(b), blocks.end(b), dt, h2, h,
                                PlainWrap{wrap, allPeriodic, lastWrapped, cell}, moves ? &m : nullptr))
                stray.store(true, std::memory_order_relaxed);
            if (moves) largest[static_cast<size_t>(b)] = m;
            return;
        }
        bool inside = true;
        for (int k = blocks.begin(b); k <= blocks.end(b); ++k) {
            const size_t i = static_cast<size_t>(k);
            if (wrap && k <= lastWrapped) inside &= WRAP_INTO_BOX(cell, pos + 3 * i);
            drift(dt, h2, i);
            halfKick(h, i);
            if (reverse && !IS_FIXED(i)) {
                G.VEL_X[i] = -G.VEL_X[i];
                G.VEL_Y[i] = -G.VEL_Y[i];
                G.VEL_Z[i] = -G.VEL_Z[i];
            }
            if (moves) m.take(LIST_MOVE(i));
        }
        if (!inside) stray.store(true, std::memory_order_relaxed);
        if (moves) largest[static_cast<size_t>(b)] = m;
    });
    if (stray.load()) REFUSE_STRAY_PARTICLE();
    // The forces of every particle are zero now: the force evaluation of the
    // step need not clear them.
    if (plain && G.FORCE_X.size() > static_cast<size_t>(G.N_PARTICLES) &&
        G.FORCE_Y.size() == G.FORCE_X.size() && G.FORCE_Z.size() == G.FORCE_X.size())
        G.FORCES_CLEARED = true;
    if (moves) {
        LargestMoves all;
        for (const auto& m : largest) all.take(m);
        KNOW_LIST_MOVES(all);
    }
}

}  // namespace

void VERLET_VELOCITY(bool wrap) {
    const double dt = G.TIME_STEP;
    const double h = dt * 0.5;
    // (The report follows the step, with the step number it leaves.)
    const bool reportDue = REPORT_DUE(G.ISTEP + 1);

    // Quasi-static box deformation: no dynamics, only the box scaling.
    if (G.CHANGE_SIZE_ON != 0) {
        if (wrap) RETURN_INTO_BOX();
        if (PERIOD_DUE(G.ISTEP, G.CHANGE_SIZE_ON)) CHANGE_BOX_SIZE();
        G.ISTEP += 1;
        G.SIM_TIME += dt;
        GLOBAL_FORCES();
        return;
    }

    firstHalf(dt, wrap);
    G.SIM_TIME += dt;
    G.ISTEP += 1;

    // Each particle's step is its own: parts of them run on all threads.
    const Parts blocks = PARTICLE_PARTS(1, G.N_PARTICLES);
    auto eachParticle = [&](auto&& step) {
        FOR_PARTS(blocks, [&](int b) {
            for (int k = blocks.begin(b); k <= blocks.end(b); ++k) step(static_cast<size_t>(k));
        });
    };

    if (reportDue) {
        // (It works out forces of its own.)
        G.FORCES_CLEARED = false;
        STRESS_IN_VOLUMES();
    }
    GLOBAL_FORCES();
    FORGET_LIST_MOVES();
    if (!G.FULLY_PERIODIC) ADD_WALL_FORCES();

    if (plainParticles())
        FOR_PARTS(blocks, [&](int b) { plainKick(blocks.begin(b), blocks.end(b), h); });
    else
        eachParticle([&](size_t i) {
            halfKick(h, i);
            if (!IS_FIXED(i) && IS_PISTON(i)) SHOCK_VELOCITY_AT(i, G.SIM_TIME, G.VEL_X[i], G.VEL_Y[i], G.VEL_Z[i]);
        });

    CLAMP_PRESS_OF_STEP();
    CLAMP_TEMP();

    STEP_DRIVES();
}

}  // namespace zuro
