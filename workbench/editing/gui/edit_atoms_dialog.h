// The modeless atom table editor: one row per atom (element and
// coordinates); the current row's atom can be moved, retyped or deleted,
// and atoms can be appended. Picks in the view choose the row.
#pragma once
#include <fx.h>

#include "editing/gui/editing_dialogs.h"
#include "platform/gui/choice_box.h"

class EditAtomsDialog : public EditingDialog {
    FXDECLARE(EditAtomsDialog)
protected:
    EditAtomsDialog() = default;

public:
    enum {
        ID_ADD_ATOM = FX::FXDialogBox::ID_LAST,
        ID_DELETE_ATOM,
        ID_TABLE,
        ID_SYSTEM,
        ID_SYSTEM_LAST = ID_SYSTEM + 2,
        ID_CHANGE_ATOM,
        ID_CLOSE_EDITOR,
        ID_APPLY,
        ID_HELP,
        ID_LAST
    };
    explicit EditAtomsDialog(DocumentWindow* owner);
    void hide() override;

    // Writes every row from the document in the current coordinate system
    // with the given printf-like style: "%.4f" (fixed) or "%g" (general).
    void fillRows(bool fixed);
    // Puts the row's cells into the edit fields and the element list.
    void showRow(int row);

    long onCmdAddAtom(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDeleteAtom(FX::FXObject*, FX::FXSelector, void*);
    long onUpdDeleteAtom(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRowSelected(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSystem(FX::FXObject*, FX::FXSelector, void*);
    long onCmdChangeAtom(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCloseEditor(FX::FXObject*, FX::FXSelector, void*);
    long onCmdApply(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    double position[3] = {0, 0, 0};
    FX::FXTable* table = nullptr;
    ChoiceBox* elements = nullptr;
    FX::FXTextField* fields[3] = {};
    FX::FXRadioButton* systems[3] = {};
    bool snapshotPending = true;

private:
    void takeSnapshot();
    void setRowHeaders();
    void selectRow(int row);

protected:
    std::vector<NumberField> numberFields() const override;
};
