/*
 * Edits the numeric parameters of a pair potential, or picks the file of an embedded-atom table.
 * PairParameterDialog builds its fields from the description of the potential kind: boxes_[k]
 * describes what fields[k] shows, and filling, checking, reading and the database lookup all rely
 * on that shared index. Accepting checks the numbers first and the cut-offs second; a record
 * changes only when read() is called. SetEAMBrowseDialog checks the file name when it is chosen
 * and the table itself on "OK".
 */
#include "tasks/gui/pair_parameter_dialogs.h"

#include <algorithm>
#include <filesystem>

#include "document/gui/document_window.h"
#include "platform/gui/dialog_support.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "tasks/gui/task_dialog_support.h"
#include "tasks/job_text.h"
#include "tasks/run_job.h"

using namespace FX;

// clang-format off
FXDEFMAP(PairParameterDialog) PairParameterDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, PairParameterDialog::ID_DATABASE, PairParameterDialog::onCmdDatabase),
    FXMAPFUNC(SEL_COMMAND, FXDialogBox::ID_ACCEPT, PairParameterDialog::onCmdAccept),
};
// Both dialogs map ID_ACCEPT to a handler of their own, so that their checks run before the base
// class ends the dialog.
FXDEFMAP(SetEAMBrowseDialog) SetEAMBrowseDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, SetEAMBrowseDialog::ID_BROWSE, SetEAMBrowseDialog::onCmdBrowse),
    FXMAPFUNC(SEL_COMMAND, FXDialogBox::ID_ACCEPT, SetEAMBrowseDialog::onCmdAccept),
};
// clang-format on

FXIMPLEMENT(PairParameterDialog, CheckedDialog, PairParameterDialogMap, ARRAYNUMBER(PairParameterDialogMap))
FXIMPLEMENT(SetEAMBrowseDialog, FXDialogBox, SetEAMBrowseDialogMap, ARRAYNUMBER(SetEAMBrowseDialogMap))

namespace {

constexpr FXuint DIALOG_STYLE = FXuint(DECOR_TITLE) | FXuint(DECOR_BORDER) | FXuint(DECOR_CLOSE);

FXTextField* parameterField(FXComposite* parent, int columns) {
    return realField(parent, columns);
}

}  // namespace

// The dialog keeps the pointer to the caller's pair box and reads it when "Database" is pressed,
// so the box has to outlive the dialog.
PairParameterDialog::PairParameterDialog(FXWindow* owner, FXComboBox* pairBox, const PairKindRow& kind)
    : CheckedDialog(owner, kind.parameters.title, DIALOG_STYLE),
      boxes_(parameterBoxes(kind)),
      pairBox_(pairBox),
      database_(potentialDatabaseOf(kind)) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group =
        new FXGroupBox(content, "Potential parameters", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    FXMatrix* grid = new FXMatrix(group, kind.parameters.columns, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    // The matrix fills row by row. Creating all labels before all fields puts each field under its
    // label when there are as many columns as boxes: three boxes in three columns give one row of
    // labels and one of fields.
    if (kind.parameters.labelsAbove) {
        for (const ParameterBox& box : boxes_) new FXLabel(grid, box.label);
        for (size_t k = 0; k < boxes_.size(); ++k) fields.push_back(parameterField(grid, 8));
    } else {
        // Label and field alternate, so an even column count keeps them side by side; four columns
        // hold two parameters a row.
        for (const ParameterBox& box : boxes_) {
            new FXLabel(grid, box.label);
            fields.push_back(parameterField(grid, 10));
        }
    }
    FXHorizontalFrame* buttons = uniformButtonRow(content, 15);
    fixedButton(buttons, "OK", this, ID_ACCEPT, 60, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, "Cancel", this, ID_CANCEL, 60);
    if (database_) fixedButton(buttons, "Database", this, ID_DATABASE, 60);
}

void PairParameterDialog::fill(const PairPotential& record) {
    for (size_t k = 0; k < boxes_.size(); ++k) {
        const double value = record.*boxes_[k].field;
        // read() takes the value back from this text, so even an untouched field returns only the
        // digits written here.
        fields[k]->setText(boxes_[k].digits == 6 ? textG6(value) : textG8(value));
    }
}

std::vector<NumberField> PairParameterDialog::numberFields() const {
    std::vector<NumberField> list;
    for (size_t k = 0; k < boxes_.size(); ++k) list.push_back({fields[k], boxes_[k].label, boxes_[k].rule});
    return list;
}

// Makes no check of its own, so it belongs after an accepted dialog. Members of the record that
// have no box keep their values.
void PairParameterDialog::read(PairPotential& record) const {
    for (size_t k = 0; k < boxes_.size(); ++k) record.*boxes_[k].field = fieldDouble(fields[k]);
}

long PairParameterDialog::onCmdAccept(FXObject* sender, FXSelector selector, void* data) {
    // Comes first because the cut-off test below converts the same texts to numbers. Returning 1
    // without calling the base class keeps the dialog open.
    if (!numberFieldsAcceptable(numberFields())) return 1;
    // The engine stops at the run on a cut-off the periodic box cannot hold
    // (every pair sum takes the minimum images).
    const DocumentWindow* window = documentWindowOf(this);
    // Without a document window there is no periodic box to compare with, and the test is skipped.
    for (size_t k = 0; window != nullptr && k < boxes_.size(); ++k) {
        if (!isCutoffBox(boxes_[k])) continue;
        if (const std::string problem = cutoffProblem("Cutoff", fieldDouble(fields[k]), window->doc, false);
            !problem.empty()) {
            showMessage(MessageIcon::Error, "Error", problem);
            focusField(fields[k]);
            return 1;
        }
    }
    return FXDialogBox::onCmdAccept(sender, selector, data);
}

long PairParameterDialog::onCmdDatabase(FXObject*, FXSelector, void*) {
    if (!database_ || pairBox_ == nullptr) return 1;
    const DocumentWindow* window = documentWindowOf(this);
    const std::string folder = window != nullptr ? window->programFolder() : std::string();
    // The text shown in the pair box is the key of the lookup.
    const DatabaseResult result = lookupPotentialDatabase(folder, *database_, pairBox_->getText().text());
    if (!result.found) {
        showMessage(result.title == "Error" ? MessageIcon::Error : MessageIcon::Warning, result.title,
                    result.message);
        return 1;
    }
    const std::vector<double PairPotential::*> columns = databaseFields(*database_);
    // columns[v] is the record member that values[v] belongs to, and the value goes to the field
    // editing that member, wherever it stands: if columns[0] is the member of boxes_[2], values[0]
    // lands in fields[2]. A value without a box is skipped. Only the texts change, so "Cancel"
    // still drops the looked-up values.
    for (size_t v = 0; v < columns.size() && v < result.values.size(); ++v) {
        auto box = std::find_if(boxes_.begin(), boxes_.end(),
                                [&](const ParameterBox& b) { return b.field == columns[v]; });
        if (box != boxes_.end()) fields[size_t(box - boxes_.begin())]->setText(textG8(result.values[v]));
    }
    return 1;
}

SetEAMBrowseDialog::SetEAMBrowseDialog(FXWindow* owner) : FXDialogBox(owner, "Set EAM potential file", DIALOG_STYLE) {
    FXVerticalFrame* content = new FXVerticalFrame(this, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXGroupBox* group =
        new FXGroupBox(content, "Embedded-atom table file", GROUPBOX_TITLE_LEFT | FRAME_GROOVE | LAYOUT_FILL_X);
    // The path is chosen with Browse..., never typed.
    path = readOnlyField(group, 50, JUSTIFY_LEFT);
    FXHorizontalFrame* buttons = uniformButtonRow(content, 15);
    fixedButton(buttons, "OK", this, ID_ACCEPT, 60, BUTTON_DEFAULT | BUTTON_INITIAL);
    fixedButton(buttons, "Cancel", this, ID_CANCEL, 60);
    fixedButton(buttons, "Browse...", this, ID_BROWSE, 60);
}

long SetEAMBrowseDialog::onCmdBrowse(FXObject*, FXSelector, void*) {
    FileDialogRequest request;
    request.title = "Open file";
    request.width = 500;
    request.height = 300;
    request.patterns = "EAM Files (*.eam)\nPotential Files (*.pot)\nAll Files (*)";
    request.currentPattern = 0;
    // Beside the table chosen before, else among the tables that ship with
    // the program.
    std::error_code ec;
    const std::filesystem::path chosen(path->getText().text());
    // With the error code, a folder that no longer exists counts as false instead of throwing, and
    // the choice falls to the program's own tables. "potentials" is appended directly, which
    // relies on programFolder() ending in a separator.
    if (!chosen.empty() && std::filesystem::is_directory(chosen.parent_path(), ec))
        request.folder = chosen.parent_path().string();
    else if (const DocumentWindow* window = documentWindowOf(this))
        request.folder = window->programFolder() + "potentials";
    const FileDialogAnswer answer = runFileDialog(request, FileDialogMode::Open);
    // Cancelling, like a refused name below, leaves the path chosen earlier in place.
    if (!answer.accepted) return 1;
    // The name goes into the engine's script as it is.
    if (const std::string problem = scriptFileNameProblem(answer.path); !problem.empty()) {
        showMessage(MessageIcon::Error, "Error", problem);
        return 1;
    }
    path->setText(answer.path.c_str());
    return 1;
}

long SetEAMBrowseDialog::onCmdAccept(FXObject* sender, FXSelector selector, void* data) {
    const std::string table = path->getText().text();
    // The file has to pass this check before eamTableReach() is asked for its reach below.
    if (const std::string problem = eamTableFileProblem(table); !problem.empty()) {
        showMessage(MessageIcon::Error, "Error", problem);
        return 1;
    }
    // The engine stops at the run on a table that reaches past half the
    // periodic box, as on any cut-off.
    if (const DocumentWindow* window = documentWindowOf(this)) {
        // Only the file name goes into the message: for "tables/Ni.eam" it begins "The cut-off of
        // the table Ni.eam".
        const std::string what = "The cut-off of the table " + std::filesystem::path(table).filename().string();
        if (const std::string problem =
                cutoffProblem(what, eamTableReach(table), window->doc, false, CutoffReach::HalfWidth,
                              "a table of a shorter reach");
            !problem.empty()) {
            showMessage(MessageIcon::Error, "Error", problem);
            return 1;
        }
    }
    return FXDialogBox::onCmdAccept(sender, selector, data);
}
