// The type table's masses and charges: a table of the types and a small
// dialog that edits the mass and the charge of one of them.
#pragma once
#include <fx.h>

#include "platform/gui/dialog_support.h"
#include "editing/gui/editing_dialogs.h"

class EditPropDialog : public CheckedDialog {
    FXDECLARE(EditPropDialog)
protected:
    EditPropDialog() = default;

public:
    explicit EditPropDialog(FX::FXWindow* owner);
    FX::FXTextField* massField = nullptr;
    FX::FXTextField* chargeField = nullptr;

protected:
    std::vector<NumberField> numberFields() const override;
};

class EditAtomPropDialog : public EditingDialog {
    FXDECLARE(EditAtomPropDialog)
protected:
    EditAtomPropDialog() = default;

public:
    enum { ID_EDIT = FX::FXDialogBox::ID_LAST, ID_TABLE, ID_LAST };
    // Fills the table with the owner's types.
    explicit EditAtomPropDialog(DocumentWindow* owner);
    long onCmdTableClicked(FX::FXObject*, FX::FXSelector, void*);
    long onCmdEdit(FX::FXObject*, FX::FXSelector, void*);
    FX::FXTable* table = nullptr;
};
