// Gear's six-value predictor-corrector of fifth order for Newton's equations:
// positions and their first five time derivatives, one force evaluation and
// one correction per step.
#pragma once

namespace zuro {

// One time step of the integrator "gear".
void GEAR_INTEGRATOR();
// Start: the derivative arrays, the first forces, acceleration F/m and zero
// higher derivatives.
void GEAR_INIT();
// Taylor predictor of the positions and their derivatives.
void GEAR_PREDICT();
// Corrector driven by the difference between the true and the predicted
// acceleration; fixed particles and pistons keep their prescribed motion.
void GEAR_CORRECT();
// After the velocities were reversed: the third and fifth derivatives change
// sign too, so the predictor runs the path backwards.
void GEAR_REVERSE();

}  // namespace zuro
