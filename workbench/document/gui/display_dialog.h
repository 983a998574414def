// The display settings dialog "Display Parameters" of a document: radii and
// colours of its atom types, sphere quality, bonds, background, selection,
// label and cell-box colours, projection and cell outline. Modeless; every
// control acts on the document at once. The first change that can be undone
// takes one undo snapshot, so all that is done while the dialog is open is
// undone in one step.
#pragma once
#include <fx.h>

#include <array>

#include "document/display_settings.h"
#include "document/document_data.h"

class DocumentWindow;

// A table cell that paints its background in a colour of its own (white
// unless set), also while selected: the type table's "Color" column.
class MyTableItem : public FX::FXTableItem {
    FXDECLARE(MyTableItem)
protected:
    MyTableItem() {}

public:
    MyTableItem(const FX::FXString& text, FX::FXColor color) : FX::FXTableItem(text), color(color) {}
    void draw(const FX::FXTable* table, FX::FXDC& dc, FX::FXint x, FX::FXint y, FX::FXint w,
              FX::FXint h) const override;
    void drawBackground(const FX::FXTable* table, FX::FXDC& dc, FX::FXint x, FX::FXint y, FX::FXint w,
                        FX::FXint h) const override;

    FX::FXColor color = FXRGBA(255, 255, 255, 255);
};

// A table whose every new cell is a white MyTableItem.
class MyTable : public FX::FXTable {
    FXDECLARE(MyTable)
protected:
    MyTable() {}

public:
    MyTable(FX::FXComposite* parent, FX::FXObject* target, FX::FXSelector selector, FX::FXuint options)
        : FX::FXTable(parent, target, selector, options) {}
    FX::FXTableItem* createItem(const FX::FXString& text, FX::FXIcon* icon, void* data) override;
};

class DisplayParametersDialog : public FX::FXDialogBox {
    FXDECLARE(DisplayParametersDialog)
protected:
    DisplayParametersDialog() {}

public:
    enum {
        ID_BUILD_BONDS = FX::FXDialogBox::ID_LAST,
        ID_SAME_SIZE,
        ID_TYPE_TABLE,
        ID_QUALITY,
        ID_BOND_MIN,
        ID_BOND_MAX,
        ID_BOND_RADIUS,
        ID_SHOW_BONDS,
        ID_CPK_VIEW,
        ID_AUTO_REBUILD,
        ID_ORTHOGONAL,
        ID_PERSPECTIVE,
        ID_CONTOUR_LATTICE,
        ID_CONTOUR_HIDE,
        ID_CONTOUR_UNIT_CELL,
        ID_SELECTION_COLOR,
        ID_BACKGROUND,
        ID_TOP_BACK,
        ID_BOTTOM_BACK,
        ID_CLOSE,
        ID_AUTO_BOND_COLORS,
        ID_BOND_COLOR,
        ID_LIVE_TYPE_COLOR,
        ID_LABEL_COLOR,
        ID_HIDE_AXIS_LABELS,
        ID_BOX_COLOR,
        ID_HELP,
        ID_TABS,
        ID_ATOM_SCALE,
    };

    // Builds the widgets and marks an editing dialog of the document open.
    explicit DisplayParametersDialog(DocumentWindow* document);
    // Fills the widgets from the document and its viewer.
    void loadFromDocument();
    // Every way of closing ends here: the document's dialog flags go off.
    void hide() override;
    // The document window is going; nothing is written to it any more.
    void forgetDocument() { document = nullptr; }

    long onCmdQuality(FX::FXObject*, FX::FXSelector, void*);
    long onClickedTypeTable(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSameSize(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBuildBonds(FX::FXObject*, FX::FXSelector, void*);
    long onUpdBuildBonds(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBondMin(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBondMax(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBondRadius(FX::FXObject*, FX::FXSelector, void*);
    long onCmdShowBonds(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCpkView(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAutoRebuild(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAtomScale(FX::FXObject*, FX::FXSelector, void*);
    long onCmdOrthogonal(FX::FXObject*, FX::FXSelector, void*);
    long onCmdPerspective(FX::FXObject*, FX::FXSelector, void*);
    long onCmdContourHide(FX::FXObject*, FX::FXSelector, void*);
    long onCmdContourUnitCell(FX::FXObject*, FX::FXSelector, void*);
    long onCmdContourLattice(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSelectionColor(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBackground(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTopBack(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBottomBack(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBondColor(FX::FXObject*, FX::FXSelector, void*);
    long onUpdBondColor(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAutoBondColors(FX::FXObject*, FX::FXSelector, void*);
    long onCmdLabelColor(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHideAxisLabels(FX::FXObject*, FX::FXSelector, void*);
    long onCmdBoxColor(FX::FXObject*, FX::FXSelector, void*);
    long onCmdLiveTypeColor(FX::FXObject*, FX::FXSelector, void*);
    long onCmdTab(FX::FXObject*, FX::FXSelector, void*);
    long onCmdHelp(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);

    DocumentWindow* document = nullptr;
    bool snapshotPending = true;
    std::array<Color, MAX_TYPES> savedTypeColors{};
    DisplayLook openedLook;  // the document's display state when the dialog was loaded
    int currentRow = 0;
    int currentTab = 0;

    MyTable* typeTable = nullptr;
    FX::FXSlider* qualitySlider = nullptr;
    FX::FXTextField* bondMinField = nullptr;
    FX::FXTextField* bondMaxField = nullptr;
    FX::FXSpinner* bondRadiusSpinner = nullptr;
    FX::FXRealSpinner* atomScaleSpinner = nullptr;
    FX::FXCheckButton* showBondsCheck = nullptr;
    FX::FXCheckButton* autoRebuildCheck = nullptr;
    FX::FXCheckButton* cpkViewCheck = nullptr;
    FX::FXColorWell* backgroundWell = nullptr;
    FX::FXColorWell* topBackWell = nullptr;
    FX::FXColorWell* bottomBackWell = nullptr;
    FX::FXColorWell* bondColorWell = nullptr;
    FX::FXColorWell* boxColorWell = nullptr;
    FX::FXColorWell* selectionColorWell = nullptr;
    FX::FXColorWell* labelColorWell = nullptr;
    FX::FXCheckButton* hideAxisLabelsCheck = nullptr;
    FX::FXCheckButton* autoBondColorsCheck = nullptr;
    FX::FXRadioButton* orthogonalRadio = nullptr;
    FX::FXRadioButton* perspectiveRadio = nullptr;
    FX::FXRadioButton* hideRadio = nullptr;
    FX::FXRadioButton* unitCellRadio = nullptr;
    FX::FXRadioButton* latticeRadio = nullptr;

private:
    // Takes the one undo snapshot of this opening before its first change.
    void snapshot();
    void rebuild();
    void setContour(CellBoxMode mode);
    void setProjection(bool orthogonal);
    void fillTypeTable();
    void saveTypeColors();
};
