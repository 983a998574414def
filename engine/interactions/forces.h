// The one force entry of the engine and its dispatch by potential kind
// (potential_kinds.h).
#pragma once

namespace zuro {

struct PairModel;

// One complete force evaluation: clears the forces (and, when due, the
// stress sums), computes the forces of the whole system, turns the virial
// into the engine's stress convention and adds the "force_atom" drive.
void GLOBAL_FORCES();
// Adds the forces of the current potential kind; v = 0 the whole system,
// 1..20 one analysis volume (the per-volume stress pass of the kinds that
// do not fill the volumes' sums in their whole-system pass).
void CALC_FORCES_DIRECT(int v);
// The forces of the pair potentials (with the Coulomb options): through the
// neighbour list when it is on, else PAIR_FORCES_NOLIST; then, when a report
// reads them, the volumes' stress sums (PAIR_VOLUME_VIRIALS). A volume
// number adds nothing.
void PAIR_KIND_FORCES(int v);
// Forces without a neighbour list: pair potentials with minimum images,
// direct Coulomb, and the Ewald sum (real space on cells where the box
// allows it, see periodic_pairs.h); the charges are equilibrated first when
// it is due.
void PAIR_FORCES_NOLIST(int v);
// The charge equilibration stands on the floor above (qeq/): the program
// hands its routine in when it starts, before any force is evaluated.
void SET_CHARGE_EQUILIBRATION(void (*routine)());
// The reference loop of PAIR_FORCES_NOLIST over all pairs i < j: adds the
// pair and real-space Coulomb forces of the whole system (and the virial).
void ALL_PAIR_FORCES(const PairModel& m, bool stress);
// The volumes' stress sums of the pair kinds: each member's half of the
// virial of every pair it is in, in the convention STRESS_FROM_VIRIAL gives
// the whole system's.
void PAIR_VOLUME_VIRIALS();
// Stops the engine unless volume v exists and names only existing particles.
void CHECK_VOLUME_MEMBERS(int v);
// The force routines sum, in every component of STRESS_SUM, the virial
// W_ab = sum r_a F_b (positive for pairs that push apart). This turns the
// sums of element e (0 the whole system, 1..20 a volume) into the stress
// times the volume, -W, the convention of every stress the engine reports.
void STRESS_FROM_VIRIAL(int e);

}  // namespace zuro
