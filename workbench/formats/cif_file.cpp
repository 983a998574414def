#include "formats/cif_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>
#include <vector>

#include "document/reference_data.h"
#include "formats/structure_text.h"
#include "formats/symmetry_ops.h"

namespace {

constexpr size_t CIF_BUFFER = 200;
const char* const KEY_SPACE_GROUP = "_symmetry_space_group_name_H-M";
// The same item under its current dictionary name, read when the older one
// is missing.
const char* const KEY_SPACE_GROUP_NEW = "_space_group_name_H-M_alt";

// The file as one text of lines, each with its line end, closed by "eof".
struct CifText {
    std::vector<std::string> lines;
    std::string text;
    std::vector<size_t> lineStart;  // offset of each line in text

    explicit CifText(std::istream& in) {
        LineReader reader(in, CIF_BUFFER);
        std::string line;
        while (reader.next(line)) add(line);
        add("eof");
    }
    void add(const std::string& line) {
        lineStart.push_back(text.size());
        lines.push_back(line);
        text += line;
        text += '\n';
    }
    size_t lineOf(size_t offset) const {
        size_t k = 0;
        while (k + 1 < lineStart.size() && lineStart[k + 1] <= offset) ++k;
        return k;
    }
    bool has(const char* key) const { return text.find(key) != std::string::npos; }
    // The rest of the line after the first occurrence of key.
    bool restAfter(const char* key, std::string& rest) const {
        size_t at = text.find(key);
        if (at == std::string::npos) return false;
        size_t start = at + std::char_traits<char>::length(key);
        rest = text.substr(start, text.find('\n', start) - start);
        return true;
    }
};

bool readSpaceGroupValue(const CifText& cif, std::string& value) {
    return cif.restAfter(KEY_SPACE_GROUP, value) || cif.restAfter(KEY_SPACE_GROUP_NEW, value);
}

// Reads the six cell parameters; the message names the first missing one.
bool readCell(const CifText& cif, DocumentData& doc, std::string& message) {
    static const char* const KEYS[6] = {"_cell_length_a",   "_cell_length_b",  "_cell_length_c",
                                        "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    double values[6];
    for (int k = 0; k < 6; ++k) {
        size_t at = cif.text.find(KEYS[k]);
        if (at == std::string::npos ||
            !readDouble(std::string_view(cif.text).substr(at + std::char_traits<char>::length(KEYS[k])),
                        values[k])) {
            message = std::string(KEYS[k]) + " not found";
            return false;
        }
    }
    cellFromParameters(doc, values);
    if (!cellIsUsable(doc)) {
        message = INVALID_CELL;
        return false;
    }
    return true;
}

struct AtomRow {
    std::string element;
    double x = 0, y = 0, z = 0;
};

// The rows of the atom loop, or a message.
bool readAtomRows(const CifText& cif, std::vector<AtomRow>& rows, std::string& message) {
    const bool haveLabel = cif.has("_atom_site_label");
    if (!cif.has("_atom_site_type_symbol") && !haveLabel) {
        message = "_atom_site_type_symbol or _atom_site_label must be refered";
        return false;
    }
    if (!cif.has("_atom_site_fract_x")) {
        message = "_atom_site_fract_x not found";
        return false;
    }
    size_t first = cif.lineOf(cif.text.find("_atom_site_"));
    // The loop header: that line and the following ones that start with "_"
    // (other programs indent them).
    std::vector<std::string> header;
    size_t k = first;
    header.push_back(trimText(cif.lines[k]));
    for (++k; k < cif.lines.size(); ++k) {
        std::string trimmed = trimText(cif.lines[k]);
        if (trimmed.empty() || trimmed[0] != '_') break;
        header.push_back(trimmed);
    }
    auto column = [&](const char* key) {
        for (size_t c = 0; c < header.size(); ++c) {
            std::vector<std::string> words = splitBlank(header[c]);
            if (!words.empty() && words[0] == key) return int(c);
        }
        return -1;
    };
    const int xColumn = column("_atom_site_fract_x");
    if (xColumn < 0) {
        message = "_atom_site_fract_x not found";
        return false;
    }
    int elementColumn = column("_atom_site_type_symbol");
    if (elementColumn < 0) elementColumn = column("_atom_site_label");
    if (elementColumn < 0) elementColumn = haveLabel ? 1 : 0;

    for (; k < cif.lines.size(); ++k) {
        std::string row = trimText(cif.lines[k]);
        if (row == "eof" || row == "loop_" || (!row.empty() && row[0] == '_') || row.compare(0, 5, "data_") == 0)
            break;
        if (row.empty() || row[0] == '#') continue;
        std::vector<std::string> words = splitBlank(row);
        AtomRow atom;
        const size_t needed = size_t(std::max(elementColumn, xColumn + 2)) + 1;
        if (words.size() < needed || !readDouble(words[size_t(xColumn)], atom.x) ||
            !readDouble(words[size_t(xColumn) + 1], atom.y) || !readDouble(words[size_t(xColumn) + 2], atom.z)) {
            message = "Invalid atom row in line " + std::to_string(k + 1) + ": " + row;
            return false;
        }
        std::string name = words[size_t(elementColumn)];
        if (name.size() >= 3) name = name.substr(0, 2);
        if (name.size() == 2 && !((name[1] >= 'a' && name[1] <= 'z') || (name[1] >= 'A' && name[1] <= 'Z')))
            name = name.substr(0, 1);
        atom.element = name;
        rows.push_back(atom);
    }
    return true;
}

// Steps shared by the import and the frame reader: the symbol and its setting.
bool readSymbol(const CifText& cif, std::string& symbol, std::string& setting, std::string& message) {
    std::string value;
    if (!readSpaceGroupValue(cif, value)) {
        message = std::string(KEY_SPACE_GROUP) + " not found";
        return false;
    }
    parseCifSpaceGroup(value, symbol, setting);
    return true;
}

const char* crystalSystemName(int group) {
    if (group < 3) return "triclinic";
    if (group <= 15) return "monoclinic";
    if (group <= 74) return "orthorhombic";
    if (group <= 142) return "tetragonal";
    if (group <= 167) return "trigonal";
    if (group <= 194) return "hexogonal";
    return "cubic";
}

std::string keyLine(const char* key, const std::string& value) {
    return DocumentData::padText(key) + value + "\n";
}

// The setting the importer chooses for a stored space-group name.
std::string importedSetting(const ReferenceData& reference, const std::string& value, int& group) {
    std::string symbol, setting;
    parseCifSpaceGroup(value, symbol, setting);
    group = reference.findSpaceGroupNumber(symbol);
    if (setting.empty() && !reference.findSpaceGroupSetting(symbol, setting)) setting.clear();
    return setting;
}

}  // namespace

void parseCifSpaceGroup(const std::string& value, std::string& symbol, std::string& setting) {
    symbol.clear();
    for (char c : value)
        if (c != '"' && c != '\'' && !isBlankChar(c)) symbol.push_back(c);
    symbol = toUpperText(symbol);
    setting.clear();
    const size_t colon = symbol.find(':');
    if (colon != std::string::npos) {
        // Codes of axis choices are lower case in the tables ("ba-c", "b1").
        setting = symbol.substr(colon + 1);
        if (setting != "H" && setting != "R") setting = toLowerText(setting);
        symbol.erase(colon);
    } else if (!symbol.empty()) {
        const char last = symbol.back();
        const char* code = last == 'Z' ? "2" : last == 'S' ? "1" : last == 'R' ? "R" : last == 'H' ? "H" : nullptr;
        if (code != nullptr) {
            symbol.pop_back();
            setting = code;
        }
    }
    symbol = currentSpaceGroupSymbol(symbol);
}

std::string cifSpaceGroupValue(const ReferenceData& reference, int spaceGroup, const std::string& setting) {
    if (spaceGroup < 1 || spaceGroup > SPACE_GROUP_COUNT) return "'P 1'";
    const std::string& name = reference.spaceGroupNames[size_t(spaceGroup - 1)];
    int group = 0;
    if (importedSetting(reference, name, group) == setting) return name;
    // Origin choices and hexagonal or rhombohedral axes: the suffix the
    // importer reads.
    static const char* const SUFFIXES[][2] = {{"1", "S"}, {"2", "Z"}, {"H", "H"}, {"R", "R"}};
    for (const auto& suffix : SUFFIXES) {
        if (setting != suffix[0]) continue;
        std::string value = name;
        const size_t quote = value.rfind('\'');
        if (quote != std::string::npos && quote > 0) value.insert(quote, std::string(" ") + suffix[1]);
        else value += std::string(" ") + suffix[1];
        if (importedSetting(reference, value, group) == setting && group == spaceGroup) return value;
    }
    // Other settings: the setting's own symbol, when it names that setting alone.
    std::string value = "'" + reference.spaceGroupSymbol(spaceGroup, setting) + "'";
    if (importedSetting(reference, value, group) == setting && group == spaceGroup) return value;
    return name;
}

bool importCif(std::istream& in, DocumentData& doc, const FormatContext& ctx) {
    const ReferenceData& reference = ctx.reference;
    CifText cif(in);
    std::string message, symbol, setting;
    auto fail = [&](const std::string& text) {
        ctx.ui.error("Error", text);
        return false;
    };
    if (!readSymbol(cif, symbol, setting, message)) return fail(message);
    doc.spaceGroupSetting = setting;
    doc.spaceGroup = reference.findSpaceGroupNumber(symbol);
    if (doc.spaceGroup < 1) return fail("Unknown space group " + symbol);
    if (doc.spaceGroupSetting.empty() && !reference.findSpaceGroupSetting(symbol, doc.spaceGroupSetting))
        doc.spaceGroupSetting.clear();
    const std::string key = spaceGroupKey(doc.spaceGroup, doc.spaceGroupSetting);
    SymopReadResult read = readSymops(doc, reference.folder, key);
    if (!read.ok()) return fail(read.message.empty() ? "No symmetry operators for " + key : read.message);
    if (!readCell(cif, doc, message)) return fail(message);
    std::vector<AtomRow> rows;
    if (!readAtomRows(cif, rows, message)) return fail(message);

    doc.asymCount = 0;
    for (const AtomRow& row : rows) {
        if (!isElementSymbol(reference, row.element)) return fail(invalidSymbol(row.element));
        const int type = typeForSymbol(doc, reference, row.element);
        if (type == 0) return fail(TOO_MANY_TYPES);
        doc.asymTypeNames[size_t(type - 1)] = row.element;
        const uint32_t i = uint32_t(doc.asymCount);
        doc.asymX.setAtGrow(i, row.x);
        doc.asymY.setAtGrow(i, row.y);
        doc.asymZ.setAtGrow(i, row.z);
        doc.asymTypes.setAtGrow(i, type);
        ++doc.asymCount;
    }
    std::string problem = expandAsymmetricCell(doc);
    if (!problem.empty()) return fail(problem);
    doc.atomsFromUnitCell();
    setTypeColorsAndRadii(doc, reference);
    doc.copyCursor = doc.atomCount;
    doc.nonPeriodic = 0;
    doc.markModified();
    doc.cellBoxMode = CellBoxMode::Lattice;
    return true;
}

bool exportCif(std::ostream& out, const DocumentData& doc, const std::string& title, const FormatContext& ctx) {
    const ReferenceData& reference = ctx.reference;
    if (doc.nonPeriodic == 1) {
        ctx.ui.error("None periodic structure", "Can't save in CIF format");
        return false;
    }
    // The space group describes the atoms only while they are its crystal;
    // a structure changed since is written atom by atom in P 1.
    const bool p1 = doc.spaceGroup == 1 || !atomsAreUnitCellRepeats(doc);
    const int group = p1 ? 1 : doc.spaceGroup;
    const std::string setting = p1 ? std::string() : doc.spaceGroupSetting;
    const Mat3 cell = p1 ? superCellMatrix(doc) : doc.cellMatrix;
    const double a = p1 ? doc.cellA * doc.superCellN1 : doc.cellA;
    const double b = p1 ? doc.cellB * doc.superCellN2 : doc.cellB;
    const double c = p1 ? doc.cellC * doc.superCellN3 : doc.cellC;

    out << "data_" << title << "\n";
    out << keyLine("_audit_creation_method", "'generated by Tavrel'");
    out << keyLine("_cell_length_a", cformat("%g", a));
    out << keyLine("_cell_length_b", cformat("%g", b));
    out << keyLine("_cell_length_c", cformat("%g", c));
    out << keyLine("_cell_angle_alpha", cformat("%g", doc.cellAlpha));
    out << keyLine("_cell_angle_beta", cformat("%g", doc.cellBeta));
    out << keyLine("_cell_angle_gamma", cformat("%g", doc.cellGamma));
    out << keyLine(KEY_SPACE_GROUP, cifSpaceGroupValue(reference, group, setting));
    out << keyLine("_symmetry_Int_Tables_number", cformat("%d", group));
    out << keyLine("_symmetry_cell_setting", crystalSystemName(group));
    out << "loop_\n" << "_symmetry_equiv_pos_as_xyz\n";

    std::ifstream symops(std::filesystem::path(reference.folder) / "symop1.dat");
    if (!symops) {
        std::fprintf(stderr, "%s\n", "Can't open symop1.dat file");
        return false;
    }
    const std::string key = spaceGroupKey(group, setting);
    LineReader reader(symops, CIF_BUFFER);
    std::string line;
    bool found = false;
    while (reader.next(line)) {
        if (!found) {
            found = trimText(line) == key;
            continue;
        }
        if (!line.empty() && line[0] >= '0' && line[0] <= '9') break;
        out << "  " << line << "\n";
    }

    out << "loop_\n"
        << "_atom_site_label\n"
        << "_atom_site_type_symbol\n"
        << "_atom_site_fract_x\n"
        << "_atom_site_fract_y\n"
        << "_atom_site_fract_z\n";
    const std::string gap(8, ' ');
    if (p1) {
        const Mat3 inverse = invert3(cell);
        for (int i = 0; i < doc.atomCount; ++i) {
            const std::string& name = typeNameOf(doc.typeNames, doc.atomTypes[i]);
            const int32_t tag = doc.atomTags[i];
            const bool interfaceAtom = tag == TAG_INTERFACE_1 || tag == TAG_INTERFACE_2;
            const std::string label = name + (doc.interfaceLabels && interfaceAtom ? "1" : " ");
            const Vec3 f = matrixTimesVector(inverse, {doc.atomX[i], doc.atomY[i], doc.atomZ[i]});
            out << label << gap << name << gap << cformat("%.5f", f[0]) << gap << cformat("%.5f", f[1]) << gap
                << cformat("%.5f", f[2]) << "\n";
        }
    } else {
        for (int i = 0; i < doc.asymCount; ++i) {
            const std::string& own = typeNameOf(doc.asymTypeNames, doc.asymTypes[i]);
            const std::string& name = own.empty() ? typeNameOf(doc.typeNames, doc.asymTypes[i]) : own;
            out << name << (i + 1) << gap << name << gap << cformat("%.5g", doc.asymX[i]) << gap
                << cformat("%.5g", doc.asymY[i]) << gap << cformat("%.5g", doc.asymZ[i]) << "\n";
        }
    }
    return true;
}

bool readCifFrame(std::istream& in, DocumentData& doc, const FormatContext& ctx) {
    CifText cif(in);
    std::string message, symbol, setting;
    auto fail = [&](const std::string& text) {
        ctx.ui.error("Error", text);
        return false;
    };
    if (!readSymbol(cif, symbol, setting, message)) return fail(message);
    if (symbol != "P1") return fail("Only P1 space group allowed");
    if (!readCell(cif, doc, message)) return fail(message);
    std::vector<AtomRow> rows;
    if (!readAtomRows(cif, rows, message)) return fail(message);
    const int oldCount = doc.atomCount;
    int count = 0;
    for (const AtomRow& row : rows) {
        const Vec3 p = doc.fractionalToCartesian(row.x, row.y, row.z);
        int type = 0;
        for (int t = 0; t < MAX_TYPES && type == 0 && !row.element.empty(); ++t)
            if (doc.typeNames[t] == row.element) type = t + 1;
        if (count < oldCount) {
            doc.atomX[count] = p[0];
            doc.atomY[count] = p[1];
            doc.atomZ[count] = p[2];
            doc.atomTypes[count] = type;
        } else {
            doc.setAtom(uint32_t(count), p[0], p[1], p[2], type, 0, 0);
        }
        ++count;
    }
    doc.atomCount = count;
    if (count < oldCount) dropBondsBeyondAtoms(doc);
    return true;
}
