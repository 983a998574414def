// The bond list of a document: a display aid built from interatomic distances
// and element bond radii, edited by picks. The engine never sees it.
#pragma once

struct DocumentData;

// Clears the list and adds every pair i < j (i ascending, then j ascending)
// with bondMin * s <= d <= bondMax * s, d their distance and s the sum of
// their elements' bond radii.
void buildBondsByDistance(DocumentData& doc);

// Removes the first bond joining atoms a and b, stored in either order. When
// that leaves no bond the remove-bond pick mode goes off; the document is
// marked modified. Returns false (and changes nothing) when no bond matches.
bool removeBond(DocumentData& doc, int a, int b);

// Removes every bond of atom a and lowers the stored indices above a by one,
// as deleting that atom requires.
void removeBondsOfAtom(DocumentData& doc, int a);
