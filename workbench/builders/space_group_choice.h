// The space-group side of the crystal builder: crystal systems with their
// rows of the space-group tables and their group numbers, the symbol lists
// of the system filter and of an opening builder, the setting names and the
// other names of a group, the locks that the crystal system puts on the six
// cell parameters, and the checks of typed parameters. The builder's
// widgets only show what these return.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "document/lattice.h"

class ReferenceData;

enum class CrystalSystem { Triclinic, Monoclinic, Orthorhombic, Tetragonal, Trigonal, Hexagonal, Cubic };

// Rows of the space-group tables and group numbers, both inclusive.
struct GroupRange {
    int firstRow = 0, lastRow = 0;
    int firstNumber = 0, lastNumber = 0;
};

// The entries of the "Select groups to show" list: "All", then one per
// crystal system.
constexpr int GROUP_FILTER_COUNT = 8;
const char* groupFilterName(int index);
// The rows and numbers of a filter entry; an index outside the list is "All".
GroupRange groupFilterRange(int index);
CrystalSystem crystalSystemOfGroup(int number);

// The symbols of a filter entry in table order, each text once; with the
// monoclinic entry every row's alternative symbols follow it, without the
// check. Not sorted: the list box sorts.
std::vector<std::string> filterSymbols(const ReferenceData& reference, int filterIndex);
// The list of an opening builder: every row's symbol once, then the
// alternative symbols of the rows that carry them, without the check.
std::vector<std::string> allSymbols(const ReferenceData& reference);

// The names of the group's settings in table order ("None" for the key
// without a code); empty when the group has fewer than two settings.
std::vector<std::string> settingNamesOfGroup(const ReferenceData& reference, int number);

// Only the monoclinic groups 3 to 15 have other names.
bool hasOtherNames(int number);
// Which change of the builder the other names follow; each fills the list
// a little differently.
enum class OtherNamesRule {
    Symbol,   // a symbol was chosen: its first row's symbol, then the new alternatives
    Number,   // a number was set: both alternatives as they come
    Setting,  // a setting was chosen: the new alternatives
    Opening,  // the builder opens on a document: both alternatives as they come
};
// The other names of group `number` in the setting `setting` (the code, or
// the name when opening). `chosen` is the symbol the builder shows.
std::vector<std::string> otherNames(const ReferenceData& reference, int number, const std::string& setting,
                                    const std::string& chosen, OtherNamesRule rule);

// The six cell-parameter fields in the order a, b, c, alpha, beta, gamma.
using ParameterTexts = std::array<std::string, 6>;

struct ParameterLocks {
    std::array<bool, 6> enabled{};
    ParameterTexts texts;  // the fields after the locks
    std::string label;     // "Crystal system: ..."
};
// The locks of the crystal system of `number` on the six fields. Locked
// lengths copy the text of a, locked angles get "90" or "120". On
// rhombohedral axes a change sets the three angles to 90; an opening builder
// keeps the document's alpha in them instead.
ParameterLocks lockParameters(int number, const std::string& settingName, const ParameterTexts& texts,
                              bool opening = false);

// Which fields follow a change of a: b, and c.
std::array<bool, 2> lengthsFollowingA(int number, const std::string& settingName);
// Whether beta and gamma follow a change of alpha (rhombohedral axes).
bool anglesFollowAlpha(int number, const std::string& settingName);

// The cell vectors of the six texts (c along z, b in the y-z plane). A text
// that is not yet a length above 0 or an angle strictly between 0 and 360
// (the user may be typing it) keeps its value in `parameters`, which holds
// the last values read.
Mat3 cellVectorsOfTexts(const ParameterTexts& texts, std::array<double, 6>& parameters);
