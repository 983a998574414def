#include "tasks/pair_potentials.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/number_text.h"
#include "formats/format_support.h"
#include "tasks/job_text.h"

const PotentialDatabase MORSE_DATABASE{"morse.pot", 4, "Morse"};
const PotentialDatabase MORSEM_DATABASE{"morsem.pot", 5, "MorseM"};
const PotentialDatabase LJ_DATABASE{"lj.pot", 5, "LJ"};
const PotentialDatabase BKS_DATABASE{"bks.pot", 4, "BKS"};

ParameterDialog parameterDialogOf(const std::string& kind) {
    const PairKindRow* row = pairKindRow(kind);
    return row != nullptr ? row->dialog : ParameterDialog::None;
}

SetPropertiesState setPropertiesState(const std::string& kind) {
    const ParameterDialog dialog = parameterDialogOf(kind);
    if (dialog == ParameterDialog::EamFile) return {true, "Poten file"};
    if (dialog == ParameterDialog::None) return {false, ""};
    return {true, "Set Properties"};
}

double eamTableReach(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    double reach = 0;
    std::string line;
    while (std::getline(in, line)) {
        // A section starts with its word: "pair ti tj n first last" or
        // "dens t n first last"; the lines of values hold numbers only.
        const std::vector<std::string> words = splitBlank(toLowerText(line));
        const size_t last = words.empty() ? 0 : words[0] == "pair" ? 5 : words[0] == "dens" ? 4 : 0;
        double distance = 0;
        if (last != 0 && words.size() > last && scanDouble(words[last], distance) && std::isfinite(distance))
            reach = std::max(reach, distance);
    }
    return reach;
}

std::vector<std::string> pairListEntries(const DocumentData& doc) {
    std::vector<std::string> entries;
    const int n = std::min<int>(doc.numTypes, MAX_TYPES);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) entries.push_back(doc.typeNames[size_t(i)] + " and " + doc.typeNames[size_t(j)]);
    return entries;
}

std::string databaseKey(const std::string& pairText) {
    std::string text = toLowerText(pairText);
    const size_t at = text.find("and");
    if (at != std::string::npos) text.replace(at, 3, "-");
    std::string key;
    for (char c : text)
        if (c != ' ') key += c;
    return key;
}

DatabaseResult lookupPotentialDatabase(const std::string& programFolder, const PotentialDatabase& database,
                                       const std::string& pairText) {
    DatabaseResult result;
    const std::string key = databaseKey(pairText);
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
        if (text.size() > key.size() && !isBlankChar(text[key.size()])) continue;
        std::string_view rest = std::string_view(text).substr(key.size());
        for (int v = 0; v < database.valueCount; ++v) {
            double value = 0;
            size_t used = 0;
            if (!scanDouble(rest, value, &used)) {
                result.values.clear();
                result.title = "Error";
                result.message = "Too few values for " + key + " in " + database.fileName;
                return result;
            }
            result.values.push_back(value);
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

std::vector<ParameterBox> parameterBoxes(ParameterDialog dialog) {
    using P = PairPotential;
    switch (dialog) {
        case ParameterDialog::Morse:
            return {{"U(eV):", &P::u, 8}, {"Alpha (1/A):", &P::alfa, 8}, {"R0(A):", &P::r0, 8}, {"Cutoff (A):", &P::rc, 8}};
        case ParameterDialog::MorseShift:
            return {{"U(eV):", &P::u, 6}, {"Alpha (1/A):", &P::alfa, 6}, {"R0(A):", &P::r0, 6}, {"Cutoff (A):", &P::rc, 6}};
        case ParameterDialog::MorseM:
            return {{"U(eV):", &P::u, 8}, {"Alfa (1/A):", &P::alfa, 8}, {"n:", &P::an, 6}, {"R0(A):", &P::r0, 8},
                    {"Cutoff (A):", &P::rc, 8}};
        case ParameterDialog::Buckingham:
            return {{"U(eV):", &P::u, 8}, {"Alfa (1/A):", &P::alfa, 8}, {"n:", &P::an, 8}, {"R0(A):", &P::r0, 8},
                    {"Cutoff (A):", &P::rc, 8}};
        case ParameterDialog::LJ:
            // A zero or negative diameter has no meaning (the pair would
            // attract at every distance or divide by zero).
            return {{"U(eV):", &P::ljU, 8},
                    {"Sigma (A):", &P::ljSigma, 8, NumberRule::real().positive()},
                    {"Cutoff (A):", &P::ljRc, 8},
                    {"n:", &P::ljN, 8},
                    {"m:", &P::ljM, 8}};
        case ParameterDialog::BKS:
            // The record keeps the BKS parameter C where the Morse family
            // keeps its c25. The engine takes U = A exp(-B r) - C / r^6 with
            // r in Angstrom and U in eV.
            return {{"A (eV):", &P::bksA, 8},
                    {"B (1/A):", &P::bksB, 8},
                    {"C (eV*A^6):", &P::c25, 8},
                    {"Cutoff (A):", &P::bksRc, 8}};
        default: return {};
    }
}

bool isCutoffBox(const ParameterBox& box) {
    return box.field == &PairPotential::rc || box.field == &PairPotential::ljRc || box.field == &PairPotential::bksRc;
}

std::vector<double PairPotential::*> databaseFields(const PotentialDatabase& database) {
    using P = PairPotential;
    if (&database == &MORSE_DATABASE) return {&P::u, &P::r0, &P::alfa, &P::rc};
    if (&database == &MORSEM_DATABASE) return {&P::u, &P::r0, &P::alfa, &P::rc, &P::an};
    if (&database == &LJ_DATABASE) return {&P::ljU, &P::ljSigma, &P::ljN, &P::ljM, &P::ljRc};
    if (&database == &BKS_DATABASE) return {&P::bksA, &P::bksB, &P::c25, &P::bksRc};
    return {};
}

PairTableEditor::PairTableEditor(const DocumentData& doc) : entries_(pairListEntries(doc)) {
    for (int k = 0; k < pairCount(); ++k) working_[size_t(k)] = doc.pairPotentials[size_t(k)];
}

void PairTableEditor::setKind(int pair, const std::string& kind) {
    if (pair >= 0 && pair < pairCount()) working_[size_t(pair)].kind = kind;
}

void PairTableEditor::setKindForAll(const std::string& kind) {
    for (int k = 0; k < pairCount(); ++k) working_[size_t(k)].kind = kind;
}

void PairTableEditor::commit(DocumentData& doc) const {
    for (int k = 0; k < pairCount(); ++k) doc.pairPotentials[size_t(k)] = working_[size_t(k)];
}

std::string eamTableFileProblem(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) return "No embedded-atom table file is chosen: choose one with Browse...";
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) return "The table file " + path + " does not exist.";
    if (!fs::is_regular_file(status)) return "The table file " + path + " is not a file.";
    if (!std::ifstream(path, std::ios::binary)) return "Can't read the table file " + path + ".";
    return scriptFileNameProblem(path);
}
