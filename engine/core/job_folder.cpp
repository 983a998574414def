#include "core/job_folder.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zuro {

namespace {

int lockFd = -1;

std::string currentFolder() {
    char path[4096];
    return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string(".");
}

bool giveBackRoom(int fd) { return ftruncate(fd, 0) == 0; }

double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec); }

// When the system started this process (when it was spawned, before the
// program was loaded), on the clock of file times; false when unknown. The
// system gives the start in ticks since boot.
bool processStart(double& start) {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (f == nullptr) return false;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* fields = read ? std::strrchr(line, ')') : nullptr;  // after the program's name
    unsigned long long ticks = 0;
    // Field 22 of the line is the start; the third is the first after the name.
    if (fields == nullptr ||
        std::sscanf(fields + 1, "%*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                    &ticks) != 1)
        return false;
    timespec boot{}, now{};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) != 0 || clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
    start = seconds(now) - (seconds(boot) - static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)));
    return true;
}

// Removes the stop request of an earlier run. One made after this engine was
// started (the workbench's stop, at once after its start) is kept. The start
// is known to a tick and file times lag by one; a leftover is far older.
void removeEarlierStopRequest() {
    struct stat st {};
    if (stat("abort.txt", &st) != 0) return;
    double start = 0.0;
    if (processStart(start) && seconds(st.st_mtim) > start - 0.05) return;
    std::remove("abort.txt");
}

// Room for "error.txt" and the temporary end line of "out_xyz.txt": a block
// of the file system each. The room stays in the file when the engine ends,
// so a later run on a disk that has filled up meanwhile still finds it.
void keepRoom(int fd) {
    struct stat st {};
    const off_t block = fstat(fd, &st) == 0 ? std::max<off_t>(st.st_blksize, 4096) : 4096;
    // Without the room a later stop may find no place for its message, but
    // the run itself may still fit: it goes on without, keeping whatever
    // room the file has (one block still takes the message).
    if (posix_fallocate(fd, 0, 2 * block) != 0) posix_fallocate(fd, 0, block);
}

enum class Lock { Taken, Held, HeldShared, Unsupported };

// How long a shared lock may keep the folder from the engine. A look whether
// an engine works in the folder (the workbench's, before it starts one)
// takes a shared lock and gives it back at once; an engine that found it
// taken waits for it, so a check never turns an engine away.
constexpr auto SHARED_LOCK_PATIENCE = std::chrono::seconds(2);
constexpr auto SHARED_LOCK_RETRY = std::chrono::milliseconds(1);

// Held means another engine's exclusive lock: a shared one alone is waited
// for (and told apart by taking it too for a moment).
Lock lockExclusively(int fd) {
    const auto giveUp = std::chrono::steady_clock::now() + SHARED_LOCK_PATIENCE;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return Lock::Unsupported;
        if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
            if (errno == EINTR) continue;
            return errno == EWOULDBLOCK ? Lock::Held : Lock::Unsupported;
        }
        flock(fd, LOCK_UN);
        if (std::chrono::steady_clock::now() >= giveUp) return Lock::HeldShared;
        std::this_thread::sleep_for(SHARED_LOCK_RETRY);
    }
}

std::string busyMessage() {
    return "Error: another engine is running in the folder " + currentFolder() +
           "; wait until it has ended, or run this job in a folder of its own";
}

// No engine runs in the folder, but another program keeps a shared lock on it
// (or on JOB_LOCK_FILE) that would let a second engine in beside this one.
std::string sharedLockMessage(const std::string& what) {
    return "Error: another program holds a lock on " + what + " " + currentFolder() +
           " and keeps the engine out; end that program, or run this job in a folder of its own";
}

// JOB_LOCK_FILE, created when missing; -1 with the reason when it is no file
// the engine may cut: a link (followed, it would empty a file elsewhere or
// create one outside the folder), a folder, a pipe or device (opening them
// may block), a file with other names, or another user's file.
int openLockFile(std::string& problem) {
    // Not inherited by the programs the engine starts, which may outlive it.
    const int fd = open(JOB_LOCK_FILE, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) problem = "is a symbolic link";
        else if (error == EISDIR) problem = "is a folder";
        else problem = std::string("can't be opened: ") + std::strerror(error);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) problem = std::string("can't be examined: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) problem = "is not a regular file";
    else if (st.st_nlink != 1) problem = "has other names (hard links)";
    else if (st.st_uid != geteuid()) problem = "belongs to another user";
    if (problem.empty()) return fd;
    close(fd);
    return -1;
}

}  // namespace

FolderClaim TAKE_JOB_FOLDER() {
    // The folder itself carries the lock: it stays while the run lasts,
    // whatever a clean-up does to the files in it. (Its descriptor stays
    // open until the process ends.)
    int folderFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const Lock folderLock = folderFd >= 0 ? lockExclusively(folderFd) : Lock::Unsupported;
    if (folderLock == Lock::Held) {
        close(folderFd);
        return {FolderClaim::Busy, busyMessage()};
    }
    if (folderLock == Lock::HeldShared) {
        close(folderFd);
        return {FolderClaim::Unusable, sharedLockMessage("the folder")};
    }
    if (folderLock == Lock::Unsupported && folderFd >= 0) {
        close(folderFd);
        folderFd = -1;
    }
    std::string problem;
    const int fd = openLockFile(problem);
    if (fd < 0) {
        return {FolderClaim::Unusable, "Error: the file " + std::string(JOB_LOCK_FILE) + " in the folder " +
                                           currentFolder() + " " + problem +
                                           "; the engine uses only a regular file of its own there: remove it"};
    }
    // A file system that locks no folders: the file carries the lock, and
    // without any locks the engine runs as it always did.
    if (folderLock != Lock::Taken) {
        const Lock fileLock = lockExclusively(fd);
        if (fileLock == Lock::Held || fileLock == Lock::HeldShared) {
            close(fd);
            if (fileLock == Lock::Held) return {FolderClaim::Busy, busyMessage()};
            return {FolderClaim::Unusable, sharedLockMessage("the file " + std::string(JOB_LOCK_FILE) + " in the folder")};
        }
    }
    lockFd = fd;
    // The message of an earlier run would be taken for this one's, and its
    // stop request would stop this run at its first step. The message goes
    // first: on a full disk its room becomes part of the room kept.
    std::remove("error.txt");
    keepRoom(fd);
    removeEarlierStopRequest();
    return {};
}

void RELEASE_KEPT_ROOM() {
    if (lockFd >= 0) giveBackRoom(lockFd);
}

}  // namespace zuro
