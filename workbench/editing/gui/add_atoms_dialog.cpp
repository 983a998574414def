/*
 * Shows a dialog that places one atom of a chosen element at a typed position. The coordinate
 * system lives in the document as 0, 1 or 2, in the order of the radio buttons, and decides how
 * onCmdAdd turns the three fields into Cartesian Å. The converted position is checked, an undo
 * snapshot is taken if one is pending, and addElementAtom then does the work. onCmdSystem rewrites
 * the fields when Fractional is entered or left, so the text must hold acceptable numbers in both
 * handlers.
 */
#include "editing/gui/add_atoms_dialog.h"

#include "document/gui/document_window.h"
#include "editing/atom_editing.h"
#include "platform/gui/dialog_support.h"
#include "platform/message_box.h"

using namespace FX;

// clang-format off
FXDEFMAP(AddAtomsDialog) AddAtomsMap[] = {
    FXMAPFUNC(SEL_COMMAND, AddAtomsDialog::ID_ADD, AddAtomsDialog::onCmdAdd),
    FXMAPFUNCS(SEL_COMMAND, AddAtomsDialog::ID_SYSTEM, AddAtomsDialog::ID_SYSTEM_LAST, AddAtomsDialog::onCmdSystem),
    FXMAPFUNC(SEL_COMMAND, AddAtomsDialog::ID_HELP, AddAtomsDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(AddAtomsDialog, EditingDialog, AddAtomsMap, ARRAYNUMBER(AddAtomsMap))

AddAtomsDialog::AddAtomsDialog(DocumentWindow* owner) : EditingDialog(owner, "Add Atoms") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* positions = new FXGroupBox(content, "Edit positions", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* grid = new FXMatrix(positions, 2, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    const char* labels[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
        new FXLabel(grid, labels[k]);
        fields[k] = realField(grid, 10);
    }
    FXGroupBox* system = new FXGroupBox(content, "Coordinate System", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    const char* names[3] = {"Cartesian( Angstroms )", "Cartesian( Reduced )", "Fractional"};
    // The ids run on from ID_SYSTEM, so one handler serves all three buttons and gets the index
    // back by subtraction.
    for (int k = 0; k < 3; ++k) systems[k] = new FXRadioButton(system, names[k], this, ID_SYSTEM + k);
    FXGroupBox* atom = new FXGroupBox(content, "Change Atom", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    elements = new ChoiceBox(atom, 10, nullptr, 0, COMBOBOX_STATIC | FRAME_SUNKEN | FRAME_THICK | LAYOUT_FILL_X);
    FXHorizontalFrame* buttons = new FXHorizontalFrame(content, LAYOUT_FILL_X | PACK_UNIFORM_WIDTH);
    const FXuint style = FXuint(FRAME_RAISED) | FXuint(FRAME_THICK) | FXuint(LAYOUT_FIX_WIDTH) | FXuint(LAYOUT_FIX_HEIGHT);
    new FXButton(buttons, "Add", nullptr, this, ID_ADD, style, 0, 0, 60, 23);
    // ID_CANCEL has no entry in this dialog's map, so FOX passes it on to the base class.
    new FXButton(buttons, "Close", nullptr, this, ID_CANCEL, style, 0, 0, 60, 23);
    new FXButton(buttons, "Help", nullptr, this, ID_HELP, style, 0, 0, 60, 23);
    const int chosen = owner->doc.coordinateSystem;
    for (int k = 0; k < 3; ++k) systems[k]->setCheck(k == chosen);
}

void AddAtomsDialog::hide() {
    // The flag in the document must fall whichever way the dialog is hidden, so it is cleared here
    // rather than in a button handler.
    if (owner_ != nullptr) owner_->doc.openDialogFlags.addAtoms = 0;
    EditingDialog::hide();
}

long AddAtomsDialog::onCmdAdd(FXObject*, FXSelector, void*) {
    if (!numberFieldsAcceptable(numberFields())) return 1;
    DocumentData& doc = owner_->doc;
    Vec3 r{fieldDouble(fields[0]), fieldDouble(fields[1]), fieldDouble(fields[2])};
    // Reduced coordinates are multiples of reducedUnit: with a unit of 4, a typed 0.5 becomes 2 Å.
    // System 0 is already in Å and passes through unchanged.
    if (doc.coordinateSystem == 1) {
        for (double& value : r) value *= doc.reducedUnit;
    } else if (doc.coordinateSystem == 2) {
        r = doc.fractionalToCartesian(r[0], r[1], r[2]);
    }
    if (const std::string problem = atomPositionProblem(r); !problem.empty()) {
        showMessage(MessageIcon::Error, "Error", problem);
        focusField(fields[farthestField(fields)]);
        return 1;
    }
    // Taken after the position checks and before the document changes. Later additions share this
    // snapshot while the flag stays false, so they are undone together.
    if (snapshotPending) {
        owner_->saveUndoSnapshot();
        snapshotPending = false;
    }
    // Keeps the numbers as typed, in the chosen system, not the converted r.
    for (int k = 0; k < 3; ++k) position[k] = fieldDouble(fields[k]);
    if (doc.referenceData() == nullptr) return 1;
    // Both refusals return before resetView, as no atom was added.
    switch (addElementAtom(doc, *doc.referenceData(), elements->getText().text(), r[0], r[1], r[2])) {
        case AddAtomResult::InvalidSymbol:
            showMessage(MessageIcon::Error, "Error", "Invalid atomic symbol");
            return 1;
        case AddAtomResult::TooManyTypes:
            showMessage(MessageIcon::Error, "Error", "No more than 10 atom types are possible.");
            return 1;
        case AddAtomResult::Added:
            break;
    }
    owner_->resetView();
    return 1;
}

long AddAtomsDialog::onCmdSystem(FXObject*, FXSelector selector, void*) {
    DocumentData& doc = owner_->doc;
    const int chosen = int(FXSELID(selector)) - ID_SYSTEM;
    const bool wasFractional = doc.coordinateSystem == 2;
    // True when Fractional is entered or left; a change between the two Cartesian systems leaves
    // the text alone.
    if ((chosen == 2) != wasFractional) {
        // The typed position is converted: it must be one.
        if (!numberFieldsAcceptable(numberFields())) {
            // The click has already moved the check mark, so it is put back to the system the
            // document still uses.
            for (int k = 0; k < 3; ++k) systems[k]->setCheck(k == doc.coordinateSystem);
            return 1;
        }
        Vec3 v{fieldDouble(fields[0]), fieldDouble(fields[1]), fieldDouble(fields[2])};
        v = chosen == 2 ? doc.cartesianToFractional(v[0], v[1], v[2]) : doc.fractionalToCartesian(v[0], v[1], v[2]);
        for (int k = 0; k < 3; ++k) fields[k]->setText(numberTextUpper(v[k]));
    }
    doc.coordinateSystem = chosen;
    for (int k = 0; k < 3; ++k) systems[k]->setCheck(k == chosen);
    doc.markModified();
    return 1;
}

long AddAtomsDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("addatomdlg.htm");
    return 1;
}

// The order x, y, z matches the indices of fields. onCmdAdd and onCmdSystem both pass this list to
// the check they make before reading any number.
std::vector<NumberField> AddAtomsDialog::numberFields() const {
    return {{fields[0], "x"}, {fields[1], "y"}, {fields[2], "z"}};
}
