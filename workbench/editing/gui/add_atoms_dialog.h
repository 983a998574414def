// The modeless "Add Atoms" dialog: each Add appends one atom of the chosen
// element at the typed position.
#pragma once
#include <fx.h>

#include "editing/gui/editing_dialogs.h"
#include "platform/gui/choice_box.h"

class AddAtomsDialog : public EditingDialog {
    FXDECLARE(AddAtomsDialog)
protected:
    AddAtomsDialog() = default;

public:
    enum { ID_ADD = FX::FXDialogBox::ID_LAST, ID_SYSTEM, ID_SYSTEM_LAST = ID_SYSTEM + 2, ID_HELP, ID_LAST };
    explicit AddAtomsDialog(DocumentWindow* owner);
    void hide() override;
    long onCmdAdd(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSystem(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* fields[3] = {};
    ChoiceBox* elements = nullptr;
    FX::FXRadioButton* systems[3] = {};
    double position[3] = {0, 0, 0};  // the coordinates last read
    bool snapshotPending = true;

protected:
    std::vector<NumberField> numberFields() const override;
};
