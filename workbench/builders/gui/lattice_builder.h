// The space-group crystal builder: space group and setting, the six cell
// parameters under the locks of the crystal system, the asymmetric cell and
// the unit cell as atom tables, the cell vectors, the super-cell counts and
// the density. Modeless; "Build unit cell" expands the asymmetric cell,
// "&Apply Now" and "&Ok" make the crystal the document's structure.
#pragma once
#include <fx.h>

#include <array>
#include <string>
#include <vector>

#include "builders/space_group_choice.h"
#include "platform/gui/choice_box.h"
#include "builders/unit_cell.h"

class DocumentWindow;

class LatticeBuilder : public FX::FXDialogBox {
    FXDECLARE(LatticeBuilder)
protected:
    LatticeBuilder() = default;

public:
    enum {
        ID_SYMBOL = FX::FXDialogBox::ID_LAST,
        ID_FILTER,
        ID_GROUP_NUMBER,
        ID_SETTING,
        ID_ADD_UNIT_ATOM,
        ID_CLEAR_UNIT_CELL,
        ID_DELETE_UNIT_ATOM,
        ID_ADD_ASYMMETRIC_ATOM,
        ID_CLEAR_ASYMMETRIC_CELL,
        ID_BUILD_UNIT_CELL,
        ID_DELETE_ASYMMETRIC_ATOM,
        ID_LENGTH_A,
        ID_LENGTH_B,
        ID_LENGTH_C,
        ID_ALPHA,
        ID_BETA,
        ID_GAMMA,
        ID_ASYMMETRIC_TABLE,
        ID_UNIT_TABLE,
        ID_ASYMMETRIC_X,
        ID_ASYMMETRIC_Y,
        ID_ASYMMETRIC_Z,
        ID_UNIT_X,
        ID_UNIT_Y,
        ID_UNIT_Z,
        ID_UNIT_ELEMENT,
        ID_ASYMMETRIC_ELEMENT,
        ID_COUNT_A,
        ID_COUNT_B,
        ID_COUNT_C,
        ID_APPLY,
        ID_OK,
        ID_CELL_VECTORS,
        ID_HELP,
        ID_TAB,
        ID_TABLE_HEADER,  // clicks on the tables' headers, ignored
        ID_LAST
    };

    // One of the two atom tables with its x, y, z fields and element list.
    struct AtomPanel {
        FX::FXTable* table = nullptr;
        std::array<FX::FXTextField*, 3> fields{};
        ChoiceBox* elements = nullptr;
    };

    // Builds the widgets with empty tables and lists and raises the
    // document's editing flag.
    explicit LatticeBuilder(DocumentWindow* owner);
    // Fills the widgets from the document as the Build/Rebuild command opens
    // the builder on it.
    void fillFromDocument();
    // Lowers the document's editing and builder flags; a hidden builder is
    // not shown again.
    void hide() override;

    long onCmdSpaceGroupSymbol(FX::FXObject*, FX::FXSelector, void*);
    long onCmdGroupFilter(FX::FXObject*, FX::FXSelector, void*);
    long onCmdGroupNumber(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSetting(FX::FXObject*, FX::FXSelector, void*);
    long onCmdLengthA(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAlpha(FX::FXObject*, FX::FXSelector, void*);
    long onClickedAsymmetricTable(FX::FXObject*, FX::FXSelector, void*);
    long onClickedUnitTable(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAsymmetricCoordinate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdUnitCoordinate(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAsymmetricElement(FX::FXObject*, FX::FXSelector, void*);
    long onCmdUnitElement(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAddAsymmetricAtom(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAddUnitAtom(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClearAsymmetricCell(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClearUnitCell(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDeleteAsymmetricAtom(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDeleteUnitAtom(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAsymmetricButtons(FX::FXObject*, FX::FXSelector, void*);
    long onUpdUnitButtons(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBuildUnitCell(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSuperCellCount(FX::FXObject*, FX::FXSelector, void*);
    long onCmdApply(FX::FXObject*, FX::FXSelector, void*);
    long onCmdOk(FX::FXObject*, FX::FXSelector, void*);
    long onUpdApply(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCellVectors(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTab(FX::FXObject*, FX::FXSelector, void*);
    long onCmdIgnore(FX::FXObject*, FX::FXSelector, void*);

    // The two tables as rows of text.
    std::vector<CrystalAtomRow> asymmetricRows() const;
    std::vector<CrystalAtomRow> unitRows() const;
    ParameterTexts parameterTexts() const;

    DocumentWindow* document = nullptr;
    int currentTab = 0;
    std::string settingName;  // the name of the chosen setting; empty for a group with one setting

    FX::FXTabBook* tabs = nullptr;
    FX::FXSpinner* groupNumber = nullptr;
    FX::FXComboBox* symbols = nullptr;
    FX::FXComboBox* filter = nullptr;
    FX::FXLabel* settingLabel = nullptr;
    FX::FXComboBox* settings = nullptr;
    FX::FXLabel* otherNamesLabel = nullptr;
    FX::FXComboBox* otherNamesList = nullptr;
    std::array<FX::FXTextField*, 6> parameters{};  // a, b, c, alpha, beta, gamma
    FX::FXLabel* systemLabel = nullptr;
    AtomPanel asymmetric, unit;
    FX::FXCheckButton* rebuildCheck = nullptr;
    std::array<FX::FXTextField*, 9> vectorFields{};  // Ax, Ay, Az, Bx, ..., Cz
    FX::FXLabel* noCellLabel = nullptr;              // shown in place of vectors no cell has
    std::array<FX::FXSpinner*, 3> counts{};
    std::array<FX::FXTextField*, 3> boxSizes{};
    FX::FXTextField* densityField = nullptr;
    FX::FXCheckButton* manualBoxCheck = nullptr;

private:
    void buildGroupsPage();
    void buildCellPage();
    FX::FXVerticalFrame* buildAtomPage(const char* caption, AtomPanel& panel, FX::FXSelector tableId, FX::FXSelector fieldId,
                                       FX::FXSelector elementId, FX::FXSelector addId, FX::FXSelector deleteId,
                                       FX::FXSelector clearId);
    void buildVectorsPage();
    void buildSuperCellPage();
    void chooseSymbol(const std::string& symbol);
    void showSettings(int number, const std::string& code);
    // The density of the crystal as the cell fields and the unit cell stand.
    void showCrystalDensity();
    void showOtherNames(const std::vector<std::string>& names);
    void applyLocks(bool opening = false);
    void setParameterTexts(const ParameterTexts& texts);
    void fillTable(AtomPanel& panel, const std::vector<CrystalAtomRow>& rows);
    std::vector<CrystalAtomRow> rowsOf(const AtomPanel& panel) const;
    void clickTable(AtomPanel& panel);
    void typeCoordinate(AtomPanel& panel, int column);
    void chooseElement(AtomPanel& panel);
    void addAtom(AtomPanel& panel);
    void clearTable(AtomPanel& panel);
    void deleteAtom(AtomPanel& panel);
    void showRow(AtomPanel& panel, int row);
    void refillUnitTable(const std::vector<CrystalAtomRow>& rows);
    void showOperatorProblem(const SymopReadResult& operators);
    // Apply: false when the crystal was refused (and said so).
    bool apply();

    std::array<double, 6> cellScratch{1, 1, 1, 90, 90, 90};
};
