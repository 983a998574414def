// The bond list of a document: a display aid built from interatomic distances
// and element bond radii, edited by picks. The engine never sees it.
#pragma once
#include <cstdint>

#include "document/growable_array.h"

struct DocumentData;
class WorkProgress;

// Clears the list and adds every pair i < j (i ascending, then j ascending)
// with bondMin * s <= d <= bondMax * s, d their distance and s the sum of
// their elements' bond radii.
void buildBondsByDistance(DocumentData& doc);

// Whether the bond list is what buildBondsByDistance would give for the
// structure as it stands: a search made it, or an edit that keeps it so
// (deleting atoms) vouched for it, and neither the atoms, their bond radii,
// the distance limits nor the list have changed since, or they are back as
// they were then (Undo). Costs one pass over the atoms and the list, so a
// large structure whose bonds follow it is not searched again after every
// change that leaves them as they were.
bool bondsMatchStructure(const DocumentData& doc);
// Vouches that the list is what a search gives for the structure as it
// stands now.
void markBondsMatchStructure(DocumentData& doc);
// How many searches by distance this program has made (every one, also
// those of findBondsByDistance): what an edit costs, for tests.
int64_t bondSearchCount();

// The same bonds found without touching the document, for a search the user
// may cancel: false (and `found` empty) when the progress stopped it. The
// window takes its undo snapshot only then, and hands the lists over (of
// the structure they were found in, which then matches them).
struct BondLists {
    IntArray first, second;
    int count = 0;
};
bool findBondsByDistance(const DocumentData& doc, BondLists& found, WorkProgress& progress);
void takeBonds(DocumentData& doc, BondLists& found);

// Removes the first bond joining atoms a and b, stored in either order. When
// that leaves no bond the remove-bond pick mode goes off; the document is
// marked modified. Returns false (and changes nothing) when no bond matches.
bool removeBond(DocumentData& doc, int a, int b);

// Removes every bond of atom a and lowers the stored indices above a by one,
// as deleting that atom requires.
void removeBondsOfAtom(DocumentData& doc, int a);
