// "Build interface": two open documents stacked into a new one, crystal 2
// at the bottom and crystal 1 above a vacuum gap, on a common in-plane cell;
// afterwards close pairs of the two crystals are thinned out and one crystal
// is shifted against the other. Modeless; several may be open.
#pragma once
#include <fx.h>

#include <array>

#include "document/session_settings.h"

class DocumentWindow;
struct DocumentData;

class BiStructureDialog : public FX::FXDialogBox {
    FXDECLARE(BiStructureDialog)
protected:
    BiStructureDialog() = default;

public:
    enum {
        ID_BUILD = FX::FXDialogBox::ID_LAST,
        ID_CRYSTAL_1,
        ID_CRYSTAL_2,
        ID_HELP,
        ID_TAB,
        ID_CELL_CRYSTAL_1,
        ID_CELL_CRYSTAL_2,
        ID_CELL_AVERAGE,
        ID_TRANSLATE,
        ID_REMOVE,
        ID_REMOVE_RANDOM,
        ID_REMOVE_CRYSTAL_1,
        ID_REMOVE_CRYSTAL_2,
        ID_MOVE_CRYSTAL_1,
        ID_MOVE_CRYSTAL_2,
        ID_LAST
    };
    explicit BiStructureDialog(DocumentWindow* owner);
    // Both lists with the open documents, the remembered choices.
    void fill();
    // Keeps the options' choices for the program's run, clears the
    // selection of the document and hides.
    void hide() override;
    // The interface cell and mismatch of the chosen crystals.
    void updateMismatch();

    long onCmdBuild(FX::FXObject*, FX::FXSelector, void*);
    long onUpdBuild(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCrystal(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCellChoice(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRemovalMethod(FX::FXObject*, FX::FXSelector, void*);
    long onCmdMoveCrystal(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTranslate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRemove(FX::FXObject*, FX::FXSelector, void*);
    long onUpdInterface(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTab(FX::FXObject*, FX::FXSelector, void*);

    DocumentWindow* document = nullptr;  // the command's document, after Build the interface
    // The options' choices the session keeps, or the dialog's own without a
    // session.
    InterfaceChoices* sessionChoices = nullptr;
    InterfaceChoices ownChoices;
    bool builtOnce = false;
    int currentTab = 0;

    FX::FXTabBook* tabs = nullptr;
    FX::FXTabItem* optionsTab = nullptr;
    std::array<FX::FXComboBox*, 2> crystals{};
    std::array<FX::FXRadioButton*, 3> cellChoice{};  // Crystal_1, Crystal_2, Average
    std::array<FX::FXTextField*, 4> cellFields{};    // A, B, Gamma, Mismatch %
    FX::FXTextField* vacuumGap = nullptr;
    FX::FXCheckButton* keepDensity = nullptr;
    FX::FXTextField* separation = nullptr;
    std::array<FX::FXRadioButton*, 3> removalMethod{};  // Random, Crystal_1, Crystal_2
    std::array<FX::FXTextField*, 3> translation{};      // A, B, C in Å
    std::array<FX::FXRadioButton*, 2> moveCrystal{};

private:
    // The document chosen in list k, null when it has been closed since.
    DocumentWindow* chosen(int k) const;
    // Drops the documents that have been closed from both lists.
    void forgetClosedDocuments();
    int unitCellChoice() const;
    FX::FXMDIClient* documents = nullptr;  // where the document windows are
};
