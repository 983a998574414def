/*
 * Edits the periodic axes and box sizes of a document and, for an axis that is not periodic, the
 * pair of walls closing it. In both dialogs load() copies stored values into the widgets,
 * numberFields() lists the number fields with their labels and rules, and store() copies the
 * widgets back. The check of an axis decides which of its controls is live, the box size or the
 * wall button. A wall button runs the wall dialog modally on that axis's record, and an accepted
 * change goes into the document at once, behind an undo snapshot.
 */
#include "tasks/gui/boundary_dialogs.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/gui/modal_dialog.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/model_settings.h"

using namespace FX;

namespace {

// Axes are numbered 0, 1, 2 for a, b, c. Any other number falls through to c, so callers must stay
// within that range.
uint8_t periodicFlag(const DocumentData& doc, int axis) {
    return axis == 0 ? doc.periodicA : axis == 1 ? doc.periodicB : doc.periodicC;
}

double boxSizeOf(const DocumentData& doc, int axis) { return axis == 0 ? doc.boxA : axis == 1 ? doc.boxB : doc.boxC; }

// cancelText changes the caption only: the second button sends ID_CANCEL under either name, so
// "Close" in the boundary dialog cancels just as "Cancel" does in the wall dialog.
FXHorizontalFrame* okAndCancel(FXComposite* parent, FXObject* target, const char* cancelText) {
    FXHorizontalFrame* buttons = uniformButtonRow(parent, 15);
    fixedButton(buttons, "OK", target, FXDialogBox::ID_ACCEPT, 70, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, cancelText, target, FXDialogBox::ID_CANCEL, 70);
    return buttons;
}

}  // namespace

// --- Boundary conditions

// clang-format off
FXDEFMAP(SetBondCondDialog) SetBondCondDialogMap[] = {
    FXMAPFUNCS(SEL_COMMAND, SetBondCondDialog::ID_PERIODIC_A, SetBondCondDialog::ID_PERIODIC_C, SetBondCondDialog::onCmdPeriodic),
    FXMAPFUNC(SEL_COMMAND, SetBondCondDialog::ID_WALL_A, SetBondCondDialog::onCmdWall),
    FXMAPFUNC(SEL_COMMAND, SetBondCondDialog::ID_WALL_B, SetBondCondDialog::onCmdWall),
    FXMAPFUNC(SEL_COMMAND, SetBondCondDialog::ID_WALL_C, SetBondCondDialog::onCmdWall),
};
// clang-format on

FXIMPLEMENT(SetBondCondDialog, EditingDialog, SetBondCondDialogMap, ARRAYNUMBER(SetBondCondDialogMap))

SetBondCondDialog::SetBondCondDialog(DocumentWindow* document) : EditingDialog(document, "Set boundary condition") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* sizes =
        new FXGroupBox(content, "Box size (fractional units)", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXHorizontalFrame* row = new FXHorizontalFrame(sizes, LAYOUT_FILL_X);
    const char* const axes[3] = {"a", "b", "c"};
    for (int k = 0; k < 3; ++k) {
        new FXLabel(row, axes[k], nullptr, LAYOUT_CENTER_Y);
        boxSize[k] = realField(row, 7);
    }
    FXGroupBox* walls =
        new FXGroupBox(content, "Periodic boundaries", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    // The matrix fills row by row, so creating the three checks first and the three buttons after
    // them puts each wall button under the check of its own axis.
    FXMatrix* grid = new FXMatrix(walls, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    const char* const checks[3] = {"a-direction", "b-direction", "c-direction"};
    // The id is computed from the axis, which needs ID_PERIODIC_A, B and C to stay consecutive in
    // the enum; onCmdPeriodic() turns it back into the axis by subtraction.
    for (int k = 0; k < 3; ++k) periodic[k] = new FXCheckButton(grid, checks[k], this, FXSelector(ID_PERIODIC_A + k));
    const char* const buttons[3] = {"Wall A", "Wall B", "Wall C"};
    // The wall ids are not consecutive, since the periodic ids sit between ID_WALL_A and
    // ID_WALL_B, so they are listed here instead of computed.
    const FXSelector wallIds[3] = {ID_WALL_A, ID_WALL_B, ID_WALL_C};
    for (int k = 0; k < 3; ++k)
        wall[k] = new FXButton(grid, buttons[k], nullptr, this, wallIds[k], FRAME_RAISED | FRAME_THICK | LAYOUT_FILL_X);
    okAndCancel(content, this, "Close");
}

void SetBondCondDialog::load(const DocumentData& doc) {
    for (int k = 0; k < 3; ++k) {
        boxSize[k]->setText(textG6(boxSizeOf(doc, k)));
        // The check has to be set before applyEnabling() runs below, because that reads the state
        // back from the widget and not from the document.
        periodic[k]->setCheck(periodicFlag(doc, k) != 0);
        // A structure that came without a cell has nothing to repeat: its
        // job runs as an open system whatever the checks say.
        setEnabled(periodic[k], doc.nonPeriodic == 0);
        applyEnabling(k);
    }
}

// A size of 0 passes and a negative one does not. All three sizes are listed whatever the checks
// say, in step with store(), which reads all three.
std::vector<NumberField> SetBondCondDialog::numberFields() const {
    const NumberRule size = NumberRule::real().nonNegative();
    return {{boxSize[0], "Box size a", size}, {boxSize[1], "Box size b", size}, {boxSize[2], "Box size c", size}};
}

void SetBondCondDialog::store(DocumentData& doc) const {
    doc.boxA = fieldDouble(boxSize[0]);
    doc.boxB = fieldDouble(boxSize[1]);
    doc.boxC = fieldDouble(boxSize[2]);
    // A check button's state can also be MAYBE, so comparing with TRUE stores a plain yes or no.
    doc.periodicA = periodic[0]->getCheck() == TRUE;
    doc.periodicB = periodic[1]->getCheck() == TRUE;
    doc.periodicC = periodic[2]->getCheck() == TRUE;
}

// Depends on nothing but the check, so load() and onCmdPeriodic() can share it. With b ticked,
// boxSize[1] can be edited and wall[1] is greyed; unticking b swaps the two.
void SetBondCondDialog::applyEnabling(int axis) {
    const bool isPeriodic = periodic[axis]->getCheck() == TRUE;
    setEnabled(boxSize[axis], isPeriodic);
    setEnabled(wall[axis], !isPeriodic);
}

long SetBondCondDialog::onCmdPeriodic(FXObject*, FXSelector selector, void*) {
    // One handler serves the whole id range: ID_PERIODIC_C minus ID_PERIODIC_A is 2, the index of
    // the c axis.
    applyEnabling(int(FXSELID(selector)) - ID_PERIODIC_A);
    return 1;
}

long SetBondCondDialog::onCmdWall(FXObject*, FXSelector selector, void*) {
    const FXSelector id = FXSELID(selector);
    // Subtracting ids would not work here: ID_WALL_B lies 4 above ID_WALL_A, not 1. The message
    // map sends just the three wall ids to this handler, so what is neither A nor B is C.
    const int axis = id == ID_WALL_A ? 0 : id == ID_WALL_B ? 1 : 2;
    DocumentData& doc = owner_->doc;
    // A reference into the document, so enforceFreeSurfaces() and store() below change the
    // document's own record and not a copy.
    WallRecord& record = doc.walls[size_t(axis)];
    MovingWallDialog dialog(this, axis);
    dialog.load(record, doc.wallRestartOnly[size_t(axis)] != 0);
    // A free end is out of reach and at rest, whatever the dialog's end.
    enforceFreeSurfaces(record);
    // Taken after load(), so it is the state the user first sees. Comparing the dialog with its
    // own earlier state, and not with the record, means that OK without an edit adds no undo step
    // and does not mark the document modified.
    const std::vector<std::string> shown = settableState(&dialog);
    if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0 && settableState(&dialog) != shown) {
        // The snapshot must come before store(), or undo would bring back the new wall values
        // instead of the old ones.
        owner_->saveUndoSnapshot();
        doc.markModified();
        dialog.store(record, doc.wallRestartOnly[size_t(axis)]);
    }
    return 1;
}

// --- Moving walls

// clang-format off
FXDEFMAP(MovingWallDialog) MovingWallDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, MovingWallDialog::ID_FREE_SURFACE_LOW, MovingWallDialog::onCmdFreeSurface),
    FXMAPFUNC(SEL_COMMAND, MovingWallDialog::ID_FREE_SURFACE_HIGH, MovingWallDialog::onCmdFreeSurface),
};
// clang-format on

FXIMPLEMENT(MovingWallDialog, CheckedDialog, MovingWallDialogMap, ARRAYNUMBER(MovingWallDialogMap))

MovingWallDialog::MovingWallDialog(FXWindow* owner, int axis)
    : CheckedDialog(owner, "Moving wall", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE), axis_(axis) {
    // The captions depend on the axis. numberFields() asks for them again with the same axis_, so
    // a field is named there by the caption it has on screen.
    const WallLabels labels = wallFieldLabels(axis);
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXHorizontalFrame* groups = new FXHorizontalFrame(content, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);

    FXGroupBox* offsets = new FXGroupBox(groups, "Walls offset from boundaries(reduced units)",
                                         GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_Y);
    FXHorizontalFrame* offsetRow = new FXHorizontalFrame(offsets, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    FXMatrix* offsetGrid = new FXMatrix(offsetRow, 2, MATRIX_BY_COLUMNS);
    new FXLabel(offsetGrid, labels.offsetLow.c_str());
    offsetLow = realField(offsetGrid, 10);
    new FXLabel(offsetGrid, labels.offsetHigh.c_str());
    offsetHigh = realField(offsetGrid, 10);
    new FXLabel(offsetRow, "Reduced factor for distance = 4.05A", nullptr, LAYOUT_CENTER_Y);

    FXGroupBox* velocities =
        new FXGroupBox(groups, "Walls velocity (reduced units)", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_Y);
    // Three columns: caption, velocity and "free surface" check, with the low end in the first row
    // and the high end in the second.
    FXMatrix* velocityGrid = new FXMatrix(velocities, 3, MATRIX_BY_COLUMNS);
    new FXLabel(velocityGrid, labels.velocityLow.c_str());
    velocityLow = realField(velocityGrid, 10);
    freeLow = new FXCheckButton(velocityGrid, "free surface", this, ID_FREE_SURFACE_LOW);
    new FXLabel(velocityGrid, labels.velocityHigh.c_str());
    velocityHigh = realField(velocityGrid, 10);
    freeHigh = new FXCheckButton(velocityGrid, "free surface", this, ID_FREE_SURFACE_HIGH);
    new FXLabel(velocities, "Velocity reduced factor 1.02713 km/s");

    FXGroupBox* relax =
        new FXGroupBox(groups, "Relaxation time (reduced)", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_Y);
    FXMatrix* relaxGrid = new FXMatrix(relax, 2, MATRIX_BY_COLUMNS);
    new FXLabel(relaxGrid, "T1");
    relaxLow = realField(relaxGrid, 10);
    new FXLabel(relaxGrid, "T2");
    relaxHigh = realField(relaxGrid, 10);

    // Has no target, as nothing else in the dialog depends on it; its state is read in store().
    restartOnly = new FXCheckButton(content, "use for restart only");
    okAndCancel(content, this, "Cancel");
}

// Shows the record's own numbers even for a free end. The substitute texts of onCmdFreeSurface()
// come in only when the user clicks a check.
void MovingWallDialog::load(const WallRecord& wall, bool restart) {
    offsetLow->setText(textG6(wall.lowerOffset));
    velocityLow->setText(textG6(wall.lowerVelocity));
    offsetHigh->setText(textG6(wall.upperOffset));
    velocityHigh->setText(textG6(wall.upperVelocity));
    relaxLow->setText(textG6(wall.relaxTime1));
    relaxHigh->setText(textG6(wall.relaxTime2));
    freeLow->setCheck(wall.lowerFree != 0);
    freeHigh->setCheck(wall.upperFree != 0);
    restartOnly->setCheck(restart);
    // setCheck() sends no command, so onCmdFreeSurface() does not run during loading and the
    // enabling has to be done here. A free end has its offset and velocity greyed, while the
    // relaxation times stay editable.
    setEnabled(offsetLow, wall.lowerFree == 0);
    setEnabled(velocityLow, wall.lowerFree == 0);
    setEnabled(offsetHigh, wall.upperFree == 0);
    setEnabled(velocityHigh, wall.upperFree == 0);
}

// The six numbers may be negative, zero or fractional; unlike the box sizes they carry no sign
// rule.
std::vector<NumberField> MovingWallDialog::numberFields() const {
    const WallLabels labels = wallFieldLabels(axis_);
    const NumberRule real = NumberRule::real();
    return {{offsetLow, labels.offsetLow, real},     {offsetHigh, labels.offsetHigh, real},
            {velocityLow, labels.velocityLow, real}, {velocityHigh, labels.velocityHigh, real},
            {relaxLow, "T1", real},                  {relaxHigh, "T2", real}};
}

// Writes all nine values, including the offset and velocity of a free end, whose fields are greyed
// but still hold text. The restart flag is a separate argument because the document keeps it
// outside the wall record.
void MovingWallDialog::store(WallRecord& wall, uint8_t& restart) const {
    wall.lowerOffset = fieldDouble(offsetLow);
    wall.upperOffset = fieldDouble(offsetHigh);
    wall.lowerVelocity = fieldDouble(velocityLow);
    wall.upperVelocity = fieldDouble(velocityHigh);
    wall.relaxTime1 = fieldDouble(relaxLow);
    wall.relaxTime2 = fieldDouble(relaxHigh);
    wall.lowerFree = freeLow->getCheck() == TRUE;
    wall.upperFree = freeHigh->getCheck() == TRUE;
    restart = restartOnly->getCheck() == TRUE;
}

// Serves both ends, telling them apart by the id. Ticking "free surface" at the low end touches
// offsetLow and velocityLow and leaves the high end as it is.
long MovingWallDialog::onCmdFreeSurface(FXObject*, FXSelector selector, void*) {
    const bool low = FXSELID(selector) == ID_FREE_SURFACE_LOW;
    const bool ticked = (low ? freeLow : freeHigh)->getCheck() == TRUE;
    const WallEndTexts texts = freeSurfaceTexts(low, ticked);
    FXTextField* offset = low ? offsetLow : offsetHigh;
    FXTextField* velocity = low ? velocityLow : velocityHigh;
    // Both texts are replaced on ticking and on unticking, so numbers typed before the tick do not
    // return when it is taken away.
    offset->setText(texts.offset.c_str());
    velocity->setText(texts.velocity.c_str());
    setEnabled(offset, !ticked);
    setEnabled(velocity, !ticked);
    return 1;
}
