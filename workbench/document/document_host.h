// What the document commands need of the window around a document: message
// boxes, the save file dialog, the window title, the viewer and the main
// window's recent-file list. The document window implements it with the
// toolkit; tests answer the questions and record what was shown.
#pragma once
#include <optional>
#include <string>

#include "document/document_data.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"

class DocumentHost {
public:
    virtual ~DocumentHost() = default;

    // Modal message boxes. askYesNo is true only for Yes.
    virtual void showMessage(MessageIcon icon, const std::string& title, const std::string& text) = 0;
    virtual bool askYesNo(MessageIcon icon, const std::string& title, const std::string& text) = 0;
    // Yes, No or Cancel; a host without a Cancel button answers Yes or No.
    virtual MessageReply::Button askYesNoCancel(MessageIcon icon, const std::string& title, const std::string& text) {
        return askYesNo(icon, title, text) ? MessageReply::Yes : MessageReply::No;
    }
    virtual FileDialogAnswer askSaveFile(const FileDialogRequest& request) = 0;

    // The toolkit's integer input dialog (the PDB import's question) and the
    // PDB export options dialog (the kind 0..3); nullopt when cancelled.
    virtual std::optional<int> askInteger(const std::string& /*title*/, const std::string& /*text*/, int /*low*/,
                                          int /*high*/, int /*initial*/) {
        return std::nullopt;
    }
    virtual std::optional<int> choosePdbExportKind() { return std::nullopt; }

    virtual std::string windowTitle() const = 0;
    virtual void setWindowTitle(const std::string& title) = 0;

    // The viewer: none until it is created for the document's contents once
    // they are known, or empty; `applyView` gives it the document's background colours and the
    // zoom and rotation read with it; `captureView` takes the viewer's
    // background colours into the document and its zoom and rotation into
    // `view` before a save.
    virtual bool hasViewer() const { return false; }
    virtual void createViewer() {}
    virtual void createViewerEmpty() {}
    virtual void applyView(const DocumentView&) {}
    virtual void captureView(DocumentData&, DocumentView&) {}
    virtual void resetView() {}

    // The main window: recent files and the atom-count and selected-count
    // status fields; closing the window through the toolkit (which frees the
    // document).
    virtual void addRecentFile(const std::string&) {}
    virtual void removeRecentFile(const std::string&) {}
    virtual void clearStatusCounts() {}
    virtual void closeWindow() {}
};
