// The modeless measurement dialog: its tab chooses the pick mode of the
// document (distance, angle or torsion, surface distance) and its lists show
// what the picks measured.
#pragma once
#include <fx.h>

#include "editing/measurement.h"

class DocumentWindow;

class MeasureDialog : public FX::FXDialogBox {
    FXDECLARE(MeasureDialog)
protected:
    MeasureDialog() = default;

public:
    enum {
        ID_CLEAR = FX::FXDialogBox::ID_LAST,
        ID_CLOSE_MEASURE,
        ID_DISTANCE_UNITS,
        ID_DISTANCE_UNITS_LAST = ID_DISTANCE_UNITS + 2,
        ID_ANGLE_UNITS,
        ID_ANGLE_UNITS_LAST = ID_ANGLE_UNITS + 2,
        ID_TAB,
        ID_TORSION,
        ID_SURFACE_UNITS,
        ID_SURFACE_UNITS_LAST = ID_SURFACE_UNITS + 2,
        ID_COPY,
        ID_HELP,
        ID_LAST
    };
    // The modes and units live in `state`, which the editing commands keep.
    MeasureDialog(DocumentWindow* owner, MeasureState& state);
    void hide() override;

    long onCmdClear(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCloseMeasure(FX::FXObject*, FX::FXSelector, void*);
    long onCmdUnits(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTab(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTorsion(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCopy(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCopy(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    // The lines of tab t and their display in its list.
    MeasureLines lines[3];
    void showLines(int tab);

    FX::FXList* lists[3] = {};
    FX::FXCheckButton* torsionCheck = nullptr;
    FX::FXRadioButton* units[3][3] = {};
    FX::FXTabItem* surfaceTab = nullptr;
    int currentTab = 0;

private:
    void checkUnits();
    DocumentWindow* owner_ = nullptr;
    MeasureState* state_ = nullptr;
};
