/*
 * Turns a crystal given as text rows, cell parameters and repeat counts into the stored cells and
 * atoms of a document. Applying runs in two halves: the first checks the crystal and builds its
 * super cell from a scratch document, the second writes the crystal and the finished arrays into
 * the real one. Both halves store the crystal through the same helper, so they derive the same
 * unit cell from the same input. Atom types are 1-based indexes into a table of species names, and
 * the atoms' types are those of the unit cell they repeat. The remaining functions compute masses
 * and densities, or turn the present atoms into a new unit cell.
 */
#include "builders/unit_cell.h"

#include <algorithm>
#include <cmath>

#include "document/atom_deletion.h"
#include "document/lattice.h"
#include "platform/number_text.h"
#include "document/reference_data.h"

namespace {

const double PI = std::acos(-1.0);

// A list of the document (asymmetric cell or unit cell) by reference.
struct AtomList {
    // Every member is a reference, so a copy of this struct passed by value still writes into the
    // lists it was made from.
    int32_t& count;
    DoubleArray& x;
    DoubleArray& y;
    DoubleArray& z;
    IntArray& types;
    std::array<std::string, MAX_TYPES>& names;
};

// A coordinate cell read as "%le" does.
bool readCoordinate(const std::string& text, double& value) { return scanDouble(text, value); }

// Works in two passes: the first parses all rows into local arrays, the second writes them, so an
// error return leaves the list untouched. Species are numbered from 1 as symbols first appear:
// rows Na, Cl, Na give types 1, 2, 1. An empty table is accepted and empties the list.
BuilderOutcome storeTable(AtomList list, const std::vector<CrystalAtomRow>& rows) {
    // Everything is checked before the list changes.
    std::array<std::string, MAX_TYPES> names;
    std::vector<int> species(rows.size());
    std::vector<std::array<double, 3>> coordinates(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const CrystalAtomRow& row = rows[i];
        const std::string* cells[3] = {&row.a, &row.b, &row.c};
        for (int j = 0; j < 3; ++j)
            if (!readCoordinate(*cells[j], coordinates[i][j]))
                return BuilderOutcome::error("Atom " + std::to_string(i + 1) + ": the coordinate \"" + *cells[j] +
                                             "\" is not a number");
        species[i] = speciesIndex(names, row.symbol);
        // Index 0 is no species; it means that the name table has no room for another symbol.
        if (species[i] == 0)
            return BuilderOutcome::error("More than " + std::to_string(MAX_TYPES) +
                                         " different atoms: a crystal holds at most " + std::to_string(MAX_TYPES) +
                                         " species");
    }
    // Nothing below can refuse. The arrays are emptied first so that a shorter table leaves no
    // entries of a longer one behind, and the names are replaced as a whole because the new type
    // numbers refer only to them.
    list.count = int32_t(rows.size());
    list.x.removeAll();
    list.y.removeAll();
    list.z.removeAll();
    list.types.removeAll();
    list.names = names;
    for (size_t i = 0; i < rows.size(); ++i) {
        list.types.setAtGrow(uint32_t(i), species[i]);
        list.x.setAtGrow(uint32_t(i), coordinates[i][0]);
        list.y.setAtGrow(uint32_t(i), coordinates[i][1]);
        list.z.setAtGrow(uint32_t(i), coordinates[i][2]);
    }
    return BuilderOutcome::success();
}

AtomList asymmetricList(DocumentData& d) {
    return {d.asymCount, d.asymX, d.asymY, d.asymZ, d.asymTypes, d.asymTypeNames};
}
AtomList unitList(DocumentData& d) { return {d.unitCount, d.unitX, d.unitY, d.unitZ, d.unitTypes, d.unitTypeNames}; }

// Checks a table without storing it.
BuilderOutcome checkTable(const std::vector<CrystalAtomRow>& rows) {
    // The list is bound to throwaway locals, so a check applies exactly the rules of storing and
    // gives the same messages.
    int32_t count = 0;
    DoubleArray x, y, z;
    IntArray types;
    std::array<std::string, MAX_TYPES> names;
    return storeTable({count, x, y, z, types, names}, rows);
}

// A symbol the reference data does not know comes back as an index of ELEMENT_COUNT, which must
// not reach the array; such an atom, like one without reference data, weighs 0.
double elementMass(const ReferenceData* reference, const std::string& symbol) {
    if (reference == nullptr) return 0.0;
    int index = reference->elementIndexBySymbol(symbol);
    return index < ELEMENT_COUNT ? reference->elements[index].mass : 0.0;
}

}  // namespace

// The counterpart of settingCodeOfName: an empty code is shown as "None", and a code outside the
// list passes through unchanged both ways. A new pair has to be added to both functions.
std::string settingNameOfCode(const std::string& code) {
    if (code == "R") return "Rhombohedral";
    if (code == "H") return "Hexagonal";
    if (code == "1") return "Origin_1";
    if (code == "2") return "Origin_2";
    if (code.empty()) return "None";
    return code;
}

std::string settingCodeOfName(const std::string& name) {
    if (name == "Rhombohedral") return "R";
    if (name == "Hexagonal") return "H";
    if (name == "Origin_1") return "1";
    if (name == "Origin_2") return "2";
    if (name == "None") return "";
    return name;
}

// An empty name and "None" both give an empty code and so the bare number. Group 166 with
// "Hexagonal" gives "166:H".
std::string crystalGroupKey(int group, const std::string& settingName) {
    return spaceGroupKey(group, settingName.empty() ? std::string() : settingCodeOfName(settingName));
}

BuilderOutcome storeAsymmetricCell(DocumentData& doc, const std::vector<CrystalAtomRow>& rows) {
    BuilderOutcome outcome = storeTable(asymmetricList(doc), rows);
    doc.markChanged(DocumentChange::Structure);
    return outcome;
}

BuilderOutcome storeUnitCell(DocumentData& doc, const std::vector<CrystalAtomRow>& rows) {
    BuilderOutcome outcome = storeTable(unitList(doc), rows);
    // The tags follow the number of stored atoms, with one entry kept even for an empty table.
    // After a refusal the count has not changed, so neither does the size.
    if (outcome.ok()) doc.unitCellTags.setSize(uint32_t(std::max<int32_t>(doc.unitCount, 1)));
    doc.markChanged(DocumentChange::Structure);
    return outcome;
}

namespace {

std::vector<CrystalAtomRow> rowsOf(int count, const DoubleArray& x, const DoubleArray& y, const DoubleArray& z,
                                   const IntArray& types, const std::array<std::string, MAX_TYPES>& names) {
    std::vector<CrystalAtomRow> rows;
    for (int i = 0; i < count; ++i) {
        int type = types[i];
        // A type outside the name table gives a row with an empty symbol instead of reading past
        // the array.
        std::string name = type >= 1 && type <= MAX_TYPES ? names[size_t(type - 1)] : std::string();
        // Six significant digits are fewer than the document holds: one third becomes "0.333333",
        // and storing the row again stores that rounded value.
        rows.push_back({name, formatG(x[i], 6), formatG(y[i], 6), formatG(z[i], 6)});
    }
    return rows;
}

}  // namespace

std::vector<CrystalAtomRow> unitCellRows(const DocumentData& doc) {
    return rowsOf(doc.unitCount, doc.unitX, doc.unitY, doc.unitZ, doc.unitTypes, doc.unitTypeNames);
}

std::vector<CrystalAtomRow> asymmetricCellRows(const DocumentData& doc) {
    return rowsOf(doc.asymCount, doc.asymX, doc.asymY, doc.asymZ, doc.asymTypes, doc.asymTypeNames);
}

UnitCellBuild buildUnitCell(DocumentData& doc, int group, const std::string& settingName,
                            const std::vector<CrystalAtomRow>& asymmetricRows, const std::string& programFolder) {
    UnitCellBuild build;
    // The order matters: the expansion works on the stored asymmetric cell, so the table goes in
    // first, and a refusal returns before the cell vectors or operators are touched.
    build.outcome = storeAsymmetricCell(doc, asymmetricRows);
    if (!build.outcome.ok()) return build;
    doc.cellVectorsFromParameters();
    // Read before the expansion, which is handed only the document and the merge choice.
    build.operators = readSymops(doc, programFolder, crystalGroupKey(group, settingName));
    // Every stored atom has a species, so the expansion cannot refuse.
    expandAsymmetricCell(doc, group != 1);
    build.unitRows = unitCellRows(doc);
    doc.markModified();
    doc.markChanged(DocumentChange::Structure);
    return build;
}

std::string superCellCountLabel(int axis) {
    // The axis is clamped, so a value below 0 is labelled as a and one above 2 as c.
    return std::string("Number of unit cells in ") + "abc"[std::clamp(axis, 0, 2)] + " direction";
}

BuilderOutcome checkCrystal(const CrystalDescription& crystal) {
    for (size_t k = 0; k < crystal.counts.size(); ++k) {
        double value = 0;
        // The count goes through text so that it is judged by the rule for number fields and its
        // message names the field's label.
        const std::string problem = numberFieldProblem(superCellCountLabel(int(k)), std::to_string(crystal.counts[k]),
                                                       NumberRule::whole().atLeast(1), value);
        if (!problem.empty()) return BuilderOutcome::error(problem);
    }
    // An angle that does not read stays 0. By the rule in the message this is refused, since the
    // other two would each have to be smaller than the other. Likewise 30, 40 and 80 fail because
    // 80 is not below 70.
    double angles[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) scanDouble(crystal.parameters[size_t(3 + k)], angles[k]);
    if (!cellAnglesMakeCell(angles[0], angles[1], angles[2]))
        return BuilderOutcome::error(
            "No cell has these angles: each of alpha, beta and gamma must be smaller than the sum of the other two, "
            "and the three together smaller than 360 degrees.");
    BuilderOutcome outcome = checkTable(crystal.asymmetricRows);
    // The unit-cell table is checked only when it will be stored; a rebuild replaces it, so its
    // errors do not matter then.
    if (outcome.ok() && !crystal.rebuildUnitCell) outcome = checkTable(crystal.unitRows);
    return outcome;
}

BuilderOutcome checkCrystalSize(const CrystalDescription& crystal, const std::string& programFolder) {
    int64_t unitAtoms = int64_t(crystal.unitRows.size());
    if (crystal.rebuildUnitCell) {
        // The expansion on a scratch document: the one to be changed stays
        // as it is when the crystal is refused.
        DocumentData scratch;
        UnitCellBuild build =
            buildUnitCell(scratch, crystal.group, crystal.settingName, crystal.asymmetricRows, programFolder);
        if (!build.outcome.ok()) return build.outcome;
        unitAtoms = scratch.unitCount;
    }
    int64_t atoms = unitAtoms;
    for (int count : crystal.counts) {
        // Past the limit already: the next factor could overflow.
        if (atoms > MAX_BUILT_ATOMS) break;
        // With 8 atoms and counts 10, 10, 10 the product runs 80, 800, 8000. A negative count is
        // taken as 0 and would pass here, so checkCrystal has to refuse counts below 1 beforehand.
        atoms *= std::max(count, 0);
    }
    if (atoms <= MAX_BUILT_ATOMS) return BuilderOutcome::success();
    return BuilderOutcome::error("The super cell would hold more than " + std::to_string(MAX_BUILT_ATOMS) +
                                 " atoms: choose fewer unit cells along a, b and c");
}

namespace {

// Group, setting, cell, the rebuild choice and both tables of the crystal
// into the document: everything of "Apply" but the atoms.
void storeCrystalCell(DocumentData& doc, const CrystalDescription& crystal, const std::string& programFolder,
                      CrystalApply& result) {
    // The outcomes of storing the tables are not passed on, so the crystal must have gone through
    // checkCrystal before this is called.
    doc.spaceGroup = crystal.group;
    doc.spaceGroupSetting = settingCodeOfName(crystal.settingName);
    double* parameters[6] = {&doc.cellA, &doc.cellB, &doc.cellC, &doc.cellAlpha, &doc.cellBeta, &doc.cellGamma};
    // A parameter text that does not read leaves the document's present value in place.
    for (int i = 0; i < 6; ++i) scanDouble(crystal.parameters[i], *parameters[i]);
    // Needed here for the branch that stores both tables as they stand; buildUnitCell computes the
    // vectors itself.
    doc.cellVectorsFromParameters();
    doc.rebuildUnitCellOnOk = crystal.rebuildUnitCell ? 1 : 0;
    if (crystal.rebuildUnitCell) {
        UnitCellBuild build = buildUnitCell(doc, crystal.group, crystal.settingName, crystal.asymmetricRows,
                                            programFolder);
        result.unitRowsRebuilt = true;
        result.unitRows = std::move(build.unitRows);
        result.operators = build.operators;
    } else {
        storeAsymmetricCell(doc, crystal.asymmetricRows);
        storeUnitCell(doc, crystal.unitRows);
    }
}

}  // namespace

SuperCell buildSuperCell(const DocumentData& doc, const CrystalDescription& crystal, const std::string& programFolder,
                         WorkProgress* progress) {
    SuperCell built;
    // The counts and tables are checked first because the size check multiplies by the counts and
    // may run a whole expansion.
    built.outcome = checkCrystal(crystal);
    if (built.outcome.ok()) built.outcome = checkCrystalSize(crystal, programFolder);
    if (!built.outcome.ok()) return built;

    // The cell and unit cell as the document will have them, on a scratch
    // document given what they take from the document: the parameters a
    // text that is no number leaves as they are, and the unit cell's marks.
    DocumentData cell;
    cell.cellA = doc.cellA;
    cell.cellB = doc.cellB;
    cell.cellC = doc.cellC;
    cell.cellAlpha = doc.cellAlpha;
    cell.cellBeta = doc.cellBeta;
    cell.cellGamma = doc.cellGamma;
    cell.interfaceLabels = doc.interfaceLabels;
    cell.unitCellTags.setSize(doc.unitCellTags.size());
    for (uint32_t i = 0; i < doc.unitCellTags.size(); ++i) cell.unitCellTags[i] = doc.unitCellTags[i];
    CrystalApply ignored;
    storeCrystalCell(cell, crystal, programFolder, ignored);

    // The unit cell, then its copies along a, along b and along c, each copy
    // shifted from the atom it repeats as the document's copy command shifts
    // it, so that the positions are the same to the last bit.
    const int64_t unitAtoms = cell.unitCount;
    // Cannot overflow: the size check has bounded this product, and with counts of at least 1 no
    // partial product exceeds the total.
    const int64_t total = unitAtoms * crystal.counts[0] * crystal.counts[1] * crystal.counts[2];
    for (DoubleArray* a : {&built.x, &built.y, &built.z}) a->reserve(uint32_t(total));
    for (IntArray* a : {&built.types, &built.tags}) a->reserve(uint32_t(total));
    const Vec3 &a = cell.cellMatrix[0], &b = cell.cellMatrix[1], &c = cell.cellMatrix[2];
    ProgressTicker ticker(progress, total);
    uint32_t n = 0;
    // The copy along a runs fastest, so atom i of copy (ka, kb, kc) gets index i + unitAtoms * (ka
    // + na * (kb + nb * kc)). With 8 atoms and counts 2, 3, 1, copy (1, 2, 0) starts at 8 * (1 + 2
    // * 2) = 40.
    for (int kc = 0; kc < crystal.counts[2]; ++kc)
        for (int kb = 0; kb < crystal.counts[1]; ++kb)
            for (int ka = 0; ka < crystal.counts[0]; ++ka)
                for (int i = 0; i < unitAtoms; ++i) {
                    Vec3 r = cell.fractionalToCartesian(cell.unitX[i], cell.unitY[i], cell.unitZ[i]);
                    for (int d = 0; d < 3; ++d) {
                        // The shifts are added one axis after the other to the Cartesian position.
                        // Floating-point sums depend on their order, so folding them into one
                        // offset or into the fractional coordinates could change the last bits.
                        if (ka != 0) r[d] = r[d] + ka * a[d];
                        if (kb != 0) r[d] = r[d] + kb * b[d];
                        if (kc != 0) r[d] = r[d] + kc * c[d];
                    }
                    // Only the first cell carries the unit cell's tags, and only while interface
                    // labels are on; every repeated atom gets 0.
                    const bool original = ka == 0 && kb == 0 && kc == 0;
                    const int32_t tag = original && cell.interfaceLabels != 0 && uint32_t(i) < cell.unitCellTags.size()
                                            ? cell.unitCellTags[i]
                                            : 0;
                    built.x.setAtGrow(n, r[0]);
                    built.y.setAtGrow(n, r[1]);
                    built.z.setAtGrow(n, r[2]);
                    built.types.setAtGrow(n, cell.unitTypes[i]);
                    built.tags.setAtGrow(n, tag);
                    ++n;
                    if (!ticker.tick()) {
                        // A stopped build returns with a successful outcome and a count still 0
                        // although the arrays hold atoms, so a caller must test this flag before
                        // using the result.
                        built.stopped = true;
                        return built;
                    }
                }
    built.count = int32_t(n);
    return built;
}

CrystalApply applySuperCell(DocumentData& doc, const CrystalDescription& crystal, const std::string& programFolder,
                            SuperCell&& superCell) {
    CrystalApply result;
    // The crystal must be the one the super cell was built from, as nothing here compares them. It
    // is stored first because the species names taken below come from the unit cell it writes.
    storeCrystalCell(doc, crystal, programFolder, result);

    // The super cell replaces the atoms, none of them selected.
    const int32_t n = superCell.count;
    doc.atomX = std::move(superCell.x);
    doc.atomY = std::move(superCell.y);
    doc.atomZ = std::move(superCell.z);
    doc.atomTypes = std::move(superCell.types);
    doc.atomTags = std::move(superCell.tags);
    // Emptied before it is sized, so that no selection flag of an earlier atom carries over to a
    // new one at the same index.
    doc.atomSelected.removeAll();
    doc.atomSelected.setSize(uint32_t(n));
    doc.atomCount = n;
    doc.copyCursor = n;
    doc.selectedCount = 0;
    // The atoms' types were copied from the unit cell, so they are valid only with its names.
    // Radii, colors and masses are then filled by the same numbering.
    doc.typeNames = doc.unitTypeNames;
    doc.numTypes = doc.typeCount();
    doc.superCellN1 = crystal.counts[0];
    doc.superCellN2 = crystal.counts[1];
    doc.superCellN3 = crystal.counts[2];
    double* boxes[3] = {&doc.boxA, &doc.boxB, &doc.boxC};
    for (int i = 0; i < 3; ++i) scanDouble(crystal.boxSizes[i], *boxes[i]);
    for (int t = 0; t < doc.numTypes; ++t) {
        const std::string& name = doc.typeNames[t];
        doc.typeRadii[t] = doc.elementRadius(name);
        doc.typeColors[t] = doc.elementColor(name);
        doc.typeMasses[t] = elementMass(doc.referenceData(), name);
    }
    // Has to follow the loop above, because the density sums the masses just set for each type.
    result.density = structureDensity(doc);
    doc.markModified();
    doc.cellBoxMode = CellBoxMode::Lattice;
    doc.markChanged(DocumentChange::Structure);
    return result;
}

CrystalApply applyCrystal(DocumentData& doc, const CrystalDescription& crystal, const std::string& programFolder) {
    // Builds from a const document, so a refusal can return here with nothing to undo.
    SuperCell superCell = buildSuperCell(doc, crystal, programFolder);
    if (!superCell.outcome.ok()) {
        CrystalApply refused;
        refused.outcome = superCell.outcome;
        return refused;
    }
    return applySuperCell(doc, crystal, programFolder, std::move(superCell));
}

double structureMassGrams(const DocumentData& doc) {
    double mass = 0.0;
    for (int i = 0; i < doc.atomCount; ++i) {
        int type = doc.atomTypes[i];
        // Atoms whose type lies outside the table add no mass. The sum stays in atomic mass units
        // and is converted to grams once at the end.
        if (type >= 1 && type <= MAX_TYPES) mass += doc.typeMasses[type - 1];
    }
    return mass * AMU_GRAMS;
}

double structureDensity(const DocumentData& doc) {
    if (doc.atomCount == 0) return 0.0;
    // The factor 1e-24 turns cubic Å into cubic centimetres, as 1 Å is 1e-8 cm. Without atoms the
    // early return also avoids dividing by the volume.
    return structureMassGrams(doc) / (doc.supercellVolume() * 1e-24);
}

double crystalDensity(const DocumentData& doc, const std::array<double, 6>& cell) {
    if (doc.unitCount == 0) return structureDensity(doc);
    double mass = 0.0;
    for (int i = 0; i < doc.unitCount; ++i) {
        const int type = doc.unitTypes[i];
        // Masses are looked up by symbol, because typeMasses follows the numbering of the
        // document's atoms, which need not match the unit cell's before the crystal is applied.
        if (type >= 1 && type <= MAX_TYPES) mass += elementMass(doc.referenceData(), doc.unitTypeNames[size_t(type - 1)]);
    }
    // The root is the volume of a cell with edges of 1 and these angles, which is 1 when all are
    // 90 degrees. A cubic cell of 5.64 Å holding 233.8 mass units has 179.4 cubic Å and a density
    // of about 2.16.
    const double volume = cell[0] * cell[1] * cell[2] * std::sqrt(unitEdgeVolumeSquared(cell[3], cell[4], cell[5]));
    return mass * AMU_GRAMS / (volume * 1e-24);
}

void rebuildAsUnitCell(DocumentData& doc) {
    doc.spaceGroup = 1;
    // The lengths take in the counts before those are reset to 1: a = 4 with three cells along a
    // becomes 12 with one.
    doc.cellA *= doc.superCellN1;
    doc.cellB *= doc.superCellN2;
    doc.cellC *= doc.superCellN3;
    doc.spaceGroupSetting.clear();
    doc.spaceGroupSymbol.clear();
    doc.superCellN1 = doc.superCellN2 = doc.superCellN3 = 1;
    doc.boxA = doc.boxB = doc.boxC = 1.0;
    // The vectors must match the new lengths before the tables are made, since the tables hold
    // fractional coordinates of Cartesian atoms.
    doc.cellVectorsFromParameters();
    CellTablesFromAtoms how;
    how.snapToZero = true;
    how.tags = CellTablesFromAtoms::Tags::FromAtoms;
    doc.cellTablesFromAtoms(how);
}

std::array<std::string, 3> makeUnitCellFields(const DocumentData& doc) {
    // The texts are rounded to six significant digits: three cells of 4.04951 give "12.1485", and
    // makeUnitCell stores that value if the field is left as it is.
    return {formatUpperG(doc.superCellN1 * doc.cellA, 6), formatUpperG(doc.superCellN2 * doc.cellB, 6),
            formatUpperG(doc.superCellN3 * doc.cellC, 6)};
}

namespace {

// The three lengths of the fields; false for a text that is no length.
bool unitCellLengths(const std::array<std::string, 3>& fields, std::array<double, 3>& lengths,
                     BuilderOutcome& outcome) {
    static const char* const names[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        double value = 0.0;
        // Written as a negated comparison so that a NaN, which compares false with everything, is
        // refused too; infinity needs the separate test. The first bad field ends the loop, and
        // the lengths are then only partly filled.
        if (!scanDouble(fields[i], value) || !(value > 0.0) || !std::isfinite(value)) {
            outcome = BuilderOutcome::error(std::string("The length ") + names[i] + " must be a number above 0");
            return false;
        }
        lengths[i] = value;
    }
    return true;
}

}  // namespace

BuilderOutcome checkUnitCellFields(const std::array<std::string, 3>& fields) {
    std::array<double, 3> lengths{};
    BuilderOutcome outcome;
    // The lengths are dropped; only the message that a bad field puts into the outcome matters
    // here.
    unitCellLengths(fields, lengths, outcome);
    return outcome;
}

BuilderOutcome makeUnitCell(DocumentData& doc, const std::array<std::string, 3>& fields) {
    std::array<double, 3> lengths{};
    BuilderOutcome outcome;
    // All three fields are read before the first is written, so a bad C does not leave a new A and
    // B behind. The cell angles are kept.
    if (!unitCellLengths(fields, lengths, outcome)) return outcome;
    doc.cellA = lengths[0];
    doc.cellB = lengths[1];
    doc.cellC = lengths[2];
    doc.cellVectorsFromParameters();
    // The lengths entered span the whole structure, so the counts must be 1 or the cell would be
    // repeated again.
    doc.superCellN1 = doc.superCellN2 = doc.superCellN3 = 1;
    doc.twoDimensional = 0;
    doc.nonPeriodic = 0;
    // The cut made the slab's c direction non-periodic; the new cell is
    // periodic along all three again.
    doc.periodicC = 1;

    // Comes after the vectors and counts are set, so that the atoms are expressed in the new cell.
    doc.cellTablesFromAtoms({});
    return BuilderOutcome::success();
}
