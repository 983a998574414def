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
        ID_CLEAR = 95,
        ID_CLOSE_MEASURE = 96,
        ID_DISTANCE_UNITS = 97,  // 97 .. 99
        ID_ANGLE_UNITS = 100,    // 100 .. 102
        ID_TAB = 103,
        ID_TORSION = 104,
        ID_SURFACE_UNITS = 105,  // 105 .. 107
        ID_COPY = 108,
        ID_HELP = 109,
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
