/*
 * Lays out the hard-sphere dialog and names its two numeric fields together with the rule each has
 * to meet.
 */
#include "tasks/gui/hard_sphere_dialog.h"

#include "platform/gui/dialog_support.h"
#include "tasks/gui/task_dialog_support.h"

using namespace FX;

// No message map of its own: the base classes handle the ids of "OK" and "Cancel".
FXIMPLEMENT(HardSphereDialog, EditingDialog, nullptr, 0)

HardSphereDialog::HardSphereDialog(DocumentWindow* owner) : EditingDialog(owner, "Hard spheres properties") {
    FXGroupBox* group =
        new FXGroupBox(this, "Hard spheres properties", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* grid = new FXMatrix(group, 2, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    new FXLabel(grid, "Diameter(A)");
    diameter = realField(grid, 8);
    new FXLabel(grid, "emin(eV)");
    emin = realField(grid, 8);
    useIntegrator = new FXCheckButton(group, "use hard spheres integrator");
    FXHorizontalFrame* buttons = uniformButtonRow(this, 15);
    fixedButton(buttons, "OK", this, ID_ACCEPT, 60, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, "Cancel", this, ID_CANCEL, 60);
}

std::vector<NumberField> HardSphereDialog::numberFields() const {
    // A diameter of 0 is accepted and a negative one refused, while emin may have either sign. The
    // check box needs no rule.
    return {{diameter, "Diameter(A)", NumberRule::real().nonNegative()}, {emin, "emin(eV)", NumberRule::real()}};
}
