// The common ground of a feature's command target: the object that holds one
// feature's message map and handlers for one document window. The window
// owns it and hands it the messages the window does not handle itself; the
// handlers reach the window and its document only through DocumentWindow.
#pragma once
#include <fx.h>

#include "document/gui/document_window.h"

class FeatureTarget : public FX::FXObject {
public:
    DocumentWindow& window;
    DocumentData& doc;

    // The rules several features enable their commands by.
    long onUpdAtomsPresent(FX::FXObject*, FX::FXSelector, void*);

    // An update handler's answer: enables or disables, checks or unchecks
    // the widget that asked.
    static long enableSender(FX::FXObject* sender, bool enabled);
    static long checkSender(FX::FXObject* sender, bool checked);

    // What the handlers (and the feature's dialogs) ask of the window most.
    FX::FXApp* getApp() const { return window.getApp(); }
    void updateAtomSpheres() { window.updateAtomSpheres(); }
    bool saveUndoSnapshot() { return window.saveUndoSnapshot(); }
    void resetView() { window.resetView(); }
    SceneViewer* getViewer() const { return window.getViewer(); }
    void showMessage(MessageIcon icon, const std::string& title, const std::string& text) {
        window.showMessage(icon, title, text);
    }

protected:
    explicit FeatureTarget(DocumentWindow& owner) : window(owner), doc(owner.doc) {}
};
