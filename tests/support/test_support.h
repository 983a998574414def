// Small helpers shared by the test programs: temporary folders, files and
// running a program with its standard input at end of file.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A fresh folder under /tmp, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
private:
    std::string path_;
};

// Makes `dir` the working directory for the lifetime of the object.
class ChangeDir {
public:
    explicit ChangeDir(const std::string& dir);
    ~ChangeDir();
private:
    std::string old_;
};

// A disk that fills up: while the object lives, no file of this process
// grows past `bytes`, and a write past it fails (EFBIG) instead of raising
// the signal that would end the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
private:
    unsigned long long before_ = 0;
    void (*handlerBefore_)(int) = nullptr;
};

// The LAMMPS program of Debian as a shell command, for the runs of the peer.
// Its OpenMPI, started without mpirun, would first start a daemon for the
// one process, a third of a second every run; isolated, it starts none.
inline const std::string LAMMPS_COMMAND = "env OMPI_MCA_ess_singleton_isolated=1 /usr/bin/lmp";

void writeFile(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

struct RunResult {
    int status = -1;      // exit status, or -1 when the program did not exit normally
    std::string output;   // standard output and standard error together
};

// Runs `program` with no arguments in `dir`, stdin from /dev/null.
RunResult runIn(const std::string& dir, const std::string& program, int timeoutSeconds = 300);

// How runCommand starts a program: its arguments (the program first), the
// environment variables it gets in addition ("NAME=value"), and limits of
// the system (resource, soft and hard value) it starts with.
struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> environment = {};
    std::vector<std::pair<int, unsigned long long>> limits = {};
};
// Runs `launch` in `dir`, stdin from /dev/null; a program still running
// after `timeoutSeconds` is killed (status -1).
RunResult runCommand(const std::string& dir, const Launch& launch, int timeoutSeconds = 120);

}  // namespace testsupport
