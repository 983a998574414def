// The structure database window "Search structure": finds entries of the
// database list by the elements of their formula or by a part of their name
// and has a chosen one opened as a new document window. Modeless; it stays
// open beside the documents until closed.
#pragma once
#include <fx.h>

class SearchStructure : public FX::FXDialogBox {
    FXDECLARE(SearchStructure)
protected:
    SearchStructure() {}

public:
    enum {
        ID_FORMULA_MODE = FX::FXDialogBox::ID_LAST,
        ID_HELP,
        ID_SEARCH,
        ID_NAME_MODE,
        ID_OPEN,
        ID_RESULTS,
    };

    // A chosen entry is opened by `opener`: it receives SEL_COMMAND with
    // `openMessage` and the entry's path (a const FXString*).
    SearchStructure(FX::FXWindow* owner, FX::FXObject* opener, FX::FXSelector openMessage);

    // Three columns "Formula", "Name", "File name" of 100 pixels, no rows.
    void setupResultTable();

    long onCmdFormulaMode(FX::FXObject*, FX::FXSelector, void*);
    long onCmdNameMode(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSearch(FX::FXObject*, FX::FXSelector, void*);
    long onClickedResult(FX::FXObject*, FX::FXSelector, void*);
    long onDoubleClickedResult(FX::FXObject*, FX::FXSelector, void*);
    long onCmdOpen(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);

    FX::FXLabel* prompt = nullptr;
    FX::FXTextField* searchField = nullptr;
    FX::FXCheckButton* onlyTheseElements = nullptr;
    FX::FXRadioButton* formulaMode = nullptr;
    FX::FXRadioButton* nameMode = nullptr;
    FX::FXTable* results = nullptr;

private:
    void fitRowNumbers();
    void selectCurrentRow();
    void openCurrentRow();

    FX::FXObject* opener = nullptr;
    FX::FXSelector openMessage = 0;
};
