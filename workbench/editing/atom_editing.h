// Editing of a document's atoms without any window: deleting, the selection
// rules of the editing commands, pasting copied-atoms text, tags, picks,
// selection by plane and type, shifted copies, moves, scaling and retyping.
// None of these takes an undo snapshot (the window's commands take it before
// them); each marks on the document what it changed (a change of the
// selection as one of its appearance), so the views follow whoever calls it.
#pragma once
#include <optional>
#include <string>

#include "document/document_data.h"

class ReferenceData;

// --- Selection and deletion

// Flips every selection flag and recounts.
void invertSelection(DocumentData& doc);

// Removes every atom and bond but keeps the type table (deleting atoms one
// by one down to none); removing atoms otherwise goes through
// deleteAllAtoms and deleteSelectedAtoms of builders/atom_deletion.h.
void emptyAtomsKeepingTypes(DocumentData& doc);

// --- Clipboard

// Adds the atoms of a copied-atoms text ("NumberAtoms=n" and n lines of type
// word and x y z) to the document, creating types for new words. An empty
// document first gets a cubic cell of 1 Å and an empty type table. A text
// without the count line adds nothing. Lines that cannot be read end the
// paste; a word that would need an eleventh type is skipped. Marks the
// document modified. Returns the number of atoms added.
int pasteAtomsText(DocumentData& doc, const ReferenceData& reference, const std::string& text);

// --- Tags

// Number shown for a new tag: the next entry's 1-based position.
std::string defaultTagName(const DocumentData& doc);
// Stores a tag and gives it to every selected atom; false (nothing stored)
// when the name or the value is already in the table or the table is full.
bool createTag(DocumentData& doc, const std::string& name, int32_t value);
// Value of the first tag with that name.
std::optional<int32_t> tagValueByName(const DocumentData& doc, const std::string& name);
// Deselects the selected atoms carrying the value.
void deselectByTag(DocumentData& doc, int32_t value);
// Removes the named tag from the table and from every atom (builder marks of
// the same number included), then deselects all. False when no tag has the
// name (nothing changes).
bool deleteTag(DocumentData& doc, const std::string& name);

// --- Picks

// What the window must do after a pick.
enum class PickEffect { None, RefreshSpheres, RebuildScene, AlreadyBonded };

// The document-wide conditions under which picks are ignored.
bool picksIgnored(const DocumentData& doc);
// A pick on a bond half joining atoms a and b while bonds are being removed.
PickEffect pickBond(DocumentData& doc, int a, int b);
// A pick on atom i with no dialog owning the picks: toggles the atom; in the
// add-bond mode the second of two selected atoms is bonded to the first
// (`doc.bondFirstAtom` remembers the first across picks). A first atom that
// is gone, unpicked or the same atom makes no bond: the pick starts a new
// one. An existing bond gives AlreadyBonded with nothing selected.
PickEffect pickAtom(DocumentData& doc, int atom);
// Toggles the atoms of a lasso (indices outside the document are skipped).
void toggleAtoms(DocumentData& doc, const int* atoms, int count);

// --- Selection by plane and type

// Selects the atoms on the origin's side of the lattice plane with
// intercepts a, b, c (cell units; 0 means parallel to that axis), atoms on
// the plane included, and stores the intercepts.
void selectByPlane(DocumentData& doc, double a, double b, double c);
// Selects exactly the atoms of the type with that name (none when no type
// has it).
void selectByTypeName(DocumentData& doc, const std::string& name);

// --- Copy, move, scale

// Rep copies of the selected atoms, the k-th shifted by k(A a + B b + C c),
// tagged 1 and selected; a negative count makes no copies.
void copySelectedAtoms(DocumentData& doc, double a, double b, double c, int rep);
// Whether Rep copies of the selection keep the document within
// MAX_BUILT_ATOMS atoms.
bool copiesFit(const DocumentData& doc, int rep);
// Shifts the selected atoms by X a + Y b + Z c.
void moveSelectedAtoms(DocumentData& doc, double x, double y, double z);
// Multiplies the Cartesian coordinates of the selected atoms by the factors.
void scaleSelectedAtoms(DocumentData& doc, double x, double y, double z);

// --- Types

// Gives the selected atoms the type named `name` (created with the element's
// mass when new), drops unused types, refreshes every type's colour and
// radius from the element display table and deselects all. False (nothing
// changed) when the name is empty or would need an eleventh type.
bool setSelectedType(DocumentData& doc, const ReferenceData& reference, const std::string& name);

// --- Adding atoms

// How far from the origin (Å, along x, y and z) an atom may be placed by
// hand. No structure the engine can hold in memory reaches that far (a
// million atoms fill a cube of a few hundred Å); a coordinate beyond it is
// a slip of the keyboard (1e9 for 1e0) that would leave one atom alone in a
// box of light years and the view's scale and the engine's neighbour grid
// with it.
constexpr double ATOM_COORDINATE_LIMIT = 1e6;
// The refusal of an atom placed at the Cartesian `position` (Å): the first
// coordinate beyond ATOM_COORDINATE_LIMIT, with the numbers; "" when it may
// stand there.
std::string atomPositionProblem(const Vec3& position);

enum class AddAtomResult { Added, InvalidSymbol, TooManyTypes };
// Appends an unselected, untagged atom of the element at the Cartesian
// position, creating the element's type (mass from the periodic table,
// display colour and radius of the document) when the document has none.
AddAtomResult addElementAtom(DocumentData& doc, const ReferenceData& reference, const std::string& symbol, double x,
                             double y, double z);

// Gives atom `atom` the type of the element (created with the element's
// mass, element value, display colour and radius when missing) and drops
// the types no atom uses any more.
AddAtomResult changeAtomElement(DocumentData& doc, const ReferenceData& reference, int atom, const std::string& symbol);
