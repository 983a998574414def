/*
 * Edits the document's shock groups through a table and a small modal form. Table row g stands for
 * doc.shockWaves[g], so adding, deleting and editing have to change both sides at the same index.
 * Values travel between form, table and document as ShockGroupTexts, a set of six strings, and the
 * form checks the name before it lets the base class accept. Adding and deleting share one pending
 * undo snapshot, while each accepted edit takes its own. Opening the list sets a document flag
 * that hide() must clear.
 */
#include "tasks/gui/shock_wave_dialogs.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/gui/modal_dialog.h"
#include "platform/message_box.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/run_job.h"

using namespace FX;

// --- One group's values

// clang-format off
FXDEFMAP(AddShockWaveDialog) AddShockWaveDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXDialogBox::ID_ACCEPT, AddShockWaveDialog::onCmdAccept),
};
// clang-format on

FXIMPLEMENT(AddShockWaveDialog, CheckedDialog, AddShockWaveDialogMap, ARRAYNUMBER(AddShockWaveDialogMap))

AddShockWaveDialog::AddShockWaveDialog(FXWindow* owner)
    : CheckedDialog(owner, "Add shock wave", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXMatrix* grid = new FXMatrix(content, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* label : {"Name", "Start step ", "Initial velocity"}) new FXLabel(grid, label);
    name = new FXTextField(grid, 8, nullptr, 0, FRAME_SUNKEN | FRAME_THICK);
    step = realField(grid, 8);
    velocity = realField(grid, 8);
    FXGroupBox* wave =
        new FXGroupBox(content, "Wave direction(fractional units)", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* axes = new FXMatrix(wave, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* label : {"A", "B", "C"}) new FXLabel(axes, label);
    // The loop variable is a reference to the pointer, so the new fields land in the member array
    // that setTexts, texts and numberFields use.
    for (FXTextField*& field : direction) field = realField(axes, 8);
    FXHorizontalFrame* buttons = uniformButtonRow(content, 15);
    fixedButton(buttons, "OK", this, ID_ACCEPT, 70, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, "Cancel", this, ID_CANCEL, 70);
}

// The name is tested here because numberFields() covers just the numeric fields. An empty message
// means the name is acceptable. Otherwise the handler returns before the base class sees the
// command, so the form stays open with the focus on the name.
long AddShockWaveDialog::onCmdAccept(FXObject* sender, FXSelector selector, void* data) {
    // The name becomes the group's file in the job folder.
    if (const std::string message = shockGroupNameMessage(name->getText().text()); !message.empty()) {
        showMessage(MessageIcon::Error, "Error", message);
        focusField(name);
        return 1;
    }
    return CheckedDialog::onCmdAccept(sender, selector, data);
}

void AddShockWaveDialog::setTexts(const ShockGroupTexts& t) {
    name->setText(t.name.c_str());
    step->setText(t.step.c_str());
    velocity->setText(t.velocity.c_str());
    direction[0]->setText(t.a.c_str());
    direction[1]->setText(t.b.c_str());
    direction[2]->setText(t.c.c_str());
}

// The strings are matched to the members by position, so their order has to follow the declaration
// of ShockGroupTexts. This is the reverse of setTexts.
ShockGroupTexts AddShockWaveDialog::texts() const {
    return {name->getText().text(),         step->getText().text(),         velocity->getText().text(),
            direction[0]->getText().text(), direction[1]->getText().text(), direction[2]->getText().text()};
}

// --- The groups

// clang-format off
FXDEFMAP(ShockWavesDialog) ShockWavesDialogMap[] = {
    FXMAPFUNC(SEL_CLICKED, ShockWavesDialog::ID_TABLE, ShockWavesDialog::onCmdRowSelected),
    FXMAPFUNC(SEL_COMMAND, ShockWavesDialog::ID_ADD, ShockWavesDialog::onCmdAdd),
    FXMAPFUNC(SEL_COMMAND, ShockWavesDialog::ID_DELETE, ShockWavesDialog::onCmdDelete),
    FXMAPFUNC(SEL_COMMAND, ShockWavesDialog::ID_EDIT, ShockWavesDialog::onCmdEdit),
    FXMAPFUNC(SEL_COMMAND, ShockWavesDialog::ID_KEEP_VELOCITY, ShockWavesDialog::onCmdKeepVelocity),
    FXMAPFUNC(SEL_COMMAND, ShockWavesDialog::ID_CLOSE_DIALOG, ShockWavesDialog::onCmdClose),
    FXMAPFUNC(SEL_COMMAND, ShockWavesDialog::ID_HELP, ShockWavesDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(ShockWavesDialog, EditingDialog, ShockWavesDialogMap, ARRAYNUMBER(ShockWavesDialogMap))

ShockWavesDialog::ShockWavesDialog(DocumentWindow* document) : EditingDialog(document, "Set Atoms Velocities") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXPacker* frame = new FXPacker(content, FRAME_SUNKEN | FRAME_THICK | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0,
                                   400, 150, 0, 0, 0, 0);
    // The table is read-only, so cell texts change through the Add and Edit forms and cannot drift
    // from the document by typing in a cell.
    table = new FXTable(frame, this, ID_TABLE, TABLE_READONLY | TABLE_NO_COLSELECT | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    factor = new FXLabel(content, "Velocity reduced factor =");
    keepVelocity = new FXCheckButton(content, "Keep wave velocity constant", this, ID_KEEP_VELOCITY);
    FXHorizontalFrame* buttons = uniformButtonRow(content, 8);
    fixedButton(buttons, "Add", this, ID_ADD, 65);
    fixedButton(buttons, "Del", this, ID_DELETE, 65);
    fixedButton(buttons, "Edit", this, ID_EDIT, 65);
    fixedButton(buttons, "Close", this, ID_CLOSE_DIALOG, 65);
    fixedButton(buttons, "Help", this, ID_HELP, 65);
}

void ShockWavesDialog::load() {
    const DocumentData& doc = owner_->doc;
    // Starting from zero rows drops whatever the table held; the rows are then inserted one by one
    // from the document.
    table->setTableSize(0, 6);
    table->setRowHeaderMode(0);  // as wide as the row numbers
    const char* const headers[6] = {"Name", "Step", "Velocity", "A", "B", "C"};
    for (int c = 0; c < 6; ++c) {
        table->setColumnText(c, headers[c]);
        table->setColumnWidth(c, 65);
    }
    keepVelocity->setCheck(doc.keepShockVelocity != 0);
    // The second bound keeps the index within MAX_SHOCK_GROUPS even if the stored count is larger.
    for (int g = 0; g < doc.shockGroupCount && g < MAX_SHOCK_GROUPS; ++g) {
        table->insertRows(g);
        setRow(g, shockGroupTexts(doc.shockWaves[size_t(g)]));
    }
    numberRows();
    factor->setText(shockVelocityFactorLabel(doc).c_str());
}

// The menu command for this dialog is enabled only while the shockWaves flag is 0, so leaving the
// flag set would keep the command disabled. The base class hides the window in either case, even
// without an owner.
void ShockWavesDialog::hide() {
    if (owner_ != nullptr) {
        owner_->doc.selectNone();
        owner_->doc.openDialogFlags.shockWaves = 0;
    }
    EditingDialog::hide();
}

// Must run before the document is changed. The first call saves the state and lowers the flag;
// later calls do nothing, so further additions and deletions in this dialog fall under the same
// snapshot.
void ShockWavesDialog::takePendingSnapshot() {
    if (!snapshotPending_) return;
    owner_->saveUndoSnapshot();
    snapshotPending_ = false;
}

// Returns -1 when nothing is selected or the selection starts outside the present rows, so callers
// need one test for a negative row.
int ShockWavesDialog::firstSelectedRow() const {
    if (!table->isAnythingSelected()) return -1;
    const FXint row = table->getSelStartRow();
    return row >= 0 && row < table->getNumRows() ? row : -1;
}

void ShockWavesDialog::setRow(int row, const ShockGroupTexts& t) {
    // The order must match the column headings set in load() and the columns read back in
    // onCmdEdit. The row has to exist already.
    const std::string* const cells[6] = {&t.name, &t.step, &t.velocity, &t.a, &t.b, &t.c};
    for (int c = 0; c < 6; ++c) table->setItemText(row, c, cells[c]->c_str());
}

// Row headings count from 1 and do not follow the rows by themselves. After deleting the middle of
// three rows the headings would read 1 and 3; this makes them 1 and 2.
void ShockWavesDialog::numberRows() {
    for (FXint r = 0; r < table->getNumRows(); ++r) table->setRowText(r, textInt(r + 1));
}

long ShockWavesDialog::onCmdRowSelected(FXObject*, FXSelector, void*) {
    const FXint row = table->getCurrentRow();
    // An empty table has no usable current row, and without this test an invalid index would reach
    // selectShockGroup.
    if (table->getNumRows() == 0 || row < 0 || row >= table->getNumRows()) return 1;
    // Replaces any block of cells by the one clicked row, so that firstSelectedRow() and the group
    // picked in the document agree.
    table->killSelection();
    table->selectRow(row);
    selectShockGroup(owner_->doc, row);
    return 1;
}

long ShockWavesDialog::onCmdAdd(FXObject*, FXSelector, void*) {
    takePendingSnapshot();
    DocumentData& doc = owner_->doc;
    // addShockGroup receives no list of atoms, just the document and the texts, so a selection
    // must exist before the form opens.
    if (doc.selectedCount == 0) {
        showMessage(MessageIcon::Warning, "Warning", "You must select atoms.");
        return 1;
    }
    // Testing the limit before the form opens spares the user from filling in a group that cannot
    // be added.
    if (doc.shockGroupCount >= MAX_SHOCK_GROUPS) {
        showMessage(MessageIcon::Warning, "Warning", SHOCK_TABLE_FULL_MESSAGE);
        return 1;
    }
    AddShockWaveDialog add(this);
    add.setTexts(proposedShockGroup(table->getNumRows()));
    if (runModalDialog(add, PLACEMENT_CURSOR) == 0) return 1;
    const ShockGroupTexts texts = add.texts();
    // The document comes first: if it refuses the group, the table gets no row and the two stay
    // aligned.
    if (!addShockGroup(doc, texts)) return 1;
    // The row count is also the index for appending: with 2 rows the new one goes in at index 2.
    const FXint row = table->getNumRows();
    table->insertRows(row);
    setRow(row, texts);
    numberRows();
    doc.markModified();
    return 1;
}

long ShockWavesDialog::onCmdDelete(FXObject*, FXSelector, void*) {
    takePendingSnapshot();
    const int row = firstSelectedRow();
    if (row < 0) return 1;
    DocumentData& doc = owner_->doc;
    doc.selectNone();
    // Group and table row are removed at the same index to keep them paired. The selection is
    // cleared afterwards, so a second press of "Del" does nothing until another row is chosen,
    // instead of removing the row that moved up.
    deleteShockGroup(doc, row);
    table->removeRows(row);
    table->killSelection();
    numberRows();
    doc.markModified();
    return 1;
}

long ShockWavesDialog::onCmdEdit(FXObject*, FXSelector, void*) {
    const int row = firstSelectedRow();
    if (row < 0) return 1;
    AddShockWaveDialog edit(this);
    // The form starts from the table's texts, columns 0 to 5, in the order that setRow wrote them.
    edit.setTexts({table->getItemText(row, 0).text(), table->getItemText(row, 1).text(),
                   table->getItemText(row, 2).text(), table->getItemText(row, 3).text(),
                   table->getItemText(row, 4).text(), table->getItemText(row, 5).text()});
    if (runModalDialog(edit, PLACEMENT_CURSOR) == 0) return 1;
    DocumentData& doc = owner_->doc;
    // Taken after the form is accepted and before anything is written: a cancelled edit leaves no
    // undo step, and the snapshot holds the old values.
    owner_->saveUndoSnapshot();
    doc.markModified();
    const ShockGroupTexts texts = edit.texts();
    setRow(row, texts);
    // The table row is updated in any case, but the array is written only for a row that has a
    // group behind it.
    if (row < doc.shockGroupCount) applyShockTexts(doc.shockWaves[size_t(row)], texts);
    return 1;
}

long ShockWavesDialog::onCmdKeepVelocity(FXObject*, FXSelector, void*) {
    // Written to the document at once, without waiting for the dialog to close. A check button can
    // also report MAYBE, and the comparison with TRUE turns that into false.
    owner_->doc.keepShockVelocity = keepVelocity->getCheck() == TRUE;
    return 1;
}

long ShockWavesDialog::onCmdClose(FXObject*, FXSelector, void*) {
    // Closing goes through hide(), which also clears the selection and the open flag.
    hide();
    return 1;
}

long ShockWavesDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("shockwavedlg.htm");
    return 1;
}

// The start step carries its own rule: 0 and 12 pass, while -1 and 2.5 do not. The other entries
// name no rule and take the default of NumberField.
std::vector<NumberField> AddShockWaveDialog::numberFields() const {
    return {{step, "Start step", NumberRule::whole().nonNegative()},
            {velocity, "Initial velocity"},
            {direction[0], "Wave direction A"},
            {direction[1], "Wave direction B"},
            {direction[2], "Wave direction C"}};
}
