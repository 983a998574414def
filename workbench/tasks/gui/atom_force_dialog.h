// "Apply Force": an oscillating force on one atom along the line to a second
// atom. Modeless; while it is open, atoms picked in the view fill the two
// atom numbers, the first pick the atom the force acts on, the next one the
// atom that gives the direction.
#pragma once
#include <fx.h>

#include "editing/gui/editing_dialogs.h"

class AtomFreqDialog : public EditingDialog {
    FXDECLARE(AtomFreqDialog)
protected:
    AtomFreqDialog() = default;

public:
    enum { ID_HELP = FX::FXDialogBox::ID_LAST, ID_OK, ID_DELETE, ID_CANCEL_FORCE, ID_LAST };
    explicit AtomFreqDialog(DocumentWindow* document);
    // The stored force, or the defaults when none is stored.
    void load();
    // Clears the dialog flags, then hides.
    void hide() override;
    // A pick of atom `atom` (0-based) in the view.
    void onAtomPicked(int atom);

    long onCmdOk(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCancel(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDelete(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* atom1 = nullptr;
    FX::FXTextField* atom2 = nullptr;
    FX::FXTextField* force = nullptr;
    FX::FXTextField* frequency = nullptr;
    FX::FXLabel* prompt = nullptr;

private:
    // Clears the selection, shows it and closes the dialog.
    void finish();

protected:
    std::vector<NumberField> numberFields() const override;
};
