// "Set parameters for run": every run-control setting of an MD job. The Run
// command loads it from the document, runs it modally and stores it back on
// OK; its checks enable and disable the fields that depend on them.
#pragma once
#include <fx.h>

#include "editing/gui/editing_dialogs.h"

struct DocumentData;

class RunDialog : public EditingDialog {
    FXDECLARE(RunDialog)
protected:
    RunDialog() = default;

public:
    enum {
        ID_USE_LIST = FXDialogBox::ID_LAST,
        ID_CONST_TEMPERATURE,
        ID_STRESS,
        ID_CONST_PRESSURE,
        ID_ISOTROPY,
        ID_PX,
        ID_RESTART,
        ID_HUGONIOSTAT,
        ID_REDUCED,
        ID_FEMTOSECONDS,
        ID_OK,
        ID_HELP,
        ID_LAST
    };

    explicit RunDialog(DocumentWindow* owner);

    // Fills every widget from the document's run settings, without
    // notifying, and sets the enabled states from the stored flags.
    void load(const DocumentData& doc);
    // Writes every widget back into the run settings.
    void store(DocumentData& doc) const;

    long onCmdUseList(FX::FXObject*, FX::FXSelector, void*);
    long onCmdConstTemperature(FX::FXObject*, FX::FXSelector, void*);
    long onCmdStress(FX::FXObject*, FX::FXSelector, void*);
    long onCmdConstPressure(FX::FXObject*, FX::FXSelector, void*);
    long onCmdIsotropy(FX::FXObject*, FX::FXSelector, void*);
    long onCmdPx(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRestart(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHugoniostat(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTimeUnit(FX::FXObject*, FX::FXSelector, void*);
    long onCmdOk(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);

    // General options
    FX::FXLabel* timeStepLabel = nullptr;
    FX::FXTextField* timeStep = nullptr;
    FX::FXTextField* stepCount = nullptr;
    FX::FXTextField* initialTemperature = nullptr;
    // Constant temperature options
    FX::FXTextField* temperature = nullptr;
    FX::FXTextField* temperatureRelaxation = nullptr;
    FX::FXCheckButton* constTemperature = nullptr;
    // Neighbors list options
    FX::FXTextField* maxNeighbours = nullptr;
    FX::FXTextField* cutoffFactor = nullptr;
    FX::FXTextField* hmin = nullptr;
    FX::FXTextField* hmax = nullptr;
    FX::FXCheckButton* useNeighbourList = nullptr;
    FX::FXLabel* neighbourListNote = nullptr;  // why the list is off, shown while it is
    // Output options and time units
    FX::FXTextField* savePeriod = nullptr;
    FX::FXTextField* printPeriod = nullptr;
    FX::FXRadioButton* reduced = nullptr;
    FX::FXRadioButton* femtoseconds = nullptr;
    // Const pressure options
    FX::FXTextField* px = nullptr;
    FX::FXTextField* py = nullptr;
    FX::FXTextField* pz = nullptr;
    FX::FXCheckButton* isotropy = nullptr;
    FX::FXCheckButton* constPressure = nullptr;
    FX::FXTextField* pressureRelaxation = nullptr;
    FX::FXCheckButton* hugoniostat = nullptr;
    FX::FXTextField* bulkModulus = nullptr;
    // Stress, restart and the reduced units (shown only)
    FX::FXCheckButton* stress = nullptr;
    FX::FXCheckButton* thermalStress = nullptr;
    FX::FXCheckButton* restart = nullptr;
    FX::FXTextField* ux = nullptr;
    FX::FXTextField* rx = nullptr;
    FX::FXTextField* amx = nullptr;
    FX::FXLabel* timeFactorLabel = nullptr;

private:
    void applyEnables();
    void markModified();
    double reducedTimeStep() const;
    bool femtosecondsShown_ = false;  // the unit the time-step field is in
    bool listKeptOff_ = false;        // a Coulomb sum of the document keeps the list off
};
