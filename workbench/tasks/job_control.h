// Starting the engine for a document's job and following it. The window's
// thin handlers call these: Run clears the old signal files and starts the
// engine, a 200 ms timer calls pollJob until it asks for no more ticks, and
// Reset asks a running engine to stop.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "document/document_data.h"
#include "document/work_progress.h"

// The engine program in the program folder (which ends with "/").
std::string enginePathIn(const std::string& programFolder);

// Run is offered for a document with atoms while no job runs anywhere;
// Reset for a document that has a file to reload.
inline bool runEnabled(const DocumentData& doc, uint8_t jobRunning) { return doc.atomCount != 0 && !jobRunning; }
inline bool resetEnabled(const DocumentData& doc) { return !doc.documentPath.empty(); }

// Deletes "abort.txt", "out_xyz.txt" and "error.txt" of the job folder; a
// missing file is no error.
void removeJobSignals(const std::string& folder);

// True while an engine runs in `folder`: it holds its lock file there for as
// long as it runs. Writing a job into that folder would replace the running
// job's script and coordinates and delete its progress file.
bool engineRunsInFolder(const std::string& folder);
// True when the file system of `folder` has next to no room left for what
// a user may write there (less than 64 KiB).
bool diskFull(const std::string& folder);

// The time of a progress record (the engine's own unit) on the axis of the
// live graphs: unchanged when the document's time is reduced, else in
// picoseconds, the unit the axis names.
double liveGraphTime(const DocumentData& doc, double engineTime);

// Empties the live series behind the energy and temperature graphs.
void clearLiveSeries(DocumentData& doc);

// A snapshot file the engine writes into "pdb_v": the step in at least
// eight digits, then ".pdb" or ".v".
bool isEngineSnapshot(const std::string& name);

// The file of the job folder that holds the engine's console (its report
// of the run, and "Press Enter key..." after an error) of the last run the
// workbench started there. Longer than the 29 characters of any file a
// script has the engine write, so no job can write over it.
constexpr const char* ENGINE_CONSOLE_FILE = "tavrel-console-of-the-last-run.txt";

// The job the engine runs: a run of the structure, whose end state becomes
// the document's, or a surface scan, which moves no atom for good.
enum class JobKind { Run, SurfaceScan };

// Prepares the job folder of the document and starts the engine there:
// "pdb_v" without the snapshots of earlier runs (other files, movies among
// them, stay), "qeq_params.dat" and "watanabe.dat" copied from the program
// folder, then the engine with its standard input on a pipe and its console
// in ENGINE_CONSOLE_FILE. False
// with the message for an error box titled "Error" when a copy or the start
// failed (no engine runs then).
bool startEngine(DocumentData& doc, JobKind kind, const std::string& programFolder, const std::string& enginePath,
                 std::string& error);

// The engine's final coordinates file, which the script's end ("finish")
// writes: the atom count, a comment line, then a symbol and x, y, z (Å, 15
// significant digits) a line.
constexpr const char* FINAL_COORDINATES_FILE = "zuro.xyz";
// Reads the positions (x, y, z of each atom) of a final coordinates file;
// false when it cannot be read whole or holds another number of atoms than
// `atomCount`.
bool readFinalPositions(const std::string& path, int32_t atomCount, std::vector<double>& positions);
// Whether `positions` (x, y, z of each atom) are those of the document's
// atoms, each exactly.
bool atomsStandAt(const DocumentData& doc, const std::vector<double>& positions);
// Moves the document's atoms to `positions` and marks the structure changed
// and the document modified; false, with nothing changed, when they stand
// there already or do not fit the atoms.
bool moveAtomsTo(DocumentData& doc, const std::vector<double>& positions);

// While it lives, the document's atoms stand where the running job last
// reported them, so that the view can be built from them; the document gets
// its own positions back when it goes. Does nothing without a job's
// positions or while frames are played.
class LivePositionsShown {
public:
    explicit LivePositionsShown(DocumentData& doc);
    ~LivePositionsShown();
    LivePositionsShown(const LivePositionsShown&) = delete;
    LivePositionsShown& operator=(const LivePositionsShown&) = delete;

private:
    DocumentData& doc_;
    std::vector<double> own_;  // x, y, z of the atoms moved for the view
};

// How long the monitor waits before it looks for the next progress record:
// 200 ms, but after a redraw of the live view that took `redrawSeconds`
// (its rebuild and its frame) at least four times that, so that following
// a job takes at most a fifth of the window's time and the menus and the
// view answer at once; never more than two seconds.
int nextPollDelayMs(double redrawSeconds);
constexpr int JOB_POLL_MS = 200;

enum class PollStatus {
    NoJob,    // the document has no engine; stop ticking
    Waiting,  // the engine runs; nothing new to show
    Updated,  // a new progress record: new positions to show, the live series grown
    Ended,    // the engine has ended; show `title` and `message`
};

struct PollResult {
    PollStatus status = PollStatus::NoJob;
    std::string title;
    std::string message;
    bool failed = false;  // the engine stopped on an error: `message` is an error
    // A run that ended at the end of its script: where the engine left the
    // atoms, from its final coordinates (x, y, z of each atom). Empty for a
    // run that stopped early (an error, the user's stop), for a surface scan
    // and when the file does not fit the document's atoms.
    std::vector<double> finalPositions;
    bool rearm() const { return status == PollStatus::Waiting || status == PollStatus::Updated; }
};

// One tick of the job monitor. Keeps `jobRunning` set while the engine of the
// document is alive and clears it when the job ends. The job ends when the
// engine process has exited, also across the several runs of one script;
// the message is then the first line of "error.txt" (deleted afterwards)
// when the engine failed (exit status or signal), else "Solution is done".
// A failure is an error, titled "Error", unless the user asked for the stop
// ("abort.txt" is there); the rest is titled "Info". A run that ended well
// brings its final positions.
PollResult pollJob(DocumentData& doc, uint8_t& jobRunning);

// What to change for an engine message that only the run can give (a box
// that a compression made too small for the cut-offs, a Coulomb cut-off of
// 0, Ewald settings the engine finds too coarse), naming the dialog and its
// fields, as lines to add to the message; "" for the others.
std::string engineErrorAdvice(const std::string& engineMessage);

// Asks the engine of the job folder to stop: creates "abort.txt" (an
// existing file is kept) and closes the engine's standard input, so that the
// engine can end after writing its message. False when the file cannot be
// created.
bool requestAbort(DocumentData& doc);
// Asks whatever engine runs in `folder` to stop at the end of its current
// step, also one that no window of this program watches (its workbench was
// closed or crashed, or it was started by hand): creates "abort.txt" there,
// which every engine looks for. False when the file cannot be created.
bool requestStopInFolder(const std::string& folder);
// Waits until no engine runs in `folder`, asking `progress` (when given) as
// it goes, for at most `seconds`; true once none runs, false when the time
// ran out or the progress stopped the wait.
bool waitUntilNoEngineIn(const std::string& folder, double seconds, WorkProgress* progress);

// The document's window is going while its engine runs: nobody will watch
// the job any more. Closes the engine's standard input, forgets the engine
// and clears `jobRunning`, so that Run is offered again; the engine itself
// runs on to its end.
void abandonJob(DocumentData& doc, uint8_t& jobRunning);
