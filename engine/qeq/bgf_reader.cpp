// The BGF structure reader of the charge-equilibration package: crystal
// (XTLGRF) and molecule (BIOGRF) files, of which only the cell records and
// the atom records' coordinates, force-field types and charges count.
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/layout.h"
#include "core/state_qeq.h"
#include "qeq/qeq_package.h"

namespace zuro {

namespace {

// Padding to this length keeps the fixed column cuts below inside the string: the last one used,
// the charge of an atom record, ends at index 79. On a shorter string, substr with a start beyond
// the end would throw.
constexpr size_t RECORD_LENGTH = 100;

// One record of the file, padded with blanks (or cut) to 100 characters.
class RecordReader {
public:
    explicit RecordReader(const std::string& name) : in_(INPUT_FILE_PATH(name), std::ios::binary) {}
    bool isOpen() const { return static_cast<bool>(in_); }
    bool next(std::string& record) {
        if (!std::getline(in_, record)) return false;
        // The stream is binary, so a CRLF line end leaves its '\r' here. It has to go before the
        // padding, or it would stand as a non-blank character inside a column.
        if (!record.empty() && record.back() == '\r') record.pop_back();
        record.resize(RECORD_LENGTH, ' ');
        return true;
    }

private:
    std::ifstream in_;
};

bool startsWith(const std::string& record, const char* keyword) {
    return record.compare(0, std::char_traits<char>::length(keyword), keyword) == 0;
}

// Reads the header records after the first line. Returns -1 with the first
// record that is no header record left in `record`, or 0 at the end of the
// file or on a field that does not convert.
int HEADRD(RecordReader& in, std::string& record, BgfStructure& s) {
    while (in.next(record)) {
        // Keys are compared over six characters, so shorter keywords carry their blanks, as in
        // "AXES  ".
        const std::string key = record.substr(0, 6);
        if (key == "DESCRP" || key == "REMARK" || key == "FORCEF" || key == "SGNAME") continue;
        if (key == "PERIOD") {
            for (size_t k = 0; k < 3; ++k) {
                long long flag = 0;
                // One digit for each direction at indices 7 to 9: "PERIOD 110" gives the flags 1,
                // 1, 0. A number other than 1 counts as 0.
                if (!readFixedInt(record.substr(7 + k, 1), flag)) return 0;
                s.PERIODIC_FLAGS[k] = flag == 1 ? 1 : 0;
            }
            if (record[22] == 'T' || record[22] == 'F') {
                // A logical in columns 22-23: its first letter after blanks and a point.
                size_t k = 21;
                while (k < 23 && (record[k] == ' ' || record[k] == '.')) ++k;
                // Index 22 holds T or F at this point, so the scan stops at 21 or 22. Another
                // character at 21, such as a digit, is taken as the value and ends the header.
                const char value = record[k];
                if (value != 'T' && value != 't' && value != 'F' && value != 'f') return 0;
                if (value == 'T' || value == 't') QEQ_CONSOLE_LINE("doing MOLXTL case");
            }
            continue;
        }
        if (key == "AXES  ") {
            s.AXES = record.substr(7, 3);
            continue;
        }
        if (key == "CRYSTX") {
            // Six fields of 11 characters starting at 7, 18, 29, 40, 51 and 62. Values are stored
            // as they are read, so a bad fourth field leaves the first three already replaced.
            for (size_t k = 0; k < 6; ++k) {
                double v = 0.0;
                if (!readFixedReal(record.substr(7 + 11 * k, 11), 5, v) || !std::isfinite(v)) return 0;
                s.CELL[k] = static_cast<float>(v);
            }
            continue;
        }
        if (key == "CELLS ") {
            // The six integers are dropped after conversion; their one effect is that an
            // unreadable field ends the header.
            for (size_t k = 0; k < 6; ++k) {
                long long v = 0;
                if (!readFixedInt(record.substr(6 + 5 * k, 5), v)) return 0;
            }
            continue;
        }
        return -1;
    }
    return 0;
}

// ERR_MSG must not return: running off the end of a [[noreturn]] function is undefined behaviour.
[[noreturn]] void recordError() { ERR_MSG("Error reading record"); }

// The element of a force-field type as the reader takes it, with hydrogen
// for a type it does not recognise.
int elementOfType(const std::string& type) {
    // A match by initial is returned even when its element is 0, and then without a message; the
    // hydrogen default applies when byInitial is false.
    const TypeElement match = TYPE_ELEMENT(type);
    if (match.byInitial) {
        if (match.element > 0)
            CONSOLE_LINE(FreeLine().text("Type ").text(type).text("is assigned to element ").text(
                TYPE_SYMBOL_TABLE()[static_cast<size_t>(match.element)]));
        return match.element;
    }
    if (match.element > 0) return match.element;
    CONSOLE_LINE(FreeLine().text("Type ").text(type).text(" not recognized (default is H)."));
    return 1;
}

// One atom record in the built-in layout (a6,1x,i5,1x,a5,1x,a3,1x,a1,1x,a5,
// 3f10.6,1x,a5,i3,i2,1x,f8.5); the items after the charge are not used.
void readAtomRecord(const std::string& record, BgfStructure& s) {
    // The atom number, bonds and lone pairs are converted just to reject a malformed record. The
    // offsets follow from the layout: 6+1 puts the number at 7, and the later items put the
    // coordinates at 30, the type at 61 and the charge at 72.
    long long number = 0, bonds = 0, lonePairs = 0;
    double xyz[3] = {}, charge = 0.0;
    if (!readFixedInt(record.substr(7, 5), number)) recordError();
    // A number beyond the range of a double ("1E+999") is no coordinate.
    for (size_t k = 0; k < 3; ++k)
        if (!readFixedReal(record.substr(30 + 10 * k, 10), 6, xyz[k]) || !std::isfinite(xyz[k])) recordError();
    const std::string type = record.substr(61, 5);
    if (!readFixedInt(record.substr(66, 3), bonds) || !readFixedInt(record.substr(69, 2), lonePairs) ||
        !readFixedReal(record.substr(72, 8), 5, charge) || !std::isfinite(charge))
        recordError();
    // Nothing is stored until every field has converted, so the count and the three arrays grow
    // together and one index means the same atom in each.
    ++s.N_ATOMS;
    s.ELEMENT.push_back(elementOfType(type));
    s.XYZ.push_back({static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2])});
    s.CHARGE.push_back(static_cast<float>(charge));
}

}  // namespace

// Indexed by atomic number and built once, on the first call. Entries without a symbol (0, 58 to
// 71 and 90 to 111) hold "__". One-letter symbols get a trailing blank, so each entry has two
// characters to compare.
const std::array<std::string, 112>& TYPE_SYMBOL_TABLE() {
    static const std::array<std::string, 112> table = [] {
        static const char* const first[] = {"H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",  "Ne", "Na", "Mg",
                                            "Al", "Si", "P",  "S",  "Cl", "Ar", "K",  "Ca", "Sc", "Ti", "V",  "Cr",
                                            "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr",
                                            "Rb", "Sr", "Y",  "Zr", "Nb", "Mo", "Tc", "Ru", "Rh", "Pd", "Ag", "Cd",
                                            "In", "Sn", "Sb", "Te", "I",  "Xe", "Cs", "Ba", "La"};
        static const char* const second[] = {"Hf", "Ta", "W",  "Re", "Os", "Ir", "Pt", "Au", "Hg",
                                             "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac"};
        std::array<std::string, 112> t;
        t.fill("__");
        auto put = [&](int z, const char* symbol) {
            std::string s = symbol;
            t[static_cast<size_t>(z)] = s.size() == 1 ? s + " " : s;
        };
        for (int z = 1; z <= 57; ++z) put(z, first[z - 1]);
        for (int z = 72; z <= 89; ++z) put(z, second[z - 72]);
        return t;
    }();
    return table;
}

// Tries the first two characters as a symbol, then the initial alone if '-', '_' or '+' follows
// it. "C_3" equals no entry on "C_", so its initial finds carbon and gives {6, true}. Case
// matters: "CL" gives {0, false}.
TypeElement TYPE_ELEMENT(const std::string& type) {
    const auto& table = TYPE_SYMBOL_TABLE();
    for (int z = 1; z <= QEQ_SYMBOL_TABLE_SIZE; ++z)
        if (type.compare(0, 2, table[static_cast<size_t>(z)]) == 0) return {z, false};
    if (type.size() > 1 && (type[1] == '-' || type[1] == '_' || type[1] == '+')) {
        for (int z = 1; z <= 110; ++z) {
            const std::string& entry = table[static_cast<size_t>(z)];
            // The blank restricts this to one-letter symbols, so "L_" does not pick up Li and ends
            // as {0, true}.
            if (entry[0] == type[0] && entry[1] == ' ') return {z, true};
        }
        return {0, true};
    }
    return {0, false};
}

int CLC(const std::string& text) {
    // Trailing blanks and tabs are not counted: "ab \t" gives 2, and an all-blank text gives 0.
    size_t n = text.size();
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    return static_cast<int>(n);
}

void QEQ_CONSOLE_LINE(const std::string& text) { CONSOLE_LINE("  " + text.substr(0, static_cast<size_t>(CLC(text)))); }

std::string AUTOEXT(const std::string& name, const std::string& ext, bool force) {
    const size_t length = static_cast<size_t>(CLC(name));
    if (length == 0) return std::string();
    const std::string base = name.substr(0, length);
    // The first dot decides, wherever it stands. With force, "v1.2.dat" and "bgf" give "v1.bgf";
    // without it the name comes back unchanged, less its trailing blanks.
    const size_t dot = base.find('.');
    if (dot != std::string::npos && !force) return base;
    std::string result = (dot == std::string::npos ? base : base.substr(0, dot)) + "." + ext;
    // Just the console text is cut to 80 characters; the caller gets the whole name.
    std::string shown = result.substr(0, 80);
    shown.resize(static_cast<size_t>(CLC(shown)));
    CONSOLE_LINE("");
    CONSOLE_LINE("  File name changed to : " + shown);
    return result;
}

void READ_BGF(BgfStructure& s, const std::string& fileName) {
    s = BgfStructure{};
    // Index 0 is a placeholder in all three arrays, so the atoms read later are numbered from 1.
    s.ELEMENT.assign(1, 0);
    s.XYZ.assign(1, {0.0f, 0.0f, 0.0f});
    s.CHARGE.assign(1, 0.0f);
    const std::string name = AUTOEXT(fileName, "bgf", false);
    RecordReader in(name);

    std::string record;
    std::string keyword;
    long long version = 0;
    {
        // A file that does not open, an empty one and a first line without a keyword and an
        // integer all end in the same error. The version value is not used further.
        bool ok = in.isOpen() && in.next(record);
        if (ok) {
            std::istringstream line(record);
            FreeReader items(line);
            ok = items.next(keyword) && items.readInt(version);
        }
        if (!ok) ERR_MSG("Error reading file type and version");
    }
    keyword = keyword.substr(0, 6);
    // These defaults must be set before HEADRD runs, since its AXES, PERIOD and CRYSTX records
    // overwrite them. PERIODICITY stays 3 whatever flags PERIOD gives.
    if (keyword == "XTLGRF") {
        s.AXES = "ZYX";
        s.PERIODICITY = 3;
        s.PERIODIC_FLAGS = {1, 1, 1};
        s.CELL = {5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
    }
    // The result is ignored, so an unreadable header field ends the header just as a foreign
    // record does. When a "FORMAT ATOM" line closes the header, that line is the one passed over
    // and the atoms start on the next.
    HEADRD(in, record, s);

    // The record that ended the header is not looked at.
    if (!in.next(record)) recordError();
    if (startsWith(record, "XTLUNQ")) ERR_MSG("only unique atoms not implemented");
    // Each pass judges the record already in hand, and the first one that is not an atom ends the
    // reading. The last atom therefore needs a record after it, such as an END line; end of file
    // there is an error.
    for (;;) {
        const std::string key = record.substr(0, 6);
        if (key == "ATMUNQ" || key == "ATMSCL" || key == "ATOM  " || key == "HETATM") {
            readAtomRecord(record, s);
            if (!in.next(record)) recordError();
            continue;
        }
        // The format given here is not applied to the atoms. An unknown kind is reported, and
        // reading stops in either case.
        if (key == "FORMAT") {
            const std::string kind = record.substr(7, 6);
            if (kind != "ATOM  " && kind != "CONECT" && record.substr(7, 5) != "ORDER")
                CONSOLE_LINE(FreeLine().text("unrecognized formatr record").text(kind));
        }
        return;
    }
}

}  // namespace zuro
