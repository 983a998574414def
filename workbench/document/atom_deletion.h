// Removing atoms from a document, the data side of the Delete commands that
// every builder uses. No undo snapshot and no redraw: the calling command
// takes the one and does the other.
#pragma once

struct DocumentData;

// Empties the structure: atoms, bonds and type names; clears `nonPeriodic`
// and marks the document modified.
void deleteAllAtoms(DocumentData& doc);

// Removes the selected atoms in one pass, keeping the order of the others;
// bonds of removed atoms go and the later bond indices follow the new
// numbering. The flags decide, whatever `selectedCount` says. When nothing
// would remain the structure is emptied as by deleteAllAtoms. Afterwards
// nothing is selected and the document is marked modified. Returns the
// number of atoms removed (0 after emptying the structure).
int deleteSelectedAtoms(DocumentData& doc);
