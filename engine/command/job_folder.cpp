#include "command/job_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

// Room for "error.txt" and the temporary end line of "out_xyz.txt": a block
// of the file system each.
void keepRoom(int fd) {
    struct stat st {};
    const off_t block = fstat(fd, &st) == 0 ? std::max<off_t>(st.st_blksize, 4096) : 4096;
    // Without the room a later stop may find no place for its message, but
    // the run itself may still fit: it goes on without.
    if (posix_fallocate(fd, 0, 2 * block) != 0) giveBackRoom(fd);
}

}  // namespace

std::string TAKE_JOB_FOLDER() {
    // Not inherited by the programs the engine starts, which may outlive it.
    const int fd = open(JOB_LOCK_FILE, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return "Error: can't create file " + std::string(JOB_LOCK_FILE) + " in the folder " + currentFolder() +
               ": " + std::strerror(errno);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            close(fd);
            return "Error: another engine is running in the folder " + currentFolder() +
                   "; wait until it has ended, or run this job in a folder of its own";
        }
        // A file system without locks: the engine runs as it always did.
    }
    lockFd = fd;
    keepRoom(fd);
    // The message of an earlier run would be taken for this one's, and its
    // stop request would stop this run at its first step.
    std::remove("error.txt");
    std::remove("abort.txt");
    return std::string();
}

void RELEASE_KEPT_ROOM() {
    if (lockFd >= 0) giveBackRoom(lockFd);
}

}  // namespace zuro
