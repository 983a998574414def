#include "tasks/job_control.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/number_text.h"
#include "platform/engine_launcher.h"
#include "tasks/job_text.h"
#include "tasks/task_settings.h"

namespace fs = std::filesystem;

namespace {

// The step of the last progress record taken; a new job starts afresh so
// that its first record is never mistaken for an old one.
int32_t lastPolledStep = -1;

bool copyProgramFile(const std::string& programFolder, const std::string& folder, const std::string& name,
                     std::string& error) {
    const std::string source = programFolder + name;
    const std::string destination = joinPath(folder, name);
    std::error_code ec;
    // Refuses a missing source and a destination that is the source itself.
    bool copied = fs::is_regular_file(source, ec) &&
                  fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec) && !ec;
    if (!copied) error = "CopyFile from " + source + " to " + destination + " failed!";
    return copied;
}

struct ProgressRecord {
    int32_t count = 0;
    int32_t step = 0;
    double time = 0, temperature = 0, energy = 0;
    std::vector<double> positions;  // x, y, z of each atom line
};

// Reads the progress file as the engine writes it, in two steps: the header
// alone first, so that a tick that finds no new record costs one header read
// and not a parse of every atom line; then, when the caller wants them, the
// atom lines.
class ProgressReader {
public:
    // False when the file is absent or a header number cannot be read.
    bool readHeader(const std::string& path, ProgressRecord& record) {
        in_.open(path, std::ios::binary);
        if (!in_) return false;
        // The engine writes the header on one line; a header spread over
        // several lines is read with the rest of the file.
        std::getline(in_, text_);
        if (in_.eof()) wholeFileRead_ = true;
        rest_ = text_;
        if (!header(record)) {
            readAll();
            rest_ = text_;
            if (!header(record)) return false;
        }
        return record.count >= 0;
    }

    // False when any number of the atom lines cannot be read.
    bool readAtoms(ProgressRecord& record) {
        const size_t consumed = size_t(rest_.data() - text_.data());
        readAll();
        rest_ = std::string_view(text_).substr(consumed);
        record.positions.clear();
        for (int32_t i = 0; i < record.count; ++i) {
            int32_t type = 0;
            double x = 0, y = 0, z = 0;
            if (!nextInt(type) || !nextReal(x) || !nextReal(y) || !nextReal(z)) return false;
            record.positions.insert(record.positions.end(), {x, y, z});
        }
        return true;
    }

private:
    bool header(ProgressRecord& record) {
        return nextInt(record.count) && nextInt(record.step) && nextReal(record.time) &&
               nextReal(record.temperature) && nextReal(record.energy);
    }
    void readAll() {
        if (wholeFileRead_) return;
        wholeFileRead_ = true;
        std::stringstream buffer;
        buffer << in_.rdbuf();
        text_ += '\n';
        text_ += buffer.str();
    }
    bool nextInt(int32_t& v) {
        int value = 0;
        size_t used = 0;
        if (!scanInt(rest_, value, &used)) return false;
        v = value;
        rest_.remove_prefix(used);
        return true;
    }
    bool nextReal(double& v) {
        size_t used = 0;
        if (!scanDouble(rest_, v, &used)) return false;
        rest_.remove_prefix(used);
        return true;
    }

    std::ifstream in_;
    std::string text_;
    std::string_view rest_;
    bool wholeFileRead_ = false;
};

// The first line of "error.txt" without its line end; false when absent.
// The engine ends its message with the script line it stopped at, so the
// line is taken whole (up to a bound no message reaches).
bool readErrorLine(const std::string& path, std::string& line) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[4096];
    line = std::fgets(buffer, sizeof buffer, f) ? buffer : "";
    std::fclose(f);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return true;
}

// What tells one version of a file from another: its size, modification
// time and serial number; zeros when it is not there.
std::array<int64_t, 3> fileStamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return {};
    return {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_ino)};
}

void endJob(DocumentData& doc, uint8_t& jobRunning) {
    processLauncher().closeInput(doc.engineProcess.stdinFd);
    doc.engineProcess.pid = 0;
    doc.livePositions.clear();
    jobRunning = 0;
}

}  // namespace

std::string enginePathIn(const std::string& programFolder) { return programFolder + "zuro"; }

double liveGraphTime(const DocumentData& doc, double engineTime) {
    if (doc.timeReduced != 0) return engineTime;
    return engineTime * reducedTimeUnitFs(doc.massUnit, doc.energyUnit, doc.lengthUnit) * 1e-3;
}

bool isEngineSnapshot(const std::string& name) {
    const size_t dot = name.find('.');
    if (dot == std::string::npos || dot < 8) return false;
    const std::string extension = name.substr(dot);
    if (extension != ".pdb" && extension != ".v") return false;
    return std::all_of(name.begin(), name.begin() + std::ptrdiff_t(dot), [](char c) { return c >= '0' && c <= '9'; });
}

void removeJobSignals(const std::string& folder) {
    std::remove(joinPath(folder, "abort.txt").c_str());
    std::remove(joinPath(folder, "out_xyz.txt").c_str());
    // A message of an earlier job must never be taken for this one's.
    std::remove(joinPath(folder, "error.txt").c_str());
}

namespace {

// A shared lock is refused only while an engine holds its exclusive one;
// it is given back at once, and an engine starting meanwhile waits for it.
bool lockHeld(int fd) {
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

}  // namespace

bool diskFull(const std::string& folder) {
    // Less than this is no room for a run's files, whatever the disk's size.
    constexpr unsigned long long LEAST_ROOM = 64 * 1024;
    struct statvfs disk {};
    if (statvfs(folder.c_str(), &disk) != 0) return false;
    return static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < LEAST_ROOM;
}

bool engineRunsInFolder(const std::string& folder) {
    // The engine locks its folder, or "zuro.lock" where folders can't be
    // locked. Neither opening waits: the lock file is not followed through a
    // link, and a pipe of that name does not hold the check up.
    if (lockHeld(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))) return true;
    return lockHeld(
        open(joinPath(folder, "zuro.lock").c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
}

void clearLiveSeries(DocumentData& doc) {
    doc.liveTime.removeAll();
    doc.liveEnergy.removeAll();
    doc.liveTemperature.removeAll();
    doc.liveCount = 0;
}

bool startEngine(DocumentData& doc, JobKind kind, const std::string& programFolder, const std::string& enginePath,
                 std::string& error) {
    const std::string folder = folderOf(doc.documentPath);
    const std::array<int64_t, 3> finalFileBefore = fileStamp(joinPath(folder, FINAL_COORDINATES_FILE));
    std::error_code ec;
    const std::string snapshots = joinPath(folder, "pdb_v");
    // Only the snapshots of an earlier run go: movies and whatever else the
    // user keeps in the folder stay.
    for (fs::directory_iterator it(snapshots, ec), end; !ec && it != end; it.increment(ec))
        if (isEngineSnapshot(it->path().filename().string()) && it->is_regular_file(ec)) fs::remove(it->path(), ec);
    fs::create_directory(snapshots, ec);
    if (!copyProgramFile(programFolder, folder, "qeq_params.dat", error)) return false;
    if (!copyProgramFile(programFolder, folder, "watanabe.dat", error)) return false;
    LaunchedProcess process;
    if (!processLauncher().start(enginePath, folder, joinPath(folder, ENGINE_CONSOLE_FILE), process)) {
        error = "Can't start zuro";
        return false;
    }
    doc.engineProcess.pid = process.pid;
    doc.engineProcess.stdinFd = process.stdinFd;
    doc.engineProcess.endsInStructure = kind == JobKind::Run;
    doc.engineProcess.finalFileBefore = finalFileBefore;
    doc.livePositions.clear();
    lastPolledStep = -1;
    return true;
}

std::string engineErrorAdvice(const std::string& message) {
    if (message.find("CheckBoxSize") != std::string::npos)
        return "\nThe periodic box must stay wider than twice the largest cut-off, also where the run compresses it "
               "(a pressure clamp, the Hugoniostat): make the box larger (Lattice > Super Cell, or the box lengths of "
               "Tasks > Boundary Cond), or the cut-offs shorter (Tasks > Set potential, Tasks > Ewald sum).";
    if (message.find("Rcut for ewald sum") != std::string::npos)
        return "\nGive the Coulomb sum a cut-off above 0 in Tasks > Ewald sum.";
    if (message.find("Ewald sum: the estimated RMS force error of the reciprocal sum") != std::string::npos)
        return "\nIn Tasks > Ewald sum, press Calculate for the box of the job (or raise KMAX, KMAY and KMAZ, or "
               "lower Alfa), then OK.";
    if (message.find("Ewald sum: the estimated RMS force error of the real-space sum") != std::string::npos)
        return "\nIn Tasks > Ewald sum, raise Alfa (Calculate proposes it for the Cutoff) or the Cutoff, then OK.";
    return "";
}

PollResult pollJob(DocumentData& doc, uint8_t& jobRunning) {
    PollResult result;
    if (doc.engineProcess.pid == 0) {
        jobRunning = 0;
        return result;
    }
    const std::string folder = folderOf(doc.documentPath);
    const std::string errorPath = joinPath(folder, "error.txt");
    const ProcessPoll process = processLauncher().poll(doc.engineProcess.pid);
    if (!process.running) {
        const EngineProcess engine = doc.engineProcess;
        endJob(doc, jobRunning);
        result.status = PollStatus::Ended;
        std::string line;
        const bool failed = process.exitStatus != 0 || process.signal != 0;
        // A stop the user asked for (Reset) is what was wanted, not an error.
        std::error_code ec;
        result.failed = failed && !fs::exists(joinPath(folder, "abort.txt"), ec);
        result.title = result.failed ? "Error" : "Info";
        if (failed && readErrorLine(errorPath, line)) {
            result.message = line + engineErrorAdvice(line);
            std::remove(errorPath.c_str());
        } else if (!failed) {
            result.message = "Solution is done";
            // Only a file this run wrote: one left by an earlier job, or
            // none at all, leaves the structure as it is.
            const std::string finalPath = joinPath(folder, FINAL_COORDINATES_FILE);
            const std::array<int64_t, 3> stamp = fileStamp(finalPath);
            if (engine.endsInStructure && stamp != std::array<int64_t, 3>{} && stamp != engine.finalFileBefore &&
                !readFinalPositions(finalPath, doc.atomCount, result.finalPositions))
                result.finalPositions.clear();
        } else if (process.signal != 0) {
            result.message = "The engine was stopped by signal " + std::to_string(process.signal);
        } else {
            // Never report a failed engine as a finished one. An engine
            // writes no message where another engine runs (the files there
            // are that one's), nor where the disk leaves it no room: what
            // it found is said here.
            result.message = "The engine stopped with exit status " + std::to_string(process.exitStatus);
            if (engineRunsInFolder(folder))
                result.message += ": another engine is running in the folder " + folder;
            else if (diskFull(folder))
                result.message += ": no room is left on the disk of the folder " + folder;
        }
        return result;
    }
    jobRunning = 1;
    result.status = PollStatus::Waiting;
    ProgressRecord record;
    ProgressReader progress;
    if (!progress.readHeader(joinPath(folder, "out_xyz.txt"), record)) return result;
    if (record.count == 0) {
        // The end of a run, or a stop on an error: an engine that stopped
        // waits for Enter, which the closed input gives it.
        if (fs::exists(errorPath)) processLauncher().closeInput(doc.engineProcess.stdinFd);
        return result;
    }
    if (record.step == lastPolledStep) return result;
    if (!progress.readAtoms(record)) return result;
    lastPolledStep = record.step;
    const uint32_t k = uint32_t(doc.liveCount);
    doc.liveTime.setAtGrow(k, liveGraphTime(doc, record.time));
    doc.liveEnergy.setAtGrow(k, record.energy);
    doc.liveTemperature.setAtGrow(k, record.temperature);
    ++doc.liveCount;
    // The record's few digits are for the eye: the document's structure
    // stays as the user made it.
    doc.livePositions = std::move(record.positions);
    result.status = PollStatus::Updated;
    return result;
}

bool readFinalPositions(const std::string& path, int32_t atomCount, std::vector<double>& positions) {
    positions.clear();
    std::ifstream in(path, std::ios::binary);
    std::string line;
    int count = -1;
    if (!std::getline(in, line) || !scanInt(line, count) || count != atomCount) return false;
    if (!std::getline(in, line)) return false;  // the time of the state
    positions.reserve(3 * size_t(atomCount));
    for (int32_t i = 0; i < atomCount; ++i) {
        if (!std::getline(in, line)) return false;
        std::string_view rest(line);
        const size_t symbolStart = rest.find_first_not_of(" \t");
        if (symbolStart == std::string_view::npos) return false;
        const size_t symbolEnd = rest.find_first_of(" \t", symbolStart);
        if (symbolEnd == std::string_view::npos) return false;
        rest.remove_prefix(symbolEnd);
        for (int axis = 0; axis < 3; ++axis) {
            double value = 0;
            size_t used = 0;
            if (!scanDouble(rest, value, &used) || !std::isfinite(value)) return false;
            positions.push_back(value);
            rest.remove_prefix(used);
        }
    }
    return true;
}

bool atomsStandAt(const DocumentData& doc, const std::vector<double>& positions) {
    if (doc.atomCount < 0 || positions.size() != 3 * size_t(doc.atomCount)) return false;
    for (uint32_t k = 0; k < uint32_t(doc.atomCount); ++k)
        if (doc.atomX[k] != positions[3 * k] || doc.atomY[k] != positions[3 * k + 1] ||
            doc.atomZ[k] != positions[3 * k + 2])
            return false;
    return true;
}

bool moveAtomsTo(DocumentData& doc, const std::vector<double>& positions) {
    if (doc.atomCount < 0 || positions.size() != 3 * size_t(doc.atomCount) || atomsStandAt(doc, positions))
        return false;
    for (uint32_t k = 0; k < uint32_t(doc.atomCount); ++k) {
        doc.atomX[k] = positions[3 * k];
        doc.atomY[k] = positions[3 * k + 1];
        doc.atomZ[k] = positions[3 * k + 2];
    }
    doc.markModified();
    doc.markChanged(DocumentChange::Structure);
    return true;
}

bool requestStopInFolder(const std::string& folder) {
    const std::string path = joinPath(folder, "abort.txt");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) close(fd);
    return fd >= 0;
}

bool requestAbort(DocumentData& doc) {
    const bool requested = requestStopInFolder(folderOf(doc.documentPath));
    processLauncher().closeInput(doc.engineProcess.stdinFd);
    return requested;
}

bool waitUntilNoEngineIn(const std::string& folder, double seconds, WorkProgress* progress) {
    using Clock = std::chrono::steady_clock;
    constexpr auto LOOK_EVERY = std::chrono::milliseconds(50);
    const auto start = Clock::now();
    const auto total = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds));
    while (engineRunsInFolder(folder)) {
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (waited >= total) return false;
        if (progress != nullptr && !progress->report(waited.count(), total.count())) return false;
        std::this_thread::sleep_for(LOOK_EVERY);
    }
    return true;
}

LivePositionsShown::LivePositionsShown(DocumentData& doc) : doc_(doc) {
    const int32_t n = doc.liveAtomCount();
    own_.reserve(size_t(n) * 3);
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t k = uint32_t(i);
        own_.insert(own_.end(), {doc.atomX[k], doc.atomY[k], doc.atomZ[k]});
        doc.atomX[k] = doc.livePositions[size_t(3 * i)];
        doc.atomY[k] = doc.livePositions[size_t(3 * i + 1)];
        doc.atomZ[k] = doc.livePositions[size_t(3 * i + 2)];
    }
}

LivePositionsShown::~LivePositionsShown() {
    // The atoms shown are still the document's (nothing removes atoms while
    // a scene is described).
    for (size_t i = 0; 3 * i < own_.size(); ++i) {
        const uint32_t k = uint32_t(i);
        doc_.atomX[k] = own_[3 * i];
        doc_.atomY[k] = own_[3 * i + 1];
        doc_.atomZ[k] = own_[3 * i + 2];
    }
}

int nextPollDelayMs(double redrawSeconds) {
    constexpr double SHARE = 4.0;  // waiting time per unit of redraw time
    constexpr int LONGEST_MS = 2000;
    if (!(redrawSeconds > 0.0)) return JOB_POLL_MS;
    return int(std::clamp(std::round(SHARE * redrawSeconds * 1000.0), double(JOB_POLL_MS), double(LONGEST_MS)));
}

void abandonJob(DocumentData& doc, uint8_t& jobRunning) {
    if (doc.engineProcess.pid == 0) return;
    endJob(doc, jobRunning);
}
