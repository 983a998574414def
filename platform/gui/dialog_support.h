// Small helpers the dialogs share: numbers in fields, dialogs whose numbers
// are checked when they are accepted.
#pragma once
#include <fx.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/number_text.h"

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
// is shown (its tab turned to) and takes the focus with its text selected,
// and the caller leaves its dialog open and unchanged.
bool numberFieldsAcceptable(std::initializer_list<NumberField> fields);
bool numberFieldsAcceptable(const std::vector<NumberField>& fields);
// Brings a widget into view: every tab book it lies in turns to its tab
// (telling the book's target, as a click on the tab does).
void revealWindow(FX::FXWindow* window);
// Gives a field the focus with its text selected, so that what is typed
// next replaces it: at once, or, when its dialog is in the middle of moving
// the focus (the check of a field that is being left runs there), as soon
// as that move has ended.
void focusField(FX::FXTextField* field);
// The first of the application's windows, in tree order, that passes the
// test; null when none does.
FX::FXWindow* findWindow(FX::FXApp* app, const std::function<bool(FX::FXWindow*)>& test);
// Whether `window` is still one of the application's windows (it is not
// looked into: it may be gone).
bool windowExists(FX::FXApp* app, const FX::FXWindow* window);
// What a person can set in a window and the windows inside it, as text in
// tree order: the text of every text field, the state of every check and
// radio button, the items and the current item of every list and combo
// box, the value of every spinner. A dialog accepted with the state it was
// filled with changes nothing.
std::vector<std::string> settableState(FX::FXWindow* root);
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

// A field for one number that acts on its own, without an OK button (the
// control panel's view and animation fields): the user types freely, and
// only Enter, or leaving the field after a change, hands the text to the
// target, and only when it is a number of the rule. Otherwise an error box
// names the field, the field shows the number it held before again, and the
// target hears nothing. A target that asks the field for its number while
// the user is still typing (the viewer follows every key) is given the
// number held before until the text is a number of the rule.
class NumberEntryField : public FX::FXTextField {
    FXDECLARE(NumberEntryField)
protected:
    NumberEntryField() = default;
    // Shows a number the program gives the field (`text` may show it
    // rounded); it is the one to go back to.
    void showNumber(const FX::FXString& text, double value);

public:
    // `label` as the window shows it (a trailing colon is left out when the
    // field is named).
    NumberEntryField(FX::FXComposite* parent, FX::FXint columns, FX::FXObject* target, FX::FXSelector selector,
                     FX::FXuint options, const std::string& label, NumberRule rule);
    long onKeyPress(FX::FXObject*, FX::FXSelector, void*);
    long onFocusIn(FX::FXObject*, FX::FXSelector, void*);
    long onFocusOut(FX::FXObject*, FX::FXSelector, void*);
    long onUpdate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdGetRealValue(FX::FXObject*, FX::FXSelector, void*);
    long onCmdGetIntValue(FX::FXObject*, FX::FXSelector, void*);

private:
    // The number of the text, or the one held before when the text is not
    // a number of the rule.
    double currentNumber() const;
    // True when the text is a number of the rule; otherwise the text held
    // before comes back and the error box names the field.
    bool acceptText();
    // The text shown now, set by the program rather than typed, is the one
    // to go back to.
    void holdShownText();
    std::string label_;
    NumberRule rule_ = NumberRule::real();
    FX::FXString accepted_;
    double acceptedNumber_ = 0;
};

// Right-justified text field of the given columns for a real number; any
// text can be typed (numberFieldsAcceptable checks it).
FX::FXTextField* realField(FX::FXComposite* parent, int columns, FX::FXObject* target = nullptr,
                           FX::FXSelector selector = 0);
// A field that shows what the program found or derived (a path, a factor, a
// density) and takes no typing: read-only, and drawn on the dialog's colour
// so that it does not look like a field to type in. `justify` JUSTIFY_LEFT
// or JUSTIFY_RIGHT.
FX::FXTextField* readOnlyField(FX::FXComposite* parent, int columns, FX::FXuint justify = FX::JUSTIFY_RIGHT);
// Makes a field so.
void makeReadOnly(FX::FXTextField* field);
