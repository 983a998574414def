/*
 * Changes the atoms, bonds, tags, types and selection held in a DocumentData, with no state of its
 * own between calls. Atoms and bonds are appended by writing at the index equal to the count and
 * then raising the count. Type numbers on atoms are 1-based, while the type arrays are 0-based, so
 * type k has its data at k - 1. Functions that touch atomSelected keep selectedCount in step with
 * it, and finish by marking the document as changed in its selection or its structure.
 */
#include "editing/atom_editing.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "document/atom_deletion.h"
#include "document/bonds.h"
#include "platform/number_text.h"
#include "document/reference_data.h"
#include "formats/format_support.h"

// --- Selection and deletion

void invertSelection(DocumentData& doc) {
    int n = 0;
    for (int i = 0; i < doc.atomCount; ++i) {
        // A flag counts as selected when it is exactly 1; another value is taken as unselected and
        // becomes 1.
        doc.atomSelected[i] = doc.atomSelected[i] == 1 ? 0 : 1;
        n += doc.atomSelected[i];
    }
    doc.selectedCount = n;
    doc.markChanged(DocumentChange::Selection);
}

void emptyAtomsKeepingTypes(DocumentData& doc) {
    // These copies must be taken before deleteAllAtoms and written back after it, so that the type
    // table outlives whatever the deletion resets.
    const auto names = doc.typeNames;
    const int32_t types = doc.numTypes;
    const uint8_t nonPeriodic = doc.nonPeriodic;
    deleteAllAtoms(doc);
    doc.atomColors.clear();
    doc.typeNames = names;
    doc.numTypes = types;
    doc.nonPeriodic = nonPeriodic;
    doc.markChanged(DocumentChange::Structure);
}

// --- Clipboard

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// scanf "%s": blanks skipped, then the run of non-blank characters.
bool scanWord(std::string_view text, std::string& word, size_t& consumed) {
    size_t p = 0;
    while (p < text.size() && isBlank(text[p])) ++p;
    size_t start = p;
    while (p < text.size() && !isBlank(text[p])) ++p;
    if (p == start) return false;
    word.assign(text.substr(start, p - start));
    consumed = p;
    return true;
}

// The type named `word`, added with its element's data when new; 0 when the
// table is full.
int pasteType(DocumentData& doc, const ReferenceData& reference, const std::string& word) {
    for (int t = 0; t < doc.numTypes && t < MAX_TYPES; ++t)
        if (doc.typeNames[t] == word) return t + 1;
    const int t = doc.appendType(word) - 1;
    // appendType returns a 1-based number, or 0 when there is no room, which shows here as t = -1.
    if (t < 0) return 0;
    const int element = reference.elementIndexBySymbol(word);
    // An index of ELEMENT_COUNT or more means that the word is no element. Such a type is still
    // created, with mass 0, element value 0, colour 0 and radius 0.5.
    const bool known = element < ELEMENT_COUNT;
    doc.typeMasses[t] = known ? reference.elements[element].mass : 0.0;
    doc.typeElementValues[t] = known ? reference.elements[element].value1 : 0.0;
    doc.typeColors[t] = known ? doc.elementColors[element] : 0;
    doc.typeRadii[t] = known ? doc.elementRadii[element] : 0.5;
    return t + 1;
}

}  // namespace

// For "NumberAtoms=2", "C 0 0 0" and "O 0 0 1.2" on three lines, count becomes 2 and each pass of
// the loop first steps over a line feed, so the first pass reads the C line and the second the O
// line. With a count of 5 the third pass finds no further line feed and the paste ends with 2
// atoms.
int pasteAtomsText(DocumentData& doc, const ReferenceData& reference, const std::string& clipboard) {
    std::string text;
    for (char c : clipboard) {
        // The text ends at the first null character, and carriage returns are dropped so that
        // Windows line ends read like plain line feeds.
        if (c == '\0') break;
        if (c != '\r') text.push_back(c);
    }
    // This runs before the count line is checked, so an empty document gets the 1 by 1 by 1 cell
    // and the cleared type table even when the text then adds nothing.
    if (doc.atomCount == 0) {
        doc.cellA = doc.cellB = doc.cellC = 1;
        doc.cellAlpha = doc.cellBeta = doc.cellGamma = 90;
        doc.cellVectorsFromParameters();
        for (std::string& name : doc.typeNames) name.clear();
        doc.numTypes = 0;
    }
    doc.markModified();
    doc.markChanged(DocumentChange::Structure);
    const std::string head = "NumberAtoms=";
    int count = 0;
    if (text.compare(0, head.size(), head) != 0 || !scanInt(std::string_view(text).substr(head.size()), count))
        return 0;

    int added = 0;
    std::string_view rest(text);
    for (int k = 0; k < count; ++k) {
        // Each atom is on the line after the previous one; a text that runs
        // out of lines ends the paste rather than reading a line twice.
        size_t lineFeed = rest.find('\n');
        if (lineFeed == std::string_view::npos) break;
        rest.remove_prefix(lineFeed + 1);
        std::string word;
        size_t used = 0;
        double r[3];
        if (!scanWord(rest, word, used)) break;
        std::string_view numbers = rest.substr(used);
        bool ok = true;
        for (double& value : r) {
            size_t n = 0;
            if (!scanDouble(numbers, value, &n)) {
                ok = false;
                break;
            }
            numbers.remove_prefix(n);
        }
        // The atom is written after its word and all three numbers were read, so a broken line
        // leaves neither half an atom nor a new type.
        if (!ok) break;
        const int type = pasteType(doc, reference, word);
        // A skipped atom still uses up one pass of count; the next pass moves on to the following
        // line by itself.
        if (type == 0) continue;
        doc.setAtom(uint32_t(doc.atomCount), r[0], r[1], r[2], type, 0, 0);
        ++doc.atomCount;
        ++added;
    }
    doc.copyCursor = doc.atomCount;
    doc.markChanged(DocumentChange::Structure);
    return added;
}

// --- Tags

std::string defaultTagName(const DocumentData& doc) { return "Group" + std::to_string(doc.tagCount + 1); }

bool createTag(DocumentData& doc, const std::string& name, int32_t value) {
    if (doc.tagCount < 0 || doc.tagCount >= MAX_TAGS) return false;
    // Values must be unique as well as names, because atoms store the value alone and
    // deselectByTag and deleteTag find their atoms by it.
    for (int k = 0; k < doc.tagCount; ++k)
        if (doc.tagValues[k] == value || doc.tagNames[k] == name) return false;
    doc.tagNames[doc.tagCount] = name;
    doc.tagValues[doc.tagCount] = value;
    // An atom holds one tag value, so the new one replaces whatever the selected atom carried
    // before.
    for (int i = 0; i < doc.atomCount; ++i)
        if (doc.atomSelected[i] == 1) doc.atomTags[i] = value;
    ++doc.tagCount;
    doc.markChanged(DocumentChange::Structure);
    return true;
}

std::optional<int32_t> tagValueByName(const DocumentData& doc, const std::string& name) {
    for (int k = 0; k < doc.tagCount && k < MAX_TAGS; ++k)
        if (doc.tagNames[k] == name) return doc.tagValues[k];
    return std::nullopt;
}

void deselectByTag(DocumentData& doc, int32_t value) {
    for (int i = 0; i < doc.atomCount; ++i) {
        if (doc.atomSelected[i] != 1 || doc.atomTags[i] != value) continue;
        doc.atomSelected[i] = 0;
        // The count is lowered rather than rebuilt, so it must have been right on entry.
        --doc.selectedCount;
    }
    doc.markChanged(DocumentChange::Selection);
}

bool deleteTag(DocumentData& doc, const std::string& name) {
    int entry = -1;
    for (int k = 0; k < doc.tagCount && k < MAX_TAGS; ++k)
        if (doc.tagNames[k] == name) {
            entry = k;
            break;
        }
    if (entry < 0) return false;
    // The value is read before the entries move down, since the shift overwrites this entry and
    // the atoms are cleared by value afterwards.
    const int32_t value = doc.tagValues[entry];
    // Closes the gap so that the used entries stay contiguous from 0: deleting entry 1 of 4 moves
    // 2 to 1 and 3 to 2, and the old last place, 3, is then blanked.
    for (int k = entry; k + 1 < doc.tagCount; ++k) {
        doc.tagNames[k] = doc.tagNames[k + 1];
        doc.tagValues[k] = doc.tagValues[k + 1];
    }
    --doc.tagCount;
    doc.tagNames[doc.tagCount].clear();
    doc.tagValues[doc.tagCount] = 0;
    for (int i = 0; i < doc.atomCount; ++i)
        if (doc.atomTags[i] == value) doc.atomTags[i] = 0;
    doc.selectNone();
    doc.markChanged(DocumentChange::Structure);
    return true;
}

// --- Picks

bool picksIgnored(const DocumentData& doc) {
    return doc.atomCount == 0 || doc.showSelectedOnly != 0 || doc.openDialogFlags.cleave != 0;
}

PickEffect pickBond(DocumentData& doc, int a, int b) {
    // Outside the remove-bond mode a pick on a bond does nothing; within that mode pickAtom
    // ignores atoms, so the two never act on the same mode.
    if (picksIgnored(doc) || doc.removeBondMode == 0) return PickEffect::None;
    return removeBond(doc, a, b) ? PickEffect::RebuildScene : PickEffect::None;
}

PickEffect pickAtom(DocumentData& doc, int i) {
    if (picksIgnored(doc) || i < 0 || i >= doc.atomCount) return PickEffect::None;
    if (doc.removeBondMode != 0) return PickEffect::None;
    // The toggle comes before the add-bond rules below, which therefore judge the selection as it
    // stands after this pick.
    doc.atomSelected[i] = doc.atomSelected[i] == 1 ? 0 : 1;
    doc.selectedCount += doc.atomSelected[i] == 1 ? 1 : -1;
    doc.markChanged(DocumentChange::Selection);
    if (doc.addBondMode == 0) return PickEffect::RefreshSpheres;
    int32_t& first = doc.bondFirstAtom;
    if (doc.atomSelected[i] == 0) {
        // Unpicking the remembered atom must forget it, or a later pick could be paired with an
        // atom the user let go.
        if (first == i) first = -1;
        return doc.selectedCount == 0 ? PickEffect::None : PickEffect::RefreshSpheres;
    }
    if (doc.selectedCount == 1) {
        first = i;
        return PickEffect::RefreshSpheres;
    }
    // With three or more atoms selected there is no clear pair, so no bond is made and the
    // selection stays.
    if (doc.selectedCount != 2) return PickEffect::None;
    // The first atom must still be an atom of this document, another one,
    // and picked: a selection made otherwise (or atoms deleted since) makes
    // this pick the first atom of a new bond instead.
    if (first < 0 || first >= doc.atomCount || first == i || doc.atomSelected[first] != 1) {
        doc.selectNone();
        doc.atomSelected[i] = 1;
        doc.selectedCount = 1;
        first = i;
        return PickEffect::RefreshSpheres;
    }
    for (int k = 0; k < doc.bondCount; ++k) {
        int a = doc.bondFirst[k], b = doc.bondSecond[k];
        // A bond may be stored in either order, so both are compared: picking 7 and then 3 finds a
        // bond stored as 3, 7.
        if ((a == first && b == i) || (a == i && b == first)) {
            doc.selectNone();
            first = -1;
            return PickEffect::AlreadyBonded;
        }
    }
    doc.bondFirst.setAtGrow(uint32_t(doc.bondCount), first);
    doc.bondSecond.setAtGrow(uint32_t(doc.bondCount), i);
    ++doc.bondCount;
    doc.selectNone();
    // Clearing the selection and the remembered atom together lets the next pick start a new pair.
    first = -1;
    doc.markModified();
    doc.markChanged(DocumentChange::Structure);
    return PickEffect::RebuildScene;
}

void toggleAtoms(DocumentData& doc, const int* atoms, int count) {
    for (int k = 0; k < count; ++k) {
        int i = atoms[k];
        // Skips indices outside the document. An index listed twice is toggled twice and ends as
        // it began, with the count unchanged.
        if (i < 0 || i >= doc.atomCount) continue;
        doc.atomSelected[i] = doc.atomSelected[i] == 1 ? 0 : 1;
        doc.selectedCount += doc.atomSelected[i] == 1 ? 1 : -1;
    }
    doc.markChanged(DocumentChange::Selection);
}

// --- Selection by plane and type

void selectByPlane(DocumentData& doc, double a, double b, double c) {
    doc.planeIntercepts = {a, b, c};
    // A zero intercept stands for a plane that never meets that axis. It is replaced by a crossing
    // 1e15 cells away, which makes the plane practically parallel to the axis and keeps the three
    // points distinct.
    const double ta = a == 0 ? 1e15 : a, tb = b == 0 ? 1e15 : b, tc = c == 0 ? 1e15 : c;
    const Vec3 p1 = doc.fractionalToCartesian(ta, 0, 0);
    const Vec3 p2 = doc.fractionalToCartesian(0, tb, 0);
    const Vec3 p3 = doc.fractionalToCartesian(0, 0, tc);
    // The normal comes from two edges of the triangle p1, p2, p3. In a cubic cell of 1 Å with
    // intercepts 1, 1, 1 it is (-1, -1, -1): the origin gives s = 1/√3, about 0.58, and is
    // selected, while an atom at (1, 1, 1) gives about -1.15 and is not.
    const Vec3 n = cross3({p3[0] - p1[0], p3[1] - p1[1], p3[2] - p1[2]}, {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]});
    const double length = vectorLength(n);
    doc.selectNone();
    for (int i = 0; i < doc.atomCount; ++i) {
        // Dividing by the length turns s into a signed distance in Å; the sign, which decides the
        // selection, does not depend on it.
        const double s = dot3(n, {doc.atomX[i] - p1[0], doc.atomY[i] - p1[1], doc.atomZ[i] - p1[2]}) / length;
        doc.atomSelected[i] = s >= 0 ? 1 : 0;
        doc.selectedCount += doc.atomSelected[i];
    }
    doc.markChanged(DocumentChange::Selection);
}

void selectByTypeName(DocumentData& doc, const std::string& name) {
    const int n = doc.typeCount();
    // One past the last type number matches no atom of a listed type, so an unknown name goes
    // through the same loop and leaves nothing selected.
    int k = n + 1;
    for (int t = 0; t < n; ++t)
        if (doc.typeNames[t] == name) {
            k = t + 1;
            break;
        }
    doc.selectedCount = 0;
    for (int i = 0; i < doc.atomCount; ++i) {
        doc.atomSelected[i] = doc.atomTypes[i] == k ? 1 : 0;
        doc.selectedCount += doc.atomSelected[i];
    }
    doc.markChanged(DocumentChange::Selection);
}

// --- Copy, move, scale

bool copiesFit(const DocumentData& doc, int rep) {
    // Worked out in 64 bits, since rep times the selected count can exceed an int: 100000 copies
    // of 50000 atoms are 5 billion.
    const int64_t copies = int64_t(std::max(rep, 0)) * std::max(doc.selectedCount, 0);
    // A document already above MAX_BUILT_ATOMS has its own size as the limit, so zero copies still
    // fit but one more atom does not.
    return int64_t(doc.atomCount) + copies <= std::max<int64_t>(MAX_BUILT_ATOMS, doc.atomCount);
}

void copySelectedAtoms(DocumentData& doc, double a, double b, double c, int rep) {
    doc.copySelectedShiftedFractional(a, b, c, std::max(rep, 0));
}

void moveSelectedAtoms(DocumentData& doc, double x, double y, double z) {
    // The shift is given in cell units and converted once; the same Cartesian vector is then added
    // to each selected atom.
    const Vec3 s = doc.fractionalToCartesian(x, y, z);
    for (int i = 0; i < doc.atomCount; ++i) {
        if (doc.atomSelected[i] != 1) continue;
        doc.atomX[i] += s[0];
        doc.atomY[i] += s[1];
        doc.atomZ[i] += s[2];
    }
    doc.markChanged(DocumentChange::Structure);
}

void scaleSelectedAtoms(DocumentData& doc, double x, double y, double z) {
    for (int i = 0; i < doc.atomCount; ++i) {
        if (doc.atomSelected[i] != 1) continue;
        // Scaling is about the Cartesian origin, not the centre of the selection, so a group away
        // from the origin also moves: with x = 2, atoms at 3 and 4 go to 6 and 8.
        doc.atomX[i] *= x;
        doc.atomY[i] *= y;
        doc.atomZ[i] *= z;
    }
    doc.markChanged(DocumentChange::Structure);
}

// --- Types

bool setSelectedType(DocumentData& doc, const ReferenceData& reference, const std::string& name) {
    // A blank name would end the type table early and orphan later types.
    if (std::all_of(name.begin(), name.end(), [](char ch) { return isBlank(ch); })) return false;
    doc.numTypes = doc.typeCount();
    const int oldCount = doc.numTypes;
    int k = typeForSymbol(doc, reference, name);
    if (k == 0) return false;
    // The number exceeds the old count just when typeForSymbol added the type; an existing type
    // keeps its charge and pseudo file.
    if (k > oldCount) {
        // A new type starts neutral, with the default sphere for a name that
        // is no element.
        doc.typeCharges[k - 1] = 0;
        doc.typeRadii[k - 1] = 0.5;
        doc.typeElementValues[k - 1] = 0;
        doc.typePseudoFiles[k - 1].clear();
    }
    doc.selectedCount = 0;
    for (int i = 0; i < doc.atomCount; ++i)
        if (doc.atomSelected[i] == 1) doc.atomTypes[i] = k;
    // Must follow the retyping, because until then no atom uses a new type and it would be
    // dropped. Removal can change type numbers, so k is not to be used after this line.
    doc.removeUnusedTypes();
    setTypeColorsAndRadii(doc, reference);
    doc.selectNone();
    doc.markChanged(DocumentChange::Structure);
    return true;
}

// --- Adding atoms

namespace {

// The type of the element `symbol` in the document (1-based), added with the
// element's mass, value, colour and radius when the document has none yet.
AddAtomResult findOrAddElementType(DocumentData& doc, const ReferenceData& reference, const std::string& symbol,
                                   int& type) {
    const int types = doc.typeCount();
    for (int t = 0; t < types; ++t)
        if (doc.typeNames[t] == symbol) {
            type = t + 1;
            return AddAtomResult::Added;
        }
    const int element = reference.elementIndexBySymbol(symbol);
    // Existing names were matched first, so a type already in the table is accepted even if it is
    // no element. An unknown symbol is reported as invalid before the full table is considered.
    if (symbol.empty() || element >= ELEMENT_COUNT) return AddAtomResult::InvalidSymbol;
    if (types >= MAX_TYPES) return AddAtomResult::TooManyTypes;
    type = doc.appendType(symbol);
    // types was read before the append, so it is the 0-based place of the new entry.
    doc.typeMasses[types] = reference.elements[element].mass;
    doc.typeElementValues[types] = reference.elements[element].value1;
    doc.typeColors[types] = doc.elementColors[element];
    doc.typeRadii[types] = doc.elementRadii[element];
    return AddAtomResult::Added;
}

}  // namespace

std::string atomPositionProblem(const Vec3& position) {
    static const char* const names[3] = {"x", "y", "z"};
    for (size_t k = 0; k < 3; ++k) {
        // Written as a test for being within the limit, so that a NaN, which fails every
        // comparison, is refused as well.
        if (std::fabs(position[k]) <= ATOM_COORDINATE_LIMIT) continue;
        return std::string("The atom would lie at ") + names[k] + " = " + formatUpperG(position[k], 6) +
               " A: an atom is placed within " + formatUpperG(ATOM_COORDINATE_LIMIT, 6) +
               " A of the origin along x, y and z.";
    }
    return "";
}

AddAtomResult addElementAtom(DocumentData& doc, const ReferenceData& reference, const std::string& symbol, double x,
                             double y, double z) {
    int type = 0;
    const AddAtomResult found = findOrAddElementType(doc, reference, symbol, type);
    if (found != AddAtomResult::Added) return found;
    // Reached only with a valid type, so a refused symbol leaves the atoms untouched.
    doc.setAtom(uint32_t(doc.atomCount), x, y, z, type, 0, 0);
    ++doc.atomCount;
    doc.copyCursor = doc.atomCount;
    doc.markModified();
    doc.markChanged(DocumentChange::Structure);
    return AddAtomResult::Added;
}

AddAtomResult changeAtomElement(DocumentData& doc, const ReferenceData& reference, int atom,
                                const std::string& symbol) {
    // The result type has no value for a bad atom index, so it is reported as InvalidSymbol.
    if (atom < 0 || atom >= doc.atomCount) return AddAtomResult::InvalidSymbol;
    int type = 0;
    const AddAtomResult found = findOrAddElementType(doc, reference, symbol, type);
    if (found != AddAtomResult::Added) return found;
    doc.atomTypes[atom] = type;
    // After the atom has its new type the old one may be unused: turning the single O of a C and O
    // document into N leaves C and N.
    doc.removeUnusedTypes();
    doc.markModified();
    doc.markChanged(DocumentChange::Structure);
    return AddAtomResult::Added;
}
