/*
 * Runs the dialog that lists coincidence-site-lattice boundaries of a document, symmetrical tilt
 * or twist, and builds the chosen one into that document. Enumerating fills a list, clicking an
 * entry computes its cell into tiltCell or twistCell, and Build hands the cell of the current tab
 * to the boundary builder. A build flips the dialog into a second state, in which only the
 * follow-up steps and undoing remain possible. Choices are read from the document's cslSettings on
 * opening and written back by the Close button.
 */
#include "builders/gui/csl_dialog.h"

#include <algorithm>
#include <cctype>

#include "builders/gui/builder_widgets.h"
#include "builders/surface.h"
#include "builders/unit_cell.h"
#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "formats/format_support.h"
#include "platform/number_text.h"
#include "platform/message_box.h"

using namespace FX;
using namespace builder_ui;

// clang-format off
FXDEFMAP(EnumerateCSLDialog) EnumerateCSLDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_ENUMERATE_TILT, EnumerateCSLDialog::onCmdEnumerateTilt),
    FXMAPFUNC(SEL_CLICKED, EnumerateCSLDialog::ID_TILT_LIST, EnumerateCSLDialog::onClickedTiltList),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_ENUMERATE_TWIST, EnumerateCSLDialog::onCmdEnumerateTwist),
    FXMAPFUNC(SEL_CLICKED, EnumerateCSLDialog::ID_TWIST_LIST, EnumerateCSLDialog::onClickedTwistList),
    FXMAPFUNC(SEL_CLICKED, EnumerateCSLDialog::ID_TILT_TABLE, EnumerateCSLDialog::onClickedTable),
    FXMAPFUNC(SEL_CLICKED, EnumerateCSLDialog::ID_TWIST_TABLE, EnumerateCSLDialog::onClickedTable),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_TWIST_PLANE, EnumerateCSLDialog::onCmdTwistPlane),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_TWIST_NORMAL, EnumerateCSLDialog::onCmdTwistNormal),
    FXMAPFUNCS(SEL_COMMAND, EnumerateCSLDialog::ID_TILT_PLANE, EnumerateCSLDialog::ID_TILT_NORMAL, EnumerateCSLDialog::onCmdIgnore),
    FXMAPFUNCS(SEL_VERIFY, EnumerateCSLDialog::ID_TILT_PLANE, EnumerateCSLDialog::ID_TILT_NORMAL, EnumerateCSLDialog::onVerifyRefuse),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_TWO_DIMENSIONAL, EnumerateCSLDialog::onCmdTwoDimensional),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_THREE_DIMENSIONAL, EnumerateCSLDialog::onCmdThreeDimensional),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_REMOVE_RANDOM, EnumerateCSLDialog::onCmdRemovalMethod),
    FXMAPFUNCS(SEL_COMMAND, EnumerateCSLDialog::ID_REMOVE_CRYSTAL_1, EnumerateCSLDialog::ID_REMOVE_CRYSTAL_2, EnumerateCSLDialog::onCmdRemovalMethod),
    FXMAPFUNCS(SEL_COMMAND, EnumerateCSLDialog::ID_MOVE_CRYSTAL_1, EnumerateCSLDialog::ID_MOVE_CRYSTAL_2, EnumerateCSLDialog::onCmdMoveCrystal),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_TAB, EnumerateCSLDialog::onCmdTab),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_CLOSE_DIALOG, EnumerateCSLDialog::onCmdClose),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_BUILD, EnumerateCSLDialog::onCmdBuild),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_UNDO_BUILD, EnumerateCSLDialog::onCmdUndoBuild),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_TRANSLATE, EnumerateCSLDialog::onCmdTranslate),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_SHOW_INTERFACE, EnumerateCSLDialog::onCmdShowInterface),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_REMOVE, EnumerateCSLDialog::onCmdRemove),
    FXMAPFUNC(SEL_COMMAND, EnumerateCSLDialog::ID_HELP, EnumerateCSLDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(EnumerateCSLDialog, FXDialogBox, EnumerateCSLDialogMap, ARRAYNUMBER(EnumerateCSLDialogMap))

namespace {

// Whether the next Show Interface selects (1) or deselects (0), shared by
// every CSL dialog of the program.
int showInterfaceNext = 1;

// Settings the document remembers for the dialog, in the order of its
// choice bytes.
enum Choice { TWO_D, THREE_D, REMOVE_RANDOM, REMOVE_1, REMOVE_2, MOVE_1, MOVE_2 };

// A list with two column heads above it.
FXList* headedList(FXComposite* parent, const char* first, const char* second, FXObject* target, FXSelector id) {
    // The frame is fixed at 190 pixels and the two heads take 110 + 80 = 190, so they span it
    // exactly. The heads are only captions: FXList has a single column, and each item is one line
    // of text that has to line up beneath them.
    FXVerticalFrame* frame =
        new FXVerticalFrame(parent, FRAME_SUNKEN | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 190, 200, 0, 0, 0, 0);
    FXHeader* header = new FXHeader(frame, nullptr, 0, HEADER_NORMAL | LAYOUT_FILL_X);
    header->appendItem(first, nullptr, 110);
    header->appendItem(second, nullptr, 80);
    return new FXList(frame, target, id, LIST_BROWSESELECT | LAYOUT_FILL_X | LAYOUT_FILL_Y);
}

// The 3 x 3 table of a CSL cell, columns A, B, C and rows 1 to 3, all of it
// in view without scrolling.
FXTable* cellTable(FXComposite* parent, FXObject* target, FXSelector id) {
    FXVerticalFrame* frame = new FXVerticalFrame(parent, FRAME_SUNKEN | FRAME_THICK, 0, 0, 0, 0, 0, 0, 0, 0);
    FXTable* table = new FXTable(frame, target, id, TABLE_READONLY);
    // The size has to be set first, since the captions and widths below address columns and rows
    // that must already exist.
    table->setTableSize(3, 3);
    const char* heads[3] = {"A", "B", "C"};
    for (int k = 0; k < 3; ++k) {
        table->setColumnText(k, heads[k]);
        table->setColumnWidth(k, 60);
        table->setRowText(k, FXStringVal(k + 1));
    }
    table->setRowHeaderWidth(30);
    table->setVisibleRows(3);
    table->setVisibleColumns(3);
    table->setScrollStyle(HSCROLLER_NEVER | VSCROLLER_NEVER);
    return table;
}

void setEnabled(FXWindow* window, bool enabled) {
    if (enabled)
        window->enable();
    else
        window->disable();
}


}  // namespace

// Builds the pages first and sets the remembered choices last, since the radio buttons have to
// exist by then.
EnumerateCSLDialog::EnumerateCSLDialog(DocumentWindow* owner)
    : FXDialogBox(owner, "Enumerate CSL", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE | DECOR_RESIZE), document(owner) {
    const CslSettings& settings = owner->doc.cslSettings;
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    tabs = new FXTabBook(content, this, ID_TAB, LAYOUT_FILL_X | LAYOUT_FILL_Y);

    // The order of the pages fixes the tab numbers, 0 for tilt, 1 for twist and 2 for options,
    // which onCmdTab and onCmdBuild rely on. The twist page also sets up the tilt page's spinner
    // and so has to come second.
    buildTiltPage();
    buildTwistPage();
    const bool twoD = settings.choices[TWO_D] != 0;
    buildOptionsPage(twoD);

    FXHorizontalFrame* buttons = buttonRow(content);
    buildButton = new FXButton(buttons, "&Build", nullptr, this, ID_BUILD, BUILDER_BUTTON);
    new FXButton(buttons, "&Close", nullptr, this, ID_CLOSE_DIALOG, BUILDER_BUTTON);
    undoBuildButton = new FXButton(buttons, "&Undo Build", nullptr, this, ID_UNDO_BUILD, BUILDER_BUTTON);
    showInterfaceButton = new FXButton(buttons, "&Show Interface", nullptr, this, ID_SHOW_INTERFACE, BUILDER_BUTTON);
    new FXButton(buttons, "&Help", nullptr, this, ID_HELP, BUILDER_BUTTON);
    // Nothing is chosen or built yet: Build waits for a click in one of the lists, the other two
    // for a finished build.
    for (FXButton* b : {buildButton, undoBuildButton, showInterfaceButton}) b->disable();

    twoDimensional->setCheck(twoD);
    threeDimensional->setCheck(settings.choices[THREE_D] != 0);
    // The choice bytes follow the order of the enum. REMOVE_RANDOM is 2, so k = 0, 1, 2 reads
    // bytes 2, 3, 4, and the loop below reads 5 and 6 for the crystal to move.
    for (int k = 0; k < 3; ++k) removalMethod[size_t(k)]->setCheck(settings.choices[size_t(REMOVE_RANDOM + k)] != 0);
    for (int k = 0; k < 2; ++k) moveCrystal[size_t(k)]->setCheck(settings.choices[size_t(MOVE_1 + k)] != 0);
    // A shift along C is offered only for a boundary periodic in two dimensions.
    showWithLabel(translationCLabel, translation[2], twoD);
}

void EnumerateCSLDialog::buildTiltPage() {
    new FXTabItem(tabs, "Symmetrical tilt\tSymmetrical tilt CSL\tSwitch to tilt tab.");
    FXHorizontalFrame* tiltPage = new FXHorizontalFrame(tabs, FRAME_RAISED | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXVerticalFrame* tiltLeft = new FXVerticalFrame(tiltPage, LAYOUT_FILL_Y);
    FXMatrix* tiltGrid = new FXMatrix(tiltLeft, 2, MATRIX_BY_COLUMNS);
    new FXLabel(tiltGrid, "Plane(h k l):");
    tiltPlaneField = textField(tiltGrid, 10, this, ID_TILT_PLANE);
    new FXLabel(tiltGrid, "Max sigma (twin index):");
    tiltSigma = new FXSpinner(tiltGrid, 5, nullptr, 0, BUILDER_FIELD);
    new FXLabel(tiltGrid, " ");
    enumerateTiltButton = new FXButton(tiltGrid, "&Enumerate", nullptr, this, ID_ENUMERATE_TILT, BUILDER_BUTTON);
    new FXLabel(tiltGrid, "Normal[u v w]:");
    tiltNormalField = textField(tiltGrid, 10, this, ID_TILT_NORMAL);
    // Both fields only display what onClickedTiltList finds for the chosen entry; the user picks a
    // plane from the list and does not type one.
    tiltPlaneField->disable();
    tiltNormalField->disable();
    tiltList = headedList(tiltLeft, "Mirror plane", "Sigma", this, ID_TILT_LIST);
    FXVerticalFrame* tiltRight = new FXVerticalFrame(tiltPage, LAYOUT_FILL_Y);
    new FXLabel(tiltRight, "Tilt CSL vectors");
    tiltTable = cellTable(tiltRight, this, ID_TILT_TABLE);
}

void EnumerateCSLDialog::buildTwistPage() {
    new FXTabItem(tabs, "Twist\tTwist CSL\tSwitch to twist panel.");
    FXHorizontalFrame* twistPage =
        new FXHorizontalFrame(tabs, FRAME_RAISED | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXVerticalFrame* twistLeft = new FXVerticalFrame(twistPage, LAYOUT_FILL_Y);
    FXMatrix* twistGrid = new FXMatrix(twistLeft, 2, MATRIX_BY_COLUMNS);
    new FXLabel(twistGrid, "Plane(h k l):");
    twistPlaneField = textField(twistGrid, 10, this, ID_TWIST_PLANE);
    new FXLabel(twistGrid, "Max planar sigma:         ");
    twistSigma = new FXSpinner(twistGrid, 5, nullptr, 0, BUILDER_FIELD);
    new FXLabel(twistGrid, " ");
    enumerateTwistButton = new FXButton(twistGrid, "&Enumerate", nullptr, this, ID_ENUMERATE_TWIST, BUILDER_BUTTON);
    new FXLabel(twistGrid, "Normal[u v w]:");
    twistNormalField = textField(twistGrid, 10, this, ID_TWIST_NORMAL);
    new FXLabel(twistGrid, "Sigma:");
    sigmaField = textField(twistGrid, 10, nullptr, 0);
    // Filled from the chosen twist entry and never typed into.
    sigmaField->disable();
    twistList = headedList(twistLeft, "Angle", "Planar sigma", this, ID_TWIST_LIST);
    FXVerticalFrame* twistRight = new FXVerticalFrame(twistPage, LAYOUT_FILL_Y);
    new FXLabel(twistRight, "Twist CSL vectors");
    twistTable = cellTable(twistRight, this, ID_TWIST_TABLE);
    // Sets up the spinners of both pages, so buildTiltPage must have run already. The range 1 to
    // 50 is the one fill clamps the remembered values to.
    for (FXSpinner* spinner : {tiltSigma, twistSigma}) {
        spinner->setRange(1, 50);
        spinner->setIncrement(1);
    }
}

// The periodicity is passed in because the width label depends on it while the page is being
// built, before the radio buttons have been checked.
void EnumerateCSLDialog::buildOptionsPage(bool twoD) {
    new FXTabItem(tabs, "Options\tOptions panel\tSwitch to options panel.");
    FXVerticalFrame* optionsPage = new FXVerticalFrame(tabs, FRAME_RAISED | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* removal = new FXGroupBox(optionsPage, "Remove atoms by separation", BUILDER_GROUP);
    FXHorizontalFrame* removalRow = new FXHorizontalFrame(removal, LAYOUT_FILL_X);
    new FXLabel(removalRow, "Minimum separation (Angstrom):");
    separationField = realField(removalRow, 8);
    removeButton = new FXButton(removalRow, "&Remove", nullptr, this, ID_REMOVE, BUILDER_BUTTON);
    // Removing and translating act on a finished boundary, so their widgets start disabled and
    // setBuiltState switches them on after a build.
    separationField->disable();
    removeButton->disable();
    FXHorizontalFrame* groups = new FXHorizontalFrame(optionsPage, LAYOUT_FILL_X);
    FXGroupBox* periodicity = new FXGroupBox(groups, "2D/3D periodicity", BUILDER_GROUP);
    twoDimensional = new FXRadioButton(periodicity, "2D periodic", this, ID_TWO_DIMENSIONAL);
    threeDimensional = new FXRadioButton(periodicity, "3D periodic", this, ID_THREE_DIMENSIONAL);
    FXGroupBox* method = new FXGroupBox(groups, "Removal method", BUILDER_GROUP);
    removalMethod[0] = new FXRadioButton(method, "Random", this, ID_REMOVE_RANDOM);
    removalMethod[1] = new FXRadioButton(method, "Crystal 1", this, ID_REMOVE_CRYSTAL_1);
    removalMethod[2] = new FXRadioButton(method, "Crystal 2", this, ID_REMOVE_CRYSTAL_2);
    FXMatrix* widthGrid = new FXMatrix(optionsPage, 2, MATRIX_BY_COLUMNS);
    widthLabel = new FXLabel(widthGrid, twoD ? "Width(Angstroms)" : "Width (Fractional)");
    widthField = new FXTextField(widthGrid, 8, this, ID_WIDTH, BUILDER_FIELD);
    widthField->setText("1");
    new FXLabel(widthGrid, "Distance to label atoms (Angstrom)");
    labelDistanceField = realField(widthGrid, 8, this, ID_LABEL_DISTANCE);
    labelDistanceField->setText("4");
    FXGroupBox* shift = new FXGroupBox(optionsPage, "Translation(Angstroms)", BUILDER_GROUP);
    FXHorizontalFrame* shiftRow = new FXHorizontalFrame(shift, LAYOUT_FILL_X);
    const char* axes[3] = {"A", "B", "C"};
    for (int k = 0; k < 3; ++k) {
        FXLabel* label = new FXLabel(shiftRow, axes[k]);
        // Only the label of C is remembered, as it is the only one that is hidden and shown along
        // with its field.
        if (k == 2) translationCLabel = label;
        translation[size_t(k)] = realField(shiftRow, 7);
        translation[size_t(k)]->setText("0");
        translation[size_t(k)]->disable();
    }
    moveCrystal[0] = new FXRadioButton(shiftRow, "Crystal 1", this, ID_MOVE_CRYSTAL_1);
    moveCrystal[1] = new FXRadioButton(shiftRow, "Crystal 2", this, ID_MOVE_CRYSTAL_2);
    translateButton = new FXButton(shiftRow, "&Translate", nullptr, this, ID_TRANSLATE, BUILDER_BUTTON);
    for (FXWindow* w : {static_cast<FXWindow*>(moveCrystal[0]), static_cast<FXWindow*>(moveCrystal[1]),
                        static_cast<FXWindow*>(translateButton)})
        w->disable();
}

// Expects the widgets made by the constructor and loads the texts and numbers the document
// remembers; the radio buttons were already set there.
void EnumerateCSLDialog::fill() {
    const DocumentData& doc = document->doc;
    const CslSettings& settings = doc.cslSettings;
    twistPlaneField->setText(settings.direction.c_str());
    // Zeroed beforehand, so the triple has defined values whatever the remembered text contains.
    IndexTriple plane{0, 0, 0};
    scanInts(settings.direction, plane.data(), 3);
    twistNormalField->setText(normalTextOfPlane(doc, plane).c_str());
    separationField->setText(formatUpperG(settings.distance, 6).c_str());
    // The stored sigmaMin belongs to the twist page and sigmaMax to the tilt page, the same
    // pairing onCmdClose writes; they are two separate limits, not the ends of one range. Clamping
    // keeps them within the spinners: a stored 0 becomes 1 and an 80 becomes 50.
    twistSigma->setValue(std::clamp(settings.sigmaMin, 1, 50));
    tiltSigma->setValue(std::clamp(settings.sigmaMax, 1, 50));
}

// Releases the document before the window disappears: the cleared flag enables the commands that
// onCmdEnumerateCsl had blocked. The dialog object itself survives until the builder target makes
// its next dialog or the window goes.
void EnumerateCSLDialog::hide() {
    if (document != nullptr) {
        document->doc.openDialogFlags.coincidenceSiteLattice = 0;
        document->doc.dialogActive = 0;
        document->refreshView();
    }
    FXDialogBox::hide();
}

// --- Enumeration

void EnumerateCSLDialog::showCell(FXTable* table, const CslCell& cell) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) table->setItemText(r, c, cell.table[size_t(r)][size_t(c)].c_str());
}

long EnumerateCSLDialog::onCmdEnumerateTilt(FXObject*, FXSelector, void*) {
    tiltList->clearItems();
    // The leading :: reaches the free function; inside the class the plain name means the list
    // widget member.
    for (const TiltEntry& entry : ::tiltList(document->doc, tiltSigma->getValue()))
        tiltList->appendItem(entry.text.c_str());
    return 1;
}

// The text of the item is the key: the plane is scanned from it, and the cell is derived from the
// same text. tiltCell is kept for onCmdBuild, which does not look at the list again.
long EnumerateCSLDialog::onClickedTiltList(FXObject*, FXSelector, void*) {
    const FXint item = tiltList->getCurrentItem();
    // There is no current item when the list is empty.
    if (item < 0) return 1;
    const std::string text = tiltList->getItemText(item).text();
    IndexTriple plane{0, 0, 0};
    scanInts(text, plane.data(), 3);
    tiltNormalField->setText(normalTextOfPlane(document->doc, plane).c_str());
    if (!cslCellOfTiltEntry(document->doc, text, tiltCell)) return 1;
    tiltPlaneField->setText(tripleText(tiltCell.plane).c_str());
    showCell(tiltTable, tiltCell);
    buildButton->enable();
    // Remembered apart from the button's state, because both pages share one Build button and
    // onCmdTab has to restore it for the page being shown.
    tiltReady = true;
    return 1;
}

// An empty or malformed plane is turned away before the list is cleared, so the previous results
// stay in view. If the enumeration itself fails, the list is left empty.
long EnumerateCSLDialog::onCmdEnumerateTwist(FXObject*, FXSelector, void*) {
    const std::string text = trimText(fieldText(twistPlaneField));
    if (text.empty()) return 1;
    if (!reportOutcome(checkIndexText("Plane(h k l)", text))) return 1;
    twistList->clearItems();
    twistPlane = {0, 0, 0};
    scanInts(text, twistPlane.data(), 3);
    std::vector<TwistEntry> entries;
    getApp()->beginWaitCursor();
    const BuilderOutcome outcome = ::twistList(document->doc, text, twistSigma->getValue(), entries);
    // The wait cursor ends before the outcome is reported, so an error box does not come up under
    // it.
    getApp()->endWaitCursor();
    if (!reportOutcome(outcome)) return 1;
    for (const TwistEntry& entry : entries) twistList->appendItem(entry.text.c_str());
    return 1;
}

// The entry's text alone does not identify a cell; the plane in the field is passed with it. The
// resulting twistCell holds the rotation as well as the cell, and onCmdBuild needs both.
long EnumerateCSLDialog::onClickedTwistList(FXObject*, FXSelector, void*) {
    const FXint item = twistList->getCurrentItem();
    if (item < 0) return 1;
    const std::string text = twistList->getItemText(item).text();
    if (!cslCellOfTwistEntry(document->doc, fieldText(twistPlaneField), text, twistCell)) return 1;
    sigmaField->setText(twistCell.sigmaText.c_str());
    showCell(twistTable, twistCell);
    buildButton->enable();
    twistReady = true;
    return 1;
}

long EnumerateCSLDialog::onClickedTable(FXObject* sender, FXSelector, void*) {
    // The tables only display a cell, so a click must leave no highlighted entries. The class test
    // protects the cast, as the handler takes any sender.
    if (sender != nullptr && sender->isMemberOf(FXMETACLASS(FXTable))) static_cast<FXTable*>(sender)->killSelection();
    return 1;
}

// Rewrites the plane in reduced form and derives the normal from it; onCmdTwistNormal goes the
// opposite way. FXTextField::setText sends no message unless asked to, so the two handlers do not
// set each other off.
long EnumerateCSLDialog::onCmdTwistPlane(FXObject*, FXSelector, void*) {
    const std::string text = trimText(fieldText(twistPlaneField));
    // An emptied plane clears the normal too, so the pair never shows a normal without its plane.
    if (text.empty()) {
        twistNormalField->setText(" ");
        return 1;
    }
    if (!reportOutcome(checkIndexText("Plane(h k l)", text))) return 1;
    const IndexTriple plane = reducedIndices(text);
    twistPlaneField->setText(tripleText(plane).c_str());
    twistNormalField->setText(normalTextOfPlane(document->doc, plane).c_str());
    return 1;
}

long EnumerateCSLDialog::onCmdTwistNormal(FXObject*, FXSelector, void*) {
    const std::string text = trimText(fieldText(twistNormalField));
    if (text.empty()) {
        twistPlaneField->setText(" ");
        return 1;
    }
    if (!reportOutcome(checkIndexText("Normal[u v w]", text))) return 1;
    // The reduced direction is used both for display and for the plane, so the two fields describe
    // the same triple.
    const IndexTriple direction = reducedIndices(text);
    twistNormalField->setText(tripleText(direction).c_str());
    twistPlaneField->setText(planeTextOfDirection(document->doc, direction).c_str());
    return 1;
}

// The tilt fields only show the chosen plane: every edit is refused.
long EnumerateCSLDialog::onVerifyRefuse(FXObject*, FXSelector, void*) { return 1; }

// Swallows the Enter key in the tilt fields, which have nothing to apply.
long EnumerateCSLDialog::onCmdIgnore(FXObject*, FXSelector, void*) { return 1; }

// --- Options

void EnumerateCSLDialog::setPeriodicity(bool twoD) {
    // The buttons are set by hand as a pair, so exactly one is checked after the call.
    twoDimensional->setCheck(twoD);
    threeDimensional->setCheck(!twoD);
    widthLabel->setText(twoD ? "Width(Angstroms)" : "Width(Fractional)");
    widthField->setText(twoD ? "4" : "1");
    showWithLabel(translationCLabel, translation[2], twoD);
}

long EnumerateCSLDialog::onCmdTwoDimensional(FXObject*, FXSelector, void*) {
    setPeriodicity(true);
    return 1;
}

long EnumerateCSLDialog::onCmdThreeDimensional(FXObject*, FXSelector, void*) {
    setPeriodicity(false);
    return 1;
}

long EnumerateCSLDialog::onCmdRemovalMethod(FXObject*, FXSelector selector, void*) {
    const FXuint id = FXSELID(selector);
    // The ids stand in the order of removalMethod, so position k belongs to button k. A click on
    // Crystal 1 gives false, true, false.
    const FXuint ids[3] = {ID_REMOVE_RANDOM, ID_REMOVE_CRYSTAL_1, ID_REMOVE_CRYSTAL_2};
    for (int k = 0; k < 3; ++k) removalMethod[size_t(k)]->setCheck(ids[k] == id);
    return 1;
}

long EnumerateCSLDialog::onCmdMoveCrystal(FXObject*, FXSelector selector, void*) {
    // The message map routes only the two move commands here, so anything other than crystal 1
    // means crystal 2.
    const bool first = FXSELID(selector) == ID_MOVE_CRYSTAL_1;
    moveCrystal[0]->setCheck(first);
    moveCrystal[1]->setCheck(!first);
    return 1;
}

long EnumerateCSLDialog::onCmdTab(FXObject*, FXSelector, void* data) {
    // FOX passes the index of the newly opened tab in the data pointer itself, not behind it.
    currentTab = FXint(FXival(data));
    // The options page has no cell of its own to build from, so Build disappears there.
    if (currentTab == 2) {
        buildButton->hide();
        showWithLabel(translationCLabel, translation[2], threeDimensional->getCheck() != TRUE);
    } else {
        buildButton->show();
        // Build is enabled only if the page has a chosen cell and no boundary is built at the
        // moment. With a cell chosen but a boundary standing, the button is left alone and stays
        // disabled as setBuiltState put it.
        const bool ready = currentTab == 0 ? tiltReady : twistReady;
        if (!ready)
            buildButton->disable();
        else if (buildAllowed)
            buildButton->enable();
    }
    // Showing or hiding the button changes the space the row needs, so the layout has to be worked
    // out again.
    buildButton->recalc();
    return 1;
}

// Stores the choices under the same indices the constructor reads them from, and only then hides,
// so the next dialog on this document opens as this one was left.
long EnumerateCSLDialog::onCmdClose(FXObject*, FXSelector, void*) {
    CslSettings& settings = document->doc.cslSettings;
    settings.choices[TWO_D] = twoDimensional->getCheck() == TRUE;
    settings.choices[THREE_D] = threeDimensional->getCheck() == TRUE;
    for (int k = 0; k < 3; ++k) settings.choices[size_t(REMOVE_RANDOM + k)] = removalMethod[size_t(k)]->getCheck() == TRUE;
    for (int k = 0; k < 2; ++k) settings.choices[size_t(MOVE_1 + k)] = moveCrystal[size_t(k)]->getCheck() == TRUE;
    settings.distance = leadingNumber(fieldText(separationField));
    settings.direction = fieldText(twistPlaneField);
    settings.sigmaMin = twistSigma->getValue();
    settings.sigmaMax = tiltSigma->getValue();
    hide();
    return 1;
}

// --- Build and what follows it

GrainBoundaryOptions EnumerateCSLDialog::options() const {
    GrainBoundaryOptions o;
    o.threeDimensional = threeDimensional->getCheck() == TRUE;
    o.width = leadingNumber(fieldText(widthField));
    o.labelDistance = leadingNumber(fieldText(labelDistanceField));
    return o;
}

// Switches between two exclusive states. Before a build, choosing and building are possible;
// afterwards, only undoing, showing the interface, translating and removing. Locking the lists
// also keeps a click there from enabling Build while a boundary stands.
void EnumerateCSLDialog::setBuiltState(bool builtNow) {
    setEnabled(buildButton, !builtNow);
    setEnabled(undoBuildButton, builtNow);
    setEnabled(showInterfaceButton, builtNow);
    for (FXWindow* w : std::initializer_list<FXWindow*>{tiltSigma, twistSigma, enumerateTiltButton, enumerateTwistButton,
                                                        tiltList, twistList, twistPlaneField, twistNormalField,
                                                        twoDimensional, threeDimensional, widthField,
                                                        labelDistanceField})
        setEnabled(w, !builtNow);
    // Enabling these after an undo does not make them editable, since onVerifyRefuse still rejects
    // every edit.
    setEnabled(tiltPlaneField, !builtNow);
    setEnabled(tiltNormalField, !builtNow);
    // These follow the opposite rule: they need two crystals to act on and so are usable only once
    // a boundary is built.
    for (FXWindow* w : std::initializer_list<FXWindow*>{translation[0], translation[1], translation[2], moveCrystal[0],
                                                        moveCrystal[1], translateButton, removeButton, separationField})
        setEnabled(w, builtNow);
}

// Everything that can refuse comes first: the tab, the number fields, the size. Only then is the
// snapshot saved, so a refused build leaves the document and its undo history untouched.
long EnumerateCSLDialog::onCmdBuild(FXObject*, FXSelector, void*) {
    // The options page, tab 2, has nothing to build.
    if (currentTab != 0 && currentTab != 1) return 1;
    DocumentData& doc = document->doc;
    const bool twist = currentTab == 1;
    // The width counts cells in a 3D periodic boundary, Angstroms in a slab.
    const NumberRule width = threeDimensional->getCheck() == TRUE ? NumberRule::whole().positive()
                                                                  : NumberRule::real().positive();
    // The width must be above zero and, for a 3D boundary, a whole number: 1.5 is accepted for a
    // slab but not for a periodic cell. The label distance may be 0.
    if (!numberFieldsAcceptable({{widthField, widthLabel->getText().text(), width},
                                 {labelDistanceField, "Distance to label atoms (Angstrom)",
                                  NumberRule::real().nonNegative()}}))
        return 1;
    if (!reportOutcome(checkGrainBoundarySize(doc, twist ? twistCell.cell : tiltCell.cell, options(), twist))) return 1;
    // This is the step onCmdUndoBuild goes back to, so it has to be saved before the builder
    // changes the document.
    document->saveUndoSnapshot();
    // Keeps onCmdTab from enabling Build again when the user changes pages while the boundary
    // stands.
    buildAllowed = false;
    getApp()->beginWaitCursor();
    // A tilt boundary is built from its cell alone, while a twist boundary also needs the rotation
    // found with the entry.
    if (currentTab == 0)
        buildTiltBoundary(doc, tiltCell.cell, options());
    else
        buildTwistBoundary(doc, twistCell.cell, twistCell.rotation, options());
    doc.markModified();
    setBuiltState(true);
    document->resetView();
    document->drawLatticePlane(0, 0, 2);
    getApp()->endWaitCursor();
    return 1;
}

// Goes back to the snapshot saved by onCmdBuild. The translate and remove handlers save none of
// their own, so the shifts and removals made since the build go with it. The chosen cells are
// kept, so the same boundary can be built again at once.
long EnumerateCSLDialog::onCmdUndoBuild(FXObject*, FXSelector, void*) {
    document->undoHistory.undo();
    setBuiltState(false);
    document->resetView();
    // Lets onCmdTab enable Build again for pages that have a chosen cell.
    buildAllowed = true;
    return 1;
}

// Shifts one crystal against the other; pressing it again shifts from the present position, as the
// fields keep their values. A refused shift ends the handler before the document is marked as
// modified.
long EnumerateCSLDialog::onCmdTranslate(FXObject*, FXSelector, void*) {
    if (!numberFieldsAcceptable({{translation[0], "Translation A"},
                                 {translation[1], "Translation B"},
                                 {translation[2], "Translation C"}}))
        return 1;
    const BuilderOutcome outcome =
        translateGrain(document->doc, fieldDouble(translation[0]), fieldDouble(translation[1]),
                       fieldDouble(translation[2]), moveCrystal[0]->getCheck() == TRUE,
                       threeDimensional->getCheck() != TRUE);
    if (!reportOutcome(outcome)) return 1;
    document->doc.markModified();
    document->drawLatticePlane(0, 0, 2);
    return 1;
}

long EnumerateCSLDialog::onCmdShowInterface(FXObject*, FXSelector, void*) {
    const bool show = showInterfaceNext == 1;
    showInterfaceAtoms(document->doc, show);
    showInterfaceNext = show ? 0 : 1;
    showInterfaceButton->setText(show ? "&Hide Interface" : "&Show Interface");
    return 1;
}

long EnumerateCSLDialog::onCmdRemove(FXObject*, FXSelector, void*) {
    if (!numberFieldsAcceptable({{separationField, "Minimum separation (Angstrom)", NumberRule::real().nonNegative()}}))
        return 1;
    // The index of the checked button is the mode: 0 random, 1 crystal 1, 2 crystal 2. With none
    // checked it falls back to 0.
    const int mode = removalMethod[2]->getCheck() == TRUE ? 2 : removalMethod[1]->getCheck() == TRUE ? 1 : 0;
    DocumentData& doc = document->doc;
    // Serves the messages only; the removal gets the unrounded number from the field.
    const std::string distance = formatUpperG(fieldDouble(separationField), 6);
    const int removed = removeCloseBoundaryAtoms(doc, mode, fieldDouble(separationField));
    // Nothing removed means nothing changed, so the document is neither rebuilt nor marked as
    // modified.
    if (removed == 0) {
        showMessage(MessageIcon::Information, "Remove atoms",
                    "No atoms of the two crystals are closer than " + distance + " Angstrom: nothing was removed.");
        return 1;
    }
    // Called directly and not as the menu command, so no separate undo step arises and the removal
    // stays part of the build.
    rebuildAsUnitCell(doc);
    doc.markModified();
    document->drawLatticePlane(0, 0, 2);
    showMessage(MessageIcon::Information, "Remove atoms",
                "Removed " + countText(removed, "atom") + " closer than " + distance +
                    " Angstrom to the other crystal.");
    return 1;
}

long EnumerateCSLDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage(document, "csldlg.htm");
    return 1;
}
