/*
 * Keeps a form of point counts, an atom number, an origin and three vectors in step with the
 * window's document. load() copies the document into the widgets and selects the scan atom. After
 * that, a new atom number changes the selection and a typed origin moves the atom at once, while
 * counts and vectors stay in the widgets until onCmdAccept stores them and notifies the job
 * target. Atom numbers count from 1 in the spinner and from 0 in the document's arrays.
 * numberFields() fixes the order of the real fields, on which the origin handler relies.
 */
#include "tasks/gui/scan_surface_dialog.h"

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/job_control.h"
#include "tasks/job_text.h"
#include "tasks/task_settings.h"

using namespace FX;

// clang-format off
FXDEFMAP(ScanSurfaceDialog) ScanSurfaceDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, ScanSurfaceDialog::ID_ATOM, ScanSurfaceDialog::onCmdAtom),
    FXMAPFUNC(SEL_CHANGED, ScanSurfaceDialog::ID_ATOM, ScanSurfaceDialog::onCmdAtom),
    FXMAPFUNCS(SEL_COMMAND, ScanSurfaceDialog::ID_ORIGIN_X, ScanSurfaceDialog::ID_ORIGIN_Z, ScanSurfaceDialog::onCmdOrigin),
    FXMAPFUNCS(SEL_CHANGED, ScanSurfaceDialog::ID_ORIGIN_X, ScanSurfaceDialog::ID_ORIGIN_Z, ScanSurfaceDialog::onCmdOrigin),
    FXMAPFUNC(SEL_COMMAND, ScanSurfaceDialog::ID_OK, ScanSurfaceDialog::onCmdAccept),
    FXMAPFUNC(SEL_UPDATE, ScanSurfaceDialog::ID_OK, ScanSurfaceDialog::onUpdAccept),
    FXMAPFUNC(SEL_COMMAND, ScanSurfaceDialog::ID_HELP, ScanSurfaceDialog::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(ScanSurfaceDialog, EditingDialog, ScanSurfaceDialogMap, ARRAYNUMBER(ScanSurfaceDialogMap))

ScanSurfaceDialog::ScanSurfaceDialog(DocumentWindow* owner, FXObject* target, FXSelector message)
    : EditingDialog(owner, "Scan Surface"), jobTarget_(target), jobMessage_(message) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXMatrix* counts = new FXMatrix(content, 4, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* label : {"nPointA", "nPointB", "nPointC", "Atom Change"}) new FXLabel(counts, label);
    // These spinners have no target: their values are read on OK, so nothing has to react while
    // they change.
    for (FXSpinner*& spinner : points) spinner = new FXSpinner(counts, 5, nullptr, 0, FRAME_SUNKEN | FRAME_THICK);
    atom = new FXSpinner(counts, 5, this, ID_ATOM, FRAME_SUNKEN | FRAME_THICK);

    FXMatrix* grid = new FXMatrix(content, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* label : {"X0", "Y0", "Z0"}) new FXLabel(grid, label);
    // The identifiers must stay consecutive in the order X, Y, Z, because onCmdOrigin turns them
    // back into k by subtraction.
    for (int k = 0; k < 3; ++k) origin[k] = realField(grid, 12, this, FXSelector(ID_ORIGIN_X + k));
    const char* const labels[3][3] = {{"Ax", "Ay", "Az"}, {"Bx", "By", "Bz"}, {"Cx", "Cy", "Cz"}};
    for (int v = 0; v < 3; ++v) {
        for (const char* label : labels[v]) new FXLabel(grid, label);
        for (int k = 0; k < 3; ++k) vectors[v][k] = realField(grid, 12);
    }
    FXHorizontalFrame* buttons = uniformButtonRow(content, 15);
    // The button sends ID_OK rather than ID_ACCEPT, so that onCmdAccept can check and store the
    // values before it sends ID_ACCEPT itself.
    fixedButton(buttons, "OK", this, ID_OK, 70, BUTTON_DEFAULT);
    fixedButton(buttons, "Help", this, ID_HELP, 70);
    fixedButton(buttons, "Close", this, ID_CANCEL, 70);
}

void ScanSurfaceDialog::load() {
    DocumentData& d = owner_->doc;
    for (int k = 0; k < 3; ++k) {
        // The range comes first because FXSpinner clamps a value to its range: a stored count of
        // 250 would show as 100.
        points[k]->setRange(1, 100);
        points[k]->setValue(d.scanPoints[size_t(k)]);
    }
    // Without atoms the range is 1 to 1, which keeps it valid; the index is then 0 and fails the
    // test against atomCount below.
    atom->setRange(1, d.atomCount > 0 ? d.atomCount : 1);
    atom->setValue(clampedScanAtom(d));
    for (int k = 0; k < 3; ++k) origin[k]->setText(textG6(d.scanOrigin[size_t(k)]));
    const std::array<Vec3, 3> start = scanSurfaceStartVectors(d);
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) vectors[v][k]->setText(textG6(start[size_t(v)][size_t(k)]));
    d.selectNone();
    const int index = atom->getValue() - 1;
    if (index < d.atomCount) {
        d.atomSelected[uint32_t(index)] = 1;
        d.selectedCount = 1;
    }
    d.markChanged(DocumentChange::Selection);
}

void ScanSurfaceDialog::hide() {
    if (owner_ != nullptr) {
        owner_->doc.openDialogFlags.surfaceScan = 0;
        owner_->doc.selectNone();
    }
    EditingDialog::hide();
}

// The index counts from 0 and must be valid, as it is not tested here. FXTextField::setText sends
// no message by default, so the shown text does not pass through onCmdOrigin and overwrite the
// atom's coordinate. The document's scanOrigin also stays as it was until OK or typing stores it.
void ScanSurfaceDialog::showAtomPosition(int index) {
    const DocumentData& d = owner_->doc;
    const double position[3] = {d.atomX[uint32_t(index)], d.atomY[uint32_t(index)], d.atomZ[uint32_t(index)]};
    for (int k = 0; k < 3; ++k) origin[k]->setText(textG6(position[k]));
}

void ScanSurfaceDialog::showPickedAtom(int index) {
    // FXSpinner::setValue is silent by default, so onCmdAtom does not run and this method leaves
    // the selection alone. Index 0 shows as atom 1.
    atom->setValue(index + 1);
    showAtomPosition(index);
}

long ScanSurfaceDialog::onCmdAtom(FXObject*, FXSelector, void*) {
    DocumentData& d = owner_->doc;
    d.selectNone();
    const int index = atom->getValue() - 1;
    // The spinner's range dates from load() and the dialog is modeless, so the number is tested
    // against the present atom count. A number out of range leaves nothing selected.
    if (index >= 0 && index < d.atomCount) {
        showAtomPosition(index);
        d.atomSelected[uint32_t(index)] = 1;
        d.selectedCount = 1;
    }
    d.markChanged(DocumentChange::Selection);
    return 1;
}

long ScanSurfaceDialog::onCmdOrigin(FXObject*, FXSelector selector, void*) {
    DocumentData& d = owner_->doc;
    // For ID_ORIGIN_Y this gives k = 1, which picks "Y0" from numberFields(), scanOrigin[1] and
    // atomY.
    const int k = int(FXSELID(selector)) - ID_ORIGIN_X;
    const int index = atom->getValue() - 1;
    // While typing only whole numbers move the atom; Enter names a wrong one.
    const NumberField field = numberFields()[size_t(k)];
    double value = 0;
    if (!fieldHoldsNumber(field.field, field.rule, value)) {
        if (FXSELTYPE(selector) == SEL_COMMAND) numberFieldsAcceptable({field});
        return 1;
    }
    // The origin is stored even when the spinner names no existing atom; the Structure change is
    // reported only when a coordinate was written.
    d.scanOrigin[size_t(k)] = value;
    if (index >= 0 && index < d.atomCount) {
        DoubleArray& coordinate = k == 0 ? d.atomX : k == 1 ? d.atomY : d.atomZ;
        coordinate[uint32_t(index)] = value;
        d.markChanged(DocumentChange::Structure);
    }
    return 1;
}

long ScanSurfaceDialog::onCmdAccept(FXObject*, FXSelector, void*) {
    DocumentWindow* document = owner_;
    // A running job owns its folder's script and files: the scan waits for
    // its end, as Run does.
    if (jobRunning(document->doc)) return 1;
    // The whole list is checked before the first write, so one bad field leaves the stored grid
    // untouched.
    if (!numberFieldsAcceptable(numberFields())) return 1;
    DocumentData& d = document->doc;
    d.scanStored = 1;
    for (int k = 0; k < 3; ++k) d.scanOrigin[size_t(k)] = fieldDouble(origin[k]);
    // The three vectors are separate members; the pointers let one loop fill them. For v = 1 and k
    // = 2 the "Bz" field goes to scanVectorB[2].
    Vec3* stored[3] = {&d.scanVectorA, &d.scanVectorB, &d.scanVectorC};
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) (*stored[v])[size_t(k)] = fieldDouble(vectors[v][k]);
    d.scanAtom = atom->getValue();
    for (int k = 0; k < 3; ++k) d.scanPoints[size_t(k)] = points[k]->getValue();
    // ID_ACCEPT has no entry in this class's map, so the base class handles it. The job target
    // hears last, when the grid is complete in the document; with a null target the grid is stored
    // and no message goes out.
    handle(this, FXSEL(SEL_COMMAND, ID_ACCEPT), nullptr);
    if (jobTarget_ != nullptr) jobTarget_->handle(this, FXSEL(SEL_COMMAND, jobMessage_), nullptr);
    return 1;
}

long ScanSurfaceDialog::onUpdAccept(FXObject* sender, FXSelector, void*) {
    return enableIf(sender, owner_ != nullptr && !jobRunning(owner_->doc));
}

long ScanSurfaceDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage("Scansurfdlg.htm");
    return 1;
}

// The origin fields must come first, since onCmdOrigin uses k as an index into this list. Vector
// v, component k follows at 3 + 3 * v + k: "Bz" (v = 1, k = 2) is at 8. Labels use row v + 1
// because row 0 holds the origin's names.
std::vector<NumberField> ScanSurfaceDialog::numberFields() const {
    const char* const labels[4][3] = {{"X0", "Y0", "Z0"}, {"Ax", "Ay", "Az"}, {"Bx", "By", "Bz"}, {"Cx", "Cy", "Cz"}};
    std::vector<NumberField> list;
    for (int k = 0; k < 3; ++k) list.push_back({origin[k], labels[0][k]});
    for (int v = 0; v < 3; ++v)
        for (int k = 0; k < 3; ++k) list.push_back({vectors[v][k], labels[v + 1][k]});
    return list;
}
