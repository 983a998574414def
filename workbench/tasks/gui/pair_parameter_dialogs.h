// The parameter dialog of one pair of atom types, opened by "Set
// Properties" of the Set potential dialog for the kind shown: one box per
// parameter of the pair's working record, and where the kind's row names a
// database a "Database" button that fills the boxes from the program's potential
// databases by the pair's element names. Plus the embedded-atom file dialog.
#pragma once
#include <fx.h>

#include <optional>
#include <vector>

#include "platform/gui/dialog_support.h"
#include "tasks/pair_potentials.h"

class PairParameterDialog : public CheckedDialog {
    FXDECLARE(PairParameterDialog)
protected:
    PairParameterDialog() = default;

public:
    // The dialog `kind`'s row describes (a kind whose dialog is
    // ParameterDialog::PairParameters). `pairBox` is the owner's pair box,
    // whose entry names the pair.
    PairParameterDialog(FX::FXWindow* owner, FX::FXComboBox* pairBox, const PairKindRow& kind);

    enum { ID_DATABASE = FXDialogBox::ID_LAST, ID_LAST };

    // Shows the record's parameters, each with the digits of its box.
    void fill(const PairPotential& record);
    // Stores every box back into the record (an empty box gives 0).
    void read(PairPotential& record) const;
    long onCmdDatabase(FX::FXObject*, FX::FXSelector, void*);
    // OK takes a cut-off only when the document's periodic box is wider than
    // twice it; otherwise an error box gives the numbers and the dialog
    // stays with the cut-off's field.
    long onCmdAccept(FX::FXObject*, FX::FXSelector, void*);

    std::vector<FX::FXTextField*> fields;  // in the boxes' creation order

protected:
    std::vector<ParameterBox> boxes_;
    FX::FXComboBox* pairBox_ = nullptr;
    std::optional<PotentialDatabase> database_;  // none: no "Database" button

protected:
    std::vector<NumberField> numberFields() const override;
};

// "Set EAM potential file": the pair's potential file, chosen with
// "Browse...".
class SetEAMBrowseDialog : public FX::FXDialogBox {
    FXDECLARE(SetEAMBrowseDialog)
protected:
    SetEAMBrowseDialog() = default;

public:
    enum { ID_BROWSE = FXDialogBox::ID_LAST, ID_LAST };
    explicit SetEAMBrowseDialog(FX::FXWindow* owner);
    long onCmdBrowse(FX::FXObject*, FX::FXSelector, void*);
    // OK takes only a table the engine can read; otherwise an error box
    // says why and the dialog stays.
    long onCmdAccept(FX::FXObject*, FX::FXSelector, void*);
    FX::FXTextField* path = nullptr;
};
