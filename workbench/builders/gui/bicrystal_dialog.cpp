/*
 * Lets the user pick two open documents, shows the common cell and mismatch they would have, and
 * builds their interface into a new document. A successful build sets builtOnce, which blocks
 * another build from this dialog and opens the options page, where one crystal can be shifted or
 * atoms that are too close removed. From then on these commands work on the new document.
 * Documents can be closed while the dialog is up, so stored window pointers are checked against
 * the open windows before their documents are used. Settings are kept in the owner's session when
 * it has one.
 */
#include "builders/gui/bicrystal_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "builders/bicrystal.h"
#include "builders/grain_boundary.h"
#include "builders/gui/builder_widgets.h"
#include "builders/unit_cell.h"
#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/message_box.h"

using namespace FX;
using namespace builder_ui;

// clang-format off
FXDEFMAP(BiStructureDialog) BiStructureDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, BiStructureDialog::ID_BUILD, BiStructureDialog::onCmdBuild),
    FXMAPFUNC(SEL_UPDATE, BiStructureDialog::ID_BUILD, BiStructureDialog::onUpdBuild),
    FXMAPFUNCS(SEL_COMMAND, BiStructureDialog::ID_CRYSTAL_1, BiStructureDialog::ID_CRYSTAL_2, BiStructureDialog::onCmdCrystal),
    FXMAPFUNCS(SEL_COMMAND, BiStructureDialog::ID_CELL_CRYSTAL_1, BiStructureDialog::ID_CELL_AVERAGE, BiStructureDialog::onCmdCellChoice),
    FXMAPFUNCS(SEL_COMMAND, BiStructureDialog::ID_REMOVE_RANDOM, BiStructureDialog::ID_REMOVE_CRYSTAL_2, BiStructureDialog::onCmdRemovalMethod),
    FXMAPFUNCS(SEL_COMMAND, BiStructureDialog::ID_MOVE_CRYSTAL_1, BiStructureDialog::ID_MOVE_CRYSTAL_2, BiStructureDialog::onCmdMoveCrystal),
    FXMAPFUNC(SEL_COMMAND, BiStructureDialog::ID_TRANSLATE, BiStructureDialog::onCmdTranslate),
    FXMAPFUNC(SEL_COMMAND, BiStructureDialog::ID_REMOVE, BiStructureDialog::onCmdRemove),
    FXMAPFUNCS(SEL_UPDATE, BiStructureDialog::ID_TRANSLATE, BiStructureDialog::ID_REMOVE, BiStructureDialog::onUpdInterface),
    FXMAPFUNC(SEL_COMMAND, BiStructureDialog::ID_HELP, BiStructureDialog::onCmdHelp),
    FXMAPFUNC(SEL_COMMAND, BiStructureDialog::ID_TAB, BiStructureDialog::onCmdTab),
};
// clang-format on

FXIMPLEMENT(BiStructureDialog, FXDialogBox, BiStructureDialogMap, ARRAYNUMBER(BiStructureDialogMap))

namespace {

// Checks the radio of `index` among `radios` and unchecks the others.
template <size_t N>
void checkOne(std::array<FXRadioButton*, N>& radios, size_t index) {
    for (size_t k = 0; k < N; ++k) radios[k]->setCheck(k == index);
}

}  // namespace

// Creates the widgets and sets the radios and the density check from the stored choices; the lists
// and number fields stay empty until fill(). Without a session the choices live in the dialog
// itself, and without an MDI client as the owner's parent there are no documents to list.
BiStructureDialog::BiStructureDialog(DocumentWindow* owner)
    : FXDialogBox(owner, "Build interface", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE),
      document(owner),
      sessionChoices(owner->session() != nullptr ? &owner->session()->interfaceChoices : &ownChoices),
      documents(dynamic_cast<FXMDIClient*>(owner->getParent())) {
    const InterfaceChoices& choices = *sessionChoices;
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    tabs = new FXTabBook(content, this, ID_TAB, LAYOUT_FILL_X | LAYOUT_FILL_Y);

    new FXTabItem(tabs, "Select structure\tSelect structure\tSwitch to select structure panel.");
    FXVerticalFrame* select = new FXVerticalFrame(tabs, FRAME_RAISED | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXMatrix* grid = new FXMatrix(select, 2, MATRIX_BY_COLUMNS);
    const char* names[2] = {"Crystal_1:", "Crystal_2:"};
    for (int k = 0; k < 2; ++k) {
        new FXLabel(grid, names[k]);
        // The message IDs are formed as first ID plus index, so the IDs of a group have to stay
        // consecutive and in the order of the widgets; the radio handlers subtract the first ID to
        // get the index back.
        crystals[size_t(k)] =
            new FXComboBox(grid, 15, this, ID_CRYSTAL_1 + k, COMBOBOX_STATIC | FRAME_SUNKEN | FRAME_THICK);
        crystals[size_t(k)]->setNumVisible(5);
    }
    FXGroupBox* cellGroup = new FXGroupBox(select, "Unit Cell as:", BUILDER_GROUP);
    FXHorizontalFrame* cellRow = new FXHorizontalFrame(cellGroup, LAYOUT_FILL_X);
    const char* cellNames[3] = {"Crystal_1", "Crystal_2", "Average"};
    for (int k = 0; k < 3; ++k) cellChoice[size_t(k)] = new FXRadioButton(cellRow, cellNames[k], this, ID_CELL_CRYSTAL_1 + k);
    // The radios stand in the order 1, 2, average; the choice numbers them 1, 2, 0.
    checkOne(cellChoice, size_t(choices.unitCellChoice == 0 ? 2 : choices.unitCellChoice - 1));
    FXGroupBox* parameters = new FXGroupBox(select, "Unit Cell Parameters:", BUILDER_GROUP);
    FXMatrix* parameterGrid = new FXMatrix(parameters, 4, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* head : {"           A", "           B", "      Gamma", "   Mismatch %"}) new FXLabel(parameterGrid, head);
    // The fields are created in the order of the headings, and updateMismatch() writes its values
    // by the same index.
    for (FXTextField*& field : cellFields) field = readOnlyField(parameterGrid, 10);
    FXHorizontalFrame* gapRow = new FXHorizontalFrame(select, LAYOUT_FILL_X);
    new FXLabel(gapRow, "Vacuum gap");
    vacuumGap = realField(gapRow, 10);
    keepDensity = new FXCheckButton(select, "Keep Density Constant");
    keepDensity->setCheck(choices.keepDensityConstant != 0);

    optionsTab = new FXTabItem(tabs, "Options\tOptions\tSwitch to options panel.");
    FXVerticalFrame* options = new FXVerticalFrame(tabs, FRAME_RAISED | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* removal = new FXGroupBox(options, "Remove atoms by separation", BUILDER_GROUP);
    FXHorizontalFrame* removalRow = new FXHorizontalFrame(removal, LAYOUT_FILL_X);
    new FXLabel(removalRow, "Minimum separation (Angstrom):");
    separation = realField(removalRow, 8);
    new FXButton(removalRow, "&Remove", nullptr, this, ID_REMOVE, BUILDER_BUTTON);
    FXGroupBox* method = new FXGroupBox(options, "Removal method", BUILDER_GROUP);
    FXHorizontalFrame* methodRow = new FXHorizontalFrame(method, LAYOUT_FILL_X);
    const char* methods[3] = {"Random", "Crystal_1", "Crystal_2"};
    for (int k = 0; k < 3; ++k) removalMethod[size_t(k)] = new FXRadioButton(methodRow, methods[k], this, ID_REMOVE_RANDOM + k);
    // The clamp keeps a stored number outside 0 to 2 from leaving the group with no radio checked.
    checkOne(removalMethod, size_t(std::clamp(choices.removalMethod, 0, 2)));
    FXGroupBox* shift = new FXGroupBox(options, "Translation(Angstroms)", BUILDER_GROUP);
    FXHorizontalFrame* shiftRow = new FXHorizontalFrame(shift, LAYOUT_FILL_X);
    const char* axes[3] = {"A", "B", "C"};
    for (int k = 0; k < 3; ++k) {
        new FXLabel(shiftRow, axes[k]);
        translation[size_t(k)] = realField(shiftRow, 7);
    }
    FXHorizontalFrame* moveRow = new FXHorizontalFrame(shift, LAYOUT_FILL_X);
    // The names are taken from the removal methods, starting at index 1 to leave out "Random".
    for (int k = 0; k < 2; ++k) moveCrystal[size_t(k)] = new FXRadioButton(moveRow, methods[k + 1], this, ID_MOVE_CRYSTAL_1 + k);
    checkOne(moveCrystal, choices.translatedCrystal == 2 ? 1 : 0);
    new FXButton(moveRow, "&Translate", nullptr, this, ID_TRANSLATE, BUILDER_BUTTON);
    // There is nothing to shift or thin out before a build has succeeded, so the page starts
    // disabled.
    optionsTab->disable();

    FXHorizontalFrame* buttons = buttonRow(content);
    new FXButton(buttons, "&Build", nullptr, this, ID_BUILD, BUILDER_BUTTON);
    new FXButton(buttons, "&Close", nullptr, this, ID_CANCEL, BUILDER_BUTTON);
    new FXButton(buttons, "&Help", nullptr, this, ID_HELP, BUILDER_BUTTON);
}

// Lists the document windows among the MDI children and keeps each window's pointer as item data
// for chosen(). Both lists start at their first entry, so the same document is preset for both
// crystals. The mismatch comes last because it needs those selections.
void BiStructureDialog::fill() {
    for (FXComboBox* list : crystals) {
        list->clearItems();
        for (FXWindow* w = documents != nullptr ? documents->getFirst() : nullptr; w != nullptr; w = w->getNext())
            if (DocumentWindow* document = dynamic_cast<DocumentWindow*>(w)) list->appendItem(document->getTitle(), w);
        if (list->getNumItems() > 0) list->setCurrentItem(0);
    }
    // Shifts start from zero at every fill, while the separation and the gap return from the
    // stored choices.
    for (FXTextField* field : translation) field->setText("0.");
    const InterfaceChoices& choices = *sessionChoices;
    separation->setText(numberText(choices.minimumSeparation));
    vacuumGap->setText(numberText(choices.vacuumGap));
    updateMismatch();
}

// Stores the settings of the options page whenever the dialog is hidden, whether or not anything
// was built. The settings of the first page are stored by onCmdBuild() instead.
void BiStructureDialog::hide() {
    InterfaceChoices& choices = *sessionChoices;
    choices.minimumSeparation = fieldDouble(separation);
    choices.translatedCrystal = moveCrystal[1]->getCheck() == TRUE ? 2 : 1;
    choices.removalMethod = removalMethod[1]->getCheck() == TRUE ? 1 : removalMethod[2]->getCheck() == TRUE ? 2 : 0;
    // The document is the owner until a build replaces it, and it may have been closed in the
    // meantime, so it is looked up before its selection is cleared.
    if (documentStillOpen(documents, document)) {
        document->doc.selectNone();
    }
    FXDialogBox::hide();
}

// Returns null when the list has no current item or the chosen document has been closed, so
// callers have to test the result.
DocumentWindow* BiStructureDialog::chosen(int k) const {
    FXComboBox* list = crystals[size_t(k)];
    const FXint item = list->getCurrentItem();
    if (item < 0) return nullptr;
    DocumentWindow* crystal = static_cast<DocumentWindow*>(list->getItemData(item));
    return documentStillOpen(documents, crystal) ? crystal : nullptr;
}

void BiStructureDialog::forgetClosedDocuments() {
    for (FXComboBox* list : crystals) {
        // Going backwards keeps the indices of the entries still to be checked valid when one is
        // removed.
        for (FXint i = list->getNumItems() - 1; i >= 0; --i)
            if (!documentStillOpen(documents, static_cast<DocumentWindow*>(list->getItemData(i)))) list->removeItem(i);
        // If removing entries leaves no current item, the first remaining document takes its
        // place.
        if (list->getNumItems() > 0 && list->getCurrentItem() < 0) list->setCurrentItem(0);
    }
}

// Translates the radio order back to the numbering of the choice: the third radio, "Average",
// gives 0.
int BiStructureDialog::unitCellChoice() const {
    if (cellChoice[0]->getCheck() == TRUE) return 1;
    if (cellChoice[1]->getCheck() == TRUE) return 2;
    return 0;
}

void BiStructureDialog::updateMismatch() {
    forgetClosedDocuments();
    DocumentWindow* first = chosen(0);
    DocumentWindow* second = chosen(1);
    // With one crystal missing, the fields keep the values they showed before.
    if (first == nullptr || second == nullptr) return;
    const InterfaceCell cell = interfaceCell(first->doc, second->doc, unitCellChoice());
    // The mismatch is a fraction and is shown in percent, so 0.02 appears as 2.
    const double values[4] = {cell.a, cell.b, cell.gamma, 100.0 * cell.mismatch};
    for (size_t k = 0; k < 4; ++k) cellFields[k]->setText(numberText(values[k]));
}

long BiStructureDialog::onCmdCrystal(FXObject*, FXSelector, void*) {
    updateMismatch();
    return 1;
}

long BiStructureDialog::onCmdCellChoice(FXObject*, FXSelector selector, void*) {
    checkOne(cellChoice, size_t(FXSELID(selector) - ID_CELL_CRYSTAL_1));
    // The shown cell and mismatch depend on this choice, so they are computed again; the removal
    // and move radios need no such step, as their state is read when it is used.
    updateMismatch();
    return 1;
}

long BiStructureDialog::onCmdRemovalMethod(FXObject*, FXSelector selector, void*) {
    checkOne(removalMethod, size_t(FXSELID(selector) - ID_REMOVE_RANDOM));
    return 1;
}

long BiStructureDialog::onCmdMoveCrystal(FXObject*, FXSelector selector, void*) {
    checkOne(moveCrystal, size_t(FXSELID(selector) - ID_MOVE_CRYSTAL_1));
    return 1;
}

long BiStructureDialog::onCmdBuild(FXObject*, FXSelector, void*) {
    // Closed documents are dropped first, which can move a list to another entry, so the two
    // crystals are read only afterwards.
    forgetClosedDocuments();
    DocumentWindow* first = chosen(0);
    DocumentWindow* second = chosen(1);
    if (builtOnce || first == nullptr || second == nullptr) return 1;
    if (!numberFieldsAcceptable({{vacuumGap, "Vacuum gap", NumberRule::real().nonNegative()}})) return 1;
    InterfaceChoices& choices = *sessionChoices;
    BicrystalOptions options;
    // The choices are stored as they are read, so they are remembered even if the build is refused
    // further down.
    options.unitCellChoice = choices.unitCellChoice = unitCellChoice();
    options.vacuumGap = choices.vacuumGap = fieldDouble(vacuumGap);
    options.keepDensityConstant = keepDensity->getCheck() == TRUE;
    choices.keepDensityConstant = options.keepDensityConstant ? 1 : 0;
    // Too many types together are refused before a document is made.
    if (!reportOutcome(checkBicrystal(first->doc, second->doc))) return 1;

    // The interface goes into a new document, made as the New command makes one.
    DocumentWindow* target = first->newDocumentWindow();
    // The build reads both crystals while it fills the target, so the target must be a window of
    // its own.
    if (target == nullptr || target == first || target == second) return 1;
    // The switch comes before the build, so that hiding the dialog clears the selection in the new
    // document.
    document = target;
    std::vector<std::string> warnings;
    const BuilderOutcome outcome = buildBicrystal(target->doc, first->doc, second->doc, options, &warnings);
    // Warnings are shown before the outcome is looked at, so they also appear when the build
    // fails.
    for (const std::string& warning : warnings) showMessage(MessageIcon::Error, "Error", warning);
    if (!reportOutcome(outcome)) return 1;
    // Set only after success: a failed build leaves the Build button available and the options
    // page closed.
    builtOnce = true;
    optionsTab->enable();
    target->resetView();
    return 1;
}

long BiStructureDialog::onUpdBuild(FXObject* sender, FXSelector, void*) { return enableSender(sender, !builtOnce); }

long BiStructureDialog::onUpdInterface(FXObject* sender, FXSelector, void*) {
    // FOX repeats update messages while the interface is idle, so both buttons turn grey by
    // themselves once the built document is closed.
    return enableSender(sender, builtOnce && documentStillOpen(documents, document));
}

long BiStructureDialog::onCmdTranslate(FXObject*, FXSelector, void*) {
    // The state is tested again here, because the greying of the button is refreshed only from
    // time to time.
    if (!builtOnce || !documentStillOpen(documents, document)) return 1;
    if (!numberFieldsAcceptable({{translation[0], "Translation A"},
                                 {translation[1], "Translation B"},
                                 {translation[2], "Translation C"}}))
        return 1;
    const BuilderOutcome outcome =
        translateCrystal(document->doc, fieldDouble(translation[0]), fieldDouble(translation[1]),
                         fieldDouble(translation[2]), moveCrystal[0]->getCheck() == TRUE);
    // A refused shift returns before the document is marked as modified.
    if (!reportOutcome(outcome)) return 1;
    document->doc.markModified();
    return 1;
}

long BiStructureDialog::onCmdRemove(FXObject*, FXSelector, void*) {
    if (!builtOnce || !documentStillOpen(documents, document)) return 1;
    if (!numberFieldsAcceptable({{separation, "Minimum separation (Angstrom)", NumberRule::real().nonNegative()}}))
        return 1;
    // The numbers match the modes of removeCloseBoundaryAtoms(): 0 picks at random, 1 takes the
    // atom of the first crystal, 2 that of the second.
    const int mode = removalMethod[2]->getCheck() == TRUE ? 2 : removalMethod[1]->getCheck() == TRUE ? 1 : 0;
    DocumentData& doc = document->doc;
    // No random source is passed, so the random mode uses the one seeded with the time. A
    // separation of 0 is accepted and removes nothing.
    removeCloseBoundaryAtoms(doc, mode, fieldDouble(separation));
    rebuildAsUnitCell(doc);
    doc.markModified();
    return 1;
}

long BiStructureDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage(document, "bicrystaldlg.htm");
    return 1;
}

long BiStructureDialog::onCmdTab(FXObject*, FXSelector, void* data) {
    // The tab book passes the index of the new page as a number packed into the data pointer.
    currentTab = FXint(FXival(data));
    return 1;
}
