// The modeless local RDF dialog: distances from one centre atom (typed,
// taken from the selection or picked in the view) to the atoms of a type, as
// g(r) or as coordination numbers, for the structure on show or averaged
// over chosen frame files.
#pragma once
#include <fx.h>

#include <string>
#include <vector>

class ResultTarget;

class LocalRdfDialog : public FX::FXDialogBox {
    FXDECLARE(LocalRdfDialog)
protected:
    LocalRdfDialog() {}

public:
    enum { ID_CALCULATE = FX::FXDialogBox::ID_LAST, ID_CLOSE_RDF, ID_FROM_FILES, ID_COORDINATION, ID_CALCULATE_HINT, ID_LAST };
    explicit LocalRdfDialog(ResultTarget* owner);
    // Closing clears the selection and ends the picks into the dialog.
    void hide() override;

    long onCmdCalculate(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCalculate(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCalculateHint(FX::FXObject*, FX::FXSelector, void*);
    long onCmdFromFiles(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCoordinationNumbers(FX::FXObject*, FX::FXSelector, void*);

    // Type number of a list's current entry: 0 for "All types".
    int typeOf(const FX::FXComboBox* list) const;

    ResultTarget* owner = nullptr;
    FX::FXTextField* centreField = nullptr;
    FX::FXComboBox* type1List = nullptr;
    FX::FXComboBox* type2List = nullptr;
    FX::FXTextField* rMinField = nullptr;
    FX::FXTextField* rMaxField = nullptr;
    FX::FXTextField* drField = nullptr;
    FX::FXCheckButton* coordinationCheck = nullptr;
    bool coordinationNumbers = false;
    bool fromFiles = false;
    std::vector<std::string> chosenFiles;
};
