#include "formats/document_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

// The locks this process holds: the file's descriptor (the lock lives with
// it) and how many windows claim it. The system ties the lock to the open
// file, so a second window must share it, not lock the file again.
struct HeldLock {
    int fd = -1;
    int claims = 0;
};
std::map<std::string, HeldLock>& heldLocks() {
    static std::map<std::string, HeldLock> locks;
    return locks;
}

// The same file reached by another path (a link to its folder) has the same
// lock.
std::string canonicalPath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

std::string holderText() {
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    return std::to_string(long(getpid())) + " " + host + "\n";
}

DocumentLockHolder readHolder(int fd) {
    DocumentLockHolder holder;
    holder.held = true;
    char text[512] = "";
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return holder;
    text[n] = '\0';
    char host[256] = "";
    if (std::sscanf(text, "%ld %255s", &holder.pid, host) >= 1) holder.host = host;
    return holder;
}

// A regular file of one name, not followed through a link: anything else
// is no lock file of ours, and is left alone.
int openLockFile(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether `fd` is still the file at `path`: a holder that let its lock go
// removes the file first, and a lock taken on the removed file holds
// nothing.
bool stillThere(int fd, const std::string& path) {
    struct stat open {}, named {};
    return fstat(fd, &open) == 0 && lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

bool lockFile(int fd, int operation) {
    for (;;) {
        if (flock(fd, operation | LOCK_NB) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace

std::string documentLockPath(const std::string& documentPath) {
    const std::filesystem::path path(canonicalPath(documentPath));
    return (path.parent_path() / (".~" + path.filename().string() + ".lock")).string();
}

DocumentLockHolder otherLockHolder(const std::string& documentPath) {
    const std::string lockPath = documentLockPath(documentPath);
    if (heldLocks().count(lockPath) != 0) return {};
    const int fd = openLockFile(lockPath, O_RDONLY);
    if (fd < 0) return {};
    DocumentLockHolder holder;
    // A shared lock is refused only while another program holds the lock.
    if (lockFile(fd, LOCK_SH)) flock(fd, LOCK_UN);
    else if (errno == EWOULDBLOCK) holder = readHolder(fd);
    close(fd);
    return holder;
}

void DocumentClaim::claim(const std::string& documentPath) {
    const std::string lockPath = documentLockPath(documentPath);
    if (!lockPath_.empty() && lockPath == lockPath_) return;
    release();
    auto known = heldLocks().find(lockPath);
    if (known != heldLocks().end()) {
        ++known->second.claims;
        lockPath_ = lockPath;
        return;
    }
    // A few tries: a holder may be letting the lock go meanwhile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool created = true;
        int fd = openLockFile(lockPath, O_RDWR | O_CREAT | O_EXCL);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = openLockFile(lockPath, O_RDWR);
        }
        if (fd < 0) return;
        if (!lockFile(fd, LOCK_EX)) {
            // Another program's; or a file system without locks, where the
            // file would say nothing and is not left behind.
            if (errno != EWOULDBLOCK && created) unlink(lockPath.c_str());
            close(fd);
            return;
        }
        if (!stillThere(fd, lockPath)) {
            close(fd);
            continue;
        }
        const std::string text = holderText();
        if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size())) {
            // The lock holds even without its note of who holds it.
        }
        heldLocks()[lockPath] = {fd, 1};
        lockPath_ = lockPath;
        return;
    }
}

void DocumentClaim::release() {
    if (lockPath_.empty()) return;
    auto known = heldLocks().find(lockPath_);
    if (known != heldLocks().end() && --known->second.claims <= 0) {
        // Removed while still held, so that nobody takes a lock on a file
        // that is going (and only when it is still ours).
        if (stillThere(known->second.fd, lockPath_)) unlink(lockPath_.c_str());
        close(known->second.fd);
        heldLocks().erase(known);
    }
    lockPath_.clear();
}
