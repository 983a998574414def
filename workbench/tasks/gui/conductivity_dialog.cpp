/*
 * Edits the settings of a conductivity calculation directly in the document. The constructor fills
 * the widgets from the document, so there is no separate load step, and closing with the "Close"
 * button checks the numbers, writes them back and then ends the dialog as accepted. The GRID table
 * ties each place on screen to its index in the stored settings, and both the layout and the
 * number check go through it.
 */
#include "tasks/gui/conductivity_dialog.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "tasks/gui/task_dialog_support.h"

using namespace FX;

// clang-format off
FXDEFMAP(DialogConductivity) DialogConductivityMap[] = {
    FXMAPFUNC(SEL_COMMAND, DialogConductivity::ID_CALC, DialogConductivity::onCmdCalc),
    FXMAPFUNC(SEL_COMMAND, DialogConductivity::ID_TAB, DialogConductivity::onCmdTab),
    FXMAPFUNC(SEL_COMMAND, DialogConductivity::ID_STORE_CLOSE, DialogConductivity::onCmdClose),
    FXMAPFUNC(SEL_COMMAND, DialogConductivity::ID_HELP, DialogConductivity::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(DialogConductivity, EditingDialog, DialogConductivityMap, ARRAYNUMBER(DialogConductivityMap))

namespace {

// The fields in the grid's order and the settings each holds (the document
// keeps divisions, first step, frequency, averaging steps, number of steps).
struct GridField {
    const char* label;
    int setting;
};
// Rows stand in screen order, and the second value is the index in conductivitySettings. Moving a
// field on screen means reordering rows while each keeps its number.
constexpr GridField GRID[5] = {
    {"Num divisions", 0}, {"First Step", 1}, {"Frequency", 2}, {"Average steps", 3}, {"Number steps", 4},
};

}  // namespace

DialogConductivity::DialogConductivity(DocumentWindow* owner) : EditingDialog(owner, "Conductivity calculation ") {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXTabBook* book = new FXTabBook(content, this, ID_TAB, PACK_UNIFORM_WIDTH | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    new FXTabItem(book, "Hot/Cold Regions\tBox\tSwitch to hot/cold regions panel.");
    FXVerticalFrame* page = new FXVerticalFrame(book, FRAME_THICK | FRAME_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(page, "Initial data", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* grid = new FXMatrix(group, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    FXTextField* made[5] = {};
    for (int k = 0; k < 3; ++k) new FXLabel(grid, GRID[k].label);
    for (int k = 0; k < 3; ++k) made[k] = integerField(grid, 10);
    for (int k = 3; k < 5; ++k) new FXLabel(grid, GRID[k].label);
    // Fills the third cell of the caption row. The matrix fills row by row, so without it the
    // "Average steps" field would land in that cell, beside the captions, instead of under its
    // own.
    new FXLabel(grid, " ");
    for (int k = 3; k < 5; ++k) made[k] = integerField(grid, 10);
    // made[] is in screen order and fields[] in settings order; from here on fields[k] always
    // pairs with conductivitySettings[k].
    for (int k = 0; k < 5; ++k) fields[GRID[k].setting] = made[k];
    FXHorizontalFrame* checks = new FXHorizontalFrame(group, LAYOUT_FILL_X);
    runNve = new FXCheckButton(checks, "Run NVE ensemble", nullptr, 0, JUSTIFY_NORMAL | ICON_AFTER_TEXT);
    calcConductivity =
        new FXCheckButton(checks, "Calc conductivity", this, ID_CALC, JUSTIFY_NORMAL | ICON_AFTER_TEXT);
    FXHorizontalFrame* buttons = uniformButtonRow(content, 15);
    fixedButton(buttons, "Close", this, ID_STORE_CLOSE, 70);
    fixedButton(buttons, "Help", this, ID_HELP, 70);

    const DocumentData& d = owner->doc;
    for (int k = 0; k < 5; ++k) fields[k]->setText(textInt(d.conductivitySettings[size_t(k)]));
    runNve->setCheck(d.conductivityRunNve != 0);
    calcConductivity->setCheck(d.calcConductivity != 0);
    enableFields(d.calcConductivity != 0);
}

// Leaves the "Calc conductivity" check itself alone, so that it can be ticked again after the rest
// is greyed.
void DialogConductivity::enableFields(bool enabled) {
    for (FXTextField* field : fields) setEnabled(field, enabled);
    setEnabled(runNve, enabled);
}

long DialogConductivity::onCmdCalc(FXObject*, FXSelector, void*) {
    enableFields(calcConductivity->getCheck() == TRUE);
    return 1;
}

long DialogConductivity::onCmdTab(FXObject*, FXSelector, void* data) {
    // The tab's index travels in the pointer value, so it is cast and not dereferenced.
    currentTab_ = FXint(reinterpret_cast<FXival>(data));
    return 1;
}

long DialogConductivity::onCmdClose(FXObject*, FXSelector, void*) {
    // All five numbers are checked before the first write, so a refused one leaves the document
    // unchanged and the dialog open.
    if (currentTab_ == 0 && !numberFieldsAcceptable(numberFields())) return 1;
    if (currentTab_ == 0) {
        DocumentData& d = owner_->doc;
        d.calcConductivity = calcConductivity->getCheck() == TRUE;
        for (int k = 0; k < 5; ++k) d.conductivitySettings[size_t(k)] = fieldInt(fields[k]);
        d.conductivityRunNve = runNve->getCheck() == TRUE;
    }
    // Sends the dialog its own accept command, so "Close" ends it the way an OK button would.
    return handle(this, FXSEL(SEL_COMMAND, ID_ACCEPT), nullptr);
}

long DialogConductivity::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("conductivity.htm");
    return 1;
}

// Walks GRID so that the fields are listed in the order the user sees them, each with its
// on-screen caption. Zero passes; negative or fractional numbers do not.
std::vector<NumberField> DialogConductivity::numberFields() const {
    std::vector<NumberField> list;
    for (int k = 0; k < 5; ++k)
        list.push_back({fields[GRID[k].setting], GRID[k].label, NumberRule::whole().nonNegative()});
    return list;
}
