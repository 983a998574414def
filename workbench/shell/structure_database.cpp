/*
 * Parses a semicolon-separated list into records and picks out those that match a formula or name
 * query. searchDatabase drives the rest: it splits the query text once, then reads, parses and
 * tests the list line by line. Nothing is kept between searches, so each one opens and reads the
 * list again. The path functions only join strings and touch no file.
 */
#include "shell/structure_database.h"

#include <cstdio>
#include <memory>

#include "formats/format_support.h"

namespace {

// Only a single character needs the look at its successor: "N" in "NaCl" is followed by 'a' and
// fails, while "O" in "H2O" ends the formula and counts. Longer tokens match as plain substrings.
bool tokenPresent(const std::string& formula, const std::string& token) {
    // find() of an empty string succeeds at 0, so without this test a blank search would be judged
    // by the formula's second character.
    if (token.empty()) return false;
    const size_t at = formula.find(token);
    if (at == std::string::npos) return false;
    if (token.size() >= 2) return true;
    const size_t next = at + 1;
    return next >= formula.size() || formula[next] < 'a' || formula[next] > 'z';
}

size_t countWithout(const std::string& text, const std::string& dropped) {
    size_t n = 0;
    for (char c : text)
        if (dropped.find(c) == std::string::npos && !(c >= '0' && c <= '9')) ++n;
    return n;
}

}  // namespace

DatabaseRecord parseDatabaseLine(const std::string& line) {
    DatabaseRecord record;
    std::string rest = line;
    // Each ";" found moves the text before it out of `rest`, and what remains is the name. Only
    // two are looked for, so "a;b;c;d" gives the name "c;d".
    const size_t first = rest.find(';');
    if (first != std::string::npos) {
        record.fileName = rest.substr(0, first);
        rest = rest.substr(first + 1);
        const size_t second = rest.find(';');
        if (second != std::string::npos) {
            record.formula = rest.substr(0, second);
            rest = rest.substr(second + 1);
        }
    }
    size_t end = rest.size();
    while (end > 0 && isBlankChar(rest[end - 1])) --end;
    record.name = rest.substr(0, end);
    return record;
}

std::vector<std::string> searchTokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::string rest = trimText(text);
    while (tokens.size() < size_t(MAX_SEARCH_TOKENS)) {
        const size_t blank = rest.find(' ');
        if (blank == std::string::npos) {
            tokens.push_back(rest);
            break;
        }
        tokens.push_back(rest.substr(0, blank));
        // Trimming after each cut swallows runs of blanks: "Na  Cl" gives "Na" and "Cl" with no
        // empty token between.
        rest = trimText(rest.substr(blank + 1));
    }
    return tokens;
}

bool formulaHasTokens(const std::string& formula, const std::vector<std::string>& tokens) {
    // Without this the loop would run zero times and every formula would match.
    if (tokens.empty()) return false;
    for (const std::string& token : tokens)
        if (!tokenPresent(formula, token)) return false;
    return true;
}

bool formulaHasOnlyElements(const std::string& formula, const std::string& elementText) {
    // Only lengths are compared, 3 for both "Al2O3" and "Al O"; which letters occur is settled by
    // formulaHasTokens, which searchDatabase calls first.
    return countWithout(formula, " ()[]") == countWithout(trimText(elementText), " ");
}

bool nameContains(const std::string& name, const std::string& text) {
    return toLowerText(name).find(toLowerText(text)) != std::string::npos;
}

DatabaseSearchStatus searchDatabase(const std::string& listPath, const DatabaseQuery& query,
                                    std::vector<DatabaseRecord>& hits) {
    if (query.text.empty()) return DatabaseSearchStatus::EmptyText;
    const std::string elementText = trimText(query.text);
    const std::vector<std::string> tokens = searchTokens(query.text);
    // The deleter closes the list on every way out of the function.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(listPath.c_str(), "r"), std::fclose);
    if (!file) return DatabaseSearchStatus::ListMissing;
    hits.clear();
    // fgets reads one character less than the buffer size, hence the extra place for the
    // terminator.
    char buffer[DATABASE_LINE_LENGTH + 1];
    while (std::fgets(buffer, sizeof buffer, file.get()) != nullptr) {
        const DatabaseRecord record = parseDatabaseLine(buffer);
        bool hit = false;
        if (query.mode == DatabaseSearchMode::Name) {
            hit = nameContains(record.name, query.text);
        } else {
            hit = formulaHasTokens(record.formula, tokens) &&
                  (!query.onlyTheseElements || formulaHasOnlyElements(record.formula, elementText));
        }
        if (hit) hits.push_back(record);
    }
    return DatabaseSearchStatus::Ok;
}

std::string databaseFolder(const std::string& programFolder) { return programFolder + "Template/database/"; }

std::string databaseListPath(const std::string& programFolder) {
    return databaseFolder(programFolder) + "database.txt";
}

std::string databaseEntryPath(const std::string& programFolder, const std::string& fileName) {
    const size_t blank = fileName.rfind(' ');
    return databaseFolder(programFolder) + (blank == std::string::npos ? fileName : fileName.substr(blank + 1));
}
