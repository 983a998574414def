// "Set potential for wall": the Morse potential that every wall of an open
// box axis shares. The command fills it and stores it back on OK.
#pragma once
#include <fx.h>

#include "platform/gui/dialog_support.h"

class DocumentWindow;

class WallPotentialDialog : public CheckedDialog {
    FXDECLARE(WallPotentialDialog)
protected:
    WallPotentialDialog() = default;

public:
    enum { ID_HELP = FXDialogBox::ID_LAST, ID_LAST };
    explicit WallPotentialDialog(DocumentWindow* document);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* u = nullptr;
    FX::FXTextField* alfa = nullptr;
    FX::FXTextField* r0 = nullptr;
    FX::FXTextField* cutoff = nullptr;

private:
    DocumentWindow* document_ = nullptr;

protected:
    std::vector<NumberField> numberFields() const override;
};
