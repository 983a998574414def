/*
 * Builds the dialog's fields and turns what is typed there into one graph of distances from a
 * centre atom, for the atoms now in the document or over a set of frame files. Both buttons end in
 * onCmdCalculate: onCmdFromFiles sets chosenFiles and fromFiles, runs that handler and then clears
 * them, so input checks, bins and graph are shared. Update handlers, which FOX calls repeatedly,
 * grey the two buttons and show a hint while the step is 0. Hiding the dialog ends the pick state,
 * which lives in the owner and its document.
 */
#include "results/gui/rdf_dialog.h"

#include <algorithm>

#include "document/gui/long_work.h"
#include "results/gui/result_target.h"
#include "platform/gui/dialog_support.h"
#include "formats/format_support.h"
#include "formats/structure_file_io.h"
#include "platform/message_box.h"
#include "results/document_frames.h"
#include "results/gui/result_windows.h"
#include "results/rdf_analysis.h"

using namespace FX;

// clang-format off
FXDEFMAP(LocalRdfDialog) RdfLocalMap[] = {
    FXMAPFUNC(SEL_COMMAND, LocalRdfDialog::ID_CALCULATE, LocalRdfDialog::onCmdCalculate),
    FXMAPFUNC(SEL_UPDATE, LocalRdfDialog::ID_CALCULATE, LocalRdfDialog::onUpdCalculate),
    FXMAPFUNC(SEL_UPDATE, LocalRdfDialog::ID_CALCULATE_HINT, LocalRdfDialog::onUpdCalculateHint),
    FXMAPFUNC(SEL_COMMAND, LocalRdfDialog::ID_FROM_FILES, LocalRdfDialog::onCmdFromFiles),
    FXMAPFUNC(SEL_UPDATE, LocalRdfDialog::ID_FROM_FILES, LocalRdfDialog::onUpdCalculate),
    FXMAPFUNC(SEL_COMMAND, LocalRdfDialog::ID_CLOSE_RDF, LocalRdfDialog::onCmdClose),
    FXMAPFUNC(SEL_COMMAND, LocalRdfDialog::ID_COORDINATION, LocalRdfDialog::onCmdCoordinationNumbers),
};
// clang-format on

FXIMPLEMENT(LocalRdfDialog, FXDialogBox, RdfLocalMap, ARRAYNUMBER(RdfLocalMap))

namespace {

// Entry t holds the name of type t + 1 and "All types" comes last, so with three types it is entry
// 3. ResultTarget::localRdfPick relies on this order when it selects entry type - 1.
FXComboBox* typeList(FXComposite* parent, const DocumentData& doc, const char* tip) {
    FXComboBox* list = new FXComboBox(parent, 8, nullptr, 0, COMBOBOX_STATIC | FRAME_SUNKEN | FRAME_THICK);
    for (int t = 0; t < doc.typeCount(); ++t) list->appendItem(doc.typeNames[size_t(t)].c_str());
    list->appendItem("All types");
    list->setNumVisible(3);
    list->setCurrentItem(0);
    list->setTipText(tip);
    return list;
}

}  // namespace

LocalRdfDialog::LocalRdfDialog(ResultTarget* child)
    : FXDialogBox(&child->window, "Local RDF", DECOR_TITLE | DECOR_CLOSE | DECOR_BORDER), owner(child) {
    FXVerticalFrame* frame = new FXVerticalFrame(this, FRAME_GROOVE | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    // With MATRIX_BY_COLUMNS FOX fills the three columns row by row, so the order of creation is
    // what puts each label above its field.
    FXMatrix* grid = new FXMatrix(frame, 3, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    for (const char* text : {"Center Atom", "Type1", "Type2"}) new FXLabel(grid, text);
    centreField = new FXTextField(grid, 8, nullptr, 0, JUSTIFY_RIGHT | FRAME_SUNKEN | FRAME_THICK);
    centreField->setTipText("Input atom number from which calculate RDF");
    type1List = typeList(grid, owner->doc, "Type1");
    type2List = typeList(grid, owner->doc, "Type2");
    for (const char* text : {"Rmin(A)", "Rmax(A)", "dr(A)"}) new FXLabel(grid, text);
    rMinField = realField(grid, 8);
    rMinField->setTipText("Minimal distance from center atom");
    rMaxField = realField(grid, 8);
    rMaxField->setTipText("Maximal distance from center atom");
    drField = realField(grid, 8);
    drField->setTipText("Distance increment");
    FXHorizontalFrame* buttons = new FXHorizontalFrame(frame, LAYOUT_FILL_X);
    new FXButton(buttons, "Calculate", nullptr, this, ID_CALCULATE, BUTTON_NORMAL);
    new FXButton(buttons, "From files", nullptr, this, ID_FROM_FILES, BUTTON_NORMAL);
    new FXButton(buttons, "Close", nullptr, this, ID_CLOSE_RDF, BUTTON_NORMAL);
    coordinationCheck = new FXCheckButton(buttons, "Coordination numbers", this, ID_COORDINATION);
    // The count takes the atoms as they are: near a face of a periodic
    // cell the neighbours beyond it are missing.
    new FXLabel(frame, "Periodic images are not counted: only the atoms of the structure itself.");
    // Says why Calculate is greyed, while it is.
    FXLabel* hint = new FXLabel(frame, FXString::null, nullptr, LABEL_NORMAL | LAYOUT_FILL_X);
    // A label has no target by default; with one, FOX sends it SEL_UPDATE and onUpdCalculateHint
    // can change its text.
    hint->setTarget(this);
    hint->setSelector(ID_CALCULATE_HINT);
}

void LocalRdfDialog::hide() {
    // The flag lets the cleanup run once per opening: a second hide leaves a selection made since
    // then alone. The owner is null only in an object made by the default constructor.
    if (owner != nullptr && owner->pickDialogOpen) {
        owner->doc.dialogActive = 0;
        owner->doc.selectNone();
        owner->pickDialogOpen = false;
    }
    FXDialogBox::hide();
}

int LocalRdfDialog::typeOf(const FXComboBox* list) const {
    const FXString text = list->getText();
    if (text == "All types") return 0;
    // The entry is looked up by its text, not its position. The added 1 keeps 0 free for "All
    // types": a name found at index 1 gives type 2.
    return owner->doc.findTypeIndex(text.text()) + 1;
}

namespace {
const char* const NO_STEP_HINT = "Calculate and From files need a step dr(A) other than 0.";
}  // namespace

// The message map sends the updates of both Calculate and From files here, so the two are greyed
// together.
long LocalRdfDialog::onUpdCalculate(FXObject* sender, FXSelector, void*) {
    sender->handle(this, FXSEL(SEL_COMMAND, fieldDouble(drField) == 0 ? ID_DISABLE : ID_ENABLE), nullptr);
    return 1;
}

long LocalRdfDialog::onUpdCalculateHint(FXObject* sender, FXSelector, void*) {
    FXLabel* hint = static_cast<FXLabel*>(sender);
    const FXString text = fieldDouble(drField) == 0 ? NO_STEP_HINT : "";
    // Updates arrive again and again; leaving early on an unchanged text avoids a needless layout
    // and redraw each time.
    if (hint->getText() == text) return 1;
    hint->setText(text);
    // The dialog was sized without the line: it grows to show all of it.
    if (shown() && (getDefaultHeight() > getHeight() || getDefaultWidth() > getWidth()))
        resize(std::max(getWidth(), getDefaultWidth()), std::max(getHeight(), getDefaultHeight()));
    return 1;
}

long LocalRdfDialog::onCmdCalculate(FXObject*, FXSelector, void*) {
    DocumentData& doc = owner->doc;
    if (doc.referenceData() == nullptr) return 1;
    // The ranges are checked below, with the analysis's own words.
    if (!numberFieldsAcceptable({{centreField, "Center Atom", NumberRule::whole()},
                                 {rMinField, "Rmin(A)"},
                                 {rMaxField, "Rmax(A)"},
                                 {drField, "dr(A)"}}))
        return 1;
    const double rMax = fieldDouble(rMaxField), rMin = fieldDouble(rMinField), dr = fieldDouble(drField);
    const int centre = fieldInt(centreField);
    // The centre is checked against the present atomCount, before any frame file is read.
    const std::string problem = rdfSettingsError(rMin, rMax, dr, centre, doc.atomCount);
    if (!problem.empty()) {
        showMessage(MessageIcon::Error, "Error", problem);
        return 1;
    }
    const int n = rdfBinCount(rMin, rMax, dr);
    const std::vector<double> r = rdfBinEdges(rMin, n, dr);
    std::vector<double> h(size_t(n), 0.0);
    const int type1 = typeOf(type1List), type2 = typeOf(type2List);
    bool centreMismatch = false;
    if (fromFiles) {
        // The work fills h and centreMismatch by reference. A stopped ticker makes it return
        // false, so a partly summed h never reaches the graph.
        const bool finished = runLongWork(this, "Calculating RDF...", [&](WorkProgress& progress) {
            const FormatContext ctx = formatContextFor(owner->window, *doc.referenceData());
            DocumentFrames frames(doc, chosenFiles, ctx);
            ProgressTicker ticker(&progress, int64_t(chosenFiles.size()), 1);
            const RdfOverFrames result =
                calcRdfOverFrames(frames, coordinationNumbers, centre, type1, type2, rMin, n, dr, h, &ticker);
            centreMismatch = result.centreMismatches > 0;
            return !ticker.stopped();
        });
        if (!finished) return 1;  // cancelled: no graph
    } else {
        centreMismatch = calcRdf(frameAtomsOf(doc), coordinationNumbers, centre, type1, type2, rMin, n, dr, h) ==
                         RdfCount::CentreNotOfType1;
    }
    // A mismatch is only reported: the graph still opens afterwards with whatever h holds.
    if (centreMismatch) showMessage(MessageIcon::Information, RDF_CENTRE_TYPE_CAPTION, RDF_CENTRE_TYPE_MESSAGE);

    GraphContent graph;
    graph.caption = "RDF Graph";
    graph.title = fromFiles             ? "Average RDF from files"
                  : coordinationNumbers ? "Coordination numbers"
                                        : "RDF for the current structure";
    graph.xTitle = "distance (A)";
    graph.yTitle = coordinationNumbers ? "N(r)" : "RDF";
    CurveData curve;
    curve.x = r;
    curve.y = h;
    graph.curves.push_back(curve);
    resultWindowsOf(*owner).openGraph(graph);
    return 1;
}

long LocalRdfDialog::onCmdFromFiles(FXObject*, FXSelector, void*) {
    const std::vector<std::string> paths = askFrameFiles(owner->doc, owner->window.session());
    if (paths.empty()) return 1;
    // The frames replace the atoms; without a copy nothing could restore them.
    DocumentCopy copy(owner->window.commands, "kyqrdf_rdf.tmp");
    if (!copy.saved()) return 1;
    // These two members act as arguments to onCmdCalculate. They must be set before the call and
    // cleared after it, or the next Calculate would read the files again.
    chosenFiles = paths;
    fromFiles = true;
    onCmdCalculate(nullptr, 0, nullptr);
    fromFiles = false;
    // Reached however onCmdCalculate ended, including rejected input and a cancelled run, because
    // its result is not looked at.
    copy.restore();
    chosenFiles.clear();
    return 1;
}

long LocalRdfDialog::onCmdClose(FXObject*, FXSelector, void*) {
    hide();
    return 1;
}

long LocalRdfDialog::onCmdCoordinationNumbers(FXObject*, FXSelector, void*) {
    // Only the flag changes; a graph already open stays as it is until the next calculation.
    coordinationNumbers = coordinationCheck->getCheck() == TRUE;
    return 1;
}
