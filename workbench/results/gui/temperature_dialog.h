// The modeless temperature dialog: the kinetic temperature of all atoms, of
// one type or of the selected atoms, from the velocity file beside the
// structure last opened ("Calculate") or from chosen velocity files ("From
// files": one value, or a graph against the file number).
#pragma once
#include <fx.h>

#include <string>
#include <vector>

class ResultTarget;

class TemperatureDialog : public FX::FXDialogBox {
    FXDECLARE(TemperatureDialog)
protected:
    TemperatureDialog() {}

public:
    enum { ID_FROM_FILES = FX::FXDialogBox::ID_LAST, ID_CALCULATE, ID_LAST };
    explicit TemperatureDialog(ResultTarget* owner);
    // Closing hides the dialog and lets the document open a new one.
    void hide() override;

    long onCmdCalculate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdFromFiles(FX::FXObject*, FX::FXSelector, void*);

    // The atom choice of the combo box: 0 all, a type, or -1 the selection.
    int atomChoice() const;

    ResultTarget* owner = nullptr;
    FX::FXComboBox* typeCombo = nullptr;
    FX::FXTextField* temperatureField = nullptr;
    std::vector<std::string> chosenFiles;
};
