/*
 * Parses three fixed-size text tables into the arrays of a ReferenceData and answers lookups on
 * them. loadReferenceData takes the files in order and returns at the first problem, so after a
 * failure the arrays can be partly filled and the lookups have no complete table to work on. The
 * space-group arrays share one row index: a lookup finds a row by key or by symbol and reads the
 * other arrays at that row. A key is a number, or a number, a colon and a setting, such as "5" or
 * "5:x". The lookups scan linearly and keep no state of their own.
 */
#include "document/reference_data.h"

#include <cmath>
#include <fstream>
#include <ostream>
#include <vector>

#include "platform/number_text.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trim(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && isSpace(text[first])) ++first;
    while (last > first && isSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// The first blank-delimited word of text (leading blanks skipped).
std::string firstWord(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !isBlank(text[i])) ++i;
    return text.substr(start, i - start);
}

// The used length must equal the word length, so "1.5x" is refused although a number starts it.
// The finite test is needed because strtod also reads "inf" and "nan" and turns an overflow into
// infinity. On refusal value may already be overwritten, so callers should pass a local.
bool wholeDouble(const std::string& word, double& value) {
    size_t used = 0;
    return scanDouble(word, value, &used) && used == word.size() && std::isfinite(value);
}

// Takes the word only when the integer uses all of it: "12" passes, while "12.0" stops after two
// characters and is refused. As in wholeDouble, value may be changed even when the result is
// false.
bool wholeInt(const std::string& word, int& value) {
    size_t used = 0;
    return scanInt(word, value, &used) && used == word.size();
}

// Folds only the ASCII letters A to Z, independent of the locale; other bytes must be identical.
bool equalIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
        if (x != y) return false;
    }
    return true;
}

// The number of a key: "%d" of its start; -1 when it has none.
int keyNumber(const std::string& key) {
    int number = -1;
    if (!scanInt(key, number)) return -1;
    return number;
}

// Builds the text that is compared with spaceGroupKeys: 5 and "x" give "5:x". With an empty
// setting the result is "5", or "5:" when alwaysColon is set.
std::string keyFor(int number, const std::string& setting, bool alwaysColon) {
    std::string key = std::to_string(number);
    if (alwaysColon || !setting.empty()) key += ":" + setting;
    return key;
}

enum class ReadResult { Ok, CannotOpen, Short };

// Reads exactly `count` lines, without their line ends (LF or CRLF).
ReadResult readLines(const std::string& path, size_t count, std::vector<std::string>& lines) {
    // Binary mode leaves a CR in place on every platform, so the CRLF handling below is the same
    // everywhere.
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadResult::CannotOpen;
    lines.clear();
    std::string line;
    // The count is tested before getline, so lines after the first count are not read and extra
    // text at the end of a file does no harm. A last line without a line end still counts.
    while (lines.size() < count && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines.size() == count ? ReadResult::Ok : ReadResult::Short;
}

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

bool parseElementLine(const std::string& line, ElementRecord& record, Color& color, double& bondRadius) {
    std::vector<std::string> words = splitWords(line);
    // The 19 words are: symbol, name, two numbers, three numbers, an integer, seven numbers, three
    // integer colour components and the radius. Words after these are ignored. Since words are
    // split at white space, a name cannot contain a blank.
    if (words.size() < 19) return false;
    if (words[0].size() > 2 || words[1].size() > 36) return false;
    // Values go into locals first and reach the caller's arguments only after the last check, so a
    // malformed line leaves record, color and bondRadius unchanged.
    ElementRecord parsed;
    parsed.symbol = words[0];
    parsed.name = words[1];
    int rgb[3] = {0, 0, 0};
    double radius = 0;
    bool ok = wholeDouble(words[2], parsed.value1) && wholeDouble(words[3], parsed.mass);
    for (int i = 0; i < 3; ++i) ok = ok && wholeDouble(words[4 + i], parsed.data1[i]);
    ok = ok && wholeInt(words[7], parsed.dataInt);
    for (int i = 0; i < 7; ++i) ok = ok && wholeDouble(words[8 + i], parsed.data2[i]);
    for (int i = 0; i < 3; ++i) ok = ok && wholeInt(words[15 + i], rgb[i]);
    ok = ok && wholeDouble(words[18], radius);
    if (!ok) return false;
    record = parsed;
    color = makeColor(unsigned(rgb[0]), unsigned(rgb[1]), unsigned(rgb[2]));
    bondRadius = radius;
    return true;
}

bool ReferenceData::loadReferenceData(const std::string& folder, std::string* error) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    // The folder is stored before any file is opened, so it is set even when loading fails. An
    // empty folder stays empty, which makes the file names relative to the working directory.
    this->folder = base;
    std::vector<std::string> lines;

    ReadResult result = readLines(base + "pertab.dat", ELEMENT_COUNT, lines);
    if (result == ReadResult::CannotOpen) return setError(error, "cannot open pertab.dat"), false;
    if (result == ReadResult::Short) return setError(error, "pertab.dat is shorter than 105 lines"), false;
    // Line i fills element i in the record, colour and radius arrays, so an index from
    // elementIndexBySymbol is valid for them all. The error text counts lines from 1.
    for (int i = 0; i < ELEMENT_COUNT; ++i) {
        if (!parseElementLine(lines[i], elements[i], elementColorTable[i], bondRadii[i])) {
            setError(error, "pertab.dat line " + std::to_string(i + 1) + " is malformed");
            return false;
        }
        bondRadiiCopy[i] = bondRadii[i];
    }

    result = readLines(base + "ItTable.dat", SPACE_GROUP_ROWS, lines);
    if (result == ReadResult::CannotOpen) return setError(error, "cannot open ItTable.dat"), false;
    if (result == ReadResult::Short) return setError(error, "ItTable.dat is shorter than 530 lines"), false;
    for (int j = 0; j < SPACE_GROUP_ROWS; ++j) {
        // Worked example: "5:x S1:q = T1 = T2" has the key "5:x" and the rest "S1:q = T1 = T2".
        // The symbol is "S1", cut at the colon; the alternatives are "T1" and "T2".
        std::string line = trim(lines[j]);
        size_t blank = line.find_first_of(" \t");
        // Without a blank, find_first_of gives npos and substr takes the whole line as the key;
        // rest then stays empty and so does the symbol.
        spaceGroupKeys[j] = line.substr(0, blank);
        std::string rest;
        if (blank != std::string::npos) {
            rest = line.substr(blank + 1);
            size_t start = 0;
            while (start < rest.size() && isBlank(rest[start])) ++start;
            rest = rest.substr(start);
        }
        size_t symbolEnd = rest.find_first_of(" \t");
        std::string symbolPart = rest.substr(0, symbolEnd);
        spaceGroupSymbols[j] = symbolPart.substr(0, symbolPart.find(':'));
        // Rows 0 and 1 and those from ALTERNATIVE_ROWS on get no alternative symbols here.
        if (j >= 2 && j < ALTERNATIVE_ROWS) {
            std::string after = symbolEnd == std::string::npos ? std::string() : rest.substr(symbolEnd);
            // With nothing after the symbol word, the alternatives are looked for in the word
            // itself, before its colon part is cut off.
            if (trim(after).empty()) after = symbolPart;
            size_t firstEq = after.find('=');
            // Without an "=" the first word after the symbol is the first alternative, and the
            // second one is not assigned.
            alternativeSymbols1[j] = firstEq == std::string::npos ? firstWord(after) : firstWord(after.substr(firstEq + 1));
            if (firstEq != std::string::npos) {
                size_t secondEq = after.find('=', firstEq + 1);
                if (secondEq != std::string::npos) alternativeSymbols2[j] = trim(after.substr(secondEq + 1));
            }
        }
    }

    result = readLines(base + "spacegrpname.dat", SPACE_GROUP_COUNT, lines);
    if (result == ReadResult::CannotOpen) return setError(error, "cannot open spacegrpname.dat"), false;
    if (result == ReadResult::Short) return setError(error, "spacegrpname.dat is shorter than 230 lines"), false;
    for (int i = 0; i < SPACE_GROUP_COUNT; ++i) spaceGroupNames[i] = trim(lines[i]);
    return true;
}

bool loadReferenceDataOrReport(ReferenceData& reference, const std::string& folder, std::ostream& out) {
    if (reference.loadReferenceData(folder)) return true;
    out << "Can't open pertab.dat or ItTable.dat files" << std::endl;
    return false;
}

int ReferenceData::elementIndexBySymbol(const std::string& symbol) const {
    for (int i = 0; i < ELEMENT_COUNT; ++i)
        if (elements[i].symbol == symbol) return i;
    return ELEMENT_COUNT;
}

// Returns SPACE_GROUP_ROWS, one past the last row, when the number is absent; callers must test
// for it before indexing.
int ReferenceData::firstSpaceGroupRow(int number) const {
    for (int j = 0; j < SPACE_GROUP_ROWS; ++j)
        if (keyNumber(spaceGroupKeys[j]) == number) return j;
    return SPACE_GROUP_ROWS;
}

std::vector<std::string> ReferenceData::listSpaceGroupSettings(int number) const {
    std::vector<std::string> settings;
    // Relies on the rows of one space group being adjacent: the walk starts at the first and ends
    // at the first row with another number. An absent number starts past the end and gives an
    // empty list.
    for (int j = firstSpaceGroupRow(number); j < SPACE_GROUP_ROWS && int(settings.size()) < MAX_SETTINGS; ++j) {
        const std::string& key = spaceGroupKeys[j];
        if (keyNumber(key) != number) break;
        size_t colon = key.find(':');
        settings.push_back(colon == std::string::npos ? std::string("None") : key.substr(colon + 1));
    }
    return settings;
}

std::string ReferenceData::spaceGroupSymbol(int number, const std::string& setting) const {
    // The exact key is tried first. If no row has it, the first row of the same number supplies
    // the symbol, and an unknown number gives empty text.
    std::string key = keyFor(number, setting, false);
    for (int j = 0; j < SPACE_GROUP_ROWS; ++j)
        if (spaceGroupKeys[j] == key) return spaceGroupSymbols[j];
    int first = firstSpaceGroupRow(number);
    return first < SPACE_GROUP_ROWS ? spaceGroupSymbols[first] : std::string();
}

// The setting is both input and output: on a match it is replaced by the first alternative symbol
// while the second one is returned. Without a match it is returned unchanged. The key is built
// with its colon even for an empty setting.
std::string ReferenceData::alternativeSpaceGroupSymbol(int number, std::string& setting) const {
    std::string key = keyFor(number, setting, true);
    for (int j = 0; j < ALTERNATIVE_ROWS; ++j) {
        if (spaceGroupKeys[j] == key) {
            setting = alternativeSymbols1[j];
            return alternativeSymbols2[j];
        }
    }
    return setting;
}

int ReferenceData::findSpaceGroupRow(const std::string& symbol) const {
    // Alternative symbols that were never assigned are empty and would match an empty search text,
    // so it is refused first.
    if (symbol.empty()) return -1;
    // The main symbols are searched through the whole table before any alternative, so a main
    // symbol in a late row wins over an equal alternative in an early one.
    for (int j = 0; j < SPACE_GROUP_ROWS; ++j)
        if (equalIgnoringCase(spaceGroupSymbols[j], symbol)) return j;
    for (int j = 0; j < ALTERNATIVE_ROWS; ++j)
        if (equalIgnoringCase(alternativeSymbols1[j], symbol) || equalIgnoringCase(alternativeSymbols2[j], symbol))
            return j;
    return -1;
}

int ReferenceData::findSpaceGroupNumber(const std::string& symbol) const {
    int row = findSpaceGroupRow(symbol);
    return row < 0 ? -1 : keyNumber(spaceGroupKeys[row]);
}

bool ReferenceData::findSpaceGroupSetting(const std::string& symbol, std::string& setting) const {
    // Set before the search, so the caller has "None" both for an unknown symbol and for a row
    // whose key has no colon; the two cases return false alike.
    setting = "None";
    int row = findSpaceGroupRow(symbol);
    if (row < 0) return false;
    size_t colon = spaceGroupKeys[row].find(':');
    if (colon == std::string::npos) return false;
    setting = spaceGroupKeys[row].substr(colon + 1);
    return true;
}
