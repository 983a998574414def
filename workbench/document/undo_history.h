// Undo and redo by whole-document snapshots: before a change the complete
// document is saved as a numbered file in the window's own temporary folder;
// Undo and Redo reload such files into the same window.
//
//   undo snapshot n: tvr_n.tmp     redo snapshot n: redo_n.tmp
//
// The counters live in the document (undoCount, undoMax, redoCount). The
// snapshots of one document are kept within a bound (500 MB unless set
// otherwise): when they grow past it the oldest undo steps are dropped, but
// the last change can always be undone.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "document/document_commands.h"

// What a document is called: its window title and its file ("" when it has
// none).
struct DocumentName {
    std::string title;
    std::string path;
};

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

    // The change since the last undo snapshot renamed the document as well
    // (a snapshot holds no name): Undo gives it the name from before, and
    // Redo the one it had when it was undone.
    void noteRename(const DocumentName& before, const DocumentName& after);

    bool canUndo() const { return doc_.undoCount != 0 && doc_.undoCount >= oldest_ && doc_.dialogActive == 0; }
    bool canRedo() const { return doc_.redoCount != 0 && doc_.dialogActive == 0; }

    std::string undoSnapshotPath(int n) const;
    std::string redoSnapshotPath(int n) const;

    static constexpr uint64_t DEFAULT_SNAPSHOT_LIMIT = uint64_t(500) << 20;
    void setSnapshotLimit(uint64_t bytes) { limit_ = bytes; }
    uint64_t snapshotLimit() const { return limit_; }
    // The bytes the document's snapshot files take now.
    uint64_t snapshotBytes() const;
    // The number of the oldest undo snapshot still kept.
    int oldestUndoSnapshot() const { return oldest_; }

private:
    bool writeUndoSnapshot();
    // Drops the oldest undo snapshots while the files take more than the
    // bound, never the one the next Undo loads.
    void keepWithinLimit();

    void applyName(const DocumentName& name);

    DocumentCommands& commands_;
    DocumentData& doc_;
    // Names before and after the change that undo snapshot n was taken for.
    std::map<int, std::pair<DocumentName, DocumentName>> renames_;
    // The edit state (DocumentData::editState) each snapshot holds: the
    // document read back from it is as modified as it was then.
    std::map<int, uint64_t> undoStates_, redoStates_;
    // Reads snapshot n back, with the edit state it was taken in.
    bool reload(const std::string& path, const std::map<int, uint64_t>& states, int n);
    uint64_t limit_ = DEFAULT_SNAPSHOT_LIMIT;
    int oldest_ = 1;
};
