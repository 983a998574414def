/*
 * Answers the questions of a space-group chooser: which symbols and settings to list, which cell
 * parameters may be edited, and what cell the typed texts describe. Symbol lists come from rows of
 * the reference tables, limited by a filter's row range. Parameter rules come from the crystal
 * system, which is derived from the group number alone, except that trigonal groups also depend on
 * the setting name. The functions keep no state; results are returned, apart from the parameters
 * that cellVectorsOfTexts() updates in place.
 */
#include "builders/space_group_choice.h"

#include <algorithm>
#include <cstdlib>

#include "builders/builder_text.h"
#include "builders/unit_cell.h"
#include "platform/number_text.h"
#include "document/reference_data.h"

namespace {

// "All", then the crystal systems in the order of the tables.
const GroupRange FILTER_RANGES[GROUP_FILTER_COUNT] = {
    {0, 529, 1, 230},   {0, 1, 1, 2},       {2, 106, 3, 15},    {107, 347, 16, 74},
    {348, 428, 75, 142}, {429, 460, 143, 167}, {461, 487, 168, 194}, {488, 529, 195, 230},
};
// Names and ranges share one index, so the two tables must keep the same order.
const char* const FILTER_NAMES[GROUP_FILTER_COUNT] = {"All",        "Triclinic", "Monoclinic", "Orthorhombic",
                                                      "Tetragonal", "Trigonal",  "Hexagonal",  "Cubic"};

// Position of the monoclinic entry in both filter tables; it has to move with that entry.
constexpr int MONOCLINIC_FILTER = 2;

bool listed(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// An exact, case-sensitive match; any other name, including an empty one, is treated as hexagonal
// axes.
bool rhombohedral(const std::string& settingName) { return settingName == "Rhombohedral"; }

// These values index the parameter texts, the enabled flags and the numeric parameters alike.
// Lengths come before angles, which the i < 3 test in cellVectorsOfTexts() relies on.
enum Field { A, B, C, ALPHA, BETA, GAMMA };

}  // namespace

// An index outside the table falls back to "All", as it does in groupFilterRange(), so name and
// range still agree.
const char* groupFilterName(int index) {
    return index >= 0 && index < GROUP_FILTER_COUNT ? FILTER_NAMES[index] : FILTER_NAMES[0];
}

GroupRange groupFilterRange(int index) {
    return index >= 0 && index < GROUP_FILTER_COUNT ? FILTER_RANGES[index] : FILTER_RANGES[0];
}

// Tested from the top down, so each line needs only a lower bound: 167 fails 195 and 168 and is
// trigonal at 143. The number is not validated; 0 gives triclinic and 300 gives cubic.
CrystalSystem crystalSystemOfGroup(int number) {
    if (number >= 195) return CrystalSystem::Cubic;
    if (number >= 168) return CrystalSystem::Hexagonal;
    if (number >= 143) return CrystalSystem::Trigonal;
    if (number >= 75) return CrystalSystem::Tetragonal;
    if (number >= 16) return CrystalSystem::Orthorhombic;
    if (number >= 3) return CrystalSystem::Monoclinic;
    return CrystalSystem::Triclinic;
}

std::vector<std::string> filterSymbols(const ReferenceData& reference, int filterIndex) {
    const GroupRange range = groupFilterRange(filterIndex);
    const bool monoclinic = filterIndex == MONOCLINIC_FILTER;
    std::vector<std::string> symbols;
    // Both ends of the range are included, and the table size is a second bound on the row.
    for (int row = range.firstRow; row <= range.lastRow && row < SPACE_GROUP_ROWS; ++row) {
        const std::string& symbol = reference.spaceGroupSymbols[size_t(row)];
        // Several rows can share a symbol, which is listed once, at its first row. Alternative
        // symbols are appended right after their row without this test, but a later main symbol
        // equal to one of them is skipped.
        if (!listed(symbols, symbol)) symbols.push_back(symbol);
        if (!monoclinic) continue;
        const std::string& first = reference.alternativeSymbols1[size_t(row)];
        const std::string& second = reference.alternativeSymbols2[size_t(row)];
        if (!first.empty()) symbols.push_back(first);
        if (!second.empty()) symbols.push_back(second);
    }
    return symbols;
}

std::vector<std::string> allSymbols(const ReferenceData& reference) {
    std::vector<std::string> symbols;
    for (const std::string& symbol : reference.spaceGroupSymbols)
        if (!listed(symbols, symbol)) symbols.push_back(symbol);
    // Here the alternative symbols follow after all the main ones, whereas filterSymbols() mixes
    // them in row by row.
    const GroupRange monoclinic = FILTER_RANGES[MONOCLINIC_FILTER];
    for (int row = monoclinic.firstRow; row <= monoclinic.lastRow; ++row) {
        const std::string& first = reference.alternativeSymbols1[size_t(row)];
        const std::string& second = reference.alternativeSymbols2[size_t(row)];
        if (!first.empty()) symbols.push_back(first);
        if (!second.empty()) symbols.push_back(second);
    }
    return symbols;
}

std::vector<std::string> settingNamesOfGroup(const ReferenceData& reference, int number) {
    const std::vector<std::string> settings = reference.listSpaceGroupSettings(number);
    std::vector<std::string> names;
    // A group with a single setting leaves nothing to choose, so the list is empty.
    if (settings.size() < 2) return names;
    for (const std::string& setting : settings) names.push_back(settingNameOfCode(setting));
    return names;
}

// Numbers 3 to 15 are the monoclinic groups, the same bounds as in crystalSystemOfGroup().
bool hasOtherNames(int number) { return number >= 3 && number <= 15; }

std::vector<std::string> otherNames(const ReferenceData& reference, int number, const std::string& setting,
                                    const std::string& chosen, OtherNamesRule rule) {
    std::vector<std::string> names;
    if (!hasOtherNames(number)) return names;
    std::string first = setting;
    const std::string second = reference.alternativeSpaceGroupSymbol(number, first);
    // For these two rules the setting's symbol always comes first, followed by its alternative if
    // there is one; the chosen text plays no part.
    if (rule == OtherNamesRule::Number || rule == OtherNamesRule::Opening) {
        names.push_back(first);
        if (!second.empty()) names.push_back(second);
        return names;
    }
    // The symbol of the group's first row is added even when it equals the chosen one. The two
    // tests below do leave out the chosen text and repeats, so with the setting itself chosen only
    // this symbol and the alternative can appear.
    if (rule == OtherNamesRule::Symbol) {
        const int row = reference.firstSpaceGroupRow(number);
        if (row < SPACE_GROUP_ROWS) names.push_back(reference.spaceGroupSymbols[size_t(row)]);
    }
    if (!listed(names, first) && first != chosen) names.push_back(first);
    if (!second.empty() && !listed(names, second) && second != chosen) names.push_back(second);
    return names;
}

// Works on a copy of the texts: fixed angles are overwritten, dependent lengths copy A, and only
// independent parameters are enabled. Triclinic cells keep all six texts as given.
ParameterLocks lockParameters(int number, const std::string& settingName, const ParameterTexts& texts,
                              bool opening) {
    ParameterLocks locks;
    locks.texts = texts;
    ParameterTexts& t = locks.texts;
    auto enable = [&](std::initializer_list<Field> fields) {
        for (Field f : fields) locks.enabled[f] = true;
    };
    auto rightAngles = [&](std::initializer_list<Field> fields) {
        for (Field f : fields) t[f] = "90";
    };
    switch (crystalSystemOfGroup(number)) {
        case CrystalSystem::Triclinic:
            enable({A, B, C, ALPHA, BETA, GAMMA});
            locks.label = "Crystal system: Triclinic";
            break;
        case CrystalSystem::Monoclinic:
            // Beta is the one free angle; its text is left as typed.
            enable({A, B, C, BETA});
            rightAngles({ALPHA, GAMMA});
            locks.label = "Crystal system: Monoclinic";
            break;
        case CrystalSystem::Orthorhombic:
            enable({A, B, C});
            rightAngles({ALPHA, BETA, GAMMA});
            locks.label = "Crystal system: Orthorhombic";
            break;
        case CrystalSystem::Tetragonal:
            enable({A, C});
            // Copied as text, so B shows exactly what was typed for A, even if that is not a valid
            // number.
            t[B] = t[A];
            rightAngles({ALPHA, BETA, GAMMA});
            locks.label = "Crystal system: Tetragonal";
            break;
        case CrystalSystem::Trigonal:
            if (rhombohedral(settingName)) {
                enable({A, ALPHA});
                t[B] = t[C] = t[A];
                // On opening, the given alpha is kept: "60" puts "60" in all three angles.
                // Otherwise alpha restarts at "90". This has to precede the next line, which
                // copies alpha to beta and gamma.
                if (!opening) t[ALPHA] = "90";
                t[BETA] = t[GAMMA] = t[ALPHA];
                locks.label = "Crystal system: Trigonal(Rhombohedral axes)";
            } else {
                enable({A, C});
                t[B] = t[A];
                rightAngles({ALPHA, BETA});
                t[GAMMA] = "120";
                locks.label = "Crystal system: Trigonal(Hexagonal axes)";
            }
            break;
        case CrystalSystem::Hexagonal:
            enable({A, C});
            t[B] = t[A];
            rightAngles({ALPHA, BETA});
            t[GAMMA] = "120";
            locks.label = "Crystal system: Hexagonal";
            break;
        case CrystalSystem::Cubic:
            enable({A});
            t[B] = t[C] = t[A];
            rightAngles({ALPHA, BETA, GAMMA});
            locks.label = "Crystal system: Cubic";
            break;
    }
    return locks;
}

// The two flags say whether B and C follow A. They must match the copies made in lockParameters():
// tetragonal and hexagonal cells tie only B, cubic and rhombohedral ones tie both.
std::array<bool, 2> lengthsFollowingA(int number, const std::string& settingName) {
    switch (crystalSystemOfGroup(number)) {
        case CrystalSystem::Tetragonal:
        case CrystalSystem::Hexagonal:
            return {true, false};
        case CrystalSystem::Trigonal:
            return {true, rhombohedral(settingName)};
        case CrystalSystem::Cubic:
            return {true, true};
        default:
            return {false, false};
    }
}

// Only rhombohedral axes have one free angle shared by all three; in the other systems the angles
// are either fixed or independent.
bool anglesFollowAlpha(int number, const std::string& settingName) {
    return crystalSystemOfGroup(number) == CrystalSystem::Trigonal && rhombohedral(settingName);
}

// The parameters are both input and output, so the caller must pass usable values.
Mat3 cellVectorsOfTexts(const ParameterTexts& texts, std::array<double, 6>& parameters) {
    const NumberRule length = NumberRule::real().positive(), angle = NumberRule::real().between(0, 360, true);
    for (size_t i = 0; i < texts.size(); ++i) {
        double value = 0.0;
        // A text that breaks its rule leaves the earlier number in place. If A reads "abc" and
        // parameters[0] was 5, the vectors are still built with 5, so a half-typed entry does not
        // upset the cell.
        if (numberFieldProblem("", texts[i], i < 3 ? length : angle, value).empty()) parameters[i] = value;
    }
    return cellVectorsFrom(parameters[A], parameters[B], parameters[C], parameters[ALPHA], parameters[BETA],
                           parameters[GAMMA]);
}
