// "Set Ewald sum parameters" (how the Coulomb sum is done, and the charge of
// each atom type) and "Set qEq parameters" (charges from charge
// equilibration). Both are modal; the command fills them from the document
// and stores them back on OK.
#pragma once
#include <fx.h>

#include "document/document_data.h"
#include "editing/gui/editing_dialogs.h"

class SetEwaldSumDialog : public EditingDialog {
    FXDECLARE(SetEwaldSumDialog)
protected:
    SetEwaldSumDialog() = default;

public:
    enum {
        ID_WINDOW_CLOSE = FX::FXTopWindow::ID_CLOSE,
        ID_USE_EWALD = FX::FXDialogBox::ID_LAST,
        ID_USE_DIRECT,
        ID_CALCULATE,
        ID_CHARGE,
        ID_TYPE_LIST,
        ID_HELP,
        ID_LAST
    };
    explicit SetEwaldSumDialog(DocumentWindow* document);
    // Fills the fields, the checks and the type list from the document.
    void load(const DocumentData& doc);
    // Stores the fields, the checks and every type's charge (read back from
    // its list item) into the document.
    void store(DocumentData& doc) const;

    long onCmdUseEwald(FX::FXObject*, FX::FXSelector, void*);
    long onCmdUseDirect(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCalculate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCharge(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTypeList(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAccept(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* cutoff = nullptr;
    FX::FXTextField* alfa = nullptr;
    FX::FXTextField* kmax = nullptr;
    FX::FXTextField* kmay = nullptr;
    FX::FXTextField* kmaz = nullptr;
    FX::FXCheckButton* useDirect = nullptr;
    FX::FXCheckButton* useEwald = nullptr;
    FX::FXButton* calculate = nullptr;
    FX::FXList* types = nullptr;
    FX::FXTextField* charge = nullptr;

private:
    // Cut-off with either sum; the Ewald fields and "Calculate" with the
    // Ewald sum only.
    void applyEnabling();
    int editedItem_ = 0;
    // The charge field's text was refused and has not been typed in since.
    bool chargeRefused_ = false;

protected:
    std::vector<NumberField> numberFields() const override;
};

class SetQEQDialog : public EditingDialog {
    FXDECLARE(SetQEQDialog)
protected:
    SetQEQDialog() = default;

public:
    enum { ID_USE_QEQ = FX::FXDialogBox::ID_LAST, ID_HELP, ID_LAST };
    explicit SetQEQDialog(DocumentWindow* document);
    void load(const DocumentData& doc);
    void store(DocumentData& doc) const;

    long onCmdUseQEq(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    FX::FXCheckButton* useQeq = nullptr;
    FX::FXTextField* period = nullptr;

protected:
    std::vector<NumberField> numberFields() const override;
};
