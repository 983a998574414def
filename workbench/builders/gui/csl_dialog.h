// "Enumerate CSL": symmetric tilt and twist boundaries of a cubic or
// hexagonal crystal with their sigma values, the build of the chosen one as
// a bicrystal, and afterwards the shift of one grain, the interface atoms
// and the removal of atoms that came too close. Modeless.
#pragma once
#include <fx.h>

#include <array>

#include "builders/csl.h"
#include "builders/grain_boundary.h"

class DocumentWindow;

class EnumerateCSLDialog : public FX::FXDialogBox {
    FXDECLARE(EnumerateCSLDialog)
protected:
    EnumerateCSLDialog() = default;

public:
    enum {
        ID_BUILD = FX::FXDialogBox::ID_LAST,
        ID_ENUMERATE_TWIST,
        ID_TWIST_TABLE,
        ID_TWIST_LIST,
        ID_REMOVE_RANDOM,
        ID_REMOVE_CRYSTAL_1,
        ID_REMOVE_CRYSTAL_2,
        ID_TWIST_PLANE,
        ID_TWO_DIMENSIONAL,
        ID_THREE_DIMENSIONAL,
        ID_TWIST_NORMAL,
        ID_CLOSE_DIALOG,
        ID_TRANSLATE,
        ID_MOVE_CRYSTAL_1,
        ID_MOVE_CRYSTAL_2,
        ID_TAB,
        ID_REMOVE,
        ID_WIDTH,
        ID_LABEL_DISTANCE,
        ID_TILT_TABLE,
        ID_TILT_PLANE,
        ID_TILT_NORMAL,
        ID_ENUMERATE_TILT,
        ID_TILT_LIST,
        ID_UNDO_BUILD,
        ID_SHOW_INTERFACE,
        ID_HELP,
        ID_LAST
    };
    // The widgets with the choices the document remembers.
    explicit EnumerateCSLDialog(DocumentWindow* owner);
    // The twist plane and its normal, the spinners and the separation from
    // the document.
    void fill();
    // Refused while a build stands whose close atoms were not removed;
    // otherwise lowers the document's flags and hides.
    void hide() override;

    long onCmdEnumerateTilt(FX::FXObject*, FX::FXSelector, void*);
    long onClickedTiltList(FX::FXObject*, FX::FXSelector, void*);
    long onCmdEnumerateTwist(FX::FXObject*, FX::FXSelector, void*);
    long onClickedTwistList(FX::FXObject*, FX::FXSelector, void*);
    long onClickedTable(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTwistPlane(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTwistNormal(FX::FXObject*, FX::FXSelector, void*);
    long onVerifyRefuse(FX::FXObject*, FX::FXSelector, void*);
    long onCmdIgnore(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTwoDimensional(FX::FXObject*, FX::FXSelector, void*);
    long onCmdThreeDimensional(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRemovalMethod(FX::FXObject*, FX::FXSelector, void*);
    long onCmdMoveCrystal(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTab(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBuild(FX::FXObject*, FX::FXSelector, void*);
    long onCmdUndoBuild(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTranslate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdShowInterface(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRemove(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    DocumentWindow* document = nullptr;
    CslCell tiltCell, twistCell;
    IndexTriple twistPlane{0, 0, 0};
    bool tiltReady = false, twistReady = false;
    bool buildAllowed = true;
    int currentTab = 0;

    FX::FXTabBook* tabs = nullptr;
    // Tilt
    FX::FXTextField* tiltPlaneField = nullptr;
    FX::FXSpinner* tiltSigma = nullptr;
    FX::FXButton* enumerateTiltButton = nullptr;
    FX::FXTextField* tiltNormalField = nullptr;
    FX::FXList* tiltList = nullptr;
    FX::FXTable* tiltTable = nullptr;
    // Twist
    FX::FXTextField* twistPlaneField = nullptr;
    FX::FXSpinner* twistSigma = nullptr;
    FX::FXButton* enumerateTwistButton = nullptr;
    FX::FXTextField* twistNormalField = nullptr;
    FX::FXTextField* sigmaField = nullptr;
    FX::FXList* twistList = nullptr;
    FX::FXTable* twistTable = nullptr;
    // Options
    FX::FXTextField* separationField = nullptr;
    FX::FXButton* removeButton = nullptr;
    FX::FXRadioButton* twoDimensional = nullptr;
    FX::FXRadioButton* threeDimensional = nullptr;
    std::array<FX::FXRadioButton*, 3> removalMethod{};  // Random, Crystal 1, Crystal 2
    FX::FXLabel* widthLabel = nullptr;
    FX::FXTextField* widthField = nullptr;
    FX::FXTextField* labelDistanceField = nullptr;
    std::array<FX::FXTextField*, 3> translation{};  // A, B, C in Å
    FX::FXLabel* translationCLabel = nullptr;
    std::array<FX::FXRadioButton*, 2> moveCrystal{};
    FX::FXButton* translateButton = nullptr;
    // Buttons
    FX::FXButton* buildButton = nullptr;
    FX::FXButton* undoBuildButton = nullptr;
    FX::FXButton* showInterfaceButton = nullptr;

private:
    void buildTiltPage();
    void buildTwistPage();
    void buildOptionsPage(bool twoD);
    void setPeriodicity(bool twoD);
    void showCell(FX::FXTable* table, const CslCell& cell);
    void setBuiltState(bool builtNow);
    GrainBoundaryOptions options() const;
};
