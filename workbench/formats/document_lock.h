// A document file open in a window of this program is marked so in its
// folder, so that another running copy of the program that opens the same
// file can warn: saves from the two would overwrite each other. The mark is
// a lock the system holds for this process, not the presence of a file: a
// program that crashed, or was killed, holds nothing any more, whatever its
// lock file still says.
#pragma once
#include <string>

// The lock file of a document: beside it, hidden, with a name no job of the
// engine can write ('~' is no character of the engine's file names).
std::string documentLockPath(const std::string& documentPath);

// Another running program that holds the lock of a document.
struct DocumentLockHolder {
    bool held = false;  // false: no other running program has the document open
    long pid = 0;       // as the holder wrote it (0 when unreadable)
    std::string host;
};
// Who else holds the lock of the document; this process's own locks (another
// window of this program with the same file) are not another holder.
DocumentLockHolder otherLockHolder(const std::string& documentPath);

// One window's claim on its document's lock: while the claim lives on a
// path, the lock is held (once per process, however many windows claim it),
// unless another program held it when it was claimed. Where no lock can be
// had (a folder that can't be written) there is no claim and no warning.
class DocumentClaim {
public:
    DocumentClaim() = default;
    ~DocumentClaim() { release(); }
    DocumentClaim(const DocumentClaim&) = delete;
    DocumentClaim& operator=(const DocumentClaim&) = delete;

    // Claims the lock of `documentPath`, giving up the one claimed before
    // (nothing happens when it is the same document).
    void claim(const std::string& documentPath);
    // Gives the claim up: the lock and its file go with the last claim of
    // this process.
    void release();
    bool holds() const { return !lockPath_.empty(); }

private:
    std::string lockPath_;  // empty: no lock held for this claim
};
