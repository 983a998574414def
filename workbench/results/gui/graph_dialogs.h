// The three small dialogs of the graph window: the range and step of one
// axis, the colour, width and style of one curve, and the mean and deviation
// of the visible points of each curve. Each is built, run modally and read
// inside one handler of the graph window.
#pragma once
#include <fx.h>

#include <array>

struct SessionSettings;

class AxisDialog : public FX::FXDialogBox {
    FXDECLARE(AxisDialog)
protected:
    AxisDialog() {}

public:
    enum { ID_AUTO = FX::FXDialogBox::ID_LAST, ID_OK, ID_LAST };
    AxisDialog(FX::FXWindow* owner, const char* caption);

    long onCmdAuto(FX::FXObject*, FX::FXSelector, void*);
    long onCmdOk(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* maximumField = nullptr;
    FX::FXTextField* minimumField = nullptr;
    FX::FXTextField* majorStepField = nullptr;
    FX::FXTextField* minorStepField = nullptr;
    FX::FXCheckButton* autoCheck = nullptr;

    double maximum = 0, minimum = 0, majorStep = 0, minorStep = 0;
    bool autoScale = false;
};

class LineDialog : public FX::FXDialogBox {
    FXDECLARE(LineDialog)
protected:
    LineDialog() {}

public:
    explicit LineDialog(FX::FXWindow* owner);
    void hide() override;

    FX::FXColorWell* colorWell = nullptr;
    FX::FXSpinner* widthSpinner = nullptr;
    FX::FXComboBox* styleCombo = nullptr;
};

class MeanDialog : public FX::FXDialogBox {
    FXDECLARE(MeanDialog)
protected:
    MeanDialog() {}

public:
    enum { ID_HELP = FX::FXDialogBox::ID_LAST, ID_LAST };
    MeanDialog(FX::FXWindow* owner, const SessionSettings* session);

    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    std::array<FX::FXTextField*, 4> meanFields{};
    std::array<FX::FXTextField*, 4> devFields{};
    std::array<FX::FXLabel*, 4> rowLabels{};
    std::array<FX::FXColorWell*, 4> colorWells{};
    // What the values average, where that is not simply the points drawn.
    FX::FXLabel* sourceLabel = nullptr;

private:
    const SessionSettings* session_ = nullptr;
};
