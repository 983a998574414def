/*
 * Holds two small dialogs that leave their result in public members for the caller to read. The
 * first takes a tag name and number, checks them on OK and closes only when they pass, with
 * accepted telling whether that happened. The second offers a drop-down list that starts empty
 * here, so the caller has to fill it before showing the dialog and read the choice from it
 * afterwards.
 */
#include "editing/gui/tag_dialogs.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/message_box.h"

using namespace FX;

// clang-format off
FXDEFMAP(TagsDialog) TagsDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, TagsDialog::ID_OK, TagsDialog::onCmdAccept),
    FXMAPFUNC(SEL_COMMAND, TagsDialog::ID_HELP, TagsDialog::onCmdHelp),
};
FXDEFMAP(SelectTagDialog) SelectTagDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, SelectTagDialog::ID_HELP, SelectTagDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(TagsDialog, FXDialogBox, TagsDialogMap, ARRAYNUMBER(TagsDialogMap))
FXIMPLEMENT(SelectTagDialog, FXDialogBox, SelectTagDialogMap, ARRAYNUMBER(SelectTagDialogMap))

namespace {
constexpr FXuint BUTTON_STYLE = FXuint(FRAME_RAISED) | FXuint(FRAME_THICK) | FXuint(LAYOUT_FILL_X);
}

// The frame has no close button in its title bar, so OK and Cancel are the buttons offered for
// leaving.
TagsDialog::TagsDialog(FXWindow* owner) : FXDialogBox(owner, "Create Tag", DECOR_TITLE | DECOR_BORDER) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, "Create tags", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* rows = new FXMatrix(group, 2, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    new FXLabel(rows, "Tag name:");
    nameField = new FXTextField(rows, 10, nullptr, 0, FXuint(FRAME_SUNKEN) | FXuint(FRAME_THICK));
    new FXLabel(rows, "Tag number:");
    numberField = new FXTextField(rows, 10, nullptr, 0, FXuint(FRAME_SUNKEN) | FXuint(FRAME_THICK));
    FXHorizontalFrame* buttons = new FXHorizontalFrame(content, LAYOUT_FILL_X | PACK_UNIFORM_WIDTH);
    // OK sends the dialog's own ID_OK instead of ID_ACCEPT, so the input is checked before the
    // base class may close the window.
    new FXButton(buttons, "&OK", nullptr, this, ID_OK, BUTTON_STYLE | BUTTON_DEFAULT);
    new FXButton(buttons, "&Cancel", nullptr, this, ID_CANCEL, BUTTON_STYLE);
    new FXButton(buttons, "&Help", nullptr, this, ID_HELP, BUTTON_STYLE);
}

// Fills the text fields only; the members name and number change when OK is pressed.
void TagsDialog::setValues(const std::string& newName, int newNumber) {
    nameField->setText(newName.c_str());
    numberField->setText(FXStringVal(newNumber));
}

long TagsDialog::onCmdAccept(FXObject* sender, FXSelector, void* data) {
    // Reset first, so an OK that fails after an earlier good one does not leave the flag set.
    accepted = false;
    if (!numberFieldsAcceptable({{numberField, "Tag number", NumberRule::whole()}})) return 1;
    // Name and number are stored before the sign test, so they can hold a refused entry. The
    // caller must look at accepted before using them.
    name = nameField->getText().text();
    number = fieldInt(numberField);
    if (number <= 0) {
        showMessage(MessageIcon::Warning, "Warning", "Tag value must be >0 ");
        return 1;
    }
    accepted = true;
    // Passes ID_ACCEPT on, the id the base class handler expects, to end the dialog.
    return FXDialogBox::onCmdAccept(sender, FXSEL(SEL_COMMAND, ID_ACCEPT), data);
}

long TagsDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    // The owner is known only as an FXWindow; if it is not a DocumentWindow, the button does
    // nothing.
    if (auto* window = dynamic_cast<DocumentWindow*>(getOwner())) window->openHelpPage("Crttagdlg.htm");
    return 1;
}

SelectTagDialog::SelectTagDialog(FXWindow* owner, const FXString& title)
    : FXDialogBox(owner, title, DECOR_TITLE | DECOR_BORDER) {
    FXGroupBox* group = new FXGroupBox(this, FXString::null, FRAME_GROOVE | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    combo = new FXComboBox(group, 10, nullptr, 0, COMBOBOX_STATIC | FRAME_SUNKEN | FRAME_THICK | LAYOUT_FILL_X);
    // The open list shows three rows at a time and scrolls for more.
    combo->setNumVisible(3);
    FXHorizontalFrame* buttons = new FXHorizontalFrame(group, LAYOUT_FILL_X | PACK_UNIFORM_WIDTH);
    // There is nothing to check here, so ID_ACCEPT goes straight to the base class.
    new FXButton(buttons, "OK", nullptr, this, ID_ACCEPT, BUTTON_STYLE | BUTTON_DEFAULT);
    new FXButton(buttons, "Cancel", nullptr, this, ID_CANCEL, BUTTON_STYLE);
    new FXButton(buttons, "Help", nullptr, this, ID_HELP, BUTTON_STYLE);
}

long SelectTagDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    if (auto* window = dynamic_cast<DocumentWindow*>(getOwner())) window->openHelpPage("Seltagdlg.htm");
    return 1;
}
