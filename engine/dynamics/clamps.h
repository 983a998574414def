// Weak-coupling temperature and pressure clamps and the box changes the
// integrators apply between their force evaluations. Each returns at once
// unless its clamp is switched on.
#pragma once

#include <array>

namespace zuro {

// Stops the engine unless the temperature clamp has a positive time constant
// (every thermostat divides by it).
void REQUIRE_TEMP_CLAMP_TAU();
// The same, and a time constant of at least one time step (both in the
// engine's time unit): the Berendsen clamp and the friction thermostat close
// the fraction dt / tau of the gap to the target each step, and beyond one
// whole gap they overshoot it.
void REFUSE_SHORT_RELAXATION_TIME();
// Berendsen thermostat: rescales every velocity towards TEMP_CLAMP_T.
void CLAMP_TEMP();
// Weak-coupling barostat of the periodic cell and the positions: by default
// isotropic, the mean pressure towards the mean of TARGET_PRESS, the cell
// scaled alike along every direction; with "orto" the full tensor, each
// component towards its own target, so the edges change apart and the cell
// may shear.
void CLAMP_PRESS();
// After "const_deform": scales the box axis by axis towards TARGET_PRESS,
// then sets the temperature of the Hugoniot energy balance.
void CLAMP_PRESS_DEFORMATION();
// The pressure clamp an integrator applies after its step: CLAMP_PRESS_DEFORMATION
// after "const_deform", CLAMP_PRESS otherwise.
void CLAMP_PRESS_OF_STEP();
// The affine box change of "change_size".
void CHANGE_BOX_SIZE();

// The pressure tensor in Mbar (row-major 3x3, symmetric): the virial sums of
// the last force evaluation plus the kinetic term of the present velocities;
// `volume` in internal length units cubed.
std::array<double, 9> PRESSURE_TENSOR(double volume);

}  // namespace zuro
