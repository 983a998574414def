/*
 * Lets the user edit the three units that define a document's reduced system and shows the time
 * and velocity factors derived from them. The constructor only lays out the widgets, so load() has
 * to run before the fields hold the document's values. Apply checks the fields, writes them to the
 * document and then recomputes the factors. The document is the shared state: the factors come
 * from it and not from the text being typed.
 */
#include "tasks/gui/reduced_units_dialog.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/task_settings.h"

using namespace FX;

// clang-format off
FXDEFMAP(ReducedUnitsDialog) ReducedUnitsDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, ReducedUnitsDialog::ID_APPLY, ReducedUnitsDialog::onCmdApply),
};
// clang-format on

FXIMPLEMENT(ReducedUnitsDialog, EditingDialog, ReducedUnitsDialogMap, ARRAYNUMBER(ReducedUnitsDialogMap))

ReducedUnitsDialog::ReducedUnitsDialog(DocumentWindow* owner) : EditingDialog(owner, "Set reduced units") {
    FXGroupBox* group = new FXGroupBox(this, "Set reduced units", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* grid = new FXMatrix(group, 2, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    new FXLabel(grid, "UX(eV):");
    ux = realField(grid, 10);
    new FXLabel(grid, "RX(A):");
    rx = realField(grid, 10);
    new FXLabel(grid, "AMX(amu):");
    amx = realField(grid, 10);
    // The factors follow from the units: they are shown, not typed.
    new FXLabel(grid, "Time factor:");
    timeFactor = readOnlyField(grid, 13, JUSTIFY_LEFT);
    new FXLabel(grid, "Velocity factor:");
    velocityFactor = readOnlyField(grid, 13, JUSTIFY_LEFT);
    FXHorizontalFrame* buttons = uniformButtonRow(group, 15);
    fixedButton(buttons, "&Apply", this, ID_APPLY, 60, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, "&Close", this, ID_CANCEL, 60);
}

// Both helpers take mass, energy, length in that order, which differs from the order of the fields
// on screen.
void ReducedUnitsDialog::showFactors() {
    const DocumentData& d = owner_->doc;
    setFieldText(timeFactor, timeFactorText(reducedTimeUnitSeconds(d.massUnit, d.energyUnit, d.lengthUnit)));
    setFieldText(velocityFactor, velocityFactorText(reducedVelocityUnit(d.massUnit, d.energyUnit, d.lengthUnit)));
}

void ReducedUnitsDialog::load() {
    showFactors();
    ux->setText(textG6(owner_->doc.energyUnit));
    rx->setText(textG6(owner_->doc.lengthUnit));
    amx->setText(textG6(owner_->doc.massUnit));
}

long ReducedUnitsDialog::onCmdApply(FXObject*, FXSelector, void*) {
    if (!numberFieldsAcceptable(numberFields())) return 1;
    // The snapshot has to precede the assignments, or undo would restore the new units instead of
    // the old ones. Rejected input has already returned, so it leaves no undo step.
    owner_->saveUndoSnapshot();
    DocumentData& d = owner_->doc;
    d.markModified();
    d.lengthUnit = fieldDouble(rx);
    d.massUnit = fieldDouble(amx);
    d.energyUnit = fieldDouble(ux);
    // Must follow the assignments, because showFactors() reads the document.
    showFactors();
    return 1;
}

std::vector<NumberField> ReducedUnitsDialog::numberFields() const {
    // A unit divides the engine's numbers; the engine takes units from 1e-30
    // to 1e30, beyond which its products leave the range of a double.
    const NumberRule unit = NumberRule::real().between(1e-30, 1e30);
    return {{ux, "UX(eV)", unit}, {rx, "RX(A)", unit}, {amx, "AMX(amu)", unit}};
}
