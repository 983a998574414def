#include "document/atom_deletion.h"

#include <vector>

#include "document/bonds.h"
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
    doc.markModified();
    doc.nonPeriodic = 0;
    doc.markChanged(DocumentChange::Structure);
}

int deleteSelectedAtoms(DocumentData& doc) {
    if (doc.atomCount == doc.selectedCount) {
        deleteAllAtoms(doc);
        return doc.atomCount;
    }
    // Bonds by distance of the atoms that stay are the old ones between
    // them, in the same order: a list that was what a search gives stays so,
    // and bonds that follow the structure need no new search.
    const bool bondsFound = doc.autoBonds != 0 && bondsMatchStructure(doc);
    // The atoms that stay move down over the removed ones; newIndex says
    // where each went (-1: removed).
    std::vector<int> newIndex(size_t(doc.atomCount), -1);
    int removed = 0;
    for (int i = 0; i < doc.atomCount; ++i) {
        if (doc.atomSelected[i] == 1) {
            ++removed;
            continue;
        }
        const int a = i - removed;
        newIndex[size_t(i)] = a;
        doc.atomSelected[a] = doc.atomSelected[i];
        doc.atomTags[a] = doc.atomTags[i];
        doc.atomTypes[a] = doc.atomTypes[i];
        doc.atomX[a] = doc.atomX[i];
        doc.atomY[a] = doc.atomY[i];
        doc.atomZ[a] = doc.atomZ[i];
    }
    // The bonds between atoms that stay, in their order, renumbered: one pass
    // over the list, however many atoms go. (A number past the atoms moves
    // down by all that went; a negative one stays.)
    const int count = doc.atomCount;
    auto renumbered = [&](int atom) {
        return atom < 0 ? atom : atom >= count ? atom - removed : newIndex[size_t(atom)];
    };
    int kept = 0;
    for (int b = 0; b < doc.bondCount; ++b) {
        const int first = renumbered(doc.bondFirst[b]), second = renumbered(doc.bondSecond[b]);
        const bool gone = (doc.bondFirst[b] >= 0 && doc.bondFirst[b] < count && first < 0) ||
                          (doc.bondSecond[b] >= 0 && doc.bondSecond[b] < count && second < 0);
        if (gone) continue;
        doc.bondFirst[kept] = first;
        doc.bondSecond[kept] = second;
        ++kept;
    }
    doc.bondCount = kept;
    const int remaining = doc.atomCount - removed;
    if (remaining == 0) {
        deleteAllAtoms(doc);
        return doc.atomCount;
    }
    doc.atomCount = remaining;
    doc.copyCursor = remaining;
    // The arrays give back their room when much of it is free; a few atoms
    // less keep it (a copy of a large structure's arrays takes a while).
    const bool trim = uint64_t(removed) * 4 >= doc.atomX.capacity();
    for (DoubleArray* a : {&doc.atomX, &doc.atomY, &doc.atomZ})
        trim ? a->reallocate(uint32_t(remaining)) : a->truncate(uint32_t(remaining));
    for (IntArray* a : {&doc.atomTypes, &doc.atomTags, &doc.atomSelected})
        trim ? a->reallocate(uint32_t(remaining)) : a->truncate(uint32_t(remaining));
    doc.selectNone();
    doc.markModified();
    if (bondsFound) markBondsMatchStructure(doc);
    doc.markChanged(DocumentChange::Structure);
    return removed;
}
