/*
 * Builds the run-settings dialog, moves its values between widgets and a document, and checks them
 * before OK closes it. load() fills the widgets and finishes with applyEnables(), which the
 * handlers of most check boxes call again so that the enabled fields follow the checks. Two
 * private flags carry state between calls: the unit the time-step field is currently in, and
 * whether the document keeps the neighbour list off. onCmdOk() validates and only then accepts;
 * store() does no checking of its own, so it belongs after an accepted run of the dialog.
 */
#include "tasks/gui/run_dialog.h"

#include <cmath>

#include "document/document_data.h"
#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/message_box.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/job_text.h"
#include "tasks/task_settings.h"

using namespace FX;

// clang-format off
FXDEFMAP(RunDialog) RunDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_USE_LIST, RunDialog::onCmdUseList),
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_CONST_TEMPERATURE, RunDialog::onCmdConstTemperature),
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_STRESS, RunDialog::onCmdStress),
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_CONST_PRESSURE, RunDialog::onCmdConstPressure),
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_ISOTROPY, RunDialog::onCmdIsotropy),
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_PX, RunDialog::onCmdPx),
    FXMAPFUNC(SEL_CHANGED, RunDialog::ID_PX, RunDialog::onCmdPx),
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_RESTART, RunDialog::onCmdRestart),
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_HUGONIOSTAT, RunDialog::onCmdHugoniostat),
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_REDUCED, RunDialog::onCmdTimeUnit),
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_FEMTOSECONDS, RunDialog::onCmdTimeUnit),
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_OK, RunDialog::onCmdOk),
    FXMAPFUNC(SEL_COMMAND, RunDialog::ID_HELP, RunDialog::onCmdHelp),
    FXMAPFUNC(SEL_COMMAND, FXTopWindow::ID_CLOSE, RunDialog::onCmdClose),
};
// clang-format on

FXIMPLEMENT(RunDialog, EditingDialog, RunDialogMap, ARRAYNUMBER(RunDialogMap))

namespace {

// Both clamps take their relaxation time in reduced units, whichever unit
// the time step is shown in.
constexpr const char* RELAXATION_TIME_LABEL = "Relaxation time (reduced)";

// The flags come from different FOX enumerations, so each is cast to FXuint before they are
// combined. LAYOUT_FILL_Y gives the groups standing in one row the same height.
constexpr FXuint GROUP_STYLE = FXuint(GROUPBOX_TITLE_LEFT) | FXuint(FRAME_GROOVE) | FXuint(LAYOUT_FILL_Y);

// Returns the matrix, not the group box around it; a caller that wants a widget below the grid
// reaches the box through getParent(). With MATRIX_BY_COLUMNS the cells fill row by row in
// creation order, so the order in which children are created is the layout.
FXMatrix* labelledGrid(FXComposite* parent, const char* title, int columns = 2) {
    FXGroupBox* group = new FXGroupBox(parent, title, GROUP_STYLE);
    return new FXMatrix(group, columns, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
}

// Creates the label first and the field second, which puts them side by side in a two-column grid.
// The field type is chosen by the function passed in, makeReal or makeInteger. The default null
// target suits fields whose edits need no immediate reaction.
FXTextField* labelled(FXMatrix* grid, const char* label, FXTextField* (*make)(FXComposite*, int, FXObject*, FXSelector),
                      int columns, FXObject* target = nullptr, FXSelector selector = 0) {
    new FXLabel(grid, label);
    return make(grid, columns, target, selector);
}

// An adapter with exactly the four-parameter signature that labelled() calls through its pointer;
// makeInteger does the same for whole numbers.
FXTextField* makeReal(FXComposite* parent, int columns, FXObject* target, FXSelector selector) {
    return realField(parent, columns, target, selector);
}

FXTextField* makeInteger(FXComposite* parent, int columns, FXObject* target, FXSelector selector) {
    return integerField(parent, columns, target, selector);
}

}  // namespace

// Widgets are created with new and never deleted here, since a FOX parent window owns and destroys
// its children. No document value is shown yet; load() supplies them.
RunDialog::RunDialog(DocumentWindow* owner) : EditingDialog(owner, "Set parameters for run") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);

    FXHorizontalFrame* top = new FXHorizontalFrame(content, LAYOUT_FILL_X);
    FXMatrix* general = labelledGrid(top, "General options");
    // Built by hand instead of with labelled(), because the label must be kept: its text changes
    // with the time unit.
    timeStepLabel = new FXLabel(general, "Time step (reduced)");
    timeStep = realField(general, 13);
    stepCount = labelled(general, "Number steps", makeInteger, 13);
    initialTemperature = labelled(general, "Initial temperature (K)", makeReal, 13);

    FXMatrix* thermostat = labelledGrid(top, "Constant temperature options");
    temperature = labelled(thermostat, "Temperature (K)", makeReal, 16);
    temperatureRelaxation = labelled(thermostat, RELAXATION_TIME_LABEL, makeReal, 16);
    // Fills the first cell of the row so that the check box lands in the second column, under the
    // fields.
    new FXLabel(thermostat, " ");
    constTemperature = new FXCheckButton(thermostat, "const temperature", this, ID_CONST_TEMPERATURE);

    FXMatrix* list = labelledGrid(top, "Neighbors list options");
    maxNeighbours = labelled(list, "Max neighbors", makeInteger, 10);
    cutoffFactor = labelled(list, "Cutoff factor", makeReal, 10);
    hmin = labelled(list, "Hmin", makeReal, 10);
    hmax = labelled(list, "Hmax", makeReal, 10);
    useNeighbourList = new FXCheckButton(list, "use neighbors list", this, ID_USE_LIST);
    // The note goes into the group box below the grid, not into a cell, so a long reason does not
    // widen a column. It starts empty; load() sets the text and applyEnables() shows or hides it.
    neighbourListNote = new FXLabel(static_cast<FXComposite*>(list->getParent()), FXString::null, nullptr, JUSTIFY_LEFT);

    FXHorizontalFrame* middle = new FXHorizontalFrame(content, LAYOUT_FILL_X);
    // The eight zeros are position, size and the four paddings. Without padding, the nested groups
    // line up with the pressure group beside them.
    FXVerticalFrame* left = new FXVerticalFrame(middle, LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0);
    FXMatrix* output = labelledGrid(left, "Output options");
    savePeriod = labelled(output, "Save step", makeInteger, 10);
    printPeriod = labelled(output, "Print step", makeInteger, 10);
    FXGroupBox* units = new FXGroupBox(left, "Time units", GROUP_STYLE | LAYOUT_FILL_X);
    reduced = new FXRadioButton(units, "Reduced", this, ID_REDUCED);
    femtoseconds = new FXRadioButton(units, "Femtoseconds", this, ID_FEMTOSECONDS);

    // Three columns filled in alternating rows: three labels, then the three widgets that belong
    // under them. Adding or removing a single widget shifts every cell after it.
    FXMatrix* barostat = labelledGrid(middle, "Const pressure options", 3);
    for (const char* label : {"Px(Mbar)", "Isotropy", "Const pressure"}) new FXLabel(barostat, label);
    // The only text field here with a target: its edits must reach onCmdPx(), which can mirror
    // them into Py and Pz.
    px = realField(barostat, 13, this, ID_PX);
    isotropy = new FXCheckButton(barostat, FXString::null, this, ID_ISOTROPY);
    constPressure = new FXCheckButton(barostat, FXString::null, this, ID_CONST_PRESSURE);
    for (const char* label : {"Py(Mbar)", RELAXATION_TIME_LABEL, "Hugoniostat"}) new FXLabel(barostat, label);
    py = realField(barostat, 13);
    pressureRelaxation = realField(barostat, 13);
    hugoniostat = new FXCheckButton(barostat, FXString::null, this, ID_HUGONIOSTAT);
    // The empty third label has no widget to name, but it completes the row so that Pz starts the
    // next one in the first column.
    for (const char* label : {"Pz(Mbar)", "Bulk modulus(Mbar)", ""}) new FXLabel(barostat, label);
    pz = realField(barostat, 13);
    bulkModulus = realField(barostat, 13);
    new FXLabel(barostat, "");

    FXGroupBox* flags = new FXGroupBox(content, FXString::null, FRAME_GROOVE | LAYOUT_FILL_X);
    FXHorizontalFrame* flagRow = new FXHorizontalFrame(flags, LAYOUT_FILL_X);
    stress = new FXCheckButton(flagRow, STRESS_SWITCH_LABEL, this, ID_STRESS);
    thermalStress = new FXCheckButton(flagRow, "Include thermal stress");
    restart = new FXCheckButton(flagRow, "Restart", this, ID_RESTART);

    FXHorizontalFrame* unitRow = new FXHorizontalFrame(content, LAYOUT_FILL_X);
    new FXLabel(unitRow, "                    Ux(eV)");
    ux = realField(unitRow, 7);
    new FXLabel(unitRow, "Rx(A)");
    rx = realField(unitRow, 7);
    new FXLabel(unitRow, "AMX(amu)");
    amx = realField(unitRow, 7);
    timeFactorLabel = new FXLabel(content, "Reduced time factor =");

    FXHorizontalFrame* buttons = uniformButtonRow(content, 15);
    fixedButton(buttons, "&OK", this, ID_OK, 70, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, "&Cancel", this, ID_CANCEL, 70);
    fixedButton(buttons, "&Help", this, ID_HELP, 70);
}

void RunDialog::load(const DocumentData& d) {
    timeStep->setText(textG6(d.timeStep));
    stepCount->setText(textInt(d.stepCount));
    initialTemperature->setText(textG6(d.initialTemperature));
    temperature->setText(textG6(d.clampTemperature));
    temperatureRelaxation->setText(textG6(d.temperatureRelaxTime));
    constTemperature->setCheck(d.constTemperature != 0);
    maxNeighbours->setText(textInt(d.listMaxNeighbours));
    cutoffFactor->setText(textG6(d.listCutoffFactor));
    hmin->setText(textG6(d.listHmin));
    hmax->setText(textG6(d.listHmax));
    // An empty reason means that nothing in the document forces the list off. The check box shows
    // whether the list is really used, which can differ from the stored setting; listKeptOff_
    // tells store() not to write that displayed state back.
    const std::string listOff = neighbourListOffReason(d);
    listKeptOff_ = !listOff.empty();
    neighbourListNote->setText(listOff.c_str());
    useNeighbourList->setCheck(neighbourListUsed(d));
    savePeriod->setText(textInt(d.savePeriod));
    printPeriod->setText(textInt(d.printPeriod));
    px->setText(textG6(d.pressureX));
    py->setText(textG6(d.pressureY));
    pz->setText(textG6(d.pressureZ));
    isotropy->setCheck(d.isotropicPressure != 0);
    constPressure->setCheck(d.constPressure != 0);
    pressureRelaxation->setText(textG6(d.pressureRelaxTime));
    hugoniostat->setCheck(d.hugoniostat != 0);
    bulkModulus->setText(textG6(d.bulkModulus));
    stress->setCheck(d.writeStress != 0);
    thermalStress->setCheck(d.thermalStress != 0);
    restart->setCheck(d.restart != 0);
    ux->setText(textG6(d.energyUnit));
    rx->setText(textG6(d.lengthUnit));
    amx->setText(textG6(d.massUnit));
    reduced->setCheck(d.timeReduced != 0);
    femtoseconds->setCheck(d.timeFemtoseconds != 0);
    // Has to match the unit of the number just put into the time-step field, because
    // onCmdTimeUnit() compares against it to decide whether to convert.
    femtosecondsShown_ = d.timeFemtoseconds != 0;
    // The leading :: selects the free function; inside the class the plain name means the label
    // widget.
    timeStepLabel->setText(::timeStepLabel(femtosecondsShown_));
    timeFactorLabel->setText(reducedTimeFactorLabel(d).c_str());
    // Comes last, because it reads the check boxes and listKeptOff_ set above.
    applyEnables();
}

// Converts the texts as they stand, relying on onCmdOk() to have refused unacceptable entries. The
// time step is stored in whichever unit is selected, so its value and the two unit flags at the
// end belong together.
void RunDialog::store(DocumentData& d) const {
    d.timeStep = fieldDouble(timeStep);
    d.stepCount = fieldInt(stepCount);
    d.initialTemperature = fieldDouble(initialTemperature);
    d.clampTemperature = fieldDouble(temperature);
    d.temperatureRelaxTime = fieldDouble(temperatureRelaxation);
    d.constTemperature = constTemperature->getCheck() == TRUE;
    d.listMaxNeighbours = fieldInt(maxNeighbours);
    d.listCutoffFactor = fieldDouble(cutoffFactor);
    d.listHmin = fieldDouble(hmin);
    d.listHmax = fieldDouble(hmax);
    // Switched off only for the Coulomb sum: the setting stays for jobs without it.
    if (!listKeptOff_) d.useNeighbourList = useNeighbourList->getCheck() == TRUE;
    d.savePeriod = fieldInt(savePeriod);
    d.printPeriod = fieldInt(printPeriod);
    d.pressureX = fieldDouble(px);
    d.pressureY = fieldDouble(py);
    d.pressureZ = fieldDouble(pz);
    d.isotropicPressure = isotropy->getCheck() == TRUE;
    d.constPressure = constPressure->getCheck() == TRUE;
    d.pressureRelaxTime = fieldDouble(pressureRelaxation);
    d.hugoniostat = hugoniostat->getCheck() == TRUE;
    d.bulkModulus = fieldDouble(bulkModulus);
    d.writeStress = stress->getCheck() == TRUE;
    d.thermalStress = thermalStress->getCheck() == TRUE;
    d.restart = restart->getCheck() == TRUE;
    d.energyUnit = fieldDouble(ux);
    d.lengthUnit = fieldDouble(rx);
    d.massUnit = fieldDouble(amx);
    d.timeReduced = reduced->getCheck() == TRUE;
    d.timeFemtoseconds = femtoseconds->getCheck() == TRUE;
}

// Gathers the checks into a plain struct, lets runDialogEnables() decide, and applies the answer
// to the widgets. A new dependency between fields therefore needs its input copied here, its rule
// in that function and its result applied below. Nothing is remembered from the previous call, so
// it can be repeated at will.
void RunDialog::applyEnables() {
    RunDialogChecks checks;
    checks.constTemperature = constTemperature->getCheck() == TRUE;
    checks.useNeighbourList = useNeighbourList->getCheck() == TRUE;
    checks.restart = restart->getCheck() == TRUE;
    checks.constPressure = constPressure->getCheck() == TRUE;
    checks.isotropicPressure = isotropy->getCheck() == TRUE;
    checks.stress = stress->getCheck() == TRUE;
    checks.listKeptOff = listKeptOff_;
    const RunDialogEnables e = runDialogEnables(checks);
    for (FXWindow* w : {static_cast<FXWindow*>(temperature), static_cast<FXWindow*>(temperatureRelaxation)})
        setEnabled(w, e.temperatureFields);
    for (FXWindow* w : {maxNeighbours, cutoffFactor, hmin, hmax}) setEnabled(w, e.neighbourListFields);
    setEnabled(useNeighbourList, e.neighbourListCheck);
    setEnabled(initialTemperature, e.initialTemperature);
    if (listKeptOff_)
        neighbourListNote->show();
    else
        neighbourListNote->hide();
    // The list mixes text fields with a check button, and a braced list in a range-for needs a
    // single element type, hence the casts to FXWindow*.
    for (FXWindow* w : {static_cast<FXWindow*>(px), static_cast<FXWindow*>(isotropy),
                        static_cast<FXWindow*>(pressureRelaxation), static_cast<FXWindow*>(bulkModulus)})
        setEnabled(w, e.pressureFields);
    setEnabled(py, e.pressureYZ);
    setEnabled(pz, e.pressureYZ);
    setEnabled(thermalStress, e.thermalStress);
    // The reduced units are edited in their own dialog.
    for (FXWindow* w : {ux, rx, amx}) w->disable();
}

// Without an owner there is no document to mark, and the call does nothing.
void RunDialog::markModified() {
    if (owner_ != nullptr) owner_->doc.markModified();
}

// FOX changes a check button's state before it sends the command, so applyEnables() already sees
// the new value. The same holds for the other check handlers.
long RunDialog::onCmdUseList(FXObject*, FXSelector, void*) {
    applyEnables();
    markModified();
    return 1;
}

// The time step of the dialog's fields in reduced units, the unit of the
// relaxation times.
double RunDialog::reducedTimeStep() const {
    const double step = fieldDouble(timeStep);
    if (femtoseconds->getCheck() != TRUE) return step;
    // A step shown in femtoseconds is divided by the length of one reduced time unit: 2 fs with a
    // unit of 10 fs gives 0.2.
    return step / reducedTimeUnitFs(fieldDouble(amx), fieldDouble(ux), fieldDouble(rx));
}

long RunDialog::onCmdConstTemperature(FXObject*, FXSelector, void*) {
    // A thermostat switched on with a relaxation time shorter than a step
    // (the engine refuses it) gets the default of some hundred steps.
    const double step = reducedTimeStep();
    // The step is tested first: zero, a negative value or a non-finite result of the unit division
    // offers no basis for a default, and the relaxation time is left alone. An already acceptable
    // relaxation time is kept as well, so switching the thermostat off and on does not overwrite
    // the user's value.
    if (constTemperature->getCheck() == TRUE && step > 0.0 && std::isfinite(step) &&
        checkTemperatureRelaxation(fieldDouble(temperatureRelaxation), step).field != RunSettingsField::None)
        setFieldText(temperatureRelaxation, fmtLowerG(defaultTemperatureRelaxTime(step)));
    applyEnables();
    markModified();
    return 1;
}

long RunDialog::onCmdStress(FXObject*, FXSelector, void*) {
    applyEnables();
    markModified();
    return 1;
}

long RunDialog::onCmdConstPressure(FXObject*, FXSelector, void*) {
    applyEnables();
    markModified();
    return 1;
}

long RunDialog::onCmdIsotropy(FXObject*, FXSelector, void*) {
    if (owner_ != nullptr) owner_->doc.isotropicPressure = isotropy->getCheck() == TRUE;
    applyEnables();
    markModified();
    return 1;
}

// Mapped to both SEL_CHANGED and SEL_COMMAND, so Py and Pz follow while the user types as well as
// on Enter. The text is copied, not the number, which keeps the three fields identical even for a
// half-typed entry such as "1e-". Py and Pz have no target, so setting them triggers no further
// handler.
long RunDialog::onCmdPx(FXObject*, FXSelector, void*) {
    if (isotropy->getCheck() == TRUE) {
        py->setText(px->getText());
        pz->setText(px->getText());
    }
    return 1;
}

long RunDialog::onCmdRestart(FXObject*, FXSelector, void*) {
    applyEnables();
    return 1;
}

// No applyEnables() here: this check is not among the inputs gathered there, so no enabled state
// depends on it.
long RunDialog::onCmdHugoniostat(FXObject*, FXSelector, void*) {
    markModified();
    return 1;
}

// Serves both radio buttons and tells them apart by the id in the selector. Both are set
// explicitly, so exactly one is checked whichever was clicked.
long RunDialog::onCmdTimeUnit(FXObject*, FXSelector selector, void*) {
    const bool toFemtoseconds = FXSELID(selector) == ID_FEMTOSECONDS;
    reduced->setCheck(!toFemtoseconds);
    femtoseconds->setCheck(toFemtoseconds);
    // This return must stand before the conversion; otherwise a second click on the selected
    // button would scale the time step again.
    if (toFemtoseconds == femtosecondsShown_) return 1;  // the unit shown already
    femtosecondsShown_ = toFemtoseconds;
    const double unitFs = reducedTimeUnitFs(fieldDouble(amx), fieldDouble(ux), fieldDouble(rx));
    // Past the early return, !toFemtoseconds is the unit the field held until now, so the third
    // argument says whether the old number is in femtoseconds. Only the time step is converted,
    // since the relaxation times stay in reduced units.
    setFieldText(timeStep, fmtLowerG(switchedTimeStep(fieldDouble(timeStep), unitFs, !toFemtoseconds)));
    timeStepLabel->setText(::timeStepLabel(toFemtoseconds));
    return 1;
}

long RunDialog::onCmdOk(FXObject*, FXSelector, void*) {
    const NumberRule real = NumberRule::real(), count = NumberRule::whole().nonNegative();
    // A period of 0 steps would run without a report (no progress, no
    // results to plot) or without a snapshot (nothing to animate or analyse).
    const NumberRule period = NumberRule::whole().atLeast(1);
    // A list radius below the cut-off would drop pairs (the engine refuses
    // it); with the list off the factor is not written and may stay as it is.
    const NumberRule listFactorRule = useNeighbourList->getCheck() == TRUE ? real.atLeast(1) : real;
    // The first stage looks at each field alone; a refusal returns with the dialog still open. The
    // pressures and the bulk modulus have no lower bound and may be negative. The three unit
    // fields are left out, because they are disabled and cannot be edited here.
    if (!numberFieldsAcceptable({{timeStep, "Time step", real.nonNegative()},
                                 {stepCount, "Number steps", count},
                                 {initialTemperature, "Initial temperature (K)", real.nonNegative()},
                                 {temperature, "Temperature (K)", real.nonNegative()},
                                 {temperatureRelaxation, RELAXATION_TIME_LABEL, real.nonNegative()},
                                 {maxNeighbours, "Max neighbors", count},
                                 {cutoffFactor, "Cutoff factor", listFactorRule},
                                 {hmin, "Hmin", real.nonNegative()},
                                 {hmax, "Hmax", real.nonNegative()},
                                 {savePeriod, "Save step", period},
                                 {printPeriod, "Print step", period},
                                 {px, "Px(Mbar)", real},
                                 {py, "Py(Mbar)", real},
                                 {pz, "Pz(Mbar)", real},
                                 {pressureRelaxation, RELAXATION_TIME_LABEL, real.nonNegative()},
                                 {bulkModulus, "Bulk modulus(Mbar)", real}}))
        return 1;
    // The number of femtoseconds one unit of the time-step field stands for. A field in
    // femtoseconds gives 1; with a reduced unit of 10 fs the factor is 10, so a step of 0.2 means
    // 2 fs.
    const double femtosecondsPerStepUnit =
        femtoseconds->getCheck() == TRUE ? 1.0 : reducedTimeUnitFs(fieldDouble(amx), fieldDouble(ux), fieldDouble(rx));
    RunSettingsProblem problem =
        checkRunSettings(fieldDouble(pressureRelaxation), fieldDouble(temperatureRelaxation), fieldDouble(timeStep),
                         femtosecondsPerStepUnit);
    // Compares the relaxation time with the step only while the thermostat is on, and with the
    // step in reduced units so that both are in the same unit. It runs only if the first check
    // passed, so an earlier problem is not overwritten.
    if (problem.field == RunSettingsField::None && constTemperature->getCheck() == TRUE)
        problem = checkTemperatureRelaxation(fieldDouble(temperatureRelaxation), reducedTimeStep());
    FXTextField* field = nullptr;
    // The None case leaves the function, and each other case sets field, so the pointer is not
    // null after the switch. A new RunSettingsField value needs a case here to keep that true.
    switch (problem.field) {
        // Sends the dialog its own ID_ACCEPT, the FOX command that ends a modal dialog with
        // success. The OK button uses ID_OK instead, so that the checks above come first.
        case RunSettingsField::None: return handle(this, FXSEL(SEL_COMMAND, ID_ACCEPT), nullptr);
        case RunSettingsField::PressureRelaxationTime: field = pressureRelaxation; break;
        case RunSettingsField::TemperatureRelaxationTime: field = temperatureRelaxation; break;
        case RunSettingsField::TimeStep: field = timeStep; break;
    }
    showMessage(MessageIcon::Error, "Error", problem.message);
    // After the message, focus and selection go to the field at fault, so typing replaces the
    // refused value at once.
    field->setFocus();
    field->selectAll();
    return 1;
}

long RunDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("rundlg.htm");
    return 1;
}

// Returning 1 marks the command as handled, so the base class's handler for ID_CLOSE does not run
// and the dialog stays open.
long RunDialog::onCmdClose(FXObject*, FXSelector, void*) { return 1; }
