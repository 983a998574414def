/*
 * Turns text fields into numbers and back, and checks them when a dialog is accepted.
 * CheckedDialog catches the toolkit's accept, asks the derived dialog for its numberFields() and
 * lets the accept through only if numberFieldsAcceptable finds no problem. Code that runs after
 * that can use fieldDouble and fieldInt, which cannot tell a bad text from a real 0.
 */
#include "editing/gui/dialog_support.h"

#include <cctype>
#include <string>

#include "document/app_globals.h"
#include "document/number_text.h"
#include "platform/message_box.h"

using namespace FX;

void openHelpPage(const std::string& page) {
    // The parts are joined as they are, so programFolder has to end with a separator.
    if (appGlobals != nullptr) appGlobals->shellOpen(appGlobals->programFolder + "help/" + page);
}

double fieldDouble(const FXTextField* field) {
    double value = 0;
    if (field == nullptr || !scanDouble(field->getText().text(), value)) return 0;
    return value;
}

int fieldInt(const FXTextField* field) {
    int value = 0;
    if (field == nullptr || !scanInt(field->getText().text(), value)) return 0;
    return value;
}

FXString numberText(double value) { return FXString(formatG(value, 6).c_str()); }

FXString numberTextUpper(double value) {
    std::string text = formatG(value, 6);
    // toupper is undefined for negative char values, hence the cast. The exponent letter is what
    // changes: 1e-07 becomes 1E-07.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return FXString(text.c_str());
}

bool numberFieldsAcceptable(std::initializer_list<NumberField> fields) {
    // Building a vector picks the other overload; passing the list itself would call this function
    // again without end.
    return numberFieldsAcceptable(std::vector<NumberField>(fields));
}

bool numberFieldsAcceptable(const std::vector<NumberField>& fields) {
    for (const NumberField& f : fields) {
        if (f.field == nullptr) continue;
        double value = 0;
        // Named as the dialog shows it, without the colon of its label.
        const std::string label = f.label.substr(0, f.label.find_last_not_of(": ") + 1);
        const std::string problem = numberFieldProblem(label, f.field->getText().text(), f.rule, value);
        if (problem.empty()) continue;
        showMessage(MessageIcon::Error, "Error", problem);
        // A disabled field cannot be corrected by typing, so it gets the message but not the
        // focus.
        if (f.field->isEnabled()) {
            f.field->setFocus();
            f.field->selectAll();
        }
        return false;
    }
    return true;
}

bool fieldHoldsNumber(const FXTextField* field, const NumberRule& rule, double& value) {
    // The label is empty because the problem text is only tested, never shown.
    return field != nullptr && numberFieldProblem("", field->getText().text(), rule, value).empty();
}

// clang-format off
FXDEFMAP(CheckedDialog) CheckedDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, FXDialogBox::ID_ACCEPT, CheckedDialog::onCmdAccept),
};
// clang-format on

FXIMPLEMENT_ABSTRACT(CheckedDialog, FXDialogBox, CheckedDialogMap, ARRAYNUMBER(CheckedDialogMap))

CheckedDialog::CheckedDialog(FXWindow* owner, const FXString& title, FXuint options, FXint width, FXint height)
    : FXDialogBox(owner, title, options, 0, 0, width, height) {}

long CheckedDialog::onCmdAccept(FXObject* sender, FXSelector selector, void* data) {
    // Returning 1 without calling the base class marks the command as handled and leaves the
    // dialog open.
    if (!numberFieldsAcceptable(numberFields())) return 1;
    return FXDialogBox::onCmdAccept(sender, selector, data);
}

FXTextField* realField(FXComposite* parent, int columns, FXObject* target, FXSelector selector) {
    return new FXTextField(parent, columns, target, selector,
                           FXuint(JUSTIFY_RIGHT) | FXuint(FRAME_SUNKEN) | FXuint(FRAME_THICK));
}
