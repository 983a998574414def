/*
 * Connects a pair box, a kind box and a check button to the records held by a PairTableEditor.
 * Choosing a kind writes it to the selected pair or to all pairs; choosing a pair brings that
 * record's kind back into the kind box. The properties button opens the dialog that fits the kind
 * shown, and an accepted EAM file or set of pair parameters goes into the selected record.
 * commit() then hands the editor's records to the document, and no handler here calls it.
 */
#include "tasks/gui/set_potential_dialog.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/gui/modal_dialog.h"
#include "tasks/gui/external_engine_hook.h"
#include "tasks/gui/pair_parameter_dialogs.h"
#include "tasks/gui/task_dialog_support.h"

using namespace FX;

// clang-format off
FXDEFMAP(SetPotentialDialog) SetPotentialDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, SetPotentialDialog::ID_POTENTIAL, SetPotentialDialog::onCmdPotential),
    FXMAPFUNC(SEL_CHANGED, SetPotentialDialog::ID_POTENTIAL, SetPotentialDialog::onCmdPotential),
    FXMAPFUNC(SEL_COMMAND, SetPotentialDialog::ID_PAIRS, SetPotentialDialog::onCmdPairs),
    FXMAPFUNC(SEL_COMMAND, SetPotentialDialog::ID_FOR_ALL, SetPotentialDialog::onCmdForAllTypes),
    FXMAPFUNC(SEL_UPDATE, SetPotentialDialog::ID_SET_PROPERTIES, SetPotentialDialog::onUpdSetProperties),
    FXMAPFUNC(SEL_COMMAND, SetPotentialDialog::ID_SET_PROPERTIES, SetPotentialDialog::onCmdSetProperties),
    FXMAPFUNC(SEL_COMMAND, SetPotentialDialog::ID_HELP, SetPotentialDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(SetPotentialDialog, EditingDialog, SetPotentialDialogMap, ARRAYNUMBER(SetPotentialDialogMap))

SetPotentialDialog::SetPotentialDialog(DocumentWindow* document)
    : EditingDialog(document, "Set potential"), editor_(std::make_unique<PairTableEditor>(document->doc)) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, "Set interaction between atom types",
                                       GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* grid = new FXMatrix(group, 4, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    // The matrix fills cell by cell, so the empty label is needed: it occupies the heading above
    // the button, and without it the pair box would move up into the heading row.
    for (const char* label : {"Between types", "Potential", "For all types", ""}) new FXLabel(grid, label);
    // COMBOBOX_STATIC rules out typing, so a kind can only be chosen from the list.
    const FXuint comboStyle = FXuint(COMBOBOX_STATIC) | FXuint(FRAME_SUNKEN) | FXuint(FRAME_THICK);
    pairBox = new ChoiceBox(grid, 9, this, ID_PAIRS, comboStyle);
    kindBox = new ChoiceBox(grid, 10, this, ID_POTENTIAL, comboStyle);
    forAllTypes = new FXCheckButton(grid, FXString::null, this, ID_FOR_ALL);
    setProperties = new FXButton(grid, "Set Properties", nullptr, this, ID_SET_PROPERTIES,
                                 FRAME_RAISED | FRAME_THICK | LAYOUT_FIX_WIDTH, 0, 0, 95, 0);
    FXMatrix* buttons = new FXMatrix(content, 3, MATRIX_BY_COLUMNS | LAYOUT_CENTER_X);
    fixedButton(buttons, "OK", this, ID_ACCEPT, 75, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, "Cancel", this, ID_CANCEL, 75);
    fixedButton(buttons, "Help", this, ID_HELP, 75);

    for (const PairKindRow& row : PAIR_KIND_ROWS) kindBox->appendItem(row.word);
    kindBox->showRows();
    // showKind searches the items of kindBox, so it has to follow the loop that appends them.
    showKind(document->doc.pairPotentials[0].kind);
    for (const std::string& entry : editor_->entries()) pairBox->appendItem(entry.c_str());
    pairBox->showRows();
    // With no pairs there is no item 0 to choose. selectedRecord() then returns null and the
    // properties button stays disabled.
    if (pairBox->getNumItems() > 0) pairBox->setCurrentItem(0);
}

// The const covers the dialog's own members; the document behind owner_ is still written.
void SetPotentialDialog::commit() const { editor_->commit(owner_->doc); }

void SetPotentialDialog::showKind(const std::string& kind) {
    // Only the whole name counts, letter case included.
    for (FXint index = 0; index < kindBox->getNumItems(); ++index) {
        if (kind == kindBox->getItemText(index).text()) {
            kindBox->setCurrentItem(index);
            return;
        }
    }
    // A kind that is not listed clears both parts: currentKind() goes by the index, while the user
    // sees the text.
    kindBox->setCurrentItem(-1);
    kindBox->setText(FXString::null);
}

std::string SetPotentialDialog::currentKind() const {
    const FXint index = kindBox->getCurrentItem();
    return index >= 0 ? std::string(kindBox->getItemText(index).text()) : std::string();
}

// Points into the editor's own records, so a change through the pointer is a change to the working
// copy, and the editor keeps ownership. Callers must expect null. With 3 pairs, indices 0 to 2 are
// accepted.
PairPotential* SetPotentialDialog::selectedRecord() {
    const FXint pair = pairBox->getCurrentItem();
    if (pair < 0 || pair >= editor_->pairCount()) return nullptr;
    return &editor_->record(pair);
}

long SetPotentialDialog::onCmdPotential(FXObject*, FXSelector, void*) {
    if (forAllTypes->getCheck() == TRUE)
        editor_->setKindForAll(currentKind());
    else
        editor_->setKind(pairBox->getCurrentItem(), currentKind());
    return 1;
}

long SetPotentialDialog::onCmdPairs(FXObject*, FXSelector, void*) {
    // The kind comes from the working record, not the document, so a choice made earlier in this
    // dialog reappears when its pair is selected again.
    if (const PairPotential* record = selectedRecord()) showKind(record->kind);
    return 1;
}

long SetPotentialDialog::onCmdForAllTypes(FXObject*, FXSelector, void*) {
    // Ticking the box spreads the shown kind to all pairs immediately. Clearing it does not bring
    // back their former kinds; it just limits later choices to one pair.
    if (forAllTypes->getCheck() == TRUE) editor_->setKindForAll(currentKind());
    return 1;
}

long SetPotentialDialog::onUpdSetProperties(FXObject* sender, FXSelector, void*) {
    const SetPropertiesState state = setPropertiesState(currentKind());
    FXButton* button = static_cast<FXButton*>(sender);
    // An empty text keeps the button's present caption.
    if (!state.text.empty()) button->setText(state.text.c_str());
    // The parameter dialogs need a pair to edit.
    setEnabled(button, state.enabled && editor_->pairCount() > 0);
    return 1;
}

long SetPotentialDialog::onCmdSetProperties(FXObject*, FXSelector, void*) {
    PairPotential* record = selectedRecord();
    if (record == nullptr) return 1;
    // The dialog follows the kind shown in kindBox, while the values edited belong to the record
    // of the pair box's selection; the two handlers above keep these in step.
    const ParameterDialog kind = parameterDialogOf(currentKind());
    if (kind == ParameterDialog::None) return 1;
    if (kind == ParameterDialog::EamFile) {
        SetEAMBrowseDialog dialog(this);
        dialog.path->setText(record->file.c_str());
        // The path is copied only after a nonzero result, so cancelling leaves the record's file
        // as it was.
        if (runModalDialog(dialog, PLACEMENT_CURSOR) != 0) record->file = dialog.path->getText().text();
        return 1;
    }
    if (kind == ParameterDialog::Abinit || kind == ParameterDialog::Gaussian) {
        // The engine setup receives this dialog and the document window, not the pair's record.
        runExternalEngineConfig(*this, *owner_, kind);
        return 1;
    }
    // The result of pairKindRow is dereferenced untested, so the kind must name a known row; the
    // items of kindBox are the words of PAIR_KIND_ROWS.
    PairParameterDialog parameters(this, pairBox, *pairKindRow(currentKind()));
    parameters.fill(*record);
    // fill() has loaded the record into the fields, and read() writes them back after a nonzero
    // result only; otherwise the record keeps its values.
    if (runModalDialog(parameters, PLACEMENT_CURSOR) != 0) parameters.read(*record);
    return 1;
}

long SetPotentialDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("setpotentialdlg.htm");
    return 1;
}
