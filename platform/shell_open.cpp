#include "platform/shell_open.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/message_box.h"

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

// Kept to the very end of the process: a waiting thread may still look
// at them while the program exits.
std::mutex& failureMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}
OpenerFailureHandler& failureHandler() {
    static OpenerFailureHandler* h = new OpenerFailureHandler;
    return *h;
}

// Why an opener that ended with `status` failed; "" when it did not.
std::string openerFailure(const std::string& program, int status) {
    const std::string opener = "the program \"" + program + "\" that opens files on this desktop";
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        return opener + " failed (exit status " + std::to_string(WEXITSTATUS(status)) +
               "): is a web browser installed?";
    if (WIFSIGNALED(status)) return opener + " was stopped by signal " + std::to_string(WTERMSIG(status)) + ".";
    return "";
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
    // Reap the opener whenever it ends, without holding up the caller, and
    // tell of a failure.
    std::thread([pid, path, program] {
        int status = 0;
        int reaped = 0;
        while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        const std::string problem = reaped == pid ? openerFailure(program, status) : std::string();
        if (problem.empty()) return;
        const std::lock_guard<std::mutex> lock(failureMutex());
        if (failureHandler()) failureHandler()(path, problem);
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

std::string cannotOpenText(const std::string& path, const std::string& problem) {
    return "Can't open " + path + ": " + problem;
}

int shellOpenOrReport(const std::string& path) {
    std::string problem;
    if (platformShellOpen(path, &problem)) return 1;
    showMessage(MessageIcon::Error, "Error", cannotOpenText(path, problem));
    return 0;
}

void setOpenerFailureHandler(OpenerFailureHandler h) {
    const std::lock_guard<std::mutex> lock(failureMutex());
    failureHandler() = std::move(h);
}

void setShellOpenHandler(ShellOpenHandler h) { handler() = std::move(h); }

void setShellOpenProgram(const std::string& program) { openerProgram() = program; }
