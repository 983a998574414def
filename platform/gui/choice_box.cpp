/*
 * Selects list entries by typed prefix. The key handler appends each letter to lookup_, searches
 * the entries from the top and restarts a timeout; when that timeout fires, lookup_ is emptied and
 * the next letter begins a new name.
 */
#include "platform/gui/choice_box.h"

#include <fxkeys.h>

#include <algorithm>
#include <cctype>

using namespace FX;

// clang-format off
FXDEFMAP(ChoiceBox) ChoiceBoxMap[] = {
    FXMAPFUNC(SEL_KEYPRESS, 0, ChoiceBox::onKeyPress),
    FXMAPFUNC(SEL_TIMEOUT, ChoiceBox::ID_LOOKUP_RESET, ChoiceBox::onLookupReset),
};
// clang-format on

FXIMPLEMENT(ChoiceBox, FXComboBox, ChoiceBoxMap, ARRAYNUMBER(ChoiceBoxMap))

namespace {

// How long typed letters add up to one name.
constexpr FXuint LOOKUP_MS = 1000;

// Compares byte by byte without regard to case. The length test comes first because the loop
// indexes the item up to the prefix's size.
bool startsWith(const FXString& item, const std::string& prefix) {
    if (item.length() < FXint(prefix.size())) return false;
    for (size_t k = 0; k < prefix.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(item[FXint(k)])) !=
            std::tolower(static_cast<unsigned char>(prefix[k])))
            return false;
    return true;
}

}  // namespace

ChoiceBox::ChoiceBox(FXComposite* parent, FXint columns, FXObject* target, FXSelector selector, FXuint options)
    : FXComboBox(parent, columns, target, selector, options) {}

// The application holds a bare pointer to this box for the pending timeout, which would otherwise
// fire on a destroyed object.
ChoiceBox::~ChoiceBox() { getApp()->removeTimeout(this, ID_LOOKUP_RESET); }

// Reads the count at the moment of the call, so call it again after the entries change: 0 entries
// give 1 row, 6 give 6, 40 give 15.
void ChoiceBox::showRows() { setNumVisible(std::clamp(getNumItems(), 1, ROWS)); }

long ChoiceBox::onKeyPress(FXObject* sender, FXSelector selector, void* data) {
    const FXEvent* event = static_cast<const FXEvent*>(data);
    // Escape on the open list closes the list alone; the dialog would
    // otherwise take it as its own Cancel.
    if (event != nullptr && (event->code == KEY_Escape || event->code == KEY_Cancel) && isPaneShown()) {
        pane->handle(this, FXSEL(SEL_COMMAND, FXWindow::ID_UNPOST), nullptr);
        return 1;
    }
    const bool letter = event != nullptr && event->text.length() == 1 &&
                        std::isalnum(static_cast<unsigned char>(event->text[0])) &&
                        (event->state & (CONTROLMASK | ALTMASK | METAMASK)) == 0;
    // An editable list takes the letters into its text.
    if (!letter || isEditable() || !isEnabled()) return FXComboBox::handle(sender, selector, data);
    auto find = [this](const std::string& prefix) {
        for (FXint i = 0; i < getNumItems(); ++i)
            if (startsWith(getItemText(i), prefix)) return i;
        return -1;
    };
    // When the longer prefix finds nothing, the new letter is tried alone: after "Si", a "C" looks
    // for "SiC", then for "C".
    std::string wanted = lookup_ + event->text.text();
    FXint item = find(wanted);
    if (item < 0) {
        wanted = event->text.text();
        item = find(wanted);
    }
    // A letter that fails both ways leaves lookup_ and its running timeout as they were.
    if (item < 0) {
        getApp()->beep();
        return 1;
    }
    lookup_ = wanted;
    getApp()->addTimeout(this, ID_LOOKUP_RESET, LOOKUP_MS);
    // TRUE notifies the target, so an entry that is already current is not reported again.
    if (item != getCurrentItem()) setCurrentItem(item, TRUE);
    return 1;
}

long ChoiceBox::onLookupReset(FXObject*, FXSelector, void*) {
    lookup_.clear();
    return 1;
}
