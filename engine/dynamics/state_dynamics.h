// The engine's shared state owned by the dynamics. Every field starts at the
// value the engine has before a script is read.
#pragma once

namespace zuro {

struct DynamicsState {
    // Run constants derived by the run set-up.
    double TIME_UNIT = 0.0;    // seconds per internal time unit
    double VEL_UNIT_MS = 0.0;  // m/s per internal velocity unit
    double VEL_UNIT_KMS = 0.0; // km/s per internal velocity unit
};

}  // namespace zuro
