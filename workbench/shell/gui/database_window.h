// The structure database window "Search structure": finds entries of the
// database list by the elements of their formula or by a part of their name
// and opens a chosen one as a new document window. Modeless; it stays open
// beside the documents until closed.
#pragma once
#include <fx.h>

class GLViewWindow;

class SearchStructure : public FX::FXDialogBox {
    FXDECLARE(SearchStructure)
protected:
    SearchStructure() {}

public:
    enum {
        ID_FORMULA_MODE = 94,
        ID_HELP = 95,
        ID_SEARCH = 96,
        ID_NAME_MODE = 97,
        ID_OPEN = 98,
        ID_RESULTS = 99,
    };

    explicit SearchStructure(GLViewWindow* owner);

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
    void selectCurrentRow();
    void openCurrentRow();

    GLViewWindow* mainWindow = nullptr;
};
