// "Abinit Config" and "Gaussian Config": where the outside programs are and
// how they are run. "Create" writes the batch file, the files or names list
// and the input template into the document's folder and ends the dialog
// accepted; the opener then stores the settings in the document.
#pragma once
#include <fx.h>

#include <string>
#include <vector>

#include "document/document_data.h"

class DocumentWindow;

class AbinitConfigDialog : public FX::FXDialogBox {
    FXDECLARE(AbinitConfigDialog)
protected:
    AbinitConfigDialog() = default;

public:
    enum { ID_CREATE = FX::FXDialogBox::ID_LAST, ID_TABLE, ID_BROWSE_PROGRAM, ID_BROWSE_FILE, ID_LAST };
    AbinitConfigDialog(FX::FXWindow* owner, DocumentWindow* document);
    // Fills the type table, the program field and the template from the
    // document.
    void fill(const DocumentData& doc);
    void hide() override;

    long onCmdCreate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTable(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBrowseProgram(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBrowseFile(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTable* table = nullptr;
    FX::FXTextField* location = nullptr;
    FX::FXText* templateEditor = nullptr;

    // What "Create" took from the widgets.
    std::vector<std::string> pseudopotentialFiles;
    std::string locationText;
    std::string templateText;

private:
    DocumentWindow* document_ = nullptr;
};

class GaussianConfigDialog : public FX::FXDialogBox {
    FXDECLARE(GaussianConfigDialog)
protected:
    GaussianConfigDialog() = default;

public:
    enum {
        ID_CREATE = FX::FXDialogBox::ID_LAST,
        ID_BROWSE_PROGRAM,
        ID_ENERGY_LINE,
        ID_SCF_DONE,
        ID_GAUSSIAN_03,
        ID_GAUSSIAN_98,
        ID_LAST
    };
    GaussianConfigDialog(FX::FXWindow* owner, DocumentWindow* document);
    void fill(const DocumentData& doc);
    // The settings the widgets show, with the charge taken by "Create".
    ExternalEngineSettings shownSettings(const ExternalEngineSettings& base) const;
    void hide() override;

    long onCmdCreate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBrowseProgram(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRadio(FX::FXObject*, FX::FXSelector, void*);

    FX::FXTextField* program = nullptr;
    FX::FXList* atoms = nullptr;
    FX::FXTextField* method = nullptr;
    FX::FXSpinner* charge = nullptr;
    FX::FXListBox* spin = nullptr;
    FX::FXRadioButton* energyLine = nullptr;
    FX::FXRadioButton* scfDone = nullptr;
    FX::FXRadioButton* gaussian03 = nullptr;
    FX::FXRadioButton* gaussian98 = nullptr;

    int32_t chargeTaken = 0;  // the spinner's value when "Create" was pressed

private:
    DocumentWindow* document_ = nullptr;
};
