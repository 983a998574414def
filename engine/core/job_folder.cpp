#include "core/job_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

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
// of the file system each.
void keepRoom(int fd) {
    struct stat st {};
    const off_t block = fstat(fd, &st) == 0 ? std::max<off_t>(st.st_blksize, 4096) : 4096;
    // Without the room a later stop may find no place for its message, but
    // the run itself may still fit: it goes on without.
    if (posix_fallocate(fd, 0, 2 * block) != 0) giveBackRoom(fd);
}

enum class Lock { Taken, Held, Unsupported };

Lock lockExclusively(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    return errno == EWOULDBLOCK ? Lock::Held : Lock::Unsupported;
}

std::string busyMessage() {
    return "Error: another engine is running in the folder " + currentFolder() +
           "; wait until it has ended, or run this job in a folder of its own";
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
    if (folderLock != Lock::Taken && lockExclusively(fd) == Lock::Held) {
        close(fd);
        return {FolderClaim::Busy, busyMessage()};
    }
    lockFd = fd;
    keepRoom(fd);
    // The message of an earlier run would be taken for this one's, and its
    // stop request would stop this run at its first step.
    std::remove("error.txt");
    removeEarlierStopRequest();
    return {};
}

void RELEASE_KEPT_ROOM() {
    if (lockFd >= 0) giveBackRoom(lockFd);
}

}  // namespace zuro
