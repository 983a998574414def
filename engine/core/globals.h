// The one place where the engine's global state lives. Each subsystem owns a
// part of it (its state_*.h beside this file); routines read and write it through `G`.
#pragma once

#include "core/state_command.h"
#include "core/state_dynamics.h"
#include "core/state_interactions.h"
#include "core/state_output.h"
#include "core/state_qeq.h"

namespace zuro {

struct EngineState : CommandState, InteractionState, DynamicsState, OutputState, QeqState {};

extern EngineState G;

// Gives every global its start-up value (closing any file the state holds).
void SET_DEFAULTS();

// Views of the interleaved coordinates, 1-based like every particle array.
inline double& POS_X(int i) { return G.POSITIONS[3 * static_cast<size_t>(i)]; }
inline double& POS_Y(int i) { return G.POSITIONS[3 * static_cast<size_t>(i) + 1]; }
inline double& POS_Z(int i) { return G.POSITIONS[3 * static_cast<size_t>(i) + 2]; }

// Mass of particle i (1-based): the mass of its type.
inline double PARTICLE_MASS(size_t i) { return G.TYPE_MASS[static_cast<size_t>(G.PARTICLE_TYPE[i])]; }
inline double PARTICLE_MASS(int i) { return PARTICLE_MASS(static_cast<size_t>(i)); }

// The radius the neighbour list is built out to: RLIST times the largest
// cut-off.
inline double LIST_RADIUS() { return G.RCUT_MAX * G.RLIST; }

// Sums of m v_a v_b over the particles that each(visit) hands to visit(i),
// in that order: the kinetic tensor the pressures and stresses take.
struct KineticTensor {
    double xx = 0.0, yy = 0.0, zz = 0.0, xy = 0.0, yz = 0.0, zx = 0.0;
};
template <class Each>
KineticTensor KINETIC_TENSOR(Each each) {
    KineticTensor t;
    each([&](int i) {
        const size_t k = static_cast<size_t>(i);
        const double m = PARTICLE_MASS(k);
        const double vx = G.VEL_X[k], vy = G.VEL_Y[k], vz = G.VEL_Z[k];
        t.xx += m * vx * vx;
        t.yy += m * vy * vy;
        t.zz += m * vz * vz;
        t.xy += m * vx * vy;
        t.yz += m * vy * vz;
        t.zx += m * vz * vx;
    });
    return t;
}

// Constants of the unit conversions: the electronvolt in joule, the atomic
// mass unit in kilogram, and a pressure of 1 eV/A^3 in Mbar. The last is
// exact (the SI elementary charge, 1.602176634e-19 C, over 1e-30 m^3 and
// 1e11 Pa): every stress and pressure of the engine goes through it.
inline constexpr double JOULE_PER_EV = 1.602177e-19;
inline constexpr double KG_PER_AMU = 1.66057e-27;
inline constexpr double EV_PER_A3_IN_MBAR = 1.602176634;

}  // namespace zuro
