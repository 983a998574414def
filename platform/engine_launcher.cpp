/*
 * Runs a child process whose standard input is a pipe held by the caller, and reports its end
 * without blocking. A successful start hands out the pid for polling and the write end of the
 * pipe, which the caller must give back through closeInput. The launcher in use is one pointer for
 * the whole process.
 */
#include "platform/engine_launcher.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

class PosixLauncher : public ProcessLauncher {
public:
    bool start(const std::string& program, const std::string& folder, const std::string& consolePath,
               LaunchedProcess& process) override {
        int fds[2];
        // Close-on-exec keeps the write end out of the child. If the child inherited it, its own
        // copy would hold the pipe open and it would never read end of file.
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        // A symbolic link as the last part of the path makes this open fail, and the output then
        // goes to /dev/null.
        int console = open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (console < 0) console = open("/dev/null", O_WRONLY | O_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // dup2 clears close-on-exec on the copy, so only the read end reaches
        // the engine as its standard input, and the console file as its
        // output.
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        if (console >= 0) {
            posix_spawn_file_actions_adddup2(&actions, console, STDOUT_FILENO);
            posix_spawn_file_actions_adddup2(&actions, console, STDERR_FILENO);
        }
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // argv needs writable characters, hence the copy; the program's path serves as argv[0].
        std::string name = program;
        std::vector<char*> argv{name.data(), nullptr};
        pid_t pid = 0;
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[0]);
        if (console >= 0) close(console);
        if (rc != 0) {
            close(fds[1]);
            return false;
        }
        process.pid = pid;
        process.stdinFd = fds[1];
        return true;
    }

    ProcessPoll poll(int pid) override {
        ProcessPoll result;
        int status = 0;
        pid_t rc;
        do {
            // A signal can interrupt the call, which says nothing about the child, so it is
            // repeated.
            rc = waitpid(pid, &status, WNOHANG);
        } while (rc < 0 && errno == EINTR);
        if (rc == 0) {
            result.running = true;
            return result;
        }
        if (rc == pid) {
            if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        }
        // When waitpid fails, the defaults remain: not running, status -1, signal 0. A second poll
        // after the child was reaped ends here too, so the caller must keep the first result.
        return result;
    }

    void closeInput(int& fd) override {
        if (fd >= 0) close(fd);
        // Resetting the descriptor keeps a second call from closing an unrelated file that has
        // since received the same number.
        fd = -1;
    }
};

PosixLauncher posixLauncher;
ProcessLauncher* current = &posixLauncher;

}  // namespace

ProcessLauncher& processLauncher() { return *current; }

void setProcessLauncher(ProcessLauncher* launcher) { current = launcher ? launcher : &posixLauncher; }
