// When a periodic action of the step loop is due, and with it whether a
// force evaluation fills the stress sums a report reads. The force routines
// of every kind ask this, below the energy sums.
#pragma once

namespace zuro {

// Period test: never for period 0; otherwise when (step - 1) mod period is 0,
// a step - 1 of 0 counting as 1.
bool PERIOD_DUE(int step, int period);
// Whether a report follows the step that leaves the step number at `step`
// (one past the steps done): every PRINT_PERIOD steps and after the last
// step of the run (none with a period of 0).
bool REPORT_DUE(int step);
// Whether the force evaluation of this step fills the whole-system stress
// sums: with stress output when a report follows it, and on every step of a
// pressure clamp.
bool STRESS_DUE();
// Whether it fills the analysis volumes' stress sums too: with stress output
// and volumes, when a report follows it.
bool VOLUME_STRESS_DUE();

}  // namespace zuro
