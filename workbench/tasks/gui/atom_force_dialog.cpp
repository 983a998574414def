/*
 * Edits the applied force of a document: two atoms, the force and its frequency. load fills the
 * fields, a click on an atom overwrites an atom field by way of the program-wide pick state, and
 * the force settings are written back only on OK. OK, Cancel and Delete each clear the selection
 * through finish and then send the dialog the base class's accept or cancel message. The
 * document's applyForce dialog flag is set on construction and cleared in hide.
 */
#include "tasks/gui/atom_force_dialog.h"

#include <algorithm>

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/message_box.h"
#include "tasks/atom_groups.h"
#include "tasks/gui/task_dialog_support.h"

using namespace FX;

// clang-format off
FXDEFMAP(AtomFreqDialog) AtomFreqDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, AtomFreqDialog::ID_OK, AtomFreqDialog::onCmdOk),
    FXMAPFUNC(SEL_COMMAND, AtomFreqDialog::ID_CANCEL_FORCE, AtomFreqDialog::onCmdCancel),
    FXMAPFUNC(SEL_COMMAND, AtomFreqDialog::ID_DELETE, AtomFreqDialog::onCmdDelete),
    FXMAPFUNC(SEL_COMMAND, AtomFreqDialog::ID_HELP, AtomFreqDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(AtomFreqDialog, EditingDialog, AtomFreqDialogMap, ARRAYNUMBER(AtomFreqDialogMap))

AtomFreqDialog::AtomFreqDialog(DocumentWindow* document) : EditingDialog(document, "Apply Force") {
    owner_->doc.openDialogFlags.applyForce = 1;
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, FXString::null, FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* grid = new FXMatrix(group, 4, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    // The matrix fills row by row with four columns, so the labels form the first row and the
    // fields created next must follow in the same order.
    for (const char* label : {"Atom1", "Atom2", "Force", "Freq"}) new FXLabel(grid, label);
    atom1 = realField(grid, 8);
    atom2 = realField(grid, 8);
    force = realField(grid, 8);
    frequency = realField(grid, 8);
    prompt = new FXLabel(content, FXString::null, nullptr, LABEL_NORMAL | LAYOUT_FILL_X);
    FXHorizontalFrame* buttons = uniformButtonRow(content, 8);
    fixedButton(buttons, "OK", this, ID_OK, 65, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, "Cancel", this, ID_CANCEL_FORCE, 65);
    fixedButton(buttons, "Delete", this, ID_DELETE, 65);
    fixedButton(buttons, "Help", this, ID_HELP, 65);
}

void AtomFreqDialog::load() {
    const DocumentData& doc = owner_->doc;
    if (doc.applyForce != 0) {
        // The document holds the atom numbers as the fields show them, counted from 1, so nothing
        // is converted here or in onCmdOk.
        atom1->setText(textInt(doc.forceAtom1));
        atom2->setText(textInt(doc.forceAtom2));
        force->setText(textG6(doc.forceValue));
        frequency->setText(textG6(doc.forceFrequency));
        prompt->setText(FORCE_FIRST_PROMPT);
    } else {
        atom1->setText("1");
        atom2->setText("2");
        force->setText("0");
        frequency->setText("0");
        prompt->setText(FXString::null);
    }
}

void AtomFreqDialog::hide() {
    // owner_ may be null here, unlike in load or finish, which use it untested.
    if (owner_ != nullptr) owner_->doc.openDialogFlags.applyForce = 0;
    EditingDialog::hide();
}

void AtomFreqDialog::onAtomPicked(int atom) {
    // Picks are 0-based and the fields 1-based, so index 4 is shown as 5. An index that is no atom
    // changes neither the fields nor the prompt.
    const ForcePick pick = pickForceAtom(owner_->doc, atom);
    if (pick == ForcePick::Ignored) return;
    (pick == ForcePick::FirstAtom ? atom1 : atom2)->setText(textInt(atom + 1));
    prompt->setText(FORCE_DIRECTION_PROMPT);
    if (pick == ForcePick::Coincident) showMessage(MessageIcon::Information, "", FORCE_COINCIDENT_MESSAGE);
}

void AtomFreqDialog::finish() {
    owner_->doc.selectNone();
}

long AtomFreqDialog::onCmdOk(FXObject*, FXSelector, void*) {
    // Checked before the first assignment, so a refused entry leaves the document unchanged and
    // the dialog open.
    if (!numberFieldsAcceptable(numberFields())) return 1;
    DocumentData& doc = owner_->doc;
    doc.applyForce = 1;
    doc.forceFrequency = fieldDouble(frequency);
    doc.forceAtom1 = fieldInt(atom1);
    doc.forceAtom2 = fieldInt(atom2);
    doc.forceValue = fieldDouble(force);
    doc.markModified();
    finish();
    // The closing is left to the base class; the dialog's own ID_OK exists so that the check and
    // the storing come first.
    handle(this, FXSEL(SEL_COMMAND, ID_ACCEPT), nullptr);
    return 1;
}

long AtomFreqDialog::onCmdCancel(FXObject*, FXSelector, void*) {
    // The force settings need no undoing, since typing and picking do not touch them.
    finish();
    handle(this, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
    return 1;
}

long AtomFreqDialog::onCmdDelete(FXObject*, FXSelector, void*) {
    // Only the switch is turned off. The stored atoms and values remain, but load passes over them
    // while it is 0 and shows 1, 2, 0 and 0.
    owner_->doc.applyForce = 0;
    finish();
    handle(this, FXSEL(SEL_COMMAND, ID_CANCEL), nullptr);
    return 1;
}

long AtomFreqDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("copydlg.htm");
    return 1;
}

std::vector<NumberField> AtomFreqDialog::numberFields() const {
    // max keeps the range valid in a document without atoms, where it becomes 1 to 1 instead of 1
    // to 0.
    const NumberRule atom = NumberRule::whole().between(1, std::max(1, owner_->doc.atomCount));
    return {{atom1, "Atom1", atom}, {atom2, "Atom2", atom}, {force, "Force"}, {frequency, "Freq"}};
}
