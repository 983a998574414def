#include "tasks/pair_potentials.h"

#include <cctype>
#include <fstream>

#include "document/number_text.h"

const std::array<const char*, 14> PAIR_KINDS = {"EAM", "Morse", "MorseM", "Morse_shift", "Buckingham",
                                                "LJ", "SW", "Tersoff B", "Tersoff C", "Maruyama",
                                                "BKS", "Watanabe", "Abinit", "Gaussian"};

const PotentialDatabase MORSE_DATABASE{"morse.pot", 4, "Morse"};
const PotentialDatabase MORSEM_DATABASE{"morsem.pot", 5, "MorseM"};
const PotentialDatabase LJ_DATABASE{"lj.pot", 5, "LJ"};

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

}  // namespace

bool isMorseFamilyKind(const std::string& kind) {
    return kind == "Morse" || kind == "MorseM" || kind == "Morse_shift" || kind == "Buckingham";
}

ParameterDialog parameterDialogFor(const std::string& kind) {
    if (kind == "EAM") return ParameterDialog::EamFile;
    if (kind == "Morse") return ParameterDialog::Morse;
    if (kind == "MorseM") return ParameterDialog::MorseM;
    if (kind == "Morse_shift") return ParameterDialog::MorseShift;
    if (kind == "Buckingham") return ParameterDialog::Buckingham;
    if (kind == "LJ") return ParameterDialog::LJ;
    if (kind == "BKS") return ParameterDialog::BKS;
    if (kind == "Abinit") return ParameterDialog::Abinit;
    if (kind == "Gaussian") return ParameterDialog::Gaussian;
    return ParameterDialog::None;
}

SetPropertiesState setPropertiesState(const std::string& kind) {
    const ParameterDialog dialog = parameterDialogFor(kind);
    if (dialog == ParameterDialog::EamFile) return {true, "Poten file"};
    if (dialog == ParameterDialog::None) return {false, ""};
    return {true, "Set Properties"};
}

std::vector<std::string> pairListEntries(const DocumentData& doc) {
    std::vector<std::string> entries;
    const int n = std::min<int>(doc.numTypes, MAX_TYPES);
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) entries.push_back(doc.typeNames[size_t(i)] + " and " + doc.typeNames[size_t(j)]);
    return entries;
}

std::string databaseKey(const std::string& pairText) {
    std::string text = lower(pairText);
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
        const std::string text = trimmed(lower(line));
        if (text == "eof") break;
        // The key must be the line's first word, so that "n-ne" never takes
        // the values of "ne-ne".
        if (text.compare(0, key.size(), key) != 0) continue;
        if (text.size() > key.size() && !std::isspace(static_cast<unsigned char>(text[key.size()]))) continue;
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
    // Also the end of a file without its "eof" line.
    result.title = "Info";
    result.message = key + " not found for " + database.kindWord + " potential";
    return result;
}
