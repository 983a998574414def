/*
 * Edits how the Coulomb sum is done, the charge of each atom type, and the use of charge
 * equilibration. In the Ewald dialog the list items are the working copy of the charges: load()
 * writes them, typing in the charge field rewrites the item being edited, and store() reads them
 * back as numbers. The handlers therefore keep the charge field and editedItem_ in step and do not
 * let the user leave a type whose charge is no number. Accepting checks the number fields first
 * and then the cut-off against the box. The qEq dialog has just a check and a period.
 */
#include "tasks/gui/charge_dialogs.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/message_box.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/model_settings.h"
#include "tasks/run_job.h"

using namespace FX;

namespace {

// The Help id is passed in because each dialog defines its own, while OK and the cancel button use
// the ids of FXDialogBox. cancelText alters the caption, not the command sent.
FXHorizontalFrame* okCancelHelp(FXComposite* parent, FXObject* target, FXSelector help, const char* cancelText) {
    FXHorizontalFrame* buttons = uniformButtonRow(parent, 15);
    fixedButton(buttons, "OK", target, FXDialogBox::ID_ACCEPT, 70, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, cancelText, target, FXDialogBox::ID_CANCEL, 70);
    fixedButton(buttons, "Help", target, help, 70);
    return buttons;
}

FXTextField* ewaldField(FXComposite* parent) { return realField(parent, 7); }

}  // namespace

// --- Ewald sum

// clang-format off
FXDEFMAP(SetEwaldSumDialog) SetEwaldSumDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, SetEwaldSumDialog::ID_USE_EWALD, SetEwaldSumDialog::onCmdUseEwald),
    FXMAPFUNC(SEL_COMMAND, SetEwaldSumDialog::ID_USE_DIRECT, SetEwaldSumDialog::onCmdUseDirect),
    FXMAPFUNC(SEL_COMMAND, SetEwaldSumDialog::ID_CALCULATE, SetEwaldSumDialog::onCmdCalculate),
    FXMAPFUNC(SEL_COMMAND, SetEwaldSumDialog::ID_CHARGE, SetEwaldSumDialog::onCmdCharge),
    FXMAPFUNC(SEL_CHANGED, SetEwaldSumDialog::ID_CHARGE, SetEwaldSumDialog::onCmdCharge),
    FXMAPFUNC(SEL_COMMAND, SetEwaldSumDialog::ID_TYPE_LIST, SetEwaldSumDialog::onCmdTypeList),
    FXMAPFUNC(SEL_CHANGED, SetEwaldSumDialog::ID_TYPE_LIST, SetEwaldSumDialog::onCmdTypeList),
    FXMAPFUNC(SEL_COMMAND, SetEwaldSumDialog::ID_HELP, SetEwaldSumDialog::onCmdHelp),
    FXMAPFUNC(SEL_COMMAND, FXDialogBox::ID_ACCEPT, SetEwaldSumDialog::onCmdAccept),
    FXMAPFUNC(SEL_COMMAND, SetEwaldSumDialog::ID_WINDOW_CLOSE, SetEwaldSumDialog::onCmdClose),
};
// clang-format on

FXIMPLEMENT(SetEwaldSumDialog, EditingDialog, SetEwaldSumDialogMap, ARRAYNUMBER(SetEwaldSumDialogMap))

SetEwaldSumDialog::SetEwaldSumDialog(DocumentWindow* document) : EditingDialog(document, "Set Ewald sum parameters") {
    // The cut-off group comes first, then the charges. The five captions fill the first row of the
    // five-column matrix and the five fields the second, so the fields must be created in the
    // order of the captions.
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* sums =
        new FXGroupBox(content, "Ewald sum parameters", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* grid = new FXMatrix(sums, 5, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* label : {"Cutoff", "Alfa", "KMAX", "KMAY", "KMAZ"}) new FXLabel(grid, label);
    cutoff = ewaldField(grid);
    alfa = ewaldField(grid);
    kmax = ewaldField(grid);
    kmay = ewaldField(grid);
    kmaz = ewaldField(grid);
    FXHorizontalFrame* checks = new FXHorizontalFrame(sums, LAYOUT_FILL_X);
    useDirect = new FXCheckButton(checks, "use direct coulomb summation", this, ID_USE_DIRECT);
    useEwald = new FXCheckButton(checks, "use ewald sum", this, ID_USE_EWALD);
    calculate = new FXButton(sums, "Calculate", nullptr, this, ID_CALCULATE, FRAME_RAISED | FRAME_THICK);

    FXGroupBox* charges = new FXGroupBox(content, "Edit charges", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* chargeGrid = new FXMatrix(charges, 2, MATRIX_BY_COLUMNS);
    new FXLabel(chargeGrid, FXString::null);
    new FXLabel(chargeGrid, "Charge");
    FXPacker* listFrame = new FXPacker(chargeGrid, FRAME_SUNKEN | FRAME_THICK | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT,
                                       0, 0, 175, 65, 0, 0, 0, 0);
    types = new FXList(listFrame, this, ID_TYPE_LIST, LIST_BROWSESELECT | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    // The field reports to onCmdCharge() in two ways, as the message map shows: SEL_CHANGED while
    // typing and SEL_COMMAND on Enter or on leaving the field.
    charge = new FXTextField(chargeGrid, 10, this, ID_CHARGE, JUSTIFY_RIGHT | FRAME_SUNKEN | FRAME_THICK | LAYOUT_TOP);
    okCancelHelp(content, this, ID_HELP, "Cancel");
}

void SetEwaldSumDialog::load(const DocumentData& doc) {
    // Emptying the list first lets load() run again without doubling the types.
    types->clearItems();
    for (int i = 0; i < doc.typeCount(); ++i)
        types->appendItem(chargeItemText(doc.typeNames[size_t(i)], doc.typeCharges[size_t(i)]).c_str());
    // Item 0 is the type being edited from the start. With no types the list is empty, the charge
    // field is left alone, and the range test in onCmdCharge() keeps index 0 from being used.
    editedItem_ = 0;
    chargeRefused_ = false;
    if (types->getNumItems() > 0) {
        types->setCurrentItem(0);
        types->selectItem(0);
        // The charge is taken from the item's text and not from the document, the same way as when
        // another type is picked, so field and list agree from the start.
        setFieldText(charge, chargeFieldText(types->getItemText(0).text(), doc.typeNames[0]));
    }
    // This order is the layout of ewaldParams, with the cut-off at 0 and kmaz at 4. store()
    // repeats it, and the two must be changed together.
    FXTextField* const fields[5] = {cutoff, alfa, kmax, kmay, kmaz};
    for (int k = 0; k < 5; ++k) fields[k]->setText(textG6(doc.ewaldParams[size_t(k)]));
    useDirect->setCheck(doc.directCoulomb != 0);
    useEwald->setCheck(doc.useEwald != 0);
    applyEnabling();
}

void SetEwaldSumDialog::store(DocumentData& doc) const {
    const FXTextField* const fields[5] = {cutoff, alfa, kmax, kmay, kmaz};
    for (int k = 0; k < 5; ++k) doc.ewaldParams[size_t(k)] = fieldDouble(fields[k]);
    // Keeps the number in the charge field as well, whichever type it belongs to; the charges of
    // the types themselves come from the list items below.
    doc.ewaldChargeEntry = fieldDouble(charge);
    doc.directCoulomb = useDirect->getCheck() == TRUE;
    doc.useEwald = useEwald->getCheck() == TRUE;
    // The bound on MAX_TYPES keeps the index within the type arrays should the list be longer.
    for (int i = 0; i < types->getNumItems() && i < MAX_TYPES; ++i)
        doc.typeCharges[size_t(i)] = chargeOfItem(types->getItemText(i).text(), doc.typeNames[size_t(i)]);
}

// With the direct sum alone the cut-off is live and the other five controls are grey; with neither
// sum all six are grey. The charges are not touched here and stay editable in every case.
void SetEwaldSumDialog::applyEnabling() {
    const bool ewald = useEwald->getCheck() == TRUE;
    setEnabled(cutoff, ewald || useDirect->getCheck() == TRUE);
    for (FXWindow* window : {static_cast<FXWindow*>(alfa), static_cast<FXWindow*>(kmax),
                             static_cast<FXWindow*>(kmay), static_cast<FXWindow*>(kmaz),
                             static_cast<FXWindow*>(calculate)})
        setEnabled(window, ewald);
}

long SetEwaldSumDialog::onCmdUseEwald(FXObject*, FXSelector, void*) {
    // Ticking one sum unticks the other, but unticking does not tick the other, so both may be
    // off. setCheck() sends no command, so the two handlers do not call each other.
    if (useEwald->getCheck() == TRUE) useDirect->setCheck(FALSE);
    applyEnabling();
    return 1;
}

long SetEwaldSumDialog::onCmdUseDirect(FXObject*, FXSelector, void*) {
    if (useDirect->getCheck() == TRUE) useEwald->setCheck(FALSE);
    applyEnabling();
    return 1;
}

long SetEwaldSumDialog::onCmdCalculate(FXObject*, FXSelector, void*) {
    // Works from the cut-off as it stands in the field, which need not be stored yet. Without a
    // proposal the four fields keep their texts; with one only the fields change, and the document
    // gets the values through store().
    const std::optional<EwaldProposal> proposal = proposeEwaldParameters(owner_->doc, fieldDouble(cutoff));
    if (!proposal) {
        showMessage(MessageIcon::Warning, "Warning", EWALD_CUTOFF_MESSAGE);
        return 1;
    }
    alfa->setText(textG6(proposal->alfa));
    kmax->setText(textG6(proposal->kmax));
    kmay->setText(textG6(proposal->kmay));
    kmaz->setText(textG6(proposal->kmaz));
    return 1;
}

long SetEwaldSumDialog::onCmdCharge(FXObject*, FXSelector selector, void*) {
    // Covers an empty list and an index beyond the type arrays, as the index is used for both the
    // list and typeNames.
    if (editedItem_ < 0 || editedItem_ >= types->getNumItems() || editedItem_ >= MAX_TYPES) return 1;
    // The item shows the charge as typed, also while it is no number (an
    // emptied field leaves no charge of the last digits behind in the list);
    // Enter, or leaving the field, names a wrong one.
    const std::string typed = charge->getText().text();
    types->setItemText(editedItem_, chargeItemText(owner_->doc.typeNames[size_t(editedItem_)], typed).c_str());
    types->selectItem(editedItem_);
    double typedCharge = 0;
    if (!fieldHoldsNumber(charge, NumberRule::real(), typedCharge)) {
        // The message belongs to Enter or leaving the field. While typing, a half-finished entry
        // such as "-" only clears the flag, so that the next refusal is reported again.
        if (FXSELTYPE(selector) == SEL_COMMAND) chargeRefused_ = !numberFieldsAcceptable({{charge, "Charge"}});
        else chargeRefused_ = false;
        return 1;
    }
    // An out-of-range charge brings a warning but is not taken back: the item already holds it.
    if (chargeOutOfRange(fieldDouble(charge)))
        showMessage(MessageIcon::Warning, CHARGE_RANGE_TITLE, CHARGE_RANGE_MESSAGE);
    return 1;
}

long SetEwaldSumDialog::onCmdTypeList(FXObject*, FXSelector, void* data) {
    // The list passes the item's index in the pointer value itself.
    const FXint item = FXint(FXival(data));
    if (item < 0 || item >= types->getNumItems()) return 1;
    // The type being edited is left only with a charge: its item would
    // otherwise keep a text that no charge is read from. The refusal is
    // said once (leaving the field has said it already, when it was typed in).
    double typedCharge = 0;
    // With type 0 being edited and "1.x" in its field, a click on type 2 ends here: the selection
    // goes back to 0 and editedItem_ stays 0. Clicking the same type again is let through and
    // refills the field from its item.
    if (item != editedItem_ && !fieldHoldsNumber(charge, NumberRule::real(), typedCharge)) {
        types->setCurrentItem(editedItem_);
        types->selectItem(editedItem_);
        if (!chargeRefused_) chargeRefused_ = !numberFieldsAcceptable({{charge, "Charge"}});
        return 1;
    }
    // From here on typing goes to the new item, so the index must move together with the text put
    // in the field below.
    editedItem_ = item;
    types->selectItem(item);
    if (item < MAX_TYPES)
        setFieldText(charge, chargeFieldText(types->getItemText(item).text(), owner_->doc.typeNames[size_t(item)]));
    return 1;
}

long SetEwaldSumDialog::onCmdAccept(FXObject* sender, FXSelector selector, void* data) {
    // Has to come first, so that the cut-off read below is known to be a number.
    if (!numberFieldsAcceptable(numberFields())) return 1;
    // The engine stops at the run on a cut-off of 0, and on a direct sum's
    // that the box cannot hold; the Ewald sum takes the nearest images
    // beyond it.
    const bool direct = useDirect->getCheck() == TRUE;
    const bool sum = useEwald->getCheck() == TRUE || direct;
    // The problem is worked out in any case but counts only when a sum is ticked. Should the
    // document have loaded both checks as set, the direct sum decides and the half-width reach
    // applies.
    if (const std::string problem = cutoffProblem("Cutoff", fieldDouble(cutoff), owner_->doc, true,
                                                  direct ? CutoffReach::HalfWidth : CutoffReach::Width);
        sum && !problem.empty()) {
        showMessage(MessageIcon::Error, "Error", problem);
        focusField(cutoff);
        return 1;
    }
    return FXDialogBox::onCmdAccept(sender, selector, data);
}

long SetEwaldSumDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("ewaldsumdlg.htm");
    return 1;
}

// Returning 1 marks the ID_CLOSE command as handled, so it does not reach the base class and the
// dialog stays open.
long SetEwaldSumDialog::onCmdClose(FXObject*, FXSelector, void*) { return 1; }

// --- Charge equilibration

// clang-format off
FXDEFMAP(SetQEQDialog) SetQEQDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, SetQEQDialog::ID_USE_QEQ, SetQEQDialog::onCmdUseQEq),
    FXMAPFUNC(SEL_COMMAND, SetQEQDialog::ID_HELP, SetQEQDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(SetQEQDialog, EditingDialog, SetQEQDialogMap, ARRAYNUMBER(SetQEQDialogMap))

SetQEQDialog::SetQEQDialog(DocumentWindow* document) : EditingDialog(document, "Set qEq parameters") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, FXString::null, FRAME_GROOVE | LAYOUT_FILL_X);
    useQeq = new FXCheckButton(group, "use qEq", this, ID_USE_QEQ);
    FXHorizontalFrame* row = new FXHorizontalFrame(group, LAYOUT_FILL_X);
    new FXLabel(row, "Call qeq every", nullptr, LAYOUT_CENTER_Y);
    period = realField(row, 7);
    new FXLabel(row, "step", nullptr, LAYOUT_CENTER_Y);
    okCancelHelp(content, this, ID_HELP, "Close");
}

void SetQEQDialog::load(const DocumentData& doc) {
    // The cast gives whole digits without a sign, the form that numberFields() asks of this field.
    period->setText(std::to_string(uint32_t(doc.qeqPeriod)).c_str());
    useQeq->setCheck(doc.useQeq != 0);
    setEnabled(period, doc.useQeq != 0);
}

// The period is stored with the check off too, so it is still there when qEq is switched on again.
void SetQEQDialog::store(DocumentData& doc) const {
    doc.qeqPeriod = qeqPeriodOfText(period->getText().text());
    doc.useQeq = useQeq->getCheck() == TRUE;
}

long SetQEQDialog::onCmdUseQEq(FXObject*, FXSelector, void*) {
    setEnabled(period, useQeq->getCheck() == TRUE);
    return 1;
}

long SetQEQDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("qeqdlg.htm");
    return 1;
}

// The charge entry covers the type being edited when the dialog is accepted; a type edited earlier
// was checked by onCmdTypeList() on leaving it. The three counts must be whole, and 0 is allowed.
std::vector<NumberField> SetEwaldSumDialog::numberFields() const {
    const NumberRule count = NumberRule::whole().nonNegative();
    return {{cutoff, "Cutoff", NumberRule::real().nonNegative()},
            {alfa, "Alfa", NumberRule::real().nonNegative()},
            {kmax, "KMAX", count},
            {kmay, "KMAY", count},
            {kmaz, "KMAZ", count},
            {charge, "Charge"}};
}

std::vector<NumberField> SetQEQDialog::numberFields() const {
    return {{period, "Call qeq every", NumberRule::whole().nonNegative()}};
}
