// The job writers: they turn a document into the input of one engine job in
// the document's folder (the job folder): the coordinates "coord.lat", the
// selection files of the analysis volumes, shock-wave groups and fixed atoms,
// and the command script "lat.txt", which the user reviews before the run.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/document_data.h"
#include "document/work_progress.h"

// What the job writers ask of the window: the save-as dialog of an untitled
// document, error boxes, the script review dialog and a Yes/No question.
class JobUi {
public:
    virtual ~JobUi() = default;
    // Lets the user save an untitled document, proposing a new folder of its
    // own (documentPath is set when it returns true).
    virtual bool saveAs() = 0;
    // An error box titled "Error".
    virtual void showError(const std::string& text) = 0;
    // The script review dialog with `text`; the user may edit it. False when
    // cancelled, true when "Run" was pressed.
    virtual bool reviewScript(std::string& text) = 0;
    // A question box with Yes and No; true for Yes.
    virtual bool askYesNo(const std::string& title, const std::string& text) = 0;
    // Work that may take a while (`what` says what it does), with the
    // window's busy cursor and, when it lasts, a progress dialog whose
    // Cancel stops it through the progress; without a window the work just
    // runs. Returns what the work returned.
    virtual bool runLong(const std::string& /*what*/, const std::function<bool(WorkProgress*)>& work) {
        return work(nullptr);
    }
};

// A file that a job writes beside the script.
struct JobFile {
    std::string name;
    std::string text;
};

struct JobScript {
    std::string script;           // the text of "lat.txt"
    std::vector<JobFile> files;   // selection files, in the order the script names them
};

// The text of "coord.lat" of a run job (type, then x, y, z in length units
// with 16 decimals) and of a surface-scan job (fields of 20 with 6 decimals).
std::string coordFileText(const DocumentData& doc);
std::string scanCoordFileText(const DocumentData& doc);

// The script of a run job and its selection files. Stores the type count in
// the document and, for a two-dimensional structure, clears periodicity
// along c (a set-up job only).
JobScript buildRunScript(DocumentData& doc);
// The script of a surface-scan job (it has no selection files).
JobScript buildScanSurfaceScript(DocumentData& doc);

// The time step in reduced time units.
double reducedTimeStep(const DocumentData& doc);

// Volume and shock-group names become file names of the job folder; the
// first one that may not is reported as a message, "" when all are fine. A
// volume's result file may not be a file the job reads (a volume's
// selection file, a shock group's file, a potential's table in the job
// folder): the run would write over it.
std::string invalidJobNameMessage(const DocumentData& doc);
// The refusal of one volume's or shock-wave group's name, as the dialogs
// that take the names and the writer say it; "" when it can name the job's
// files.
std::string volumeNameMessage(const std::string& name);
// The refusal of the first two of `names` that share a result file, "" when
// none do.
std::string volumeNameClashMessage(const std::vector<std::string>& names);
std::string shockGroupNameMessage(const std::string& name);

// The type names go into the "type_symbols" and "qeq" lines as they are; the
// first the engine cannot read as one word (typeNameProblem), or the first
// type without a name up to the highest type the atoms have, is reported as
// a message, "" when all are fine.
std::string invalidTypeNameMessage(const DocumentData& doc);

// The kinds and the embedded-atom and table file names of the pairs go into
// "poten" lines as they are; the first that can't (a kind that is none of
// PAIR_KIND_ROWS, a file name that is no plain path) is reported as a message, ""
// when all are fine.
std::string invalidPotentialFileMessage(const DocumentData& doc);

// A pair whose record still holds every value a new document gives it was
// never set: its job would run the atoms without forces between them ("u 0",
// "rc 0") to a normal end. The first such pair is reported as a message that
// says where to set it; "" when every pair was set, and for hard spheres
// (which move without a pair potential on purpose) and restarts (which take
// the potentials from the saved state).
std::string unsetPotentialMessage(const DocumentData& doc);

// The narrowest width of the periodic box (the distance between two opposite
// faces, across a periodic direction) in Angstrom; 0 when no direction is
// periodic. The engine needs it above twice every cut-off.
double narrowestPeriodicWidth(const DocumentData& doc);
// How far a cut-off may reach in the periodic box: a sum over minimum
// images (pairs, the direct Coulomb sum) below half its narrowest width; the
// real-space part of the Ewald sum, which takes the images beyond, below the
// width itself (the nearest images: a longer one sums shell after shell of
// images of every atom, where a shorter cut-off with more wave vectors does
// the same work far faster); or any distance.
enum class CutoffReach { HalfWidth, Width, Any };
// A cut-off the engine would refuse or the box does not allow, as a message
// that gives the numbers and what to change: not above 0 (`mustBePositive`),
// or beyond `reach`. `what` names it as the user set it; `shorter` how the
// advice names the change of the cut-off. "" when it is fine.
std::string cutoffProblem(const std::string& what, double cutoff, const DocumentData& doc, bool mustBePositive,
                          CutoffReach reach = CutoffReach::HalfWidth,
                          const std::string& shorter = "a shorter cut-off");
// The Coulomb sum's cut-off when it is refused, as that message; "" when the
// job has no Coulomb sum or the cut-off is fine.
std::string jobCutoffMessage(const DocumentData& doc);

// The reciprocal-space limits KMAX, KMAY, KMAZ that the Ewald sum of the
// document's job needs in the box it runs in (the cell vectors times the box
// sizes) for its splitting Alfa (the engine's 3.2 / cut-off when it is 0):
// floor(3.2 / 3.36 * Alfa * L) + 1 along each vector of length L, which is
// what Calculate proposes for Alfa = 3.36 / cut-off. The reciprocal sum's
// error falls with (limit / (Alfa L))^2 in an exponent: fewer leave it more
// than the engine accepts.
std::array<int32_t, 3> ewaldLimitsForBox(const DocumentData& doc);
// Limits of the job's Ewald sum below what its box needs (ones set for a
// smaller box, before a super cell was built): the question that says so,
// with the numbers, the dialog and the fields, and proposes `raised` (each
// limit at least what the box needs; No keeps the limits). "" when the job
// has no Ewald sum, its limits are derived by the engine (0) or suffice.
std::string staleEwaldLimitsQuestion(const DocumentData& doc, std::array<int32_t, 3>& raised);

// The charge the structure carries in all when the job sums the Coulomb
// interaction with the types' fixed charges (no charge equilibration), and
// what makes it up, as the question before the run; "" when the charges add
// up to 0.
std::string netChargeQuestion(const DocumentData& doc);

// The reduced units divide coordinates and the time step; a unit that is
// not a positive number is reported as a message, "" when all are fine.
std::string invalidUnitsMessage(const DocumentData& doc);

// The engine keeps this many atom types.
constexpr int ENGINE_MAX_TYPES = 4;

// A structure with more types than the engine keeps, as a message; "" when
// the engine takes them all.
std::string tooManyTypesMessage(const DocumentData& doc);

// The engine reads this many characters of a script line.
constexpr size_t ENGINE_LINE_WIDTH = 80;

// The first line of a script that the engine would cut, as a message; ""
// when every line fits.
std::string overlongLineMessage(const std::string& script);

// The variable-cell integrators ("integrator nph" and "npt") hold at most
// this many particles; the engine stops a larger run at its first step.
constexpr int ENGINE_CELL_DYNAMICS_MAX_PARTICLES = 2000;

// A script (as reviewed, the user may have added the line) that runs a
// variable-cell integrator with more particles than it holds, as a message
// that names the limit; "" otherwise.
std::string cellDynamicsLimitMessage(const std::string& script, int32_t particles);

// Writes a run job and lets the user review and confirm it; true only when
// the reviewed script was written back and the engine may start. A
// structure the engine cannot take is refused before anything is asked or
// written.
bool writeRunJob(DocumentData& doc, JobUi& ui);
// The same for a surface-scan job.
bool writeScanSurfaceJob(DocumentData& doc, JobUi& ui);

// The note a confirmed job leaves in its folder: one line, the file name of
// the document whose job it is, so that the folder's results are known to
// be that document's. Longer than the 29 characters of any file a script
// has the engine write, so no job can write over it, and none of the
// engine's own names.
constexpr const char* JOB_DOCUMENT_NOTE = "tavrel-document-of-these-results.txt";

// The document file of another job whose results ("PARAM.RES" or the
// snapshots in "pdb_v") lie in the job folder of `documentPath`: the one
// the folder's note names, "" when that is this document or the folder
// holds no results. A folder without a note (its engine run by hand or by
// an older workbench) names the first other document beside it.
std::string otherJobInFolder(const std::string& documentPath);

// The review text of a script file: every piece of at most 499 characters
// with its line end removed and trimmed, followed by "\n". False when the
// file cannot be read.
bool readReviewText(const std::string& path, std::string& text);
