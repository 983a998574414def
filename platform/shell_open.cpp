#include "platform/shell_open.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern char** environ;

namespace {

ShellOpenHandler& handler() {
    static ShellOpenHandler h;
    return h;
}

std::string& openerProgram() {
    static std::string program = "xdg-open";
    return program;
}

bool spawnOpener(const std::string& path, std::string& problem) {
    // The opener says nothing when the file is missing; an address is
    // passed on as it is.
    struct stat info;
    if (path.find("://") == std::string::npos && stat(path.c_str(), &info) != 0) {
        problem = "the file does not exist.";
        return false;
    }
    // A path that starts with "-" would read as an option of the opener.
    std::string argument = (!path.empty() && path[0] == '-') ? "./" + path : path;
    std::string program = openerProgram();
    std::vector<char*> argv{program.data(), argument.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        problem = "the program \"" + program +
                  "\" that opens files on this desktop could not be started (on Debian it comes with the package "
                  "xdg-utils).";
        return false;
    }
    // Reap the opener whenever it ends, without holding up the caller.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

bool platformShellOpen(const std::string& path, std::string* problem) {
    std::string why;
    const bool started = handler() ? handler()(path) : spawnOpener(path, why);
    if (!started && why.empty()) why = "the opener failed.";
    if (problem != nullptr) *problem = started ? std::string() : why;
    return started;
}

void setShellOpenHandler(ShellOpenHandler h) { handler() = std::move(h); }

void setShellOpenProgram(const std::string& program) { openerProgram() = program; }
