// The crystal behind a document: the builder's two atom tables stored as the
// asymmetric cell and the unit cell, the expansion of the asymmetric cell by
// the space group's operators, applying the crystal to the document as a
// super cell, and the two unit-cell commands (the super cell as the unit
// cell; a periodic cell for a slab). Undo snapshots and redraws are the
// callers'.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "builders/builder_text.h"
#include "document/document_data.h"
#include "document/work_progress.h"
#include "formats/symmetry_ops.h"

// Grams per atomic mass unit.
constexpr double AMU_GRAMS = 1.660565586e-24;

// One row of a builder atom table, as its cells hold it.
struct CrystalAtomRow {
    std::string symbol;
    std::string a, b, c;  // fractional coordinates as text
};

// Setting codes of the space-group tables and the names the builder shows.
std::string settingNameOfCode(const std::string& code);
std::string settingCodeOfName(const std::string& name);
// The operator-file key of a group and a setting name: the number, with ":"
// and the code when the name and its code are not empty.
std::string crystalGroupKey(int group, const std::string& settingName);

// A table into the document's asymmetric cell or unit cell. Species are
// numbered in order of first appearance. A coordinate that is not a number or
// an eleventh species is refused with a message and leaves the list as it was.
BuilderOutcome storeAsymmetricCell(DocumentData& doc, const std::vector<CrystalAtomRow>& rows);
BuilderOutcome storeUnitCell(DocumentData& doc, const std::vector<CrystalAtomRow>& rows);
// The unit cell and the asymmetric cell as table rows, coordinates written
// with "%g".
std::vector<CrystalAtomRow> unitCellRows(const DocumentData& doc);
std::vector<CrystalAtomRow> asymmetricCellRows(const DocumentData& doc);

struct UnitCellBuild {
    BuilderOutcome outcome;                // a refused table; the document is unchanged then
    SymopReadResult operators;             // what reading the operators gave
    std::vector<CrystalAtomRow> unitRows;  // the new unit-cell table
};

// "Build unit cell": stores the asymmetric table, recomputes the cell vectors
// from the document's parameters, reads the operators of the group and
// setting from "symop1.dat" of the program folder and expands the asymmetric
// cell into the unit cell (group 1: images neither reduced nor merged).
// Marks the document modified. A missing file or key gives an empty unit cell.
UnitCellBuild buildUnitCell(DocumentData& doc, int group, const std::string& settingName,
                            const std::vector<CrystalAtomRow>& asymmetricRows, const std::string& programFolder);

// Everything "Apply" reads from the builder.
struct CrystalDescription {
    int group = 1;
    std::string settingName;
    std::array<std::string, 6> parameters;  // a, b, c, alpha, beta, gamma as typed
    bool rebuildUnitCell = true;
    std::vector<CrystalAtomRow> asymmetricRows;
    std::vector<CrystalAtomRow> unitRows;
    std::array<int, 3> counts{1, 1, 1};
    std::array<std::string, 3> boxSizes{"1", "1", "1"};
};

struct CrystalApply {
    BuilderOutcome outcome;
    double density = 0;                    // g/cm^3
    bool unitRowsRebuilt = false;          // the unit-cell table is to be refilled
    std::vector<CrystalAtomRow> unitRows;  // with these rows
    SymopReadResult operators;             // what reading the operators gave, when rebuilt
};

// The label of the super cell's count along a (0), b (1) or c (2), which
// its messages name the count by.
std::string superCellCountLabel(int axis);
// The counts the super cell's fields take, whatever is typed in them: a
// count out of the range is named when Apply refuses it, not changed.
inline constexpr int SUPER_CELL_COUNT_LIMIT = 1000000000;

// What "Apply" refuses before it changes anything: counts below 1 (the first
// one named with its value), angles no cell has and tables that do not read.
BuilderOutcome checkCrystal(const CrystalDescription& crystal);

// What "Apply" refuses before it changes anything because the super cell
// would be too large: the unit cell's atoms (expanded from the asymmetric
// cell when the crystal rebuilds it) times the three counts, which are
// may be anything the fields take, past MAX_BUILT_ATOMS.
BuilderOutcome checkCrystalSize(const CrystalDescription& crystal, const std::string& programFolder);

// The atoms of a super cell, built beside the document: a build of millions
// of atoms can then be stopped half way without touching the document.
struct SuperCell {
    BuilderOutcome outcome;  // refused before anything was built
    bool stopped = false;    // the progress stopped the build
    int32_t count = 0;
    DoubleArray x, y, z;
    IntArray types, tags;
};

// The long half of "Apply": checks the crystal as applyCrystal does and
// builds its super cell from the unit cell (rebuilt or as typed) without
// changing the document. The progress hears of the atoms built and may stop
// the build.
SuperCell buildSuperCell(const DocumentData& doc, const CrystalDescription& crystal, const std::string& programFolder,
                         WorkProgress* progress = nullptr);
// The other half: writes the crystal and the super cell built from it into
// the document, whose atoms it replaces.
CrystalApply applySuperCell(DocumentData& doc, const CrystalDescription& crystal, const std::string& programFolder,
                            SuperCell&& superCell);

// "Apply": writes group, setting code, cell and the rebuild choice into the
// document, rebuilds the unit cell or stores both tables as they stand, and
// replaces the atoms by the unit cell repeated into the super cell, with
// types from the unit cell's species. Counts below 1, unreadable tables and
// too large super cells are refused before anything changes.
CrystalApply applyCrystal(DocumentData& doc, const CrystalDescription& crystal, const std::string& programFolder);

// Mass of the atoms in grams and density of the super cell in g/cm^3 (0
// without atoms).
double structureMassGrams(const DocumentData& doc);
double structureDensity(const DocumentData& doc);
// The density of the crystal the builder repeats: the unit cell's mass over
// its volume, the same for any count of cells, so it is known before the
// crystal is applied; the structure's density when there is no unit cell.
// `cell` holds a, b, c (Å) and alpha, beta, gamma (degrees) as typed.
double crystalDensity(const DocumentData& doc, const std::array<double, 6>& cell);

// "Rebuild as unit cell": the super cell becomes a unit cell of group 1 with
// counts 1 holding every atom; the atoms do not move.
void rebuildAsUnitCell(DocumentData& doc);

// The three fields of "Make unit cell": na*a, nb*b and nc*c with "%.6G".
std::array<std::string, 3> makeUnitCellFields(const DocumentData& doc);
// "Make unit cell" on a slab: a, b, c from the three texts, counts 1, a
// periodic cell again. Lengths that are not positive numbers are refused
// (checkUnitCellFields) before anything changes.
BuilderOutcome checkUnitCellFields(const std::array<std::string, 3>& fields);
BuilderOutcome makeUnitCell(DocumentData& doc, const std::array<std::string, 3>& fields);
