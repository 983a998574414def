// Particles whose motion is prescribed rather than integrated: the fixed
// particles of "fix_atoms" stay where they are, at rest, and the pistons of
// the shock groups ("keep_shock_vel_const 1") move with the velocity they
// were given. Every integrator that moves particles moves these so.
#pragma once

#include <cstddef>

namespace zuro {

// Particle i is fixed ("fix_atoms").
bool IS_FIXED(size_t i);
// Particle i is a piston: a started shock-group particle that keeps its
// velocity.
bool IS_PISTON(size_t i);
// Some particle may be fixed or a piston: the integrators' plain loops do
// not apply.
bool ANY_HELD_PARTICLE();
// The velocity piston i of a shock group keeps at `time`: the one it was
// given, ramped in as 1 - exp(-time / tau) when keep_shock_vel_const gave
// a time constant tau.
void SHOCK_VELOCITY_AT(size_t i, double time, double& vx, double& vy, double& vz);
// The velocity held particle i has at `time` (0 for a fixed particle; its
// kept velocity for a piston), also set as its velocity. False, with
// nothing changed, when i is neither.
bool HOLD_VELOCITY(size_t i, double time);

}  // namespace zuro
