// Hermann-Mauguin symbols as structure files write them, read into a
// setting of the space-group tables, and the symbol the exports write for a
// setting, so that other programs that go by the symbol alone take the
// setting whose operators the file lists.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

class ReferenceData;

struct SpaceGroupSetting {
    int group = 1;
    std::string setting;  // the code of the tables' key, empty for none
};

// Reads a symbol in the notations CIF and PDB writers use: quoted or not,
// with or without blanks, either letter case, screw axes with or without an
// underscore (P6_3/mmc, P 63/m m c), the full monoclinic symbols
// (P 1 21/n 1), a setting after a colon (:1, :2, :H, :R, or a code of the
// tables such as :b2), the older suffixes S, Z, H and R, and the glide
// letters older files write where the tables write "e". The setting is the
// one the symbol names, else the group's first; with the cell's angles
// alpha, beta, gamma, a rhombohedral group without H or R is on
// rhombohedral axes when the cell is (equal angles), as the readers of such
// files take it. nullopt when no group has the symbol.
std::optional<SpaceGroupSetting> settingOfSymbol(const ReferenceData& reference, std::string_view text,
                                                 const std::array<double, 3>* cellAngles = nullptr);

// The symbol the exports write for a setting of the tables, without quotes:
// the group's name where it names this setting alone ("P 21/c"), followed by
// ":1", ":2", ":H" or ":R" where the group has origin choices or both axes
// ("F d -3 m:2", "R -3 m:R"), and the setting's own symbol otherwise
// ("P121/n1", "Pbnm"). settingOfSymbol reads each back to its setting.
// A symbol longer than `width` characters is written without its blanks
// (a PDB's field holds 11).
std::string symbolOfSetting(const ReferenceData& reference, int group, const std::string& setting,
                            size_t width = std::string::npos);
