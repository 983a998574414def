// "Set volumes": named groups of atoms whose radial distribution, mean-square
// displacement and stress the engine measures. Modeless, so that atoms can
// be selected in the view between two "Add volume"; it edits a working copy
// of the document's volumes, which OK stores.
#pragma once
#include <fx.h>

#include "editing/gui/editing_dialogs.h"
#include "tasks/atom_groups.h"

class SetVolumeDialog : public EditingDialog {
    FXDECLARE(SetVolumeDialog)
protected:
    SetVolumeDialog() = default;

public:
    enum {
        ID_ADD_VOLUME = FX::FXDialogBox::ID_LAST,
        ID_DEL_VOLUME,
        ID_CALC_MSD,
        ID_CALC_RDF,
        ID_TABLE,
        ID_CALC_STRESS,
        ID_OK,
        ID_MSD_FIRST,
        ID_MSD_LAST,
        ID_MSD_PRINT,
        ID_RDF_FIRST,
        ID_RDF_LAST,
        ID_RDF_BIN_WIDTH,
        ID_RDF_MAX_RADIUS,
        ID_HELP,
        ID_LAST
    };
    explicit SetVolumeDialog(DocumentWindow* document);
    // The document's volumes become the working copy and the table's rows;
    // no row is selected.
    void load();
    // Clears the dialog flags and the document's selection, then hides.
    void hide() override;

    long onCmdAddVolume(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAddVolume(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDelVolume(FX::FXObject*, FX::FXSelector, void*);
    long onUpdDelVolume(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCalcMsd(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCalcMsd(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCalcRdf(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCalcRdf(FX::FXObject*, FX::FXSelector, void*);
    long onClickedTable(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCalcStress(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCalcStress(FX::FXObject*, FX::FXSelector, void*);
    long onCmdOk(FX::FXObject*, FX::FXSelector, void*);
    long onCmdField(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    // The working record of row `row`.
    const AnalysisVolume& working(int row) const { return working_[size_t(row)]; }
    // The current row when it is selected, else -1.
    int selectedRow() const;

    FX::FXTable* table = nullptr;
    FX::FXCheckButton* calcStress = nullptr;
    FX::FXCheckButton* calcRdf = nullptr;
    FX::FXCheckButton* calcMsd = nullptr;
    FX::FXTextField* rdfFields[4] = {};  // first step, last step, dr, r
    FX::FXTextField* msdFields[3] = {};  // first step, last step, print step
    FX::FXButton* addVolume = nullptr;
    FX::FXButton* delVolume = nullptr;

private:
    void showRecord(int row);
    VolumeTable working_;
    bool snapshotPending_ = true;

protected:
    std::vector<NumberField> numberFields() const override;
};
