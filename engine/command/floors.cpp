/*
 * Wires the fatal path, the force entry and the table of potential kinds to routines of higher
 * subsystems by passing those routines as callbacks from a single start-up function.
 */
#include "command/floors.h"

#include "core/err_msg.h"
#include "core/state_interactions.h"
#include "interactions/forces.h"
#include "interactions/potential_kind_rows.h"
#include "output/progress.h"
#include "qeq/force_entries.h"

namespace zuro {

void CONNECT_FLOORS() {
    ADD_POTENTIAL_KIND_ROWS();
    SET_END_LINE_WRITER([] { OUTPUT_XYZ(0); });
    SET_CHARGE_EQUILIBRATION(QEQPROG);
    SET_EXTERNAL_ENGINE(KIND_ABINIT, ABINITFORCEPOTEN);
    SET_EXTERNAL_ENGINE(KIND_SIESTA, SIESTAFORCEPOTEN);
    SET_EXTERNAL_ENGINE(KIND_GAUSSIAN, GAUSSIANFORCEPOTEN);
}

}  // namespace zuro
