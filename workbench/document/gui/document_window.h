// What the features' commands and dialogs see of a document window: the
// document with its file commands and undo history, the picks it hands on,
// the clipboard it serves, the 3-D view they redraw, and what the program
// remembers for the session, which the shell hands to each window it makes.
// The window itself (its menus' own commands, the viewer, the scene) is made
// by the shell; a feature reaches it only through this face, so a feature's
// folder depends on no other feature and on no window of the shell.
#pragma once
#include <fx.h>
#include <fx3d.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document_commands.h"
#include "document/document_data.h"
#include "document/document_host.h"
#include "document/session_settings.h"
#include "document/undo_history.h"

class SceneViewer;

// Makes the file commands of a window's document. The formats carry them
// out; the shell, which makes the windows, hands them in, so the document
// depends on no format.
using MakeDocumentCommands = std::unique_ptr<DocumentCommands> (*)(DocumentData& doc, DocumentHost& host,
                                                                   SessionSettings* session);

// What the program hands each document window: the reference data its
// document is made with and the settings of the session; either may be
// null (a window then works without them).
struct WindowContext {
    const ReferenceData* reference = nullptr;
    SessionSettings* session = nullptr;
};

class DocumentWindow : public FX::FXMDIChild, public DocumentHost {
protected:
    explicit DocumentWindow(MakeDocumentCommands makeCommands);
    DocumentWindow(MakeDocumentCommands makeCommands, const WindowContext& context, FX::FXMDIClient* client,
                   const FX::FXString& title, FX::FXIcon* icon, FX::FXPopup* windowMenu, FX::FXuint options,
                   FX::FXint x, FX::FXint y, FX::FXint width, FX::FXint height);

private:
    SessionSettings* session_ = nullptr;

public:
    DocumentData doc;

private:
    std::unique_ptr<DocumentCommands> ownCommands_;

public:
    DocumentCommands& commands;
    UndoHistory undoHistory{commands};

    // Saves the document as the next undo snapshot before a change.
    bool saveUndoSnapshot() { return undoHistory.saveUndoSnapshot(); }

    // What the program remembers for the session (the dialogs' folders and
    // choices, the program folder); null when the window was given none.
    SessionSettings* session() const { return session_; }
    // The program folder the session names (ends with "/"); empty without a
    // session.
    std::string programFolder() const;
    // Opens a page of the folder "help" of the program folder.
    void openHelpPage(const std::string& page) const;

    // --- The 3-D view
    // The view follows the document by itself: a change marked on the
    // document (DocumentData::markChanged) is drawn once, when the event
    // loop has handled what is waiting. The calls here are for frames that
    // must show now and for what is drawn over the picture (a lattice plane,
    // the surface vectors, a box of vectors), which first brings the view up
    // to the document and goes with its next change. showChanges does that
    // at once:
    virtual void showChanges() = 0;
    // Throws the scene away and builds it from the document now: the frames
    // of an animation or of a running job, which are shown as they come.
    virtual void rebuildScene() = 0;
    // Moves and recolours the existing spheres in place.
    virtual void updateAtomSpheres() = 0;
    // Draws a frame of an animation now: its atoms moved in place when
    // `spheresOnly` (the frame moved the atoms and nothing else), else the
    // scene built again. The frame's changes count as shown.
    virtual void showFrame(bool spheresOnly) = 0;
    virtual void drawCellBox(CellBoxMode mode) = 0;
    virtual void drawLatticePlane(int h, int k, int l) = 0;
    virtual void drawSurfaceVectors(const std::array<int, 3>& u, const std::array<int, 3>& v, double offset1,
                                    double offset2, FX::FXColor color, FX::FXfloat width) = 0;
    virtual void drawVectorBox(const Vec3& u, const Vec3& v, const Vec3& w, FX::FXColor color, FX::FXfloat width) = 0;
    // Empties the overlay line group (the surface box, the vector box and
    // their labels, which the next rebuild takes away as well), repaints.
    virtual void refreshView() = 0;
    virtual void fitView() = 0;
    virtual SceneViewer* getViewer() const = 0;
    virtual FX::FXGLVisual* getVisual() const = 0;

    // --- The clipboard, which the window holds
    // Puts a text on the clipboard as plain text only (never as atoms).
    void servePlainText(const std::string& text);
    bool clipboardServed = false;  // this window holds the clipboard and serves clipboardText

    // --- What one feature's commands ask of another's, through the window
    // The open dialogs that take their input from picks offer themselves in
    // the order the takers were added. A taker answers true when it took the
    // pick; one that only looks at it (the measured surface distance)
    // answers false and the pick goes on.
    void addPickTaker(std::function<bool(int)> taker);
    // True when a taker took the pick of this atom.
    bool pickTaken(int atom) const;
    // A feature whose dialog forbids the lasso while it runs (the distance
    // measurement) adds the question here.
    void addLassoGuard(std::function<bool()> forbids);
    // True while a guard forbids the lasso.
    bool lassoForbidden() const;
    // Extends the live graphs after the job monitor took a new progress record.
    virtual void updateLiveGraphs() = 0;
    // A new empty document window beside this one, made as the New command
    // makes one and made active; null when none could be made.
    virtual DocumentWindow* newDocumentWindow() = 0;
    // Removes the selected atoms (all of them through Delete all) and
    // returns the number removed; takes an undo snapshot unless an editing
    // dialog has taken one.
    virtual int deleteSelectedAtoms() = 0;

private:
    std::vector<std::function<bool(int)>> pickTakers_;
    std::vector<std::function<bool()>> lassoGuards_;
};

// Opens a page of the folder "help" of the program folder the session names;
// nothing without a session.
void openHelpPage(const SessionSettings* session, const std::string& page);
// The same through a window, which may be gone (null).
void openHelpPage(const DocumentWindow* window, const std::string& page);

// The document window a dialog belongs to: the first of its owners (itself
// included) that is one; null when none is.
const DocumentWindow* documentWindowOf(const FX::FXWindow* window);

// The private clipboard format ("Tavrel2") of the application's display.
FX::FXDragType privateClipboardFormat(FX::FXApp* app);
