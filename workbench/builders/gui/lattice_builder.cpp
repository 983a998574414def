/*
 * Lets the user describe a crystal on six tabs and builds it into the document. The widgets hold
 * the working state, so fillFromDocument must run after construction and before the dialog is
 * shown. A change of group, symbol or setting updates the other two, then the alternative names
 * and the locks on the cell parameters. The asymmetric table can be expanded into the unit cell
 * table, and both stay editable. Apply and Ok gather everything into one description, check it,
 * build the atoms beside the document and replace its contents only when that has succeeded.
 */
#include "builders/gui/lattice_builder.h"

#include <algorithm>
#include <cmath>

#include "builders/gui/builder_widgets.h"
#include "document/gui/document_window.h"
#include "document/gui/long_work.h"
#include "document/lattice.h"
#include "platform/number_text.h"
#include "platform/gui/dialog_support.h"
#include "platform/message_box.h"

using namespace FX;
using namespace builder_ui;

// clang-format off
FXDEFMAP(LatticeBuilder) LatticeBuilderMap[] = {
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_SYMBOL, LatticeBuilder::onCmdSpaceGroupSymbol),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_FILTER, LatticeBuilder::onCmdGroupFilter),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_GROUP_NUMBER, LatticeBuilder::onCmdGroupNumber),
    FXMAPFUNC(SEL_CHANGED, LatticeBuilder::ID_GROUP_NUMBER, LatticeBuilder::onCmdGroupNumber),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_SETTING, LatticeBuilder::onCmdSetting),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_LENGTH_A, LatticeBuilder::onCmdLengthA),
    FXMAPFUNC(SEL_CHANGED, LatticeBuilder::ID_LENGTH_A, LatticeBuilder::onCmdLengthA),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_ALPHA, LatticeBuilder::onCmdAlpha),
    FXMAPFUNC(SEL_CLICKED, LatticeBuilder::ID_ASYMMETRIC_TABLE, LatticeBuilder::onClickedAsymmetricTable),
    FXMAPFUNC(SEL_CLICKED, LatticeBuilder::ID_UNIT_TABLE, LatticeBuilder::onClickedUnitTable),
    FXMAPFUNCS(SEL_COMMAND, LatticeBuilder::ID_ASYMMETRIC_X, LatticeBuilder::ID_ASYMMETRIC_Z, LatticeBuilder::onCmdAsymmetricCoordinate),
    FXMAPFUNCS(SEL_CHANGED, LatticeBuilder::ID_ASYMMETRIC_X, LatticeBuilder::ID_ASYMMETRIC_Z, LatticeBuilder::onCmdAsymmetricCoordinate),
    FXMAPFUNCS(SEL_COMMAND, LatticeBuilder::ID_UNIT_X, LatticeBuilder::ID_UNIT_Z, LatticeBuilder::onCmdUnitCoordinate),
    FXMAPFUNCS(SEL_CHANGED, LatticeBuilder::ID_UNIT_X, LatticeBuilder::ID_UNIT_Z, LatticeBuilder::onCmdUnitCoordinate),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_ASYMMETRIC_ELEMENT, LatticeBuilder::onCmdAsymmetricElement),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_UNIT_ELEMENT, LatticeBuilder::onCmdUnitElement),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_ADD_ASYMMETRIC_ATOM, LatticeBuilder::onCmdAddAsymmetricAtom),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_ADD_UNIT_ATOM, LatticeBuilder::onCmdAddUnitAtom),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_CLEAR_ASYMMETRIC_CELL, LatticeBuilder::onCmdClearAsymmetricCell),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_CLEAR_UNIT_CELL, LatticeBuilder::onCmdClearUnitCell),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_DELETE_ASYMMETRIC_ATOM, LatticeBuilder::onCmdDeleteAsymmetricAtom),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_DELETE_UNIT_ATOM, LatticeBuilder::onCmdDeleteUnitAtom),
    FXMAPFUNCS(SEL_UPDATE, LatticeBuilder::ID_CLEAR_ASYMMETRIC_CELL, LatticeBuilder::ID_DELETE_ASYMMETRIC_ATOM, LatticeBuilder::onUpdAsymmetricButtons),
    FXMAPFUNC(SEL_UPDATE, LatticeBuilder::ID_CLEAR_UNIT_CELL, LatticeBuilder::onUpdUnitButtons),
    FXMAPFUNC(SEL_UPDATE, LatticeBuilder::ID_DELETE_UNIT_ATOM, LatticeBuilder::onUpdUnitButtons),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_BUILD_UNIT_CELL, LatticeBuilder::onCmdBuildUnitCell),
    FXMAPFUNCS(SEL_COMMAND, LatticeBuilder::ID_COUNT_A, LatticeBuilder::ID_COUNT_C, LatticeBuilder::onCmdSuperCellCount),
    FXMAPFUNCS(SEL_CHANGED, LatticeBuilder::ID_COUNT_A, LatticeBuilder::ID_COUNT_C, LatticeBuilder::onCmdSuperCellCount),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_APPLY, LatticeBuilder::onCmdApply),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_OK, LatticeBuilder::onCmdOk),
    FXMAPFUNCS(SEL_UPDATE, LatticeBuilder::ID_APPLY, LatticeBuilder::ID_OK, LatticeBuilder::onUpdApply),
    FXMAPFUNC(SEL_UPDATE, LatticeBuilder::ID_CELL_VECTORS, LatticeBuilder::onUpdCellVectors),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_HELP, LatticeBuilder::onCmdHelp),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_TAB, LatticeBuilder::onCmdTab),
    FXMAPFUNCS(SEL_LEFTBUTTONPRESS, LatticeBuilder::ID_TABLE_HEADER, LatticeBuilder::ID_TABLE_HEADER, LatticeBuilder::onCmdIgnore),
    FXMAPFUNC(SEL_COMMAND, LatticeBuilder::ID_TABLE_HEADER, LatticeBuilder::onCmdIgnore),
    FXMAPFUNC(SEL_CHANGED, LatticeBuilder::ID_TABLE_HEADER, LatticeBuilder::onCmdIgnore),
    FXMAPFUNC(SEL_CLICKED, LatticeBuilder::ID_TABLE_HEADER, LatticeBuilder::onCmdIgnore),
};
// clang-format on

FXIMPLEMENT(LatticeBuilder, FXDialogBox, LatticeBuilderMap, ARRAYNUMBER(LatticeBuilderMap))

namespace {

// Indices into parameters and cellScratch. The order must match the fields made in buildCellPage
// and the values listed in fillFromDocument.
enum Parameter { A, B, C, ALPHA, BETA, GAMMA };

// Indexed by currentTab, so the order must be that in which the constructor makes the pages.
const char* const HELP_PAGES[6] = {"spacegrptab.htm", "celltab.htm",     "asymtab.htm",
                                   "cellvectab.htm",  "unitcelltab.htm", "supercelltab.htm"};

// A static combo box accepts no typing, so its text comes from its list. The casts join flags that
// belong to different enumerations.
constexpr FXuint STATIC_COMBO = FXuint(COMBOBOX_STATIC) | FXuint(FRAME_SUNKEN) | FXuint(FRAME_THICK);

// Without padding, so that a nested row lines up with its neighbours.
FXHorizontalFrame* row(FXComposite* parent) { return new FXHorizontalFrame(parent, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0); }

FXVerticalFrame* page(FXTabBook* tabs, const char* caption) {
    // A tab book takes its children in pairs, a tab item followed by its page, so these two must
    // be created in this order.
    new FXTabItem(tabs, caption);
    return new FXVerticalFrame(tabs, FRAME_RAISED | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_FILL_Y);
}

// The atom table of a panel: four columns "Atom", "A", "B", "C", cells
// edited in place, headers reporting to the dialog.
FXTable* atomTable(FXComposite* parent, FXObject* target, FXSelector id) {
    // The sunken frame fixes the size at 260 by 200. The four columns of 50 take 200 of the width,
    // which leaves 60 for the row numbers and a scroll bar.
    FXVerticalFrame* frame =
        new FXVerticalFrame(parent, FRAME_SUNKEN | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 260, 200, 0, 0, 0, 0);
    FXTable* table = new FXTable(frame, target, id, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    table->setTableSize(0, 4);
    const char* headers[4] = {"Atom", "A", "B", "C"};
    for (int c = 0; c < 4; ++c) {
        table->setColumnText(c, headers[c]);
        table->setColumnWidth(c, 50);
    }
    table->setRowHeaderMode(0);  // as wide as its numbers
    // A table is normally the target of its own headers and selects or resizes by their messages.
    // Sending them to the dialog instead, where onCmdIgnore swallows them, switches that off.
    for (FXHeader* header : {table->getColumnHeader(), table->getRowHeader()}) {
        header->setTarget(target);
        header->setSelector(LatticeBuilder::ID_TABLE_HEADER);
    }
    return table;
}

// A cell without volume has no density: nothing is shown rather than "inf".
FXString densityText(double density) { return std::isfinite(density) ? numberText(density) : FXString::null; }

}  // namespace

// Only builds the widgets; the values come with fillFromDocument. The pages must be made in the
// order of HELP_PAGES, since the tab number picks the help page.
LatticeBuilder::LatticeBuilder(DocumentWindow* owner)
    : FXDialogBox(owner, "LatticeBuilder", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE | DECOR_MENU), document(owner) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    tabs = new FXTabBook(content, this, ID_TAB, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    buildGroupsPage();
    buildCellPage();
    FXVerticalFrame* asymmetricSide =
        buildAtomPage("Asymmetric Cell\tAsymmetric Cell\tSwitch to asymmetric cell panel.", asymmetric,
                      ID_ASYMMETRIC_TABLE, ID_ASYMMETRIC_X, ID_ASYMMETRIC_ELEMENT, ID_ADD_ASYMMETRIC_ATOM,
                      ID_DELETE_ASYMMETRIC_ATOM, ID_CLEAR_ASYMMETRIC_CELL);
    new FXButton(asymmetricSide, "Build unit cell", nullptr, this, ID_BUILD_UNIT_CELL, BUILDER_BUTTON);
    rebuildCheck = new FXCheckButton(asymmetricSide, "Rebuild unit cell on OK command");
    buildVectorsPage();
    buildAtomPage("Unit Cell\tUnit Cell\tSwitch to unit cell panel.", unit, ID_UNIT_TABLE, ID_UNIT_X, ID_UNIT_ELEMENT,
                  ID_ADD_UNIT_ATOM, ID_DELETE_UNIT_ATOM, ID_CLEAR_UNIT_CELL);
    buildSuperCellPage();

    FXHorizontalFrame* buttons = buttonRow(content);
    new FXButton(buttons, "&Ok", nullptr, this, ID_OK, BUILDER_BUTTON);
    new FXButton(buttons, "&Cancel", nullptr, this, ID_CANCEL, BUILDER_BUTTON);
    new FXButton(buttons, "&Apply Now", nullptr, this, ID_APPLY, BUILDER_BUTTON);
    new FXButton(buttons, "&Help", nullptr, this, ID_HELP, BUILDER_BUTTON);

    // Both lists stay hidden until a group is known that has settings or other names.
    showWithLabel(settingLabel, settings, false);
    showWithLabel(otherNamesLabel, otherNamesList, false);
    // Lowered again in hide(), together with the crystalBuilder flag that the opening command
    // raises.
    document->doc.dialogActive = 1;
}

void LatticeBuilder::buildGroupsPage() {
    FXVerticalFrame* groupsPage = page(tabs, "Space Groups\tSpace Groups\tSwitch to space groups panel.");
    FXGroupBox* groups = new FXGroupBox(groupsPage, "Space Groups Data", BUILDER_GROUP | LAYOUT_FILL_Y);
    FXMatrix* grid = new FXMatrix(groups, 2, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    new FXLabel(grid, "Group number");
    groupNumber = new FXSpinner(grid, 5, this, ID_GROUP_NUMBER, FRAME_SUNKEN | FRAME_THICK);
    // There are 230 space groups in three dimensions. The group filter later narrows this range.
    groupNumber->setRange(1, 230);
    groupNumber->setTipText("Space group number");
    new FXLabel(grid, "Select space group");
    symbols = new FXComboBox(grid, 20, this, ID_SYMBOL, STATIC_COMBO);
    symbols->setNumVisible(5);
    // This only names the order. Appending does not sort, so each refill of the list calls
    // sortItems afterwards.
    symbols->setSortFunc(FXList::ascending);
    new FXLabel(grid, "Select groups to show");
    filter = new FXComboBox(grid, 20, this, ID_FILTER, STATIC_COMBO);
    // The position of an item is the index handed to filterSymbols and groupFilterRange, so this
    // list must stay unsorted.
    for (int k = 0; k < GROUP_FILTER_COUNT; ++k) filter->appendItem(groupFilterName(k));
    filter->setNumVisible(5);
    FXHorizontalFrame* settingRow = row(groups);
    settingLabel = new FXLabel(settingRow, "Extensions");
    settings = new FXComboBox(settingRow, 10, this, ID_SETTING, STATIC_COMBO);
    settings->setNumVisible(5);
    FXHorizontalFrame* otherRow = row(groups);
    otherNamesLabel = new FXLabel(otherRow, " Other names");
    // Has no target: choosing another name is for information and changes nothing else.
    otherNamesList = new FXComboBox(otherRow, 15, nullptr, 0, STATIC_COMBO);
}

void LatticeBuilder::buildCellPage() {
    FXVerticalFrame* cellPage = page(tabs, "Cell\tCell\tSwitch to cell panel.");
    FXGroupBox* cell = new FXGroupBox(cellPage, "Cell data", BUILDER_GROUP);
    // Seven columns hold three pairs of label and field plus the unit, so a, b, c fill the first
    // row and the angles the second.
    FXMatrix* cellGrid = new FXMatrix(cell, 7, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    const char* names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    for (int k = 0; k < 6; ++k) {
        new FXLabel(cellGrid, names[k]);
        // The message ids count up from ID_LENGTH_A in step with Parameter, so k gives both the
        // field and its id.
        parameters[k] = realField(cellGrid, 7, this, ID_LENGTH_A + k);
        if (k == C) new FXLabel(cellGrid, "( Angstroms )");
        if (k == GAMMA) new FXLabel(cellGrid, "( Degrees )");
    }
    systemLabel = new FXLabel(cellPage, "Crystal system:");
}

// A page of atom positions (the asymmetric cell's or the unit cell's): the
// table, the fields of a position, the element and the buttons; returns the
// side column, where the asymmetric page adds its own.
FXVerticalFrame* LatticeBuilder::buildAtomPage(const char* caption, AtomPanel& panel, FXSelector tableId,
                                               FXSelector fieldId, FXSelector elementId, FXSelector addId,
                                               FXSelector deleteId, FXSelector clearId) {
    FXHorizontalFrame* frame = new FXHorizontalFrame(page(tabs, caption), LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* positions = new FXGroupBox(frame, "Atom positions(fractional)", BUILDER_GROUP | LAYOUT_FILL_Y);
    panel.table = atomTable(positions, this, tableId);
    FXVerticalFrame* side = new FXVerticalFrame(frame, LAYOUT_FILL_Y);
    FXGroupBox* edit = new FXGroupBox(side, "Edit positions", BUILDER_GROUP);
    FXMatrix* fields = new FXMatrix(edit, 2, MATRIX_BY_COLUMNS);
    const char* axes[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
        new FXLabel(fields, axes[k]);
        // The three ids must be consecutive: the coordinate handlers subtract the first one to get
        // the axis back.
        panel.fields[size_t(k)] = realField(fields, 10, this, fieldId + k);
        panel.fields[size_t(k)]->setText("0.");
    }
    FXGroupBox* change = new FXGroupBox(side, "Change Atom", BUILDER_GROUP);
    panel.elements = new ChoiceBox(change, 5, this, elementId, STATIC_COMBO);
    new FXButton(side, "Add Atom", nullptr, this, addId, BUILDER_BUTTON);
    new FXButton(side, "Delete Atom", nullptr, this, deleteId, BUILDER_BUTTON);
    new FXButton(side, "Clear", nullptr, this, clearId, BUILDER_BUTTON);
    return side;
}

void LatticeBuilder::buildVectorsPage() {
    FXVerticalFrame* vectorsPage = page(tabs, "Cell Vectors\tCell Vectors\tSwitch to cell vectors panel.");
    FXGroupBox* vectors = new FXGroupBox(vectorsPage, "Unit cell vectors(angstroms)", BUILDER_GROUP);
    FXMatrix* vectorGrid = new FXMatrix(vectors, 6, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    const char* vectorNames[9] = {"Ax", "Ay", "Az", "Bx", "By", "Bz", "Cx", "Cy", "Cz"};
    for (int k = 0; k < 9; ++k) {
        new FXLabel(vectorGrid, vectorNames[k]);
        // Only Ax has a target. Its update message is enough, because onUpdCellVectors refills all
        // nine fields at once.
        vectorFields[size_t(k)] = k == 0 ? realField(vectorGrid, 10, this, ID_CELL_VECTORS) : realField(vectorGrid, 10);
        vectorFields[size_t(k)]->disable();
    }
    noCellLabel = new FXLabel(vectors, FXString::null);
}

void LatticeBuilder::buildSuperCellPage() {
    FXVerticalFrame* superPage = page(tabs, "Super Cell\tSuper Cell\tSwitch to supercell panel.");
    FXGroupBox* super = new FXGroupBox(superPage, "SuperCell data(box size in fractional units)", BUILDER_GROUP);
    FXMatrix* superGrid = new FXMatrix(super, 4, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (int k = 0; k < 3; ++k) {
        new FXLabel(superGrid, superCellCountLabel(k).c_str());
        counts[size_t(k)] = new FXSpinner(superGrid, 8, this, ID_COUNT_A + k, FRAME_SUNKEN | FRAME_THICK);
        // The spinner also admits zero and negative counts; apply() turns to this tab when the
        // check fails with a count below 1.
        counts[size_t(k)]->setRange(-SUPER_CELL_COUNT_LIMIT, SUPER_CELL_COUNT_LIMIT);
        counts[size_t(k)]->setValue(1);
        new FXLabel(superGrid, "box size");
        boxSizes[size_t(k)] = realField(superGrid, 7);
        // The box size follows the count through onCmdSuperCellCount, so both start at 1.
        boxSizes[size_t(k)]->setText("1");
        boxSizes[size_t(k)]->disable();
    }
    FXHorizontalFrame* densityRow = row(super);
    new FXLabel(densityRow, "Lattice Density (g/cm^3):");
    densityField = readOnlyField(densityRow, 10);
    manualBoxCheck = new FXCheckButton(super, "Allow me to change box size manually");
    manualBoxCheck->disable();
}

// The accept and cancel commands of a dialog box end in hide(), which makes this the place to
// lower the flags. A crystalBuilder flag left standing would keep the menu command grey.
void LatticeBuilder::hide() {
    if (document != nullptr) {
        document->doc.dialogActive = 0;
        document->doc.openDialogFlags.crystalBuilder = 0;
    }
    FXDialogBox::hide();
}

// --- Filling from the document

void LatticeBuilder::fillFromDocument() {
    // Loads every tab from the document. The order matters: the group number and setting come
    // before the names and locks that read them, and the element lists before the tables that
    // search them.
    DocumentData& doc = document->doc;
    const ReferenceData& g = *document->doc.referenceData();
    symbols->clearItems();
    for (const std::string& symbol : allSymbols(g)) symbols->appendItem(symbol.c_str());
    symbols->sortItems();
    filter->setCurrentItem(0);
    otherNamesList->setNumVisible(5);

    // The symbol is looked up from number and setting, stored in the document, and then turned
    // back into a number. If the symbol is unknown to that second search, the document keeps the
    // number it had.
    const std::string symbol = g.spaceGroupSymbol(doc.spaceGroup, doc.spaceGroupSetting);
    doc.spaceGroupSymbol = symbol;
    const int item = exactItem(symbols, symbol);
    // A symbol that is not in the list selects the first item.
    symbols->setCurrentItem(item >= 0 ? item : 0);
    const int number = g.findSpaceGroupNumber(symbol);
    if (number > 0) doc.spaceGroup = number;
    groupNumber->setValue(doc.spaceGroup);

    // The document keeps the setting's code; the builder shows its name.
    const std::vector<std::string> names = settingNamesOfGroup(g, doc.spaceGroup);
    settings->clearItems();
    if (names.empty()) {
        settingName.clear();
    } else {
        for (const std::string& name : names) settings->appendItem(name.c_str());
        settingName = doc.spaceGroupSetting.empty() ? std::string() : settingNameOfCode(doc.spaceGroupSetting);
        chooseItem(settings, settingName);
    }
    showWithLabel(settingLabel, settings, !names.empty());
    // Must follow the setting of the spinner, because showOtherNames decides by the spinner's
    // number whether to show the list.
    showOtherNames(otherNames(g, doc.spaceGroup, settingName, symbol, OtherNamesRule::Opening));

    const double values[6] = {doc.cellA, doc.cellB, doc.cellC, doc.cellAlpha, doc.cellBeta, doc.cellGamma};
    for (int k = 0; k < 6; ++k) parameters[size_t(k)]->setText(numberText(values[k]));
    // Runs once the parameter texts, group number and setting name are all in place, since it
    // passes all three on. True marks the opening of the dialog as against a later change.
    applyLocks(true);

    // Filled before the tables: fillTable shows the first row, and showRow looks up that row's
    // element in these lists.
    fillElementList(asymmetric.elements, doc.referenceData());
    fillElementList(unit.elements, doc.referenceData());
    rebuildCheck->setCheck(doc.rebuildUnitCellOnOk != 0);
    fillTable(asymmetric, asymmetricCellRows(doc));
    // Row r and column c go to field 3 * r + c, so the second vector's y component is field 4,
    // labelled By. These are the document's own vectors; onUpdCellVectors then works them out from
    // the typed parameters.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) vectorFields[size_t(3 * r + c)]->setText(numberText(doc.cellMatrix[r][c]));
    fillTable(unit, unitCellRows(doc));

    const int32_t superCounts[3] = {doc.superCellN1, doc.superCellN2, doc.superCellN3};
    for (int k = 0; k < 3; ++k) {
        counts[size_t(k)]->setRange(-SUPER_CELL_COUNT_LIMIT, SUPER_CELL_COUNT_LIMIT);
        counts[size_t(k)]->setValue(superCounts[k]);
        boxSizes[size_t(k)]->setText(FXStringVal(superCounts[k]));
    }
    // A two-dimensional CSL bicrystal keeps its one period along c.
    if (doc.interfaceLabels != 0 && doc.cslSettings.choices[0] != 0) counts[2]->disable();
    // Comes last because it reads the parameter fields filled above.
    showCrystalDensity();
}

void LatticeBuilder::showCrystalDensity() {
    // Takes the cell from the fields as typed, not from the document, so the density can be seen
    // before the crystal is applied.
    std::array<double, 6> cell{};
    for (size_t k = 0; k < 6; ++k) cell[k] = fieldDouble(parameters[k]);
    densityField->setText(densityText(crystalDensity(document->doc, cell)));
}

// --- Space group and setting

void LatticeBuilder::showOtherNames(const std::vector<std::string>& names) {
    // Visibility goes by the number in the spinner and not by the names passed in, so callers must
    // set the spinner first.
    const bool shown = hasOtherNames(groupNumber->getValue());
    otherNamesList->clearItems();
    for (const std::string& name : names) otherNamesList->appendItem(name.c_str());
    if (shown && otherNamesList->getNumItems() > 0) otherNamesList->setCurrentItem(0);
    showWithLabel(otherNamesLabel, otherNamesList, shown);
}

// Fills the settings list for a group and sets settingName, which the locks and the unit cell
// build read. The caller passes a setting code, while the list and settingName hold names.
void LatticeBuilder::showSettings(int number, const std::string& code) {
    const std::vector<std::string> names = settingNamesOfGroup(*document->doc.referenceData(), number);
    if (names.empty()) {
        // An old name left here would be applied to a group without settings. The old items may
        // stay, since the list is hidden below.
        settingName.clear();
    } else {
        settings->clearItems();
        for (const std::string& name : names) settings->appendItem(name.c_str());
        settingName = settingNameOfCode(code);
        chooseItem(settings, settingName);
    }
    showWithLabel(settingLabel, settings, !names.empty());
}

// Makes the other widgets follow a chosen symbol. The number and the setting must be in place
// before applyLocks, which reads both. A symbol without a group number leaves the dialog as it
// was.
void LatticeBuilder::chooseSymbol(const std::string& symbol) {
    const ReferenceData& g = *document->doc.referenceData();
    const int number = g.findSpaceGroupNumber(symbol);
    if (number < 1) return;
    // Setting the value from code sends no command, so this does not start onCmdGroupNumber in
    // turn.
    groupNumber->setValue(number);
    // Stays empty if no setting is found for the symbol.
    std::string code;
    g.findSpaceGroupSetting(symbol, code);
    showSettings(number, code);
    showOtherNames(otherNames(g, number, code, symbol, OtherNamesRule::Symbol));
    applyLocks();
}

long LatticeBuilder::onCmdSpaceGroupSymbol(FXObject*, FXSelector, void*) {
    chooseSymbol(symbols->getText().text());
    return 1;
}

// Limits both the symbol list and the number spinner to one family of groups, then selects its
// first group and lets the symbol handler update the rest.
long LatticeBuilder::onCmdGroupFilter(FXObject*, FXSelector, void*) {
    const int index = filter->getCurrentItem();
    const GroupRange range = groupFilterRange(index);
    symbols->clearItems();
    for (const std::string& symbol : filterSymbols(*document->doc.referenceData(), index))
        symbols->appendItem(symbol.c_str());
    symbols->sortItems();
    groupNumber->setRange(range.firstNumber, range.lastNumber);
    // The first symbol is taken from the reference table by its row, because sorting may have put
    // another one at the top of the list.
    chooseItem(symbols, document->doc.referenceData()->spaceGroupSymbols[size_t(range.firstRow)]);
    return onCmdSpaceGroupSymbol(nullptr, 0, nullptr);
}

// The counterpart of chooseSymbol for the spinner. One number can stand for several symbols, so
// the first row of the group decides the symbol and, through it, the setting.
long LatticeBuilder::onCmdGroupNumber(FXObject*, FXSelector, void*) {
    const ReferenceData& g = *document->doc.referenceData();
    const int number = groupNumber->getValue();
    const int first = g.firstSpaceGroupRow(number);
    // A row at or past the end of the table means that the number was not found.
    if (first >= SPACE_GROUP_ROWS) return 1;
    const std::string symbol = g.spaceGroupSymbols[size_t(first)];
    chooseItem(symbols, symbol);
    std::string code;
    g.findSpaceGroupSetting(symbol, code);
    showSettings(number, code);
    showOtherNames(otherNames(g, number, code, symbol, OtherNamesRule::Number));
    applyLocks();
    return 1;
}

// The number stays and the symbol follows: the chosen name is turned into its code, and number and
// code together give the symbol.
long LatticeBuilder::onCmdSetting(FXObject*, FXSelector, void*) {
    const ReferenceData& g = *document->doc.referenceData();
    settingName = settings->getText().text();
    const std::string code = settingCodeOfName(settingName);
    const int number = groupNumber->getValue();
    const std::string symbol = g.spaceGroupSymbol(number, code);
    chooseItem(symbols, symbol);
    // Only the trigonal groups lock their parameters by the setting.
    if (crystalSystemOfGroup(number) == CrystalSystem::Trigonal) applyLocks();
    showOtherNames(otherNames(g, number, code, symbol, OtherNamesRule::Setting));
    return 1;
}

// --- Cell parameters

ParameterTexts LatticeBuilder::parameterTexts() const {
    // The parameters travel as text, so a number comes back exactly as it was typed unless the
    // locks replace it.
    ParameterTexts texts;
    for (size_t k = 0; k < texts.size(); ++k) texts[k] = fieldText(parameters[k]);
    return texts;
}

void LatticeBuilder::setParameterTexts(const ParameterTexts& texts) {
    // Only fields whose text differs are written, so one that the locks leave alone is not
    // disturbed.
    for (size_t k = 0; k < texts.size(); ++k)
        if (fieldText(parameters[k]) != texts[k]) parameters[k]->setText(texts[k].c_str());
}

// Brings the six parameter fields into line with the group and setting. lockParameters returns the
// texts to show, which fields may be edited and the crystal system label. Has to run after each
// change of group, and after a change of setting where the setting matters.
void LatticeBuilder::applyLocks(bool opening) {
    const ParameterLocks locks = lockParameters(groupNumber->getValue(), settingName, parameterTexts(), opening);
    setParameterTexts(locks.texts);
    for (size_t k = 0; k < parameters.size(); ++k) {
        if (locks.enabled[k])
            parameters[k]->enable();
        else
            parameters[k]->disable();
    }
    systemLabel->setText(locks.label.c_str());
}

// Copies a to b, c or both where the group ties them to it. The map binds this to changes as well
// as commands, so the copies follow while a is being typed.
long LatticeBuilder::onCmdLengthA(FXObject*, FXSelector, void*) {
    const std::array<bool, 2> follow = lengthsFollowingA(groupNumber->getValue(), settingName);
    if (follow[0]) parameters[B]->setText(parameters[A]->getText());
    if (follow[1]) parameters[C]->setText(parameters[A]->getText());
    return 1;
}

// Bound to the command only, so beta and gamma follow once the entry of alpha is finished and not
// at each keystroke.
long LatticeBuilder::onCmdAlpha(FXObject*, FXSelector, void*) {
    if (anglesFollowAlpha(groupNumber->getValue(), settingName)) {
        parameters[BETA]->setText(parameters[ALPHA]->getText());
        parameters[GAMMA]->setText(parameters[ALPHA]->getText());
    }
    return 1;
}

long LatticeBuilder::onUpdCellVectors(FXObject*, FXSelector, void*) {
    // Must come before the angle test, which reads the three angles from cellScratch.
    const Mat3 m = cellVectorsOfTexts(parameterTexts(), cellScratch);
    // Angles no cell has give no vectors: the fields stay empty and say why.
    const bool cell = cellAnglesMakeCell(cellScratch[ALPHA], cellScratch[BETA], cellScratch[GAMMA]);
    // Three angles can each be valid and still not fit together: 30, 30 and 90 degrees close no
    // cell, because no angle may exceed the sum of the other two.
    const FXString why = cell ? FXString::null : FXString("No cell has these angles: it cannot be built.");
    if (noCellLabel->getText() != why) noCellLabel->setText(why);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const FXString text = cell ? numberText(m[r][c]) : FXString::null;
            FXTextField* field = vectorFields[size_t(3 * r + c)];
            // This handler runs again and again as the interface updates, so a field is written
            // only when its text has changed.
            if (field->getText() != text) field->setText(text);
        }
    return 1;
}

// --- Atom tables

std::vector<CrystalAtomRow> LatticeBuilder::rowsOf(const AtomPanel& panel) const {
    // The table itself is the store for the atoms. Its cells are read as text, so edits made in
    // place are included just like those made through the fields.
    std::vector<CrystalAtomRow> rows;
    for (FXint r = 0; r < panel.table->getNumRows(); ++r)
        rows.push_back({panel.table->getItemText(r, 0).text(), panel.table->getItemText(r, 1).text(),
                        panel.table->getItemText(r, 2).text(), panel.table->getItemText(r, 3).text()});
    return rows;
}

std::vector<CrystalAtomRow> LatticeBuilder::asymmetricRows() const { return rowsOf(asymmetric); }
std::vector<CrystalAtomRow> LatticeBuilder::unitRows() const { return rowsOf(unit); }

// The row current and selected whole, its coordinates in the fields and its
// element in the list.
void LatticeBuilder::showRow(AtomPanel& panel, int r) {
    // The row must exist. FALSE in these calls keeps the table from reporting the changes back to
    // the dialog.
    FXTable* table = panel.table;
    table->killSelection(FALSE);
    table->setCurrentItem(r, 0, FALSE);
    table->makePositionVisible(r, 0);
    table->selectRow(r, FALSE);
    // Column 0 holds the symbol, so axis k is in column k + 1.
    for (int k = 0; k < 3; ++k) panel.fields[size_t(k)]->setText(table->getItemText(r, k + 1));
    const int item = exactItem(panel.elements, table->getItemText(r, 0).text());
    // A symbol missing from the list, such as the empty one of a row started by typing, leaves the
    // list's choice unchanged.
    if (item >= 0) panel.elements->setCurrentItem(item);
}

// Replaces the whole contents of a panel and shows the first row. With no rows the table ends up
// empty and the fields at zero.
void LatticeBuilder::fillTable(AtomPanel& panel, const std::vector<CrystalAtomRow>& rows) {
    FXTable* table = panel.table;
    if (table->getNumRows() > 0) table->removeRows(0, table->getNumRows());
    for (FXTextField* field : panel.fields) field->setText("0");
    if (!rows.empty()) table->insertRows(0, FXint(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        const FXint i = FXint(r);
        // The row header counts from 1, the table from 0.
        table->setRowText(i, FXStringVal(i + 1));
        table->setItemText(i, 0, rows[r].symbol.c_str());
        table->setItemText(i, 1, rows[r].a.c_str());
        table->setItemText(i, 2, rows[r].b.c_str());
        table->setItemText(i, 3, rows[r].c.c_str());
    }
    if (rows.empty()) {
        for (FXTextField* field : panel.fields) field->setText("0.");
        return;
    }
    showRow(panel, 0);
}

void LatticeBuilder::clickTable(AtomPanel& panel) {
    const int r = panel.table->getCurrentRow();
    // A table without a current cell reports row -1, so a click beside the atoms is ignored.
    if (panel.table->getNumRows() == 0 || r < 0) return;
    showRow(panel, r);
}

// Writes a coordinate field into the current row. In an empty table it starts a first row without
// an element, so typing can begin before Add Atom has been pressed.
void LatticeBuilder::typeCoordinate(AtomPanel& panel, int column) {
    FXTable* table = panel.table;
    if (table->getNumRows() == 0) {
        table->insertRows(0, 1);
        table->setRowText(0, "1");
        table->setItemText(0, 0, FXString::null);
        table->setCurrentItem(0, 0, FALSE);
    }
    // Keeps the row within the table: with three rows, -1 becomes 0 and 5 becomes 2.
    const int r = std::clamp<int>(table->getCurrentRow(), 0, table->getNumRows() - 1);
    table->setItemText(r, column + 1, panel.fields[size_t(column)]->getText());
}

// Unlike typeCoordinate, this starts no row: with an empty table the choice just waits in the list
// for the next Add Atom.
void LatticeBuilder::chooseElement(AtomPanel& panel) {
    FXTable* table = panel.table;
    const int r = table->getCurrentRow();
    if (table->getNumRows() == 0 || r < 0) return;
    table->setItemText(r, 0, panel.elements->getText());
}

// Appends at the end: with two rows the new one has index 2 and the header 3. Showing it makes it
// current, so coordinates typed next go into the new atom.
void LatticeBuilder::addAtom(AtomPanel& panel) {
    FXTable* table = panel.table;
    const FXint r = table->getNumRows();
    table->insertRows(r, 1);
    table->setRowText(r, FXStringVal(r + 1));
    table->setItemText(r, 0, panel.elements->getText());
    for (int c = 1; c < 4; ++c) table->setItemText(r, c, "0");
    showRow(panel, r);
}

void LatticeBuilder::clearTable(AtomPanel& panel) {
    if (panel.table->getNumRows() > 0) panel.table->removeRows(0, panel.table->getNumRows());
    for (FXTextField* field : panel.fields) field->setText("0");
}

void LatticeBuilder::deleteAtom(AtomPanel& panel) {
    FXTable* table = panel.table;
    const int r = table->getCurrentRow();
    if (table->getNumRows() == 0 || r < 0) return;
    // The selection is dropped while its row still exists.
    table->killSelection(FALSE);
    table->removeRows(r, 1);
    if (table->getNumRows() == 0) {
        for (FXTextField* field : panel.fields) field->setText("0");
        return;
    }
    // The headers are fixed texts, so they are numbered afresh: deleting the second of four rows
    // leaves 1, 3, 4, which become 1, 2, 3.
    for (FXint i = 0; i < table->getNumRows(); ++i) table->setRowText(i, FXStringVal(i + 1));
    // Deleting the last row can leave the current row past the end, so it is brought back to the
    // row that is now last.
    showRow(panel, std::clamp<int>(table->getCurrentRow(), 0, table->getNumRows() - 1));
}

long LatticeBuilder::onClickedAsymmetricTable(FXObject*, FXSelector, void*) {
    clickTable(asymmetric);
    return 1;
}

long LatticeBuilder::onClickedUnitTable(FXObject*, FXSelector, void*) {
    clickTable(unit);
    return 1;
}

long LatticeBuilder::onCmdAsymmetricCoordinate(FXObject*, FXSelector selector, void*) {
    // A selector packs the message type with the id. FXSELID takes out the id, and subtracting the
    // first one gives 0, 1 or 2 for x, y or z.
    typeCoordinate(asymmetric, int(FXSELID(selector)) - ID_ASYMMETRIC_X);
    return 1;
}

long LatticeBuilder::onCmdUnitCoordinate(FXObject*, FXSelector selector, void*) {
    typeCoordinate(unit, int(FXSELID(selector)) - ID_UNIT_X);
    return 1;
}

long LatticeBuilder::onCmdAsymmetricElement(FXObject*, FXSelector, void*) {
    chooseElement(asymmetric);
    return 1;
}

long LatticeBuilder::onCmdUnitElement(FXObject*, FXSelector, void*) {
    chooseElement(unit);
    return 1;
}

long LatticeBuilder::onCmdAddAsymmetricAtom(FXObject*, FXSelector, void*) {
    addAtom(asymmetric);
    return 1;
}

long LatticeBuilder::onCmdAddUnitAtom(FXObject*, FXSelector, void*) {
    addAtom(unit);
    return 1;
}

long LatticeBuilder::onCmdClearAsymmetricCell(FXObject*, FXSelector, void*) {
    clearTable(asymmetric);
    return 1;
}

long LatticeBuilder::onCmdClearUnitCell(FXObject*, FXSelector, void*) {
    clearTable(unit);
    return 1;
}

long LatticeBuilder::onCmdDeleteAsymmetricAtom(FXObject*, FXSelector, void*) {
    deleteAtom(asymmetric);
    return 1;
}

long LatticeBuilder::onCmdDeleteUnitAtom(FXObject*, FXSelector, void*) {
    deleteAtom(unit);
    return 1;
}

// Clear and Delete need at least one row to work on.
long LatticeBuilder::onUpdAsymmetricButtons(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, asymmetric.table->getNumRows() > 0);
}

long LatticeBuilder::onUpdUnitButtons(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, unit.table->getNumRows() > 0);
}

// Returning 1 reports the message as handled. A header offers a mouse press to its target first,
// so this also stops its own response, such as dragging a column edge.
long LatticeBuilder::onCmdIgnore(FXObject*, FXSelector, void*) { return 1; }

// --- Build, super cell, apply

void LatticeBuilder::refillUnitTable(const std::vector<CrystalAtomRow>& rows) { fillTable(unit, rows); }

// A unit cell left empty for want of operators is said, not silent.
void LatticeBuilder::showOperatorProblem(const SymopReadResult& operators) {
    // Two failures are told apart: a message in the result is shown as an error in its own words,
    // while a failure without one means that the group had no operators and gets the warning
    // below.
    if (operators.ok()) return;
    if (!operators.message.empty()) {
        showMessage(MessageIcon::Error, "Error", operators.message);
        return;
    }
    showMessage(MessageIcon::Warning, "Warning",
                "No symmetry operators of the space group " + crystalGroupKey(groupNumber->getValue(), settingName) +
                    " in symop1.dat: the unit cell is empty.");
}

// Expands the typed asymmetric cell by the symmetry of the chosen group into the unit cell table,
// replacing the rows there. A refused outcome returns before the table is touched.
long LatticeBuilder::onCmdBuildUnitCell(FXObject*, FXSelector, void*) {
    UnitCellBuild build = buildUnitCell(document->doc, groupNumber->getValue(), settingName, asymmetricRows(),
                                        document->programFolder());
    if (!reportOutcome(build.outcome)) return 1;
    refillUnitTable(build.unitRows);
    showCrystalDensity();
    // Comes after the refill, so the table already shows its result when the message appears.
    showOperatorProblem(build.operators);
    return 1;
}

long LatticeBuilder::onCmdSuperCellCount(FXObject*, FXSelector selector, void*) {
    // The id gives the axis, as with the coordinates, so the three spinners share one handler.
    const int k = int(FXSELID(selector)) - ID_COUNT_A;
    boxSizes[size_t(k)]->setText(FXStringVal(counts[size_t(k)]->getValue()));
    showCrystalDensity();
    return 1;
}

long LatticeBuilder::onCmdApply(FXObject*, FXSelector, void*) {
    apply();
    return 1;
}

// Checks, builds and stores the crystal. True means that the document now holds it, and onCmdOk
// closes the dialog only then. The checks go from single fields to the whole crystal and then to
// its size, so the long build starts only with input that has passed them all.
bool LatticeBuilder::apply() {
    const NumberRule length = NumberRule::real().positive(), angle = NumberRule::real().between(0, 360, true);
    if (!numberFieldsAcceptable({{parameters[A], "a", length},
                                 {parameters[B], "b", length},
                                 {parameters[C], "c", length},
                                 {parameters[ALPHA], "alpha", angle},
                                 {parameters[BETA], "beta", angle},
                                 {parameters[GAMMA], "gamma", angle}}))
        return false;
    // Everything is copied out of the widgets here, so the long work below reads this description
    // and not the dialog.
    CrystalDescription crystal;
    crystal.group = groupNumber->getValue();
    crystal.settingName = settingName;
    crystal.parameters = parameterTexts();
    crystal.rebuildUnitCell = rebuildCheck->getCheck() == TRUE;
    crystal.asymmetricRows = asymmetricRows();
    crystal.unitRows = unitRows();
    for (size_t k = 0; k < 3; ++k) {
        crystal.counts[k] = counts[k]->getValue();
        crystal.boxSizes[k] = fieldText(boxSizes[k]);
    }
    if (const BuilderOutcome check = checkCrystal(crystal); !check.ok()) {
        // The numbers it names are shown, on their own tab.
        if (std::any_of(crystal.counts.begin(), crystal.counts.end(), [](int n) { return n < 1; }))
            revealWindow(counts[0]);
        else if (!cellAnglesMakeCell(fieldDouble(parameters[ALPHA]), fieldDouble(parameters[BETA]),
                                     fieldDouble(parameters[GAMMA])))
            revealWindow(parameters[ALPHA]);
        // Reported after the tab has been turned, so the numbers in question are already in view
        // behind the message.
        reportOutcome(check);
        return false;
    }
    if (!reportOutcome(checkCrystalSize(crystal, document->programFolder()))) {
        // The repeat counts multiply the atoms of the cell, so they are the numbers to reduce.
        revealWindow(counts[0]);
        return false;
    }
    // Declared outside the work, so that the outcome is still there once the work has ended.
    CrystalApply result;
    // False from the work means only that it was stopped. A build that fails returns true and
    // leaves its reason in result.outcome, which is reported further down.
    const bool finished = runLongWork(this, "Building the crystal...", [&](WorkProgress& progress) {
        // The new atoms are built beside the document: a Cancel leaves it,
        // its undo steps and its view as they were.
        SuperCell superCell = buildSuperCell(document->doc, crystal, document->programFolder(), &progress);
        if (superCell.stopped) return false;
        result.outcome = superCell.outcome;
        if (!superCell.outcome.ok()) return true;
        // Taken only after the build has succeeded and just before the document changes, so
        // neither a failure nor a Cancel adds an undo step.
        document->saveUndoSnapshot();
        // The built atoms are moved in, so superCell must not be used after this.
        result = applySuperCell(document->doc, crystal, document->programFolder(), std::move(superCell));
        return true;
    });
    // Cancelled: the builder stays open with the crystal as typed.
    if (!finished) return false;
    if (!reportOutcome(result.outcome)) return false;
    // The document was built from a fresh unit cell in this case, so the table has to show those
    // rows instead of the ones typed.
    if (result.unitRowsRebuilt) refillUnitTable(result.unitRows);
    densityField->setText(densityText(result.density));
    document->resetView();
    // Left until the table and view are up to date, and only relevant when the operators were read
    // for a rebuild.
    if (result.unitRowsRebuilt) showOperatorProblem(result.operators);
    return true;
}

long LatticeBuilder::onCmdOk(FXObject*, FXSelector, void*) {
    // A refused crystal leaves the builder open to be mended.
    if (!apply()) return 1;
    // The accept command of the dialog box closes it by way of hide(), which also lowers the
    // document's flags.
    handle(this, FXSEL(SEL_COMMAND, ID_ACCEPT), nullptr);
    return 1;
}

// Serves both Apply and Ok. Rows in either table are enough, since the unit cell can be typed
// directly or rebuilt from the asymmetric one.
long LatticeBuilder::onUpdApply(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, asymmetric.table->getNumRows() > 0 || unit.table->getNumRows() > 0);
}

long LatticeBuilder::onCmdHelp(FXObject*, FXSelector, void*) {
    // The range test keeps a tab number without a page from reading past the table.
    if (currentTab >= 0 && currentTab < 6) openHelpPage(document, HELP_PAGES[currentTab]);
    return 1;
}

long LatticeBuilder::onCmdTab(FXObject*, FXSelector, void* data) {
    // The tab book sends the index of the opened tab in the data pointer itself, so the pointer is
    // converted and not followed.
    currentTab = FXint(FXival(data));
    return 1;
}
