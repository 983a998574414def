/*
 * Checks the calculations and rules behind the run and scan settings without opening a dialog.
 * Unit helpers turn mass, energy and length into time and velocity factors, which the time step
 * conversions then use. Plain structs of check states go in and the enabled fields come out, while
 * the validation returns the offending field with its message. The expected numbers and texts are
 * literals, so rewording a message or changing its rounding fails here.
 */
#include "tasks/task_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tasks/run_job.h"
#include "workbench/tasks/job_fixtures.h"

TEST(ReducedUnits, TimeAndVelocityUnits) {
    EXPECT_DOUBLE_EQ(reducedTimeUnitSeconds(1, 1, 1), 1.01806e-14);
    // The same unit in femtoseconds, 1e15 times the value in seconds.
    EXPECT_DOUBLE_EQ(reducedTimeUnitFs(1, 1, 1), 10.1806);
    EXPECT_EQ(timeFactorText(reducedTimeUnitSeconds(1, 1, 1)), "1.01806e-14 s");
    // Length unit over time unit: 1e-10 m / 1.01806e-14 s is 9822.6 m/s.
    EXPECT_EQ(velocityFactorText(reducedVelocityUnit(1, 1, 1)), "9.8226 km/s");
    // Argon's Lennard-Jones units.
    EXPECT_EQ(timeFactorText(reducedTimeUnitSeconds(39.948, 0.0104, 3.4)), "2.14528e-12 s");
    // The time unit grows with length * sqrt(mass / energy), here 3.4 * sqrt(39.948 / 0.0104),
    // about 210.7 times the unit above. The velocity is then 3.4e-10 m / 2.14528e-12 s, or 158.488
    // m/s.
    EXPECT_EQ(velocityFactorText(reducedVelocityUnit(39.948, 0.0104, 3.4)), "0.158488 km/s");
    // A zero unit gives what printf prints for it, no crash.
    EXPECT_EQ(timeFactorText(reducedTimeUnitSeconds(1, 0, 1)), "inf s");

    DocumentData d;
    EXPECT_EQ(reducedTimeFactorLabel(d), "Reduced time factor =1.01806e-14 s");
    // The run job converts a step in fs with the same unit.
    d.timeReduced = 0;
    // One femtosecond is 1 / 10.1806, about 0.0982 reduced units, with the default units of a new
    // document.
    d.timeStep = 1;
    EXPECT_DOUBLE_EQ(reducedTimeStep(d), 1 / 10.1806);
}

TEST(RunSettings, TimeUnitSwitchAndLabels) {
    const double t0 = reducedTimeUnitFs(1, 1, 1);
    // The two flags run opposite ways: true converts to reduced units in switchedTimeStep, but
    // true names femtoseconds in timeStepLabel.
    EXPECT_DOUBLE_EQ(switchedTimeStep(0.01, t0, false), 0.101806);
    EXPECT_DOUBLE_EQ(switchedTimeStep(0.101806, t0, true), 0.01);
    EXPECT_STREQ(timeStepLabel(false), "Time step (reduced)");
    EXPECT_STREQ(timeStepLabel(true), "Time step (fs)");
}

TEST(RunSettings, EnablingRules) {
    RunDialogChecks c;  // the defaults of a new document
    RunDialogEnables e = runDialogEnables(c);
    EXPECT_FALSE(e.temperatureFields);
    EXPECT_TRUE(e.neighbourListFields);
    EXPECT_TRUE(e.neighbourListCheck);
    EXPECT_FALSE(e.pressureFields);
    EXPECT_FALSE(e.pressureYZ);
    EXPECT_FALSE(e.thermalStress);

    c.restart = true;
    e = runDialogEnables(c);
    EXPECT_FALSE(e.neighbourListFields);
    EXPECT_FALSE(e.neighbourListCheck);
    c.restart = false;
    c.useNeighbourList = false;
    // Unticking the list greys out its fields but leaves the check box enabled, so that it can be
    // ticked again. A restart disables both.
    EXPECT_FALSE(runDialogEnables(c).neighbourListFields);
    EXPECT_TRUE(runDialogEnables(c).neighbourListCheck);

    // A Coulomb sum keeps the list off; the initial temperature stays.
    c.useNeighbourList = true;
    c.listKeptOff = true;
    e = runDialogEnables(c);
    EXPECT_FALSE(e.neighbourListCheck);
    EXPECT_FALSE(e.neighbourListFields);
    EXPECT_TRUE(e.initialTemperature);
    c.restart = true;
    EXPECT_FALSE(runDialogEnables(c).initialTemperature);
    c.restart = c.listKeptOff = false;

    c.constPressure = true;
    e = runDialogEnables(c);
    EXPECT_TRUE(e.pressureFields);
    EXPECT_FALSE(e.pressureYZ);
    c.isotropicPressure = false;
    EXPECT_TRUE(runDialogEnables(c).pressureYZ);
    // The pressure is still set to non-isotropic at this point, so this shows that the separate Y
    // and Z fields also need constant pressure.
    c.constPressure = false;
    EXPECT_FALSE(runDialogEnables(c).pressureYZ);

    c.constTemperature = c.stress = true;
    e = runDialogEnables(c);
    EXPECT_TRUE(e.temperatureFields);
    EXPECT_TRUE(e.thermalStress);
}

TEST(RunSettings, CoulombSumsKeepTheNeighbourListOff) {
    DocumentData d;
    EXPECT_EQ(d.useNeighbourList, 1);
    EXPECT_TRUE(neighbourListUsed(d));
    EXPECT_EQ(neighbourListOffReason(d), "");
    // The document's own choice stays at 1; the Coulomb sum overrides it without clearing it.
    d.useEwald = 1;
    EXPECT_FALSE(neighbourListUsed(d));
    EXPECT_EQ(neighbourListOffReason(d), "Off with the Ewald sum:\nthe engine has no list for it.");
    d.useEwald = 0, d.directCoulomb = 1;
    EXPECT_FALSE(neighbourListUsed(d));
    EXPECT_EQ(neighbourListOffReason(d), "Off with the direct Coulomb sum:\nthe engine has no list for it.");
    d.directCoulomb = 0, d.useNeighbourList = 0;
    EXPECT_FALSE(neighbourListUsed(d));
}

TEST(RunSettings, ChecksOfOk) {
    struct Case {
        double pressureRelax, temperatureRelax, step;
        RunSettingsField field;
        const char* message;
    };
    // The checks run in a fixed order, pressure, temperature, then step, and the first failure is
    // reported: the row of three zeros names the pressure field. Relaxation times as small as
    // 1e-21 count as zero, while a step of 1e-30 still passes.
    const Case cases[] = {
        {0.1, 0.1, 0.01, RunSettingsField::None, ""},
        {0, 0, 0, RunSettingsField::PressureRelaxationTime, "Relaxation time must be > 0."},
        {1e-21, 0.1, 0.01, RunSettingsField::PressureRelaxationTime, "Relaxation time must be > 0."},
        {0.1, -1e-21, 0.01, RunSettingsField::TemperatureRelaxationTime, "Relaxation time must be > 0."},
        {0.1, 0.1, 0, RunSettingsField::TimeStep, "Time step must be > 0."},
        {0.1, 0.1, -1, RunSettingsField::TimeStep, "Time step must be > 0."},
        {-0.1, 0.1, 1e-30, RunSettingsField::None, ""},
    };
    for (const Case& c : cases) {
        // The last argument, 0 fs per unit, switches the upper limit off, so these rows exercise
        // only the lower bounds.
        RunSettingsProblem p = checkRunSettings(c.pressureRelax, c.temperatureRelax, c.step, 0);
        EXPECT_EQ(p.field, c.field) << c.pressureRelax << " " << c.temperatureRelax << " " << c.step;
        EXPECT_EQ(p.message, c.message);
    }
}

// No step longer than 100 fs, given in fs or in reduced units of a known
// length; an unknown reduced unit leaves only the lower bound.
TEST(RunSettings, TimeStepsNoRunCanTakeAreRefused) {
    struct Case {
        double step, femtosecondsPerUnit;
        const char* message;
    };
    // The limit itself is allowed: 0.5 * 200 is exactly 100 fs and passes, while 0.51 * 200 is 102
    // fs and fails. A unit of 0 or infinity counts as unknown.
    const Case cases[] = {
        {100, 1, ""},
        {100.001, 1, "Time step must not be above 100 fs."},
        {1e9, 1, "Time step must not be above 100 fs."},
        {0.5, 200, ""},
        {0.51, 200, "Time step must not be above 100 fs (0.5 in reduced units)."},
        {1e9, 0, ""},
        {1e9, std::numeric_limits<double>::infinity(), ""},
    };
    for (const Case& c : cases) {
        const RunSettingsProblem p = checkRunSettings(0.1, 0.1, c.step, c.femtosecondsPerUnit);
        EXPECT_EQ(p.message, c.message) << c.step << " " << c.femtosecondsPerUnit;
        // An empty message has the terminating null as its first character, so those rows expect
        // no field.
        EXPECT_EQ(p.field, *c.message ? RunSettingsField::TimeStep : RunSettingsField::None);
    }
}

TEST(ScanSurface, StartVectorsAndAtom) {
    DocumentData d;
    setCubicCell(d, 4);
    d.superCellN1 = d.superCellN2 = 2;
    std::array<Vec3, 3> v = scanSurfaceStartVectors(d);
    // Without a stored scan the vectors span the super cell: 2 * 4 = 8 along a and b, and a single
    // cell of 4 along c.
    EXPECT_EQ(v[0], (Vec3{8, 0, 0}));
    EXPECT_EQ(v[1], (Vec3{0, 8, 0}));
    EXPECT_EQ(v[2], (Vec3{0, 0, 4}));
    d.scanStored = 1;
    d.scanVectorA = {1, 2, 3};
    EXPECT_EQ(scanSurfaceStartVectors(d)[0], (Vec3{1, 2, 3}));
    // Once a scan is stored its vectors are taken as they are; an unset one stays zero and does
    // not fall back to the cell.
    EXPECT_EQ(scanSurfaceStartVectors(d)[1], (Vec3{0, 0, 0}));

    d.scanAtom = 7;
    // Atom numbers start at 1, so 7 becomes 1 before there is a crystal, and 4 once the argon cell
    // exists.
    EXPECT_EQ(clampedScanAtom(d), 1);
    makeArgonCrystal(d, 1);
    EXPECT_EQ(clampedScanAtom(d), 4);
    d.scanAtom = 2;
    EXPECT_EQ(clampedScanAtom(d), 2);
}
