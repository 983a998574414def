// The toolkit's file dialog as the program shows it: a folder path typed
// into the name field (absolute, relative to the folder shown, or starting
// with "~") and Return enter that folder, in every mode. The toolkit does so
// itself only where one file is chosen; where several are, it ignored the
// typed text.
#pragma once
#include <fx.h>

class FileChooserDialog : public FX::FXFileDialog {
    FXDECLARE(FileChooserDialog)
protected:
    FileChooserDialog() = default;

public:
    enum { ID_TYPED_NAME = FX::FXFileDialog::ID_LAST, ID_PATTERN, ID_LAST };

    FileChooserDialog(FX::FXWindow* owner, const FX::FXString& title, FX::FXint width, FX::FXint height);

    // The field where a name or folder is typed.
    FX::FXTextField* nameField() const { return nameField_; }
    // The list of file patterns.
    FX::FXComboBox* patternBox() const { return patternBox_; }
    // The pattern list's field shows the start of the chosen pattern, its
    // name, also when the whole text is wider than the field.
    void showPatternStart();

    long onCmdTypedName(FX::FXObject*, FX::FXSelector, void*);
    long onCmdPattern(FX::FXObject*, FX::FXSelector, void*);

private:
    FX::FXTextField* nameField_ = nullptr;
    FX::FXObject* selector_ = nullptr;  // the field's own target: the toolkit's file selector
    FX::FXSelector acceptId_ = 0;
    FX::FXComboBox* patternBox_ = nullptr;
    FX::FXSelector patternId_ = 0;  // the pattern list's message to the selector
};
