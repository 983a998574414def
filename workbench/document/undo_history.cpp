#include "document/undo_history.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

uint64_t fileBytes(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : uint64_t(size);
}

// Gives the file at `path` a second name (a hard link); false where the
// folder's file system cannot, the caller then writes the file.
bool sameFileUnderName(const std::string& path, const std::string& name) {
    std::error_code ec;
    std::filesystem::remove(name, ec);
    std::filesystem::create_hard_link(path, name, ec);
    return !ec;
}

}  // namespace

std::string UndoHistory::undoSnapshotPath(int n) const {
    return doc_.tempFolder.path() + "/tvr_" + std::to_string(n) + ".tmp";
}

std::string UndoHistory::redoSnapshotPath(int n) const {
    return doc_.tempFolder.path() + "/redo_" + std::to_string(n) + ".tmp";
}

bool UndoHistory::writeUndoSnapshot() {
    ++doc_.undoCount;
    if (doc_.undoMax < doc_.undoCount) ++doc_.undoMax;
    undoStates_[doc_.undoCount] = doc_.editState();
    return commands_.saveSnapshot(undoSnapshotPath(doc_.undoCount));
}

uint64_t UndoHistory::snapshotBytes() const {
    uint64_t total = 0;
    for (int n = 1; n <= doc_.undoMax + 1; ++n) {
        if (n >= oldest_) total += fileBytes(undoSnapshotPath(n));
        total += fileBytes(redoSnapshotPath(n));
    }
    return total;
}

void UndoHistory::keepWithinLimit() {
    uint64_t total = snapshotBytes();
    while (total > limit_ && oldest_ < doc_.undoCount) {
        const std::string oldest = undoSnapshotPath(oldest_);
        total -= std::min(total, fileBytes(oldest));
        std::remove(oldest.c_str());
        ++oldest_;
    }
}

bool UndoHistory::saveUndoSnapshot() {
    const int oldMax = doc_.undoMax;
    bool ok = writeUndoSnapshot();
    // A rename of the undone branch went with it.
    renames_.erase(renames_.lower_bound(doc_.undoCount), renames_.end());
    // The states beyond this one belong to the undone branch: they can no
    // longer be reached, nor their redo snapshots.
    doc_.undoMax = doc_.undoCount;
    for (int n = doc_.undoCount + 1; n <= oldMax + 1; ++n) std::remove(undoSnapshotPath(n).c_str());
    if (doc_.redoCount != 0) {
        for (int n = 1; n <= oldMax + 1; ++n) std::remove(redoSnapshotPath(n).c_str());
        doc_.redoCount = 0;
    }
    keepWithinLimit();
    return ok;
}

bool UndoHistory::saveRedoSnapshot() {
    redoStates_[doc_.redoCount] = doc_.editState();
    return commands_.saveSnapshot(redoSnapshotPath(doc_.redoCount));
}

void UndoHistory::noteRename(const DocumentName& before, const DocumentName& after) {
    if (doc_.undoCount > 0) renames_[doc_.undoCount] = {before, after};
}

void UndoHistory::applyName(const DocumentName& name) {
    doc_.documentPath = name.path;
    commands_.host().setWindowTitle(name.title);
}

bool UndoHistory::reload(const std::string& path, const std::map<int, uint64_t>& states, int n) {
    doc_.loading = 1;
    const bool ok = commands_.openDocument(path);
    doc_.loading = 0;
    if (!ok) return false;
    if (auto state = states.find(n); state != states.end())
        doc_.restoreEditState(state->second);
    else
        doc_.markModified();  // a state of unknown origin is not the file's
    return true;
}

void UndoHistory::undo() {
    const int c = doc_.undoCount;
    if (c == 0 || c < oldest_) return;  // nothing (kept) to go back to
    const int oldRedo = doc_.redoCount;
    doc_.redoCount = c;
    bool redoSaved = false;
    if (c == doc_.undoMax) {
        // Undo from the newest state: keep that state as the next snapshot.
        bool ok = writeUndoSnapshot();
        --doc_.undoCount;
        --doc_.undoMax;
        if (!ok) {
            doc_.redoCount = oldRedo;
            return;
        }
        // The redo snapshot holds the same state: the file gets a second
        // name instead of being written again (a large structure's file
        // takes a while). A later snapshot of either name is a new file.
        redoSaved = sameFileUnderName(undoSnapshotPath(c + 1), redoSnapshotPath(c));
        if (redoSaved) redoStates_[c] = doc_.editState();
    }
    // Without a redo snapshot of the current state Undo would lose it.
    if (!(redoSaved || saveRedoSnapshot()) || !reload(undoSnapshotPath(c), undoStates_, c)) {
        doc_.redoCount = oldRedo;
        return;
    }
    if (auto rename = renames_.find(c); rename != renames_.end()) {
        // Redo brings back the name the document has now (a Save As since
        // the change included).
        rename->second.second = {commands_.host().windowTitle(), doc_.documentPath};
        applyName(rename->second.first);
    }
    --doc_.undoCount;
    keepWithinLimit();
}

void UndoHistory::redo() {
    const int r = doc_.redoCount;
    if (r == 0) return;
    if (!reload(redoSnapshotPath(r), redoStates_, r)) return;
    if (auto rename = renames_.find(r); rename != renames_.end()) applyName(rename->second.second);
    ++doc_.undoCount;
    doc_.redoCount = r + 1 > doc_.undoMax ? 0 : r + 1;
}
