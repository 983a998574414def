// The default integrator: one velocity Verlet step with the per-step work of
// ordinary runs.
#pragma once

namespace zuro {

// One time step; advances ISTEP and SIM_TIME itself.
void VERLET_VELOCITY();
// The velocity piston particle i of a shock group keeps at SIM_TIME.
void GET_SHOCK_VEL(int i, double& vx, double& vy, double& vz);
// Every VELPER_PERIOD steps, fresh Maxwell velocities for the heated slab.
void HEAT_ATOMS();

}  // namespace zuro
