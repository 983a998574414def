// "Hard spheres properties": the sphere diameter, the energy threshold and
// the switch to the hard-sphere integrator. The command stores them on OK.
#pragma once
#include <fx.h>

#include "editing/gui/editing_dialogs.h"

class HardSphereDialog : public EditingDialog {
    FXDECLARE(HardSphereDialog)
protected:
    HardSphereDialog() = default;

public:
    explicit HardSphereDialog(DocumentWindow* owner);
    FX::FXTextField* diameter = nullptr;
    FX::FXTextField* emin = nullptr;
    FX::FXCheckButton* useIntegrator = nullptr;

protected:
    std::vector<NumberField> numberFields() const override;
};
