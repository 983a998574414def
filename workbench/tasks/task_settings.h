// The logic behind the run-control task dialogs (run settings, reduced
// units, surface scan): the reduced time and velocity units, the rules that
// enable the run dialog's fields and the checks of its OK button.
#pragma once
#include <array>
#include <string>

#include "document/document_data.h"
#include "document/session_settings.h"

// The time unit of the reduced units (mass unit AMX in amu, energy unit UX in
// eV, length unit RX in Å): sqrt(AMX / UX) × RX × 1.01806e-14 s, 10.1806 fs
// for unit values.
double reducedTimeUnitSeconds(double massUnit, double energyUnit, double lengthUnit);
// The same unit in femtoseconds, as the time-step conversions use it.
double reducedTimeUnitFs(double massUnit, double energyUnit, double lengthUnit);
// The velocity unit RX / time unit, in km/s (9.8226 km/s for unit values).
double reducedVelocityUnit(double massUnit, double energyUnit, double lengthUnit);

// "%g s" of the time unit and "%g km/s" of the velocity unit.
std::string timeFactorText(double seconds);
std::string velocityFactorText(double kmPerSecond);
// The run dialog's line under the unit fields.
std::string reducedTimeFactorLabel(const DocumentData& doc);

// The time step converted when the time unit is switched: to reduced units
// it is divided by the unit in fs, to femtoseconds multiplied by it.
double switchedTimeStep(double step, double unitFs, bool toReduced);
// "Time step (reduced)" for reduced time, "Time step (fs)" for femtoseconds.
const char* timeStepLabel(bool femtoseconds);

// The engine has no neighbour list for the Coulomb sums: a job with the
// Ewald or the direct sum runs without one, whatever "use neighbors list"
// says (the setting is kept for the jobs without them). The reason, as the
// run dialog shows it beside the check it switched off; "" when nothing
// keeps the list off.
std::string neighbourListOffReason(const DocumentData& doc);
bool neighbourListUsed(const DocumentData& doc);

// The checks of the run dialog that decide which fields are enabled.
struct RunDialogChecks {
    bool constTemperature = false;
    bool useNeighbourList = true;
    bool restart = false;
    bool constPressure = false;
    bool isotropicPressure = true;
    bool stress = false;
    bool listKeptOff = false;  // a Coulomb sum of the document keeps the list off
};

struct RunDialogEnables {
    bool temperatureFields = false;   // target temperature and its relaxation time
    bool neighbourListFields = false; // maximum neighbours, cut-off factor, Hmin, Hmax
    bool neighbourListCheck = false;  // the "use neighbors list" check
    bool initialTemperature = false;
    bool pressureFields = false;      // Px, the isotropy check, relaxation time, bulk modulus
    bool pressureYZ = false;          // Py and Pz
    bool thermalStress = false;
};
RunDialogEnables runDialogEnables(const RunDialogChecks& checks);

// What blocks the run dialog's OK, in the order it is checked.
enum class RunSettingsField { None, PressureRelaxationTime, TemperatureRelaxationTime, TimeStep };
struct RunSettingsProblem {
    RunSettingsField field = RunSettingsField::None;
    std::string message;
};
// `femtosecondsPerStepUnit` turns the time step into femtoseconds (1 for a
// step in fs); 0 when it is not known (reduced units not yet set), which
// leaves only the lower bound. No step above MAX_TIME_STEP_FS is taken: the
// fastest atoms would jump past their neighbours.
constexpr double MAX_TIME_STEP_FS = 100.0;
// The run dialog's time settings kept for the documents made afterwards, and
// given to such a document (nothing before a run was confirmed).
void rememberRunSettings(const DocumentData& doc, LastRunSettings& last);
void applyLastRunSettings(const LastRunSettings& last, DocumentData& doc);

RunSettingsProblem checkRunSettings(double pressureRelaxationTime, double temperatureRelaxationTime,
                                    double timeStep, double femtosecondsPerStepUnit = 0);
// The thermostat's relaxation time the run dialog proposes: this many time
// steps, long enough for the clamp to hold its temperature smoothly.
inline constexpr int DEFAULT_RELAXATION_STEPS = 100;
// DEFAULT_RELAXATION_STEPS time steps of `reducedTimeStep` (reduced units,
// as the relaxation time is written).
double defaultTemperatureRelaxTime(double reducedTimeStep);
// A thermostat's relaxation time shorter than one time step (both in reduced
// units) closes more than the whole gap to its temperature in a step and
// overshoots; the engine refuses it, and so does the run dialog.
RunSettingsProblem checkTemperatureRelaxation(double relaxationTime, double reducedTimeStep);

// The grid vectors the scan dialog starts with: the stored ones once the
// dialog's OK stored them, else the super cell's edges.
std::array<Vec3, 3> scanSurfaceStartVectors(const DocumentData& doc);
// The scan atom within 1..atomCount (1 when the document has no atoms).
int clampedScanAtom(const DocumentData& doc);
