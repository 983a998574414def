#include "builders/unit_cell.h"

#include <algorithm>
#include <cmath>

#include "builders/atom_deletion.h"
#include "document/lattice.h"
#include "platform/number_text.h"
#include "document/reference_data.h"

namespace {

const double PI = std::acos(-1.0);

// A list of the document (asymmetric cell or unit cell) by reference.
struct AtomList {
    int32_t& count;
    DoubleArray& x;
    DoubleArray& y;
    DoubleArray& z;
    IntArray& types;
    std::array<std::string, MAX_TYPES>& names;
};

// A coordinate cell read as "%le" does.
bool readCoordinate(const std::string& text, double& value) { return scanDouble(text, value); }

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
        if (species[i] == 0)
            return BuilderOutcome::error("More than " + std::to_string(MAX_TYPES) +
                                         " different atoms: a crystal holds at most " + std::to_string(MAX_TYPES) +
                                         " species");
    }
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
    int32_t count = 0;
    DoubleArray x, y, z;
    IntArray types;
    std::array<std::string, MAX_TYPES> names;
    return storeTable({count, x, y, z, types, names}, rows);
}

double elementMass(const ReferenceData* reference, const std::string& symbol) {
    if (reference == nullptr) return 0.0;
    int index = reference->elementIndexBySymbol(symbol);
    return index < ELEMENT_COUNT ? reference->elements[index].mass : 0.0;
}

}  // namespace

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

std::string crystalGroupKey(int group, const std::string& settingName) {
    return spaceGroupKey(group, settingName.empty() ? std::string() : settingCodeOfName(settingName));
}

BuilderOutcome storeAsymmetricCell(DocumentData& doc, const std::vector<CrystalAtomRow>& rows) {
    return storeTable(asymmetricList(doc), rows);
}

BuilderOutcome storeUnitCell(DocumentData& doc, const std::vector<CrystalAtomRow>& rows) {
    BuilderOutcome outcome = storeTable(unitList(doc), rows);
    if (outcome.ok()) doc.unitCellTags.setSize(uint32_t(std::max<int32_t>(doc.unitCount, 1)));
    return outcome;
}

namespace {

std::vector<CrystalAtomRow> rowsOf(int count, const DoubleArray& x, const DoubleArray& y, const DoubleArray& z,
                                   const IntArray& types, const std::array<std::string, MAX_TYPES>& names) {
    std::vector<CrystalAtomRow> rows;
    for (int i = 0; i < count; ++i) {
        int type = types[i];
        std::string name = type >= 1 && type <= MAX_TYPES ? names[size_t(type - 1)] : std::string();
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
    build.outcome = storeAsymmetricCell(doc, asymmetricRows);
    if (!build.outcome.ok()) return build;
    doc.cellVectorsFromParameters();
    build.operators = readSymops(doc, programFolder, crystalGroupKey(group, settingName));
    // Every stored atom has a species, so the expansion cannot refuse.
    expandAsymmetricCell(doc, group != 1);
    build.unitRows = unitCellRows(doc);
    doc.modified = 1;
    return build;
}

BuilderOutcome checkCrystal(const CrystalDescription& crystal) {
    for (int count : crystal.counts)
        if (count < 1) return BuilderOutcome::error("The number of unit cells along a, b and c must be at least 1");
    double angles[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) scanDouble(crystal.parameters[size_t(3 + k)], angles[k]);
    if (!cellAnglesMakeCell(angles[0], angles[1], angles[2]))
        return BuilderOutcome::error(
            "No cell has these angles: each of alpha, beta and gamma must be smaller than the sum of the other two, "
            "and the three together smaller than 360 degrees.");
    BuilderOutcome outcome = checkTable(crystal.asymmetricRows);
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
        atoms *= std::max(count, 0);
    }
    if (atoms <= MAX_BUILT_ATOMS) return BuilderOutcome::success();
    return BuilderOutcome::error("The super cell would hold more than " + std::to_string(MAX_BUILT_ATOMS) +
                                 " atoms: choose fewer unit cells along a, b and c");
}

CrystalApply applyCrystal(DocumentData& doc, const CrystalDescription& crystal, const std::string& programFolder) {
    CrystalApply result;
    result.outcome = checkCrystal(crystal);
    if (result.outcome.ok()) result.outcome = checkCrystalSize(crystal, programFolder);
    if (!result.outcome.ok()) return result;

    doc.spaceGroup = crystal.group;
    doc.spaceGroupSetting = settingCodeOfName(crystal.settingName);
    double* parameters[6] = {&doc.cellA, &doc.cellB, &doc.cellC, &doc.cellAlpha, &doc.cellBeta, &doc.cellGamma};
    for (int i = 0; i < 6; ++i) scanDouble(crystal.parameters[i], *parameters[i]);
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

    // The unit cell becomes the structure, selected for the replication.
    for (DoubleArray* a : {&doc.atomX, &doc.atomY, &doc.atomZ}) a->removeAll();
    for (IntArray* a : {&doc.atomTypes, &doc.atomSelected, &doc.atomTags}) a->removeAll();
    doc.typeNames = doc.unitTypeNames;
    const int n = doc.unitCount;
    for (int i = 0; i < n; ++i) {
        Vec3 r = doc.fractionalToCartesian(doc.unitX[i], doc.unitY[i], doc.unitZ[i]);
        int32_t tag = doc.interfaceLabels != 0 && uint32_t(i) < doc.unitCellTags.size() ? doc.unitCellTags[i] : 0;
        doc.setAtom(uint32_t(i), r[0], r[1], r[2], doc.unitTypes[i], 1, tag);
    }
    doc.atomCount = n;
    doc.copyCursor = n;
    doc.selectedCount = n;
    doc.numTypes = doc.typeCount();
    doc.superCellN1 = crystal.counts[0];
    doc.superCellN2 = crystal.counts[1];
    doc.superCellN3 = crystal.counts[2];
    double* boxes[3] = {&doc.boxA, &doc.boxB, &doc.boxC};
    for (int i = 0; i < 3; ++i) scanDouble(crystal.boxSizes[i], *boxes[i]);
    doc.replicateSupercell();
    for (int t = 0; t < doc.numTypes; ++t) {
        const std::string& name = doc.typeNames[t];
        doc.typeRadii[t] = doc.elementRadius(name);
        doc.typeColors[t] = doc.elementColor(name);
        doc.typeMasses[t] = elementMass(doc.referenceData(), name);
    }
    result.density = structureDensity(doc);
    doc.modified = 1;
    doc.cellBoxMode = 2;
    return result;
}

double structureMassGrams(const DocumentData& doc) {
    double mass = 0.0;
    for (int i = 0; i < doc.atomCount; ++i) {
        int type = doc.atomTypes[i];
        if (type >= 1 && type <= MAX_TYPES) mass += doc.typeMasses[type - 1];
    }
    return mass * AMU_GRAMS;
}

double structureDensity(const DocumentData& doc) {
    if (doc.atomCount == 0) return 0.0;
    return structureMassGrams(doc) / (doc.supercellVolume() * 1e-24);
}

void rebuildAsUnitCell(DocumentData& doc) {
    doc.spaceGroup = 1;
    doc.cellA *= doc.superCellN1;
    doc.cellB *= doc.superCellN2;
    doc.cellC *= doc.superCellN3;
    doc.spaceGroupSetting.clear();
    doc.spaceGroupSymbol.clear();
    doc.superCellN1 = doc.superCellN2 = doc.superCellN3 = 1;
    doc.boxA = doc.boxB = doc.boxC = 1.0;
    doc.cellVectorsFromParameters();
    doc.unitCount = doc.atomCount;
    doc.asymCount = doc.atomCount;
    doc.unitTypeNames = doc.typeNames;
    doc.asymTypeNames = doc.typeNames;
    const Mat3 inverse = invert3(doc.cellMatrix);
    for (int i = 0; i < doc.atomCount; ++i) {
        Vec3 f = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
        for (double& s : f)
            if (std::fabs(s) < 1e-6) s = 0.0;
        const uint32_t k = uint32_t(i);
        doc.unitTypes.setAtGrow(k, doc.atomTypes[i]);
        doc.asymTypes.setAtGrow(k, doc.atomTypes[i]);
        doc.unitX.setAtGrow(k, f[0]);
        doc.unitY.setAtGrow(k, f[1]);
        doc.unitZ.setAtGrow(k, f[2]);
        doc.asymX.setAtGrow(k, f[0]);
        doc.asymY.setAtGrow(k, f[1]);
        doc.asymZ.setAtGrow(k, f[2]);
        doc.unitCellTags.setAtGrow(k, doc.atomTags[i]);
    }
}

std::array<std::string, 3> makeUnitCellFields(const DocumentData& doc) {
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
    unitCellLengths(fields, lengths, outcome);
    return outcome;
}

BuilderOutcome makeUnitCell(DocumentData& doc, const std::array<std::string, 3>& fields) {
    std::array<double, 3> lengths{};
    BuilderOutcome outcome;
    if (!unitCellLengths(fields, lengths, outcome)) return outcome;
    doc.cellA = lengths[0];
    doc.cellB = lengths[1];
    doc.cellC = lengths[2];
    doc.cellVectorsFromParameters();
    doc.superCellN1 = doc.superCellN2 = doc.superCellN3 = 1;
    doc.twoDimensional = 0;
    doc.nonPeriodic = 0;
    // The cut made the slab's c direction non-periodic; the new cell is
    // periodic along all three again.
    doc.periodicC = 1;

    doc.asymX.removeAll();
    doc.asymY.removeAll();
    doc.asymZ.removeAll();
    doc.asymTypes.removeAll();
    doc.asymCount = doc.atomCount;
    doc.unitCount = doc.atomCount;
    const int types = doc.typeCount();
    for (int k = 0; k < types; ++k) {
        doc.asymTypeNames[k] = doc.typeNames[k];
        doc.unitTypeNames[k] = doc.typeNames[k];
    }
    const Mat3 inverse = invert3(doc.cellMatrix);
    for (int i = 0; i < doc.atomCount; ++i) {
        Vec3 f = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
        const uint32_t k = uint32_t(i);
        doc.asymX.setAtGrow(k, f[0]);
        doc.asymY.setAtGrow(k, f[1]);
        doc.asymZ.setAtGrow(k, f[2]);
        doc.asymTypes.setAtGrow(k, doc.atomTypes[i]);
        doc.unitX.setAtGrow(k, f[0]);
        doc.unitY.setAtGrow(k, f[1]);
        doc.unitZ.setAtGrow(k, f[2]);
        doc.unitTypes.setAtGrow(k, doc.atomTypes[i]);
    }
    return BuilderOutcome::success();
}
