/*
 * Builds the windows of the surface commands from FOX widgets and hands what the user enters to
 * functions such as openCleave, cutSlab and addSurfaceAtom, which work on the document's data. A
 * cleave starts in open(), which fills a CleaveSession; the handlers then change the session,
 * refresh the fields from it and redraw the box, until OK cuts the slab or hide() undoes the
 * command. The atom dialog edits the document at once: its spinners hold the position, and a
 * marker index shared with the window says which atom moves. Three of the dialogs raise flags in
 * DocumentData, which have to be lowered again on closing.
 */
#include "builders/gui/surface_dialogs.h"

#include <algorithm>
#include <cmath>

#include "builders/gui/builder_widgets.h"
#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"

using namespace FX;
using namespace builder_ui;

// clang-format off
FXDEFMAP(CleaveDialog) CleaveDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_ACCEPT_CUT, CleaveDialog::onCmdAccept),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_CANCEL_CUT, CleaveDialog::onCmdCancel),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_DEPTH, CleaveDialog::onCmdDepth),
    FXMAPFUNC(SEL_CHANGED, CleaveDialog::ID_DEPTH, CleaveDialog::onCmdDepth),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_TOP, CleaveDialog::onCmdTop),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_MILLER, CleaveDialog::onCmdMiller),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_VECTOR_U, CleaveDialog::onCmdVectorU),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_VECTOR_V, CleaveDialog::onCmdVectorV),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_DEPTH_ANGSTROM, CleaveDialog::onCmdDepthAngstrom),
    FXMAPFUNC(SEL_CHANGED, CleaveDialog::ID_DEPTH_ANGSTROM, CleaveDialog::onCmdDepthAngstrom),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_TOP_ANGSTROM, CleaveDialog::onCmdTopAngstrom),
    FXMAPFUNC(SEL_CHANGED, CleaveDialog::ID_TOP_ANGSTROM, CleaveDialog::onCmdTopAngstrom),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_HELP, CleaveDialog::onCmdHelp),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_TAB, CleaveDialog::onCmdTab),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_GENERATE, CleaveDialog::onCmdGenerate),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_TABLE, CleaveDialog::onCmdTable),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_FIND, CleaveDialog::onCmdFind),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_SET_VECTORS, CleaveDialog::onCmdSetVectors),
    FXMAPFUNC(SEL_UPDATE, CleaveDialog::ID_SET_VECTORS, CleaveDialog::onUpdSetVectors),
    FXMAPFUNC(SEL_COMMAND, CleaveDialog::ID_FRACTIONAL, CleaveDialog::onCmdFractional),
};
// Spinners and Angstrom fields send SEL_CHANGED as well as SEL_COMMAND to the same handlers, so
// the marker follows while the user types or steps, not just on Enter. The FXMAPFUNCS ranges need
// ID_ANGSTROM_U to ID_ANGSTROM_W to stay consecutive in the enum.
FXDEFMAP(AddAtomsToSurface) AddAtomsToSurfaceMap[] = {
    FXMAPFUNC(SEL_COMMAND, AddAtomsToSurface::ID_ADD_ATOM, AddAtomsToSurface::onCmdAddAtom),
    FXMAPFUNC(SEL_COMMAND, AddAtomsToSurface::ID_POS_X, AddAtomsToSurface::onCmdPosX),
    FXMAPFUNC(SEL_CHANGED, AddAtomsToSurface::ID_POS_X, AddAtomsToSurface::onCmdPosX),
    FXMAPFUNC(SEL_COMMAND, AddAtomsToSurface::ID_POS_Y, AddAtomsToSurface::onCmdPosY),
    FXMAPFUNC(SEL_CHANGED, AddAtomsToSurface::ID_POS_Y, AddAtomsToSurface::onCmdPosY),
    FXMAPFUNC(SEL_COMMAND, AddAtomsToSurface::ID_POS_Z, AddAtomsToSurface::onCmdPosZ),
    FXMAPFUNC(SEL_CHANGED, AddAtomsToSurface::ID_POS_Z, AddAtomsToSurface::onCmdPosZ),
    FXMAPFUNCS(SEL_COMMAND, AddAtomsToSurface::ID_ANGSTROM_U, AddAtomsToSurface::ID_ANGSTROM_W, AddAtomsToSurface::onCmdAngstrom),
    FXMAPFUNCS(SEL_CHANGED, AddAtomsToSurface::ID_ANGSTROM_U, AddAtomsToSurface::ID_ANGSTROM_W, AddAtomsToSurface::onCmdAngstrom),
    FXMAPFUNC(SEL_COMMAND, FXTopWindow::ID_CLOSE, AddAtomsToSurface::onCmdClose),
};
// clang-format on

FXIMPLEMENT(CleaveDialog, FXDialogBox, CleaveDialogMap, ARRAYNUMBER(CleaveDialogMap))
FXIMPLEMENT(AddAtomsToSurface, FXDialogBox, AddAtomsToSurfaceMap, ARRAYNUMBER(AddAtomsToSurfaceMap))
FXIMPLEMENT(SurfSuperCell, FXDialogBox, nullptr, 0)
FXIMPLEMENT(ShowSurfaceParameters, FXDialogBox, nullptr, 0)

namespace {

const FXColor BOX_COLOR = FXRGB(0, 0, 255);

// The Top spinner's value at its previous change, shared by every cleave
// dialog of the program.
double previousTopValue = 0.0;

FXString fixed6(double value) { return FXString(formatFixed(value, 6).c_str()); }

FXRealSpinner* realSpinner(FXComposite* parent, FXObject* target, FXSelector id) {
    return new FXRealSpinner(parent, 8, target, id, BUILDER_FIELD);
}

}  // namespace

// --- Cleave

CleaveDialog::CleaveDialog(DocumentWindow* owner) : FXDialogBox(owner, "Cleave Surface", BUILDER_DECOR), document(owner) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    // A tab book pairs its children in the order they are created, a tab item and then its page.
    // Each FXTabItem must therefore be directly followed by the frame that holds its content, and
    // other widgets must not be made children of the book.
    tabs = new FXTabBook(content, this, ID_TAB, LAYOUT_FILL_X | LAYOUT_FILL_Y);

    new FXTabItem(tabs, "Surface Box\tSurface Box\tSwitch to surface box panel.");
    FXVerticalFrame* boxPage = new FXVerticalFrame(tabs, FRAME_RAISED | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXHorizontalFrame* millerRow = new FXHorizontalFrame(boxPage, LAYOUT_FILL_X);
    new FXLabel(millerRow, "Miller indexes:         ");
    miller = textField(millerRow, 12, this, ID_MILLER);
    FXGroupBox* position = new FXGroupBox(boxPage, "Surface position", BUILDER_GROUP);
    // The grid fills row by row, three cells to a row, so the order of creation is the layout. The
    // blank first heading keeps "Fractional" and "Angstrom" above the spinner and the text field.
    FXMatrix* positionGrid = new FXMatrix(position, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* head : {" ", "Fractional", "Angstrom"}) new FXLabel(positionGrid, head);
    new FXLabel(positionGrid, "Top                 ");
    top = realSpinner(positionGrid, this, ID_TOP);
    topAngstrom = realField(positionGrid, 12, this, ID_TOP_ANGSTROM);
    new FXLabel(positionGrid, "Depth               ");
    depth = realSpinner(positionGrid, this, ID_DEPTH);
    depthAngstrom = realField(positionGrid, 12, this, ID_DEPTH_ANGSTROM);
    FXGroupBox* vectors = new FXGroupBox(boxPage, "Surface vectors", BUILDER_GROUP);
    FXMatrix* vectorGrid = new FXMatrix(vectors, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* head : {" ", "        U            ", "        V            "}) new FXLabel(vectorGrid, head);
    new FXLabel(vectorGrid, "Components:   ");
    vectorU = textField(vectorGrid, 12, this, ID_VECTOR_U);
    vectorV = textField(vectorGrid, 12, this, ID_VECTOR_V);
    new FXLabel(vectorGrid, "Vectors length:");
    lengths[0] = readOnlyField(vectorGrid, 12);
    lengths[1] = readOnlyField(vectorGrid, 12);
    new FXLabel(vectorGrid, "Angle:");
    angle = readOnlyField(vectorGrid, 12);

    new FXTabItem(tabs, "Options\tOptions\tSwitch to options panel.");
    FXHorizontalFrame* optionsPage =
        new FXHorizontalFrame(tabs, FRAME_RAISED | FRAME_THICK | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXVerticalFrame* tableFrame =
        new FXVerticalFrame(optionsPage, FRAME_SUNKEN | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT, 0, 0, 300, 220, 0, 0, 0, 0);
    pairs = new FXTable(tableFrame, this, ID_TABLE, TABLE_READONLY | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    pairs->setTableSize(0, 4);
    const char* headers[4] = {"Length U", "Length V", "Gamma", "Area"};
    for (int c = 0; c < 4; ++c) {
        pairs->setColumnText(c, headers[c]);
        pairs->setColumnWidth(c, 60);
    }
    // Mode 0 lets the row header take its width from its content instead of a fixed size.
    pairs->setRowHeaderMode(0);
    FXVerticalFrame* side = new FXVerticalFrame(optionsPage, LAYOUT_FILL_Y);
    FXGroupBox* constraints = new FXGroupBox(side, "Constraints", BUILDER_GROUP);
    FXMatrix* constraintGrid = new FXMatrix(constraints, 2, MATRIX_BY_COLUMNS);
    new FXLabel(constraintGrid, "Max Length");
    // The constraint fields have no target: typing in them triggers nothing, and they are read
    // when Generate is pressed.
    maxLength = realField(constraintGrid, 8);
    new FXLabel(constraintGrid, "Angle1");
    angle1 = realField(constraintGrid, 8);
    new FXLabel(constraintGrid, "Angle2");
    angle2 = realField(constraintGrid, 8);
    new FXButton(side, "&Generate", nullptr, this, ID_GENERATE, BUILDER_BUTTON);
    new FXButton(side, "&Set vectors", nullptr, this, ID_SET_VECTORS, BUILDER_BUTTON);
    fractional = new FXCheckButton(side, "Fractional", this, ID_FRACTIONAL);
    FXGroupBox* find = new FXGroupBox(side, "Find vector closest to", BUILDER_GROUP);
    FXMatrix* findGrid = new FXMatrix(find, 2, MATRIX_BY_COLUMNS);
    const char* wantedNames[3] = {"U", "V", "Angle UV"};
    for (int k = 0; k < 3; ++k) {
        new FXLabel(findGrid, wantedNames[k]);
        wanted[size_t(k)] = realField(findGrid, 8);
    }
    new FXButton(side, "&Find", nullptr, this, ID_FIND, BUILDER_BUTTON);

    FXHorizontalFrame* buttons = buttonRow(content);
    new FXButton(buttons, "&Ok", nullptr, this, ID_ACCEPT_CUT, BUILDER_BUTTON | BUTTON_DEFAULT | BUTTON_INITIAL);
    new FXButton(buttons, "&Cancel", nullptr, this, ID_CANCEL_CUT, BUILDER_BUTTON);
    new FXButton(buttons, "&Help", nullptr, this, ID_HELP, BUILDER_BUTTON);
    owner->doc.openDialogFlags.cleave = 1;
}

// Offset and height are lengths in the unit of session.reach, not fractions. The view is refreshed
// before the vectors are drawn, so the new box goes on top of a fresh picture.
void CleaveDialog::drawBox(double offset, double height) {
    document->refreshView();
    document->drawSurfaceVectors(session.vectorU, session.vectorV, offset, height, BOX_COLOR, 1.0f);
}

// Turns the session's fractions into lengths. With a reach of 20, a top of 0.1 and a depth of 0.5,
// the box starts at 2 and is 10 high; top 0 and depth 1 give the full box that open() draws.
void CleaveDialog::drawCurrentBox() {
    drawBox(session.topFraction * session.reach, session.depthFraction * session.reach);
}

// Copies U, V, their lengths and their angle from the session into the fields.
// latticeVectorLength2 gives the squared length, hence the root.
void CleaveDialog::showVectors() {
    const DocumentData& doc = document->doc;
    vectorU->setText(tripleText(session.vectorU).c_str());
    vectorV->setText(tripleText(session.vectorV).c_str());
    angle->setText(numberText(doc.latticeVectorAngle(session.vectorU, session.vectorV)));
    const IndexTriple* triples[2] = {&session.vectorU, &session.vectorV};
    for (int k = 0; k < 2; ++k) {
        const IndexTriple& t = *triples[k];
        lengths[size_t(k)]->setText(numberText(std::sqrt(doc.latticeVectorLength2(t[0], t[1], t[2]))));
    }
}

void CleaveDialog::open() {
    setTitle(FXString("Cleave ") + document->getTitle());
    CleaveFields fields;
    // Has to come before the drawing and the field texts below, which read the session's vectors,
    // reach and top increment as well as the suggested constraints in fields.
    session = openCleave(document->doc, &fields);
    drawBox(0.0, session.reach);
    document->fitView();
    // This text must name the same plane as session.miller. onCmdAccept compares the two, and a
    // difference would make OK apply the indices afresh and reset the box.
    miller->setText("-1 0 0");
    showVectors();
    maxLength->setText(numberText(fields.maxLength));
    angle1->setText(numberText(fields.angle1));
    angle2->setText(numberText(fields.angle2));
    depthAngstrom->setText(numberText(session.reach));
    topAngstrom->setText("0");
    top->setRange(-10, 10);
    top->setIncrement(0.1);
    top->setValue(0);
    // Depth is a fraction of the reach, so the starting value 1 is the whole reach. The range has
    // to be set before the value, because the spinner clamps to it.
    depth->setRange(0, 100);
    depth->setIncrement(0.1);
    depth->setValue(1);
    // One step of the Top spinner moves the plane by one layer spacing.
    top->setIncrement(session.topIncrement);
    // Rows from an earlier opening are dropped because the session was just replaced and row r
    // stands for session.pairs[r].
    if (pairs->getNumRows() > 0) pairs->removeRows(0, pairs->getNumRows());
}

// Takes back the command by one step of the undo history, so it is the way out for Cancel and must
// not be used where the slab is to be kept. The null check covers a dialog made by the default
// constructor, which has no document.
void CleaveDialog::hide() {
    if (document != nullptr) {
        document->refreshView();
        document->undoHistory.undo();
        // Fitted after the undo, so that the view frames the restored crystal and not the cleave's
        // cell.
        document->fitView();
        document->doc.dialogActive = 0;
        document->doc.openDialogFlags.cleave = 0;
    }
    session.pairs.clear();
    FXDialogBox::hide();
}

long CleaveDialog::onCmdAccept(FXObject*, FXSelector, void*) {
    DocumentData& doc = document->doc;
    // Indices typed but not yet entered are taken as Enter takes them: the
    // slab is cut from the plane the field names.
    IndexTriple typed{};
    if (!reportOutcome(readMillerIndices(fieldText(miller), typed))) return 1;
    // Applied only when the typed indices differ from the session's, because applyMiller also puts
    // Top back to 0 and Depth to 1. Doing it every time would throw away the box the user has set
    // up. If the indices are refused, the dialog stays open.
    if (typed != session.miller && !applyMiller()) return 1;
    // Taken before cutSlab, because title and path are compared as before and after in the rename
    // noted below, and the cut can change both.
    const DocumentName before{document->getTitle().text(), doc.documentPath};
    std::string title = before.title;
    // A refused cut returns here, before the rename, the modified mark and the flags are touched,
    // and the dialog stays open for another try.
    if (!reportOutcome(cutSlab(doc, session, title))) return 1;
    // The cut belongs to the undo step of the opening: Undo gives the name
    // back with the crystal.
    document->undoHistory.noteRename(before, {title, doc.documentPath});
    document->setTitle(title.c_str());
    doc.markModified();
    // The flags and the pairs are cleared by hand because this path skips CleaveDialog::hide(),
    // which would do it but would also undo the cut. A new flag lowered in hide() has to be
    // lowered here too.
    doc.dialogActive = 0;
    document->resetView();
    doc.openDialogFlags.cleave = 0;
    session.pairs.clear();
    FXDialogBox::hide();  // keeps the slab: no undo
    return 1;
}

long CleaveDialog::onCmdCancel(FXObject*, FXSelector, void*) {
    hide();
    return 1;
}

long CleaveDialog::onCmdMiller(FXObject*, FXSelector, void*) {
    applyMiller();
    return 1;
}

// Enter in the Miller field and OK with changed indices both come here. On success the vectors are
// shown anew and the box goes back to the full reach; on refusal nothing but the message changes.
bool CleaveDialog::applyMiller() {
    CleaveFields fields;
    const MillerOutcome outcome = applyMillerIndices(document->doc, session, fieldText(miller), &fields);
    // The result of reportOutcome is not used as it is elsewhere: outcome.applied alone decides
    // whether the fields are refreshed.
    reportOutcome(outcome);
    if (!outcome.applied) return false;  // the box stays as it was
    // Otherwise the search has run with the indices read.
    showVectors();
    // Setting a spinner or a field from code sends no message by default, so these lines do not
    // run onCmdTop or onCmdDepth, and the box is drawn once, below.
    top->setValue(0);
    topAngstrom->setText("0");
    depth->setValue(1);
    depthAngstrom->setText(numberText(session.reach));
    drawBox(0.0, session.reach);
    document->resetView();
    return true;
}

// Reads the vector from its text field, not from the session, so a caller must fill the field
// first. On refusal it returns before any length, angle or box is changed. Only the changed
// vector's length is renewed, while the angle depends on both.
bool CleaveDialog::applyVector(bool isV) {
    const std::string text = fieldText(isV ? vectorV : vectorU);
    if (!reportOutcome(applySurfaceVector(document->doc, session, isV, text, fieldText(miller)))) return false;
    const DocumentData& doc = document->doc;
    const IndexTriple& t = isV ? session.vectorV : session.vectorU;
    lengths[isV ? 1 : 0]->setText(numberText(std::sqrt(doc.latticeVectorLength2(t[0], t[1], t[2]))));
    angle->setText(numberText(doc.latticeVectorAngle(session.vectorV, session.vectorU)));
    drawBox(0.0, session.reach);
    return true;
}

long CleaveDialog::onCmdVectorU(FXObject*, FXSelector, void*) {
    applyVector(false);
    return 1;
}

long CleaveDialog::onCmdVectorV(FXObject*, FXSelector, void*) {
    applyVector(true);
    return 1;
}

long CleaveDialog::onCmdDepth(FXObject*, FXSelector, void*) {
    // The new depth goes into the session together with the current top, and the Angstrom field is
    // then derived from the session, not from the spinner. With a reach of 25 and a depth fraction
    // of 0.4 it shows 10.
    setCleaveDepth(document->doc, session, depth->getValue(), top->getValue());
    depthAngstrom->setText(fixed6(session.reach * session.depthFraction));
    drawCurrentBox();
    return 1;
}

long CleaveDialog::onCmdDepthAngstrom(FXObject*, FXSelector selector, void*) {
    // While typing only whole numbers move the box; Enter names a wrong one.
    const NumberField field{depthAngstrom, "Depth (Angstrom)", NumberRule::real().nonNegative()};
    double value = 0;
    if (!fieldHoldsNumber(field.field, field.rule, value)) {
        if (FXSELTYPE(selector) != SEL_COMMAND) return 1;
        // Refused on Enter: the field shows the depth of the box again, the
        // one the fractional depth beside it gives.
        numberFieldsAcceptable({field});
        depthAngstrom->setText(fixed6(session.reach * session.depthFraction));
        return 1;
    }
    // The typed text is left alone and just the spinner follows, so the user can go on typing. The
    // pair keeps the relation length = reach * fraction: 5 at a reach of 20 belongs to 0.25.
    setCleaveDepthAngstrom(document->doc, session, value, top->getValue());
    depth->setValue(session.depthFraction);
    drawCurrentBox();
    return 1;
}

long CleaveDialog::onCmdTopAngstrom(FXObject*, FXSelector selector, void*) {
    // Unlike the depth, the top may be negative, which matches the spinner's range of -10 to 10.
    const NumberField field{topAngstrom, "Top (Angstrom)", NumberRule::real()};
    double value = 0;
    if (!fieldHoldsNumber(field.field, field.rule, value)) {
        if (FXSELTYPE(selector) != SEL_COMMAND) return 1;
        numberFieldsAcceptable({field});
        topAngstrom->setText(fixed6(session.topFraction * session.reach));
        return 1;
    }
    setCleaveTopAngstrom(document->doc, session, value, depth->getValue());
    top->setValue(session.topFraction);
    drawCurrentBox();
    return 1;
}

// The change is handed over as a step from previousTopValue, so the session can end at a fraction
// other than the one the spinner shows. That is why the spinner is written back from the session;
// this sends no message and does not re-enter the handler.
long CleaveDialog::onCmdTop(FXObject*, FXSelector, void*) {
    stepCleaveTop(document->doc, session, top->getValue(), previousTopValue, depth->getValue());
    top->setValue(session.topFraction);
    topAngstrom->setText(fixed6(session.topFraction * session.reach));
    drawCurrentBox();
    return 1;
}

// Rewrites the two columns that switch between lengths and index triples; angle and area are the
// same in both views and are written once in onCmdGenerate. Row r must stay session.pairs[r], so
// the table cannot be sorted on its own.
void CleaveDialog::fillPairRows() {
    const bool indices = fractional->getCheck() == TRUE;
    const FXint shown = std::min<FXint>(FXint(session.pairs.size()), MAX_SHOWN_PAIRS);
    // Bounded by the table as well as by the pairs, so ticking "Fractional" before anything was
    // generated writes nothing.
    for (FXint r = 0; r < shown && r < pairs->getNumRows(); ++r) {
        const SurfacePair& p = session.pairs[size_t(r)];
        pairs->setItemText(r, 0, indices ? FXString(tripleText(p.u).c_str()) : numberText(p.lengthU));
        pairs->setItemText(r, 1, indices ? FXString(tripleText(p.v).c_str()) : numberText(p.lengthV));
    }
}

void CleaveDialog::choosePairRow(int row) {
    // Callers pass rows unchecked, from the table's current row or from findNearestPair. A row
    // outside the table, such as -1, leaves the selection as it is.
    if (row < 0 || row >= pairs->getNumRows()) return;
    pairs->killSelection(FALSE);
    pairs->setCurrentItem(row, 0, FALSE);
    pairs->selectRow(row, FALSE);
    pairs->makePositionVisible(row, 0);
}

long CleaveDialog::onCmdGenerate(FXObject*, FXSelector, void*) {
    // This local rule hides the member angle, the read-only field of the first tab.
    const NumberRule angle = NumberRule::real().between(0, 180);
    // The three fields are checked together before the search starts; if one is refused, the
    // session and the table keep the earlier result.
    if (!numberFieldsAcceptable({{maxLength, "Max Length", NumberRule::real().positive()},
                                 {angle1, "Angle1", angle},
                                 {angle2, "Angle2", angle}}))
        return 1;
    const BuilderOutcome outcome = generateSurfacePairs(document->doc, session, fieldText(maxLength),
                                                        fieldText(angle1), fieldText(angle2), fieldText(miller));
    if (!reportOutcome(outcome)) return 1;
    if (pairs->getNumRows() > 0) pairs->removeRows(0, pairs->getNumRows());
    const FXint shown = std::min<FXint>(FXint(session.pairs.size()), MAX_SHOWN_PAIRS);
    // With no pair found the table stays empty, which also greys out "Set vectors" through
    // onUpdSetVectors.
    if (shown == 0) return 1;
    pairs->insertRows(0, shown);
    for (FXint r = 0; r < shown; ++r) {
        const SurfacePair& p = session.pairs[size_t(r)];
        // Row headers count from 1, so header 1 is session.pairs[0].
        pairs->setRowText(r, FXStringVal(r + 1));
        pairs->setItemText(r, 2, numberText(p.angle));
        pairs->setItemText(r, 3, numberText(p.area));
    }
    fillPairRows();
    choosePairRow(0);
    return 1;
}

long CleaveDialog::onCmdFractional(FXObject*, FXSelector, void*) {
    fillPairRows();
    choosePairRow(pairs->getCurrentRow());
    return 1;
}

long CleaveDialog::onCmdTable(FXObject*, FXSelector, void*) {
    // A click picks a single cell; this widens the selection to its row, since a row is one pair
    // of vectors.
    if (pairs->getNumRows() > 0) choosePairRow(pairs->getCurrentRow());
    return 1;
}

long CleaveDialog::onCmdFind(FXObject*, FXSelector, void*) {
    const NumberRule length = NumberRule::real().nonNegative();
    // The two lengths must not be negative, while the angle is given no rule of its own here and
    // falls back on the default of NumberField.
    if (!numberFieldsAcceptable({{wanted[0], "U", length}, {wanted[1], "V", length}, {wanted[2], "Angle UV"}}))
        return 1;
    choosePairRow(findNearestPair(session, fieldDouble(wanted[0]), fieldDouble(wanted[1]), fieldDouble(wanted[2])));
    return 1;
}

long CleaveDialog::onCmdSetVectors(FXObject*, FXSelector, void*) {
    const int r = pairs->getCurrentRow();
    // Checked against both the table and the session, because the row is used as an index into
    // session.pairs.
    if (r < 0 || r >= pairs->getNumRows() || size_t(r) >= session.pairs.size()) return 1;
    // Both texts are set before either is applied, since applyVector reads the fields. After the
    // first call the angle still belongs to the new U and the old V; the second call replaces it
    // once V is accepted.
    vectorU->setText(tripleText(session.pairs[size_t(r)].u).c_str());
    vectorV->setText(tripleText(session.pairs[size_t(r)].v).c_str());
    applyVector(false);
    applyVector(true);
    // TRUE makes the tab book send its message, so onCmdTab runs and currentTab follows the
    // switch.
    tabs->setCurrent(0, TRUE);
    return 1;
}

// FOX sends SEL_UPDATE while idle, so the button follows the table without the other handlers
// having to enable or disable it.
long CleaveDialog::onUpdSetVectors(FXObject* sender, FXSelector, void*) {
    return enableSender(sender, pairs->getNumRows() > 0);
}

long CleaveDialog::onCmdHelp(FXObject*, FXSelector, void*) {
    // One page tells of both tabs.
    openHelpPage(document, "Clvsurdlg.htm");
    return 1;
}

long CleaveDialog::onCmdTab(FXObject*, FXSelector, void* data) {
    // The tab book passes the index of the new tab in the data pointer itself, so it is cast and
    // not dereferenced.
    currentTab = FXint(FXival(data));
    return 1;
}

// --- Atoms added above a surface

AddAtomsToSurface::AddAtomsToSurface(DocumentWindow* owner, int* markerAtom)
    : FXDialogBox(owner, "Add atoms to surface", BUILDER_DECOR), document(owner), markerAtom(markerAtom) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXHorizontalFrame* top = new FXHorizontalFrame(content, LAYOUT_FILL_X);
    elements = new ChoiceBox(top, 7);
    new FXButton(top, " Add atom", nullptr, this, ID_ADD_ATOM, BUILDER_BUTTON);
    FXMatrix* grid = new FXMatrix(content, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* head : {" ", "Fractional", "Angstrom"}) new FXLabel(grid, head);
    const char* axes[3] = {"U", "V", "W"};
    for (int k = 0; k < 3; ++k) {
        new FXLabel(grid, axes[k]);
        // Adding k to the first id relies on the enum listing X, Y, Z and U, V, W in axis order;
        // onCmdAngstrom reverses the sum to find the axis.
        spinners[size_t(k)] = realSpinner(grid, this, ID_POS_X + k);
        spinners[size_t(k)]->setIncrement(0.05);
        angstrom[size_t(k)] = realField(grid, 10, this, ID_ANGSTROM_U + k);
    }
    new FXButton(content, "Close", nullptr, this, FXTopWindow::ID_CLOSE, BUILDER_BUTTON);
    DocumentData& doc = owner->doc;
    doc.openDialogFlags.addAtomsToSurface = 1;
    doc.dialogActive = 1;
    doc.selectNone();
}

void AddAtomsToSurface::fill() {
    const DocumentData& doc = document->doc;
    fillElementList(elements, doc.referenceData());
    // The U and V ranges follow the super cell, so with superCellN1 = 3 the U spinner runs from 0
    // to 3. They are set before setSpinners, as the spinners clamp values to their range.
    spinners[0]->setRange(0, doc.superCellN1);
    spinners[1]->setRange(0, doc.superCellN2);
    spinners[2]->setRange(-2, 2);
    setSpinners(surfaceStartPosition(doc));
    // Read back from the spinners instead of reusing the start position, so the Angstrom texts
    // agree with the values after clamping.
    const SurfacePosition p = spinnerPosition();
    angstrom[0]->setText(numberText(surfaceAngstromOfFraction(doc, 0, p.u)));
    angstrom[1]->setText(numberText(surfaceAngstromOfFraction(doc, 1, p.v)));
    angstrom[2]->setText("0");
}

// Unlike the cleave dialog, closing keeps the changes; they are taken back through the document's
// own Undo.
void AddAtomsToSurface::hide() {
    if (document != nullptr) {
        document->doc.selectNone();
        document->doc.openDialogFlags.addAtomsToSurface = 0;
        document->doc.dialogActive = 0;
    }
    FXDialogBox::hide();
}

// FALSE keeps the spinners silent. Otherwise each of the three would run moveMarker with a
// half-set position, and in onCmdAddAtom that would drag the previously added atom back to the
// start.
void AddAtomsToSurface::setSpinners(const SurfacePosition& p) {
    const double values[3] = {p.u, p.v, p.w};
    for (int k = 0; k < 3; ++k)
        spinners[size_t(k)]->setValue(clampSurfaceSpinner(document->doc, k, values[k]), FALSE);
}

SurfacePosition AddAtomsToSurface::spinnerPosition() const {
    return {spinners[0]->getValue(), spinners[1]->getValue(), spinners[2]->getValue()};
}

// The first change made through the dialog can be taken back with the
// document's Undo once the dialog is closed.
void AddAtomsToSurface::takeSnapshot() {
    // The flag starts true and is cleared by the first change, so one snapshot covers the
    // additions and moves made through this dialog. It has to be called before the document is
    // altered, or the snapshot would already hold the change.
    if (!snapshotPending) return;
    document->saveUndoSnapshot();
    snapshotPending = false;
}

long AddAtomsToSurface::onCmdAddAtom(FXObject*, FXSelector, void*) {
    DocumentData& doc = document->doc;
    const std::string symbol = elements->getText().text();
    // Checked before the snapshot, so a refused element neither adds an undo step nor uses up the
    // single snapshot.
    if (!reportOutcome(checkSurfaceAtom(doc, symbol))) return 1;
    takeSnapshot();
    setSpinners(surfaceStartPosition(doc));
    const SurfacePosition p = spinnerPosition();
    const double values[3] = {p.u, p.v, p.w};
    for (int k = 0; k < 3; ++k) angstrom[size_t(k)]->setText(numberText(surfaceAngstromOfFraction(doc, k, values[k])));
    addSurfaceAtom(doc, symbol, *markerAtom);
    return 1;
}

// Axis 0 to 2 means that spinner changed and its Angstrom field must follow. Axis -1 means the
// change came from an Angstrom field, whose text is left as typed.
void AddAtomsToSurface::moveMarker(int axis) {
    DocumentData& doc = document->doc;
    const SurfacePosition p = spinnerPosition();
    if (axis >= 0) {
        const double values[3] = {p.u, p.v, p.w};
        angstrom[size_t(axis)]->setText(numberText(surfaceAngstromOfFraction(doc, axis, values[axis])));
    }
    const int marker = *markerAtom;
    // Without a valid marker only the text above is updated, and no snapshot is taken. Atom
    // indices run from 0 to atomCount - 1, so with 12 atoms a marker of 12 is ignored.
    if (marker < 0 || marker >= doc.atomCount) return;
    takeSnapshot();
    moveSurfaceMarker(doc, marker, p);
    doc.markModified();
}

long AddAtomsToSurface::onCmdPosX(FXObject*, FXSelector, void*) {
    moveMarker(0);
    return 1;
}

long AddAtomsToSurface::onCmdPosY(FXObject*, FXSelector, void*) {
    moveMarker(1);
    return 1;
}

long AddAtomsToSurface::onCmdPosZ(FXObject*, FXSelector, void*) {
    moveMarker(2);
    return 1;
}

long AddAtomsToSurface::onCmdAngstrom(FXObject*, FXSelector selector, void*) {
    // The axis comes from the message id: ID_ANGSTROM_W gives 2, which also indexes the names, the
    // fields and the spinners.
    const int axis = int(FXSELID(selector)) - ID_ANGSTROM_U;
    const char* const names[3] = {"U (Angstrom)", "V (Angstrom)", "W (Angstrom)"};
    const NumberField field{angstrom[size_t(axis)], names[axis]};
    double value = 0;
    if (!fieldHoldsNumber(field.field, field.rule, value)) {
        // Incomplete input such as a lone minus sign is passed over while typing and reported on
        // Enter; the refused text stays in the field and the atom does not move.
        if (FXSELTYPE(selector) == SEL_COMMAND) numberFieldsAcceptable({field});
        return 1;
    }
    double fraction = 0.0;
    if (!reportOutcome(surfaceFractionOfAngstrom(document->doc, axis, value, fraction)))
        return 1;
    // The marker goes where the spinners say, not where the text says: a W that works out as 2.7
    // is held at the spinner's limit of 2, though the field keeps the typed number. FALSE prevents
    // moveMarker(axis) from overwriting the field during typing.
    spinners[size_t(axis)]->setValue(clampSurfaceSpinner(document->doc, axis, fraction), FALSE);
    moveMarker(-1);
    return 1;
}

long AddAtomsToSurface::onCmdClose(FXObject*, FXSelector, void*) {
    hide();
    return 1;
}

// --- Surface super cell and parameters

SurfSuperCell::SurfSuperCell(DocumentWindow* owner) : FXDialogBox(owner, "Make super cell", BUILDER_DECOR) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, "Super cell", BUILDER_GROUP);
    FXMatrix* grid = new FXMatrix(group, 2, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    new FXLabel(grid, "U");
    // The spinners have no target, and OK and Cancel use the ids FXDialogBox handles itself. The
    // dialog changes nothing in the document; the code that ran it reads repeatU and repeatV
    // afterwards.
    repeatU = new FXSpinner(grid, 5, nullptr, 0, BUILDER_FIELD);
    new FXLabel(grid, "V");
    repeatV = new FXSpinner(grid, 5, nullptr, 0, BUILDER_FIELD);
    for (FXSpinner* spinner : {repeatU, repeatV}) {
        spinner->setRange(SURFACE_REPEAT_MIN, SURFACE_REPEAT_MAX);
        spinner->setIncrement(1);
    }
    FXHorizontalFrame* buttons = buttonRow(content);
    new FXButton(buttons, "OK", nullptr, this, ID_ACCEPT, BUILDER_BUTTON | BUTTON_DEFAULT | BUTTON_INITIAL);
    new FXButton(buttons, "Cancel", nullptr, this, ID_CANCEL, BUILDER_BUTTON);
}

ShowSurfaceParameters::ShowSurfaceParameters(DocumentWindow* owner)
    : FXDialogBox(owner, "Show surface parameters", BUILDER_DECOR), document(owner) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group = new FXGroupBox(content, "Parameters", BUILDER_GROUP);
    FXMatrix* grid = new FXMatrix(group, 4, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    // Four headings fill the first row of the four-column grid, and the four fields made next fall
    // below them. Headings, fields and the values in fill() must keep the same order.
    for (const char* head : {"a", "b", "\xCE\xB3", "Area"}) new FXLabel(grid, head);
    // The loop variable is a reference to the pointer, so the new widgets are stored in the array
    // itself.
    for (FXTextField*& field : fields) field = readOnlyField(grid, 10);
    new FXButton(content, "OK", nullptr, this, ID_ACCEPT, BUILDER_BUTTON | BUTTON_DEFAULT | BUTTON_INITIAL);
    owner->doc.dialogActive = 1;
}

void ShowSurfaceParameters::fill() {
    const SurfaceParameters p = surfaceParameters(document->doc);
    const double values[4] = {p.a, p.b, p.gamma, p.area};
    for (size_t k = 0; k < 4; ++k) fields[k]->setText(numberText(values[k]));
}

// OK reaches this override through FXDialogBox, which hides the dialog on ID_ACCEPT, so the flags
// are lowered without a handler of its own.
void ShowSurfaceParameters::hide() {
    if (document != nullptr) {
        document->doc.openDialogFlags.surfaceParameters = 0;
        document->doc.dialogActive = 0;
        document->doc.selectNone();
    }
    FXDialogBox::hide();
}
