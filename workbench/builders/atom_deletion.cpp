/*
 * Removes all or the selected atoms of a document and keeps its parallel atom arrays, bonds and
 * counters in step. A partial deletion closes the gaps in one pass, renumbering the bonds at each
 * removed atom; when no atom is left it falls back on deleteAllAtoms, which also clears the type
 * names.
 */
#include "builders/atom_deletion.h"

#include "document/document_data.h"

void deleteAllAtoms(DocumentData& doc) {
    doc.selectNone();
    for (DoubleArray* a : {&doc.atomX, &doc.atomY, &doc.atomZ}) a->removeAll();
    for (IntArray* a : {&doc.atomTypes, &doc.atomTags, &doc.atomSelected}) a->removeAll();
    if (doc.bondCount != 0) {
        doc.bondFirst.removeAll();
        doc.bondSecond.removeAll();
        doc.bondCount = 0;
    }
    doc.atomCount = 0;
    doc.copyCursor = 0;
    doc.selectedCount = 0;
    doc.numTypes = 0;
    for (std::string& name : doc.typeNames) name.clear();
    doc.modified = 1;
    doc.nonPeriodic = 0;
}

namespace {

// Drops every bond of atom a and renumbers the bonds of the atoms after it.
void dropBondsOf(DocumentData& doc, int a) {
    // kept never runs ahead of b, so the list can be compacted in place. Removing atom 2 turns the
    // bond 1-4 into 1-3.
    int kept = 0;
    for (int b = 0; b < doc.bondCount; ++b) {
        int first = doc.bondFirst[b], second = doc.bondSecond[b];
        if (first == a || second == a) continue;
        doc.bondFirst[kept] = first > a ? first - 1 : first;
        doc.bondSecond[kept] = second > a ? second - 1 : second;
        ++kept;
    }
    doc.bondCount = kept;
}

}  // namespace

int deleteSelectedAtoms(DocumentData& doc) {
    if (doc.atomCount == doc.selectedCount) {
        deleteAllAtoms(doc);
        return doc.atomCount;
    }
    int removed = 0;
    for (int i = 0; i < doc.atomCount; ++i) {
        // An atom moves down by the number removed before it. A selected atom is copied too, but
        // the next atom overwrites its slot.
        const int a = i - removed;
        const bool selected = doc.atomSelected[i] == 1;
        doc.atomSelected[a] = doc.atomSelected[i];
        doc.atomTags[a] = doc.atomTags[i];
        doc.atomTypes[a] = doc.atomTypes[i];
        doc.atomX[a] = doc.atomX[i];
        doc.atomY[a] = doc.atomY[i];
        doc.atomZ[a] = doc.atomZ[i];
        if (selected) {
            // The bonds already carry the numbering left by earlier removals, so the compacted
            // index a is passed, not i: when atoms 1 and 3 go, atom 3 is number 2 by then.
            dropBondsOf(doc, a);
            ++removed;
        }
    }
    const int remaining = doc.atomCount - removed;
    // Reached when the flags mark every atom although selectedCount differed from atomCount.
    if (remaining == 0) {
        deleteAllAtoms(doc);
        return doc.atomCount;
    }
    doc.atomCount = remaining;
    doc.copyCursor = remaining;
    for (DoubleArray* a : {&doc.atomX, &doc.atomY, &doc.atomZ}) a->reallocate(uint32_t(remaining));
    for (IntArray* a : {&doc.atomTypes, &doc.atomTags, &doc.atomSelected}) a->reallocate(uint32_t(remaining));
    doc.selectNone();
    doc.modified = 1;
    return removed;
}
