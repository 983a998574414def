// The editing and building operations of the core mark what they change on
// the document themselves: a window that calls one cannot forget to show it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "builders/bicrystal.h"
#include "builders/grain_boundary.h"
#include "builders/lattice_redefinition.h"
#include "builders/surface.h"
#include "document/atom_deletion.h"
#include "document/bonds.h"
#include "document/display_settings.h"
#include "editing/atom_editing.h"
#include "tasks/atom_groups.h"
#include "workbench/builders/builder_fixture.h"

namespace {

// Runs a table of editing and building operations and checks that each reports its change on the
// document by itself. A row holds a name, a call and the kind of change expected. For each row a
// new copper crystal is made, two atoms are selected, a listener is attached and the revision
// counters are noted; then the call runs and the counters and the listener's record are checked. A
// new operation is covered by adding a row, with any preparation it needs inside its own call.
class CoreEditMarks : public BuilderTest {};

TEST_F(CoreEditMarks, EveryCoreEditMarksTheDocument) {
    struct Case {
        const char* name;
        std::function<void(DocumentData&)> edit;
        // Selection stands for edits that must leave the structure revision alone, Structure for
        // those that must raise it.
        DocumentChange kind;
    };
    const ReferenceData& ref = reference();
    // Gives all atoms one tag, for the rows whose operation picks its atoms by tag.
    auto tagAll = [](DocumentData& d, int32_t tag) {
        for (int i = 0; i < d.atomCount; ++i) d.atomTags[i] = tag;
    };
    const std::vector<Case> cases = {
        // The selection: only the atoms' colours change.
        {"invertSelection", [](DocumentData& d) { invertSelection(d); }, DocumentChange::Selection},
        {"toggleAtoms", [](DocumentData& d) { const int atoms[] = {2}; toggleAtoms(d, atoms, 1); },
         DocumentChange::Selection},
        {"pickAtom", [](DocumentData& d) { pickAtom(d, 3); }, DocumentChange::Selection},
        {"selectByPlane", [](DocumentData& d) { selectByPlane(d, 1, 1, 1); }, DocumentChange::Selection},
        {"selectByTypeName", [](DocumentData& d) { selectByTypeName(d, "Cu"); }, DocumentChange::Selection},
        {"deselectByTag", [](DocumentData& d) { deselectByTag(d, 0); }, DocumentChange::Selection},
        {"selectFixedAtoms",
         [](DocumentData& d) {
             // One entry is put in the fixed list first, so the operation has a fixed atom to
             // select.
             d.fixedAtoms.setAtGrow(0, 3);
             d.fixedCount = 1;
             selectFixedAtoms(d);
         },
         DocumentChange::Selection},
        // Atoms, types, tags and bonds.
        {"emptyAtomsKeepingTypes", [](DocumentData& d) { emptyAtomsKeepingTypes(d); }, DocumentChange::Structure},
        {"pasteAtomsText", [&ref](DocumentData& d) { pasteAtomsText(d, ref, "NumberAtoms=1\nCu 0.5 0.5 0.5\n"); },
         DocumentChange::Structure},
        {"createTag", [](DocumentData& d) { createTag(d, "g", 5); }, DocumentChange::Structure},
        {"deleteTag",
         [](DocumentData& d) {
             // The name g is entered by hand in slot 0, with the count set to match, so there is a
             // tag to delete.
             d.tagNames[0] = "g";
             d.tagValues[0] = 5;
             d.tagCount = 1;
             deleteTag(d, "g");
         },
         DocumentChange::Structure},
        {"copySelectedAtoms", [](DocumentData& d) { copySelectedAtoms(d, 0, 0, 1, 1); }, DocumentChange::Structure},
        {"moveSelectedAtoms", [](DocumentData& d) { moveSelectedAtoms(d, 0.1, 0, 0); }, DocumentChange::Structure},
        {"scaleSelectedAtoms", [](DocumentData& d) { scaleSelectedAtoms(d, 1.1, 1, 1); }, DocumentChange::Structure},
        {"setSelectedType", [&ref](DocumentData& d) { setSelectedType(d, ref, "Ni"); }, DocumentChange::Structure},
        {"addElementAtom", [&ref](DocumentData& d) { addElementAtom(d, ref, "Ni", 1, 1, 1); },
         DocumentChange::Structure},
        {"changeAtomElement", [&ref](DocumentData& d) { changeAtomElement(d, ref, 0, "Ni"); },
         DocumentChange::Structure},
        {"removeBond",
         [](DocumentData& d) {
             // Bond 0-1 is written by hand and the count set to 1, so the pair named in removeBond
             // exists whatever bonds the builder made.
             d.bondFirst.setAtGrow(0, 0);
             d.bondSecond.setAtGrow(0, 1);
             d.bondCount = 1;
             removeBond(d, 0, 1);
         },
         DocumentChange::Structure},
        {"deleteAllAtoms", [](DocumentData& d) { deleteAllAtoms(d); }, DocumentChange::Structure},
        {"deleteSelectedAtoms", [](DocumentData& d) { deleteSelectedAtoms(d); }, DocumentChange::Structure},
        {"setAllTypeRadii", [](DocumentData& d) { setAllTypeRadii(d, 0.9); }, DocumentChange::Structure},
        {"setTypeColor", [](DocumentData& d) { setTypeColor(d, 0, makeColor(1, 2, 3)); }, DocumentChange::Structure},
        {"centreAtoms", [](DocumentData& d) { centreAtoms(d); }, DocumentChange::Structure},
        // The builders.
        {"rebuildAsUnitCell", [](DocumentData& d) { rebuildAsUnitCell(d); }, DocumentChange::Structure},
        {"makeUnitCell", [](DocumentData& d) { makeUnitCell(d, {"8", "8", "8"}); }, DocumentChange::Structure},
        {"storeAsymmetricCell", [](DocumentData& d) { storeAsymmetricCell(d, {{"Cu", "0", "0", "0"}}); },
         DocumentChange::Structure},
        {"redefineLatticeCommand",
         [](DocumentData& d) { redefineLatticeCommand(d, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}); },
         DocumentChange::Structure},
        {"translateCrystal",
         [tagAll](DocumentData& d) {
             // The shift moves only atoms with the exact grain tag, so without this step it might
             // find none.
             tagAll(d, TAG_GRAIN_1);
             translateCrystal(d, 0.1, 0.1, 0, true);
         },
         DocumentChange::Structure},
        {"translateGrain",
         [tagAll](DocumentData& d) {
             tagAll(d, TAG_GRAIN_1);
             translateGrain(d, 0.1, 0.1, 0, true, false);
         },
         DocumentChange::Structure},
        {"addInterfaceTags",
         [tagAll](DocumentData& d) {
             tagAll(d, TAG_INTERFACE_1);
             addInterfaceTags(d);
         },
         DocumentChange::Structure},
        {"moveSurfaceMarker", [](DocumentData& d) { moveSurfaceMarker(d, 0, {0.1, 0.1, 0.1}); },
         DocumentChange::Structure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each row keeps one edit from affecting the next.
        DocumentData d(&ref);
        makeFcc(d, 3.61, {2, 1, 1});
        // Flags and count are set together; the operations on selected atoms need a selection to
        // work on.
        d.atomSelected[0] = d.atomSelected[1] = 1;
        d.selectedCount = 2;
        std::vector<DocumentChange> heard;
        // Attached after the crystal is made and the selection set, so what is heard comes from
        // the edit alone. The revisions are read at the same point for the same reason.
        d.setChangeListener([&heard](DocumentChange kind) { heard.push_back(kind); });
        const uint64_t revision = d.revision(), structure = d.structureRevision();

        c.edit(d);
        EXPECT_GT(d.revision(), revision);
        // ASSERT ends the whole test here, so rows after a silent one are not run, while the
        // EXPECT lines let the loop go on.
        ASSERT_FALSE(heard.empty());
        // An edit may report more than one kind; what counts is whether Structure is among them.
        // For a Selection row, hearing it even once is a failure.
        const bool structural = std::find(heard.begin(), heard.end(), DocumentChange::Structure) != heard.end();
        EXPECT_EQ(structural, c.kind == DocumentChange::Structure);
        EXPECT_EQ(d.structureRevision() > structure, c.kind == DocumentChange::Structure);
    }
}

}  // namespace
