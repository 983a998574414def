/*
 * Builds and runs the configuration dialogs of Abinit and Gaussian. Each one is constructed
 * without data, filled by fill() from the document, edited, and ended by "Create", which takes the
 * widget values, hands them to the function that writes the files and accepts the dialog only when
 * that succeeded. Neither dialog changes the engine settings in the document; the taken values
 * stay in its members and widgets for the opener to read. The "..." buttons share one file
 * chooser, which does move the session's document folder.
 */
#include "tasks/gui/external_engine_dialogs.h"

#include <optional>

#include "document/gui/document_window.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "tasks/external_engines.h"
#include "platform/gui/dialog_support.h"
#include "tasks/gui/task_dialog_support.h"

using namespace FX;

namespace {

// The file dialog of both "..." buttons; the remembered document folder
// follows it. Programs have no extension here, so every file is shown.
std::optional<std::string> browseFile(SessionSettings* session) {
    FileDialogRequest request;
    request.title = "Open file";
    request.width = 500;
    request.height = 300;
    request.patterns = "All Files (*)";
    // The session may be null: the chooser then gets no starting folder from here, and the folder
    // of the answer is not remembered.
    if (session != nullptr) request.folder = session->documentFolder;
    const FileDialogAnswer answer = runFileDialog(request, FileDialogMode::Open);
    // A cancelled chooser returns before the folder is stored, so the remembered folder moves only
    // with an accepted choice.
    if (!answer.accepted) return std::nullopt;
    if (session != nullptr) session->documentFolder = answer.folder;
    return answer.path;
}

// Reports what kept "Create" from writing (an unsaved document, a file that
// could not be written); true when it wrote.
bool reportCreate(const CreateResult& result) {
    // The title also decides the icon: exactly "Info" gives the information icon, any other title
    // the error icon.
    if (!result.ok)
        showMessage(result.title == "Info" ? MessageIcon::Information : MessageIcon::Error, result.title,
                    result.message);
    return result.ok;
}

// The target has to be an FXDialogBox: "Cancel" sends it ID_CANCEL, which the message maps here do
// not list because the base class handles it. "Create" is the default button and answers the Enter
// key.
FXHorizontalFrame* buttonRow(FXComposite* parent, FXObject* target, FXSelector create) {
    FXHorizontalFrame* buttons = uniformButtonRow(parent, 15);
    fixedButton(buttons, "Create", target, create, 70, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, "Cancel", target, FXDialogBox::ID_CANCEL, 70);
    return buttons;
}

// The position in this list, counted from 0, is what the settings keep as spinIndex, so index 2 is
// "3-Triplet". Reordering the entries would change the meaning of settings already stored.
const char* const SPIN_ITEMS[10] = {"1-Singlet", "2-Doublet", "3-Triplet", "4-Quartet", "5-Quintet",
                                    "6-Sextet",  "7-Septet",  "8-Octet",   "9-Nonet",   "10-Dectet"};

}  // namespace

// --- Abinit

// clang-format off
FXDEFMAP(AbinitConfigDialog) AbinitConfigDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, AbinitConfigDialog::ID_CREATE, AbinitConfigDialog::onCmdCreate),
    FXMAPFUNC(SEL_CLICKED, AbinitConfigDialog::ID_TABLE, AbinitConfigDialog::onCmdTable),
    FXMAPFUNC(SEL_COMMAND, AbinitConfigDialog::ID_TABLE, AbinitConfigDialog::onCmdTable),
    FXMAPFUNC(SEL_COMMAND, AbinitConfigDialog::ID_BROWSE_PROGRAM, AbinitConfigDialog::onCmdBrowseProgram),
    FXMAPFUNC(SEL_COMMAND, AbinitConfigDialog::ID_BROWSE_FILE, AbinitConfigDialog::onCmdBrowseFile),
};
// clang-format on

FXIMPLEMENT(AbinitConfigDialog, FXDialogBox, AbinitConfigDialogMap, ARRAYNUMBER(AbinitConfigDialogMap))

AbinitConfigDialog::AbinitConfigDialog(FXWindow* owner, DocumentWindow* document)
    : FXDialogBox(owner, "Abinit Config", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE), document_(document) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXHorizontalFrame* top = new FXHorizontalFrame(content, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    FXPacker* tableFrame = new FXPacker(top, FRAME_SUNKEN | FRAME_THICK | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0,
                                        350, 130, 0, 0, 0, 0);
    // The table reports to the dialog under ID_TABLE, so that onCmdTable can turn a click on a
    // single cell into the selection of its whole row.
    table = new FXTable(tableFrame, this, ID_TABLE, TABLE_COL_SIZABLE | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXVerticalFrame* column = new FXVerticalFrame(top, LAYOUT_FILL_Y);
    // Sets the pseudopotential file of the selected row, while the "..." beside the program field
    // below sets the program path.
    new FXButton(column, "...", nullptr, this, ID_BROWSE_FILE, FRAME_RAISED | FRAME_THICK);

    new FXLabel(content, "Location of abinit.exe file:");
    FXHorizontalFrame* programRow = new FXHorizontalFrame(content, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    location = readOnlyField(programRow, 57, JUSTIFY_LEFT);
    new FXButton(programRow, "...", nullptr, this, ID_BROWSE_PROGRAM, FRAME_RAISED | FRAME_THICK);

    new FXLabel(content, "Abinit in_Template:");
    FXPacker* editorFrame = new FXPacker(content, FRAME_SUNKEN | FRAME_THICK | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0,
                                         0, 350, 130, 0, 0, 0, 0);
    // The editor has no target: edits raise no message, and its text is read once, when "Create"
    // is pressed.
    templateEditor = new FXText(editorFrame, nullptr, 0, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    buttonRow(content, this, ID_CREATE);
}

void AbinitConfigDialog::fill(const DocumentData& doc) {
    location->setText(doc.externalEngineSettings.abinitProgram.c_str());
    // Starting from zero rows drops whatever an earlier fill left, so the rows inserted below do
    // not pile up.
    table->setTableSize(0, 3);
    table->setColumnText(0, "Element");
    table->setColumnWidth(0, 55);
    table->setColumnText(1, "Pseudopotential file");
    table->setColumnWidth(1, 230);
    table->setColumnText(2, FXString::null);
    table->setRowHeaderMode(0);  // sized to the row numbers
    const int types = doc.typeCount();
    for (int i = 0; i < types; ++i) {
        // Index i equals the number of rows so far, so this appends. Types are numbered from 1 but
        // stored from 0: row 0 is labelled 1 and shows typeNames[0] and typePseudoFiles[0].
        table->insertRows(i);
        table->setRowText(i, textInt(i + 1));
        table->setItemText(i, 0, doc.typeNames[size_t(i)].c_str());
        table->setItemText(i, 1, doc.typePseudoFiles[size_t(i)].c_str());
        table->setItemJustify(i, 0, FXTableItem::LEFT | FXTableItem::CENTER_Y);
        table->setItemJustify(i, 1, FXTableItem::LEFT | FXTableItem::CENTER_Y);
    }
    const std::string& text = doc.externalEngineSettings.abinitTemplate;
    templateEditor->setText(text.c_str(), FXint(text.size()));
    // Without types there is no row 0 to select. Otherwise the first row starts out selected,
    // which gives the "..." button a row to write to at once; the opener also looks for a
    // selection before it stores anything.
    if (types > 0) {
        table->setCurrentItem(0, 0);
        table->selectRow(0);
    }
}

void AbinitConfigDialog::hide() { FXDialogBox::hide(); }

long AbinitConfigDialog::onCmdCreate(FXObject*, FXSelector, void*) {
    const DocumentData& doc = document_->doc;
    // A failed "Create" leaves the dialog open, so a second press must not append the rows to
    // those of the first. Entry r belongs to table row r, which keeps the list in the document's
    // type order.
    pseudopotentialFiles.clear();
    for (FXint r = 0; r < table->getNumRows(); ++r) pseudopotentialFiles.push_back(table->getItemText(r, 1).text());
    templateText = templateEditor->getText().text();
    locationText = location->getText().text();
    // The user has already seen the message when this returns; the dialog stays open with its
    // input, and "Create" can be pressed again.
    if (!reportCreate(createAbinitFiles(doc, document_->programFolder(), locationText, pseudopotentialFiles, templateText)))
        return 1;
    // Sent to the dialog itself, ID_ACCEPT makes the base class end the modal run with a nonzero
    // result, which is what the opener tests.
    handle(this, FXSEL(SEL_COMMAND, ID_ACCEPT), nullptr);
    return 1;
}

long AbinitConfigDialog::onCmdTable(FXObject*, FXSelector, void*) {
    const FXint row = table->getCurrentRow();
    // An empty table, or one without a current cell (row -1), has no row to select.
    if (table->getNumRows() == 0 || row < 0) return 1;
    table->killSelection();
    table->selectRow(row);
    return 1;
}

long AbinitConfigDialog::onCmdBrowseProgram(FXObject*, FXSelector, void*) {
    if (const std::optional<std::string> path = browseFile(document_->session())) location->setText(path->c_str());
    return 1;
}

long AbinitConfigDialog::onCmdBrowseFile(FXObject*, FXSelector, void*) {
    const std::optional<std::string> path = browseFile(document_->session());
    if (!path) return 1;
    // The first selected row decides which type gets the file. With nothing selected the row is -1
    // and the chosen path is dropped, though the session's folder has already moved.
    const FXint row = table->isAnythingSelected() ? table->getSelStartRow() : -1;
    if (row < 0 || row >= table->getNumRows()) return 1;
    table->setItemText(row, 1, path->c_str());
    table->setItemJustify(row, 1, FXTableItem::LEFT | FXTableItem::CENTER_Y);
    return 1;
}

// --- Gaussian

// clang-format off
FXDEFMAP(GaussianConfigDialog) GaussianConfigDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, GaussianConfigDialog::ID_CREATE, GaussianConfigDialog::onCmdCreate),
    FXMAPFUNC(SEL_COMMAND, GaussianConfigDialog::ID_BROWSE_PROGRAM, GaussianConfigDialog::onCmdBrowseProgram),
    FXMAPFUNCS(SEL_COMMAND, GaussianConfigDialog::ID_ENERGY_LINE, GaussianConfigDialog::ID_GAUSSIAN_98, GaussianConfigDialog::onCmdRadio),
};
// clang-format on

FXIMPLEMENT(GaussianConfigDialog, FXDialogBox, GaussianConfigDialogMap, ARRAYNUMBER(GaussianConfigDialogMap))

GaussianConfigDialog::GaussianConfigDialog(FXWindow* owner, DocumentWindow* document)
    : FXDialogBox(owner, "Gaussian Config", DECOR_TITLE | DECOR_BORDER | DECOR_CLOSE), document_(document) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    new FXLabel(content, "Gaussian program path:");
    FXHorizontalFrame* programRow = new FXHorizontalFrame(content, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    // Read-only, so the path changes only through the "..." button or fill().
    program = readOnlyField(programRow, 47, JUSTIFY_LEFT);
    new FXButton(programRow, "...", nullptr, this, ID_BROWSE_PROGRAM, FRAME_RAISED | FRAME_THICK);

    FXPacker* listFrame = new FXPacker(content, FRAME_SUNKEN | FRAME_THICK | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0,
                                       0, 290, 70, 0, 0, 0, 0);
    // For display only: the list has no target, and shownSettings() takes nothing from it.
    atoms = new FXList(listFrame, nullptr, 0, LIST_BROWSESELECT | LAYOUT_FILL_X | LAYOUT_FILL_Y);

    FXHorizontalFrame* methodRow = new FXHorizontalFrame(content, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    new FXLabel(methodRow, "Method:");
    method = new FXTextField(methodRow, 41, nullptr, 0, FRAME_SUNKEN | FRAME_THICK);

    FXHorizontalFrame* chargeRow = new FXHorizontalFrame(content, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    new FXLabel(chargeRow, "Charge:");
    charge = new FXSpinner(chargeRow, 5, nullptr, 0, FRAME_SUNKEN | FRAME_THICK);
    new FXLabel(chargeRow, "Spin:");
    spin = new FXListBox(chargeRow, nullptr, 0, FRAME_SUNKEN | FRAME_THICK);
    spin->setNumVisible(5);

    FXHorizontalFrame* groups = new FXHorizontalFrame(content, LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0);
    FXGroupBox* energy = new FXGroupBox(groups, "Energy Output Format", GROUPBOX_TITLE_LEFT | FRAME_GROOVE);
    // All four radio buttons report to the dialog, where onCmdRadio keeps the two of each group
    // exclusive.
    energyLine = new FXRadioButton(energy, "As for Semi-empirical:'Energy=:'", this, ID_ENERGY_LINE);
    scfDone = new FXRadioButton(energy, "As for DFT:'SCF Done:'", this, ID_SCF_DONE);
    FXGroupBox* version = new FXGroupBox(groups, "Version of Gaussian", GROUPBOX_TITLE_LEFT | FRAME_GROOVE);
    gaussian03 = new FXRadioButton(version, "Gaussian 03W", this, ID_GAUSSIAN_03);
    gaussian98 = new FXRadioButton(version, "Gaussian 98W", this, ID_GAUSSIAN_98);
    buttonRow(content, this, ID_CREATE);
}

void GaussianConfigDialog::fill(const DocumentData& doc) {
    const ExternalEngineSettings& s = doc.externalEngineSettings;
    program->setText(s.gaussianProgram.c_str());
    // The spinner fits its value into this range, so a stored charge of 150 is shown, and later
    // taken, as 100.
    charge->setRange(-100, 100);
    charge->setValue(s.gaussianCharge);
    // Emptied first, as the atom list is below, so that filling again does not double the entries.
    spin->clearItems();
    for (const char* item : SPIN_ITEMS) spin->appendItem(item);
    // A stored index outside 0 to 9 is not applied.
    if (s.spinIndex >= 0 && s.spinIndex < spin->getNumItems()) spin->setCurrentItem(s.spinIndex);
    energyLine->setCheck(s.energyFromEnergyLine != 0);
    scfDone->setCheck(s.energyFromScfDone != 0);
    gaussian03->setCheck(s.gaussian03 != 0);
    gaussian98->setCheck(s.gaussian98 != 0);
    method->setText(s.gaussianMethod.c_str());
    atoms->clearItems();
    // One entry per atom, in document order, so the list position is the atom index. Types count
    // from 1: type 1 reads typeNames[0]. A type outside 1 to MAX_TYPES gets an empty entry instead
    // of reading past the names.
    for (int32_t i = 0; i < doc.atomCount; ++i) {
        const int type = doc.atomTypes[uint32_t(i)];
        atoms->appendItem(type >= 1 && type <= MAX_TYPES ? doc.typeNames[size_t(type - 1)].c_str() : "");
    }
}

ExternalEngineSettings GaussianConfigDialog::shownSettings(const ExternalEngineSettings& base) const {
    // Starting from a copy lets the members without a widget here, such as the Abinit program and
    // template, pass through unchanged.
    ExternalEngineSettings s = base;
    s.gaussianProgram = program->getText().text();
    s.gaussianMethod = method->getText().text();
    // Comes from the member and not from the spinner, so onCmdCreate has to set chargeTaken before
    // this is called; in a dialog where "Create" was never pressed it is 0.
    s.gaussianCharge = chargeTaken;
    s.energyFromEnergyLine = energyLine->getCheck() == TRUE;
    s.energyFromScfDone = scfDone->getCheck() == TRUE;
    s.gaussian03 = gaussian03->getCheck() == TRUE;
    s.gaussian98 = gaussian98->getCheck() == TRUE;
    // The list box reports -1 when it has no current item; that is stored as index 0, "1-Singlet".
    s.spinIndex = spin->getCurrentItem() >= 0 ? spin->getCurrentItem() : 0;
    return s;
}

void GaussianConfigDialog::hide() { FXDialogBox::hide(); }

long GaussianConfigDialog::onCmdCreate(FXObject*, FXSelector, void*) {
    const DocumentData& doc = document_->doc;
    // Has to precede shownSettings(), which reads the charge from this member.
    chargeTaken = charge->getValue();
    // The files are written from the values on screen while the document still holds its old
    // settings; the opener copies the new ones after the dialog is accepted.
    if (!reportCreate(createGaussianFiles(doc, document_->programFolder(), shownSettings(doc.externalEngineSettings)))) return 1;
    handle(this, FXSEL(SEL_COMMAND, ID_ACCEPT), nullptr);
    return 1;
}

long GaussianConfigDialog::onCmdBrowseProgram(FXObject*, FXSelector, void*) {
    if (const std::optional<std::string> path = browseFile(document_->session())) program->setText(path->c_str());
    return 1;
}

// The message map sends the whole id range from ID_ENERGY_LINE to ID_GAUSSIAN_98 here, so these
// four ids must stay consecutive in the enum.
long GaussianConfigDialog::onCmdRadio(FXObject*, FXSelector selector, void*) {
    // A press sets both buttons of its own group and leaves the other group alone. ID_SCF_DONE,
    // for example, clears energyLine and checks scfDone; the default branch does the same for the
    // two version buttons.
    switch (FXSELID(selector)) {
        case ID_ENERGY_LINE:
        case ID_SCF_DONE:
            energyLine->setCheck(FXSELID(selector) == ID_ENERGY_LINE);
            scfDone->setCheck(FXSELID(selector) == ID_SCF_DONE);
            break;
        default:
            gaussian03->setCheck(FXSELID(selector) == ID_GAUSSIAN_03);
            gaussian98->setCheck(FXSELID(selector) == ID_GAUSSIAN_98);
            break;
    }
    return 1;
}
