#include "shell/gui/gl_child.h"

#include "builders/gui/builder_target.h"
#include "document/bonds.h"
#include "document/gui/app_state.h"
#include "document/gui/command_ids.h"
#include "document/gui/display_dialog.h"
#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "editing/gui/editing_target.h"
#include "results/gui/result_target.h"
#include "shell/gui/gl_view_window.h"
#include "tasks/gui/settings_target.h"
#include "tasks/gui/task_target.h"
#include "tasks/job_control.h"

using namespace FX;

static_assert(static_cast<int>(GLChild::ID_VIEWER) == static_cast<int>(DocumentCommand::ID_VIEWER));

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
    // The rest of the document's commands, the viewer's picks and the
    // features' timers, after the rows above
    FXMAPFUNCS(SEL_COMMAND, DocumentCommand::BASE, MAXKEY, GLChild::onFeatureMessage),
    FXMAPFUNCS(SEL_CHANGED, DocumentCommand::BASE, MAXKEY, GLChild::onFeatureMessage),
    FXMAPFUNCS(SEL_UPDATE, DocumentCommand::BASE, MAXKEY, GLChild::onFeatureMessage),
    FXMAPFUNCS(SEL_SELECTED, DocumentCommand::BASE, MAXKEY, GLChild::onFeatureMessage),
    FXMAPFUNCS(SEL_LASSOED, DocumentCommand::BASE, MAXKEY, GLChild::onFeatureMessage),
    FXMAPFUNCS(SEL_TIMEOUT, DocumentCommand::BASE, MAXKEY, GLChild::onFeatureMessage),
};
// clang-format on

FXIMPLEMENT(GLChild, FXMDIChild, GLChildMap, ARRAYNUMBER(GLChildMap))

GLChild::GLChild() {}

GLChild::GLChild(FXGLVisual* visual, FXMDIClient* client, const FXString& title, FXIcon* icon, FXPopup* windowMenu,
                 FXuint options, FXint x, FXint y, FXint width, FXint height)
    : DocumentWindow(client, title, icon, windowMenu, options, x, y, width, height),
      visual(visual),
      editing_(std::make_unique<EditingTarget>(*this)),
      results_(std::make_unique<ResultTarget>(*this)),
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
}

GLChild::~GLChild() {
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

void GLChild::makeViewer() {
    viewer = new SceneViewer(this, visual, this, ID_VIEWER, LAYOUT_FILL_X | LAYOUT_FILL_Y);
    sceneRoot = new FXGLGroup;
    atomBatch = new AtomBatch;
    atomBatch->document = &doc;
    bondBatch = new BondBatch;
    cellGroup = new FXGLGroup;
    lineGroup = new FXGLGroup;
    labelGroup = new FXGLGroup;
    fillRoot();
    viewer->setScene(sceneRoot);
    viewer->setProjection(doc.parallelProjection == 0 ? FXGLViewer::PERSPECTIVE : FXGLViewer::PARALLEL);
    viewer->setBackgroundColor(FXVec4f(FXColor(doc.backgroundTop)), FALSE);
    viewer->setBackgroundColor(FXVec4f(FXColor(doc.backgroundBottom)), TRUE);
    // Realise the window now when the client already exists; otherwise the
    // application does it with the rest of the windows.
    if (getParent()->id()) {
        create();
        recalc();
        layout();
    }
    doc.noViewer = 0;
    doc.pasteCheckSuspended = 0;
}

void GLChild::createViewer() {
    if (viewer != nullptr) return;
    makeViewer();
    rebuildScene();
    resetView();
}

void GLChild::createViewerEmpty() {
    if (viewer != nullptr) return;
    makeViewer();
    sceneRoot->clear();  // the first rebuild fills it
}

void GLChild::fillRoot() {
    sceneRoot->clear();
    for (FXGLObject* part : std::initializer_list<FXGLObject*>{atomBatch, bondBatch, cellGroup, lineGroup, labelGroup})
        sceneRoot->append(part);
}

// Deletes what a group holds, except the window's own axis labels, which are
// reused by every rebuild.
void GLChild::clearGroup(FXGLGroup* group) {
    for (FXint i = 0; i < group->no(); ++i) {
        FXGLObject* object = group->child(i);
        bool axisLabel = false;
        for (GLText* label : axisLabels) axisLabel = axisLabel || object == label;
        if (!axisLabel) delete object;
    }
    group->clear();
}

SceneOptions GLChild::sceneOptions() const {
    SceneOptions options;
    FXCheckButton* velocity = appState != nullptr ? appState->animationWidgets.showTempCheck : nullptr;
    options.velocityColoring = velocity != nullptr && velocity->getCheck() == TRUE;
    return options;
}

void GLChild::writeCounters() {
    if (appState == nullptr) return;
    if (appState->atomCountField != nullptr) appState->atomCountField->setText(FXStringVal(doc.atomCount));
    if (appState->selectedCountField != nullptr)
        appState->selectedCountField->setText(FXStringVal(doc.selectedCount));
}

void GLChild::rebuildScene() {
    if (viewer == nullptr) return;
    const LivePositionsShown live(doc);
    for (FXGLGroup* group : {cellGroup, lineGroup, labelGroup}) clearGroup(group);
    fillRoot();

    FXLight light;
    viewer->getLight(light);
    light.specular = FXVec4f(1, 1, 1, 1);
    light.position = FXVec4f(1, 1, 1, 1);
    light.exponent = 0;
    light.cutoff = 180;
    viewer->setLight(light);

    SceneDescription scene = describeScene(doc, sceneOptions());
    atomBatch->style = scene.sphereStyle;
    atomBatch->lineWidth = scene.lineWidth;
    atomBatch->pointSize = scene.pointSize;
    atomBatch->slices = scene.slices;
    atomBatch->spheres = std::move(scene.spheres);
    atomBatch->spheres.shrink_to_fit();
    bondBatch->slices = scene.slices;
    bondBatch->fill(atomBatch->spheres, scene.bonds);
    if (doc.cellBoxMode != 0 && doc.atomCount > 0) drawCellBox(doc.cellBoxMode);
    viewer->update();
    writeCounters();
}

void GLChild::updateAtomSpheres() {
    if (viewer == nullptr) return;
    const LivePositionsShown live(doc);
    SceneOptions options = sceneOptions();
    atomBatch->slices = doc.sphereSlices;
    for (SceneSphere& sphere : atomBatch->spheres) {
        // Each sphere knows its atom, also while only the selection is shown;
        // a sphere whose atom has gone since the last rebuild is left alone.
        const int atom = sphere.atomIndex;
        if (atom < 0 || atom >= doc.atomCount) continue;
        sphere.x = FXfloat(doc.atomX[atom]);
        sphere.y = FXfloat(doc.atomY[atom]);
        sphere.z = FXfloat(doc.atomZ[atom]);
        sphere.color = atomColor(doc, atom, options);
    }
    viewer->update();
    if (doc.animationPlaying == 0) writeCounters();
}

void GLChild::addLines(FXGLGroup* group, const std::vector<SceneLine>& lines) {
    for (const SceneLine& l : lines) {
        GLLine* line = new GLLine(l.x1, l.y1, l.z1, l.x2, l.y2, l.z2);
        line->width = l.width;
        line->color = l.color;
        group->append(line);
    }
}

// Labels of overlays are objects of their own, deleted with the next rebuild.
void GLChild::addLabels(const std::vector<SceneLabel>& labels) {
    for (const SceneLabel& l : labels)
        labelGroup->append(new GLText(labelFont, FXString(l.text.c_str()), l.color, l.x, l.y, l.z));
}

void GLChild::drawCellBox(int mode) {
    if (viewer == nullptr) return;
    std::vector<SceneLine> lines;
    std::vector<SceneLabel> labels;
    describeCellBox(doc, mode, lines, labels);
    addLines(cellGroup, lines);
    for (size_t i = 0; i < labels.size() && i < axisLabels.size(); ++i) {
        const SceneLabel& l = labels[i];
        GLText* label = axisLabels[i];
        if (labelGroup->getList().find(label) >= 0) continue;  // already placed by this rebuild
        label->set(labelFont, FXString(l.text.c_str()), l.color, l.x, l.y, l.z);
        labelGroup->append(label);
    }
}

void GLChild::drawLatticePlane(int h, int k, int l) {
    if (viewer == nullptr) return;
    addLines(cellGroup, describeLatticePlane(doc, h, k, l));
    viewer->update();
}

void GLChild::drawSurfaceVectors(const std::array<int, 3>& u, const std::array<int, 3>& v, double offset1,
                                 double offset2, FXColor color, FXfloat width) {
    rebuildScene();
    std::vector<SceneLine> lines;
    std::vector<SceneLabel> labels;
    describeSurfaceBox(doc, u, v, offset1, offset2, Color(color), width, lines, labels);
    if (viewer == nullptr) return;
    addLines(lineGroup, lines);
    addLabels(labels);
    viewer->update();
}

void GLChild::drawVectorBox(const Vec3& u, const Vec3& v, const Vec3& w, FXColor color, FXfloat width) {
    rebuildScene();
    if (viewer == nullptr) return;
    std::vector<SceneLine> lines;
    std::vector<SceneLabel> labels;
    describeVectorBox(u, v, w, Color(color), width, lines, labels);
    addLines(lineGroup, lines);
    addLabels(labels);
    viewer->update();
}

void GLChild::refreshView() {
    if (viewer == nullptr) return;
    clearGroup(lineGroup);
    viewer->update();
}

// The view commands go to the document, which passes what it does not handle
// on to its viewer.
void GLChild::resetView() {
    if (viewer == nullptr) return;
    handle(this, FXSEL(SEL_COMMAND, FXGLViewer::ID_RESETVIEW), nullptr);
    viewer->setZoom(0.8);
}

void GLChild::fitView() {
    if (viewer == nullptr) return;
    handle(this, FXSEL(SEL_COMMAND, FXGLViewer::ID_FITVIEW), nullptr);
}

void GLChild::removeBond(int atom1, int atom2) {
    if (::removeBond(doc, atom1, atom2)) rebuildScene();
}

// --- Window events

long GLChild::onFocusIn(FXObject* sender, FXSelector selector, void* data) {
    long handled = FXMDIChild::onFocusIn(sender, selector, data);
    writeCounters();
    doc.pasteCheckSuspended = 0;
    return handled;
}

long GLChild::onActivated(FXObject* sender, FXSelector selector, void* data) {
    long handled = FXMDIChild::onSelected(sender, selector, data);
    writeCounters();
    if (appState != nullptr) {
        const AnimationWidgets& panel = appState->animationWidgets;
        if (panel.makeMpegCheck != nullptr) panel.makeMpegCheck->setCheck(doc.animationFlags.makeMpeg != 0);
        if (panel.delayField != nullptr) panel.delayField->setText(FXStringVal(doc.animationDelay));
    }
    doc.pasteCheckSuspended = 0;
    return handled;
}

long GLChild::onClipboardRequest(FXObject* sender, FXSelector selector, void* data) {
    if (FXMDIChild::onClipboardRequest(sender, selector, data)) return 1;
    const FXEvent* event = static_cast<const FXEvent*>(data);
    const FXDragType type = event->target;
    if (type != stringType && type != textType && type != privateClipboardFormat(getApp())) return 0;
    if (!clipboardServed) return 0;
    // Everything before the terminating zero, each line ending CR LF.
    const std::string& stored = doc.clipboardText;
    const size_t length = std::min(stored.find('\0'), stored.size());
    FXuchar* bytes = nullptr;
    FXMALLOC(&bytes, FXuchar, length + 1);
    std::copy_n(stored.data(), length, bytes);
    bytes[length] = 0;
    setDNDData(FROM_CLIPBOARD, type, bytes, FXuint(length));
    return 1;
}

long GLChild::onClipboardLost(FXObject* sender, FXSelector selector, void* data) {
    FXMDIChild::onClipboardLost(sender, selector, data);
    clipboardServed = false;
    return 1;
}

// --- The features' commands

long GLChild::onFeatureMessage(FXObject* sender, FXSelector sel, void* data) {
    for (FXObject* target : std::initializer_list<FXObject*>{editing_.get(), builders_.get(), results_.get(),
                                                             settings_.get(), tasks_.get()})
        if (target != nullptr && target->getMetaClass()->search(sel) != nullptr)
            return target->handle(sender, sel, data);
    return FXMDIChild::handle(sender, sel, data);
}

bool GLChild::pickTakenByTaskDialog(int atom) {
    return settings_->pickForAtomForce(atom) || tasks_->pickForScanSurface(atom);
}

bool GLChild::pickTakenByBuilderOrAnalysis(int atom) {
    return builders_->pickSurfaceAtom(atom) || results_->localRdfPick(atom);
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
