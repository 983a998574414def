/*
 * Shows the document's atom types in a table and lets the mass and charge of one type be edited in
 * a small modal dialog. The constructor fills the table once from the document. A click selects a
 * whole row, and Edit copies the texts of that row into a new EditPropDialog. Its OK runs the
 * inherited check on numberFields(), so text that fails the rules keeps it open. After that the
 * table cells and the document's arrays are updated together, by the same row index.
 */
#include "editing/gui/atom_properties_dialog.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/gui/modal_dialog.h"

using namespace FX;

// clang-format off
FXDEFMAP(EditAtomPropDialog) EditAtomPropMap[] = {
    FXMAPFUNC(SEL_COMMAND, EditAtomPropDialog::ID_TABLE, EditAtomPropDialog::onCmdTableClicked),
    FXMAPFUNC(SEL_CLICKED, EditAtomPropDialog::ID_TABLE, EditAtomPropDialog::onCmdTableClicked),
    FXMAPFUNC(SEL_COMMAND, EditAtomPropDialog::ID_EDIT, EditAtomPropDialog::onCmdEdit),
};
// clang-format on

FXIMPLEMENT(EditPropDialog, CheckedDialog, nullptr, 0)
FXIMPLEMENT(EditAtomPropDialog, EditingDialog, EditAtomPropMap, ARRAYNUMBER(EditAtomPropMap))

namespace {
constexpr FXuint BUTTON_STYLE = FXuint(FRAME_RAISED) | FXuint(FRAME_THICK) | FXuint(LAYOUT_FILL_X);
}

EditPropDialog::EditPropDialog(FXWindow* owner) : CheckedDialog(owner, "Edit properties", DECOR_TITLE | DECOR_BORDER) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, "Edit properties", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    // A matrix by columns is filled row by row, so the two labels must be created before the two
    // fields to end up above them.
    FXMatrix* grid = new FXMatrix(group, 2, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    new FXLabel(grid, "Mass");
    new FXLabel(grid, "Charge");
    massField = realField(grid, 10);
    chargeField = realField(grid, 10);
    FXHorizontalFrame* buttons = new FXHorizontalFrame(content, LAYOUT_FILL_X | PACK_UNIFORM_WIDTH);
    new FXButton(buttons, "OK", nullptr, this, ID_ACCEPT, BUTTON_STYLE | BUTTON_DEFAULT);
    new FXButton(buttons, "Cancel", nullptr, this, ID_CANCEL, BUTTON_STYLE);
}

EditAtomPropDialog::EditAtomPropDialog(DocumentWindow* owner) : EditingDialog(owner, "Edit atom properties") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    table = new FXTable(content, this, ID_TABLE,
                        TABLE_COL_SIZABLE | FRAME_SUNKEN | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_FILL_Y |
                            LAYOUT_MIN_WIDTH | LAYOUT_MIN_HEIGHT,
                        0, 0, 300, 200);
    const DocumentData& doc = owner->doc;
    const int types = doc.typeCount();
    table->setTableSize(types, 3);
    const char* headers[3] = {"Atoms", "Mass", "Charge"};
    for (int c = 0; c < 3; ++c) {
        table->setColumnText(c, headers[c]);
        table->setColumnWidth(c, 70);
    }
    for (int t = 0; t < types; ++t) {
        // Rows count from 0 but types are shown from 1: row 0 is labelled "1" and holds
        // typeNames[0].
        table->setRowText(t, FXStringVal(t + 1));
        table->setItemText(t, 0, doc.typeNames[t].c_str());
        table->setItemText(t, 1, numberText(doc.typeMasses[t]));
        table->setItemText(t, 2, numberText(doc.typeCharges[t]));
    }
    FXHorizontalFrame* buttons = new FXHorizontalFrame(content, LAYOUT_FILL_X | PACK_UNIFORM_WIDTH);
    new FXButton(buttons, "Edit", nullptr, this, ID_EDIT, BUTTON_STYLE);
    new FXButton(buttons, "Close", nullptr, this, ID_ACCEPT, BUTTON_STYLE);
}

long EditAtomPropDialog::onCmdTableClicked(FXObject*, FXSelector, void*) {
    const int row = table->getCurrentRow();
    if (table->getNumRows() == 0 || row < 0) return 1;
    // Picking a type drops the atom selection in the document; the selected row then tells
    // onCmdEdit which type to edit.
    owner_->doc.selectNone();
    table->selectRow(row, FALSE);
    return 1;
}

long EditAtomPropDialog::onCmdEdit(FXObject*, FXSelector, void*) {
    const int row = table->getSelStartRow();
    // With no row selected the start row is negative, so Edit does nothing.
    if (row < 0 || row >= table->getNumRows()) return 1;
    EditPropDialog dialog(this);
    dialog.massField->setText(table->getItemText(row, 1));
    dialog.chargeField->setText(table->getItemText(row, 2));
    // A zero result means the dialog was not accepted; table and document are still untouched
    // here.
    if (runModalDialog(dialog, PLACEMENT_CURSOR) == 0) return 1;
    DocumentData& doc = owner_->doc;
    doc.markModified();
    // The cells keep the text as typed, while the document gets the parsed numbers below.
    table->setItemText(row, 1, dialog.massField->getText());
    table->setItemText(row, 2, dialog.chargeField->getText());
    // The table can be as long as typeCount(), so the index is checked against MAX_TYPES before
    // the arrays are written.
    if (row < MAX_TYPES) {
        doc.typeMasses[row] = fieldDouble(dialog.massField);
        doc.typeCharges[row] = fieldDouble(dialog.chargeField);
    }
    return 1;
}

std::vector<NumberField> EditPropDialog::numberFields() const {
    return {{massField, "Mass", NumberRule::real().positive()}, {chargeField, "Charge"}};
}
