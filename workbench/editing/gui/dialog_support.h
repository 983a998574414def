// Small helpers the editing dialogs share: help pages, numbers in fields.
#pragma once
#include <fx.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "document/number_text.h"

// Opens a page of the folder "help" of the program folder.
void openHelpPage(const std::string& page);
// The longest leading number of the text (0 when there is none).
double fieldDouble(const FX::FXTextField* field);
// The leading decimal integer of the text, optional sign (0 when none).
int fieldInt(const FX::FXTextField* field);
// "%g" in the C locale.
FX::FXString numberText(double value);
// "%.6G" in the C locale.
FX::FXString numberTextUpper(double value);
// One numeric field of a dialog: the field, its name as the dialog shows it
// and what it may hold.
struct NumberField {
    FX::FXTextField* field;
    std::string label;
    NumberRule rule = NumberRule::real();
};
// The check of a dialog's numeric fields when it is accepted (OK, Apply):
// the user types freely, and only here is the whole text of each field
// read. True when every field holds a number its rule allows; otherwise an
// error box names the first field that does not and says why, that field
// takes the focus with its text selected, and the caller leaves its dialog
// open and unchanged.
bool numberFieldsAcceptable(std::initializer_list<NumberField> fields);
bool numberFieldsAcceptable(const std::vector<NumberField>& fields);
// The same check without a word, for fields that act while being typed in:
// true (and the number) only when the whole text is a number of the rule.
bool fieldHoldsNumber(const FX::FXTextField* field, const NumberRule& rule, double& value);

// A dialog box whose numeric fields are checked when it is accepted: its
// OK (the toolkit's accept) goes through numberFieldsAcceptable with the
// fields the dialog names, and a refused field keeps the dialog open.
class CheckedDialog : public FX::FXDialogBox {
    FXDECLARE_ABSTRACT(CheckedDialog)
protected:
    CheckedDialog() = default;
    CheckedDialog(FX::FXWindow* owner, const FX::FXString& title, FX::FXuint options, FX::FXint width = 0,
                  FX::FXint height = 0);
    // The dialog's numeric fields in the order of its layout.
    virtual std::vector<NumberField> numberFields() const { return {}; }

public:
    long onCmdAccept(FX::FXObject*, FX::FXSelector, void*);
};

// Right-justified text field of the given columns for a real number; any
// text can be typed (numberFieldsAcceptable checks it).
FX::FXTextField* realField(FX::FXComposite* parent, int columns, FX::FXObject* target = nullptr,
                           FX::FXSelector selector = 0);
