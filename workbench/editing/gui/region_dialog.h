// The modeless region selection dialog: the atoms inside a box, a sphere or
// a cylinder become the selection at each Apply.
#pragma once
#include <fx.h>

#include "editing/gui/editing_dialogs.h"

class SelectRegionDialog : public EditingDialog {
    FXDECLARE(SelectRegionDialog)
protected:
    SelectRegionDialog() = default;

public:
    enum {
        ID_BOX_SYSTEM = FX::FXDialogBox::ID_LAST,
        ID_BOX_SYSTEM_LAST = ID_BOX_SYSTEM + 2,
        ID_SPHERE_SYSTEM,
        ID_SPHERE_SYSTEM_LAST = ID_SPHERE_SYSTEM + 1,
        ID_CYLINDER_SYSTEM,
        ID_CYLINDER_SYSTEM_LAST = ID_CYLINDER_SYSTEM + 1,
        ID_BOX_APPLY,
        ID_SPHERE_APPLY,
        ID_CYLINDER_APPLY,
        ID_SELECT_INVERT,
        ID_SELECT_ALL,
        ID_SELECT_NONE,
        ID_HELP,
        ID_TAB,
        ID_LAST
    };

    explicit SelectRegionDialog(DocumentWindow* owner);
    void hide() override;

    long onCmdBoxSystem(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSphereSystem(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCylinderSystem(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBoxApply(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSphereApply(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCylinderApply(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSelectCommand(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTab(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* boxFields[6] = {};       // X1 Y1 Z1 X2 Y2 Z2
    FX::FXTextField* sphereFields[4] = {};    // xc yc zc R
    FX::FXTextField* cylinderFields[5] = {};  // R xc H yc zc
    FX::FXComboBox* axisList = nullptr;
    FX::FXRadioButton* boxSystem[3] = {};
    FX::FXRadioButton* sphereSystem[2] = {};
    FX::FXRadioButton* cylinderSystem[2] = {};
    bool firstApply = true;
    int currentTab = 0;

private:
    void beginApply();
    void showSystems();
};
