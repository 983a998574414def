/*
 * Gives tests scratch folders, file access, child processes and a file size cap. The folder,
 * working directory and size limit guards undo their change in their destructors, so a test that
 * leaves early still restores the process. Programs run either through a shell line or by a direct
 * fork and exec; both gather standard output and errors into one string and set the status only
 * after a normal exit.
 */
#include "support/test_support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace testsupport {

// Under TMPDIR when it is set (tests/CMakeLists.txt points it to a memory
// file system where there is one), else under /tmp.
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tavrel-test-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer.
    const char* made = mkdtemp(templ.data());
    if (!made) throw std::runtime_error("mkdtemp failed in " + templ);
    path_ = made;
}

TempDir::~TempDir() {
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ChangeDir::ChangeDir(const std::string& dir) : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(dir);
}

ChangeDir::~ChangeDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads the same as an empty one.
    if (!in) return std::string();
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool fileExists(const std::string& path) { return std::filesystem::exists(path); }

RunResult runIn(const std::string& dir, const std::string& program, int timeoutSeconds) {
    RunResult r;
    // When time runs out, timeout itself exits with 124, and that becomes the status.
    const std::string cmd = "cd '" + dir + "' && timeout " + std::to_string(timeoutSeconds) + " '" +
                            program + "' </dev/null 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int st = pclose(p);
    if (st != -1 && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}

RunResult runCommand(const std::string& dir, const Launch& launch, int timeoutSeconds) {
    RunResult r;
    int out[2];
    // Close-on-exec: a program started meanwhile from another thread must not
    // hold this pipe open, or its reader here waits for that one to end.
    if (launch.argv.empty() || pipe2(out, O_CLOEXEC) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        // dup2 copies lack the close-on-exec flag, so descriptors 0 to 2 survive execv while the
        // pipe's originals close.
        if (null < 0 || dup2(null, 0) < 0 || dup2(out[1], 1) < 0 || dup2(out[1], 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        close(out[0]);
        for (const auto& [resource, value] : launch.limits) {
            // Soft and hard limit are both set, in the child only, so the tests keep their own
            // limits.
            const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
            if (setrlimit(resource, &limit) != 0) _exit(127);
        }
        for (const std::string& setting : launch.environment) putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : launch.argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // execv does not search PATH, and it returns only on failure, which ends as status 127.
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held this write end, read would never see the end of the output.
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return r;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool killed = false;
    for (;;) {
        // The deadline is fixed, so output does not extend it: with 10 seconds allowed and 4 gone,
        // poll waits at most about 6000 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) == 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        char buf[4096];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        r.output.append(buf, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && !killed && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    before_ = limit.rlim_cur;
    // With the signal ignored, a write past the limit fails with an error where it would otherwise
    // kill the process.
    handlerBefore_ = signal(SIGXFSZ, SIG_IGN);
    // The hard limit stays as it was, which lets the destructor raise the soft one again.
    limit.rlim_cur = rlim_t(bytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("cannot limit the file size");
}

FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(before_);
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, handlerBefore_);
}

}  // namespace testsupport
