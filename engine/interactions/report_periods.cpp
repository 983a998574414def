#include "interactions/report_periods.h"

#include "core/globals.h"

namespace zuro {

bool PERIOD_DUE(int step, int period) {
    if (period == 0) return false;
    int k = step - 1;
    if (k == 0) k = 1;
    return k % period == 0;
}

bool REPORT_DUE(int step) {
    return PERIOD_DUE(step, G.PRINT_PERIOD) || (G.PRINT_PERIOD != 0 && step == G.ISTEP_END + 1);
}

namespace {

// Whether a report reads the stress sums of this force evaluation. The
// report follows the step loop's advance of the step number, except after
// the velocity Verlet step (which advances it before its force
// evaluation): the sums are due when that report's step is.
bool reportReadsStress() {
    const int t = G.INTEGRATOR_TYPE;
    const bool reportsAtStep = t == INTEGRATOR_VELOCITY_VERLET || t == INTEGRATOR_HARD_SPHERES;
    const int reportStep = G.ISTEP + (reportsAtStep ? 0 : 1);
    return G.STRESS_ON && (G.STRESS_FOR_REPORT || REPORT_DUE(reportStep));
}

}  // namespace

bool STRESS_DUE() { return reportReadsStress() || G.CLAMP_MODE; }

bool VOLUME_STRESS_DUE() { return G.N_VOLUMES > 0 && reportReadsStress(); }

}  // namespace zuro
