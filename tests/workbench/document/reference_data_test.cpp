/*
 * Checks that the periodic table and the space-group tables load from a program folder, that
 * damaged folders are refused with a telling message, and that the lookups work on the loaded
 * rows. Most tests write a temporary folder from the shipped periodic table and a generated
 * space-group table, then load it into a fresh ReferenceData. The lookup tests name row numbers of
 * the generated table, so its first rows and its total must stay as they are. One test loads the
 * real program folder, and the last checks the session defaults.
 */
#include "document/reference_data.h"
#include "document/session_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/test_support.h"

using testsupport::TempDir;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

std::string shippedPertab() { return readFile(std::string(REPO_DIR) + "/data/pertab.dat"); }

// std::getline drops the "\n", so join() can put the rows together again with another line end.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// The end is added after the last row too, so every row is a complete line.
std::string join(const std::vector<std::string>& rows, const char* end = "\n") {
    std::string text;
    for (const std::string& row : rows) text += row + end;
    return text;
}

// 530 rows: numbers 1..230 in order, a few settings with alternatives, and
// number 230 alone on the last row.
std::vector<std::string> itTableRows() {
    // Number 3 has no plain "3" row, only settings b and c; the lookups with an empty setting and
    // the settings lists depend on that. These four rows and numbers 4 to 13 put number 14 on row
    // 14, counted from 0.
    std::vector<std::string> rows{"1 P1", "2 P-1", "3:b P121 P2", "3:c P112"};
    for (int n = 4; n <= 13; ++n) rows.push_back(std::to_string(n) + " G" + std::to_string(n));
    // The uneven blanks are deliberate: the row test expects them trimmed outside the fields but
    // kept inside "P 1 21/c 1".
    rows.push_back("  14   P21/c =P121/c1 =P 1 21/c 1  ");
    rows.push_back("14:c1 P21/n:c1");
    rows.push_back("14:a1 P21/a");
    // 233 rows are fixed: 17 up to "14:a1", 215 for numbers 15 to 229, and one for 230. The other
    // 297 are spread as settings, two per number for 15 to 162 and one for 163, which brings the
    // table to exactly 530.
    int extra = 530 - 233;
    for (int n = 15; n <= 229; ++n) {
        rows.push_back(std::to_string(n) + " G" + std::to_string(n));
        for (int k = 1; k <= 2 && extra > 0; ++k, --extra)
            rows.push_back(std::to_string(n) + ":" + std::to_string(k) + " G" + std::to_string(n) + "s" +
                           std::to_string(k));
    }
    rows.push_back("230 Ia-3d");
    return rows;
}

// The blanks around each name let the load test see that names are trimmed.
std::string spaceGroupNames() {
    std::string text;
    for (int n = 1; n <= 230; ++n) text += "  name " + std::to_string(n) + " \n";
    return text;
}

// A program folder with the shipped periodic table and small space-group tables.
void writeProgramFolder(const TempDir& dir, const std::string& pertab) {
    writeFile(dir.file("pertab.dat"), pertab);
    writeFile(dir.file("ItTable.dat"), join(itTableRows()));
    writeFile(dir.file("spacegrpname.dat"), spaceGroupNames());
}

}  // namespace

TEST(ReferenceData, ParsesAnElementLine) {
    ElementRecord record;
    Color color = 0;
    double radius = 0;
    ASSERT_TRUE(parseElementLine("Si Silicon 14 28.0855 2.1 1.11 0 3 5.43 0 0 0 0 0 0 240 200 160 1.11", record,
                                 color, radius));
    EXPECT_EQ(record.symbol, "Si");
    EXPECT_EQ(record.name, "Silicon");
    EXPECT_EQ(record.value1, 14.0);
    EXPECT_EQ(record.mass, 28.0855);
    // The sample holds 1.11 twice: here it is the sixth column, while the radius is read from the
    // last one.
    EXPECT_EQ(record.data1[1], 1.11);
    EXPECT_EQ(record.dataInt, 3);
    EXPECT_EQ(record.data2[0], 5.43);
    EXPECT_EQ(color, makeColor(240, 200, 160));
    // Spelled out, the colour has red in the lowest byte and opaque alpha in the highest: 240 is
    // F0, 200 is C8 and 160 is A0.
    EXPECT_EQ(color, 0xFFA0C8F0u);
    EXPECT_EQ(radius, 1.11);

    const char* bad[] = {
        "Si Silicon 14 28.0855 2.1 1.11 0 3 5.43 0 0 0 0 0 0 240 200 160",        // short
        "Si Silicon 14 28.0855 2.1 1.11 0 3.5 5.43 0 0 0 0 0 0 240 200 160 1.1",  // integer column
        "Si Silicon 14 28.0855x 2.1 1.11 0 3 5.43 0 0 0 0 0 0 240 200 160 1.1",   // number with junk
        "Sil Silicon 14 28.0855 2.1 1.11 0 3 5.43 0 0 0 0 0 0 240 200 160 1.1",   // symbol too long
        "",
    };
    for (const char* line : bad) EXPECT_FALSE(parseElementLine(line, record, color, radius)) << line;
    // All 19 columns are present and well formed here, so the 37-character name alone causes the
    // refusal.
    EXPECT_FALSE(parseElementLine("Si " + std::string(37, 'n') + " 14 28 2 1 0 3 5 0 0 0 0 0 0 1 2 3 1", record,
                                  color, radius));
}

TEST(ReferenceData, LoadsTheShippedPeriodicTable) {
    TempDir dir;
    writeProgramFolder(dir, shippedPertab());
    ReferenceData reference;
    std::string error;
    ASSERT_TRUE(reference.loadReferenceData(dir.path(), &error)) << error;

    int si = reference.elementIndexBySymbol("Si");
    // Elements are indexed by atomic number less one, so silicon, 14, is at 13.
    ASSERT_EQ(si, 13);
    EXPECT_EQ(reference.elements[si].value1, 14.0);
    EXPECT_EQ(reference.elements[si].name, "Silicon");
    // The bond radius is the last column of the Si line of the shipped file.
    std::string siLine;
    // Matching "Si " at position 0, blank included, picks the line by its whole symbol. The
    // expected radius thus follows the shipped file instead of being fixed here.
    for (const std::string& line : lines(shippedPertab()))
        if (line.rfind("Si ", 0) == 0) siLine = line;
    double expected = std::stod(siLine.substr(siLine.rfind(' ') + 1));
    EXPECT_EQ(reference.bondRadii[si], expected);
    EXPECT_EQ(reference.bondRadiiCopy[si], expected);
    EXPECT_EQ(reference.elementColorTable[si] >> 24, 255u);  // opaque

    // Symbols are case-sensitive, and ELEMENT_COUNT, one past the last valid index, stands for
    // "not found".
    EXPECT_EQ(reference.elementIndexBySymbol("si"), ELEMENT_COUNT);
    EXPECT_EQ(reference.elementIndexBySymbol("H"), 0);
    EXPECT_EQ(reference.elementIndexBySymbol("Db"), 104);
    EXPECT_EQ(reference.spaceGroupNames[0], "name 1");
    EXPECT_EQ(reference.spaceGroupNames[229], "name 230");

    // Documents made with the table take its element colours.
    DocumentData d(&reference);
    EXPECT_EQ(d.elementColors, reference.elementColorTable);
    EXPECT_EQ(d.elementBondRadius("Si"), expected);
}

TEST(ReferenceData, LoadsTheProgramFolderOfTheBuild) {
    const std::string folder = PROGRAM_DIR;
    // Without the space-group table there is nothing to load, so the test is skipped rather than
    // failed.
    if (!std::filesystem::exists(folder + "/ItTable.dat"))
        GTEST_SKIP() << "the space-group tables are not in the program folder";
    ReferenceData reference;
    std::string error;
    ASSERT_TRUE(reference.loadReferenceData(folder, &error)) << error;
    EXPECT_EQ(reference.elements[reference.elementIndexBySymbol("Si")].value1, 14.0);
    EXPECT_EQ(reference.findSpaceGroupNumber("P1"), 1);
    EXPECT_EQ(reference.findSpaceGroupNumber("p21/c"), 14);
    // An empty setting must give the symbol of the number's first row, whatever the real table
    // holds there.
    EXPECT_EQ(reference.spaceGroupSymbol(14, ""), reference.spaceGroupSymbols[reference.firstSpaceGroupRow(14)]);
    EXPECT_GE(reference.listSpaceGroupSettings(14).size(), 1u);
}

TEST(ReferenceData, AcceptsCrlfLineEnds) {
    TempDir dir;
    writeProgramFolder(dir, join(lines(shippedPertab()), "\r\n"));
    // This replaces the "\n" version that writeProgramFolder() has just written.
    writeFile(dir.file("ItTable.dat"), join(itTableRows(), "\r\n"));
    ReferenceData reference;
    // The trailing slash also checks that a folder path may end in one.
    ASSERT_TRUE(reference.loadReferenceData(dir.path() + "/"));
    EXPECT_EQ(reference.spaceGroupKeys[529], "230");
    // Symbol and radius stand last on their lines, where a carriage return left in place would
    // spoil the symbol.
    EXPECT_EQ(reference.spaceGroupSymbols[529], "Ia-3d");
    EXPECT_EQ(reference.bondRadii[104], 1.6);
}

TEST(ReferenceData, MissingShortOrMalformedFilesAreRefused) {
    for (const char* missing : {"pertab.dat", "ItTable.dat", "spacegrpname.dat"}) {
        TempDir dir;
        writeProgramFolder(dir, shippedPertab());
        std::filesystem::remove(dir.file(missing));
        ReferenceData reference;
        std::string error;
        EXPECT_FALSE(reference.loadReferenceData(dir.path(), &error)) << missing;
        // The error text names the file that is missing, so the user can tell which of the three
        // it is.
        EXPECT_NE(error.find(missing), std::string::npos) << error;
        std::ostringstream out;
        EXPECT_FALSE(loadReferenceDataOrReport(reference, dir.path(), out));
        // The printed message is fixed: it is the same even when spacegrpname.dat is the missing
        // file.
        EXPECT_EQ(out.str(), "Can't open pertab.dat or ItTable.dat files\n");
    }

    std::vector<std::string> table = lines(shippedPertab());
    std::vector<std::string> shortTable(table.begin(), table.end() - 1);
    std::vector<std::string> malformed = table;
    // Index 50 is the line reported as 51, since messages count from 1. The row stops after four
    // columns.
    malformed[50] = "Sn Tin 50 118.71";
    std::vector<std::string> shortIt = itTableRows();
    // Dropping the row of number 230 leaves 529, one too few.
    shortIt.pop_back();
    // The first three fields are file contents; mentions is a piece of text the error must
    // contain.
    struct Case {
        std::string pertab, itTable, names, mentions;
    };
    // Each case damages one file and keeps the other two valid, so the error can only come from
    // that one. The 100 characters of names reach just to "name 10", far short of 230.
    const Case cases[] = {
        {join(shortTable), join(itTableRows()), spaceGroupNames(), "shorter"},
        {join(malformed), join(itTableRows()), spaceGroupNames(), "line 51"},
        {join(table), join(shortIt), spaceGroupNames(), "ItTable.dat"},
        {join(table), join(itTableRows()), spaceGroupNames().substr(0, 100), "spacegrpname.dat"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("pertab.dat"), c.pertab);
        writeFile(dir.file("ItTable.dat"), c.itTable);
        writeFile(dir.file("spacegrpname.dat"), c.names);
        ReferenceData reference;
        std::string error;
        EXPECT_FALSE(reference.loadReferenceData(dir.path(), &error)) << c.mentions;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }

    std::ostringstream out;
    ReferenceData reference;
    TempDir good;
    writeProgramFolder(good, shippedPertab());
    EXPECT_TRUE(loadReferenceDataOrReport(reference, good.path(), out));
    // The stream is for failures only; a successful load prints nothing.
    EXPECT_TRUE(out.str().empty());
}

// Gives each lookup test its own freshly loaded tables. A fatal failure in SetUp() keeps the test
// body from running, so no lookup works on half-loaded data.
class SpaceGroupTables : public ::testing::Test {
protected:
    void SetUp() override {
        writeProgramFolder(dir, shippedPertab());
        std::string error;
        ASSERT_TRUE(reference.loadReferenceData(dir.path(), &error)) << error;
    }
    TempDir dir;
    ReferenceData reference;
};

TEST_F(SpaceGroupTables, RowsAreSplitIntoKeySymbolAndAlternatives) {
    EXPECT_EQ(reference.spaceGroupKeys[2], "3:b");
    EXPECT_EQ(reference.spaceGroupSymbols[2], "P121");
    EXPECT_EQ(reference.alternativeSymbols1[2], "P2");  // no "=": the first word
    EXPECT_EQ(reference.alternativeSymbols2[2], "");
    EXPECT_EQ(reference.alternativeSymbols1[3], "P112");  // nothing after the symbol
    EXPECT_EQ(reference.spaceGroupKeys[14], "14");
    EXPECT_EQ(reference.spaceGroupSymbols[14], "P21/c");
    // A "=" starts each alternative, which is why the second one may contain blanks.
    EXPECT_EQ(reference.alternativeSymbols1[14], "P121/c1");
    EXPECT_EQ(reference.alternativeSymbols2[14], "P 1 21/c 1");
    EXPECT_EQ(reference.spaceGroupSymbols[15], "P21/n");  // the ":c1" is cut
    EXPECT_EQ(reference.alternativeSymbols1[0], "");  // rows 0 and 1 carry none
}

TEST_F(SpaceGroupTables, Lookups) {
    EXPECT_EQ(reference.firstSpaceGroupRow(14), 14);
    // The row count itself, never a valid index, means that the number has no row.
    EXPECT_EQ(reference.firstSpaceGroupRow(231), SPACE_GROUP_ROWS);

    EXPECT_EQ(reference.findSpaceGroupNumber("p21/c"), 14);
    EXPECT_EQ(reference.findSpaceGroupNumber("P 1 21/C 1"), 14);  // second alternative
    // "P2" occurs only as the alternative of row "3:b", and the number is taken from that key.
    EXPECT_EQ(reference.findSpaceGroupNumber("p2"), 3);           // first alternative
    EXPECT_EQ(reference.findSpaceGroupNumber("Xyz"), -1);
    // Unused alternatives are empty strings, as in rows 0 and 1, yet an empty name must not match
    // them.
    EXPECT_EQ(reference.findSpaceGroupNumber(""), -1);

    std::string setting;
    // The setting is the part of the key after the colon: "P21/n" is on row "14:c1", giving "c1".
    EXPECT_TRUE(reference.findSpaceGroupSetting("p21/n", setting));
    EXPECT_EQ(setting, "c1");
    EXPECT_FALSE(reference.findSpaceGroupSetting("P21/c", setting));
    // Row "14" has no colon, so the "c1" left from the call before is overwritten with "None".
    EXPECT_EQ(setting, "None");
    EXPECT_FALSE(reference.findSpaceGroupSetting("nothing", setting));
    EXPECT_EQ(setting, "None");

    EXPECT_EQ(reference.spaceGroupSymbol(14, ""), "P21/c");
    EXPECT_EQ(reference.spaceGroupSymbol(14, "a1"), "P21/a");
    EXPECT_EQ(reference.spaceGroupSymbol(14, "zz"), "P21/c");  // first row of 14
    // With no plain "3" row, the first row, "3:b", supplies the symbol.
    EXPECT_EQ(reference.spaceGroupSymbol(3, ""), "P121");
    EXPECT_EQ(reference.spaceGroupSymbol(999, ""), "");

    // code is both input and output: it goes in as the setting and comes back as the text after
    // the symbol. For "3:b P121 P2" that is "P2", while the returned string is empty.
    std::string code = "b";
    EXPECT_EQ(reference.alternativeSpaceGroupSymbol(3, code), "");
    EXPECT_EQ(code, "P2");
    code = "";
    EXPECT_EQ(reference.alternativeSpaceGroupSymbol(14, code), "");  // no key "14:"
    EXPECT_EQ(code, "");
    code = "c1";
    EXPECT_EQ(reference.alternativeSpaceGroupSymbol(14, code), "");
    EXPECT_EQ(code, "P21/n:c1");  // text after the symbol part: the part itself
}

TEST_F(SpaceGroupTables, SettingsLists) {
    using Settings = std::vector<std::string>;
    // Settings keep the order of the rows, and a key without a colon is listed as "None".
    EXPECT_EQ(reference.listSpaceGroupSettings(14), (Settings{"None", "c1", "a1"}));
    EXPECT_EQ(reference.listSpaceGroupSettings(230), (Settings{"None"}));  // only on the last row
    EXPECT_EQ(reference.listSpaceGroupSettings(3), (Settings{"b", "c"}));
    EXPECT_TRUE(reference.listSpaceGroupSettings(500).empty());
}

// These values must hold for a newly constructed object, before anything is loaded or set.
TEST(SessionSettings, Defaults) {
    SessionSettings g;
    EXPECT_EQ(g.interfaceChoices.translatedCrystal, 1);
    EXPECT_EQ(g.interfaceChoices.keepDensityConstant, 1);
    EXPECT_EQ(g.interfaceChoices.vacuumGap, 1.5);
    EXPECT_EQ(g.interfaceChoices.minimumSeparation, 1.5);
    EXPECT_EQ(g.commandLine.size(), 50u);
    EXPECT_TRUE(g.programFolder.empty());
}
