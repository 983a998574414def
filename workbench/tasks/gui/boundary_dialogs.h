// "Set boundary condition": the periodic axes of the box and their box
// sizes; and "Moving wall", opened from it for an axis that is not
// periodic, which edits the two walls closing that axis. The wall dialog
// writes the document's wall record itself when it is accepted; the
// boundary dialog's fields reach the document through its opener on OK.
#pragma once
#include <fx.h>

#include "document/document_data.h"
#include "editing/gui/editing_dialogs.h"

class SetBondCondDialog : public EditingDialog {
    FXDECLARE(SetBondCondDialog)
protected:
    SetBondCondDialog() = default;

public:
    enum {
        ID_WALL_A = FX::FXDialogBox::ID_LAST,
        ID_PERIODIC_A,
        ID_PERIODIC_B,
        ID_PERIODIC_C,
        ID_WALL_B,
        ID_WALL_C,
        ID_LAST
    };
    explicit SetBondCondDialog(DocumentWindow* document);
    // Box sizes, periodic checks and the enabling of each axis.
    void load(const DocumentData& doc);
    // Box sizes (also of the axes that are not periodic) and the checks.
    void store(DocumentData& doc) const;

    long onCmdPeriodic(FX::FXObject*, FX::FXSelector, void*);
    long onCmdWall(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* boxSize[3] = {};

protected:
    std::vector<NumberField> numberFields() const override;

public:
    FX::FXCheckButton* periodic[3] = {};
    FX::FXButton* wall[3] = {};

private:
    // A periodic axis has a box size; an open one has walls.
    void applyEnabling(int axis);
};

class MovingWallDialog : public CheckedDialog {
    FXDECLARE(MovingWallDialog)
protected:
    MovingWallDialog() = default;

public:
    enum { ID_FREE_SURFACE_LOW = FX::FXDialogBox::ID_LAST, ID_FREE_SURFACE_HIGH, ID_LAST };
    // The dialog of axis 0 (a), 1 (b) or 2 (c).
    MovingWallDialog(FX::FXWindow* owner, int axis);
    // Shows the wall record and the restart flag.
    void load(const WallRecord& wall, bool restartOnly);
    // The six numbers and the three checks.
    void store(WallRecord& wall, uint8_t& restartOnly) const;
    int axis() const { return axis_; }

    long onCmdFreeSurface(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* offsetLow = nullptr;
    FX::FXTextField* offsetHigh = nullptr;
    FX::FXTextField* velocityLow = nullptr;
    FX::FXTextField* velocityHigh = nullptr;
    FX::FXTextField* relaxLow = nullptr;
    FX::FXTextField* relaxHigh = nullptr;
    FX::FXCheckButton* freeLow = nullptr;
    FX::FXCheckButton* freeHigh = nullptr;
    FX::FXCheckButton* restartOnly = nullptr;

protected:
    std::vector<NumberField> numberFields() const override;

private:
    int axis_ = 0;
};
