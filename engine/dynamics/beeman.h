// The Beeman family of integrators: Beeman's third-order predictor-corrector
// step with an optional per-type friction thermostat, the friction
// integrator that damps every particle towards rest, and a second Beeman step
// whose friction follows each type's temperature error directly. They share
// the start of beeman_start.h, the force history FORCE_PREV, FORCE_CUR and
// the predicted velocities VEL_PRED, and the pieces of the step declared here.
#pragma once

#include <array>

#include "core/state_command.h"
#include "dynamics/beeman_start.h"
#include "dynamics/clamps.h"

namespace zuro {

using TypeCounts = std::array<int, MAX_TYPES + 1>;
using TypeValues = std::array<double, MAX_TYPES + 1>;

// --- The "beeman" integrator.
// One time step of the integrator "beeman".
void BEEMAN_INTEGRATOR();
// Its thermostat is Nose-Hoover with one friction coefficient zeta_t per
// type and the relaxation time tau of "clamp temp T tau": the thermostat
// mass Q_t = 3 N_t k T tau^2 (as LAMMPS's fix nvt takes its Tdamp), so
// d zeta_t / dt = (T_t / T - 1) / tau^2, the rate this writes for each type
// 1..N_TYPES that has particles in motion (0 for the others).
void CALC_ALPHAV(TypeValues& rate, const TypeCounts& counts);
// Stops the engine unless "clamp temp T tau" suits the thermostat of
// "beeman": T above 0 K, and tau at least sqrt(2) time steps (the
// thermostat's oscillation, of angular frequency sqrt(2) / tau, must span
// 2 pi steps).
void REFUSE_SHORT_NOSE_HOOVER_TAU();

// --- The "friction" integrator.
void FRICTION_INTEGRATOR();
// alpha(t) := FRICTION_FACTOR for every type t.
void CONSTANT_FRICTION_ALPHA(TypeValues& alpha, const TypeCounts& counts);

// --- The second Beeman step with a friction thermostat (selected by no
// integrator keyword).
void TEMPERATURE_FRICTION_INTEGRATOR();
// alpha(t) := (1 - T0 / T_t) / (2 tau) for t = 1..N_TYPES.
void TEMPERATURE_FRICTION_ALPHA(TypeValues& alpha, const TypeCounts& counts);

// --- Pieces shared by the steps of the family.
// INIT_BEEMAN for the integrator `owner` (its type; the second Beeman step
// uses TEMPERATURE_FRICTION_OWNER); the history then belongs to it.
void INIT_BEEMAN_FOR(int owner);
inline constexpr int TEMPERATURE_FRICTION_OWNER = 10;
// Sets the history up for `owner` when it is stale (INIT_BEEMAN_FOR) and
// counts the particles per type into `counts`; true when it did.
bool BEEMAN_START(int owner, TypeCounts& counts);
// True when the history has to be set up again before a step of integrator
// `owner`: on a fresh start, after another integrator used the arrays, or
// when the particle count has changed since they were set up.
bool BEEMAN_HISTORY_STALE(int owner);
// Predictor, per particle: x += dt v + (4F - F_prev) dt^2/6 / m (and the list
// displacement); VEL_PRED := v + (3F - F_prev) dt/2 / m when
// `predictVelocity`; FORCE_CUR := F. A fixed particle stays and a piston
// moves with its velocity (held_particles.h).
void BEEMAN_PREDICT(bool predictVelocity);
// Forces at the predicted positions: wrap into the box, GLOBAL_FORCES, and the
// wall forces unless the box is periodic in all directions.
void BEEMAN_NEW_FORCES();
// Keeps the forces at t + dt, without friction, for the corrector passes.
void KEEP_BARE_FORCES();
// One corrector pass with friction alpha(type): F := F_bare - m alpha VEL_PRED;
// VEL_PRED := v + (2F + 5 F_cur - F_prev) dt/6 / m ((3F + 3 F_cur) dt/6 / m in
// the first step after INIT_BEEMAN).
void BEEMAN_CORRECT(const TypeValues& alpha);
// v += (2F + 5 F_cur - F_prev) dt/6 / m with F the force arrays (the first
// step: (3F + 3 F_cur) dt/6 / m), but fixed particles and pistons get their
// prescribed velocity; then F_prev := F_cur.
void BEEMAN_VELOCITIES();
// After the velocities were reversed: the next step starts the history
// afresh from the present forces, as the first step of a run does (the force
// of the step before belongs to the other direction of time).
void BEEMAN_RESTART_HISTORY();
// The particles were moved by something other than the history's owner
// (another integrator, the minimiser, Monte Carlo): the kept forces and
// derivatives (and the cell integrators' positions of the step before)
// belong to a trajectory they have left, so the owner's next step starts
// the history afresh.
void DROP_INTEGRATOR_HISTORY();
// Another integrator's step moves the particles: the kept forces and
// derivatives are dropped. The cell integrators need not be told: they see
// from the step count that their last step was not the one before.
void DROP_FORCE_HISTORY();
// One step of the family: predictor (with VEL_PRED when `predictVelocity`),
// the per-volume stress on report steps, forces at t + dt, the corrector
// passes of `corrector` (none when null), velocities and the pressure clamp
// of the step (CLAMP_PRESS_OF_STEP).
void BEEMAN_STEP(bool predictVelocity, void (*corrector)());
// Three corrector passes, each with the friction coefficients `coefficients`
// writes into alpha.
void FRICTION_PASSES(void (*coefficients)(TypeValues&, const TypeCounts&), TypeValues& alpha,
                     const TypeCounts& counts);

}  // namespace zuro
