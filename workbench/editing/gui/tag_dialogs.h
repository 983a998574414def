// The tag dialogs: naming a new tag, and choosing one of the table's tags.
#pragma once
#include <fx.h>

#include <string>

class TagsDialog : public FX::FXDialogBox {
    FXDECLARE(TagsDialog)
protected:
    TagsDialog() = default;

public:
    enum { ID_OK = FX::FXDialogBox::ID_LAST, ID_HELP, ID_LAST };

    explicit TagsDialog(FX::FXWindow* owner);

    void setValues(const std::string& name, int number);
    std::string name;
    int number = 0;
    bool accepted = false;  // the last OK passed the check

    long onCmdAccept(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* nameField = nullptr;
    FX::FXTextField* numberField = nullptr;
};

class SelectTagDialog : public FX::FXDialogBox {
    FXDECLARE(SelectTagDialog)
protected:
    SelectTagDialog() = default;

public:
    enum { ID_HELP = FX::FXDialogBox::ID_LAST, ID_LAST };

    SelectTagDialog(FX::FXWindow* owner, const FX::FXString& title);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    FX::FXComboBox* combo = nullptr;
};
