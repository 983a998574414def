// Process slices: the particle loops work on the slice LOCAL_FIRST ..
// LOCAL_LAST. The engine runs as one process, so the one slice holds every
// particle and the exchanges between processes have nothing to do.
#pragma once

namespace zuro {

// Sets the slice tables and this process's slice; called at the start of every run.
void FIRST_PARAL_INIT();
// Points where coordinates or velocities of other slices would be brought
// up to date; empty with one process.
void PARAL_COORD_EXCHANGE();
void PARAL_VELOSITY_EXCHANGE();
void PRIORITY();

}  // namespace zuro
