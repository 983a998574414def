// Trajectory frames: "LENT.BIN", a stream of little-endian 32-bit floats for
// an outside viewer, and "LENT.Q", the charges of each frame as text.
#pragma once

namespace zuro {

// One frame at `time` (internal units) when it lies in the save window.
void WRITE_TRAJECTORY_FRAME(double time);

}  // namespace zuro
