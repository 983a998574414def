/*
 * Shows a document as a 3-D scene and keeps that scene in step with it. The viewer is made after
 * the window, by one of two create methods; until then the drawing methods draw nothing. The scene
 * root holds one batch of spheres, one of bonds and three groups for cell lines, overlay lines and
 * labels. A rebuild empties the groups and refills the batches from a description of the document,
 * while a sphere update only changes the existing spheres. Overlays are added after a rebuild and
 * last until the next one at the latest.
 */
#include "document/gui/gl_child.h"

#include "document/bonds.h"
#include "document/gui/app_state.h"
#include "document/gui/display_dialog.h"
#include "document/gui/scene_objects.h"
#include "document/gui/scene_viewer.h"
#include "shell/gui/command_ids.h"
#include "tasks/job_control.h"

using namespace FX;

// The viewer is made with the first id, while the message map is written in ids of the second
// enumeration; the build stops if the two numbers differ.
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
#include "editing/gui/gl_child_editing_map.inc"
#include "builders/gui/gl_child_builders_map.inc"
#include "tasks/gui/gl_child_tasks_map.inc"
#include "tasks/gui/gl_child_settings_map.inc"
#include "results/gui/gl_child_results_map.inc"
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
};
// clang-format on

FXIMPLEMENT(GLChild, FXMDIChild, GLChildMap, ARRAYNUMBER(GLChildMap))

GLChild::GLChild() {}

// Makes only the font and the four axis labels, which live as long as the window. Their text here
// is provisional: drawCellBox sets text, colour and position when it places them.
GLChild::GLChild(FXGLVisual* visual, FXMDIClient* client, const FXString& title, FXIcon* icon, FXPopup* windowMenu,
                 FXuint options, FXint x, FXint y, FXint width, FXint height)
    : FXMDIChild(client, title, icon, windowMenu, options, x, y, width, height), visual(visual) {
    FXFontDesc description;
    getApp()->getNormalFont()->getFontDesc(description);
    description.size = 160;  // 16 points
    labelFont = new FXFont(getApp(), description);
    labelFont->create();
    const char* names[4] = {"o", "a", "b", "c"};
    for (int i = 0; i < 4; ++i) axisLabels[i] = new GLText(labelFont, names[i], doc.labelColor, 0, 0, 0);
}

// The order matters: whatever refers to the document, the scene or the font is detached or deleted
// before the thing it refers to.
GLChild::~GLChild() {
    destroyTaskWindows();
    destroySettingsWindows();
    if (displayDialog != nullptr) {
        // Comes before the delete so that the closing dialog no longer writes to the document.
        displayDialog->forgetDocument();
        delete displayDialog;
    }
    // The viewer outlives the scene here, so it must let go of the root before the root is
    // deleted.
    if (viewer != nullptr) viewer->setScene(nullptr);
    if (sceneRoot != nullptr) {
        // Takes the axis labels out of their group first; otherwise deleting the root would delete
        // them too, and the loop below would do so a second time.
        for (FXGLGroup* group : {cellGroup, lineGroup, labelGroup}) clearGroup(group);
        delete sceneRoot;  // deletes the batches and groups
    }
    for (GLText* label : axisLabels) delete label;
    // The labels were made with this font, so it goes after them.
    delete labelFont;
}

// Must run once per window, since it overwrites the pointers to the viewer and the scene parts;
// both callers check for an existing viewer first.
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
    // The flag chooses the end of the background gradient: FALSE sets the top colour, TRUE the
    // bottom one.
    viewer->setBackgroundColor(FXVec4f(FXColor(doc.backgroundTop)), FALSE);
    viewer->setBackgroundColor(FXVec4f(FXColor(doc.backgroundBottom)), TRUE);
    // Realise the window now when the client already exists; otherwise the
    // application does it with the rest of the windows. The client places
    // it (a maximised window fills it) before the view is first drawn, so
    // an opened document is drawn once, at its size.
    if (getParent()->id()) {
        create();
        recalc();
        getParent()->layout();
        layout();
        // The server maps and places it now: its exposure is then waiting
        // before the first frame is drawn, which answers it too.
        getApp()->flush(TRUE);
    }
    // Both flags keep their earlier values while the window is created and laid out, and drop to 0
    // only when the viewer is ready.
    doc.noViewer = 0;
    doc.pasteCheckSuspended = 0;
}

void GLChild::createViewer() {
    if (viewer != nullptr) return;
    makeViewer();
    rebuildScene();
    resetView();
}

// Neither builds the scene nor resets the view. The parts taken out of the root are still held by
// the window's members, from which rebuildScene appends them again.
void GLChild::createViewerEmpty() {
    if (viewer != nullptr) return;
    makeViewer();
    sceneRoot->clear();  // the first rebuild fills it
}

void GLChild::fillRoot() {
    // Empties only the list, so the same batches and groups can be appended again and no part is
    // ever listed twice. The group draws in list order, atoms first and labels last.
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
    // The list still points to the objects just deleted, so it has to be emptied before anything
    // draws or walks the group.
    group->clear();
}

SceneOptions GLChild::sceneOptions() const {
    SceneOptions options;
    FXCheckButton* velocity = appState != nullptr ? appState->animationWidgets.showTempCheck : nullptr;
    // Without the application state or the check button, velocity colouring is off; the undecided
    // state of the button also counts as off.
    options.velocityColoring = velocity != nullptr && velocity->getCheck() == TRUE;
    return options;
}

void GLChild::writeCounters() {
    if (appState == nullptr) return;
    if (appState->atomCountField != nullptr) appState->atomCountField->setText(FXStringVal(doc.atomCount));
    if (appState->selectedCountField != nullptr)
        appState->selectedCountField->setText(FXStringVal(doc.selectedCount));
}

// Everything in the three groups goes, overlays included, so a caller that wants an overlay must
// add it after this call.
void GLChild::rebuildScene() {
    if (viewer == nullptr) return;
    // Lives to the end of the method, so the scene and the cell box are both described while it is
    // in force.
    const LivePositionsShown live(doc);
    for (FXGLGroup* group : {cellGroup, lineGroup, labelGroup}) clearGroup(group);
    fillRoot();

    FXLight light;
    // Starts from the viewer's present light so that the fields not set below, such as ambient and
    // diffuse, keep their values. A cutoff of 180 makes the light shine in all directions instead
    // of as a spot.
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
    // Takes the spheres from the batch, because the move above has emptied the list in the
    // description.
    bondBatch->fill(atomBatch->spheres, scene.bonds);
    if (doc.cellBoxMode != 0 && doc.atomCount > 0) drawCellBox(doc.cellBoxMode);
    viewer->update();
    writeCounters();
}

// Changes position and colour only; radii, bonds and cell lines stay as the last rebuild left
// them, so a change to those needs rebuildScene.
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
        // The sphere's place in the batch is not the atom number: if only atoms 4 and 9 are shown,
        // spheres 0 and 1 read atomX[4] and atomX[9].
        sphere.x = FXfloat(doc.atomX[atom]);
        sphere.y = FXfloat(doc.atomY[atom]);
        sphere.z = FXfloat(doc.atomZ[atom]);
        sphere.color = atomColor(doc, atom, options);
    }
    viewer->update();
    // The counter fields are left alone while an animation plays, which spares two text updates
    // per frame.
    if (doc.animationPlaying == 0) writeCounters();
}

// The group owns the new lines from here on; clearGroup deletes them.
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

// Adds to what cellGroup already holds and asks for no repaint; rebuildScene clears the group
// before this call and repaints after it.
void GLChild::drawCellBox(int mode) {
    if (viewer == nullptr) return;
    std::vector<SceneLine> lines;
    std::vector<SceneLabel> labels;
    describeCellBox(doc, mode, lines, labels);
    addLines(cellGroup, lines);
    // Label i uses the window's axis label i, and the loop stops at the shorter of the two lists.
    for (size_t i = 0; i < labels.size() && i < axisLabels.size(); ++i) {
        const SceneLabel& l = labels[i];
        GLText* label = axisLabels[i];
        // Skipping keeps one object from being listed twice in the group; its text and position
        // then stay as first set.
        if (labelGroup->getList().find(label) >= 0) continue;  // already placed by this rebuild
        label->set(labelFont, FXString(l.text.c_str()), l.color, l.x, l.y, l.z);
        labelGroup->append(label);
    }
}

void GLChild::drawLatticePlane(int h, int k, int l) {
    if (viewer == nullptr) return;
    // The plane goes into cellGroup, so refreshView leaves it standing and the next rebuild
    // removes it.
    addLines(cellGroup, describeLatticePlane(doc, h, k, l));
    viewer->update();
}

void GLChild::drawSurfaceVectors(const std::array<int, 3>& u, const std::array<int, 3>& v, double offset1,
                                 double offset2, FXColor color, FXfloat width) {
    // Comes first because it clears the line and label groups: the new box replaces an earlier
    // overlay and is not wiped itself.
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
    // Also removes a surface box, since both kinds of overlay share the same groups.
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
    // Cell box and lattice plane are in another group and stay.
    clearGroup(lineGroup);
    viewer->update();
}

// The view commands go to the document, which passes what it does not handle
// on to its viewer.
void GLChild::resetView() {
    if (viewer == nullptr) return;
    handle(this, FXSEL(SEL_COMMAND, FXGLViewer::ID_RESETVIEW), nullptr);
    // Set after the reset, so that the reset cannot replace this zoom.
    viewer->setZoom(0.8);
}

void GLChild::fitView() {
    if (viewer == nullptr) return;
    handle(this, FXSEL(SEL_COMMAND, FXGLViewer::ID_FITVIEW), nullptr);
}

void GLChild::removeBond(int atom1, int atom2) {
    // The leading :: calls the free function that edits the document, not this method. Bonds are
    // drawn from a batch that only a rebuild refills, so a removed bond needs one; when nothing
    // was removed the scene is kept.
    if (::removeBond(doc, atom1, atom2)) rebuildScene();
}
