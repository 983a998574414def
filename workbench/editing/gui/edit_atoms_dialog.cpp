/*
 * Keeps a table of atoms in step with the document while atoms are added, deleted, retyped or
 * moved. The document stores Cartesian coordinates; editAtomsSystem only decides how fillRows
 * shows them and how onCmdApply converts typed values back. The handlers work on the table's
 * current row, whose index is also the atom's index in the document's arrays, so rows and atoms
 * must stay in the same order. Each handler that edits atoms calls takeSnapshot before its change,
 * and the handlers patch single rows rather than refilling the table.
 */
#include "editing/gui/edit_atoms_dialog.h"

#include <charconv>

#include "document/gui/document_window.h"
#include "editing/atom_editing.h"
#include "platform/gui/dialog_support.h"
#include "platform/message_box.h"

using namespace FX;

// clang-format off
FXDEFMAP(EditAtomsDialog) EditAtomsMap[] = {
    FXMAPFUNC(SEL_COMMAND, EditAtomsDialog::ID_ADD_ATOM, EditAtomsDialog::onCmdAddAtom),
    FXMAPFUNC(SEL_COMMAND, EditAtomsDialog::ID_DELETE_ATOM, EditAtomsDialog::onCmdDeleteAtom),
    FXMAPFUNC(SEL_UPDATE, EditAtomsDialog::ID_DELETE_ATOM, EditAtomsDialog::onUpdDeleteAtom),
    FXMAPFUNC(SEL_COMMAND, EditAtomsDialog::ID_TABLE, EditAtomsDialog::onCmdRowSelected),
    FXMAPFUNC(SEL_CLICKED, EditAtomsDialog::ID_TABLE, EditAtomsDialog::onCmdRowSelected),
    FXMAPFUNCS(SEL_COMMAND, EditAtomsDialog::ID_SYSTEM, EditAtomsDialog::ID_SYSTEM_LAST, EditAtomsDialog::onCmdSystem),
    FXMAPFUNC(SEL_COMMAND, EditAtomsDialog::ID_CHANGE_ATOM, EditAtomsDialog::onCmdChangeAtom),
    FXMAPFUNC(SEL_COMMAND, EditAtomsDialog::ID_CLOSE_EDITOR, EditAtomsDialog::onCmdCloseEditor),
    FXMAPFUNC(SEL_COMMAND, EditAtomsDialog::ID_APPLY, EditAtomsDialog::onCmdApply),
    FXMAPFUNC(SEL_COMMAND, EditAtomsDialog::ID_HELP, EditAtomsDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(EditAtomsDialog, EditingDialog, EditAtomsMap, ARRAYNUMBER(EditAtomsMap))

namespace {

FXString fixed4(double value) {
    char buffer[64];
    // to_chars ignores the locale, so the decimal separator is a point. It writes no terminating
    // zero, which is why the length is passed along.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
    return FXString(buffer, FXint(result.ptr - buffer));
}

const char* typeName(const DocumentData& doc, int atom) {
    // Atom types count from 1 while typeNames counts from 0, so type 1 reads typeNames[0]. A type
    // outside 1 to MAX_TYPES gives an empty name. The returned pointer belongs to the document's
    // string and must be used before that string changes.
    const int t = doc.atomTypes[atom];
    return t >= 1 && t <= MAX_TYPES ? doc.typeNames[t - 1].c_str() : "";
}

}  // namespace

EditAtomsDialog::EditAtomsDialog(DocumentWindow* owner) : EditingDialog(owner, "List and edit atoms positions") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* list = new FXGroupBox(content, "Atom positions", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    // The frame has a fixed size, so a long atom list scrolls inside the table instead of
    // stretching the dialog.
    FXVerticalFrame* frame =
        new FXVerticalFrame(list, FRAME_SUNKEN | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 250, 180, 0, 0, 0, 0);
    table = new FXTable(frame, this, ID_TABLE, TABLE_READONLY | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXHorizontalFrame* middle = new FXHorizontalFrame(content, LAYOUT_FILL_X);
    FXGroupBox* edit = new FXGroupBox(middle, "Edit positions", GROUPBOX_TITLE_LEFT | FRAME_GROOVE);
    FXMatrix* grid = new FXMatrix(edit, 2, MATRIX_BY_COLUMNS);
    const char* labels[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
        new FXLabel(grid, labels[k]);
        fields[k] = realField(grid, 10);
    }
    new FXLabel(grid, " ");
    new FXButton(grid, "Apply", nullptr, this, ID_APPLY, FRAME_RAISED | FRAME_THICK | LAYOUT_FIX_WIDTH, 0, 0, 70);
    FXVerticalFrame* right = new FXVerticalFrame(middle, LAYOUT_FILL_X);
    FXGroupBox* atom = new FXGroupBox(right, "Change Atom", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    elements = new ChoiceBox(atom, 10, this, ID_CHANGE_ATOM);
    FXGroupBox* system = new FXGroupBox(right, "Coordinate system", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    const char* names[3] = {"Cartesian(Angstroms)", "Cartesian(Reduced)", "Fractional"};
    // The button ids run from ID_SYSTEM to ID_SYSTEM + 2, and onCmdSystem subtracts ID_SYSTEM to
    // get the index back. The order of the names must therefore match the values of
    // editAtomsSystem: 0 Angstroms, 1 reduced, 2 fractional.
    for (int k = 0; k < 3; ++k) systems[k] = new FXRadioButton(system, names[k], this, ID_SYSTEM + k);
    FXHorizontalFrame* buttons = new FXHorizontalFrame(content, LAYOUT_FILL_X | PACK_UNIFORM_WIDTH);
    const FXuint style = FXuint(FRAME_RAISED) | FXuint(FRAME_THICK) | FXuint(LAYOUT_FILL_X);
    new FXButton(buttons, "Add Atom", nullptr, this, ID_ADD_ATOM, style);
    new FXButton(buttons, "Delete Atom", nullptr, this, ID_DELETE_ATOM, style);
    new FXButton(buttons, "Close", nullptr, this, ID_CLOSE_EDITOR, style);
    new FXButton(buttons, "Help", nullptr, this, ID_HELP, style);
    const int chosen = owner->doc.editAtomsSystem;
    for (int k = 0; k < 3; ++k) systems[k]->setCheck(k == chosen);
}

void EditAtomsDialog::hide() {
    if (owner_ != nullptr) {
        // Leaving the edit mode and dropping the selection belongs here, so that it happens
        // whichever way the dialog is hidden.
        owner_->doc.editAtomsMode = 0;
        owner_->doc.selectNone();
    }
    EditingDialog::hide();
}

void EditAtomsDialog::takeSnapshot() {
    // Only the first edit while snapshotPending is set saves an undo state; the edits after it
    // share that state, so undoing returns to the atoms as they were before the first of them.
    // Call this before touching the document, or the snapshot would already contain the change.
    if (!snapshotPending) return;
    owner_->saveUndoSnapshot();
    snapshotPending = false;
}

void EditAtomsDialog::setRowHeaders() {
    for (int r = 0; r < table->getNumRows(); ++r) table->setRowText(r, FXStringVal(r + 1));
}

void EditAtomsDialog::fillRows(bool fixed) {
    const DocumentData& doc = owner_->doc;
    // Resizing throws the existing cells away, so it is done only when the shape no longer fits.
    if (table->getNumColumns() != 4 || table->getNumRows() != doc.atomCount) table->setTableSize(doc.atomCount, 4);
    const char* headers[4] = {"Atom", "X", "Y", "Z"};
    for (int c = 0; c < 4; ++c) {
        table->setColumnText(c, headers[c]);
        table->setColumnWidth(c, 50);
    }
    for (int i = 0; i < doc.atomCount; ++i) {
        // r is a copy, so converting it for display leaves the document's coordinates alone. With
        // a reducedUnit of 1.5, an x of 3 is shown as 2.
        Vec3 r{doc.atomX[i], doc.atomY[i], doc.atomZ[i]};
        if (doc.editAtomsSystem == 1) {
            for (double& v : r) v /= doc.reducedUnit;
        } else if (doc.editAtomsSystem == 2) {
            r = doc.cartesianToFractional(r[0], r[1], r[2]);
        }
        table->setItemText(i, 0, typeName(doc, i));
        for (int c = 0; c < 3; ++c) table->setItemText(i, c + 1, fixed ? fixed4(r[c]) : numberText(r[c]));
        for (int c = 0; c < 4; ++c) table->setItemJustify(i, c, FXTableItem::LEFT | FXTableItem::CENTER_Y);
    }
    setRowHeaders();
}

void EditAtomsDialog::showRow(int row) {
    if (row < 0 || row >= table->getNumRows()) return;
    // The fields take the text of the cells, not the document's values, so they show the same
    // rounding and the same coordinate system as the table.
    for (int k = 0; k < 3; ++k) fields[k]->setText(table->getItemText(row, k + 1));
    const FXint item = elements->findItem(table->getItemText(row, 0));
    // The item is taken only if its text equals the cell exactly; otherwise the element list keeps
    // its present choice.
    if (item >= 0 && elements->getItem(item) == table->getItemText(row, 0)) elements->setCurrentItem(item);
}

void EditAtomsDialog::selectRow(int row) {
    // FALSE suppresses notification, so selecting a row from code does not send a command back to
    // onCmdRowSelected. The current item is set as well as the selection because the other
    // handlers ask for getCurrentRow().
    table->killSelection(FALSE);
    table->setCurrentItem(row, 0, FALSE);
    table->selectRow(row, FALSE);
    table->makePositionVisible(row, 0);
}

long EditAtomsDialog::onCmdRowSelected(FXObject*, FXSelector, void*) {
    const int row = table->getCurrentRow();
    if (table->getNumRows() == 0 || row < 0) return 1;
    selectRow(row);
    showRow(row);
    DocumentData& doc = owner_->doc;
    doc.selectNone();
    // The flag array and selectedCount have to agree, so both are set together after selectNone()
    // has cleared the old selection.
    if (row < doc.atomCount) {
        doc.atomSelected[row] = 1;
        doc.selectedCount = 1;
    }
    return 1;
}

long EditAtomsDialog::onCmdAddAtom(FXObject*, FXSelector, void*) {
    DocumentData& doc = owner_->doc;
    // Without reference data the element symbol cannot be looked up, so nothing is added.
    if (doc.referenceData() == nullptr) return 1;
    takeSnapshot();
    const std::string symbol = elements->getText().text();
    doc.selectNone();
    switch (addElementAtom(doc, *doc.referenceData(), symbol, 0, 0, 0)) {
        case AddAtomResult::InvalidSymbol:
            showMessage(MessageIcon::Error, "Error", "Invalid atomic symbol");
            return 1;
        case AddAtomResult::TooManyTypes:
            showMessage(MessageIcon::Error, "Error", "No more than 10 atom types are possible.");
            return 1;
        case AddAtomResult::Added:
            break;
    }
    // The old row count is the index of the new last row, which matches the new atom at atomCount
    // - 1 as long as there was one row per atom before.
    const int r = table->getNumRows();
    table->insertRows(r, 1, FALSE);
    table->setItemText(r, 0, symbol.c_str());
    // The atom was created at 0, 0, 0, so the cells are written directly, whichever coordinate
    // system is shown.
    for (int c = 1; c < 4; ++c) table->setItemText(r, c, "0");
    for (int c = 0; c < 4; ++c) table->setItemJustify(r, c, FXTableItem::LEFT | FXTableItem::CENTER_Y);
    setRowHeaders();
    for (FXTextField* field : fields) field->setText("0");
    selectRow(r);
    doc.atomSelected[doc.atomCount - 1] = 1;
    doc.selectedCount = 1;
    doc.markChanged(DocumentChange::Selection);
    return 1;
}

long EditAtomsDialog::onCmdDeleteAtom(FXObject*, FXSelector, void*) {
    const int n = table->getNumRows();
    const int r = table->getCurrentRow();
    if (n == 0 || r < 0 || r >= n) return 1;
    takeSnapshot();
    DocumentData& doc = owner_->doc;
    doc.selectNone();
    if (r < doc.atomCount) {
        // deleteSelectedAtoms() works on the selection, so the atom of this row is first made the
        // only selected one.
        doc.atomSelected[r] = 1;
        doc.selectedCount = 1;
        // The last atom goes without the Delete-all path, so the types stay.
        if (doc.atomCount == 1)
            emptyAtomsKeepingTypes(doc);
        else
            owner_->deleteSelectedAtoms();
    }
    table->killSelection(FALSE);
    table->removeRows(r, 1, FALSE);
    setRowHeaders();
    if (table->getNumRows() == 0) {
        for (FXTextField* field : fields) field->setText("0");
    } else {
        // The row that moved up takes over, or the one before it if the last row went. Of 5 rows,
        // deleting row 2 leaves row 2 current; deleting row 4 leaves 4 rows, so row 3 is chosen.
        const int next = r < table->getNumRows() ? r : r - 1;
        selectRow(next);
        showRow(next);
    }
    doc.markModified();
    doc.markChanged(DocumentChange::Structure);
    return 1;
}

long EditAtomsDialog::onUpdDeleteAtom(FXObject* sender, FXSelector, void*) {
    // The toolkit sends this update request repeatedly, and the answer enables or greys the
    // button, so no other handler has to do it when the table becomes empty.
    sender->handle(this, FXSEL(SEL_COMMAND, table->getNumRows() > 0 ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

long EditAtomsDialog::onCmdSystem(FXObject*, FXSelector selector, void*) {
    DocumentData& doc = owner_->doc;
    doc.editAtomsSystem = int(FXSELID(selector)) - ID_SYSTEM;
    for (int k = 0; k < 3; ++k) systems[k]->setCheck(k == doc.editAtomsSystem);
    // Only the display changes with the system. Refilling the table comes first because showRow
    // reads its cells; text typed in the fields but not applied is replaced.
    fillRows(false);
    showRow(table->getCurrentRow());
    return 1;
}

long EditAtomsDialog::onCmdChangeAtom(FXObject*, FXSelector, void*) {
    const int r = table->getCurrentRow();
    DocumentData& doc = owner_->doc;
    // Without a current atom there is nothing to retype.
    if (doc.referenceData() == nullptr || r < 0 || r >= doc.atomCount) return 1;
    takeSnapshot();
    const std::string symbol = elements->getText().text();
    // When the type limit refuses the change, the cell keeps its old element name.
    if (changeAtomElement(doc, *doc.referenceData(), r, symbol) == AddAtomResult::TooManyTypes) {
        showMessage(MessageIcon::Error, "Error", "No more than 10 atom types are possible.");
        return 1;
    }
    table->setItemText(r, 0, symbol.c_str());
    return 1;
}

long EditAtomsDialog::onCmdCloseEditor(FXObject* sender, FXSelector, void* data) {
    owner_->doc.editAtomsMode = 0;
    // Closing takes the toolkit's cancel path, which does not check the fields, so unfinished text
    // cannot keep the editor open.
    return FXDialogBox::onCmdCancel(sender, FXSEL(SEL_COMMAND, ID_CANCEL), data);
}

long EditAtomsDialog::onCmdApply(FXObject*, FXSelector, void*) {
    const int r = table->getCurrentRow();
    DocumentData& doc = owner_->doc;
    if (r < 0 || r >= doc.atomCount) return 1;
    if (!numberFieldsAcceptable(numberFields())) return 1;
    // Typed values are brought back to Cartesian, the reverse of fillRows: with a reducedUnit of
    // 1.5, a typed 2 is stored as 3.
    Vec3 p{fieldDouble(fields[0]), fieldDouble(fields[1]), fieldDouble(fields[2])};
    if (doc.editAtomsSystem == 1) {
        for (double& v : p) v *= doc.reducedUnit;
    } else if (doc.editAtomsSystem == 2) {
        p = doc.fractionalToCartesian(p[0], p[1], p[2]);
    }
    if (const std::string problem = atomPositionProblem(p); !problem.empty()) {
        showMessage(MessageIcon::Error, "Error", problem);
        // The problem concerns the position as a whole, so the field with the largest absolute
        // value gets the focus as the likeliest cause.
        focusField(fields[farthestField(fields)]);
        return 1;
    }
    // All checks are done by now, so a refused position neither uses up the snapshot nor changes
    // the atom.
    takeSnapshot();
    // position keeps the numbers as typed, in the chosen system, while the document below gets the
    // converted ones.
    for (int k = 0; k < 3; ++k) position[k] = fieldDouble(fields[k]);
    for (int k = 0; k < 3; ++k) table->setItemText(r, k + 1, fields[k]->getText());
    doc.atomX[r] = p[0];
    doc.atomY[r] = p[1];
    doc.atomZ[r] = p[2];
    doc.markModified();
    doc.markChanged(DocumentChange::Structure);
    return 1;
}

long EditAtomsDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("editatomdlg.htm");
    return 1;
}

std::vector<NumberField> EditAtomsDialog::numberFields() const {
    return {{fields[0], "x"}, {fields[1], "y"}, {fields[2], "z"}};
}
