/*
 * Edits the document's analysis volumes on a working copy. load fills working_ and the table from
 * the document, and row r of the table stands for working_[r] from then on, so both must grow and
 * shrink together. Add, Del, the MSD and RDF checks and the number fields change the working copy,
 * while names typed in place live in the table alone. OK checks numbers and names, then stores
 * records and names together and hides the dialog. Update handlers keep the controls in step with
 * the selected row.
 */
#include "tasks/gui/volume_dialog.h"

#include <algorithm>

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/message_box.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/run_job.h"

using namespace FX;

// clang-format off
FXDEFMAP(SetVolumeDialog) SetVolumeDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, SetVolumeDialog::ID_ADD_VOLUME, SetVolumeDialog::onCmdAddVolume),
    FXMAPFUNC(SEL_UPDATE, SetVolumeDialog::ID_ADD_VOLUME, SetVolumeDialog::onUpdAddVolume),
    FXMAPFUNC(SEL_COMMAND, SetVolumeDialog::ID_DEL_VOLUME, SetVolumeDialog::onCmdDelVolume),
    FXMAPFUNC(SEL_UPDATE, SetVolumeDialog::ID_DEL_VOLUME, SetVolumeDialog::onUpdDelVolume),
    FXMAPFUNC(SEL_COMMAND, SetVolumeDialog::ID_CALC_MSD, SetVolumeDialog::onCmdCalcMsd),
    FXMAPFUNC(SEL_UPDATE, SetVolumeDialog::ID_CALC_MSD, SetVolumeDialog::onUpdCalcMsd),
    FXMAPFUNC(SEL_COMMAND, SetVolumeDialog::ID_CALC_RDF, SetVolumeDialog::onCmdCalcRdf),
    FXMAPFUNC(SEL_UPDATE, SetVolumeDialog::ID_CALC_RDF, SetVolumeDialog::onUpdCalcRdf),
    FXMAPFUNC(SEL_CLICKED, SetVolumeDialog::ID_TABLE, SetVolumeDialog::onClickedTable),
    FXMAPFUNC(SEL_COMMAND, SetVolumeDialog::ID_CALC_STRESS, SetVolumeDialog::onCmdCalcStress),
    FXMAPFUNC(SEL_UPDATE, SetVolumeDialog::ID_CALC_STRESS, SetVolumeDialog::onUpdCalcStress),
    FXMAPFUNC(SEL_COMMAND, SetVolumeDialog::ID_OK, SetVolumeDialog::onCmdOk),
    FXMAPFUNCS(SEL_COMMAND, SetVolumeDialog::ID_MSD_FIRST, SetVolumeDialog::ID_RDF_MAX_RADIUS, SetVolumeDialog::onCmdField),
    FXMAPFUNC(SEL_COMMAND, SetVolumeDialog::ID_HELP, SetVolumeDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(SetVolumeDialog, EditingDialog, SetVolumeDialogMap, ARRAYNUMBER(SetVolumeDialogMap))

namespace {

// Starts disabled, since no row is selected yet; the update handlers enable it once a row is
// chosen and its check is on.
FXTextField* stepField(FXComposite* parent, FXObject* target, FXSelector id) {
    FXTextField* field = integerField(parent, 7, target, id);
    field->disable();
    return field;
}

FXTextField* lengthField(FXComposite* parent, FXObject* target, FXSelector id) {
    FXTextField* field = realField(parent, 7, target, id);
    field->disable();
    return field;
}

}  // namespace

// The positions given here in rdfFields and msdFields are the ones showRecord, onCmdField and
// numberFields index by, so a field that moves must move in all of them.
SetVolumeDialog::SetVolumeDialog(DocumentWindow* document) : EditingDialog(document, "Set volumes") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXHorizontalFrame* top = new FXHorizontalFrame(content, LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0);

    FXGroupBox* volumes = new FXGroupBox(top, "Set volume", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_Y);
    // The frame has a fixed size of 110 by 132, so the table scrolls inside it instead of
    // stretching the dialog as volumes are added.
    FXPacker* tableFrame = new FXPacker(volumes, FRAME_SUNKEN | FRAME_THICK | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0,
                                        0, 110, 132, 0, 0, 0, 0);
    table = new FXTable(tableFrame, this, ID_TABLE, TABLE_NO_COLSELECT | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    calcStress = new FXCheckButton(volumes, STRESS_SWITCH_LABEL, this, ID_CALC_STRESS);

    // Two columns filled row by row: each group box is followed by its check, which puts the check
    // to its right.
    FXMatrix* right = new FXMatrix(top, 2, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    FXGroupBox* rdf = new FXGroupBox(right, "Set RDF properties", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* rdfGrid = new FXMatrix(rdf, 4, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* label : {"First step", "Last step", "dr", "r"}) new FXLabel(rdfGrid, label);
    rdfFields[0] = stepField(rdfGrid, this, ID_RDF_FIRST);
    rdfFields[1] = stepField(rdfGrid, this, ID_RDF_LAST);
    rdfFields[2] = lengthField(rdfGrid, this, ID_RDF_BIN_WIDTH);
    rdfFields[3] = lengthField(rdfGrid, this, ID_RDF_MAX_RADIUS);
    calcRdf = new FXCheckButton(right, "Calc RDF", this, ID_CALC_RDF, CHECKBUTTON_NORMAL | LAYOUT_CENTER_Y);
    FXGroupBox* msd = new FXGroupBox(right, "Set MSD properties", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* msdGrid = new FXMatrix(msd, 4, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    // The blank fourth label fills the last cell of the heading row. With only three, the first
    // field would land beside the headings instead of under "First step".
    for (const char* label : {"First step", "Last step", "Print step", "          "}) new FXLabel(msdGrid, label);
    msdFields[0] = stepField(msdGrid, this, ID_MSD_FIRST);
    msdFields[1] = stepField(msdGrid, this, ID_MSD_LAST);
    msdFields[2] = stepField(msdGrid, this, ID_MSD_PRINT);
    calcMsd = new FXCheckButton(right, "Calc MSD", this, ID_CALC_MSD, CHECKBUTTON_NORMAL | LAYOUT_CENTER_Y);

    FXHorizontalFrame* buttons = uniformButtonRow(content, 8);
    addVolume = fixedButton(buttons, "Add volume", this, ID_ADD_VOLUME, 80);
    delVolume = fixedButton(buttons, "Del volume", this, ID_DEL_VOLUME, 80);
    fixedButton(buttons, "&OK", this, ID_OK, 80, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, "&Cancel", this, ID_CANCEL, 80);
    fixedButton(buttons, "&Help", this, ID_HELP, 80);
}

// Rebuilds the table from nothing, so it can be called again for a changed document. Without
// volumes it stops at an empty table with no columns; no handler reads a record then until Add has
// filled the first one.
void SetVolumeDialog::load() {
    const DocumentData& doc = owner_->doc;
    calcStress->setCheck(doc.writeStress != 0);
    table->setTableSize(0, 0);
    table->setRowHeaderWidth(0);
    table->setColumnHeaderHeight(0);
    const int rows = std::min(doc.volumeCount, int(MAX_VOLUMES));
    if (rows <= 0) return;
    table->setTableSize(rows, 1);
    loadVolumes(doc, working_);
    for (int r = 0; r < rows; ++r) table->setItemText(r, 0, working_[size_t(r)].name.c_str());
    // Row 0 becomes current but not selected, so selectedRow gives -1 and Del, the MSD and RDF
    // checks and their fields stay off until a row is clicked or added.
    table->setCurrentItem(0, 0);
    table->killSelection();
}

// Stores nothing: the working copy reaches the document in onCmdOk, which ends by calling this.
void SetVolumeDialog::hide() {
    if (owner_ != nullptr) {
        owner_->doc.openDialogFlags.volumes = 0;
        owner_->doc.selectNone();
    }
    EditingDialog::hide();
}

// Gives -1 unless the current row is also selected, because a table keeps a current row after
// killSelection. The bounds are tested first, so isRowSelected is asked about an existing row.
int SetVolumeDialog::selectedRow() const {
    const FXint row = table->getCurrentRow();
    if (table->getNumRows() == 0 || row < 0 || row >= table->getNumRows() || !table->isRowSelected(row)) return -1;
    return row;
}

// Needs a valid row. The RDF group's "First step", "Last step", "dr" and "r" stand for rdfType1,
// rdfType2, rdfRmin and rdfRmax. setText does not notify, so filling the fields does not run
// onCmdField. Real values appear with six digits: 1.2345678 shows as 1.23457, while the record
// keeps the full value until that field is edited. The two checks are left to the caller.
void SetVolumeDialog::showRecord(int row) {
    const AnalysisVolume& v = working_[size_t(row)];
    rdfFields[0]->setText(textInt(v.rdfType1));
    rdfFields[1]->setText(textInt(v.rdfType2));
    rdfFields[2]->setText(textG6(v.rdfRmin));
    rdfFields[3]->setText(textG6(v.rdfRmax));
    msdFields[0]->setText(textInt(v.msdFirst));
    msdFields[1]->setText(textInt(v.msdLast));
    msdFields[2]->setText(textInt(v.msdPeriod));
}

// Turns the atoms selected in the view into a new last volume. The old row count is the index of
// both the new row and its record: with 2 volumes, row 2 and working_[2].
long SetVolumeDialog::onCmdAddVolume(FXObject*, FXSelector, void*) {
    DocumentData& doc = owner_->doc;
    const int row = table->getNumRows();
    // There are as many records as the engine keeps volumes.
    if (row >= MAX_VOLUMES) return 1;
    // Taken before the first change; while the flag stays down, later adds and deletes fall under
    // the same undo step.
    if (snapshotPending_) {
        owner_->saveUndoSnapshot();
        snapshotPending_ = false;
    }
    // An empty table may have no column either, so the first row is made by sizing the table to 1
    // by 1; later rows are appended.
    if (row == 0)
        table->setTableSize(1, 1);
    else
        table->insertRows(row);
    // Names are read from the table, not from working_, because a name typed in place is not
    // copied to its record before OK.
    std::vector<std::string> taken;
    for (int r = 0; r < row; ++r) taken.push_back(table->getItemText(r, 0).text());
    const std::string name = nextVolumeName(taken);
    table->setItemText(row, 0, name.c_str());
    // The new record takes its MSD, RDF and stress flags from the checks as they stand, which is
    // why the checks need no update afterwards.
    makeVolumeFromSelection(doc, working_[size_t(row)], name, calcRdf->getCheck() == TRUE,
                            calcMsd->getCheck() == TRUE, calcStress->getCheck() == TRUE);
    table->setCurrentItem(row, 0);
    table->killSelection();
    table->selectRow(row);
    showRecord(row);
    // With the atoms deselected, Add goes off until others are picked, so a second click cannot
    // make the same volume twice.
    doc.selectNone();
    doc.markModified();
    return 1;
}

long SetVolumeDialog::onUpdAddVolume(FXObject* sender, FXSelector, void*) {
    setEnabled(static_cast<FXWindow*>(sender), owner_->doc.selectedCount > 0 && table->getNumRows() < MAX_VOLUMES);
    return 1;
}

// Removes the record and its row together; otherwise the rows below would edit their neighbours'
// records.
long SetVolumeDialog::onCmdDelVolume(FXObject*, FXSelector, void*) {
    const int row = selectedRow();
    if (row < 0) return 1;
    if (snapshotPending_) {
        owner_->saveUndoSnapshot();
        snapshotPending_ = false;
    }
    // Must come before removeRows, as the count passed still includes the row that goes: deleting
    // row 1 of 3 passes 3 and 1, and the table then has 2 rows.
    removeVolume(working_, table->getNumRows(), row);
    table->removeRows(row);
    // Leaves no row selected, so Del is off until another row is clicked.
    table->killSelection();
    owner_->doc.selectNone();
    owner_->doc.markModified();
    return 1;
}

long SetVolumeDialog::onUpdDelVolume(FXObject* sender, FXSelector, void*) {
    setEnabled(static_cast<FXWindow*>(sender), selectedRow() >= 0);
    return 1;
}

// Writes the flag to the selected record, if there is one, and switches the fields at once instead
// of waiting for the next update.
long SetVolumeDialog::onCmdCalcMsd(FXObject*, FXSelector, void*) {
    const bool on = calcMsd->getCheck() == TRUE;
    if (const int row = selectedRow(); row >= 0) working_[size_t(row)].msd = on;
    for (FXTextField* field : msdFields) setEnabled(field, on);
    return 1;
}

// Serves the fields as well as the check, since the message map has no update entry for the
// fields. They need both a selected row and the check on.
long SetVolumeDialog::onUpdCalcMsd(FXObject*, FXSelector, void*) {
    const bool rowChosen = selectedRow() >= 0;
    setEnabled(calcMsd, rowChosen);
    for (FXTextField* field : msdFields) setEnabled(field, rowChosen && calcMsd->getCheck() == TRUE);
    return 1;
}

long SetVolumeDialog::onCmdCalcRdf(FXObject*, FXSelector, void*) {
    const bool on = calcRdf->getCheck() == TRUE;
    if (const int row = selectedRow(); row >= 0) working_[size_t(row)].rdf = on;
    for (FXTextField* field : rdfFields) setEnabled(field, on);
    return 1;
}

// Follows the same rule as onUpdCalcMsd, for the four RDF fields.
long SetVolumeDialog::onUpdCalcRdf(FXObject*, FXSelector, void*) {
    const bool rowChosen = selectedRow() >= 0;
    setEnabled(calcRdf, rowChosen);
    for (FXTextField* field : rdfFields) setEnabled(field, rowChosen && calcRdf->getCheck() == TRUE);
    return 1;
}

// Makes the clicked row the one being edited and shows its atoms, numbers and checks. setCheck
// does not notify, so loading the flags does not run the check handlers; the fields follow at the
// next update.
long SetVolumeDialog::onClickedTable(FXObject*, FXSelector, void*) {
    if (table->getNumRows() == 0) return 1;
    const FXint row = table->getCurrentRow();
    if (row < 0 || row >= table->getNumRows()) return 1;
    table->setCurrentItem(row, 0);
    // The row chosen is the row the checks and fields edit.
    table->killSelection();
    table->selectRow(row);
    selectVolumeAtoms(owner_->doc, working_[size_t(row)]);
    showRecord(row);
    const AnalysisVolume& v = working_[size_t(row)];
    calcMsd->setCheck(v.msd != 0);
    calcRdf->setCheck(v.rdf != 0);
    return 1;
}

// The switch is the run's, not the current volume's: OK stores it.
long SetVolumeDialog::onCmdCalcStress(FXObject*, FXSelector, void*) { return 1; }

// Unlike the MSD and RDF checks, this one does not depend on a selected row and stays usable with
// an empty table.
long SetVolumeDialog::onUpdCalcStress(FXObject*, FXSelector, void*) { return 1; }

// Any refusal returns before storeVolumes, so the dialog stays open and the document's volumes are
// untouched. The number check covers the fields as now shown; values entered for other rows were
// checked by onCmdField.
long SetVolumeDialog::onCmdOk(FXObject*, FXSelector, void*) {
    if (!numberFieldsAcceptable(numberFields())) return 1;
    std::array<std::string, MAX_VOLUMES> names;
    const int rows = std::min(table->getNumRows(), int(MAX_VOLUMES));
    for (int r = 0; r < rows; ++r) names[size_t(r)] = table->getItemText(r, 0).text();
    // A name is typed in place; one that cannot name the volume's files is
    // refused here, where it can be changed, not only when the job is run.
    std::string message;
    // Stops at the first name refused: if the second of three is bad, the message is about that
    // one and the third is not looked at.
    for (int r = 0; r < rows && message.empty(); ++r) message = volumeNameMessage(names[size_t(r)]);
    // Compares the names with each other once each has passed alone. Just the first `rows` entries
    // are handed over, as the rest of the array is empty strings that belong to no volume.
    if (message.empty()) message = volumeNameClashMessage(std::vector<std::string>(names.begin(), names.begin() + rows));
    if (!message.empty()) {
        showMessage(MessageIcon::Error, "Error", message);
        return 1;
    }
    storeVolumes(owner_->doc, working_, rows, names);
    // One switch for the run and every volume (the run dialog shows it too).
    owner_->doc.writeStress = calcStress->getCheck() == TRUE;
    // Done after storeVolumes, so that every stored volume ends with the run's switch, whatever
    // flag its record got in Add.
    for (int r = 0; r < rows; ++r) owner_->doc.volumes[size_t(r)].stress = owner_->doc.writeStress;
    hide();
    return 1;
}

// Serves all seven number fields through one range in the message map, so their ids must stay
// contiguous, from ID_MSD_FIRST to ID_RDF_MAX_RADIUS. It goes by the current row, selected or not.
long SetVolumeDialog::onCmdField(FXObject*, FXSelector selector, void*) {
    const FXint row = table->getCurrentRow();
    if (table->getNumRows() == 0 || row < 0 || row >= table->getNumRows()) return 1;
    // A text that is no number of the field's kind is named, not stored.
    for (const NumberField& f : numberFields())
        if (f.field->getSelector() == FXSELID(selector) && !numberFieldsAcceptable({f})) return 1;
    AnalysisVolume& v = working_[size_t(row)];
    // Each id writes the member that showRecord reads for the same field, so the two must change
    // together. For example, 0.05 typed under "dr" goes to rdfRmin.
    switch (FXSELID(selector)) {
        case ID_MSD_FIRST: v.msdFirst = fieldInt(msdFields[0]); break;
        case ID_MSD_LAST: v.msdLast = fieldInt(msdFields[1]); break;
        case ID_MSD_PRINT: v.msdPeriod = fieldInt(msdFields[2]); break;
        case ID_RDF_FIRST: v.rdfType1 = fieldInt(rdfFields[0]); break;
        case ID_RDF_LAST: v.rdfType2 = fieldInt(rdfFields[1]); break;
        case ID_RDF_BIN_WIDTH: v.rdfRmin = fieldDouble(rdfFields[2]); break;
        case ID_RDF_MAX_RADIUS: v.rdfRmax = fieldDouble(rdfFields[3]); break;
        default: break;
    }
    return 1;
}

long SetVolumeDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("Setvlmdlg.htm");
    return 1;
}

// One list for OK and for single edits, so both apply the same rules: whole numbers for steps,
// reals for lengths, zero allowed in both. The titles carry RDF or MSD because both groups have a
// "First step" and a "Last step".
std::vector<NumberField> SetVolumeDialog::numberFields() const {
    const NumberRule step = NumberRule::whole().nonNegative(), length = NumberRule::real().nonNegative();
    return {{rdfFields[0], "RDF First step", step}, {rdfFields[1], "RDF Last step", step},
            {rdfFields[2], "RDF dr", length},        {rdfFields[3], "RDF r", length},
            {msdFields[0], "MSD First step", step},  {msdFields[1], "MSD Last step", step},
            {msdFields[2], "MSD Print step", step}};
}
