/*
 * Builds three FOX dialogs over one document window and moves numbers between their widgets and
 * the document's cell. The constructors only lay out widgets; in the two lattice dialogs fill()
 * then writes the cell's values. In the redefinition dialog a spinner change recomputes a preview
 * and leaves the document alone, while Redefine checks the size, saves an undo snapshot, runs the
 * command and locks the spinners until Undo. Two hide() overrides lower a flag in the document, so
 * closing has to go through them.
 */
#include "builders/gui/unit_cell_dialogs.h"

#include "builders/gui/builder_widgets.h"
#include "builders/unit_cell.h"
#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"

using namespace FX;
using namespace builder_ui;

// clang-format off
FXDEFMAP(DialogLatticeProperties) LatticePropertiesMap[] = {
    FXMAPFUNC(SEL_COMMAND, DialogLatticeProperties::ID_CLOSE_VIEW, DialogLatticeProperties::onCmdClose),
    FXMAPFUNC(SEL_COMMAND, DialogLatticeProperties::ID_HELP, DialogLatticeProperties::onCmdHelp),
};
// Both SEL_CHANGED and SEL_COMMAND from the nine spinners reach one handler, so the preview
// follows intermediate changes as well as final ones. The range relies on the nine coefficient IDs
// being consecutive.
FXDEFMAP(RedefineLattice) RedefineLatticeMap[] = {
    FXMAPFUNCS(SEL_COMMAND, RedefineLattice::ID_COEFFICIENT, RedefineLattice::ID_COEFFICIENT_LAST, RedefineLattice::onCmdCoefficient),
    FXMAPFUNCS(SEL_CHANGED, RedefineLattice::ID_COEFFICIENT, RedefineLattice::ID_COEFFICIENT_LAST, RedefineLattice::onCmdCoefficient),
    FXMAPFUNC(SEL_COMMAND, RedefineLattice::ID_REDEFINE, RedefineLattice::onCmdRedefine),
    FXMAPFUNC(SEL_COMMAND, RedefineLattice::ID_UNDO_REDEFINE, RedefineLattice::onCmdUndo),
    FXMAPFUNC(SEL_COMMAND, RedefineLattice::ID_CLOSE_DIALOG, RedefineLattice::onCmdClose),
    FXMAPFUNC(SEL_COMMAND, RedefineLattice::ID_HELP, RedefineLattice::onCmdHelp),
};
// clang-format on

FXIMPLEMENT(MakeUnitSaleDialog, CheckedDialog, nullptr, 0)
FXIMPLEMENT(DialogLatticeProperties, FXDialogBox, LatticePropertiesMap, ARRAYNUMBER(LatticePropertiesMap))
FXIMPLEMENT(RedefineLattice, FXDialogBox, RedefineLatticeMap, ARRAYNUMBER(RedefineLatticeMap))

namespace {

// A group of `columns` labelled fields, each label above its field.
template <size_t N>
void labelledFields(FXComposite* group, const char* const (&labels)[N], std::array<FXTextField*, N>& fields,
                    const int (&columns)[N], int perRow = 3) {
    // The matrix fills row by row, so a row of labels must be complete before the fields under it
    // are added. With six fields and three per row the order is labels 0-2, fields 0-2, labels
    // 3-5, fields 3-5.
    FXMatrix* grid = new FXMatrix(group, perRow, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (size_t start = 0; start < N; start += size_t(perRow)) {
        for (size_t k = start; k < start + size_t(perRow) && k < N; ++k) new FXLabel(grid, labels[k]);
        for (size_t k = start; k < start + size_t(perRow) && k < N; ++k) fields[k] = realField(grid, columns[k]);
    }
}

// The FXString copies the characters while the temporary string is still alive, so the result does
// not depend on it.
FXString upperG(double value, int precision) { return FXString(formatUpperG(value, precision).c_str()); }

}  // namespace

// --- Make unit cell

MakeUnitSaleDialog::MakeUnitSaleDialog(DocumentWindow* owner)
    : CheckedDialog(owner, "Make unit cell", BUILDER_DECOR), document(owner) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, "Make unit cell", BUILDER_GROUP);
    const char* const labels[3] = {"A", "B", "C"};
    const int columns[3] = {10, 10, 10};
    labelledFields(group, labels, fields, columns);
    // Only C, at index 2, stays editable. That is why numberFields() lists no rule for A and B.
    for (int k = 0; k < 2; ++k) {
        fields[size_t(k)]->setEditable(FALSE);
        fields[size_t(k)]->disable();
    }
    FXHorizontalFrame* buttons = buttonRow(content);
    // This class has no message map of its own, so ID_ACCEPT and ID_CANCEL are handled by the base
    // classes.
    new FXButton(buttons, "OK", nullptr, this, ID_ACCEPT, BUILDER_BUTTON | BUTTON_DEFAULT | BUTTON_INITIAL);
    new FXButton(buttons, "Cancel", nullptr, this, ID_CANCEL, BUILDER_BUTTON);
    document->doc.dialogActive = 1;
}

// Lowers the flag that the constructor raised, whichever button closes the dialog. The null test
// covers an object made by the protected default constructor, which has no document.
void MakeUnitSaleDialog::hide() {
    if (document != nullptr) document->doc.dialogActive = 0;
    FXDialogBox::hide();
}

// --- Lattice properties

DialogLatticeProperties::DialogLatticeProperties(DocumentWindow* owner)
    : FXDialogBox(owner, "Lattice properties", BUILDER_DECOR), document(owner) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    const char* const cellLabels[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    const int cellColumns[6] = {10, 10, 10, 10, 10, 10};
    labelledFields(new FXGroupBox(content, "Unit cell parameters", BUILDER_GROUP), cellLabels, cellFields, cellColumns);
    const char* const volumeLabels[3] = {"Volume (nm^3)", "Density (g/cm^3)", "Mass (g)"};
    const int volumeColumns[3] = {10, 10, 12};
    labelledFields(new FXGroupBox(content, "Unit cell volumes", BUILDER_GROUP), volumeLabels, volumeFields,
                   volumeColumns);
    FXHorizontalFrame* buttons = buttonRow(content);
    new FXButton(buttons, "&Close", nullptr, this, ID_CLOSE_VIEW, BUILDER_BUTTON | BUTTON_DEFAULT);
    new FXButton(buttons, "&Help", nullptr, this, ID_HELP, BUILDER_BUTTON);
}

// The values are a snapshot: nothing here follows later edits, so fill() has to be called again to
// refresh the view.
void DialogLatticeProperties::fill() {
    const DocumentData& doc = document->doc;
    // The edges are those of the whole super cell: a count of 2 and an edge of 5 show 10.
    // Repeating a cell along its own edges leaves the angles unchanged, so those are taken as they
    // are.
    const double values[6] = {doc.superCellN1 * doc.cellA, doc.superCellN2 * doc.cellB, doc.superCellN3 * doc.cellC,
                              doc.cellAlpha,                doc.cellBeta,                doc.cellGamma};
    for (size_t k = 0; k < 6; ++k) cellFields[k]->setText(upperG(values[k], 6));
    const double volume = doc.supercellVolume();
    const double mass = structureMassGrams(doc);
    // No cell (a flat one) holds no density.
    const double density = volume > 0.0 ? mass / (volume * 1e-24) : 0.0;
    // The volume is in cubic ångströms: 1000 of them are 1 nm^3 here and 1e-21 cm^3 in the density
    // above.
    volumeFields[0]->setText(upperG(volume * 1e-3, 4));
    volumeFields[1]->setText(upperG(density, 4));
    volumeFields[2]->setText(upperG(mass, 4));
}

long DialogLatticeProperties::onCmdClose(FXObject*, FXSelector, void*) {
    hide();
    return 1;
}

long DialogLatticeProperties::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage(document, "redefinelatdlg.htm");
    return 1;
}

// --- Lattice redefinition

RedefineLattice::RedefineLattice(DocumentWindow* owner)
    : FXDialogBox(owner, "Redefine Lattice", BUILDER_DECOR), document(owner) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* vectors = new FXGroupBox(content, "Lattice vectors", BUILDER_GROUP);
    // Ten columns hold one equation: the row label, the equals sign, three spinners, three vector
    // names and two plus signs. The ten blank labels take up the first row. Adding or dropping a
    // widget in a row would shift all the cells after it.
    FXMatrix* grid = new FXMatrix(vectors, 10, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (int k = 0; k < 10; ++k) new FXLabel(grid, " ");
    // The three rows define A', B' and C' in this order.
    for (int r = 0; r < 3; ++r) {
        new FXLabel(grid, "New A:");
        new FXLabel(grid, "=");
        const char* names[3] = {"a", "b", "c"};
        for (int c = 0; c < 3; ++c) {
            // The ID offset equals the index in the spinners array: row 1, column 2 is 5 in both.
            // coefficients() and fill() use the same 3 * r + c.
            FXSpinner* spinner = new FXSpinner(grid, 9, this, ID_COEFFICIENT + 3 * r + c, FRAME_SUNKEN | FRAME_THICK);
            // Negative values are needed for combinations such as a - b. The bound also keeps the
            // determinant of the coefficients small.
            spinner->setRange(-20, 20);
            spinners[size_t(3 * r + c)] = spinner;
            new FXLabel(grid, names[c]);
            if (c < 2) new FXLabel(grid, "+");
        }
    }
    const char* const cellLabels[6] = {"a", "b", "c", "\xCE\xB1", "\xCE\xB2", "\xCE\xB3"};
    const int cellColumns[6] = {10, 10, 10, 10, 10, 10};
    labelledFields(new FXGroupBox(content, "Unit cell parameters", BUILDER_GROUP), cellLabels, cellFields, cellColumns);
    const char* const volumeLabels[3] = {"vol_new", "vol_cur", "vol_new/vol_cur"};
    const int volumeColumns[3] = {10, 10, 10};
    labelledFields(new FXGroupBox(content, "Unit cell volumes", BUILDER_GROUP), volumeLabels, volumeFields,
                   volumeColumns);
    // These fields only show results; the spinners are the sole input.
    for (FXTextField* field : cellFields) field->disable();
    for (FXTextField* field : volumeFields) field->disable();
    FXHorizontalFrame* buttons = buttonRow(content);
    redefineButton =
        new FXButton(buttons, "&Redefine", nullptr, this, ID_REDEFINE, BUILDER_BUTTON | BUTTON_DEFAULT | BUTTON_INITIAL);
    undoButton = new FXButton(buttons, "&Undo", nullptr, this, ID_UNDO_REDEFINE, BUILDER_BUTTON);
    // There is nothing to take back until a redefinition succeeds; setEditing() swaps the two
    // buttons from then on.
    undoButton->disable();
    new FXButton(buttons, "&Close", nullptr, this, ID_CLOSE_DIALOG, BUILDER_BUTTON);
    new FXButton(buttons, "&Help", nullptr, this, ID_HELP, BUILDER_BUTTON);
}

void RedefineLattice::fill() {
    const DocumentData& doc = document->doc;
    // The identity matrix reproduces the current super cell. setValue() sends no message by
    // default, so the fields below are written here and not through onCmdCoefficient().
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) spinners[size_t(3 * r + c)]->setValue(r == c ? 1 : 0);
    const double values[6] = {doc.superCellN1 * doc.cellA, doc.superCellN2 * doc.cellB, doc.superCellN3 * doc.cellC,
                              doc.cellAlpha,                doc.cellBeta,                doc.cellGamma};
    for (size_t k = 0; k < 6; ++k) cellFields[k]->setText(upperG(values[k], 6));
    const double volume = superCellVolume(doc);
    volumeFields[0]->setText(upperG(volume, 6));
    // This is the one place that writes the current volume. showRatio() reads it back from the
    // text, so later ratios refer to the cell as it was when fill() last ran, even after a
    // redefinition.
    volumeFields[1]->setText(upperG(volume, 6));
    volumeFields[2]->setText("1");
}

void RedefineLattice::hide() {
    if (document != nullptr) document->doc.openDialogFlags.redefineLattice = 0;
    FXDialogBox::hide();
}

// Row r holds the factors of new vector r, and column c belongs to current vector c, the layout
// that LatticeCoefficients expects.
LatticeCoefficients RedefineLattice::coefficients() const {
    LatticeCoefficients m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[size_t(r)][size_t(c)] = spinners[size_t(3 * r + c)]->getValue();
    return m;
}

// The result depends on both the document's cell and the spinners, so it must be recomputed when
// either changes, and before showPreview(), which only displays the stored one.
void RedefineLattice::computePreview() { preview = latticePreview(document->doc, coefficients()); }

// The ratio to the volume shown as current; none against a flat cell.
void RedefineLattice::showRatio(double volume) {
    // The divisor is the displayed text, rounded to six digits. A preview volume of 2000 against a
    // shown 1000 gives 2; a left-handed set of vectors gives a negative ratio.
    const double current = fieldDouble(volumeFields[1]);
    volumeFields[2]->setText(current != 0.0 ? upperG(volume / current, 6) : FXString::null);
}

void RedefineLattice::showPreview() {
    for (size_t k = 0; k < 3; ++k) {
        cellFields[k]->setText(upperG(preview.lengths[k], 6));
        // Lengths fill fields 0-2 and angles fields 3-5, in the order alpha, beta, gamma.
        cellFields[k + 3]->setText(upperG(preview.angles[k], 6));
    }
    volumeFields[0]->setText(upperG(preview.volume, 6));
    showRatio(preview.volume);
}

// The dialog has two states: editing, with spinners and Redefine enabled, or redefined, with only
// Undo enabled. Undo is therefore offered once per successful redefinition.
void RedefineLattice::setEditing(bool editing) {
    for (FXSpinner* spinner : spinners) editing ? spinner->enable() : spinner->disable();
    editing ? redefineButton->enable() : redefineButton->disable();
    editing ? undoButton->disable() : undoButton->enable();
}

long RedefineLattice::onCmdCoefficient(FXObject*, FXSelector, void*) {
    computePreview();
    showPreview();
    return 1;
}

long RedefineLattice::onCmdRedefine(FXObject*, FXSelector, void*) {
    const LatticeCoefficients m = coefficients();
    // The size is checked before the snapshot, so a refused request leaves neither a change nor an
    // extra undo entry.
    if (!reportOutcome(checkRedefinedSize(document->doc, m))) return 1;
    document->saveUndoSnapshot();
    const BuilderOutcome outcome = redefineLatticeCommand(document->doc, m);
    // Marked even when the command fails, because it may already have turned the super cell into
    // the unit cell before refusing flat or left-handed vectors.
    document->doc.markModified();
    if (!outcome.ok()) {
        // The document stays the unit cell that the command made of it.
        reportOutcome(outcome);
        return 1;
    }
    const DocumentData& doc = document->doc;
    const double volume = determinant3(doc.cellMatrix);
    volumeFields[0]->setText(upperG(volume, 6));
    showRatio(volume);
    // No super-cell counts are applied here: the command has made the new cell the unit cell, so
    // its own parameters are the ones to show.
    const double values[6] = {doc.cellA, doc.cellB, doc.cellC, doc.cellAlpha, doc.cellBeta, doc.cellGamma};
    for (size_t k = 0; k < 6; ++k) cellFields[k]->setText(upperG(values[k], 6));
    setEditing(false);
    document->resetView();
    return 1;
}

long RedefineLattice::onCmdUndo(FXObject*, FXSelector, void*) {
    // The document must be restored first: the preview is computed from its cell. The spinners
    // still hold the coefficients that were applied, so the fields show that same proposal again,
    // ready for editing.
    document->undoHistory.undo();
    computePreview();
    showPreview();
    setEditing(true);
    return 1;
}

long RedefineLattice::onCmdClose(FXObject*, FXSelector, void*) {
    // The virtual call reaches the override that lowers the document's redefinition flag.
    hide();
    return 1;
}

long RedefineLattice::onCmdHelp(FXObject*, FXSelector, void*) {
    openHelpPage(document, "redefinelatdlg.htm");
    return 1;
}

// Only the editable height is listed, with the rule that it must be a positive real number; "C" is
// the name given to the field.
std::vector<NumberField> MakeUnitSaleDialog::numberFields() const {
    return {{fields[2], "C", NumberRule::real().positive()}};
}
