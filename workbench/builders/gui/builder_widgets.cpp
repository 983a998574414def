/*
 * Helpers that keep the builder dialogs uniform in how they enable widgets, look up list items,
 * report failures and lay out fields. They hold no state of their own and work on the widgets
 * passed in. Lists are searched by exact text, and chooseItem builds on that search.
 */
#include "builders/gui/builder_widgets.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/message_box.h"

using namespace FX;

namespace builder_ui {

// Returns 1, FOX's sign for a handled message, so update handlers can return this call directly.
long enableSender(FXObject* sender, bool enabled) {
    if (sender != nullptr)
        sender->handle(nullptr, FXSEL(SEL_COMMAND, enabled ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE), nullptr);
    return 1;
}

int exactItem(const FXComboBox* combo, const std::string& text) {
    for (FXint i = 0; i < combo->getNumItems(); ++i)
        if (combo->getItemText(i) == text.c_str()) return i;
    return -1;
}

void chooseItem(FXComboBox* combo, const std::string& text) { combo->setCurrentItem(exactItem(combo, text)); }

void fillElementList(ChoiceBox* combo, const ReferenceData* reference) {
    combo->clearItems();
    if (reference != nullptr)
        for (const ElementRecord& element : reference->elements) combo->appendItem(element.symbol.c_str());
    combo->setSortFunc(FXList::ascending);
    combo->sortItems();
    combo->showRows();
    // Chosen by text and after the sort, because sorting moves the items and the first element
    // need not stay at index 0.
    if (reference != nullptr) chooseItem(combo, reference->elements[0].symbol);
}

std::string fieldText(const FXTextField* field) { return field->getText().text(); }

bool reportOutcome(const BuilderOutcome& outcome) {
    if (outcome.ok()) return true;
    showMessage(MessageIcon::Error, outcome.title, outcome.text);
    return false;
}

void showWithLabel(FXWindow* label, FXWindow* widget, bool shown) {
    for (FXWindow* w : {label, widget}) {
        // Either of the two may be null.
        if (w == nullptr) continue;
        if (shown)
            w->show();
        else
            w->hide();
        w->recalc();
    }
}

// Compares addresses only, so a pointer to a closed document is never followed.
bool documentStillOpen(FXMDIClient* client, const DocumentWindow* document) {
    if (client == nullptr || document == nullptr) return false;
    for (FXWindow* w = client->getFirst(); w != nullptr; w = w->getNext())
        if (w == document) return true;
    return false;
}

FXTextField* textField(FXComposite* parent, int columns, FXObject* target, FXSelector id) {
    return new FXTextField(parent, columns, target, id, BUILDER_FIELD);
}

FXHorizontalFrame* buttonRow(FXComposite* parent) {
    return new FXHorizontalFrame(parent, LAYOUT_FILL_X | PACK_UNIFORM_WIDTH);
}

}  // namespace builder_ui
