// The document window: one atomic structure (its DocumentData), its 3-D
// viewer and the scene objects the viewer shows. The window listens to the
// document's change notice: the first change after the view was drawn asks
// for a chore, which, when the event loop has handled what was waiting,
// builds the scene again (or only recolours the spheres) once for all the
// changes since. The window is the host of the
// document's file commands (open, save, close, import, export, undo): it
// gives them the toolkit's boxes and dialogs, its title, its viewer and the
// main window's recent-file list. It handles the file, view and display
// messages itself and owns one command target per feature (editing,
// builders, results, settings, tasks), which take the rest.
#pragma once
#include <fx.h>
#include <fx3d.h>

#include <array>
#include <memory>
#include <vector>

#include "document/gui/document_window.h"
#include "document/scene.h"

class SceneViewer;
class GLText;
class AtomBatch;
class BondBatch;
class DisplayParametersDialog;
class EditingTarget;
class BuilderTarget;
class ResultTarget;
class SettingsTarget;
class TaskTarget;

class GLChild : public DocumentWindow {
    FXDECLARE(GLChild)
protected:
    GLChild();

public:
    GLChild(FX::FXGLVisual* visual, FX::FXMDIClient* client, const FX::FXString& title, FX::FXIcon* icon = nullptr,
            FX::FXPopup* windowMenu = nullptr, FX::FXuint options = 0, FX::FXint x = 0, FX::FXint y = 0,
            FX::FXint width = 0, FX::FXint height = 0);
    virtual ~GLChild() override;

    // Viewer and scene groups of a document with atoms: the whole scene is
    // built, the view reset and zoomed to 0.8.
    void createViewer() override;
    // Viewer and empty scene groups of a new document.
    void createViewerEmpty() override;
    bool hasViewer() const override { return viewer != nullptr; }
    // Throws spheres, bonds and the cell box away and builds them again from
    // the document; writes the atom and selected counts to the main window.
    void rebuildScene() override;
    // Rebuilds or recolours as the changes since the last drawing ask.
    void showChanges() override;
    long onChoreShowChanges(FX::FXObject*, FX::FXSelector, void*);
    // How many times the scene was built (the window tests count redraws).
    int sceneBuilds() const { return sceneBuilds_; }
    // Moves and recolours the existing spheres in place.
    void updateAtomSpheres() override;
    void showFrame(bool spheresOnly) override;
    void drawCellBox(CellBoxMode mode) override;
    void drawLatticePlane(int h, int k, int l) override;
    void drawSurfaceVectors(const std::array<int, 3>& u, const std::array<int, 3>& v, double offset1, double offset2,
                            FX::FXColor color, FX::FXfloat width) override;
    void drawVectorBox(const Vec3& u, const Vec3& v, const Vec3& w, FX::FXColor color, FX::FXfloat width) override;
    // Empties the overlay line group and repaints.
    void refreshView() override;
    void resetView() override;
    void fitView() override;
    // A picked bond half: removes the bond when it was there.
    void removeBond(int atom1, int atom2);

    // --- Files (the document commands on this window)
    // Reads a document file into the window; a file that cannot be read is
    // reported and closes the window (this object is then gone).
    bool openDocument(const std::string& path);
    bool saveDocument(const std::string& path);
    bool saveAs();
    // Fills this new window from a structure file; false when the file could
    // not be read or its type is unknown (reported, except an unreadable file).
    bool importFile(const std::string& path, WorkProgress* progress = nullptr);
    bool exportFile(const std::string& path, int type);
    // Asks to save a modified document, then closes; stays open while a
    // dialog of the document is open. Always true.
    FX::FXbool close(FX::FXbool notify = FALSE) override;

    long onCmdSave(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSave(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSaveAs(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSaveAs(FX::FXObject*, FX::FXSelector, void*);
    long onCmdExport(FX::FXObject*, FX::FXSelector, void*);
    long onUpdExport(FX::FXObject*, FX::FXSelector, void*);
    long onCmdClose(FX::FXObject*, FX::FXSelector, void*);
    long onUpdClose(FX::FXObject*, FX::FXSelector, void*);
    long onCmdUndo(FX::FXObject*, FX::FXSelector, void*);
    long onUpdUndo(FX::FXObject*, FX::FXSelector, void*);
    long onCmdRedo(FX::FXObject*, FX::FXSelector, void*);
    long onUpdRedo(FX::FXObject*, FX::FXSelector, void*);

    // --- Window events: focus and activation update the main window's
    // counters and panel; the clipboard is served from the document's text.
    long onFocusIn(FX::FXObject*, FX::FXSelector, void*);
    long onActivated(FX::FXObject*, FX::FXSelector, void*);
    long onClipboardRequest(FX::FXObject*, FX::FXSelector, void*);
    long onClipboardLost(FX::FXObject*, FX::FXSelector, void*);
    // --- Display: the control panel's style, sizes, CPK view and sphere
    // quality, and the display settings dialog (gl_child_display.cpp)
    long onCmdAtomStyle(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAtomStyle(FX::FXObject*, FX::FXSelector, void*);
    long onCmdAtomSize(FX::FXObject*, FX::FXSelector, void*);
    long onUpdAtomSize(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCrossLineWidth(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCrossLineWidth(FX::FXObject*, FX::FXSelector, void*);
    long onCmdPointSize(FX::FXObject*, FX::FXSelector, void*);
    long onUpdPointSize(FX::FXObject*, FX::FXSelector, void*);
    long onCmdCpkView(FX::FXObject*, FX::FXSelector, void*);
    long onUpdCpkView(FX::FXObject*, FX::FXSelector, void*);
    long onCmdSphereQuality(FX::FXObject*, FX::FXSelector, void*);
    long onUpdSphereQuality(FX::FXObject*, FX::FXSelector, void*);
    long onCmdDisplaySettings(FX::FXObject*, FX::FXSelector, void*);
    long onUpdDisplaySettings(FX::FXObject*, FX::FXSelector, void*);
    DisplayParametersDialog* getDisplayDialog() const { return displayDialog; }

    // --- The features' commands: every message the window does not handle
    // itself goes to the first feature whose message map takes it.
    long onFeatureMessage(FX::FXObject*, FX::FXSelector, void*);
    EditingTarget& editing() const { return *editing_; }
    BuilderTarget& builders() const { return *builders_; }
    ResultTarget& results() const { return *results_; }
    SettingsTarget& settings() const { return *settings_; }
    TaskTarget& tasks() const { return *tasks_; }
    void updateLiveGraphs() override;
    int deleteSelectedAtoms() override;
    DocumentWindow* newDocumentWindow() override;

    // --- What the file commands ask of the window
    void showMessage(MessageIcon icon, const std::string& title, const std::string& text) override;
    bool askYesNo(MessageIcon icon, const std::string& title, const std::string& text) override;
    MessageReply::Button askYesNoCancel(MessageIcon icon, const std::string& title, const std::string& text) override;
    FileDialogAnswer askSaveFile(const FileDialogRequest& request) override;
    std::string windowTitle() const override;
    void setWindowTitle(const std::string& title) override;
    void applyView(const DocumentView& view) override;
    void captureView(DocumentData& data, DocumentView& view) override;
    void addRecentFile(const std::string& path) override;
    void removeRecentFile(const std::string& path) override;
    void clearStatusCounts() override;
    void closeWindow() override;
    std::optional<int> askInteger(const std::string& title, const std::string& text, int low, int high,
                                  int initial) override;
    std::optional<int> choosePdbExportKind() override;

    SceneViewer* getViewer() const override { return viewer; }
    FX::FXGLVisual* getVisual() const override { return visual; }

    FX::FXFont* labelFont = nullptr;
    std::array<GLText*, 4> axisLabels{};  // "o", "a", "b", "c"
    FX::FXGLGroup* sceneRoot = nullptr;
    AtomBatch* atomBatch = nullptr;  // the shown atoms
    BondBatch* bondBatch = nullptr;
    FX::FXGLGroup* cellGroup = nullptr;
    FX::FXGLGroup* lineGroup = nullptr;
    FX::FXGLGroup* labelGroup = nullptr;

private:
    void makeViewer();
    void fillRoot();
    void clearGroup(FX::FXGLGroup* group);
    void addLines(FX::FXGLGroup* group, const std::vector<SceneLine>& lines);
    void addLabels(const std::vector<SceneLabel>& labels);
    SceneOptions sceneOptions() const;
    void writeCounters();

    FX::FXGLVisual* visual = nullptr;
    SceneViewer* viewer = nullptr;
    // The document's revisions the view shows, and whether the chore that
    // brings it up to them is waiting.
    uint64_t shownRevision_ = 0;
    uint64_t shownStructureRevision_ = 0;
    uint64_t shownSelectionRevision_ = 0;
    // A change of the selection changes which atoms the scene holds while it
    // shows the selected ones alone.
    bool selectionShownChanged() const;
    // Whether the document changed since the scene was built or recoloured.
    bool viewBehindDocument() const;
    bool showChangesAsked_ = false;
    int sceneBuilds_ = 0;
    DisplayParametersDialog* displayDialog = nullptr;  // the last display settings dialog, until the window goes
    // The features' command targets; they go in the reverse order (the task
    // and settings dialogs first, the editing commands last).
    std::unique_ptr<EditingTarget> editing_;
    std::unique_ptr<ResultTarget> results_;
    std::unique_ptr<BuilderTarget> builders_;
    std::unique_ptr<SettingsTarget> settings_;
    std::unique_ptr<TaskTarget> tasks_;
};
