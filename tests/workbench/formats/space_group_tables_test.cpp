// The shipped space-group tables: "ItTable.dat", "spacegrpname.dat" and their
// agreement with "symop1.dat". The lookups are exercised through a small
// reader that follows the program's row layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formats/symmetry_ops.h"
#include "support/test_support.h"

using namespace tavrel;

namespace {

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> lines(const std::string& name) {
    std::ifstream in(std::string(PROGRAM_DIR) + "/" + name);
    EXPECT_TRUE(in) << name;
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The space-group rows as the program reads them.
struct Tables {
    std::vector<std::string> keys, symbols, alt1, alt2;

    Tables() {
        const auto rows = lines("ItTable.dat");
        for (size_t j = 0; j < rows.size(); ++j) {
            const std::string line = trimmed(rows[j]);
            const auto blank = line.find(' ');
            keys.push_back(line.substr(0, blank));
            std::string rest = blank == std::string::npos ? "" : trimmed(line.substr(blank));
            const auto end = rest.find(' ');
            const std::string symbolPart = rest.substr(0, end);
            symbols.push_back(symbolPart.substr(0, symbolPart.find(':')));
            std::string a1, a2;
            if (j >= 2 && j <= 106) {
                std::string text = end == std::string::npos ? symbolPart : rest.substr(end);
                const auto eq = text.find('=');
                std::string after = eq == std::string::npos ? text : text.substr(eq + 1);
                a1 = trimmed(after).substr(0, trimmed(after).find(' '));
                if (eq != std::string::npos) {
                    const auto eq2 = after.find('=');
                    if (eq2 != std::string::npos) a2 = trimmed(after.substr(eq2 + 1));
                }
            }
            alt1.push_back(a1);
            alt2.push_back(a2);
        }
    }
    static int number(const std::string& key) { return std::atoi(key.c_str()); }
    int firstRow(int n) const {
        for (size_t j = 0; j < keys.size(); ++j)
            if (number(keys[j]) == n) return static_cast<int>(j);
        return static_cast<int>(keys.size());
    }
    std::vector<std::string> settings(int n) const {
        std::vector<std::string> out;
        for (size_t j = firstRow(n); j < keys.size() && number(keys[j]) == n; ++j) {
            const auto colon = keys[j].find(':');
            out.push_back(colon == std::string::npos ? "None" : keys[j].substr(colon + 1));
        }
        return out;
    }
    int findRow(const std::string& symbol) const {
        for (size_t j = 0; j < symbols.size(); ++j)
            if (sameText(symbols[j], symbol)) return static_cast<int>(j);
        for (size_t j = 0; j < 107 && j < keys.size(); ++j)
            if (sameText(alt1[j], symbol) || sameText(alt2[j], symbol)) return static_cast<int>(j);
        return -1;
    }
    int findNumber(const std::string& symbol) const {
        const int row = findRow(symbol);
        return row < 0 ? -1 : number(keys[row]);
    }
    std::string findSetting(const std::string& symbol) const {
        const int row = findRow(symbol);
        if (row < 0) return "None";
        const auto colon = keys[row].find(':');
        return colon == std::string::npos ? "None" : keys[row].substr(colon + 1);
    }
    std::string symbol(int n, const std::string& code) const {
        const std::string key = spaceGroupKey(n, code);
        for (size_t j = 0; j < keys.size(); ++j)
            if (keys[j] == key) return symbols[j];
        return symbols[firstRow(n)];
    }
};

}  // namespace

TEST(SpaceGroupTables, RowsInGroupOrderWithTheCrystalSystemRanges) {
    const Tables t;
    ASSERT_EQ(t.keys.size(), 530u);
    for (size_t j = 1; j < t.keys.size(); ++j)
        EXPECT_LE(Tables::number(t.keys[j - 1]), Tables::number(t.keys[j])) << j;
    for (int n = 1; n <= 230; ++n) EXPECT_LT(t.firstRow(n), 530) << n;
    // First and last rows of each crystal system.
    const std::pair<int, int> ranges[] = {{0, 1}, {2, 3}, {106, 15}, {107, 16}, {347, 74},
                                          {348, 75}, {428, 142}, {429, 143}, {460, 167},
                                          {461, 168}, {487, 194}, {488, 195}, {529, 230}};
    for (auto [row, number] : ranges) EXPECT_EQ(Tables::number(t.keys[row]), number) << row;
    for (size_t j = 0; j < t.keys.size(); ++j) {
        EXPECT_EQ(t.symbols[j].find(' '), std::string::npos) << j;
        EXPECT_FALSE(t.symbols[j].empty()) << j;
        EXPECT_LE(t.settings(Tables::number(t.keys[j])).size(), 20u);
    }
}

TEST(SpaceGroupTables, OnlyMonoclinicRowsCarryAlternatives) {
    const auto rows = lines("ItTable.dat");
    const Tables t;
    for (size_t j = 0; j < rows.size(); ++j) {
        const bool monoclinic = j >= 2 && j <= 106;
        EXPECT_EQ(rows[j].find('=') != std::string::npos, monoclinic) << rows[j];
        if (monoclinic) {
            EXPECT_FALSE(t.alt1[j].empty()) << rows[j];
            EXPECT_NE(t.keys[j].find(':'), std::string::npos) << rows[j];
        }
    }
    // The full symbol first, the setting's own short symbol second.
    EXPECT_EQ(t.keys[81], "14:b2");
    EXPECT_EQ(t.alt1[81], "P121/n1");
    EXPECT_EQ(t.alt2[81], "P21/n");
}

TEST(SpaceGroupTables, GroupNames) {
    const auto names = lines("spacegrpname.dat");
    ASSERT_EQ(names.size(), 230u);
    EXPECT_EQ(trimmed(names[0]), "'P 1'");
    EXPECT_EQ(trimmed(names[13]), "'P 21/c'");
    EXPECT_EQ(trimmed(names[61]), "'P n m a'");
    EXPECT_EQ(trimmed(names[226]), "'F d -3 m'");
    // A name, stripped of quotes and blanks as the importers do, finds its group.
    const Tables t;
    for (int n = 1; n <= 230; ++n) {
        std::string compact;
        for (char c : names[n - 1])
            if (c != '\'' && c != ' ' && c != '\r') compact += c;
        EXPECT_EQ(t.findNumber(compact), n) << names[n - 1];
    }
}

TEST(SpaceGroupTables, LookupsBySymbolNumberAndSetting) {
    const Tables t;
    EXPECT_EQ(t.settings(227), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(t.settings(62), (std::vector<std::string>{"None", "ba-c", "cab", "-cba", "bca", "a-cb"}));
    EXPECT_EQ(t.settings(166), (std::vector<std::string>{"H", "R"}));
    EXPECT_EQ(t.settings(230), (std::vector<std::string>{"None"}));
    EXPECT_EQ(t.settings(14).size(), 9u);

    struct Case { const char* symbol; int number; const char* setting; };
    const Case cases[] = {
        {"p21/c", 14, "b1"},  {"P121/C1", 14, "b1"}, {"P21/N", 14, "b2"}, {"P1211", 4, "b"},
        {"C121", 5, "b1"},    {"FD-3M", 227, "1"},   {"R-3M", 166, "H"},  {"Pnma", 62, "None"},
        {"Pbnm", 62, "cab"},  {"P42/MNM", 136, "None"}, {"P3221", 154, "None"},
        {"Fm-3m", 225, "None"}, {"P1", 1, "None"},   {"Q9", -1, "None"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(t.findNumber(c.symbol), c.number) << c.symbol;
        EXPECT_EQ(t.findSetting(c.symbol), c.setting) << c.symbol;
    }
    EXPECT_EQ(t.symbol(14, ""), "P21/c");
    EXPECT_EQ(t.symbol(62, "cab"), "Pbnm");
    EXPECT_EQ(t.symbol(62, "nonsense"), "Pnma");
    // Every symbol and alternative leads back to its own group.
    for (size_t j = 0; j < t.keys.size(); ++j) {
        const int n = Tables::number(t.keys[j]);
        EXPECT_EQ(t.findNumber(t.symbols[j]), n) << t.keys[j];
        if (!t.alt1[j].empty()) {
            EXPECT_EQ(t.findNumber(t.alt1[j]), n) << t.keys[j];
        }
        if (!t.alt2[j].empty()) {
            EXPECT_EQ(t.findNumber(t.alt2[j]), n) << t.keys[j];
        }
    }
}

// "symop1.dat" holds one readable block per table key, in table order, and
// no operator line starts with a digit.
TEST(SpaceGroupTables, OperatorFileHasOneBlockPerSetting) {
    const Tables t;
    std::vector<std::string> fileKeys;
    for (const auto& line : lines("symop1.dat")) {
        ASSERT_FALSE(trimmed(line).empty());
        if (std::isdigit(static_cast<unsigned char>(line[0]))) fileKeys.push_back(trimmed(line));
    }
    EXPECT_EQ(fileKeys, t.keys);
    for (const auto& key : t.keys) {
        SymmetryOps ops;
        ASSERT_TRUE(readSymops(PROGRAM_DIR, key, ops).ok()) << key;
        EXPECT_GE(ops.symopCount, 1) << key;
        EXPECT_EQ(ops.symopRotation[0], (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1})) << key;
    }
}

// The committed tables are what the generator writes from spglib (skipped
// where spglib for Python is not installed).
TEST(SpaceGroupTables, GeneratorReproducesTheCommittedFiles) {
    std::string python;
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(candidate) + " -c 'import spglib' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            python = candidate;
            break;
        }
    }
    if (python.empty()) GTEST_SKIP() << "python3 with spglib not available";
    testsupport::TempDir dir;
    const std::string command = python + " '" + REPO_DIR +
                                "/tools/make_spacegroup_tables.py' '" + dir.path() + "' --orbits '" +
                                dir.file("orbits.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"ItTable.dat", "spacegrpname.dat", "symop1.dat"})
        EXPECT_EQ(testsupport::readFile(dir.file(name)),
                  testsupport::readFile(std::string(REPO_DIR) + "/data/" + name)) << name;
    EXPECT_EQ(testsupport::readFile(dir.file("orbits.txt")),
              testsupport::readFile(std::string(TEST_SOURCE_DIR) +
                                    "/workbench/formats/fixtures/spglib_general_orbits.txt"));
}
