#include "tasks/atom_groups.h"

#include <gtest/gtest.h>

#include <vector>

#include "workbench/tasks/job_fixtures.h"

namespace {

// A document of `n` atoms of one type on a line, 1 Å apart.
void lineOfAtoms(DocumentData& d, int n) {
    setTypes(d, {"Ar"}, {39.948});
    for (int i = 0; i < n; ++i) d.setAtom(uint32_t(i), i, 0, 0, 1, 0, 0);
    d.atomCount = n;
}

void select(DocumentData& d, const std::vector<int>& atoms) {
    d.selectNone();
    for (int i : atoms) d.atomSelected[uint32_t(i)] = 1;
    d.selectedCount = int32_t(atoms.size());
}

std::vector<int> selected(const DocumentData& d) {
    std::vector<int> atoms;
    for (int i = 0; i < d.atomCount; ++i)
        if (d.atomSelected[uint32_t(i)] == 1) atoms.push_back(i);
    return atoms;
}

std::vector<int> members(const IntArray& list, int count) {
    std::vector<int> atoms;
    for (int k = 0; k < count; ++k) atoms.push_back(list[uint32_t(k)]);
    return atoms;
}

}  // namespace

TEST(AnalysisVolumes, MadeFromTheSelectionAndRemovedInOrder) {
    DocumentData d;
    lineOfAtoms(d, 10);
    const int before = volumeNamesGiven();
    EXPECT_EQ(nextVolumeName(), "vol" + std::to_string(before + 1));
    EXPECT_EQ(nextVolumeName(), "vol" + std::to_string(before + 2));
    EXPECT_EQ(volumeNamesGiven(), before + 2);
    // A name that would share a result file with one taken is passed over.
    const int given = volumeNamesGiven();
    EXPECT_EQ(nextVolumeName({"VOL" + std::to_string(given + 1)}), "vol" + std::to_string(given + 2));
    std::vector<std::string> taken;
    for (int k = 0; k < 20; ++k) {
        const std::string name = nextVolumeName(taken);
        for (const std::string& other : taken) EXPECT_EQ(sharedVolumeResultFile(other, name), "") << other << " " << name;
        taken.push_back(name);
    }

    VolumeTable table;
    select(d, {7, 2, 5});
    makeVolumeFromSelection(d, table[0], "first", true, false, true);
    EXPECT_EQ(members(table[0].atoms, table[0].atomCount), (std::vector<int>{2, 5, 7}));
    EXPECT_EQ(table[0].used, 1);
    EXPECT_EQ(table[0].rdf + 2 * table[0].msd + 4 * table[0].stress, 5);
    EXPECT_EQ(table[0].rdfType1, 1);
    EXPECT_EQ(table[0].rdfType2, 1);
    EXPECT_EQ(table[0].rdfRmin, 0.1);
    EXPECT_EQ(table[0].rdfRmax, 5);
    EXPECT_EQ(table[0].msdLast, 1000);
    select(d, {0});
    makeVolumeFromSelection(d, table[1], "second", false, true, false);
    table[1].msdPeriod = 7;
    select(d, {8, 9});
    makeVolumeFromSelection(d, table[2], "third", false, false, false);

    // Deleting the middle one moves the last up with all it holds.
    removeVolume(table, 3, 1);
    EXPECT_EQ(table[1].name, "third");
    EXPECT_EQ(members(table[1].atoms, table[1].atomCount), (std::vector<int>{8, 9}));
    EXPECT_EQ(table[1].msdPeriod, 1);
    EXPECT_EQ(table[2].atomCount, 0);
    EXPECT_EQ(table[0].name, "first");

    std::array<std::string, MAX_VOLUMES> names;
    names[0] = "edited";
    names[1] = "third";
    storeVolumes(d, table, 2, names);
    EXPECT_EQ(d.volumeCount, 2);
    EXPECT_EQ(d.volumes[0].name, "edited");
    EXPECT_EQ(members(d.volumes[1].atoms, d.volumes[1].atomCount), (std::vector<int>{8, 9}));
    // The document's records are copies: the working table may go on.
    table[1].atoms[0] = 3;
    EXPECT_EQ(d.volumes[1].atoms[0], 8);
    VolumeTable reloaded;
    loadVolumes(d, reloaded);
    EXPECT_EQ(reloaded[0].name, "edited");
    EXPECT_EQ(members(reloaded[0].atoms, reloaded[0].atomCount), (std::vector<int>{2, 5, 7}));
}

TEST(AnalysisVolumes, SelectingSkipsAtomsThatAreGone) {
    DocumentData d;
    lineOfAtoms(d, 10);
    VolumeTable table;
    select(d, {1, 2, 8, 9});
    makeVolumeFromSelection(d, table[0], "a", false, false, false);
    select(d, {2, 3});
    makeVolumeFromSelection(d, table[1], "b", false, false, false);
    std::array<std::string, MAX_VOLUMES> names{"a", "b"};
    storeVolumes(d, table, 2, names);

    // Shared atoms are selected once; what was selected before is not.
    select(d, {5});
    selectAllVolumeAtoms(d);
    EXPECT_EQ(selected(d), (std::vector<int>{1, 2, 3, 8, 9}));
    EXPECT_EQ(d.selectedCount, 5);

    // Fewer atoms now: the volume keeps its list, selecting skips 8 and 9.
    d.atomCount = 8;
    selectVolumeAtoms(d, d.volumes[0]);
    EXPECT_EQ(selected(d), (std::vector<int>{1, 2}));
    EXPECT_EQ(d.selectedCount, 2);
    EXPECT_EQ(d.volumes[0].atomCount, 4);
}

TEST(ShockGroups, AddEditDeleteAndSelect) {
    DocumentData d;
    lineOfAtoms(d, 12);
    EXPECT_EQ(proposedShockGroup(0).name, "Shock1");
    EXPECT_EQ(proposedShockGroup(2).name, "Shock3");
    const ShockGroupTexts proposal = proposedShockGroup(0);
    EXPECT_EQ(proposal.step + proposal.velocity + proposal.a + proposal.b + proposal.c, "10000");

    select(d, {3, 4, 7, 8, 9});
    ASSERT_TRUE(addShockGroup(d, {"Piston", "12.7", "0.5", "1", "0", "x"}));
    EXPECT_EQ(d.shockGroupCount, 1);
    const ShockWaveGroup& g = d.shockWaves[0];
    EXPECT_EQ(members(g.atoms, g.atomCount), (std::vector<int>{4, 5, 8, 9, 10}));  // 1-based
    EXPECT_EQ(g.startStep, 12);
    EXPECT_EQ(g.velocity, 0.5);
    EXPECT_EQ(g.direction, (std::array<double, 3>{1, 0, 0}));
    EXPECT_EQ(d.selectedCount, 0);

    select(d, {0});
    ASSERT_TRUE(addShockGroup(d, proposedShockGroup(1)));
    select(d, {11});
    ASSERT_TRUE(addShockGroup(d, {"Third", "3", "0.123456789", "0", "0", "1"}));
    EXPECT_EQ(shockGroupTexts(d.shockWaves[2]).velocity, "0.123457");
    EXPECT_EQ(shockGroupTexts(d.shockWaves[2]).step, "3");

    selectShockGroup(d, 0);
    EXPECT_EQ(selected(d), (std::vector<int>{3, 4, 7, 8, 9}));
    EXPECT_EQ(d.selectedCount, 5);

    deleteShockGroup(d, 1);
    EXPECT_EQ(d.shockGroupCount, 2);
    EXPECT_EQ(d.shockWaves[1].name, "Third");
    EXPECT_EQ(members(d.shockWaves[1].atoms, d.shockWaves[1].atomCount), (std::vector<int>{12}));
    EXPECT_EQ(d.shockWaves[1].direction[2], 1);
    EXPECT_EQ(d.shockWaves[2].atomCount, 0);

    // Atoms that are gone are not selected.
    d.atomCount = 9;
    selectShockGroup(d, 0);
    EXPECT_EQ(selected(d), (std::vector<int>{3, 4, 7, 8}));
    EXPECT_EQ(d.selectedCount, 4);

    // Editing changes the values, not the atoms.
    applyShockTexts(d.shockWaves[0], {"P", "-4", "2", "0", "1", "0"});
    EXPECT_EQ(d.shockWaves[0].startStep, -4);
    EXPECT_EQ(d.shockWaves[0].atomCount, 5);

    // The table has room for 20 groups.
    d.atomCount = 12;
    while (d.shockGroupCount < MAX_SHOCK_GROUPS) {
        select(d, {1});
        ASSERT_TRUE(addShockGroup(d, proposedShockGroup(d.shockGroupCount)));
    }
    select(d, {1});
    EXPECT_FALSE(addShockGroup(d, proposedShockGroup(d.shockGroupCount)));
    EXPECT_EQ(d.shockGroupCount, MAX_SHOCK_GROUPS);
    EXPECT_EQ(d.selectedCount, 1);

    EXPECT_EQ(shockVelocityFactorLabel(d), "Velocity reduced factor=9.8226 km/s");
}

TEST(FixedAtoms, AddSelectAndUnfix) {
    DocumentData d;
    lineOfAtoms(d, 6);
    select(d, {1, 3, 4});
    addSelectedToFixedAtoms(d);
    EXPECT_EQ(d.fixedCount, 3);
    EXPECT_EQ(d.selectedCount, 0);
    EXPECT_TRUE(selected(d).empty());
    select(d, {3});
    addSelectedToFixedAtoms(d);
    EXPECT_EQ(members(d.fixedAtoms, d.fixedCount), (std::vector<int>{1, 3, 4, 3}));

    // Added to the selection; an atom listed twice or already selected
    // counts once.
    select(d, {0, 3});
    selectFixedAtoms(d);
    EXPECT_EQ(selected(d), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(d.selectedCount, 4);
    d.atomCount = 4;
    d.selectNone();
    selectFixedAtoms(d);
    EXPECT_EQ(selected(d), (std::vector<int>{1, 3}));

    unfixAllAtoms(d);
    EXPECT_EQ(d.fixedCount, 0);
    select(d, {2});
    addSelectedToFixedAtoms(d);
    EXPECT_EQ(members(d.fixedAtoms, d.fixedCount), (std::vector<int>{2}));
}

TEST(Centring, MovesTheCentroidToTheOrigin) {
    DocumentData d;
    setTypes(d, {"Ar"}, {39.948});
    d.setAtom(0, 0, 0, 0, 1, 0, 0);
    d.setAtom(1, 2, 4, 6, 1, 0, 0);
    d.atomCount = 2;
    d.fixedAtoms.setAtGrow(0, 1);
    d.fixedCount = 1;
    centreAtoms(d);
    EXPECT_EQ(d.atomX[0], -1);
    EXPECT_EQ(d.atomY[0], -2);
    EXPECT_EQ(d.atomZ[0], -3);
    EXPECT_EQ(d.atomX[1], 1);
    EXPECT_EQ(d.atomZ[1], 3);
    centreAtoms(d);
    EXPECT_EQ(d.atomY[1], 2);
    EXPECT_EQ(d.fixedCount, 1);
    DocumentData empty;
    centreAtoms(empty);  // nothing to divide by
    EXPECT_EQ(empty.atomCount, 0);
}

TEST(ForcePicks, FirstAtomDirectionAtomAndCoincidentPlaces) {
    DocumentData d;
    lineOfAtoms(d, 10);
    d.setAtom(10, 4, 0, 0, 1, 0, 0);  // at atom 4's place
    d.atomCount = 11;
    restartForcePicks();
    EXPECT_EQ(pickForceAtom(d, 4), ForcePick::FirstAtom);
    EXPECT_EQ(selected(d), (std::vector<int>{4}));
    EXPECT_EQ(forcePickState().step, 1);
    EXPECT_EQ(pickForceAtom(d, 9), ForcePick::DirectionAtom);
    EXPECT_EQ(selected(d), (std::vector<int>{9}));
    EXPECT_EQ(d.selectedCount, 1);
    EXPECT_EQ(forcePickState().step, 0);

    // The same atom twice, or another at its place: no direction; the next
    // pick is the direction atom again.
    EXPECT_EQ(pickForceAtom(d, 4), ForcePick::FirstAtom);
    EXPECT_EQ(pickForceAtom(d, 4), ForcePick::Coincident);
    EXPECT_EQ(d.selectedCount, 0);
    EXPECT_EQ(pickForceAtom(d, 10), ForcePick::Coincident);
    EXPECT_EQ(forcePickState().step, 1);
    EXPECT_EQ(pickForceAtom(d, 2), ForcePick::DirectionAtom);
    // A complete pair: the next pick starts a new one.
    EXPECT_EQ(pickForceAtom(d, 7), ForcePick::FirstAtom);

    EXPECT_EQ(pickForceAtom(d, 11), ForcePick::Ignored);
    EXPECT_EQ(pickForceAtom(d, -1), ForcePick::Ignored);
    EXPECT_EQ(forcePickState().step, 1);
    restartForcePicks();
    EXPECT_EQ(forcePickState().step, 0);
}
