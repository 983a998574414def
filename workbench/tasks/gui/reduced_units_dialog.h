// "Set reduced units": the energy, length and mass units of the document and
// the time and velocity units that follow from them. "&Apply" stores the
// units (with an undo snapshot) and shows the new factors.
#pragma once
#include <fx.h>

#include "editing/gui/editing_dialogs.h"

class ReducedUnitsDialog : public EditingDialog {
    FXDECLARE(ReducedUnitsDialog)
protected:
    ReducedUnitsDialog() = default;

public:
    enum { ID_APPLY = FXDialogBox::ID_LAST, ID_LAST };
    explicit ReducedUnitsDialog(DocumentWindow* owner);
    // Fills the unit fields and the factors from the document.
    void load();
    long onCmdApply(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* ux = nullptr;
    FX::FXTextField* rx = nullptr;
    FX::FXTextField* amx = nullptr;
    FX::FXTextField* timeFactor = nullptr;
    FX::FXTextField* velocityFactor = nullptr;

private:
    void showFactors();

protected:
    std::vector<NumberField> numberFields() const override;
};
