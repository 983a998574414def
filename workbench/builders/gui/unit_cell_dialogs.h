// The dialogs of the unit-cell commands: the height of a new periodic cell
// for a slab, the lattice properties view, and the lattice redefinition by
// integer combinations of the super-cell vectors.
#pragma once
#include <fx.h>

#include <array>

#include "builders/lattice_redefinition.h"
#include "platform/gui/dialog_support.h"

class DocumentWindow;

// "Make unit cell": the lengths A, B (shown only) and C of the new cell.
// Modal; raises the document's editing flag while it exists.
class MakeUnitSaleDialog : public CheckedDialog {
    FXDECLARE(MakeUnitSaleDialog)
protected:
    MakeUnitSaleDialog() = default;

public:
    explicit MakeUnitSaleDialog(DocumentWindow* owner);
    void hide() override;
    DocumentWindow* document = nullptr;
    std::array<FX::FXTextField*, 3> fields{};

protected:
    std::vector<NumberField> numberFields() const override;
};

// "Lattice properties": the super cell's edges and angles, its volume, the
// density and the mass of its atoms, as they were when the view opened.
class DialogLatticeProperties : public FX::FXDialogBox {
    FXDECLARE(DialogLatticeProperties)
protected:
    DialogLatticeProperties() = default;

public:
    enum { ID_CLOSE_VIEW = FX::FXDialogBox::ID_LAST, ID_HELP, ID_LAST };
    explicit DialogLatticeProperties(DocumentWindow* owner);
    // Writes the document's values into the fields.
    void fill();
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    DocumentWindow* document = nullptr;
    std::array<FX::FXTextField*, 6> cellFields{};    // a, b, c, alpha, beta, gamma
    std::array<FX::FXTextField*, 3> volumeFields{};  // volume (nm^3), density (g/cm^3), mass (g)
};

// "Redefine Lattice": three new cell vectors as integer combinations of the
// current super-cell vectors, previewed at once; "&Redefine" re-cuts the
// structure, "&Undo" takes that back.
class RedefineLattice : public FX::FXDialogBox {
    FXDECLARE(RedefineLattice)
protected:
    RedefineLattice() = default;

public:
    enum {
        ID_CLOSE_DIALOG = FX::FXDialogBox::ID_LAST,
        ID_COEFFICIENT,  // nine, row by row
        ID_COEFFICIENT_LAST = ID_COEFFICIENT + 8,
        ID_UNDO_REDEFINE,
        ID_REDEFINE,
        ID_HELP,
        ID_LAST
    };
    explicit RedefineLattice(DocumentWindow* owner);
    // Identity coefficients and the current super cell in the fields.
    void fill();
    // Lowers the document's redefinition flag.
    void hide() override;
    LatticeCoefficients coefficients() const;
    void computePreview();
    void showPreview();

    long onCmdCoefficient(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRedefine(FX::FXObject*, FX::FXSelector, void*);
    long onCmdUndo(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    DocumentWindow* document = nullptr;
    LatticePreview preview;
    std::array<FX::FXSpinner*, 9> spinners{};
    std::array<FX::FXTextField*, 6> cellFields{};    // a, b, c, alpha, beta, gamma
    std::array<FX::FXTextField*, 3> volumeFields{};  // vol_new, vol_cur, vol_new/vol_cur
    FX::FXButton* redefineButton = nullptr;
    FX::FXButton* undoButton = nullptr;

private:
    void setEditing(bool editing);
    void showRatio(double volume);
};
