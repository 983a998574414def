// The shipped space-group tables ("ItTable.dat", "spacegrpname.dat") as the
// program loads them, their lookups, their agreement with "symop1.dat", and
// the generator that writes all three from spglib.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "document/reference_data.h"
#include "formats/symmetry_ops.h"
#include "support/test_support.h"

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

int keyNumber(const std::string& key) { return std::atoi(key.c_str()); }

class ShippedSpaceGroupTables : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(tables.loadReferenceData(PROGRAM_DIR, &error)) << error;
    }
    std::vector<std::string> settings(int n) {
        return tables.listSpaceGroupSettings(n);
    }
    ReferenceData tables;
};

}  // namespace

TEST_F(ShippedSpaceGroupTables, RowsInGroupOrderWithTheCrystalSystemRanges) {
    EXPECT_EQ(lines("ItTable.dat").size(), 530u);
    for (int j = 1; j < SPACE_GROUP_ROWS; ++j)
        EXPECT_LE(keyNumber(tables.spaceGroupKeys[j - 1]), keyNumber(tables.spaceGroupKeys[j])) << j;
    for (int n = 1; n <= 230; ++n) EXPECT_LT(tables.firstSpaceGroupRow(n), SPACE_GROUP_ROWS) << n;
    // First and last rows of each crystal system.
    const std::pair<int, int> ranges[] = {{0, 1}, {2, 3}, {106, 15}, {107, 16}, {347, 74},
                                          {348, 75}, {428, 142}, {429, 143}, {460, 167},
                                          {461, 168}, {487, 194}, {488, 195}, {529, 230}};
    for (auto [row, number] : ranges) EXPECT_EQ(keyNumber(tables.spaceGroupKeys[row]), number) << row;
    for (int j = 0; j < SPACE_GROUP_ROWS; ++j) {
        EXPECT_FALSE(tables.spaceGroupSymbols[j].empty()) << j;
        EXPECT_EQ(tables.spaceGroupSymbols[j].find(' '), std::string::npos) << j;
    }
}

TEST_F(ShippedSpaceGroupTables, OnlyMonoclinicRowsCarryAlternatives) {
    const auto rows = lines("ItTable.dat");
    for (int j = 0; j < SPACE_GROUP_ROWS; ++j) {
        const bool monoclinic = j >= 2 && j <= 106;
        EXPECT_EQ(rows[j].find('=') != std::string::npos, monoclinic) << rows[j];
        if (monoclinic) {
            EXPECT_FALSE(tables.alternativeSymbols1[j].empty()) << rows[j];
            EXPECT_NE(tables.spaceGroupKeys[j].find(':'), std::string::npos) << rows[j];
        }
    }
    // The full symbol first, the setting's own short symbol second.
    EXPECT_EQ(tables.spaceGroupKeys[81], "14:b2");
    EXPECT_EQ(tables.alternativeSymbols1[81], "P121/n1");
    EXPECT_EQ(tables.alternativeSymbols2[81], "P21/n");
    std::string code = "b2";
    EXPECT_EQ(tables.alternativeSpaceGroupSymbol(14, code), "P21/n");
    EXPECT_EQ(code, "P121/n1");
    code = "b1";
    EXPECT_EQ(tables.alternativeSpaceGroupSymbol(14, code), "");
    EXPECT_EQ(code, "P121/c1");
}

TEST_F(ShippedSpaceGroupTables, GroupNamesLeadBackToTheirGroups) {
    const auto names = lines("spacegrpname.dat");
    ASSERT_EQ(names.size(), 230u);
    EXPECT_EQ(tables.spaceGroupNames[0], "'P 1'");
    EXPECT_EQ(tables.spaceGroupNames[13], "'P 21/c'");
    EXPECT_EQ(tables.spaceGroupNames[61], "'P n m a'");
    EXPECT_EQ(tables.spaceGroupNames[226], "'F d -3 m'");
    // Stripped of quotes and blanks, as the importers do, a name finds its group.
    for (int n = 1; n <= 230; ++n) {
        std::string compact;
        for (char c : tables.spaceGroupNames[n - 1])
            if (c != '\'' && c != ' ') compact += c;
        EXPECT_EQ(tables.findSpaceGroupNumber(compact), n) << tables.spaceGroupNames[n - 1];
    }
}

TEST_F(ShippedSpaceGroupTables, LookupsBySymbolNumberAndSetting) {
    EXPECT_EQ(settings(227), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(settings(62), (std::vector<std::string>{"None", "ba-c", "cab", "-cba", "bca", "a-cb"}));
    EXPECT_EQ(settings(166), (std::vector<std::string>{"H", "R"}));
    EXPECT_EQ(settings(230), (std::vector<std::string>{"None"}));
    EXPECT_EQ(settings(14).size(), 9u);

    struct Case { const char* symbol; int number; const char* setting; };
    const Case cases[] = {
        {"p21/c", 14, "b1"},     {"P121/C1", 14, "b1"},    {"P21/N", 14, "b2"}, {"P1211", 4, "b"},
        {"C121", 5, "b1"},       {"FD-3M", 227, "1"},      {"R-3M", 166, "H"},  {"Pnma", 62, "None"},
        {"Pbnm", 62, "cab"},     {"P42/MNM", 136, "None"}, {"P3221", 154, "None"},
        {"Fm-3m", 225, "None"},  {"P1", 1, "None"},        {"Q9", -1, "None"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tables.findSpaceGroupNumber(c.symbol), c.number) << c.symbol;
        std::string setting;
        EXPECT_EQ(tables.findSpaceGroupSetting(c.symbol, setting), std::string(c.setting) != "None")
            << c.symbol;
        EXPECT_EQ(setting, c.setting) << c.symbol;
    }
    EXPECT_EQ(tables.spaceGroupSymbol(14, ""), "P21/c");
    EXPECT_EQ(tables.spaceGroupSymbol(62, "cab"), "Pbnm");
    EXPECT_EQ(tables.spaceGroupSymbol(62, "nonsense"), "Pnma");
    // Every symbol and alternative leads back to its own group.
    for (int j = 0; j < SPACE_GROUP_ROWS; ++j) {
        const int n = keyNumber(tables.spaceGroupKeys[j]);
        EXPECT_EQ(tables.findSpaceGroupNumber(tables.spaceGroupSymbols[j]), n) << j;
        if (j < ALTERNATIVE_ROWS && !tables.alternativeSymbols1[j].empty()) {
            EXPECT_EQ(tables.findSpaceGroupNumber(tables.alternativeSymbols1[j]), n) << j;
        }
        if (j < ALTERNATIVE_ROWS && !tables.alternativeSymbols2[j].empty()) {
            EXPECT_EQ(tables.findSpaceGroupNumber(tables.alternativeSymbols2[j]), n) << j;
        }
    }
}

// "symop1.dat" holds one readable block per table key, in table order, and
// no operator line starts with a digit.
TEST_F(ShippedSpaceGroupTables, OperatorFileHasOneBlockPerSetting) {
    std::vector<std::string> fileKeys;
    for (const auto& line : lines("symop1.dat")) {
        ASSERT_FALSE(trimmed(line).empty());
        if (std::isdigit(static_cast<unsigned char>(line[0]))) fileKeys.push_back(trimmed(line));
    }
    EXPECT_EQ(fileKeys, std::vector<std::string>(tables.spaceGroupKeys.begin(), tables.spaceGroupKeys.end()));
    DocumentData doc;
    for (const auto& key : tables.spaceGroupKeys) {
        ASSERT_TRUE(readSymops(doc, PROGRAM_DIR, key).ok()) << key;
        EXPECT_GE(doc.symopCount, 1) << key;
        EXPECT_EQ(doc.symopRotation[0], (std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1})) << key;
    }
}

// The committed tables are what the generator writes from spglib (skipped
// where spglib for Python is not installed).
TEST(SpaceGroupTableGenerator, ReproducesTheCommittedFiles) {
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
    const std::string command = python + " '" + REPO_DIR + "/tools/make_spacegroup_tables.py' '" +
                                dir.path() + "' --orbits '" + dir.file("orbits.txt") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"ItTable.dat", "spacegrpname.dat", "symop1.dat"})
        EXPECT_EQ(testsupport::readFile(dir.file(name)),
                  testsupport::readFile(std::string(REPO_DIR) + "/data/" + name)) << name;
    EXPECT_EQ(testsupport::readFile(dir.file("orbits.txt")),
              testsupport::readFile(std::string(TEST_SOURCE_DIR) +
                                    "/workbench/formats/fixtures/spglib_general_orbits.txt"));
}
