// "Set potential": the potential kind of every pair of atom types and, per
// kind, its parameter dialog. Kinds and parameters change a working copy of
// the pair records, which reaches the document only on OK.
#pragma once
#include <fx.h>

#include <memory>
#include <string>

#include "editing/gui/editing_dialogs.h"
#include "platform/gui/choice_box.h"
#include "tasks/pair_potentials.h"

class SetPotentialDialog : public EditingDialog {
    FXDECLARE(SetPotentialDialog)
protected:
    SetPotentialDialog() = default;

public:
    enum {
        ID_POTENTIAL = FXDialogBox::ID_LAST,
        ID_PAIRS,
        ID_FOR_ALL,
        ID_SET_PROPERTIES,
        ID_HELP,
        ID_LAST
    };
    // Builds the dialog with the document's pairs and their records.
    explicit SetPotentialDialog(DocumentWindow* document);

    // Copies the listed pairs' working records into the document.
    void commit() const;

    long onCmdPotential(FX::FXObject*, FX::FXSelector, void*);
    long onCmdPairs(FX::FXObject*, FX::FXSelector, void*);
    long onCmdForAllTypes(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSetProperties(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSetProperties(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    // The kind shown, "" when the kind box shows none.
    std::string currentKind() const;
    // The working record of the pair selected in the pair box.
    PairPotential* selectedRecord();

    ChoiceBox* pairBox = nullptr;
    ChoiceBox* kindBox = nullptr;
    FX::FXCheckButton* forAllTypes = nullptr;
    FX::FXButton* setProperties = nullptr;

private:
    void showKind(const std::string& kind);
    std::unique_ptr<PairTableEditor> editor_;
};
