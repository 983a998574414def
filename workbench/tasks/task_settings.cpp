/*
 * Computes what the run-control dialogs display and validates what is entered in them. The
 * functions work only on their arguments and keep no state between calls. Document-based helpers
 * read units, flags and cell data from DocumentData, while the dialog rules map plain values to
 * enable flags or to a problem naming the field at fault. Only applyLastRunSettings writes to a
 * document, with values that rememberRunSettings saved earlier.
 */
#include "tasks/task_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/number_text.h"
#include "tasks/job_text.h"

double reducedTimeUnitSeconds(double massUnit, double energyUnit, double lengthUnit) {
    return std::sqrt(massUnit / energyUnit) * lengthUnit * 1.01806e-14;
}

double reducedTimeUnitFs(double massUnit, double energyUnit, double lengthUnit) {
    return std::sqrt(massUnit / energyUnit) * lengthUnit * 1.01806 * 10;
}

// The length unit cancels out, so the result depends only on sqrt(energyUnit / massUnit), but it
// must be non-zero or the division is 0/0. The factor 1e-13 turns Å/s into km/s.
double reducedVelocityUnit(double massUnit, double energyUnit, double lengthUnit) {
    return lengthUnit / reducedTimeUnitSeconds(massUnit, energyUnit, lengthUnit) * 1e-13;
}

std::string timeFactorText(double seconds) { return fmtLowerG(seconds) + " s"; }

std::string velocityFactorText(double kmPerSecond) { return fmtLowerG(kmPerSecond) + " km/s"; }

std::string reducedTimeFactorLabel(const DocumentData& doc) {
    return "Reduced time factor =" + timeFactorText(reducedTimeUnitSeconds(doc.massUnit, doc.energyUnit, doc.lengthUnit));
}

double switchedTimeStep(double step, double unitFs, bool toReduced) { return toReduced ? step / unitFs : step * unitFs; }

const char* timeStepLabel(bool femtoseconds) { return femtoseconds ? "Time step (fs)" : "Time step (reduced)"; }

std::string neighbourListOffReason(const DocumentData& doc) {
    // Ewald is tested first, so it is the sum named when both flags are set.
    const char* sum = doc.useEwald != 0 ? "Ewald" : doc.directCoulomb != 0 ? "direct Coulomb" : nullptr;
    if (sum == nullptr) return "";
    return std::string("Off with the ") + sum + " sum:\nthe engine has no list for it.";
}

bool neighbourListUsed(const DocumentData& doc) {
    return doc.useNeighbourList != 0 && neighbourListOffReason(doc).empty();
}

RunDialogEnables runDialogEnables(const RunDialogChecks& c) {
    RunDialogEnables e;
    e.temperatureFields = c.constTemperature;
    // A restarted job takes the list and the velocities from the saved state.
    e.neighbourListCheck = !c.restart && !c.listKeptOff;
    // Reads neighbourListCheck, so it has to come after that flag is set.
    e.neighbourListFields = c.useNeighbourList && e.neighbourListCheck;
    e.initialTemperature = !c.restart;
    e.pressureFields = c.constPressure;
    e.pressureYZ = c.constPressure && !c.isotropicPressure;
    e.thermalStress = c.stress;
    return e;
}

void rememberRunSettings(const DocumentData& doc, LastRunSettings& last) {
    last.set = true;
    last.timeStep = doc.timeStep;
    last.stepCount = doc.stepCount;
    last.timeReduced = doc.timeReduced;
    last.timeFemtoseconds = doc.timeFemtoseconds;
}

void applyLastRunSettings(const LastRunSettings& last, DocumentData& doc) {
    // Until a run has been remembered, the document keeps its own values.
    if (!last.set) return;
    doc.timeStep = last.timeStep;
    doc.stepCount = last.stepCount;
    doc.timeReduced = last.timeReduced;
    doc.timeFemtoseconds = last.timeFemtoseconds;
}

RunSettingsProblem checkRunSettings(double pressureRelaxationTime, double temperatureRelaxationTime,
                                    double timeStep, double femtosecondsPerStepUnit) {
    if (std::fabs(pressureRelaxationTime) < 1e-20)
        return {RunSettingsField::PressureRelaxationTime, "Relaxation time must be > 0."};
    if (std::fabs(temperatureRelaxationTime) < 1e-20)
        return {RunSettingsField::TemperatureRelaxationTime, "Relaxation time must be > 0."};
    if (timeStep <= 0) return {RunSettingsField::TimeStep, "Time step must be > 0."};
    // The negated comparison also rejects a NaN step, which passes the <= 0 test above. With a
    // unit of 10.1806 fs, a reduced step of 9 (91.6 fs) passes and 10 (101.8 fs) is refused.
    if (femtosecondsPerStepUnit > 0 && std::isfinite(femtosecondsPerStepUnit) &&
        !(timeStep * femtosecondsPerStepUnit <= MAX_TIME_STEP_FS)) {
        std::string limit = fmtLowerG(MAX_TIME_STEP_FS) + " fs";
        // A factor of 1 means the step is already in fs, so the converted limit would only repeat
        // the number.
        if (femtosecondsPerStepUnit != 1)
            limit += " (" + fmtLowerG(MAX_TIME_STEP_FS / femtosecondsPerStepUnit) + " in reduced units)";
        return {RunSettingsField::TimeStep, "Time step must not be above " + limit + "."};
    }
    return {};
}

double defaultTemperatureRelaxTime(double reducedTimeStep) { return DEFAULT_RELAXATION_STEPS * reducedTimeStep; }

RunSettingsProblem checkTemperatureRelaxation(double relaxationTime, double reducedTimeStep) {
    // A relaxation time equal to the step is accepted.
    if (!(relaxationTime < reducedTimeStep)) return {};
    return {RunSettingsField::TemperatureRelaxationTime,
            "Relaxation time must be at least one time step (" + fmtLowerG(reducedTimeStep) + " in reduced units)."};
}

std::array<Vec3, 3> scanSurfaceStartVectors(const DocumentData& doc) {
    if (doc.scanStored != 0) return {doc.scanVectorA, doc.scanVectorB, doc.scanVectorC};
    const int counts[3] = {doc.superCellN1, doc.superCellN2, doc.superCellN3};
    std::array<Vec3, 3> vectors{};
    // Each matrix row is one cell edge, scaled by its own count: with superCellN1 = 2, a first row
    // of (4, 0, 0) becomes (8, 0, 0).
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) vectors[size_t(r)][size_t(k)] = counts[r] * doc.cellMatrix[size_t(r)][size_t(k)];
    return vectors;
}

// The inner max keeps the upper bound from falling below 1, since std::clamp is undefined when its
// bounds cross. Atom 12 of 8 becomes 8.
int clampedScanAtom(const DocumentData& doc) { return std::clamp(doc.scanAtom, 1, std::max(1, doc.atomCount)); }
