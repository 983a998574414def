// The document window's file operations: open, save, save as, close, import
// and export, with their questions and messages. They work on the document
// and reach the window only through DocumentHost, so the window's command
// handlers just call them.
#pragma once
#include <cstdint>
#include <string>

#include "document/document_data.h"
#include "document/document_host.h"
#include "document/session_settings.h"
#include "document/work_progress.h"

class DocumentCommands {
public:
    // The session's folders, when given, are where the file dialogs start
    // and what they remember.
    DocumentCommands(DocumentData& doc, DocumentHost& host, SessionSettings* session = nullptr)
        : doc_(doc), host_(host), session_(session) {}

    DocumentData& document() { return doc_; }
    DocumentHost& host() { return host_; }

    // Reads a document file into this window. Unless `loading` is set (an
    // undo or redo snapshot or another temporary copy), the path becomes the
    // document's path, title and recent file and the viewer is created. A
    // file that cannot be opened, a foreign or a damaged file is reported and
    // changes nothing; outside `loading` the window then closes.
    bool openDocument(const std::string& path);

    // Reads a template or a structure-database document into this new
    // window as an untitled document named after the file: the file is
    // never written back (Save and Run ask for a file first) and is not a
    // recent file. Failures as for openDocument.
    bool openAsUntitled(const std::string& path);

    // Writes the document to a path; "Can't save file" when that fails.
    bool saveDocument(const std::string& path);
    // The same for a snapshot of the window's own (undo and redo), which
    // goes with the window: not forced onto the disk before it is used, as
    // a person's file is.
    bool saveSnapshot(const std::string& path);

    // The Save As command: true when the document was saved.
    bool saveAs();
    // The Save command: true when the document was saved.
    bool save();
    // The window's close: asks whether to save a modified document (Yes,
    // No or Cancel). True when the window was closed; Cancel, a save that
    // did not happen or an open dialog keep it.
    bool close();
    // Whether the user cancelled the last close.
    bool closeCancelled() const { return closeCancelled_; }

    // Fills this new window from a structure file chosen by its name. With
    // a progress the reading may be stopped: false then, without a message,
    // and the structure half read (the window is to close).
    bool importFile(const std::string& path, WorkProgress* progress = nullptr);
    // Writes the structure as export type 0 to 6, then the ".tag" side file
    // when the atoms carry interface marks. The file is created only when
    // its text is written in full.
    bool exportFile(const std::string& path, int type);
    // The Export command: asks for a file and a type, then exports.
    void exportCommand();

    // Save, Save As and Export are enabled exactly for a document with atoms;
    // Close always.
    bool canSave() const { return doc_.atomCount != 0; }
    bool canExport() const { return doc_.atomCount != 0; }
    bool canClose() const { return true; }

    // The program-wide export type the Export dialog starts with.
    static int lastExportType();
    static void setLastExportType(int type);

private:
    bool open(const std::string& path, bool untitled);
    void rememberDocumentFolder(const std::string& absolutePath);
    bool inTemplateFolder(const std::string& path) const;
    bool confirmTemplateFolder();
    bool writeDocument(const std::string& path, bool durable);
    bool confirmOverwrite();
    // The ".tag" side file beside an export of atoms with interface marks.
    bool writeInterfaceTags(const std::string& chosenPath);

    DocumentData& doc_;
    DocumentHost& host_;
    SessionSettings* session_;
    bool closeCancelled_ = false;
};
