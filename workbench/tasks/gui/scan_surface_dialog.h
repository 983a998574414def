// "Scan Surface": one atom moved over a grid spanned from an origin by up to
// three vectors. Modeless; the origin follows the chosen or picked atom,
// typing an origin moves the atom, and "OK" stores the grid in the
// document and starts the scan job.
#pragma once
#include <fx.h>

#include "editing/gui/editing_dialogs.h"

class ScanSurfaceDialog : public EditingDialog {
    FXDECLARE(ScanSurfaceDialog)
protected:
    ScanSurfaceDialog() = default;

public:
    enum { ID_ATOM = FXDialogBox::ID_LAST, ID_ORIGIN_X, ID_ORIGIN_Y, ID_ORIGIN_Z, ID_OK, ID_HELP, ID_LAST };
    // OK stores the grid and then sends `message` to `target`, which writes
    // and starts the scan job.
    ScanSurfaceDialog(DocumentWindow* owner, FX::FXObject* target, FX::FXSelector message);
    // Fills the spinners and fields from the document and selects the atom.
    void load();
    // Clears the dialog's flags and the selection, then hides.
    void hide() override;
    // A pick in the view: the atom becomes the scan atom and its position
    // the origin shown (nothing is stored or moved).
    void showPickedAtom(int atom);

    long onCmdAtom(FX::FXObject*, FX::FXSelector, void*);
    long onCmdOrigin(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAccept(FX::FXObject*, FX::FXSelector, void*);
    // "OK" is offered while no job runs.
    long onUpdAccept(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    FX::FXSpinner* points[3] = {};
    FX::FXSpinner* atom = nullptr;
    FX::FXTextField* origin[3] = {};
    FX::FXTextField* vectors[3][3] = {};  // A, B, C; x, y, z

private:
    void showAtomPosition(int index);
    FX::FXObject* jobTarget_ = nullptr;
    FX::FXSelector jobMessage_ = 0;

protected:
    std::vector<NumberField> numberFields() const override;
};
