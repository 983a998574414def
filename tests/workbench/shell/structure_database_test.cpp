// The structure database's list and search, without a display.
#include "shell/structure_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

TEST(StructureDatabase, SplitsRecordsIntoFileFormulaAndName) {
    struct Case {
        const char* line;
        const char* file;
        const char* formula;
        const char* name;
    };
    const Case cases[] = {
        {"quartz.tvr;SiO2;Quartz (alpha)  \r\n", "quartz.tvr", "SiO2", "Quartz (alpha)"},
        {"a b.tvr; Si O2 ;Name;with;semicolons\n", "a b.tvr", " Si O2 ", "Name;with;semicolons"},
        {"Only a name\n", "", "", "Only a name"},
        {"file.tvr;Just the rest\n", "file.tvr", "", "Just the rest"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        const DatabaseRecord r = parseDatabaseLine(c.line);
        EXPECT_EQ(r.fileName, c.file) << c.line;
        EXPECT_EQ(r.formula, c.formula) << c.line;
        EXPECT_EQ(r.name, c.name) << c.line;
    }
}

TEST(StructureDatabase, TokensAreElementSymbolsSeparatedByRunsOfBlanks) {
    EXPECT_EQ(searchTokens("  Si   O  "), (std::vector<std::string>{"Si", "O"}));
    EXPECT_EQ(searchTokens("Cu"), (std::vector<std::string>{"Cu"}));
    EXPECT_EQ(searchTokens("   "), (std::vector<std::string>{""}));
    std::string many;
    for (int i = 0; i < 100; ++i) many += "O ";
    EXPECT_EQ(searchTokens(many).size(), size_t(MAX_SEARCH_TOKENS));
}

TEST(StructureDatabase, FormulaTokensMatchWholeElementSymbols) {
    struct Case {
        const char* formula;
        std::vector<std::string> tokens;
        bool present;
    };
    const Case cases[] = {
        {"CO2", {"O"}, true},         {"SiO2", {"O"}, true},       {"SiO2", {"S"}, false},
        {"CO2", {"C"}, true},         {"CH4", {"C"}, true},        {"Cl2", {"C"}, false},
        {"CaCO3", {"C"}, false},      {"SiO2", {"Si", "O"}, true}, {"SiO2", {"Si", "N"}, false},
        {"NaCl", {"Cl"}, true},       {"Fe", {"Fe"}, true},        {"F", {"F"}, true},
        {"SiO2", {""}, false},        {"sio2", {"Si"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formulaHasTokens(c.formula, c.tokens), c.present) << c.formula << " " << c.tokens[0];
}

TEST(StructureDatabase, OnlyTheseElementsComparesLengthsWithoutDigitsAndBrackets) {
    EXPECT_TRUE(formulaHasOnlyElements("SiO2", "Si O"));
    EXPECT_TRUE(formulaHasOnlyElements("Si(O)2", "Si O"));
    EXPECT_TRUE(formulaHasOnlyElements("[Si O]2", " Si  O "));
    EXPECT_FALSE(formulaHasOnlyElements("SiO2Al", "Si O"));
    EXPECT_FALSE(formulaHasOnlyElements("Si3N4O", "Si O"));
}

TEST(StructureDatabase, NameSearchIgnoresCaseButKeepsBlanks) {
    EXPECT_TRUE(nameContains("Quartz", "QUA"));
    EXPECT_FALSE(nameContains("Quartz", " qua"));
    EXPECT_TRUE(nameContains("alpha Quartz", " qua"));
}

TEST(StructureDatabase, SearchReadsTheListInOrderAndKeepsHitsOnFailure) {
    testsupport::TempDir dir;
    const std::string list = dir.path() + "/database.txt";
    {
        std::ofstream out(list, std::ios::binary);
        out << "quartz.tvr;SiO2;Quartz\r\n"
            << "co2.tvr;CO2;Carbon dioxide\n"
            << "nitride.tvr;Si3N4O;Silicon oxynitride\n"
            << "Loose name without fields\n"
            << "alumina.tvr;SiO2Al;Quartz with aluminium\n";
    }
    std::vector<DatabaseRecord> hits;
    auto names = [&] {
        std::vector<std::string> n;
        for (const DatabaseRecord& r : hits) n.push_back(r.name);
        return n;
    };
    ASSERT_EQ(searchDatabase(list, {"O", DatabaseSearchMode::Formula, false}, hits), DatabaseSearchStatus::Ok);
    EXPECT_EQ(names(), (std::vector<std::string>{"Quartz", "Carbon dioxide", "Silicon oxynitride",
                                                 "Quartz with aluminium"}));
    ASSERT_EQ(searchDatabase(list, {"Si O", DatabaseSearchMode::Formula, true}, hits), DatabaseSearchStatus::Ok);
    EXPECT_EQ(names(), (std::vector<std::string>{"Quartz"}));
    ASSERT_EQ(searchDatabase(list, {"LOOSE", DatabaseSearchMode::Name, false}, hits), DatabaseSearchStatus::Ok);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].fileName, "");
    EXPECT_EQ(hits[0].formula, "");

    // A failed search leaves the last results.
    EXPECT_EQ(searchDatabase(list, {"", DatabaseSearchMode::Name, false}, hits), DatabaseSearchStatus::EmptyText);
    EXPECT_EQ(hits.size(), 1u);
    EXPECT_EQ(searchDatabase(dir.path() + "/missing.txt", {"O", DatabaseSearchMode::Formula, false}, hits),
              DatabaseSearchStatus::ListMissing);
    EXPECT_EQ(hits.size(), 1u);
    // Blanks only find nothing in formula mode.
    ASSERT_EQ(searchDatabase(list, {"   ", DatabaseSearchMode::Formula, false}, hits), DatabaseSearchStatus::Ok);
    EXPECT_TRUE(hits.empty());
}

TEST(StructureDatabase, LongLinesAreReadInPiecesWithoutOverrun) {
    testsupport::TempDir dir;
    const std::string list = dir.path() + "/database.txt";
    {
        std::ofstream out(list);
        out << "long.tvr;Fe;" << std::string(250, 'x') << "tail\n";
    }
    std::vector<DatabaseRecord> hits;
    ASSERT_EQ(searchDatabase(list, {"tail", DatabaseSearchMode::Name, false}, hits), DatabaseSearchStatus::Ok);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].fileName, "");  // the rest of the line stands on its own
}

TEST(StructureDatabase, EntriesLieInTheTemplateDatabaseFolder) {
    EXPECT_EQ(databaseListPath("/opt/tavrel/"), "/opt/tavrel/Template/database/database.txt");
    EXPECT_EQ(databaseEntryPath("/p/", "quartz.tvr"), "/p/Template/database/quartz.tvr");
    EXPECT_EQ(databaseEntryPath("/p/", "old name quartz.tvr"), "/p/Template/database/quartz.tvr");
    EXPECT_EQ(databaseEntryPath("/p/", ""), "/p/Template/database/");
}

}  // namespace

#include <regex>
#include <set>

#include "formats/document_format.h"

namespace {

// Every entry of the shipped list is a document whose atom types are the
// elements of its formula.
TEST(StructureDatabase, ShippedEntriesOpenWithTheElementsOfTheirFormula) {
    const std::string program = std::string(PROGRAM_DIR) + "/";
    std::ifstream list(databaseListPath(program));
    ASSERT_TRUE(list.good());
    std::string line;
    int entries = 0;
    while (std::getline(list, line)) {
        const DatabaseRecord record = parseDatabaseLine(line);
        ASSERT_FALSE(record.fileName.empty()) << line;
        DocumentData doc;
        DocumentView view;
        const DocumentReadResult read = readDocumentFile(databaseEntryPath(program, record.fileName), doc, view);
        ASSERT_TRUE(read.ok()) << record.fileName << ": " << read.message;
        EXPECT_GT(doc.atomCount, 0) << record.fileName;
        std::set<std::string> types, elements;
        for (int t = 0; t < doc.typeCount(); ++t) types.insert(doc.typeNames[size_t(t)]);
        static const std::regex symbol("[A-Z][a-z]?");
        for (auto it = std::sregex_iterator(record.formula.begin(), record.formula.end(), symbol);
             it != std::sregex_iterator(); ++it)
            elements.insert(it->str());
        EXPECT_EQ(types, elements) << record.fileName;
        ++entries;
    }
    EXPECT_GE(entries, 20);
}

}  // namespace
