// What drives a run from outside, step by step: shock starts, dummy-atom
// launches and the motion of the Morse walls.
#pragma once

namespace zuro {

// Gives the particles of every shock group whose start step is `step` the
// group's velocity increment.
void START_SHOCK_WAVE(int step);
// Launches the next batch of dummy atoms from random points of the launch plane.
void MOVE_DUMMY_ATOM();
// A random launch point on the plane REFLECT_PLANE_Z along c.
void GETRANDOMXY(double& x, double& y, double& z);
// Moves the six walls with their ramped speeds; stops the b walls when too
// many links have broken.
void UPDATE_WALL_POSITION();
// One row of the trace of the b walls, written with every report: time,
// crack-stop link count, positions of walls 4 and 2 and the speeds they
// moved with at the last step.
void WALL_TRACE_ROW();

// Name of the trace of the b walls.
inline constexpr const char* WALL_TRACE_FILE = "wall_trace.res";

}  // namespace zuro
