/*
 * Puts the dialog between two widgets of the toolkit's file selector and the selector itself. The
 * constructor finds the name field and the pattern list, saves where they report and points them
 * at the dialog; the two handlers do their extra work and forward the message under its saved id.
 */
#include "platform/gui/file_chooser_dialog.h"

using namespace FX;

// clang-format off
FXDEFMAP(FileChooserDialog) FileChooserDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, FileChooserDialog::ID_TYPED_NAME, FileChooserDialog::onCmdTypedName),
    FXMAPFUNC(SEL_COMMAND, FileChooserDialog::ID_PATTERN, FileChooserDialog::onCmdPattern),
};
// clang-format on

FXIMPLEMENT(FileChooserDialog, FXFileDialog, FileChooserDialogMap, ARRAYNUMBER(FileChooserDialogMap))

namespace {

// The name field of the toolkit's file selector: the text field that
// reports to the selector (the pattern list holds a field of its own).
FXTextField* findNameField(FXWindow* window) {
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        if (child->isMemberOf(FXMETACLASS(FXTextField)) && child->getTarget() != nullptr &&
            child->getTarget()->isMemberOf(FXMETACLASS(FXFileSelector)))
            return static_cast<FXTextField*>(child);
        if (FXTextField* inner = findNameField(child)) return inner;
    }
    return nullptr;
}

// Searches depth first and returns the first combo box in tree order; the constructor checks that
// it reports to the selector before redirecting it.
FXComboBox* findPatternBox(FXWindow* window) {
    for (FXWindow* child = window->getFirst(); child != nullptr; child = child->getNext()) {
        if (child->isMemberOf(FXMETACLASS(FXComboBox))) return static_cast<FXComboBox*>(child);
        if (FXComboBox* inner = findPatternBox(child)) return inner;
    }
    return nullptr;
}

FXTextField* textFieldOf(FXComboBox* box) {
    for (FXWindow* child = box->getFirst(); child != nullptr; child = child->getNext())
        if (child->isMemberOf(FXMETACLASS(FXTextField))) return static_cast<FXTextField*>(child);
    return nullptr;
}

}  // namespace

FileChooserDialog::FileChooserDialog(FXWindow* owner, const FXString& title, FXint width, FXint height)
    : FXFileDialog(owner, title, 0, 0, 0, width, height) {
    patternBox_ = findPatternBox(this);
    if (patternBox_ != nullptr && patternBox_->getTarget() == filebox) {
        patternId_ = patternBox_->getSelector();
        patternBox_->setTarget(this);
        patternBox_->setSelector(ID_PATTERN);
    }
    // The search recognises the field by its target, so it has to run before that target is
    // replaced below. Target and selector are saved first, since onCmdTypedName forwards with
    // them.
    nameField_ = findNameField(this);
    if (nameField_ == nullptr) return;
    selector_ = nameField_->getTarget();
    acceptId_ = nameField_->getSelector();
    nameField_->setTarget(this);
    nameField_->setSelector(ID_TYPED_NAME);
}

long FileChooserDialog::onCmdTypedName(FXObject* sender, FXSelector, void* data) {
    const FXString typed = nameField_->getText().trim();
    if (!typed.empty()) {
        // With /data shown, "runs" becomes /data/runs, while an absolute path stays as typed.
        const FXString path = FXPath::absolute(getDirectory(), FXPath::expand(typed));
        if (FXStat::isDirectory(path)) {
            setDirectory(path);
            // The folder has been entered, so its name is cleared and the message ends here,
            // without reaching the selector's accept.
            nameField_->setText(FXString::null);
            return 1;
        }
    }
    // Anything else, an empty field included, goes on to the selector as if the field had reported
    // to it directly.
    return selector_ != nullptr ? selector_->handle(sender, FXSEL(SEL_COMMAND, acceptId_), data) : 1;
}

void FileChooserDialog::showPatternStart() {
    FXTextField* field = patternBox_ != nullptr ? textFieldOf(patternBox_) : nullptr;
    if (field == nullptr) return;
    // Moving the cursor alone need not scroll the text, so position 0 is also made visible.
    field->setCursorPos(0);
    field->makePositionVisible(0);
}

long FileChooserDialog::onCmdPattern(FXObject* sender, FXSelector, void* data) {
    // The selector acts on the new pattern first; the field is scrolled back afterwards, whatever
    // that left in view.
    const long handled = filebox->handle(sender, FXSEL(SEL_COMMAND, patternId_), data);
    showPatternStart();
    return handled;
}
