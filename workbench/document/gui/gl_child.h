// The document window: one atomic structure (its DocumentData), its 3-D
// viewer and the scene objects the viewer shows. Every change of the document
// ends with rebuildScene or updateAtomSpheres. The window is the host of the
// document's file commands (open, save, close, import, export, undo): it
// gives them the toolkit's boxes and dialogs, its title, its viewer and the
// main window's recent-file list.
#pragma once
#include <fx.h>
#include <fx3d.h>

#include <array>
#include <memory>
#include <vector>

#include "document/document_commands.h"
#include "document/document_data.h"
#include "document/gui/app_state.h"
#include "document/scene.h"
#include "document/undo_history.h"
#include "editing/measurement.h"
#include "formats/document_host.h"

class SceneViewer;
class GLText;
class AtomBatch;
class BondBatch;
class FXDialogEditAtoms;
class FXDialogCheckLattice;
class FXDialogDisplay;

class GLChild : public FX::FXMDIChild, public DocumentHost {
    FXDECLARE(GLChild)
protected:
    GLChild();

public:
    enum {
        ID_VIEWER = 98,  // messages of the 3-D viewer
        ID_LAST
    };

    GLChild(FX::FXGLVisual* visual, FX::FXMDIClient* client, const FX::FXString& title, FX::FXIcon* icon = nullptr,
            FX::FXPopup* windowMenu = nullptr, FX::FXuint options = 0, FX::FXint x = 0, FX::FXint y = 0,
            FX::FXint width = 0, FX::FXint height = 0);
    virtual ~GLChild() override;

    // Viewer and scene groups of a document with atoms: the whole scene is
    // built, the view reset and zoomed to 0.8.
    void createViewer() override;
    // Viewer and empty scene groups of a new document.
    void createViewerEmpty() override;
    // Throws spheres, bonds and the cell box away and builds them again from
    // the document; writes the atom and selected counts to the main window.
    void rebuildScene() override;
    // Moves and recolours the existing spheres in place.
    void updateAtomSpheres();
    void drawCellBox(int mode);
    void drawLatticePlane(int h, int k, int l);
    void drawSurfaceVectors(const std::array<int, 3>& u, const std::array<int, 3>& v, double offset1, double offset2,
                            FX::FXColor color, FX::FXfloat width);
    void drawVectorBox(const Vec3& u, const Vec3& v, const Vec3& w, FX::FXColor color, FX::FXfloat width);
    // Empties the overlay line group and repaints.
    void refreshView();
    void resetView() override;
    void fitView();
    // A picked bond half: removes the bond and rebuilds when it was there.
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
    // Saves the document as the next undo snapshot before a change.
    bool saveUndoSnapshot();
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

    // --- Selection, editing, clipboard, tags and picks (editing/gui)
    // Removes the selected atoms (all of them through Delete all) and
    // returns the number removed; takes an undo snapshot unless an editing
    // dialog has taken one. Callers rebuild the scene.
    int deleteSelectedAtoms();
    // One pick of the viewer (a ScenePick): a bond half or an atom.
    void pickAtoms(FX::FXGLObject* object);
#define GLCHILD_EDITING_HANDLER(name) long name(FX::FXObject*, FX::FXSelector, void*);
#include "editing/gui/gl_child_editing_handlers.inc"
#undef GLCHILD_EDITING_HANDLER
#include "results/gui/gl_child_results_handlers.inc"
#include "builders/gui/gl_child_builders_handlers.inc"
    FXDialogEditAtoms* editAtomsDialog = nullptr;  // read only while doc.editAtomsMode is set
    MeasureState measure;                          // the measurement dialog's modes and results
    FXDialogCheckLattice* measureDialog = nullptr;  // read only while a measurement mode is on
    // Puts a text on the clipboard as plain text only (never as atoms).
    void servePlainText(const std::string& text);
    bool clipboardServed = false;  // this window holds the clipboard and serves clipboardText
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
    FXDialogDisplay* getDisplayDialog() const { return displayDialog; }
#include "tasks/gui/gl_child_tasks_handlers.inc"
#include "tasks/gui/gl_child_settings_handlers.inc"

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

    SceneViewer* getViewer() const { return viewer; }
    FX::FXGLVisual* getVisual() const { return visual; }

    DocumentData doc{appReferenceData()};
    DocumentCommands commands{doc, *this, appSessionSettings()};
    UndoHistory undoHistory{commands};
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
    FXDialogDisplay* displayDialog = nullptr;  // the last display settings dialog, until the window goes
};
