#include "platform/gui/dialog_support.h"

#include <fxkeys.h>

#include <cctype>
#include <cmath>
#include <string>

#include "platform/number_text.h"
#include "platform/message_box.h"

using namespace FX;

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

FXString numberTextUpper(double value) { return FXString(formatUpperG(value, 6).c_str()); }

namespace {

// A field named as the dialog shows it, without the colon of its label.
std::string fieldName(const std::string& label) { return label.substr(0, label.find_last_not_of(": ") + 1); }

}  // namespace

bool numberFieldsAcceptable(std::initializer_list<NumberField> fields) {
    return numberFieldsAcceptable(std::vector<NumberField>(fields));
}

bool numberFieldsAcceptable(const std::vector<NumberField>& fields) {
    for (const NumberField& f : fields) {
        if (f.field == nullptr) continue;
        double value = 0;
        const std::string problem = numberFieldProblem(fieldName(f.label), f.field->getText().text(), f.rule, value);
        if (problem.empty()) continue;
        revealWindow(f.field);
        showMessage(MessageIcon::Error, "Error", problem);
        if (f.field->isEnabled()) focusField(f.field);
        return false;
    }
    return true;
}

void revealWindow(FXWindow* window) {
    for (FXWindow* w = window; w != nullptr && w->getParent() != nullptr; w = w->getParent()) {
        FXWindow* parent = w->getParent();
        // A tab book's children are its tabs and their pages, in turn.
        if (parent->isMemberOf(FXMETACLASS(FXTabBook))) {
            const FXint page = parent->indexOfChild(w) / 2;
            FXTabBook* book = static_cast<FXTabBook*>(parent);
            if (book->getCurrent() != page) book->setCurrent(page, TRUE);
        }
    }
}

namespace {

// A text field that is left hands its text to its target from its
// killFocus, when the toolkit has taken the field out of its dialog's chain
// of focus and not yet put the clicked widget (or the one Tab goes to) in:
// the chain, followed down from the dialog, ends at a layout. A focus set
// there would be undone by the rest of the move, and would leave the layout
// pointing at the field, so that a later click on the field changed nothing
// and the keys kept going to the other widget.
bool focusBeingMoved(FXWindow* window) {
    FXWindow* shell = window->getShell();
    FXWindow* end = shell;
    while (end->getFocus() != nullptr) end = end->getFocus();
    return end != shell && !end->canFocus();
}

// The field that takes the focus once the move of the focus under way has
// ended: the toolkit runs its chores when the event at hand is handled.
class LateFocus : public FXObject {
    FXDECLARE(LateFocus)

public:
    enum { ID_FOCUS = 1 };
    static LateFocus& instance() {
        static LateFocus late;
        return late;
    }
    void request(FXTextField* field) {
        app_ = field->getApp();
        app_->removeChore(this, ID_FOCUS);
        field_ = field;
        app_->addChore(this, ID_FOCUS);
    }
    long onFocus(FXObject*, FXSelector, void*) {
        FXTextField* field = field_;
        field_ = nullptr;
        // The dialog may have gone meanwhile (Cancel in the same event).
        if (field == nullptr || !windowExists(app_, field) || !field->isEnabled()) return 1;
        field->setFocus();
        field->selectAll();
        return 1;
    }

private:
    FXApp* app_ = nullptr;
    FXTextField* field_ = nullptr;
};

// clang-format off
FXDEFMAP(LateFocus) LateFocusMap[] = {FXMAPFUNC(SEL_CHORE, LateFocus::ID_FOCUS, LateFocus::onFocus)};
// clang-format on

FXIMPLEMENT(LateFocus, FXObject, LateFocusMap, ARRAYNUMBER(LateFocusMap))

}  // namespace

void focusField(FXTextField* field) {
    if (field == nullptr) return;
    if (focusBeingMoved(field)) {
        LateFocus::instance().request(field);
        return;
    }
    field->setFocus();
    field->selectAll();
}

FXWindow* findWindow(FXApp* app, const std::function<bool(FXWindow*)>& test) {
    if (app == nullptr) return nullptr;
    FXWindow* root = app->getRootWindow();
    // Depth first through the whole tree, without recursion.
    for (FXWindow* w = root->getFirst(); w != nullptr;) {
        if (test(w)) return w;
        if (w->getFirst() != nullptr) {
            w = w->getFirst();
            continue;
        }
        while (w != nullptr && w->getNext() == nullptr) w = w->getParent() == root ? nullptr : w->getParent();
        if (w != nullptr) w = w->getNext();
    }
    return nullptr;
}

bool windowExists(FXApp* app, const FXWindow* window) {
    return window != nullptr && findWindow(app, [window](FXWindow* w) { return w == window; }) != nullptr;
}

std::vector<std::string> settableState(FXWindow* root) {
    std::vector<std::string> state;
    if (root == nullptr) return state;
    if (root->isMemberOf(FXMETACLASS(FXTextField))) {
        state.push_back(static_cast<FXTextField*>(root)->getText().text());
    } else if (root->isMemberOf(FXMETACLASS(FXCheckButton))) {
        state.push_back(std::to_string(static_cast<FXCheckButton*>(root)->getCheck()));
    } else if (root->isMemberOf(FXMETACLASS(FXRadioButton))) {
        state.push_back(std::to_string(static_cast<FXRadioButton*>(root)->getCheck()));
    } else if (root->isMemberOf(FXMETACLASS(FXSpinner))) {
        state.push_back(std::to_string(static_cast<FXSpinner*>(root)->getValue()));
    } else if (root->isMemberOf(FXMETACLASS(FXList))) {
        const FXList* list = static_cast<FXList*>(root);
        for (FXint k = 0; k < list->getNumItems(); ++k) state.push_back(list->getItemText(k).text());
        state.push_back(std::to_string(list->getCurrentItem()));
    } else if (root->isMemberOf(FXMETACLASS(FXComboBox))) {
        const FXComboBox* box = static_cast<FXComboBox*>(root);
        for (FXint k = 0; k < box->getNumItems(); ++k) state.push_back(box->getItemText(k).text());
        state.push_back(box->getText().text());
        return state;  // its own field and list are said by these
    }
    for (FXWindow* child = root->getFirst(); child != nullptr; child = child->getNext()) {
        const std::vector<std::string> inner = settableState(child);
        state.insert(state.end(), inner.begin(), inner.end());
    }
    return state;
}

bool fieldHoldsNumber(const FXTextField* field, const NumberRule& rule, double& value) {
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
    if (!numberFieldsAcceptable(numberFields())) return 1;
    return FXDialogBox::onCmdAccept(sender, selector, data);
}

// clang-format off
FXDEFMAP(NumberEntryField) NumberEntryFieldMap[] = {
    FXMAPFUNC(SEL_KEYPRESS, 0, NumberEntryField::onKeyPress),
    FXMAPFUNC(SEL_FOCUSIN, 0, NumberEntryField::onFocusIn),
    FXMAPFUNC(SEL_FOCUSOUT, 0, NumberEntryField::onFocusOut),
    FXMAPFUNC(SEL_UPDATE, 0, NumberEntryField::onUpdate),
    FXMAPFUNC(SEL_COMMAND, FXWindow::ID_GETREALVALUE, NumberEntryField::onCmdGetRealValue),
    FXMAPFUNC(SEL_COMMAND, FXWindow::ID_GETINTVALUE, NumberEntryField::onCmdGetIntValue),
};
// clang-format on

FXIMPLEMENT(NumberEntryField, FXTextField, NumberEntryFieldMap, ARRAYNUMBER(NumberEntryFieldMap))

NumberEntryField::NumberEntryField(FXComposite* parent, FXint columns, FXObject* target, FXSelector selector,
                                   FXuint options, const std::string& label, NumberRule rule)
    : FXTextField(parent, columns, target, selector, options), label_(fieldName(label)), rule_(rule) {}

void NumberEntryField::showNumber(const FXString& text, double value) {
    if (getText() != text) setText(text);
    accepted_ = text;
    acceptedNumber_ = value;
}

void NumberEntryField::holdShownText() {
    if (contents == accepted_) return;
    accepted_ = contents;
    if (!scanDouble(accepted_.text(), acceptedNumber_)) acceptedNumber_ = 0;
}

double NumberEntryField::currentNumber() const {
    double value = 0;
    return numberFieldProblem(label_, contents.text(), rule_, value).empty() ? value : acceptedNumber_;
}

bool NumberEntryField::acceptText() {
    double value = 0;
    const std::string problem = numberFieldProblem(label_, contents.text(), rule_, value);
    if (problem.empty()) {
        accepted_ = contents;
        acceptedNumber_ = value;
        return true;
    }
    // Back to the number held before first: the box takes the focus.
    setText(accepted_);
    flags &= ~FXuint(FLAG_CHANGED);
    flags |= FLAG_UPDATE;
    showMessage(MessageIcon::Error, "Error", problem);
    return false;
}

long NumberEntryField::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    const FXEvent* event = static_cast<const FXEvent*>(data);
    const bool enter = event != nullptr && (event->code == KEY_Return || event->code == KEY_KP_Enter);
    if (enter && isEnabled() && isEditable() && !acceptText()) return 1;
    return FXTextField::onKeyPress(sender, selector, data);
}

long NumberEntryField::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    if ((flags & FLAG_CHANGED) == 0) holdShownText();
    return FXTextField::onFocusIn(sender, selector, data);
}

long NumberEntryField::onFocusOut(FXObject* sender, FXSelector selector, void* data) {
    // Leaving a changed field hands its text on as Enter does; a refused
    // text leaves the field unchanged, so nothing is handed on.
    if ((flags & FLAG_CHANGED) != 0 && isEditable()) acceptText();
    return FXTextField::onFocusOut(sender, selector, data);
}

long NumberEntryField::onUpdate(FXObject* sender, FXSelector selector, void* data) {
    const long handled = FXTextField::onUpdate(sender, selector, data);
    // Not being edited: what the field shows is the number it holds.
    if ((flags & FLAG_CHANGED) == 0) holdShownText();
    return handled;
}

long NumberEntryField::onCmdGetRealValue(FXObject*, FXSelector, void* data) {
    if (data != nullptr) *static_cast<FXdouble*>(data) = currentNumber();
    return 1;
}

long NumberEntryField::onCmdGetIntValue(FXObject*, FXSelector, void* data) {
    if (data != nullptr) *static_cast<FXint*>(data) = FXint(std::lround(currentNumber()));
    return 1;
}

FXTextField* realField(FXComposite* parent, int columns, FXObject* target, FXSelector selector) {
    return new FXTextField(parent, columns, target, selector,
                           FXuint(JUSTIFY_RIGHT) | FXuint(FRAME_SUNKEN) | FXuint(FRAME_THICK));
}

FXTextField* readOnlyField(FXComposite* parent, int columns, FXuint justify) {
    FXTextField* field =
        new FXTextField(parent, columns, nullptr, 0, justify | FXuint(FRAME_SUNKEN) | FXuint(FRAME_THICK));
    makeReadOnly(field);
    return field;
}

void makeReadOnly(FXTextField* field) {
    field->setEditable(FALSE);
    field->setBackColor(field->getApp()->getBaseColor());
}
