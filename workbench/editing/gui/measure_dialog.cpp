/*
 * Builds a three-tab measuring window and turns its commands into changes of the shared
 * MeasureState and of the document's selection. The index 0, 1, 2 stands for distance, angle and
 * surface alike in lists, lines, units and currentTab. Text goes one way: lines[t] is filled or
 * cleared first, then showLines rebuilds the list widget from it. A change of units goes through a
 * redisplay function, which stores the unit in the state before checkUnits reads it back for the
 * radio buttons. Hiding the window switches all three pick modes off.
 */
#include "editing/gui/measure_dialog.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"

using namespace FX;

// clang-format off
FXDEFMAP(MeasureDialog) CheckLatticeMap[] = {
    FXMAPFUNC(SEL_COMMAND, MeasureDialog::ID_CLEAR, MeasureDialog::onCmdClear),
    FXMAPFUNC(SEL_COMMAND, MeasureDialog::ID_CLOSE_MEASURE, MeasureDialog::onCmdCloseMeasure),
    FXMAPFUNCS(SEL_COMMAND, MeasureDialog::ID_DISTANCE_UNITS, MeasureDialog::ID_ANGLE_UNITS_LAST, MeasureDialog::onCmdUnits),
    FXMAPFUNCS(SEL_COMMAND, MeasureDialog::ID_SURFACE_UNITS, MeasureDialog::ID_SURFACE_UNITS_LAST, MeasureDialog::onCmdUnits),
    FXMAPFUNC(SEL_COMMAND, MeasureDialog::ID_TAB, MeasureDialog::onCmdTab),
    FXMAPFUNC(SEL_COMMAND, MeasureDialog::ID_TORSION, MeasureDialog::onCmdTorsion),
    FXMAPFUNC(SEL_COMMAND, MeasureDialog::ID_COPY, MeasureDialog::onCmdCopy),
    FXMAPFUNC(SEL_UPDATE, MeasureDialog::ID_COPY, MeasureDialog::onUpdCopy),
    FXMAPFUNC(SEL_COMMAND, MeasureDialog::ID_HELP, MeasureDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(MeasureDialog, FXDialogBox, CheckLatticeMap, ARRAYNUMBER(CheckLatticeMap))

MeasureDialog::MeasureDialog(DocumentWindow* owner, MeasureState& state)
    : FXDialogBox(owner, "Check lattice", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE), owner_(owner), state_(&state) {
    // The tab book sends ID_TAB to this dialog with the index of the opened tab as message data,
    // which onCmdTab relies on.
    FXTabBook* tabs = new FXTabBook(this, this, ID_TAB, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    // FOX splits such a caption at the tabs into label, tooltip and status line help.
    const char* captions[3] = {"Check Distance\tCheck Distance\tClick two atoms.",
                               "Check Angles\tCheck Angles\tClick atoms to measure angle.",
                               "Surface distance\tMeasure distance\tClick atoms measure distance to surface."};
    const FXuint firstUnits[3] = {ID_DISTANCE_UNITS, ID_ANGLE_UNITS, ID_SURFACE_UNITS};
    const char* unitNames[3] = {"Angstrom", "Reduced", "Fractional"};
    // The LAYOUT_FIX flags make the 75 by 23 given to each button below count as its real size.
    const FXuint buttonStyle = FXuint(FRAME_RAISED) | FXuint(FRAME_THICK) | FXuint(LAYOUT_FIX_WIDTH) |
                               FXuint(LAYOUT_FIX_HEIGHT);
    // A tab book pairs its children by order, so each tab item must be directly followed by its
    // page.
    for (int t = 0; t < 3; ++t) {
        FXTabItem* item = new FXTabItem(tabs, captions[t]);
        if (t == 2) surfaceTab = item;
        FXVerticalFrame* page = new FXVerticalFrame(tabs, FRAME_THICK | FRAME_RAISED | LAYOUT_FILL_X | LAYOUT_FILL_Y);
        FXHorizontalFrame* top = new FXHorizontalFrame(page, LAYOUT_FILL_X | LAYOUT_FILL_Y);
        FXVerticalFrame* listFrame = new FXVerticalFrame(top, FRAME_SUNKEN | LAYOUT_FILL_X | LAYOUT_FILL_Y |
                                                                  LAYOUT_MIN_WIDTH | LAYOUT_MIN_HEIGHT,
                                                         0, 0, 360, 120, 0, 0, 0, 0);
        lists[t] = new FXList(listFrame, nullptr, 0, LIST_SINGLESELECT | LAYOUT_FILL_X | LAYOUT_FILL_Y);
        FXGroupBox* group = new FXGroupBox(top, "Choose units", GROUPBOX_TITLE_LEFT | FRAME_GROOVE);
        // The id is the first id of the tab plus the unit code: the Fractional button of the angle
        // tab gets ID_ANGLE_UNITS + 2, and onCmdUnits subtracts the base again.
        for (int u = 0; u < 3; ++u) units[t][u] = new FXRadioButton(group, unitNames[u], this, firstUnits[t] + u);
        FXHorizontalFrame* buttons = new FXHorizontalFrame(page, LAYOUT_FILL_X);
        new FXButton(buttons, "Clear", nullptr, this, ID_CLEAR, buttonStyle, 0, 0, 75, 23);
        new FXButton(buttons, "Close", nullptr, this, ID_CLOSE_MEASURE, buttonStyle | BUTTON_DEFAULT, 0, 0, 75, 23);
        new FXButton(buttons, "Copy", nullptr, this, ID_COPY, buttonStyle, 0, 0, 75, 23);
        new FXButton(buttons, "Help", nullptr, this, ID_HELP, buttonStyle, 0, 0, 75, 23);
        if (t == 1) torsionCheck = new FXCheckButton(buttons, "Torsion angles", this, ID_TORSION);
        new FXLabel(page, " ");
    }
    // Surface distance is offered only for a document whose twoDimensional value is not zero.
    if (owner->doc.twoDimensional == 0) surfaceTab->disable();
    // Has to come after the loop, since it goes through all nine radio buttons.
    checkUnits();
}

// Sets every button from the state, so exactly one per tab is on as long as the stored unit is 0,
// 1 or 2.
void MeasureDialog::checkUnits() {
    const MeasureState& state = *state_;
    const int chosen[3] = {state.distanceUnits, state.angleUnits, state.surfaceUnits};
    for (int t = 0; t < 3; ++t)
        for (int u = 0; u < 3; ++u) units[t][u]->setCheck(u == chosen[t]);
}

void MeasureDialog::showLines(int tab) {
    lists[tab]->clearItems();
    for (const std::string& line : lines[tab]) lists[tab]->appendItem(line.c_str());
}

// The default constructor leaves owner_ and state_ null, so both are used only behind the owner
// check. The modes go off here so that later clicks in the document are no longer taken as picks.
void MeasureDialog::hide() {
    if (owner_ != nullptr) {
        owner_->doc.selectNone();
        MeasureState& state = *state_;
        state.distanceMode = state.angleMode = state.surfaceMode = false;
        owner_->doc.openDialogFlags.measurement[0] = 0;
    }
    FXDialogBox::hide();
}

// Empties all three tabs, not just the open one, because they share the one selection that is
// dropped here.
long MeasureDialog::onCmdClear(FXObject*, FXSelector, void*) {
    for (int t = 0; t < 3; ++t) {
        lines[t].clear();
        showLines(t);
    }
    owner_->doc.selectNone();
    return 1;
}

long MeasureDialog::onCmdCloseMeasure(FXObject*, FXSelector, void*) {
    hide();
    return 1;
}

// Finds tab and unit from the id alone, so it depends on the order of the enum: distance ids,
// angle ids, ID_TAB, ID_TORSION, then surface ids. An id inserted between these groups can send a
// button to the wrong branch.
long MeasureDialog::onCmdUnits(FXObject*, FXSelector selector, void*) {
    const int id = int(FXSELID(selector));
    DocumentData& doc = owner_->doc;
    MeasureState& state = *state_;
    int tab = 0, chosen = 0;
    // A measurement the new units cannot show drops its picks (marked).
    if (id < ID_ANGLE_UNITS) {
        tab = 0;
        chosen = id - ID_DISTANCE_UNITS;
        redisplayDistance(doc, state, chosen, lines[0]);
    } else if (id < ID_TAB) {
        tab = 1;
        chosen = id - ID_ANGLE_UNITS;
        redisplayAngle(doc, state, chosen, lines[1]);
    } else {
        tab = 2;
        chosen = id - ID_SURFACE_UNITS;
        redisplaySurface(doc, state, chosen, lines[2]);
    }
    // Runs after the redisplay call, which has just written the chosen unit into the state.
    checkUnits();
    showLines(tab);
    return 1;
}

// Picks do not carry over between tabs: the selection is dropped and the lines of the newly opened
// tab are emptied.
long MeasureDialog::onCmdTab(FXObject*, FXSelector, void* data) {
    currentTab = int(reinterpret_cast<FXival>(data));
    MeasureState& state = *state_;
    state.distanceMode = currentTab == 0;
    state.angleMode = currentTab == 1;
    state.surfaceMode = currentTab == 2;
    owner_->doc.selectNone();
    if (currentTab >= 0 && currentTab < 3) {
        lines[currentTab].clear();
        showLines(currentTab);
    }
    return 1;
}

// An angle needs three picks and a torsion four, so a half-finished measurement cannot continue in
// the other mode. With angleState at 0 the next angle pick starts a new one.
long MeasureDialog::onCmdTorsion(FXObject*, FXSelector, void*) {
    MeasureState& state = *state_;
    state.torsion = torsionCheck->getCheck() != FALSE;
    lines[1].clear();
    showLines(1);
    owner_->doc.selectNone();
    state.angleState = 0;
    return 1;
}

long MeasureDialog::onCmdCopy(FXObject*, FXSelector, void*) {
    std::optional<std::string> value = measuredValueText(currentTab, lines[currentTab], state_->torsion);
    if (value) owner_->servePlainText(*value);
    return 1;
}

// FOX sends this update request while idle. The test is the same one onCmdCopy makes, so the
// button is enabled exactly when there is a value to copy.
long MeasureDialog::onUpdCopy(FXObject* sender, FXSelector, void*) {
    const bool complete = measuredValueText(currentTab, lines[currentTab], state_->torsion).has_value();
    sender->handle(this, FXSEL(SEL_COMMAND, complete ? ID_ENABLE : ID_DISABLE), nullptr);
    return 1;
}

long MeasureDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    const char* pages[3] = {"checkdistancetab.htm", "checkanglestab.htm", "misctab.htm"};
    // A tab index outside 0 to 2 falls back to the distance page.
    openHelpPage(owner_, pages[currentTab >= 0 && currentTab < 3 ? currentTab : 0]);
    return 1;
}
