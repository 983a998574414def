// The script review dialog: the generated command script in an editable
// text area, run with "&Run" or dropped with "&Cancel". Loading the script
// and writing it back are the job writers' business.
#pragma once
#include <fx.h>

class LatFileDialog : public FX::FXDialogBox {
    FXDECLARE(LatFileDialog)
protected:
    LatFileDialog() = default;

public:
    explicit LatFileDialog(FX::FXWindow* owner);
    FX::FXText* text = nullptr;
};
