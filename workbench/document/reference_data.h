// The reference data of the program: the periodic table of "pertab.dat" and
// the space-group tables of "ItTable.dat" and "spacegrpname.dat". Loaded once
// at start-up and then only read; the code that needs it takes it by
// reference (a document keeps the table it was made with).
#pragma once
#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "document/document_data.h"

constexpr int SPACE_GROUP_ROWS = 530;
constexpr int SPACE_GROUP_COUNT = 230;
constexpr int ALTERNATIVE_ROWS = 107;  // rows 0..106 may carry alternative symbols
constexpr int MAX_SETTINGS = 20;

// One line of "pertab.dat".
struct ElementRecord {
    std::string symbol;  // at most 2 characters
    std::string name;    // at most 36 characters
    double mass = 0;
    double value1 = 0;   // the first number of the line (the atomic number)
    // The line's further values in file order: three numbers, an integer and
    // seven numbers.
    std::array<double, 3> data1{};
    int32_t dataInt = 0;
    std::array<double, 7> data2{};
};

class ReferenceData {
public:
    // The folder the tables were read from, ending with "/": the program
    // folder, where the space groups' operators ("symop1.dat") are read too.
    std::string folder;
    std::array<ElementRecord, ELEMENT_COUNT> elements;
    std::array<Color, ELEMENT_COUNT> elementColorTable{};
    std::array<double, ELEMENT_COUNT> bondRadii{};
    std::array<double, ELEMENT_COUNT> bondRadiiCopy{};
    std::array<std::string, SPACE_GROUP_COUNT> spaceGroupNames;
    std::array<std::string, SPACE_GROUP_ROWS> spaceGroupKeys;
    std::array<std::string, SPACE_GROUP_ROWS> spaceGroupSymbols;
    std::array<std::string, 110> alternativeSymbols1;
    std::array<std::string, 110> alternativeSymbols2;

    // Reads "pertab.dat", "ItTable.dat" and "spacegrpname.dat" from the
    // folder, in that order. False when a file cannot be opened or is short
    // or malformed; `error`, when given, then tells which file and line.
    bool loadReferenceData(const std::string& folder, std::string* error = nullptr);

    // 0..104, or ELEMENT_COUNT when no element has the symbol (exact case).
    int elementIndexBySymbol(const std::string& symbol) const;
    int firstSpaceGroupRow(int number) const;
    // The settings of a space group in table order ("None" for a row
    // without one), at most MAX_SETTINGS.
    std::vector<std::string> listSpaceGroupSettings(int number) const;
    std::string spaceGroupSymbol(int number, const std::string& setting) const;
    std::string alternativeSpaceGroupSymbol(int number, std::string& setting) const;
    int findSpaceGroupNumber(const std::string& symbol) const;
    bool findSpaceGroupSetting(const std::string& symbol, std::string& setting) const;

private:
    int findSpaceGroupRow(const std::string& symbol) const;
};

// Start-up step: loads the reference data from the folder and, when that
// fails, writes "Can't open pertab.dat or ItTable.dat files" to `out`.
bool loadReferenceDataOrReport(ReferenceData& reference, const std::string& folder, std::ostream& out);

// Reads one "pertab.dat" line; false when it is short or malformed.
bool parseElementLine(const std::string& line, ElementRecord& record, Color& color, double& bondRadius);
