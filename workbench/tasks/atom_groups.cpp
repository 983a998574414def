/*
 * Keeps the atom lists of analysis volumes, shock-wave groups and fixed atoms, and converts them
 * from and to the document's selection. Lists are filled from the selection flags and go back
 * through selectAtom, which drops numbers outside the document. Volumes and fixed atoms hold
 * 0-based indices, shock groups 1-based numbers. Volumes can be edited in a separate table, filled
 * by loadVolumes and written back by storeVolumes, while shock groups are changed in the document
 * itself. The volume counter and the force picks belong to the program, not to a document.
 */
#include "tasks/atom_groups.h"

#include <algorithm>

#include "formats/format_support.h"
#include "platform/number_text.h"
#include "tasks/job_text.h"
#include "tasks/task_settings.h"

namespace {

bool isAtom(const DocumentData& doc, int32_t index) { return index >= 0 && index < doc.atomCount; }

// Raises selectedCount only when the flag really changes, so an atom that stands twice in a list,
// as the fixed list allows, is counted once.
void selectAtom(DocumentData& doc, int32_t index) {
    if (isAtom(doc, index) && doc.atomSelected[uint32_t(index)] != 1) {
        doc.atomSelected[uint32_t(index)] = 1;
        ++doc.selectedCount;
    }
}

// Empties the target before reading the source, so the two must be different arrays. `from` must
// hold at least `count` entries; a count of zero or less leaves the target empty.
void copyList(IntArray& to, const IntArray& from, int32_t count) {
    to.removeAll();
    if (count <= 0) return;
    to.setSize(uint32_t(count));
    for (int32_t k = 0; k < count; ++k) to[uint32_t(k)] = from[uint32_t(k)];
}

// The selected atoms in ascending order, plus `add` (0 or 1 for 1-based).
int32_t selectedAtomList(const DocumentData& doc, IntArray& list, int add) {
    list.removeAll();
    int32_t n = 0;
    for (int32_t i = 0; i < doc.atomCount; ++i)
        if (doc.atomSelected[uint32_t(i)] == 1) list.setAtGrow(uint32_t(n++), i + add);
    return n;
}

// A text that scanDouble rejects gives 0, whatever the scan may have left in `value`.
double textNumber(const std::string& text) {
    double value = 0;
    return scanDouble(text, value) ? value : 0.0;
}

int textInteger(const std::string& text) {
    int value = 0;
    return scanInt(text, value) ? value : 0;
}

// Only nextVolumeName changes this, and only upwards, so a number is not offered twice while the
// program runs.
int volumeCounter = 0;
// Carries the first pick over to the second call of pickForceAtom; forcePickState hands out this
// very object, not a copy.
ForcePickState forcePicks;

}  // namespace

// --- Analysis volumes

std::vector<std::string> volumeResultFileNames(const std::string& name) {
    std::vector<std::string> files = {name};
    const size_t dot = name.find('.');
    for (char digit : {'2', '3', '4', '5'}) {
        std::string file = name;
        // The digit goes before the first ".", so "vol1.dat" gives "vol12.dat" to "vol15.dat";
        // without a "." it is appended, and "vol1" gives "vol12" to "vol15".
        file.insert(dot == std::string::npos ? file.size() : dot, 1, digit);
        files.push_back(file);
    }
    return files;
}

// Compares all five names of one volume with all five of the other. The result keeps the spelling
// and order of `second`: for "vol1" and "vol12" it is "vol12", the second volume's own name.
std::string sharedVolumeResultFile(const std::string& first, const std::string& second) {
    const std::vector<std::string> firstFiles = volumeResultFileNames(first);
    for (const std::string& file : volumeResultFileNames(second))
        for (const std::string& other : firstFiles)
            if (toLowerText(file) == toLowerText(other)) return file;
    return "";
}

std::string nextVolumeName(const std::vector<std::string>& taken) {
    for (;;) {
        // The counter rises before the name is tested, so a rejected number is used up. With
        // "vol1" taken and the counter at 11, the numbers 12 to 15 clash and "vol16" is returned.
        const std::string name = "vol" + std::to_string(++volumeCounter);
        if (std::none_of(taken.begin(), taken.end(),
                         [&](const std::string& other) { return !sharedVolumeResultFile(other, name).empty(); }))
            return name;
    }
}

int volumeNamesGiven() { return volumeCounter; }

// Copies member by member, so a field added to AnalysisVolume has to be added here too, or it is
// lost when volumes are moved, loaded or stored.
void copyVolume(AnalysisVolume& to, const AnalysisVolume& from) {
    // copyList empties its target first, so copying a record onto itself would destroy its atom
    // list.
    if (&to == &from) return;
    to.name = from.name;
    to.used = from.used;
    to.rdf = from.rdf;
    to.stress = from.stress;
    to.msd = from.msd;
    to.atomCount = from.atomCount;
    copyList(to.atoms, from.atoms, from.atomCount);
    to.rdfType1 = from.rdfType1;
    to.rdfType2 = from.rdfType2;
    to.rdfRmin = from.rdfRmin;
    to.rdfRmax = from.rdfRmax;
    to.msdFirst = from.msdFirst;
    to.msdLast = from.msdLast;
    to.msdPeriod = from.msdPeriod;
}

void makeVolumeFromSelection(const DocumentData& doc, AnalysisVolume& volume, const std::string& name, bool rdf,
                             bool msd, bool stress) {
    // The record may have been used before; copying a default one over it resets the step windows
    // and the other settings not assigned below.
    const AnalysisVolume defaults;
    copyVolume(volume, defaults);
    volume.name = name;
    volume.used = 1;
    volume.rdf = rdf;
    volume.msd = msd;
    volume.stress = stress;
    volume.atomCount = selectedAtomList(doc, volume.atoms, 0);
}

// `rows` is the caller's count and is not changed here, so the caller has to lower it. With 4 rows
// and row 1, records 2 and 3 move to 1 and 2, and record 3 loses its atoms.
void removeVolume(VolumeTable& table, int rows, int row) {
    if (row < 0 || row >= rows || rows > MAX_VOLUMES) return;
    for (int k = row; k + 1 < rows; ++k) copyVolume(table[size_t(k)], table[size_t(k + 1)]);
    AnalysisVolume& last = table[size_t(rows - 1)];
    last.atoms.removeAll();
    last.atomCount = 0;
}

void selectVolumeAtoms(DocumentData& doc, const AnalysisVolume& volume) {
    doc.selectNone();
    for (int32_t k = 0; k < volume.atomCount; ++k) selectAtom(doc, volume.atoms[uint32_t(k)]);
    doc.markChanged(DocumentChange::Selection);
}

void selectAllVolumeAtoms(DocumentData& doc) {
    doc.selectNone();
    for (int v = 0; v < doc.volumeCount && v < MAX_VOLUMES; ++v) {
        const AnalysisVolume& volume = doc.volumes[size_t(v)];
        for (int32_t k = 0; k < volume.atomCount; ++k) selectAtom(doc, volume.atoms[uint32_t(k)]);
    }
    doc.markChanged(DocumentChange::Selection);
}

void storeVolumes(DocumentData& doc, const VolumeTable& table, int rows,
                  const std::array<std::string, MAX_VOLUMES>& names) {
    if (rows > MAX_VOLUMES) rows = MAX_VOLUMES;
    for (int k = 0; k < rows; ++k) {
        copyVolume(doc.volumes[size_t(k)], table[size_t(k)]);
        doc.volumes[size_t(k)].name = names[size_t(k)];
    }
    // A negative `rows` skips the loop and stores no volumes. Records past the new count keep
    // their old contents but are no longer reached through volumeCount.
    doc.volumeCount = rows < 0 ? 0 : rows;
}

void loadVolumes(const DocumentData& doc, VolumeTable& table) {
    // Table records past the document's count stay as they were, so the caller must go by
    // volumeCount.
    for (int k = 0; k < doc.volumeCount && k < MAX_VOLUMES; ++k) copyVolume(table[size_t(k)], doc.volumes[size_t(k)]);
}

// --- Shock-wave groups

ShockGroupTexts proposedShockGroup(int rows) {
    return {"Shock" + std::to_string(rows + 1), "1", "0", "0", "0", "0"};
}

// "%g" keeps six significant digits, so a value that passes through these texts and back through
// applyShockTexts is rounded: 1.23456789 returns as 1.23457.
ShockGroupTexts shockGroupTexts(const ShockWaveGroup& group) {
    return {group.name,
            std::to_string(group.startStep),
            fmtLowerG(group.velocity),
            fmtLowerG(group.direction[0]),
            fmtLowerG(group.direction[1]),
            fmtLowerG(group.direction[2])};
}

void applyShockTexts(ShockWaveGroup& group, const ShockGroupTexts& texts) {
    group.name = texts.name;
    group.startStep = textInteger(texts.step);
    group.velocity = textNumber(texts.velocity);
    group.direction = {textNumber(texts.a), textNumber(texts.b), textNumber(texts.c)};
}

bool addShockGroup(DocumentData& doc, const ShockGroupTexts& texts) {
    // Tested before anything is written, so a full table leaves both the groups and the selection
    // untouched.
    if (doc.shockGroupCount < 0 || doc.shockGroupCount >= MAX_SHOCK_GROUPS) return false;
    ShockWaveGroup& group = doc.shockWaves[size_t(doc.shockGroupCount)];
    // The list must be taken before selectNone below clears the flags it is built from. With
    // nothing selected the group is still added, with no atoms.
    group.atomCount = selectedAtomList(doc, group.atoms, 1);
    applyShockTexts(group, texts);
    ++doc.shockGroupCount;
    doc.selectNone();
    return true;
}

void deleteShockGroup(DocumentData& doc, int index) {
    // A count above MAX_SHOCK_GROUPS would make the shift below run past the end of the array.
    if (index < 0 || index >= doc.shockGroupCount || doc.shockGroupCount > MAX_SHOCK_GROUPS) return;
    for (int k = index; k + 1 < doc.shockGroupCount; ++k) {
        ShockWaveGroup& to = doc.shockWaves[size_t(k)];
        const ShockWaveGroup& from = doc.shockWaves[size_t(k + 1)];
        to.name = from.name;
        to.velocity = from.velocity;
        to.startStep = from.startStep;
        to.direction = from.direction;
        to.atomCount = from.atomCount;
        copyList(to.atoms, from.atoms, from.atomCount);
    }
    ShockWaveGroup& last = doc.shockWaves[size_t(doc.shockGroupCount - 1)];
    last.atoms.removeAll();
    last.atomCount = 0;
    // Lowered last, because the shift and the choice of the freed record both use the old count.
    --doc.shockGroupCount;
}

void selectShockGroup(DocumentData& doc, int index) {
    // The selection is cleared even when `index` names no group.
    doc.selectNone();
    if (index < 0 || index >= doc.shockGroupCount || index >= MAX_SHOCK_GROUPS) return;
    const ShockWaveGroup& group = doc.shockWaves[size_t(index)];
    // Turns the stored 1-based number back into an index; a stored 0 becomes -1, which selectAtom
    // ignores.
    for (int32_t k = 0; k < group.atomCount; ++k) selectAtom(doc, group.atoms[uint32_t(k)] - 1);
    doc.markChanged(DocumentChange::Selection);
}

std::string shockVelocityFactorLabel(const DocumentData& doc) {
    return "Velocity reduced factor=" +
           velocityFactorText(reducedVelocityUnit(doc.massUnit, doc.energyUnit, doc.lengthUnit));
}

// --- Fixed atoms and centring

void addSelectedToFixedAtoms(DocumentData& doc) {
    for (int32_t i = 0; i < doc.atomCount; ++i)
        if (doc.atomSelected[uint32_t(i)] == 1) doc.fixedAtoms.setAtGrow(uint32_t(doc.fixedCount++), i);
    doc.selectNone();
}

void unfixAllAtoms(DocumentData& doc) {
    // Count and list are reset together, since selectFixedAtoms reads as many entries as the count
    // says.
    doc.fixedCount = 0;
    doc.fixedAtoms.removeAll();
}

void selectFixedAtoms(DocumentData& doc) {
    for (int32_t k = 0; k < doc.fixedCount; ++k) selectAtom(doc, doc.fixedAtoms[uint32_t(k)]);
    doc.markChanged(DocumentChange::Selection);
}

void centreAtoms(DocumentData& doc) {
    // Without atoms the averages would be 0 divided by 0.
    if (doc.atomCount <= 0) return;
    double sx = 0, sy = 0, sz = 0;
    for (int32_t i = 0; i < doc.atomCount; ++i) {
        sx += doc.atomX[uint32_t(i)];
        sy += doc.atomY[uint32_t(i)];
        sz += doc.atomZ[uint32_t(i)];
    }
    // The averages must be complete before the first atom moves, hence two passes. For x values 1,
    // 2 and 6 the average is 3, and they become -2, -1 and 3.
    const double cx = sx / doc.atomCount, cy = sy / doc.atomCount, cz = sz / doc.atomCount;
    for (int32_t i = 0; i < doc.atomCount; ++i) {
        doc.atomX[uint32_t(i)] -= cx;
        doc.atomY[uint32_t(i)] -= cy;
        doc.atomZ[uint32_t(i)] -= cz;
    }
    doc.markChanged(DocumentChange::Structure);
}

// --- The applied force's atom picks

ForcePickState& forcePickState() { return forcePicks; }

void restartForcePicks() { forcePicks = ForcePickState{}; }

// Works as a two-step switch on forcePicks.step: the first valid pick stores its position and
// moves to step 1, the second completes the pair and returns to 0.
ForcePick pickForceAtom(DocumentData& doc, int atom) {
    if (!isAtom(doc, atom)) return ForcePick::Ignored;
    // The position is stored as a copy, so the first pick keeps the place its atom had when it was
    // clicked.
    const Vec3 position{doc.atomX[uint32_t(atom)], doc.atomY[uint32_t(atom)], doc.atomZ[uint32_t(atom)]};
    doc.selectNone();
    if (forcePicks.step == 0) {
        forcePicks.first = position;
        selectAtom(doc, atom);
        doc.markChanged(DocumentChange::Selection);
        forcePicks.step = 1;
        return ForcePick::FirstAtom;
    }
    forcePicks.second = position;
    const Vec3 d{position[0] - forcePicks.first[0], position[1] - forcePicks.first[1],
                 position[2] - forcePicks.first[2]};
    // Two equal positions give no direction; picking the first atom again is the usual case.
    // Returning here leaves the step at 1 and the first position in place, so only the direction
    // atom has to be picked again.
    if (vectorLength(d) == 0.0) return ForcePick::Coincident;
    selectAtom(doc, atom);
    doc.markChanged(DocumentChange::Selection);
    forcePicks.step = 0;
    return ForcePick::DirectionAtom;
}
