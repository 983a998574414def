#include "results/gui/temperature_dialog.h"

#include "results/gui/result_target.h"
#include "formats/format_support.h"
#include "formats/start_folders.h"
#include "formats/structure_file_io.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "results/document_frames.h"
#include "results/graph_data.h"
#include "results/gui/graph_window.h"
#include "results/gui/result_windows.h"
#include "results/temperature_analysis.h"

using namespace FX;

// clang-format off
FXDEFMAP(TemperatureDialog) TemperatureDialogMap[] = {
    FXMAPFUNC(SEL_COMMAND, TemperatureDialog::ID_CALCULATE, TemperatureDialog::onCmdCalculate),
    FXMAPFUNC(SEL_COMMAND, TemperatureDialog::ID_FROM_FILES, TemperatureDialog::onCmdFromFiles),
};
// clang-format on

FXIMPLEMENT(TemperatureDialog, FXDialogBox, TemperatureDialogMap, ARRAYNUMBER(TemperatureDialogMap))

TemperatureDialog::TemperatureDialog(ResultTarget* child)
    : FXDialogBox(&child->window, "Calculate temperature", DECOR_TITLE | DECOR_CLOSE | DECOR_BORDER | DECOR_MENU, 0, 0, 0, 0,
                  10, 10, 10, 10, 4, 4),
      owner(child) {
    FXGroupBox* group = new FXGroupBox(this, FXString::null, FRAME_GROOVE | LAYOUT_FILL_X | LAYOUT_FILL_Y);
    FXMatrix* grid = new FXMatrix(group, 2, MATRIX_BY_COLUMNS | LAYOUT_FILL_X);
    new FXLabel(grid, "Type");
    new FXLabel(grid, "Temperature");
    typeCombo = new FXComboBox(grid, 9, nullptr, 0, COMBOBOX_STATIC | FRAME_SUNKEN | FRAME_THICK);
    typeCombo->setTipText("Type");
    temperatureField = new FXTextField(grid, 10, nullptr, 0, FRAME_SUNKEN | FRAME_THICK);
    temperatureField->setTipText("Input temperature");
    FXHorizontalFrame* buttons = new FXHorizontalFrame(group, LAYOUT_FILL_X);
    const FXuint button = BUTTON_NORMAL | LAYOUT_FIX_WIDTH | LAYOUT_FIX_HEIGHT;
    new FXButton(buttons, "Calculate", nullptr, this, ID_CALCULATE, button, 0, 0, 75, 23);
    new FXButton(buttons, "Cancel", nullptr, this, FXDialogBox::ID_CANCEL, button, 0, 0, 75, 23);
    new FXButton(buttons, "From files", nullptr, this, ID_FROM_FILES, button, 0, 0, 75, 23);
}

void TemperatureDialog::hide() {
    if (owner != nullptr) owner->doc.openDialogFlags.temperature = 0;
    FXDialogBox::hide();
}

int TemperatureDialog::atomChoice() const {
    const DocumentData& doc = owner->doc;
    return temperatureChoiceOf(typeCombo->getText().text(), doc.typeNames, doc.typeCount());
}

long TemperatureDialog::onCmdCalculate(FXObject*, FXSelector, void*) {
    if (owner->doc.referenceData() == nullptr) return 1;
    const std::string path = replaceExtension(owner->doc.openedFilePath, ".v");
    double temperature = 0;
    if (!temperatureOfVelocityFile(owner->doc, *owner->doc.referenceData(), path, atomChoice(), temperature)) {
        showMessage(MessageIcon::Error, "Error", "Can not open file " + path);
        return 1;
    }
    temperatureField->setText(formatG6(temperature).c_str());
    return 1;
}

long TemperatureDialog::onCmdFromFiles(FXObject*, FXSelector, void*) {
    DocumentData& doc = owner->doc;
    SessionSettings* session = owner->window.session();
    if (session == nullptr || doc.referenceData() == nullptr) return 1;
    // The frames replace the atoms; without a copy nothing could restore them.
    DocumentCopy copy(owner->window.commands, "kyqtem_tem.tmp");
    if (!copy.saved()) return 1;

    FileDialogRequest request;
    request.title = "Open files";
    request.patterns = "Velocity Files (*.v)";
    request.folder = frameStartFolder(doc, *session);
    const FileDialogAnswer answer = runFileDialog(request, FileDialogMode::OpenMultiple);
    if (answer.accepted && !answer.paths.empty()) {
        session->frameFolder = answer.folder;
        getApp()->beginWaitCursor();
        chosenFiles = answer.paths;
        // Each velocity file's frame: the same name with the extension of
        // the structure last opened into the window.
        const std::string frameExtension = "." + pathExtension(doc.openedFilePath);
        std::vector<std::string> frames;
        for (const std::string& path : chosenFiles) frames.push_back(replaceExtension(path, frameExtension));
        std::vector<std::string> velocityFiles;
        for (const std::string& path : chosenFiles) velocityFiles.push_back(replaceExtension(path, ".v"));

        const int choice = atomChoice();
        TemperatureAtoms atoms;
        const FrameAtoms start = frameAtomsOf(doc);
        atoms.types = start.types;
        for (int i = 0; i < doc.atomCount; ++i) atoms.selected.push_back(doc.atomSelected[uint32_t(i)]);
        atoms.typeMass = documentTemperatureMasses(doc, *doc.referenceData());
        const FormatContext ctx = formatContextFor(owner->window, *doc.referenceData());
        DocumentFrames source(doc, frames, ctx);
        const TemperatureSeries series = temperatureOverFiles(velocityFiles, source, atoms, choice);
        getApp()->endWaitCursor();

        if (!series.ok) {
            showMessage(MessageIcon::Error, "Error", series.error);
        } else if (series.temperature.size() == 1) {
            showMessage(MessageIcon::Information, "Temperature (K)", "T=" + formatG6(series.temperature[0]));
        } else {
            GraphContent graph;
            graph.caption = "Temperature Graph";
            graph.title = "Temperature versus file number";
            graph.xTitle = "File number";
            graph.yTitle = "Temperature";
            CurveData curve;
            for (size_t k = 0; k < series.temperature.size(); ++k) {
                curve.x.push_back(double(k));
                curve.y.push_back(series.temperature[k]);
            }
            graph.curves.push_back(curve);
            resultWindowsOf(*owner).openGraph(graph);
        }
    }
    copy.restore();
    return 1;
}
