// The groups of atoms a simulation task names: analysis volumes, shock-wave
// groups, fixed atoms and the two atoms of the applied oscillating force,
// with centring of the structure. The member lists are snapshots of atom
// numbers: editing the structure later does not renumber them, so every
// routine that selects members skips the numbers that no longer name an
// atom.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "document/document_data.h"

// --- Analysis volumes

using VolumeTable = std::array<AnalysisVolume, MAX_VOLUMES>;

// The names of every result file a volume may have, as the engine makes
// them: the name itself, and the name with 2, 3, 4 or 5 put before its first
// "." or appended.
std::vector<std::string> volumeResultFileNames(const std::string& name);
// The first result file of the volume `second` that is a result file of the
// volume `first` too (the engine compares them ignoring case and stops the
// job, since one of the two would be lost); "" when they share none.
std::string sharedVolumeResultFile(const std::string& first, const std::string& second);

// The next name of the program-wide volume counter: "vol1" for the first
// volume made after start-up, then "vol2" and so on, in any document; a
// number whose name would share a result file with one of `taken` (vol12
// beside vol1) is passed over.
std::string nextVolumeName(const std::vector<std::string>& taken = {});
// How many names the counter has given.
int volumeNamesGiven();

// Copies every member of a volume record, its atom list included.
void copyVolume(AnalysisVolume& to, const AnalysisVolume& from);
// A new volume of the selected atoms (ascending indices) with the default
// step windows and the analyses asked for.
void makeVolumeFromSelection(const DocumentData& doc, AnalysisVolume& volume, const std::string& name, bool rdf,
                             bool msd, bool stress);
// Removes record `row` of the first `rows` records; the later ones move up
// and the record that falls free is emptied.
void removeVolume(VolumeTable& table, int rows, int row);
// Replaces the selection by the volume's atoms.
void selectVolumeAtoms(DocumentData& doc, const AnalysisVolume& volume);
// Selects the atoms of every volume (each atom once) instead of the current
// selection.
void selectAllVolumeAtoms(DocumentData& doc);
// The document's volumes become the first `rows` records of the table, each
// named by the text of its row.
void storeVolumes(DocumentData& doc, const VolumeTable& table, int rows,
                  const std::array<std::string, MAX_VOLUMES>& names);
// The document's volumes as a working table.
void loadVolumes(const DocumentData& doc, VolumeTable& table);

// --- Shock-wave groups

// The six texts of a group as the Add dialog and the table show them.
struct ShockGroupTexts {
    std::string name, step, velocity, a, b, c;
};
// What Add proposes for the next of `rows` groups: "Shock<rows + 1>",
// step 1, velocity and direction 0.
ShockGroupTexts proposedShockGroup(int rows);
// A stored group: its step in decimal, the numbers with "%g".
ShockGroupTexts shockGroupTexts(const ShockWaveGroup& group);
// Stores the texts into a group (step read up to its first non-digit,
// numbers that are no numbers as 0); its atoms stay.
void applyShockTexts(ShockWaveGroup& group, const ShockGroupTexts& texts);
// A new group of the selected atoms (1-based numbers, ascending); the
// selection is cleared. False, and nothing changes, when the table is full.
bool addShockGroup(DocumentData& doc, const ShockGroupTexts& texts);
constexpr const char* SHOCK_TABLE_FULL_MESSAGE = "There is room for 20 shock wave groups only.";
// Removes group `index`; the later ones move up.
void deleteShockGroup(DocumentData& doc, int index);
// Replaces the selection by the group's atoms.
void selectShockGroup(DocumentData& doc, int index);
// "Velocity reduced factor=<unit in km/s> km/s" for the document's units.
std::string shockVelocityFactorLabel(const DocumentData& doc);

// --- Fixed atoms and centring

// Appends every selected atom to the fixed list (twice when added twice) and
// clears the selection.
void addSelectedToFixedAtoms(DocumentData& doc);
// Empties the fixed list.
void unfixAllAtoms(DocumentData& doc);
// Adds the fixed atoms to the selection.
void selectFixedAtoms(DocumentData& doc);
// Moves every atom by minus the plain average of the positions.
void centreAtoms(DocumentData& doc);

// --- The applied force's atom picks

// Which atom the next pick sets (0 the one the force acts on, 1 the one
// that gives its direction) and the positions picked; one for the program.
struct ForcePickState {
    int step = 0;
    Vec3 first{0, 0, 0};
    Vec3 second{0, 0, 0};
};
ForcePickState& forcePickState();
// A new force dialog starts a new pair.
void restartForcePicks();

enum class ForcePick {
    FirstAtom,      // the atom the force acts on; the direction atom is next
    DirectionAtom,  // the pair is complete; the next pick starts a new one
    Coincident,     // at the first atom's place: the direction atom is asked again
    Ignored,        // no atom of the document
};
// One pick of atom `atom` (0-based): leaves only that atom selected, except
// a coincident direction atom, which leaves none.
ForcePick pickForceAtom(DocumentData& doc, int atom);
constexpr const char* FORCE_FIRST_PROMPT = "Click atom to apply force.";
constexpr const char* FORCE_DIRECTION_PROMPT = "Click atom to set the force direction.";
constexpr const char* FORCE_COINCIDENT_MESSAGE = "Coincident atoms. Click another atom.";
