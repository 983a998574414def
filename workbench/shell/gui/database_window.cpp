#include "shell/gui/database_window.h"

#include <algorithm>
#include <string>
#include <vector>

#include "shell/gui/app_state.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "shell/structure_database.h"

using namespace FX;

// clang-format off
FXDEFMAP(SearchStructure) SearchStructureMap[] = {
    FXMAPFUNC(SEL_COMMAND, SearchStructure::ID_FORMULA_MODE, SearchStructure::onCmdFormulaMode),
    FXMAPFUNC(SEL_COMMAND, SearchStructure::ID_NAME_MODE, SearchStructure::onCmdNameMode),
    FXMAPFUNC(SEL_COMMAND, SearchStructure::ID_SEARCH, SearchStructure::onCmdSearch),
    FXMAPFUNC(SEL_CLICKED, SearchStructure::ID_RESULTS, SearchStructure::onClickedResult),
    FXMAPFUNC(SEL_DOUBLECLICKED, SearchStructure::ID_RESULTS, SearchStructure::onDoubleClickedResult),
    FXMAPFUNC(SEL_COMMAND, SearchStructure::ID_OPEN, SearchStructure::onCmdOpen),
    FXMAPFUNC(SEL_COMMAND, SearchStructure::ID_HELP, SearchStructure::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(SearchStructure, FXDialogBox, SearchStructureMap, ARRAYNUMBER(SearchStructureMap))

namespace {

const char* const FORMULA_PROMPT = "Structure contains following elements";
const char* const NAME_PROMPT = "Input structure name or part of structure name";

std::string programFolder() { return appState != nullptr ? appState->session.programFolder : std::string(); }

}  // namespace

SearchStructure::SearchStructure(FXWindow* owner, FXObject* opener, FXSelector openMessage)
    : FXDialogBox(owner, "Search structure", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE | DECOR_RESIZE),
      opener(opener), openMessage(openMessage) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    prompt = new FXLabel(content, FORMULA_PROMPT, nullptr, LAYOUT_LEFT);
    FXHorizontalFrame* line = new FXHorizontalFrame(content, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    // Enter in the field does not search: it has no target.
    searchField = new FXTextField(line, 50, nullptr, 0, FRAME_SUNKEN | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_CENTER_Y);
    new FXButton(line, "Go", nullptr, this, ID_SEARCH, BUTTON_NORMAL | LAYOUT_CENTER_Y);

    FXGroupBox* method = new FXGroupBox(content, "Search method", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXHorizontalFrame* modes = new FXHorizontalFrame(method, LAYOUT_FILL_X);
    onlyTheseElements = new FXCheckButton(modes, "Only these elements", this, ID_FORMULA_MODE);
    formulaMode = new FXRadioButton(modes, "Formula", this, ID_FORMULA_MODE);
    nameMode = new FXRadioButton(modes, "Structure name", this, ID_NAME_MODE);
    formulaMode->setCheck(TRUE);

    FXVerticalFrame* tableFrame =
        new FXVerticalFrame(content, FRAME_SUNKEN | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0);
    results = new FXTable(tableFrame, this, ID_RESULTS,
                          TABLE_COL_SIZABLE | TABLE_READONLY | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    results->setVisibleRows(10);
    results->setVisibleColumns(3);

    FXHorizontalFrame* buttons = new FXHorizontalFrame(content, LAYOUT_FILL_X | PACK_UNIFORM_WIDTH);
    new FXButton(buttons, "Open", nullptr, this, ID_OPEN, BUTTON_NORMAL | LAYOUT_LEFT);
    new FXButton(buttons, "Close", nullptr, this, FXDialogBox::ID_CANCEL, BUTTON_NORMAL | LAYOUT_LEFT);
    new FXButton(buttons, "Help", nullptr, this, ID_HELP, BUTTON_NORMAL | LAYOUT_RIGHT);
}

void SearchStructure::setupResultTable() {
    results->setTableSize(0, 3);
    const char* titles[3] = {"Formula", "Name", "File name"};
    for (int c = 0; c < 3; ++c) {
        results->setColumnText(c, titles[c]);
        results->setColumnWidth(c, 100);
    }
    results->setRowHeaderWidth(30);  // no rows yet
}

// The row header as wide as the row numbers it shows, and every column as
// wide as its longest text: names are read whole.
void SearchStructure::fitRowNumbers() {
    FXFont* font = results->getRowHeader()->getFont();
    if (font == nullptr || font->id() == 0) return;
    const FXString widest = FXStringVal(std::max(results->getNumRows(), 9));
    results->setRowHeaderWidth(font->getTextWidth(widest) + 12);
}

long SearchStructure::onCmdFormulaMode(FXObject*, FXSelector, void*) {
    formulaMode->setCheck(TRUE);
    nameMode->setCheck(FALSE);
    onlyTheseElements->enable();
    prompt->setText(FORMULA_PROMPT);
    return 1;
}

long SearchStructure::onCmdNameMode(FXObject*, FXSelector, void*) {
    nameMode->setCheck(TRUE);
    formulaMode->setCheck(FALSE);
    onlyTheseElements->disable();
    prompt->setText(NAME_PROMPT);
    return 1;
}

long SearchStructure::onCmdSearch(FXObject*, FXSelector, void*) {
    DatabaseQuery query;
    query.text = searchField->getText().text();
    query.mode = nameMode->getCheck() ? DatabaseSearchMode::Name : DatabaseSearchMode::Formula;
    query.onlyTheseElements = onlyTheseElements->getCheck() == TRUE;
    std::vector<DatabaseRecord> hits;
    switch (searchDatabase(databaseListPath(programFolder()), query, hits)) {
    case DatabaseSearchStatus::EmptyText:
        showMessage(MessageIcon::Information, "", "The search string is empty.");
        return 1;
    case DatabaseSearchStatus::ListMissing:
        showMessage(MessageIcon::Error, "Error", "Database.txt file not found.");
        return 1;
    case DatabaseSearchStatus::Ok:
        break;
    }
    if (results->getNumRows() > 0) results->removeRows(0, results->getNumRows());
    const bool scroll = query.mode == DatabaseSearchMode::Formula && !query.onlyTheseElements;
    for (const DatabaseRecord& hit : hits) {
        const FXint row = results->getNumRows();
        results->insertRows(row, 1);
        results->setRowText(row, FXStringVal(row + 1));
        const std::string cells[3] = {hit.formula, hit.name, hit.fileName};
        for (int c = 0; c < 3; ++c) {
            results->setItemText(row, c, cells[c].c_str());
            results->setItemJustify(row, c, FXTableItem::LEFT | FXTableItem::CENTER_Y);
        }
        if (scroll) results->makePositionVisible(row, 0);
    }
    fitRowNumbers();
    for (int c = 0; c < 3; ++c) results->setColumnWidth(c, std::max(100, results->getMinColumnWidth(c)));
    return 1;
}

void SearchStructure::selectCurrentRow() {
    const FXint row = results->getCurrentRow();
    if (row < 0 || row >= results->getNumRows()) return;
    results->killSelection(TRUE);
    results->selectRow(row, TRUE);
}

void SearchStructure::openCurrentRow() {
    const FXint row = results->getCurrentRow();
    if (row < 0 || row >= results->getNumRows()) return;
    const std::string fileName = results->getItemText(row, 2).text();
    const FXString path(databaseEntryPath(programFolder(), fileName).c_str());
    if (opener != nullptr) opener->handle(this, FXSEL(SEL_COMMAND, openMessage), const_cast<FXString*>(&path));
}

long SearchStructure::onClickedResult(FXObject*, FXSelector, void*) {
    if (results->getNumRows() > 0) selectCurrentRow();
    return 1;
}

long SearchStructure::onDoubleClickedResult(FXObject*, FXSelector, void*) {
    if (results->getNumRows() == 0) return 1;
    selectCurrentRow();
    openCurrentRow();
    return 1;
}

long SearchStructure::onCmdOpen(FXObject*, FXSelector, void*) {
    if (results->getNumRows() > 0) openCurrentRow();
    return 1;
}

long SearchStructure::onCmdHelp(FXObject*, FXSelector, void*) {
    if (appState != nullptr) shellOpenOrReport(appState->session.programFolder + "help/databasedlg.htm");
    return 1;
}
