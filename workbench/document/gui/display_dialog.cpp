/*
 * Runs the three-tab dialog that edits how one document is shown. The constructor builds the
 * widgets only; loadFromDocument then copies the document's settings into them and keeps the
 * opening look for comparison. From there the toolkit sends each widget's message through the map
 * to a handler, which writes the setting straight into the document and marks what has to be
 * redrawn, while background colours go to the viewer and reach the document on Close. Handlers
 * that call snapshot do so before writing, so one undo step covers the visit. The type table uses
 * its own item class so that a cell can be filled with an atom type's colour.
 */
#include "document/gui/display_dialog.h"
#include "platform/gui/dialog_support.h"

#include <fx3d.h>

#include <string>

#include "document/bonds.h"
#include "document/display_settings.h"
#include "document/gui/document_window.h"
#include "document/gui/long_work.h"
#include "document/gui/scene_viewer.h"
#include "platform/gui/modal_dialog.h"

using namespace FX;

// --- MyTableItem and MyTable -----------------------------------------------

FXIMPLEMENT(MyTableItem, FXTableItem, nullptr, 0)

void MyTableItem::draw(const FXTable* table, FXDC& dc, FXint x, FXint y, FXint w, FXint h) const {
    // The background has to come first because it fills the cell and would cover the pattern, text
    // and borders painted after it.
    drawBackground(table, dc, x, y, w, h);
    drawPattern(table, dc, x, y, w, h);
    drawContent(table, dc, x, y, w, h);
    drawBorders(table, dc, x, y, w, h);
}

// Fills the cell with the item's own colour instead of the table's. One pixel is left free at the
// left and top where grid lines are shown: with both grids on, a cell at x 100 with width 70 is
// filled from 101 over 69 pixels, so the lines stay visible.
void MyTableItem::drawBackground(const FXTable* table, FXDC& dc, FXint x, FXint y, FXint w, FXint h) const {
    const FXint hg = table->isHorzGridShown() ? 1 : 0;
    const FXint vg = table->isVertGridShown() ? 1 : 0;
    dc.setForeground(color);
    dc.fillRectangle(x + vg, y + hg, w - vg, h - hg);
}

// The table overrides createItem because FXTable calls it for a cell that gets text while it has
// no item yet.
FXIMPLEMENT(MyTable, FXTable, nullptr, 0)

FXTableItem* MyTable::createItem(const FXString& text, FXIcon*, void*) {
    // Items made here are MyTableItem objects, which the static casts in fillTypeTable and
    // onClickedTypeTable rely on. They start opaque white, so the name and size columns look like
    // plain cells.
    return new MyTableItem(text, FXRGBA(255, 255, 255, 255));
}

// --- DisplayParametersDialog -------------------------------------------------------

// clang-format off
FXDEFMAP(DisplayParametersDialog) DisplayParametersDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_QUALITY, DisplayParametersDialog::onCmdQuality),
    FXMAPFUNC(SEL_CLICKED, DisplayParametersDialog::ID_TYPE_TABLE, DisplayParametersDialog::onClickedTypeTable),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_SAME_SIZE, DisplayParametersDialog::onCmdSameSize),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_BUILD_BONDS, DisplayParametersDialog::onCmdBuildBonds),
    FXMAPFUNC(SEL_UPDATE, DisplayParametersDialog::ID_BUILD_BONDS, DisplayParametersDialog::onUpdBuildBonds),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_BOND_MIN, DisplayParametersDialog::onCmdBondMin),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_BOND_MAX, DisplayParametersDialog::onCmdBondMax),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_BOND_RADIUS, DisplayParametersDialog::onCmdBondRadius),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_BOND_RADIUS, DisplayParametersDialog::onCmdBondRadius),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_SHOW_BONDS, DisplayParametersDialog::onCmdShowBonds),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_SHOW_BONDS, DisplayParametersDialog::onCmdShowBonds),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_CPK_VIEW, DisplayParametersDialog::onCmdCpkView),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_CPK_VIEW, DisplayParametersDialog::onCmdCpkView),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_AUTO_REBUILD, DisplayParametersDialog::onCmdAutoRebuild),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_AUTO_REBUILD, DisplayParametersDialog::onCmdAutoRebuild),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_ATOM_SCALE, DisplayParametersDialog::onCmdAtomScale),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_ORTHOGONAL, DisplayParametersDialog::onCmdOrthogonal),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_PERSPECTIVE, DisplayParametersDialog::onCmdPerspective),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_CONTOUR_HIDE, DisplayParametersDialog::onCmdContourHide),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_CONTOUR_UNIT_CELL, DisplayParametersDialog::onCmdContourUnitCell),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_CONTOUR_LATTICE, DisplayParametersDialog::onCmdContourLattice),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_SELECTION_COLOR, DisplayParametersDialog::onCmdSelectionColor),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_SELECTION_COLOR, DisplayParametersDialog::onCmdSelectionColor),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_BACKGROUND, DisplayParametersDialog::onCmdBackground),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_BACKGROUND, DisplayParametersDialog::onCmdBackground),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_TOP_BACK, DisplayParametersDialog::onCmdTopBack),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_TOP_BACK, DisplayParametersDialog::onCmdTopBack),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_BOTTOM_BACK, DisplayParametersDialog::onCmdBottomBack),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_BOTTOM_BACK, DisplayParametersDialog::onCmdBottomBack),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_BOND_COLOR, DisplayParametersDialog::onCmdBondColor),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_BOND_COLOR, DisplayParametersDialog::onCmdBondColor),
    FXMAPFUNC(SEL_UPDATE, DisplayParametersDialog::ID_BOND_COLOR, DisplayParametersDialog::onUpdBondColor),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_AUTO_BOND_COLORS, DisplayParametersDialog::onCmdAutoBondColors),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_AUTO_BOND_COLORS, DisplayParametersDialog::onCmdAutoBondColors),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_LABEL_COLOR, DisplayParametersDialog::onCmdLabelColor),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_LABEL_COLOR, DisplayParametersDialog::onCmdLabelColor),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_HIDE_AXIS_LABELS, DisplayParametersDialog::onCmdHideAxisLabels),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_HIDE_AXIS_LABELS, DisplayParametersDialog::onCmdHideAxisLabels),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_BOX_COLOR, DisplayParametersDialog::onCmdBoxColor),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_BOX_COLOR, DisplayParametersDialog::onCmdBoxColor),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_LIVE_TYPE_COLOR, DisplayParametersDialog::onCmdLiveTypeColor),
    FXMAPFUNC(SEL_CHANGED, DisplayParametersDialog::ID_LIVE_TYPE_COLOR, DisplayParametersDialog::onCmdLiveTypeColor),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_TABS, DisplayParametersDialog::onCmdTab),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_HELP, DisplayParametersDialog::onCmdHelp),
    FXMAPFUNC(SEL_COMMAND, DisplayParametersDialog::ID_CLOSE, DisplayParametersDialog::onCmdClose),
};
// clang-format on

FXIMPLEMENT(DisplayParametersDialog, FXDialogBox, DisplayParametersDialogMap, ARRAYNUMBER(DisplayParametersDialogMap))

namespace {

// Shared by the text fields and spinners, so that they get the same sunken frame and sit level
// with the labels beside them.
const FXuint FIELD = FRAME_SUNKEN | FRAME_THICK | LAYOUT_CENTER_Y;

// Reads the colour with its alpha part, in the same packed form in which the document stores it.
FXColor wellColor(FXColorWell* well) { return well->getRGBA(); }

// The toolkit packs the colour into the message's data pointer itself. Going through the
// pointer-wide FXuval first makes the narrowing to a 32-bit colour legal on 64-bit builds.
FXColor colorOf(void* data) { return FXColor(FXuval(data)); }

}  // namespace

// Creates the widgets with this dialog as their target; the ids given here must match the map
// above. The parents own their children, so nothing is deleted by hand, and no document value is
// shown until loadFromDocument runs.
DisplayParametersDialog::DisplayParametersDialog(DocumentWindow* owner)
    : FXDialogBox(owner, "Display Parameters", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE), document(owner) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    // A tab book pairs its children in order of creation, a tab item and then its page. The tab's
    // index, counted from 0, arrives in onCmdTab, so the order Atom, Bond, Misc must match the
    // help pages in onCmdHelp.
    FXTabBook* tabs = new FXTabBook(content, this, ID_TABS, LAYOUT_FILL_X | LAYOUT_FILL_Y);

    // Atom
    new FXTabItem(tabs, "Atom\tAtom\tSwitch to atom panel.");
    FXVerticalFrame* atom = new FXVerticalFrame(tabs, FRAME_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXVerticalFrame* tableFrame = new FXVerticalFrame(atom, FRAME_SUNKEN | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_FILL_Y,
                                                      0, 0, 0, 0, 0, 0, 0, 0);
    // Read-only, so cells are not edited in place; a click goes to onClickedTypeTable, which opens
    // a dialog for the value instead.
    typeTable = new MyTable(tableFrame, this, ID_TYPE_TABLE,
                            TABLE_READONLY | LAYOUT_FILL_X | LAYOUT_FILL_Y | LAYOUT_MIN_HEIGHT | LAYOUT_MIN_WIDTH);
    typeTable->setRowHeaderMode(0);  // as wide as the type numbers, not a blank band
    FXHorizontalFrame* qualityLabels = new FXHorizontalFrame(atom, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    new FXLabel(qualityLabels, "Low", nullptr, LAYOUT_LEFT);
    new FXLabel(qualityLabels, "Quality", nullptr, LAYOUT_CENTER_X);
    new FXLabel(qualityLabels, "High", nullptr, LAYOUT_RIGHT);
    qualitySlider = new FXSlider(atom, this, ID_QUALITY,
                                 SLIDER_HORIZONTAL | SLIDER_NORMAL | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 150, 20);
    // The upper end must stay within 255, because onCmdQuality narrows the value to an FXuchar.
    qualitySlider->setRange(2, 26);
    new FXButton(atom, "Make same size", nullptr, this, ID_SAME_SIZE);

    // Bond
    new FXTabItem(tabs, "Bond\tBond\tSwitch to bond panel.");
    FXVerticalFrame* bond = new FXVerticalFrame(tabs, FRAME_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* build = new FXGroupBox(bond, "Build bonds", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* factors = new FXMatrix(build, 2, MATRIX_BY_COLUMNS);
    new FXLabel(factors, "min factor", nullptr, LAYOUT_CENTER_Y);
    bondMinField = new FXTextField(factors, 10, this, ID_BOND_MIN, FIELD);
    new FXLabel(factors, "max factor", nullptr, LAYOUT_CENTER_Y);
    bondMaxField = new FXTextField(factors, 10, this, ID_BOND_MAX, FIELD);
    new FXButton(build, "Build", nullptr, this, ID_BUILD_BONDS);
    FXMatrix* sizes = new FXMatrix(bond, 2, MATRIX_BY_COLUMNS);
    new FXLabel(sizes, "Bond radius", nullptr, LAYOUT_CENTER_Y);
    bondRadiusSpinner = new FXSpinner(sizes, 5, this, ID_BOND_RADIUS, SPIN_NORMAL | FIELD);
    new FXLabel(sizes, "Scale atoms", nullptr, LAYOUT_CENTER_Y);
    atomScaleSpinner = new FXRealSpinner(sizes, 5, this, ID_ATOM_SCALE, REALSPIN_NORMAL | FIELD);
    showBondsCheck = new FXCheckButton(bond, "Show bonds", this, ID_SHOW_BONDS);
    autoRebuildCheck = new FXCheckButton(bond, "Auto rebuild", this, ID_AUTO_REBUILD);
    cpkViewCheck = new FXCheckButton(bond, "CPK view", this, ID_CPK_VIEW);

    // Misc: the colours in a grid of five columns, labels above their controls.
    new FXTabItem(tabs, "Misc\tMisc\tSwitch to misc panel.");
    FXVerticalFrame* misc = new FXVerticalFrame(tabs, FRAME_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* colors = new FXGroupBox(misc, "Colors", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    // The matrix fills row by row in order of creation, so the order of the statements is the
    // layout: five labels, their five controls, five more labels and their controls. Adding or
    // moving one child shifts those after it.
    FXMatrix* grid = new FXMatrix(colors, 5, MATRIX_BY_COLUMNS);
    for (const char* label : {"Background:", "Top Back:", "Bottom Back:", "Bonds color:", "Box color:"})
        new FXLabel(grid, label);
    backgroundWell = new FXColorWell(grid, 0, this, ID_BACKGROUND);
    topBackWell = new FXColorWell(grid, 0, this, ID_TOP_BACK);
    bottomBackWell = new FXColorWell(grid, 0, this, ID_BOTTOM_BACK);
    bondColorWell = new FXColorWell(grid, 0, this, ID_BOND_COLOR);
    boxColorWell = new FXColorWell(grid, 0, this, ID_BOX_COLOR);
    // The blank fifth label, and the blank one after the check buttons, fill the last column, so
    // that both rows keep five cells.
    for (const char* label : {"Selected atoms:", "Axis labels:", "Hide axis labels", "Auto bond colors", "   "})
        new FXLabel(grid, label);
    selectionColorWell = new FXColorWell(grid, 0, this, ID_SELECTION_COLOR);
    labelColorWell = new FXColorWell(grid, 0, this, ID_LABEL_COLOR);
    hideAxisLabelsCheck = new FXCheckButton(grid, FXString::null, this, ID_HIDE_AXIS_LABELS);
    autoBondColorsCheck = new FXCheckButton(grid, FXString::null, this, ID_AUTO_BOND_COLORS);
    new FXLabel(grid, "   ");
    FXHorizontalFrame* lower = new FXHorizontalFrame(misc, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    FXGroupBox* projection = new FXGroupBox(lower, "Projection", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_Y);
    orthogonalRadio = new FXRadioButton(projection, "Orthogonal", this, ID_ORTHOGONAL);
    perspectiveRadio = new FXRadioButton(projection, "Perspective", this, ID_PERSPECTIVE);
    FXGroupBox* contour = new FXGroupBox(lower, "Contour", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_Y);
    hideRadio = new FXRadioButton(contour, "Hide", this, ID_CONTOUR_HIDE);
    unitCellRadio = new FXRadioButton(contour, "Unit cell", this, ID_CONTOUR_UNIT_CELL);
    latticeRadio = new FXRadioButton(contour, "Lattice", this, ID_CONTOUR_LATTICE);

    FXHorizontalFrame* buttons = new FXHorizontalFrame(content, LAYOUT_FILL_X | PACK_UNIFORM_WIDTH);
    new FXButton(buttons, "Close", nullptr, this, ID_CLOSE, BUTTON_NORMAL | LAYOUT_RIGHT);
    new FXButton(buttons, "Help", nullptr, this, ID_HELP, BUTTON_NORMAL | LAYOUT_RIGHT);

    // Tells the rest of the program that a dialog is working on this document; hide takes it back.
    document->doc.dialogActive = 1;
    // Arms snapshot, so that the first handler calling it saves the state from before its change.
    snapshotPending = true;
    // A cancelled colour choice restores from this copy, so it must hold the document's colours
    // before any cell can be clicked.
    saveTypeColors();
}

// Copies the colour of each type in use as the state to return to. Called at construction and
// again after an accepted choice, so that cancelling a later choice does not take back an earlier
// one.
void DisplayParametersDialog::saveTypeColors() {
    if (document == nullptr) return;
    const DocumentData& doc = document->doc;
    for (int i = 0; i < doc.typeCount(); ++i) savedTypeColors[size_t(i)] = doc.typeColors[size_t(i)];
}

// Rebuilds the table from the document. The row index is the type index, which the handlers rely
// on when they pass a row to setTypeRadius or setTypeColor, while the row header counts from 1:
// the row headed 3 is type index 2. The column numbers are fixed too, since onClickedTypeTable
// tests for 1 (colour) and 2 (size).
void DisplayParametersDialog::fillTypeTable() {
    const DocumentData& doc = document->doc;
    const int rows = doc.typeCount();
    typeTable->setTableSize(rows, 3);
    typeTable->setBackColor(FXRGB(255, 255, 255));
    const char* titles[3] = {"Atom", "Color", "Size"};
    for (int c = 0; c < 3; ++c) {
        typeTable->setColumnText(c, titles[c]);
        typeTable->setColumnWidth(c, 70);
    }
    for (int k = 0; k < rows; ++k) {
        typeTable->setRowText(k, FXStringVal(k + 1));
        typeTable->setItemText(k, 0, doc.typeNames[size_t(k)].c_str());
        // The blank text is needed: setting it creates the cell's item through createItem. Without
        // it the cell would have no item for the cast below to colour.
        typeTable->setItemText(k, 1, " ");
        typeTable->setItemText(k, 2, formatGeneral(doc.typeRadii[size_t(k)]).c_str());
        static_cast<MyTableItem*>(typeTable->getItem(k, 1))->color = doc.typeColors[size_t(k)];
        typeTable->setItemJustify(k, 0, FXTableItem::LEFT | FXTableItem::CENTER_Y);
        typeTable->setItemJustify(k, 2, FXTableItem::LEFT | FXTableItem::CENTER_Y);
    }
    // An empty table has no cell to make current. Otherwise the first row becomes current, so
    // "Make same size" has a row to copy from before anything is clicked.
    if (rows > 0) typeTable->setCurrentItem(0, 0);
}

// Copies the document's settings into the widgets. The setters do not notify their target by
// default, so no handler runs and merely opening the dialog neither marks the document nor uses up
// the pending snapshot.
void DisplayParametersDialog::loadFromDocument() {
    if (document == nullptr) return;
    DocumentData& doc = document->doc;
    fillTypeTable();

    qualitySlider->setValue(doc.sphereSlices);
    // The scale can be set only while the CPK view is on; onCmdCpkView keeps the same rule
    // afterwards.
    if (doc.cpkSpheres != 0)
        atomScaleSpinner->enable();
    else
        atomScaleSpinner->disable();
    bondMaxField->setText(formatGeneral(doc.bondMax).c_str());
    bondMinField->setText(formatGeneral(doc.bondMin).c_str());
    // Range before value, since the spinner clamps what it is given to the range in force.
    bondRadiusSpinner->setRange(0, 100);
    bondRadiusSpinner->setIncrement(5);
    bondRadiusSpinner->setValue(doc.bondRadiusPercent);
    // The same order matters here: a stored scale of 2.5 would be shown as 2.0, while the document
    // keeps 2.5 until the spinner sends a new value.
    atomScaleSpinner->setRange(0.1, 2.0);
    atomScaleSpinner->setIncrement(0.1);
    atomScaleSpinner->setValue(doc.sphereScale);
    cpkViewCheck->setCheck(doc.cpkSpheres != 0);
    autoRebuildCheck->setCheck(doc.autoBonds != 0);
    showBondsCheck->setCheck(doc.showBonds != 0);

    // Both buttons derive from one flag, so exactly one of them is checked.
    orthogonalRadio->setCheck(doc.parallelProjection != 0);
    perspectiveRadio->setCheck(doc.parallelProjection == 0);
    hideRadio->setCheck(doc.cellBoxMode == CellBoxMode::Hidden);
    unitCellRadio->setCheck(doc.cellBoxMode == CellBoxMode::UnitCell);
    latticeRadio->setCheck(doc.cellBoxMode == CellBoxMode::Lattice);
    hideAxisLabelsCheck->setCheck(doc.hideAxisLabels != 0);
    selectionColorWell->setRGBA(doc.selectionColor);
    labelColorWell->setRGBA(doc.labelColor);
    boxColorWell->setRGBA(doc.cellBoxColor);

    // The viewer holds the background actually on screen, so its two colours replace the
    // document's before the wells are filled; FALSE asks for the top one and TRUE for the bottom
    // one. The single background colour takes the top one. Without a viewer the stored colours are
    // shown.
    if (FXGLViewer* viewer = document->getViewer()) {
        doc.backgroundTop = FXColor(viewer->getBackgroundColor(FALSE));
        doc.backgroundBottom = FXColor(viewer->getBackgroundColor(TRUE));
        doc.backgroundColor = doc.backgroundTop;
    }
    backgroundWell->setRGBA(doc.backgroundColor);
    topBackWell->setRGBA(doc.backgroundTop);
    bottomBackWell->setRGBA(doc.backgroundBottom);
    autoBondColorsCheck->setCheck(doc.bondColorByType != 0);
    bondColorWell->setRGBA(doc.bondColor);
    // Taken last, after the background fields were refreshed from the viewer. Taken earlier, that
    // refresh could look like an edit when onCmdClose compares.
    openedLook = displayLookOf(doc);
}

// The toolkit's dialog hides itself on accept as well as on cancel, so clearing the marks here
// covers closings that do not pass through onCmdClose.
void DisplayParametersDialog::hide() {
    if (document != nullptr) {
        document->doc.dialogActive = 0;
        document->doc.openDialogFlags.display = 0;
    }
    FXDialogBox::hide();
}

// Saves one undo state for a whole series of edits. It must be called before the document is
// written: if the quality is changed and then the bond radius, the first call saves the state from
// before both and the second returns at once.
void DisplayParametersDialog::snapshot() {
    if (!snapshotPending || document == nullptr) return;
    document->saveUndoSnapshot();
    snapshotPending = false;
}

// Requests a redraw for changes that affect more than the appearance of what is already built. It
// only marks the document as changed on screen; marking it as modified is a separate call that the
// handlers make themselves.
void DisplayParametersDialog::rebuild() {
    if (document != nullptr) document->doc.markChanged(DocumentChange::Structure);
}

// The slider's range of 2 to 26 fits the narrow type. A new slice count is marked as an Appearance
// change, not a Structure change as in rebuild.
long DisplayParametersDialog::onCmdQuality(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    snapshot();
    document->doc.sphereSlices = FXuchar(qualitySlider->getValue());
    document->doc.markModified();
    document->doc.markChanged(DocumentChange::Appearance);
    return 1;
}

// The column decides what a click does: size asks for a radius, colour opens a chooser, and the
// name column changes nothing.
long DisplayParametersDialog::onClickedTypeTable(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    DocumentData& doc = document->doc;
    // Taken before either dialog opens, because the colour chooser already writes its previews
    // into the document while it is open.
    snapshot();
    typeTable->killSelection(TRUE);
    const FXint row = typeTable->getCurrentRow();
    const FXint column = typeTable->getCurrentColumn();
    // Guards against a table with no current cell, where the row is negative.
    if (row < 0 || row >= typeTable->getNumRows()) return 1;
    const std::string typeName = typeTable->getItemText(row, 0).text();
    if (column == 2) {
        FXInputDialog input(this, "Input new atom radius", " ", nullptr, INPUTDIALOG_REAL);
        input.setText(typeTable->getItemText(row, 2));
        if (runModalDialog(input, PLACEMENT_CURSOR) == 0) return 1;
        const FXString typed = input.getText();
        // Text that yields no number leaves both the cell and the document as they were.
        const std::optional<double> radius = readLeadingReal(typed.text());
        if (!radius) return 1;
        typeTable->setItemText(row, 2, typed);
        setTypeRadius(doc, row, *radius);
        doc.markModified();
        rebuild();
    } else if (column == 1) {
        // Set before the chooser runs: onCmdLiveTypeColor uses it to know which type the previewed
        // colours belong to.
        currentRow = row;
        FXColorDialog chooser(this, "Choose color");
        // With this dialog as target the chooser reports colours while it is still open, so the
        // view can follow the choice before it is confirmed.
        chooser.setTarget(this);
        chooser.setSelector(ID_LIVE_TYPE_COLOR);
        if (runModalDialog(chooser, PLACEMENT_CURSOR) != 0) {
            const FXColor color = chooser.getRGBA();
            setTypeColor(doc, row, color);
            static_cast<MyTableItem*>(typeTable->getItem(row, 1))->color = color;
            typeTable->updateItem(row, 1);
            doc.markModified();
            // The accepted colour becomes the one that a later cancel returns to.
            saveTypeColors();
        } else {
            // The previews have already overwritten the document's colour, so cancelling has to
            // put the saved ones back. If a red type was previewed in blue and then green, red
            // returns from the copy.
            for (int i = 0; i < doc.typeCount(); ++i) doc.typeColors[size_t(i)] = savedTypeColors[size_t(i)];
        }
        // Needed after a cancel too, since the view may still show the last preview.
        rebuild();
    }
    return 1;
}

// Handles the previews of the open colour chooser. It writes the colour but neither the table cell
// nor the modified mark, because a cancel may still take the colour back. The range test keeps the
// index inside the colour array.
long DisplayParametersDialog::onCmdLiveTypeColor(FXObject*, FXSelector, void* data) {
    if (document == nullptr || currentRow < 0 || currentRow >= MAX_TYPES) return 1;
    document->doc.typeColors[size_t(currentRow)] = colorOf(data);
    rebuild();
    return 1;
}

// Gives all types the radius of the current row. With sizes 1.2, 0.8 and 1.5 and the second row
// current, all three become 0.8.
long DisplayParametersDialog::onCmdSameSize(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    DocumentData& doc = document->doc;
    snapshot();
    const FXint current = typeTable->getCurrentRow();
    if (current < 0 || current >= typeTable->getNumRows()) return 1;
    const FXString text = typeTable->getItemText(current, 2);
    const std::optional<double> radius = readLeadingReal(text.text());
    // Checked before the loop, so an unreadable size cannot leave some of the rows changed and
    // others not.
    if (!radius) return 1;
    for (FXint i = 0; i < typeTable->getNumRows(); ++i) {
        typeTable->setItemText(i, 2, text);
        setTypeRadius(doc, i, *radius);
    }
    doc.markModified();
    rebuild();
    return 1;
}

// The search fills a separate list and the document keeps its old bonds until it has finished,
// which is why a cancel needs no clean-up.
long DisplayParametersDialog::onCmdBuildBonds(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    BondLists found;
    if (!runLongWork(this, "Building bonds...",
                     [&](WorkProgress& progress) { return findBondsByDistance(document->doc, found, progress); }))
        return 1;  // cancelled: nothing changed
    // The snapshot keeps the bonds from before the new list.
    snapshot();
    // Replaces the document's bonds with the finished list; this must come after the snapshot, or
    // undo would keep the new bonds.
    takeBonds(document->doc, found);
    document->doc.markModified();
    // While bonds are hidden the new list changes nothing on screen, so no redraw is requested.
    if (showBondsCheck->getCheck()) rebuild();
    return 1;
}

long DisplayParametersDialog::onUpdBuildBonds(FXObject* sender, FXSelector, void*) {
    const bool on = autoRebuildCheck->getCheck() == TRUE;
    sender->handle(this, FXSEL(SEL_COMMAND, on ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE), nullptr);
    return 1;
}

// A refused entry leaves the stored factor alone. An accepted one is only stored: the bonds
// already shown stay as they are, since no redraw or search is started here.
long DisplayParametersDialog::onCmdBondMin(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    if (!numberFieldsAcceptable({{bondMinField, "min factor", NumberRule::real().nonNegative()}})) return 1;
    document->doc.bondMin = fieldDouble(bondMinField);
    document->doc.markModified();
    return 1;
}

// Works as for the lower factor. The two are checked one at a time, so this handler does not
// compare the upper factor with the lower.
long DisplayParametersDialog::onCmdBondMax(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    if (!numberFieldsAcceptable({{bondMaxField, "max factor", NumberRule::real().nonNegative()}})) return 1;
    document->doc.bondMax = fieldDouble(bondMaxField);
    document->doc.markModified();
    return 1;
}

// Bound to both the changed and the command message, so the view follows while the value is being
// changed. The value is a percentage from 0 to 100, stepped by 5.
long DisplayParametersDialog::onCmdBondRadius(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    snapshot();
    document->doc.bondRadiusPercent = bondRadiusSpinner->getValue();
    document->doc.markModified();
    rebuild();
    return 1;
}

long DisplayParametersDialog::onCmdShowBonds(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    // A toolkit check button can also report MAYBE, so comparing with TRUE counts anything but a
    // definite check as off.
    document->doc.showBonds = showBondsCheck->getCheck() == TRUE ? 1 : 0;
    document->doc.markModified();
    rebuild();
    return 1;
}

// Besides storing the flag, this opens or locks the scale spinner, keeping it in step with the
// rule that loadFromDocument applies.
long DisplayParametersDialog::onCmdCpkView(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    const bool on = cpkViewCheck->getCheck() == TRUE;
    document->doc.cpkSpheres = on ? 1 : 0;
    if (on)
        atomScaleSpinner->enable();
    else
        atomScaleSpinner->disable();
    document->doc.markModified();
    rebuild();
    return 1;
}

// Switching it off only stops the following: no redraw is requested, and this handler leaves the
// present bonds in place.
long DisplayParametersDialog::onCmdAutoRebuild(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    document->doc.autoBonds = autoRebuildCheck->getCheck() == TRUE ? 1 : 0;
    document->doc.markModified();
    // From now on the bonds follow the structure, beginning with the one shown.
    if (document->doc.autoBonds != 0) rebuild();
    return 1;
}

// Takes effect at once through a redraw; the spinner is enabled only in the CPK view, so the scale
// cannot be edited outside it.
long DisplayParametersDialog::onCmdAtomScale(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    document->doc.sphereScale = atomScaleSpinner->getValue();
    rebuild();
    return 1;
}

// Sets both buttons itself, so that they stay opposite to each other. The viewer redraws on its
// own when its projection changes, so no change is marked for the document here.
void DisplayParametersDialog::setProjection(bool orthogonal) {
    orthogonalRadio->setCheck(orthogonal);
    perspectiveRadio->setCheck(!orthogonal);
    if (document == nullptr) return;
    if (FXGLViewer* viewer = document->getViewer())
        viewer->setProjection(orthogonal ? FXGLViewer::PARALLEL : FXGLViewer::PERSPECTIVE);
    document->doc.parallelProjection = orthogonal ? 1 : 0;
}

long DisplayParametersDialog::onCmdOrthogonal(FXObject*, FXSelector, void*) {
    setProjection(true);
    return 1;
}

long DisplayParametersDialog::onCmdPerspective(FXObject*, FXSelector, void*) {
    setProjection(false);
    return 1;
}

// Common path of the three contour buttons. Each button is set by comparison with the mode, so
// exactly one is checked; unlike the projection, the box belongs to the document's scene and needs
// a rebuild.
void DisplayParametersDialog::setContour(CellBoxMode mode) {
    hideRadio->setCheck(mode == CellBoxMode::Hidden);
    unitCellRadio->setCheck(mode == CellBoxMode::UnitCell);
    latticeRadio->setCheck(mode == CellBoxMode::Lattice);
    if (document == nullptr) return;
    document->doc.cellBoxMode = mode;
    document->doc.markModified();
    rebuild();
}

long DisplayParametersDialog::onCmdContourHide(FXObject*, FXSelector, void*) {
    setContour(CellBoxMode::Hidden);
    return 1;
}

long DisplayParametersDialog::onCmdContourUnitCell(FXObject*, FXSelector, void*) {
    setContour(CellBoxMode::UnitCell);
    return 1;
}

long DisplayParametersDialog::onCmdContourLattice(FXObject*, FXSelector, void*) {
    setContour(CellBoxMode::Lattice);
    return 1;
}

long DisplayParametersDialog::onCmdSelectionColor(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    snapshot();
    document->doc.selectionColor = wellColor(selectionColorWell);
    // With nothing selected the colour appears nowhere, so the redraw is skipped and the stored
    // colour serves the next selection.
    if (document->doc.selectedCount > 0) document->doc.markChanged(DocumentChange::Appearance);
    return 1;
}

// Sets one plain background by giving both ends of the viewer's gradient the same colour. The
// other two wells are updated without notification, so their handlers do not run. Only the viewer
// changes now; onCmdClose copies the wells into the document.
long DisplayParametersDialog::onCmdBackground(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    snapshot();
    const FXColor color = wellColor(backgroundWell);
    topBackWell->setRGBA(color);
    bottomBackWell->setRGBA(color);
    if (FXGLViewer* viewer = document->getViewer()) {
        viewer->setBackgroundColor(FXVec4f(color), FALSE);
        viewer->setBackgroundColor(FXVec4f(color), TRUE);
    }
    return 1;
}

// Changes the upper end of the gradient only, which FALSE selects. The document's own field waits
// for onCmdClose.
long DisplayParametersDialog::onCmdTopBack(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    snapshot();
    if (FXGLViewer* viewer = document->getViewer()) viewer->setBackgroundColor(FXVec4f(wellColor(topBackWell)), FALSE);
    return 1;
}

// The counterpart for the lower end, which TRUE selects; different colours in the two wells give a
// gradient.
long DisplayParametersDialog::onCmdBottomBack(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    snapshot();
    if (FXGLViewer* viewer = document->getViewer())
        viewer->setBackgroundColor(FXVec4f(wellColor(bottomBackWell)), TRUE);
    return 1;
}

long DisplayParametersDialog::onCmdBondColor(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    snapshot();
    document->doc.bondColor = wellColor(bondColorWell);
    rebuild();
    return 1;
}

// The toolkit sends this update message repeatedly while idle, so the well follows the check box
// without onCmdAutoBondColors having to touch it. A single bond colour has no use while colours
// follow the atom types, hence the well is disabled then.
long DisplayParametersDialog::onUpdBondColor(FXObject* sender, FXSelector, void*) {
    const bool automatic = autoBondColorsCheck->getCheck() == TRUE;
    sender->handle(this, FXSEL(SEL_COMMAND, automatic ? FXWindow::ID_DISABLE : FXWindow::ID_ENABLE), nullptr);
    return 1;
}

// The single bond colour stays stored while this is on, so switching it off brings that colour
// back.
long DisplayParametersDialog::onCmdAutoBondColors(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    document->doc.bondColorByType = autoBondColorsCheck->getCheck() == TRUE ? 1 : 0;
    document->doc.markModified();
    rebuild();
    return 1;
}

long DisplayParametersDialog::onCmdLabelColor(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    snapshot();
    document->doc.labelColor = wellColor(labelColorWell);
    rebuild();
    return 1;
}

long DisplayParametersDialog::onCmdHideAxisLabels(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    document->doc.hideAxisLabels = hideAxisLabelsCheck->getCheck() == TRUE ? 1 : 0;
    document->doc.markModified();
    rebuild();
    return 1;
}

long DisplayParametersDialog::onCmdBoxColor(FXObject*, FXSelector, void*) {
    if (document == nullptr) return 1;
    snapshot();
    document->doc.cellBoxColor = wellColor(boxColorWell);
    rebuild();
    return 1;
}

// The tab book passes the index in the data pointer itself, not through it, so it is converted and
// never dereferenced.
long DisplayParametersDialog::onCmdTab(FXObject*, FXSelector, void* data) {
    currentTab = FXint(FXival(data));
    return 1;
}

long DisplayParametersDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    const char* pages[3] = {"atomtab.htm", "bondtab.htm", "misctab.htm"};
    // The range test protects the array: index 1 opens the bond page, while anything outside 0 to
    // 2 falls back to the atom page.
    const int tab = currentTab >= 0 && currentTab < 3 ? currentTab : 0;
    openHelpPage(document, pages[tab]);
    return 1;
}

// Collects the wells before comparing, because the background handlers changed only the viewer and
// their colours would otherwise be lost to the document and missed by the comparison.
long DisplayParametersDialog::onCmdClose(FXObject*, FXSelector, void*) {
    if (document != nullptr) {
        DocumentData& doc = document->doc;
        doc.backgroundColor = wellColor(backgroundWell);
        doc.backgroundTop = wellColor(topBackWell);
        doc.backgroundBottom = wellColor(bottomBackWell);
        doc.bondColor = wellColor(bondColorWell);
        doc.bondColorByType = autoBondColorsCheck->getCheck() == TRUE ? 1 : 0;
        // Only a change marks the document: a look at the settings does not.
        if (!(displayLookOf(doc) == openedLook)) doc.markModified();
        doc.openDialogFlags.display = 0;
    }
    // Leaves the closing to the toolkit's accept handling, which hides the dialog and so also runs
    // hide.
    handle(this, FXSEL(SEL_COMMAND, FXDialogBox::ID_ACCEPT), nullptr);
    return 1;
}
