// The dialogs of the surface commands: cleaving a crystal into a slab,
// adding atoms above a slab, the slab's in-plane super cell and its surface
// parameters.
#pragma once
#include <fx.h>

#include <array>

#include "builders/surface.h"
#include "platform/gui/choice_box.h"

class DocumentWindow;

// "Cleave": the lattice plane by its Miller indices, two in-plane vectors U
// and V, and the box above the plane whose atoms become the slab. Every
// change redraws the box; "&Ok" cuts, "&Cancel" and the close box undo
// everything the command did.
class CleaveDialog : public FX::FXDialogBox {
    FXDECLARE(CleaveDialog)
protected:
    CleaveDialog() = default;

public:
    enum {
        ID_ACCEPT_CUT = FX::FXDialogBox::ID_LAST,
        ID_DEPTH,
        ID_TOP,
        ID_MILLER,
        ID_VECTOR_U,
        ID_VECTOR_V,
        ID_CANCEL_CUT,
        ID_DEPTH_ANGSTROM,
        ID_TOP_ANGSTROM,
        ID_HELP,
        ID_TAB,
        ID_GENERATE,
        ID_TABLE,
        ID_FIND,
        ID_SET_VECTORS,
        ID_FRACTIONAL,
        ID_LAST
    };
    // Raises the document's cleave flag.
    explicit CleaveDialog(DocumentWindow* owner);
    // Opening: the super cell becomes the unit cell, U and V of (-1 0 0),
    // the box of the whole crystal drawn, the fields filled.
    void open();
    // Undoes the command, lowers the flags and hides.
    void hide() override;

    long onCmdAccept(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCancel(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDepth(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTop(FX::FXObject*, FX::FXSelector, void*);
    long onCmdMiller(FX::FXObject*, FX::FXSelector, void*);
    long onCmdVectorU(FX::FXObject*, FX::FXSelector, void*);
    long onCmdVectorV(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDepthAngstrom(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTopAngstrom(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTab(FX::FXObject*, FX::FXSelector, void*);
    long onCmdGenerate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTable(FX::FXObject*, FX::FXSelector, void*);
    long onCmdFind(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSetVectors(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSetVectors(FX::FXObject*, FX::FXSelector, void*);
    long onCmdFractional(FX::FXObject*, FX::FXSelector, void*);

    DocumentWindow* document = nullptr;
    CleaveSession session;
    int currentTab = 0;

    FX::FXTabBook* tabs = nullptr;
    FX::FXTextField* miller = nullptr;
    FX::FXRealSpinner* top = nullptr;
    FX::FXTextField* topAngstrom = nullptr;
    FX::FXRealSpinner* depth = nullptr;
    FX::FXTextField* depthAngstrom = nullptr;
    FX::FXTextField* vectorU = nullptr;
    FX::FXTextField* vectorV = nullptr;
    std::array<FX::FXTextField*, 2> lengths{};
    FX::FXTextField* angle = nullptr;
    FX::FXTable* pairs = nullptr;
    FX::FXTextField* maxLength = nullptr;
    FX::FXTextField* angle1 = nullptr;
    FX::FXTextField* angle2 = nullptr;
    FX::FXCheckButton* fractional = nullptr;
    std::array<FX::FXTextField*, 3> wanted{};  // |U|, |V|, angle of Find

private:
    void drawBox(double offset, double height);
    void drawCurrentBox();
    void showVectors();
    void fillPairRows();
    void choosePairRow(int row);
    bool applyVector(bool isV);
    // The Miller indices of the field, as Enter applies them; false when
    // they were refused and the box stayed as it was.
    bool applyMiller();
};

// "Add atoms to surface": each " Add atom" appends one atom above the slab;
// the spinners, the Å fields and picks in the view move the marker atom.
class AddAtomsToSurface : public FX::FXDialogBox {
    FXDECLARE(AddAtomsToSurface)
protected:
    AddAtomsToSurface() = default;

public:
    enum {
        ID_ADD_ATOM = FX::FXDialogBox::ID_LAST,
        ID_POS_X,
        ID_POS_Y,
        ID_POS_Z,
        ID_ANGSTROM_U,
        ID_ANGSTROM_V,
        ID_ANGSTROM_W,
        ID_LAST
    };
    // Raises the document's pick mode and editing flag and clears its
    // selection.
    // `markerAtom` is the window's atom the dialog moves, which picks set.
    AddAtomsToSurface(DocumentWindow* owner, int* markerAtom);
    // The element list, the spinners at the centre of the cell.
    void fill();
    void hide() override;

    long onCmdAddAtom(FX::FXObject*, FX::FXSelector, void*);
    long onCmdPosX(FX::FXObject*, FX::FXSelector, void*);
    long onCmdPosY(FX::FXObject*, FX::FXSelector, void*);
    long onCmdPosZ(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAngstrom(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);

    // The spinners to a position, without their notification.
    void setSpinners(const SurfacePosition& p);

    DocumentWindow* document = nullptr;
    int* markerAtom = nullptr;
    bool snapshotPending = true;
    ChoiceBox* elements = nullptr;
    std::array<FX::FXRealSpinner*, 3> spinners{};  // U, V, W fractional
    std::array<FX::FXTextField*, 3> angstrom{};    // U, V, W in Å

private:
    SurfacePosition spinnerPosition() const;
    void takeSnapshot();
    void moveMarker(int axis);
};

// "Make super cell" of a slab: U x V copies of the surface cell. Modal.
class SurfSuperCell : public FX::FXDialogBox {
    FXDECLARE(SurfSuperCell)
protected:
    SurfSuperCell() = default;

public:
    explicit SurfSuperCell(DocumentWindow* owner);
    FX::FXSpinner* repeatU = nullptr;
    FX::FXSpinner* repeatV = nullptr;
};

// "Show surface parameters": a, b, gamma and the area of the slab's cell.
class ShowSurfaceParameters : public FX::FXDialogBox {
    FXDECLARE(ShowSurfaceParameters)
protected:
    ShowSurfaceParameters() = default;

public:
    // Raises the document's editing flag.
    explicit ShowSurfaceParameters(DocumentWindow* owner);
    void fill();
    void hide() override;
    DocumentWindow* document = nullptr;
    std::array<FX::FXTextField*, 4> fields{};  // a, b, gamma, area
};
