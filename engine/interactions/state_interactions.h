// The engine's shared state owned by the interactions. Every field starts at
// the value the engine has before a script is read.
#pragma once

#include <array>
#include <vector>

namespace zuro {

struct InteractionState {
    bool EWALD_ON = false;
    double EWALD_RCUT = 0.0, EWALD_ALPHA = 0.0;
    std::array<int, 3> EWALD_KMAX{};
    bool DIRECT_COULOMB = false;
    bool QEQ_ON = false;
    bool EAM_ON = false;
    bool MORSE_TABLE_ON = false;
    bool NUMERIC_FORCES = false;
    bool LIST_ON = false;
    bool LIST_REBUILD = true;
    std::vector<double> LIST_DISP_X, LIST_DISP_Y, LIST_DISP_Z;  // 1-based
    double RLIST = 1.1;
    int LIST_ROOM_PER_PARTICLE = 200;
    double RLIST_MIN = 0.01, RLIST_MAX = 0.01;
    double FORCE_ENERGY = 0.0;
    // Virial sums xx, yy, zz, xy, yz, zx; element 0 the whole system, 1..20 the volumes.
    std::array<std::array<double, 21>, 6> STRESS_SUM{};
};

}  // namespace zuro
