// What the document's file commands ask of its window: the boxes and
// dialogs go through the program's seams, the recent files to the list the
// main window shows (reached through the program-wide object), the view to
// the window's viewer.
#include "shell/gui/app_state.h"
#include "document/gui/scene_viewer.h"
#include "formats/gui/export_pdb_dialog.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "shell/gui/gl_child.h"

using namespace FX;

namespace {

FXRecentFiles* recentFiles() { return appState != nullptr ? appState->recentFiles : nullptr; }

}  // namespace

void GLChild::showMessage(MessageIcon icon, const std::string& title, const std::string& text) {
    ::showMessage(icon, title, text);
}

std::optional<int> GLChild::askInteger(const std::string& title, const std::string& text, int low, int high,
                                       int initial) {
    return askIntegerWithToolkit(this, title, text, low, high, initial);
}

std::optional<int> GLChild::choosePdbExportKind() { return runExportPdbDialog(this, session()); }

bool GLChild::askYesNo(MessageIcon icon, const std::string& title, const std::string& text) {
    return ::askYesNo(icon, title, text);
}

MessageReply::Button GLChild::askYesNoCancel(MessageIcon icon, const std::string& title, const std::string& text) {
    return ::askYesNoCancel(icon, title, text);
}

FileDialogAnswer GLChild::askSaveFile(const FileDialogRequest& request) {
    return runFileDialog(request, FileDialogMode::Save);
}

std::string GLChild::windowTitle() const { return getTitle().text(); }

void GLChild::setWindowTitle(const std::string& title) { setTitle(title.c_str()); }

void GLChild::applyView(const DocumentView& view) {
    if (viewer == nullptr) return;
    viewer->setBackgroundColor(FXVec4f(FXColor(doc.backgroundTop)), FALSE);
    viewer->setBackgroundColor(FXVec4f(FXColor(doc.backgroundBottom)), TRUE);
    viewer->setZoom(view.zoom);
    viewer->setOrientation(FXQuatf(view.rotation[0], view.rotation[1], view.rotation[2], view.rotation[3]));
}

void GLChild::captureView(DocumentData& data, DocumentView& view) {
    if (viewer == nullptr) return;
    data.backgroundTop = FXColor(viewer->getBackgroundColor(FALSE));
    data.backgroundBottom = FXColor(viewer->getBackgroundColor(TRUE));
    view.zoom = viewer->getZoom();
    const FXQuatf& rotation = viewer->getOrientation();
    view.rotation = {rotation[0], rotation[1], rotation[2], rotation[3]};
}

void GLChild::addRecentFile(const std::string& path) {
    if (FXRecentFiles* recent = recentFiles()) recent->appendFile(path.c_str());
}

void GLChild::removeRecentFile(const std::string& path) {
    if (FXRecentFiles* recent = recentFiles()) recent->removeFile(path.c_str());
}

void GLChild::clearStatusCounts() {
    if (appState == nullptr) return;
    if (appState->atomCountField != nullptr) appState->atomCountField->setText("0");
    if (appState->selectedCountField != nullptr) appState->selectedCountField->setText("0");
}

void GLChild::closeWindow() { FXMDIChild::close(TRUE); }
