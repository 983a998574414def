// "Conductivity calculation ": the settings of the thermal-conductivity
// measurement by velocity exchange. Modeless; its "Close" stores the
// settings in the document, its close box drops them.
#pragma once
#include <fx.h>

#include "editing/gui/editing_dialogs.h"

class DialogConductivity : public EditingDialog {
    FXDECLARE(DialogConductivity)
protected:
    DialogConductivity() = default;

public:
    enum { ID_CALC = FXDialogBox::ID_LAST, ID_TAB, ID_STORE_CLOSE, ID_HELP, ID_LAST };
    // Builds the dialog and fills it from the document's settings.
    explicit DialogConductivity(DocumentWindow* owner);
    long onCmdCalc(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTab(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    // Divisions, first step, frequency, averaging steps, number of steps.
    FX::FXTextField* fields[5] = {};
    FX::FXCheckButton* runNve = nullptr;
    FX::FXCheckButton* calcConductivity = nullptr;

private:
    void enableFields(bool enabled);
    int currentTab_ = 0;

protected:
    std::vector<NumberField> numberFields() const override;
};
