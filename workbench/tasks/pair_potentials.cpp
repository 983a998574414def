/*
 * Answers what the potential dialogs need to know about a kind, mostly from its row in
 * PAIR_KIND_ROWS, and reads parameters from database and table files. Boxes and database columns
 * both reach a pair's record through pairNumberField, so a number read from a file lands in the
 * field its box shows. PairTableEditor holds copies of the document's pair records, and the
 * document changes only at commit. A pair is known by its index in the order of pairListEntries.
 */
#include "tasks/pair_potentials.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/number_text.h"
#include "formats/format_support.h"
#include "tasks/job_text.h"

ParameterDialog parameterDialogOf(const std::string& kind) {
    const PairKindRow* row = pairKindRow(kind);
    return row != nullptr ? row->dialog : ParameterDialog::None;
}

// Kinds without a dialog, and words no row has, get a disabled button without text.
SetPropertiesState setPropertiesState(const std::string& kind) {
    const ParameterDialog dialog = parameterDialogOf(kind);
    if (dialog == ParameterDialog::EamFile) return {true, "Poten file"};
    if (dialog == ParameterDialog::None) return {false, ""};
    return {true, "Set Properties"};
}

// Returns the largest end distance of the table's sections, or 0 when the file cannot be opened or
// has no usable section line.
double eamTableReach(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    double reach = 0;
    std::string line;
    while (std::getline(in, line)) {
        // A section starts with its word: "pair ti tj n first last" or
        // "dens t n first last"; the lines of values hold numbers only.
        const std::vector<std::string> words = splitBlank(toLowerText(line));
        // Index of the "last" word in each section line; 0 marks a line to skip, as word 0 is the
        // section's own name.
        const size_t last = words.empty() ? 0 : words[0] == "pair" ? 5 : words[0] == "dens" ? 4 : 0;
        double distance = 0;
        if (last != 0 && words.size() > last && scanDouble(words[last], distance) && std::isfinite(distance))
            reach = std::max(reach, distance);
    }
    return reach;
}

// Each unordered pair appears once: types A, B, C give A-A, A-B, A-C, B-B, B-C, C-C. The position
// in this list is the index into the document's pairPotentials, so the loop order must not change.
std::vector<std::string> pairListEntries(const DocumentData& doc) {
    std::vector<std::string> entries;
    const int n = std::min<int>(doc.numTypes, MAX_TYPES);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) entries.push_back(doc.typeNames[size_t(i)] + " and " + doc.typeNames[size_t(j)]);
    return entries;
}

// "Ni and Al" becomes "ni-al", the form in which the lookup compares the lower-cased lines of the
// file.
std::string databaseKey(const std::string& pairText) {
    std::string text = toLowerText(pairText);
    const size_t at = text.find("and");
    if (at != std::string::npos) text.replace(at, 3, "-");
    std::string key;
    for (char c : text)
        if (c != ' ') key += c;
    return key;
}

// Only the first line with the key counts. On every failure `found` is not set and the title and
// message say why; the values are complete only when it is found.
DatabaseResult lookupPotentialDatabase(const std::string& programFolder, const PotentialDatabase& database,
                                       const std::string& pairText) {
    DatabaseResult result;
    const std::string key = databaseKey(pairText);
    // The folder is joined without a separator, so it must end with "/".
    std::ifstream in(programFolder + "potentials/" + database.fileName, std::ios::binary);
    if (!in) {
        result.title = "Error";
        result.message = std::string("can't open file ") + database.fileName;
        return result;
    }
    std::string line;
    std::getline(in, line);  // free text
    while (std::getline(in, line)) {
        const std::string text = trimText(toLowerText(line));
        if (text == "eof") break;
        // The key must be the line's first word, so that "n-ne" never takes
        // the values of "ne-ne".
        if (text.compare(0, key.size(), key) != 0) continue;
        // A line holding the key alone passes this test and then ends in the message about too few
        // values.
        if (text.size() > key.size() && !isBlankChar(text[key.size()])) continue;
        // This view points into `text`, which must stay unchanged while the numbers are read.
        std::string_view rest = std::string_view(text).substr(key.size());
        for (int v = 0; v < database.valueCount; ++v) {
            double value = 0;
            size_t used = 0;
            if (!scanDouble(rest, value, &used)) {
                // Drops the numbers read so far, so that a caller never gets half a set.
                result.values.clear();
                result.title = "Error";
                result.message = "Too few values for " + key + " in " + database.fileName;
                return result;
            }
            result.values.push_back(value);
            // Moves past the number just read, so the next pass scans the one after it.
            rest.remove_prefix(used);
        }
        result.found = true;
        return result;
    }
    // Also the end of a file without its "eof" line. The boxes keep their
    // values, which the user asked to replace: a warning.
    result.title = "Warning";
    result.message = key + " not found for " + database.kindWord + " potential";
    return result;
}

// The one place that ties a PairNumber to its record field; a new number needs a case here, or its
// box and column get a null field.
double PairPotential::*pairNumberField(PairNumber number) {
    using P = PairPotential;
    switch (number) {
        case PairNumber::U: return &P::u;
        case PairNumber::Alfa: return &P::alfa;
        case PairNumber::R0: return &P::r0;
        case PairNumber::Rc: return &P::rc;
        case PairNumber::An: return &P::an;
        case PairNumber::C25: return &P::c25;
        case PairNumber::LjU: return &P::ljU;
        case PairNumber::LjSigma: return &P::ljSigma;
        case PairNumber::LjRc: return &P::ljRc;
        case PairNumber::LjN: return &P::ljN;
        case PairNumber::LjM: return &P::ljM;
        case PairNumber::BksA: return &P::bksA;
        case PairNumber::BksB: return &P::bksB;
        case PairNumber::BksRc: return &P::bksRc;
        case PairNumber::None: break;
    }
    return nullptr;
}

// Unused slots of the fixed array of five carry PairNumber::None and are left out, so Morse gives
// four boxes and LJ five.
std::vector<ParameterBox> parameterBoxes(const PairKindRow& row) {
    std::vector<ParameterBox> boxes;
    if (row.dialog != ParameterDialog::PairParameters) return boxes;
    for (const PairBoxRow& box : row.parameters.boxes)
        if (box.number != PairNumber::None)
            boxes.push_back({box.label, pairNumberField(box.number), box.digits,
                             box.positive ? NumberRule::real().positive() : NumberRule::real()});
    return boxes;
}

std::vector<ParameterBox> parameterBoxes(const std::string& kind) {
    const PairKindRow* row = pairKindRow(kind);
    return row != nullptr ? parameterBoxes(*row) : std::vector<ParameterBox>{};
}

// Goes by the record field and not by the label, so a cut-off field added for another family must
// be added here.
bool isCutoffBox(const ParameterBox& box) {
    return box.field == &PairPotential::rc || box.field == &PairPotential::ljRc || box.field == &PairPotential::bksRc;
}

// Nothing for a row without a database file, such as Buckingham. The value count is the number of
// columns before the first None: four for Morse, five for LJ.
std::optional<PotentialDatabase> potentialDatabaseOf(const PairKindRow& row) {
    const PairDialogRow& d = row.parameters;
    if (row.dialog != ParameterDialog::PairParameters || d.databaseFile == nullptr) return std::nullopt;
    int count = 0;
    while (count < int(d.databaseColumns.size()) && d.databaseColumns[size_t(count)] != PairNumber::None) ++count;
    return PotentialDatabase{d.databaseFile, count, d.databaseKind, d.databaseColumns};
}

std::optional<PotentialDatabase> potentialDatabaseOf(const std::string& kind) {
    const PairKindRow* row = pairKindRow(kind);
    return row != nullptr ? potentialDatabaseOf(*row) : std::nullopt;
}

// Field v takes value v of a lookup in the same database, as both follow the column order.
std::vector<double PairPotential::*> databaseFields(const PotentialDatabase& database) {
    std::vector<double PairPotential::*> fields;
    for (int v = 0; v < database.valueCount; ++v) fields.push_back(pairNumberField(database.columns[size_t(v)]));
    return fields;
}

PairTableEditor::PairTableEditor(const DocumentData& doc) : entries_(pairListEntries(doc)) {
    for (int k = 0; k < pairCount(); ++k) working_[size_t(k)] = doc.pairPotentials[size_t(k)];
}

// An index outside the list, such as -1, changes nothing.
void PairTableEditor::setKind(int pair, const std::string& kind) {
    if (pair >= 0 && pair < pairCount()) working_[size_t(pair)].kind = kind;
}

// Only the kind changes; the numbers of each pair stay, as they do in setKind.
void PairTableEditor::setKindForAll(const std::string& kind) {
    for (int k = 0; k < pairCount(); ++k) working_[size_t(k)].kind = kind;
}

// Writes back by index, so the document's types must still be those the editor was built from.
void PairTableEditor::commit(DocumentData& doc) const {
    for (int k = 0; k < pairCount(); ++k) doc.pairPotentials[size_t(k)] = working_[size_t(k)];
}

// Reports the first problem found, "" when there is none. The tests run from existence to
// readability, so the message names the most basic cause.
std::string eamTableFileProblem(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) return "No embedded-atom table file is chosen: choose one with Browse...";
    std::error_code ec;
    // The overload with an error code reports a failed query through the status and does not
    // throw.
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return "The table file " + path + " does not exist.";
    if (!fs::is_regular_file(status)) return "The table file " + path + " is not a file.";
    if (!std::ifstream(path, std::ios::binary)) return "Can't read the table file " + path + ".";
    // The path also goes onto a script line, so a readable file can still be refused, for example
    // for a blank in its folder name.
    return scriptFileNameProblem(path);
}
