// The document window's making and going, its message map, and the hand-on
// of every message it does not handle itself to the features' command
// targets it owns.
#include "shell/gui/gl_child.h"

#include "builders/gui/builder_target.h"
#include "document/bonds.h"
#include "shell/gui/app_state.h"
#include "document/gui/command_ids.h"
#include "document/gui/display_dialog.h"
#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "editing/gui/editing_target.h"
#include "formats/document_file_commands.h"
#include "results/gui/result_target.h"
#include "shell/gui/gl_view_window.h"
#include "tasks/gui/settings_target.h"
#include "tasks/gui/task_target.h"
#include "tasks/job_control.h"

using namespace FX;

// clang-format off
FXDEFMAP(GLChild) GLChildMap[] = {
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SAVE, GLChild::onCmdSave),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SAVE, GLChild::onUpdSave),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SAVE_AS, GLChild::onCmdSaveAs),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SAVE_AS, GLChild::onUpdSaveAs),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_EXPORT, GLChild::onCmdExport),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_EXPORT, GLChild::onUpdExport),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_CLOSE, GLChild::onCmdClose),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_CLOSE, GLChild::onUpdClose),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_UNDO, GLChild::onCmdUndo),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_UNDO, GLChild::onUpdUndo),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_REDO, GLChild::onCmdRedo),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_REDO, GLChild::onUpdRedo),
    // Window events
    FXMAPFUNC(SEL_CLIPBOARD_REQUEST, 0, GLChild::onClipboardRequest),
    FXMAPFUNC(SEL_CLIPBOARD_LOST, 0, GLChild::onClipboardLost),
    FXMAPFUNC(SEL_FOCUSIN, 0, GLChild::onFocusIn),
    FXMAPFUNC(SEL_SELECTED, 0, GLChild::onActivated),
    // Display panel and display settings
    FXMAPFUNCS(SEL_COMMAND, DocumentCommand::ID_STYLE_BALL, DocumentCommand::ID_STYLE_POINTS, GLChild::onCmdAtomStyle),
    FXMAPFUNCS(SEL_UPDATE, DocumentCommand::ID_STYLE_BALL, DocumentCommand::ID_STYLE_POINTS, GLChild::onUpdAtomStyle),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_ATOM_SIZE, GLChild::onCmdAtomSize),
    FXMAPFUNC(SEL_CHANGED, DocumentCommand::ID_ATOM_SIZE, GLChild::onCmdAtomSize),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_ATOM_SIZE, GLChild::onUpdAtomSize),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_CROSS_LINE_WIDTH, GLChild::onCmdCrossLineWidth),
    FXMAPFUNC(SEL_CHANGED, DocumentCommand::ID_CROSS_LINE_WIDTH, GLChild::onCmdCrossLineWidth),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_CROSS_LINE_WIDTH, GLChild::onUpdCrossLineWidth),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_POINT_SIZE, GLChild::onCmdPointSize),
    FXMAPFUNC(SEL_CHANGED, DocumentCommand::ID_POINT_SIZE, GLChild::onCmdPointSize),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_POINT_SIZE, GLChild::onUpdPointSize),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_CPK_VIEW, GLChild::onCmdCpkView),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_CPK_VIEW, GLChild::onUpdCpkView),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_SPHERE_QUALITY, GLChild::onCmdSphereQuality),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_SPHERE_QUALITY, GLChild::onUpdSphereQuality),
    FXMAPFUNC(SEL_COMMAND, DocumentCommand::ID_DISPLAY_SETTINGS, GLChild::onCmdDisplaySettings),
    FXMAPFUNC(SEL_UPDATE, DocumentCommand::ID_DISPLAY_SETTINGS, GLChild::onUpdDisplaySettings),
    FXMAPFUNC(SEL_CHORE, DocumentCommand::ID_SHOW_CHANGES, GLChild::onChoreShowChanges),
    FXMAPFUNC(SEL_TIMEOUT, DocumentCommand::ID_SHOW_CHANGES, GLChild::onChoreShowChanges),
    // The rest of the document's commands, the viewer's picks and the
    // features' timers and chores, after the rows above
    FXMAPFUNCS(SEL_COMMAND, DocumentCommand::ID_DISPLAY_SETTINGS, MAXKEY, GLChild::onFeatureMessage),
    FXMAPFUNCS(SEL_CHANGED, DocumentCommand::ID_DISPLAY_SETTINGS, MAXKEY, GLChild::onFeatureMessage),
    FXMAPFUNCS(SEL_UPDATE, DocumentCommand::ID_DISPLAY_SETTINGS, MAXKEY, GLChild::onFeatureMessage),
    FXMAPFUNCS(SEL_SELECTED, DocumentCommand::ID_DISPLAY_SETTINGS, MAXKEY, GLChild::onFeatureMessage),
    FXMAPFUNCS(SEL_LASSOED, DocumentCommand::ID_DISPLAY_SETTINGS, MAXKEY, GLChild::onFeatureMessage),
    FXMAPFUNCS(SEL_TIMEOUT, DocumentCommand::ID_DISPLAY_SETTINGS, MAXKEY, GLChild::onFeatureMessage),
    FXMAPFUNCS(SEL_CHORE, DocumentCommand::ID_DISPLAY_SETTINGS, MAXKEY, GLChild::onFeatureMessage),
};
// clang-format on

FXIMPLEMENT(GLChild, FXMDIChild, GLChildMap, ARRAYNUMBER(GLChildMap))

namespace {

std::unique_ptr<DocumentCommands> fileCommands(DocumentData& doc, DocumentHost& host, SessionSettings* session) {
    return std::make_unique<DocumentFileCommands>(doc, host, session);
}

}  // namespace

GLChild::GLChild() : DocumentWindow(fileCommands) {}

GLChild::GLChild(FXGLVisual* visual, FXMDIClient* client, const FXString& title, FXIcon* icon, FXPopup* windowMenu,
                 FXuint options, FXint x, FXint y, FXint width, FXint height)
    : DocumentWindow(fileCommands, {appReferenceData(), appSessionSettings()}, client, title, icon, windowMenu,
                     options, x, y, width, height),
      visual(visual),
      editing_(std::make_unique<EditingTarget>(*this)),
      results_(std::make_unique<ResultTarget>(*this, appState != nullptr ? &appState->animationWidgets : nullptr)),
      builders_(std::make_unique<BuilderTarget>(*this)),
      settings_(std::make_unique<SettingsTarget>(*this)),
      tasks_(std::make_unique<TaskTarget>(*this)) {
    FXFontDesc description;
    getApp()->getNormalFont()->getFontDesc(description);
    description.size = 160;  // 16 points
    labelFont = new FXFont(getApp(), description);
    labelFont->create();
    const char* names[4] = {"o", "a", "b", "c"};
    for (int i = 0; i < 4; ++i) axisLabels[i] = new GLText(labelFont, names[i], doc.labelColor, 0, 0, 0);
    // The force and scan dialogs take a pick before the measured surface
    // distance sees it; the surface dialog and then the RDF centre after it.
    addPickTaker([this](int atom) { return settings_->pickForAtomForce(atom); });
    addPickTaker([this](int atom) { return tasks_->pickForScanSurface(atom); });
    addPickTaker([this](int atom) { return editing_->measureSurfaceDistance(atom); });
    addPickTaker([this](int atom) { return builders_->pickSurfaceAtom(atom); });
    addPickTaker([this](int atom) { return results_->localRdfPick(atom); });
    addLassoGuard([this] { return editing_->measure.distanceMode; });
    // The first change after the view was drawn asks for the chore; the
    // changes until it runs ride on it.
    doc.setChangeListener([this](DocumentChange) {
        if (showChangesAsked_) return;
        showChangesAsked_ = true;
        getApp()->addChore(this, DocumentCommand::ID_SHOW_CHANGES);
    });
}

GLChild::~GLChild() {
    doc.setChangeListener(nullptr);
    getApp()->removeChore(this, DocumentCommand::ID_SHOW_CHANGES);
    getApp()->removeTimeout(this, DocumentCommand::ID_SHOW_CHANGES);
    tasks_.reset();  // its timer, its task dialogs and its job
    settings_.reset();
    if (displayDialog != nullptr) {
        displayDialog->forgetDocument();
        delete displayDialog;
    }
    if (viewer != nullptr) viewer->setScene(nullptr);
    if (sceneRoot != nullptr) {
        for (FXGLGroup* group : {cellGroup, lineGroup, labelGroup}) clearGroup(group);
        delete sceneRoot;  // deletes the batches and groups
    }
    for (GLText* label : axisLabels) delete label;
    delete labelFont;
}

// --- The features' commands

long GLChild::onFeatureMessage(FXObject* sender, FXSelector sel, void* data) {
    for (FXObject* target : std::initializer_list<FXObject*>{editing_.get(), builders_.get(), results_.get(),
                                                             settings_.get(), tasks_.get()})
        if (target != nullptr && target->getMetaClass()->search(sel) != nullptr)
            return target->handle(sender, sel, data);
    return FXMDIChild::handle(sender, sel, data);
}

void GLChild::updateLiveGraphs() { results_->updateLiveGraphs(); }

int GLChild::deleteSelectedAtoms() { return editing_->deleteSelectedAtoms(); }

DocumentWindow* GLChild::newDocumentWindow() {
    FXMDIClient* documents = dynamic_cast<FXMDIClient*>(getParent());
    if (appState->mainWindow != nullptr) {
        appState->mainWindow->handle(this, FXSEL(SEL_COMMAND, GLViewWindow::ID_NEW), nullptr);
        FXMDIChild* active = documents != nullptr ? documents->getActiveChild() : nullptr;
        return dynamic_cast<GLChild*>(active);
    }
    if (documents == nullptr) return nullptr;
    GLChild* target = new GLChild(visual, documents, "Untitled", nullptr, nullptr, MDI_NORMAL, 0, 0, 400, 300);
    target->createViewerEmpty();
    documents->setActiveChild(target);
    return target;
}
