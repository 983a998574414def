/*
 * Builds the editing dialogs on a common base that sets the document's dialogActive while a dialog
 * exists and clears it on hide. The plane and move dialogs also raise a flag of their own in
 * openDialogFlags, clear it in their hide() and then call the base. They act on the document from
 * their own buttons and stay open, whereas the type, copy and scale dialogs only collect input and
 * end through the checked accept. Each dialog with numeric fields names them in numberFields(),
 * which has to pass before the values are used.
 */
#include "editing/gui/editing_dialogs.h"

#include <cmath>

#include "document/gui/document_window.h"
#include "editing/atom_editing.h"
#include "platform/gui/dialog_support.h"

using namespace FX;

// clang-format off
FXDEFMAP(SelectPlaneDialog) SelPlaneMap[] = {
    FXMAPFUNC(SEL_COMMAND, SelectPlaneDialog::ID_SELECT, SelectPlaneDialog::onCmdSelect),
    FXMAPFUNC(SEL_COMMAND, SelectPlaneDialog::ID_HELP, SelectPlaneDialog::onCmdHelp),
    FXMAPFUNC(SEL_COMMAND, FXTopWindow::ID_CLOSE, SelectPlaneDialog::onCmdClose),
};
FXDEFMAP(SelectTypeDialog) SelectTypeMap[] = {
    FXMAPFUNC(SEL_COMMAND, SelectTypeDialog::ID_HELP, SelectTypeDialog::onCmdHelp),
};
FXDEFMAP(CopyAtomsDialog) CopyMap[] = {
    FXMAPFUNC(SEL_COMMAND, CopyAtomsDialog::ID_HELP, CopyAtomsDialog::onCmdHelp),
};
FXDEFMAP(MoveAtomsDialog) MoveMap[] = {
    FXMAPFUNC(SEL_COMMAND, MoveAtomsDialog::ID_SAME, MoveAtomsDialog::onCmdSame),
    FXMAPFUNC(SEL_CHANGED, MoveAtomsDialog::ID_FIELD_X, MoveAtomsDialog::onCmdFieldX),
    FXMAPFUNC(SEL_COMMAND, MoveAtomsDialog::ID_FIELD_X, MoveAtomsDialog::onCmdFieldX),
    FXMAPFUNC(SEL_COMMAND, MoveAtomsDialog::ID_HELP, MoveAtomsDialog::onCmdHelp),
    FXMAPFUNC(SEL_COMMAND, MoveAtomsDialog::ID_MOVE, MoveAtomsDialog::onCmdMove),
    FXMAPFUNC(SEL_COMMAND, MoveAtomsDialog::ID_CLOSE_MOVE, MoveAtomsDialog::onCmdCloseMove),
};
FXDEFMAP(ScaleAtomsDialog) ScaleMap[] = {
    FXMAPFUNC(SEL_COMMAND, ScaleAtomsDialog::ID_SAME, ScaleAtomsDialog::onCmdSame),
    FXMAPFUNC(SEL_CHANGED, ScaleAtomsDialog::ID_FIELD_X, ScaleAtomsDialog::onCmdFieldX),
    FXMAPFUNC(SEL_COMMAND, ScaleAtomsDialog::ID_FIELD_X, ScaleAtomsDialog::onCmdFieldX),
    FXMAPFUNC(SEL_COMMAND, ScaleAtomsDialog::ID_HELP, ScaleAtomsDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT_ABSTRACT(EditingDialog, CheckedDialog, nullptr, 0)
FXIMPLEMENT(SelectPlaneDialog, EditingDialog, SelPlaneMap, ARRAYNUMBER(SelPlaneMap))
FXIMPLEMENT(SelectTypeDialog, EditingDialog, SelectTypeMap, ARRAYNUMBER(SelectTypeMap))
FXIMPLEMENT(CopyAtomsDialog, EditingDialog, CopyMap, ARRAYNUMBER(CopyMap))
FXIMPLEMENT(MoveAtomsDialog, EditingDialog, MoveMap, ARRAYNUMBER(MoveMap))
FXIMPLEMENT(ScaleAtomsDialog, EditingDialog, ScaleMap, ARRAYNUMBER(ScaleMap))

namespace {

// The flags come from different enums, so each is cast to FXuint before they are combined.
constexpr FXuint BUTTON_STYLE = FXuint(FRAME_RAISED) | FXuint(FRAME_THICK) | FXuint(LAYOUT_FILL_X);

FXHorizontalFrame* buttonRow(FXComposite* parent) {
    return new FXHorizontalFrame(parent, LAYOUT_FILL_X | PACK_UNIFORM_WIDTH);
}

// The "same for all directions" rules of the check box and the X field.
void copyXInto(FXTextField* const fields[3]) {
    // The text is copied rather than a parsed number, so a half-typed entry such as "-" reaches Y
    // and Z unchanged and is judged only when the fields are checked.
    fields[1]->setText(fields[0]->getText());
    fields[2]->setText(fields[0]->getText());
}
void enableYZ(FXTextField* const fields[3], bool enabled) {
    // The loop starts at 1 because X stays editable: it is the field the other two follow.
    for (int k = 1; k < 3; ++k) enabled ? fields[k]->enable() : fields[k]->disable();
}

}  // namespace

CopyShift& copyShift() {
    // One object, created on the first call, serves the whole program. Returning a reference lets
    // callers change the values, which then last from one dialog to the next.
    static CopyShift values;
    return values;
}

ScaleFactors& scaleFactors() {
    // Shared in the same way; the scale dialog takes its starting texts and the state of its check
    // box from here.
    static ScaleFactors values;
    return values;
}

EditingDialog::EditingDialog(DocumentWindow* owner, const FXString& title)
    : CheckedDialog(owner, title, DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE), owner_(owner) {
    // The owner is used at once, so this constructor needs a valid window.
    owner_->doc.dialogActive = 1;
}

void EditingDialog::hide() {
    // The flag is cleared before the window disappears. Overrides must end by calling this method,
    // or dialogActive would stay set.
    if (owner_ != nullptr) owner_->doc.dialogActive = 0;
    FXDialogBox::hide();
}

// The leading :: is needed because the member of the same name hides the free function, which
// takes the owner as an additional argument.
void EditingDialog::openHelpPage(const std::string& page) const { ::openHelpPage(owner_, page); }

// --- Select by plane

SelectPlaneDialog::SelectPlaneDialog(DocumentWindow* owner) : EditingDialog(owner, "Input plane position") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    new FXLabel(content, "Input line segments on a,b,c axes");
    FXGroupBox* group = new FXGroupBox(content, FXString::null, FRAME_GROOVE | LAYOUT_FILL_X);
    // With three columns, the first three children form the heading row and the three fields
    // created next fall under a, b and c.
    FXMatrix* grid = new FXMatrix(group, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* name : {"a", "b", "c"}) new FXLabel(grid, name, nullptr, LAYOUT_CENTER_X);
    for (FXTextField*& field : fields) field = realField(grid, 7);
    FXHorizontalFrame* buttons = buttonRow(content);
    new FXButton(buttons, "Select", nullptr, this, ID_SELECT, BUTTON_STYLE);
    new FXButton(buttons, "Close", nullptr, this, ID_CANCEL, BUTTON_STYLE);
    new FXButton(buttons, "Help", nullptr, this, ID_HELP, BUTTON_STYLE);
    // Raised here and lowered in hide(), so the flag follows the life of the dialog on screen.
    owner->doc.openDialogFlags.selectType = 1;
    for (int k = 0; k < 3; ++k) fields[k]->setText(numberText(owner->doc.planeIntercepts[k]));
}

void SelectPlaneDialog::hide() {
    if (owner_ != nullptr) owner_->doc.openDialogFlags.selectType = 0;
    EditingDialog::hide();
}

long SelectPlaneDialog::onCmdSelect(FXObject*, FXSelector, void*) {
    if (!numberFieldsAcceptable(numberFields())) return 1;
    // The snapshot comes after the check, so refused input adds no undo state, and before the
    // selection changes, so that change can be undone.
    owner_->saveUndoSnapshot();
    selectByPlane(owner_->doc, fieldDouble(fields[0]), fieldDouble(fields[1]), fieldDouble(fields[2]));
    return 1;
}

long SelectPlaneDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("selectbyplane.htm");
    return 1;
}

// Returning 1 reports the command as handled without closing anything; the Close button uses
// ID_CANCEL instead.
long SelectPlaneDialog::onCmdClose(FXObject*, FXSelector, void*) { return 1; }

// --- Select type and set type

SelectTypeDialog::SelectTypeDialog(DocumentWindow* owner, const FXString& title, const char* helpPage,
                                       int visibleItems)
    : EditingDialog(owner, title), helpPage_(helpPage) {
    FXGroupBox* group = new FXGroupBox(this, FXString::null, FRAME_GROOVE | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    // The box has no target, so a choice triggers nothing by itself and has to be read from combo.
    combo = new ChoiceBox(group, 10, nullptr, 0, COMBOBOX_INSERT_LAST | FRAME_SUNKEN | FRAME_THICK | LAYOUT_FILL_X);
    // This sets how many rows the opened list shows, not how many entries it has.
    combo->setNumVisible(visibleItems);
    FXHorizontalFrame* buttons = buttonRow(group);
    new FXButton(buttons, "OK", nullptr, this, ID_ACCEPT, BUTTON_STYLE | BUTTON_DEFAULT);
    new FXButton(buttons, "Cancel", nullptr, this, ID_CANCEL, BUTTON_STYLE);
    new FXButton(buttons, "Help", nullptr, this, ID_HELP, BUTTON_STYLE);
}

long SelectTypeDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage(helpPage_);
    return 1;
}

// --- Copy

CopyAtomsDialog::CopyAtomsDialog(DocumentWindow* owner) : EditingDialog(owner, "Copy atoms") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, "fractional units", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* grid = new FXMatrix(group, 4, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* name : {"A", "B", "C", "Rep"}) new FXLabel(grid, name, nullptr, LAYOUT_CENTER_X);
    // The fourth field is the repeat count; it looks like the three shifts but is held to a
    // stricter rule in numberFields().
    for (FXTextField*& field : fields) field = realField(grid, 8);
    FXHorizontalFrame* buttons = buttonRow(content);
    new FXButton(buttons, "OK", nullptr, this, ID_ACCEPT, BUTTON_STYLE | BUTTON_DEFAULT);
    new FXButton(buttons, "Cancel", nullptr, this, ID_CANCEL, BUTTON_STYLE);
    new FXButton(buttons, "Help", nullptr, this, ID_HELP, BUTTON_STYLE);
}

long CopyAtomsDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("copydlg.htm");
    return 1;
}

// --- Move

MoveAtomsDialog::MoveAtomsDialog(DocumentWindow* owner) : EditingDialog(owner, "Move atoms") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, "fractional units", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* grid = new FXMatrix(group, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    const char* labels[3] = {"X shift:", "Y shift:", "Z shift:"};
    const char* buttons[3] = {"Move", "Close", "Help"};
    const FXuint ids[3] = {ID_MOVE, ID_CLOSE_MOVE, ID_HELP};
    for (int k = 0; k < 3; ++k) {
        new FXLabel(grid, labels[k]);
        // Only X reports to the dialog, since its text may have to be copied to Y and Z. Those two
        // have no target, so setting their text cannot start another round of commands.
        fields[k] = k == 0 ? realField(grid, 10, this, ID_FIELD_X) : realField(grid, 10);
        new FXButton(grid, buttons[k], nullptr, this, ids[k], BUTTON_STYLE);
    }
    same = new FXCheckButton(content, "use the same for all directions", this, ID_SAME);
    DocumentData& doc = owner->doc;
    doc.openDialogFlags.move = 1;
    same->setCheck(doc.moveSameForAll != 0);
    // The stored shifts are shown as they are, even with the box checked; X is copied over Y and Z
    // only once the box or the X field is used.
    for (int k = 0; k < 3; ++k) fields[k]->setText(numberText(doc.moveShift[k]));
    if (doc.moveSameForAll != 0) enableYZ(fields, false);
}

void MoveAtomsDialog::hide() {
    if (owner_ != nullptr) owner_->doc.openDialogFlags.move = 0;
    EditingDialog::hide();
}

long MoveAtomsDialog::onCmdSame(FXObject*, FXSelector, void*) {
    if (same->getCheck()) {
        enableYZ(fields, false);
        copyXInto(fields);
    } else if (!fields[1]->isEnabled()) {
        copyXInto(fields);
        enableYZ(fields, true);
    }
    return 1;
}

long MoveAtomsDialog::onCmdFieldX(FXObject*, FXSelector, void*) {
    // Runs on each change of the X field as well as on Enter, so locked fields follow X while it
    // is being typed.
    if (same->getCheck()) {
        copyXInto(fields);
        enableYZ(fields, false);
    } else {
        enableYZ(fields, true);
    }
    return 1;
}

long MoveAtomsDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("movedlg.htm");
    return 1;
}

long MoveAtomsDialog::onCmdMove(FXObject*, FXSelector, void*) {
    if (!numberFieldsAcceptable(numberFields())) return 1;
    // The dialog stays open, so each press of Move is a separate step with its own snapshot, taken
    // before the atoms shift.
    owner_->saveUndoSnapshot();
    owner_->doc.markModified();
    // Disabled fields can still be read, so with the box checked Y and Z supply the texts they
    // hold.
    moveSelectedAtoms(owner_->doc, fieldDouble(fields[0]), fieldDouble(fields[1]), fieldDouble(fields[2]));
    return 1;
}

long MoveAtomsDialog::onCmdCloseMove(FXObject*, FXSelector, void*) {
    // Closing stores the shifts in the document for the next opening, so the fields must pass the
    // check first; a refused one keeps the dialog open and the stored shifts unchanged.
    if (!numberFieldsAcceptable(numberFields())) return 1;
    DocumentData& doc = owner_->doc;
    doc.moveSameForAll = same->getCheck() ? 1 : 0;
    for (int k = 0; k < 3; ++k) doc.moveShift[k] = fieldDouble(fields[k]);
    hide();
    return 1;
}

// --- Scale

ScaleAtomsDialog::ScaleAtomsDialog(DocumentWindow* owner) : EditingDialog(owner, "Scale coordinates of atoms") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, FXString::null, FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* grid = new FXMatrix(group, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    const char* labels[3] = {"X scale factor:", "Y scale factor:", "Z scale factor:"};
    const char* buttons[3] = {"OK", "Cancel", "Help"};
    // The ids pair with the button captions by position. OK sends ID_ACCEPT, which leads to the
    // field check in CheckedDialog.
    const FXuint ids[3] = {ID_ACCEPT, ID_CANCEL, ID_HELP};
    for (int k = 0; k < 3; ++k) {
        new FXLabel(grid, labels[k]);
        fields[k] = k == 0 ? realField(grid, 10, this, ID_FIELD_X) : realField(grid, 10);
        new FXButton(grid, buttons[k], nullptr, this, ids[k], BUTTON_STYLE);
    }
    same = new FXCheckButton(content, "use the same for all directions", this, ID_SAME);
    const ScaleFactors& stored = scaleFactors();
    // This only restores the last state; the factors themselves are not applied in this class.
    same->setCheck(stored.same != 0);
    fields[0]->setText(numberText(stored.x));
    fields[1]->setText(numberText(stored.y));
    fields[2]->setText(numberText(stored.z));
    if (stored.same != 0) enableYZ(fields, false);
}

long ScaleAtomsDialog::onCmdSame(FXObject*, FXSelector, void*) {
    if (same->getCheck()) {
        enableYZ(fields, false);
        copyXInto(fields);
    } else {
        // Y and Z still hold X's text from when the box was checked, so they are simply unlocked
        // and can be edited from there.
        enableYZ(fields, true);
    }
    return 1;
}

long ScaleAtomsDialog::onCmdFieldX(FXObject*, FXSelector, void*) {
    // Y and Z need no locking here, because the constructor and onCmdSame already keep them
    // disabled while the box is checked.
    if (same->getCheck()) copyXInto(fields);
    return 1;
}

long ScaleAtomsDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("scaledlg.htm");
    return 1;
}

std::vector<NumberField> SelectPlaneDialog::numberFields() const {
    // An empty intercept reads as 0, as before.
    const NumberRule intercept = NumberRule::real().orEmpty();
    return {{fields[0], "a", intercept}, {fields[1], "b", intercept}, {fields[2], "c", intercept}};
}

std::vector<NumberField> CopyAtomsDialog::numberFields() const {
    // Shifts may be any real number, but the repeat count must be whole and not negative: 0 and 3
    // pass, -1 and 2.5 do not.
    return {{fields[0], "A"}, {fields[1], "B"}, {fields[2], "C"}, {fields[3], "Rep", NumberRule::whole().nonNegative()}};
}

std::vector<NumberField> MoveAtomsDialog::numberFields() const {
    // X has to come first. With the box checked a bad text stands in all three fields, and the
    // check stops at the first, which is the one the user can edit.
    return {{fields[0], "X shift"}, {fields[1], "Y shift"}, {fields[2], "Z shift"}};
}

std::vector<NumberField> ScaleAtomsDialog::numberFields() const {
    return {{fields[0], "X scale factor"}, {fields[1], "Y scale factor"}, {fields[2], "Z scale factor"}};
}

int farthestField(FXTextField* const (&fields)[3]) {
    // Compares absolute values, with unreadable text counting as 0: 1.5, -20 and 7 give index 1.
    // On a tie the earlier field wins, so -5, 5 and 2 give index 0.
    int farthest = 0;
    for (int k = 1; k < 3; ++k)
        if (std::fabs(fieldDouble(fields[k])) > std::fabs(fieldDouble(fields[farthest]))) farthest = k;
    return farthest;
}
