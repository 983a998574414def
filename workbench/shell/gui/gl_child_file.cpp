// The document window's file commands and what they ask of the window: the
// handlers only call the document commands; the boxes and dialogs go
// through the program's seams, the recent files to the list the main window
// shows (reached through the program-wide object).
#include "document/gui/app_state.h"
#include "document/gui/scene_viewer.h"
#include "formats/gui/export_pdb_dialog.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "shell/gui/gl_child.h"

using namespace FX;

namespace {

long enableSender(FXObject* sender, bool enabled) {
    sender->handle(nullptr, FXSEL(SEL_COMMAND, enabled ? FXWindow::ID_ENABLE : FXWindow::ID_DISABLE), nullptr);
    return 1;
}

FXRecentFiles* recentFiles() { return appState != nullptr ? appState->recentFiles : nullptr; }

}  // namespace

bool GLChild::openDocument(const std::string& path) { return commands.openDocument(path); }

bool GLChild::saveDocument(const std::string& path) { return commands.saveDocument(path); }

bool GLChild::saveAs() { return commands.saveAs(); }

bool GLChild::importFile(const std::string& path) { return commands.importFile(path); }

bool GLChild::exportFile(const std::string& path, int type) { return commands.exportFile(path, type); }

FXbool GLChild::close(FXbool) {
    commands.close();  // when it closed, this window is gone
    return TRUE;
}

long GLChild::onCmdSave(FXObject*, FXSelector, void*) {
    commands.save();
    return 1;
}

long GLChild::onUpdSave(FXObject* sender, FXSelector, void*) { return enableSender(sender, commands.canSave()); }

long GLChild::onCmdSaveAs(FXObject*, FXSelector, void*) {
    commands.saveAs();
    return 1;
}

long GLChild::onUpdSaveAs(FXObject* sender, FXSelector, void*) { return enableSender(sender, commands.canSave()); }

long GLChild::onCmdExport(FXObject*, FXSelector, void*) {
    commands.exportCommand();
    return 1;
}

long GLChild::onUpdExport(FXObject* sender, FXSelector, void*) { return enableSender(sender, commands.canExport()); }

long GLChild::onCmdClose(FXObject*, FXSelector, void*) {
    close(FALSE);
    return 1;
}

long GLChild::onUpdClose(FXObject* sender, FXSelector, void*) { return enableSender(sender, commands.canClose()); }

long GLChild::onCmdUndo(FXObject*, FXSelector, void*) {
    undoHistory.undo();
    return 1;
}

long GLChild::onUpdUndo(FXObject* sender, FXSelector, void*) { return enableSender(sender, undoHistory.canUndo()); }

long GLChild::onCmdRedo(FXObject*, FXSelector, void*) {
    undoHistory.redo();
    return 1;
}

long GLChild::onUpdRedo(FXObject* sender, FXSelector, void*) { return enableSender(sender, undoHistory.canRedo()); }

void GLChild::showMessage(MessageIcon icon, const std::string& title, const std::string& text) {
    ::showMessage(icon, title, text);
}

std::optional<int> GLChild::askInteger(const std::string& title, const std::string& text, int low, int high,
                                       int initial) {
    return askIntegerWithToolkit(this, title, text, low, high, initial);
}

std::optional<int> GLChild::choosePdbExportKind() { return runExportPdbDialog(this); }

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
