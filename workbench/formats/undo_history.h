// Undo and redo by whole-document snapshots: before a change the complete
// document is saved as a numbered file in the window's own temporary folder;
// Undo and Redo reload such files into the same window.
//
//   undo snapshot n: tvr_n.tmp     redo snapshot n: redo_n.tmp
//
// The counters live in the document (undoCount, undoMax, redoCount).
#pragma once
#include <string>

#include "formats/document_commands.h"

class UndoHistory {
public:
    explicit UndoHistory(DocumentCommands& commands) : commands_(commands), doc_(commands.document()) {}

    // Called by every command before it changes the document: saves the
    // current state as the next undo snapshot. A change made after Undo
    // discards what could have been redone. False when the snapshot could not
    // be written (already reported).
    bool saveUndoSnapshot();

    // The Undo and Redo commands; a snapshot that cannot be written or read is
    // reported and the document stays as it was.
    void undo();
    void redo();

    // Saves the document as redo snapshot number redoCount.
    bool saveRedoSnapshot();

    bool canUndo() const { return doc_.undoCount != 0 && doc_.dialogActive == 0; }
    bool canRedo() const { return doc_.redoCount != 0 && doc_.dialogActive == 0; }

    std::string undoSnapshotPath(int n) const;
    std::string redoSnapshotPath(int n) const;

private:
    bool writeUndoSnapshot();
    bool reload(const std::string& path);

    DocumentCommands& commands_;
    DocumentData& doc_;
};
