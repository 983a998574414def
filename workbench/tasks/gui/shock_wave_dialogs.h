// "Set Atoms Velocities": groups of atoms that receive an extra velocity at a
// chosen step (shock waves). Modeless, so that atoms can be selected in the
// view between two "Add"; every change is stored in the document at once.
// "Add shock wave" asks for one group's name, start step, velocity and
// direction, for Add and for Edit.
#pragma once
#include <fx.h>

#include "platform/gui/dialog_support.h"
#include "editing/gui/editing_dialogs.h"
#include "tasks/atom_groups.h"

class AddShockWaveDialog : public CheckedDialog {
    FXDECLARE(AddShockWaveDialog)
protected:
    AddShockWaveDialog() = default;

public:
    explicit AddShockWaveDialog(FX::FXWindow* owner);
    void setTexts(const ShockGroupTexts& texts);
    ShockGroupTexts texts() const;
    long onCmdAccept(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* name = nullptr;
    FX::FXTextField* step = nullptr;
    FX::FXTextField* velocity = nullptr;
    FX::FXTextField* direction[3] = {};

protected:
    std::vector<NumberField> numberFields() const override;
};

class ShockWavesDialog : public EditingDialog {
    FXDECLARE(ShockWavesDialog)
protected:
    ShockWavesDialog() = default;

public:
    enum {
        ID_CLOSE_DIALOG = FX::FXTopWindow::ID_CLOSE,
        ID_TABLE = FX::FXDialogBox::ID_LAST,
        ID_ADD,
        ID_DELETE,
        ID_EDIT,
        ID_KEEP_VELOCITY,
        ID_HELP,
        ID_LAST
    };
    explicit ShockWavesDialog(DocumentWindow* document);
    // The table of the document's groups, the check and the velocity unit.
    void load();
    // Clears the selection and the dialog flags, then hides.
    void hide() override;

    long onCmdRowSelected(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAdd(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDelete(FX::FXObject*, FX::FXSelector, void*);
    long onCmdEdit(FX::FXObject*, FX::FXSelector, void*);
    long onCmdKeepVelocity(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTable* table = nullptr;
    FX::FXLabel* factor = nullptr;
    FX::FXCheckButton* keepVelocity = nullptr;

private:
    void takePendingSnapshot();
    // The first selected row, -1 when none is.
    int firstSelectedRow() const;
    void setRow(int row, const ShockGroupTexts& texts);
    void numberRows();
    bool snapshotPending_ = true;
};
