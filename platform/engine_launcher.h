// Starting the engine as a child process and watching it without blocking.
// The engine runs in its job folder with its standard input on a pipe that we
// close when its job ends or is reset, so an engine waiting for Enter after a
// fatal error can finish, and its console (standard output and error) in a
// file, never on the workbench's own. Tests replace the launcher.
#pragma once
#include <string>

struct LaunchedProcess {
    int pid = 0;       // 0: none
    int stdinFd = -1;  // our end of the engine's standard input
};

struct ProcessPoll {
    bool running = false;
    int exitStatus = -1;  // exit status when it ended normally, else -1
    int signal = 0;       // the signal that ended it, 0 when none
};

class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // Starts `program` with no arguments in `folder`, its console written to
    // the file `consolePath` (replaced; nowhere when it cannot be written);
    // false when it could not be started (nothing is left running then).
    virtual bool start(const std::string& program, const std::string& folder, const std::string& consolePath,
                       LaunchedProcess& process) = 0;
    // Asks, without waiting, whether the process still runs; reaps it when it
    // has ended. A process that is unknown to us counts as ended.
    virtual ProcessPoll poll(int pid) = 0;
    // Closes our end of the process's standard input (once; -1 is ignored).
    virtual void closeInput(int& fd) = 0;
};

// The launcher in use: the POSIX one unless a test installed another.
ProcessLauncher& processLauncher();
// Installs a launcher; nullptr restores the POSIX one. The caller keeps
// ownership.
void setProcessLauncher(ProcessLauncher* launcher);
