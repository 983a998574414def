// What drives the particles at the end of every time step, whichever
// integrator made the step: the conductivity methods, the heated layer of
// "hot_wall", the rest clamp of "set_vol_temp" and the reversal of
// "reverse_velocities"; and the refusal, before a run's first step, of a
// command its integrator cannot carry out.
#pragma once

namespace zuro {

// The conductivity methods, the heated layer and the rest clamp, at the
// step number the step ends with. Velocity Verlet calls them at the end of
// its step, the time-step loop after the step of every other integrator.
void STEP_DRIVES();
// Every VELPER_PERIOD steps, fresh Maxwell velocities for the heated layer.
void HEAT_ATOMS();
// At the end of the step that brings ISTEP to REVERSE_STEP, the velocity of
// every particle that is neither fixed nor a piston changes sign, and the
// integrator's history is turned with it. (Velocity Verlet reverses its
// half-step velocities itself.)
void REVERSE_AFTER_STEP();
// Stops the run through the fatal path, naming the command and the
// integrator, when a command in force has no effect under the integrator of
// the run: fixed particles and pistons under the variable-cell integrators,
// the drives of the steps under those and under hard spheres, a box change
// of change_size under any but velocity Verlet.
void REFUSE_WHAT_THE_INTEGRATOR_CANNOT_DO();

}  // namespace zuro
