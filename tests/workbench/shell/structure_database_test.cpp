// The structure database's list and search, without a display.
#include "shell/structure_database.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// The first two semicolons separate the fields and later ones belong to the name. With one
// semicolon the formula is empty, with none the whole line is the name. Blanks and line ends are
// cut from the end of the name, while the blanks around a formula stay.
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
    // Blanks alone give one empty token, not an empty list; the formula search relies on that
    // token matching nothing.
    EXPECT_EQ(searchTokens("   "), (std::vector<std::string>{""}));
    // A hundred tokens are more than the limit; those beyond MAX_SEARCH_TOKENS are dropped without
    // an error.
    std::string many;
    for (int i = 0; i < 100; ++i) many += "O ";
    EXPECT_EQ(searchTokens(many).size(), size_t(MAX_SEARCH_TOKENS));
}

// Every token must be found, in the same case, and a symbol that goes on with a small letter is
// another element: S is not in SiO2, nor C in Cl2. An empty token is never present.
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

// Digits, brackets and blanks do not count. SiO2 leaves SiO, 3 letters, as many as "Si O" without
// its blank; SiO2Al leaves 5 and Si3N4O leaves 4, so both are refused.
TEST(StructureDatabase, OnlyTheseElementsComparesLengthsWithoutDigitsAndBrackets) {
    EXPECT_TRUE(formulaHasOnlyElements("SiO2", "Si O"));
    EXPECT_TRUE(formulaHasOnlyElements("Si(O)2", "Si O"));
    EXPECT_TRUE(formulaHasOnlyElements("[Si O]2", " Si  O "));
    EXPECT_FALSE(formulaHasOnlyElements("SiO2Al", "Si O"));
    EXPECT_FALSE(formulaHasOnlyElements("Si3N4O", "Si O"));
}

// A blank in the search text has to be in the name as well, so " qua" finds a word that starts
// with it after a blank but not one at the start of the name.
TEST(StructureDatabase, NameSearchIgnoresCaseButKeepsBlanks) {
    EXPECT_TRUE(nameContains("Quartz", "QUA"));
    EXPECT_FALSE(nameContains("Quartz", " qua"));
    EXPECT_TRUE(nameContains("alpha Quartz", " qua"));
}

TEST(StructureDatabase, SearchReadsTheListInOrderAndKeepsHitsOnFailure) {
    testsupport::TempDir dir;
    const std::string list = dir.path() + "/database.txt";
    {
        // Binary mode keeps the line ends as written, one "\r\n" among plain "\n", so the search
        // meets both kinds.
        std::ofstream out(list, std::ios::binary);
        out << "quartz.tvr;SiO2;Quartz\r\n"
            << "co2.tvr;CO2;Carbon dioxide\n"
            << "nitride.tvr;Si3N4O;Silicon oxynitride\n"
            << "Loose name without fields\n"
            << "alumina.tvr;SiO2Al;Quartz with aluminium\n";
    }
    std::vector<DatabaseRecord> hits;
    // Holds hits by reference, so each call gives the names of the latest search.
    auto names = [&] {
        std::vector<std::string> n;
        for (const DatabaseRecord& r : hits) n.push_back(r.name);
        return n;
    };
    // Four of the five records have an O; the loose line has no formula and so cannot match.
    ASSERT_EQ(searchDatabase(list, {"O", DatabaseSearchMode::Formula, false}, hits), DatabaseSearchStatus::Ok);
    EXPECT_EQ(names(), (std::vector<std::string>{"Quartz", "Carbon dioxide", "Silicon oxynitride",
                                                 "Quartz with aluminium"}));
    // Carbon dioxide has no Si, and the oxynitride and the aluminium entry have letters left over,
    // so only Quartz remains of the four hits before.
    ASSERT_EQ(searchDatabase(list, {"Si O", DatabaseSearchMode::Formula, true}, hits), DatabaseSearchStatus::Ok);
    EXPECT_EQ(names(), (std::vector<std::string>{"Quartz"}));
    // A line without semicolons can still be found by its name, and the hit has neither file nor
    // formula to open.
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
    // Unlike the two failures above, this search succeeds, so the old hit is replaced by an empty
    // result. Three blanks are not an empty text: they become the one empty token, which no
    // formula has.
    EXPECT_TRUE(hits.empty());
}

TEST(StructureDatabase, LongLinesAreReadInPiecesWithoutOverrun) {
    testsupport::TempDir dir;
    const std::string list = dir.path() + "/database.txt";
    {
        std::ofstream out(list);
        // The record starts with a file name and a formula, but "tail" lies more than 250
        // characters further on, in a later piece. That piece has no semicolon, so all of it is
        // taken as a name; had the line been read whole, the file name would be long.tvr.
        out << "long.tvr;Fe;" << std::string(250, 'x') << "tail\n";
    }
    std::vector<DatabaseRecord> hits;
    ASSERT_EQ(searchDatabase(list, {"tail", DatabaseSearchMode::Name, false}, hits), DatabaseSearchStatus::Ok);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].fileName, "");  // the rest of the line stands on its own
}

// The program folder is passed with its closing slash. Of an entry's file name only the part after
// the last blank is used, and an empty name gives the folder itself.
TEST(StructureDatabase, EntriesLieInTheTemplateDatabaseFolder) {
    EXPECT_EQ(databaseListPath("/opt/tavrel/"), "/opt/tavrel/Template/database/database.txt");
    EXPECT_EQ(databaseEntryPath("/p/", "quartz.tvr"), "/p/Template/database/quartz.tvr");
    EXPECT_EQ(databaseEntryPath("/p/", "old name quartz.tvr"), "/p/Template/database/quartz.tvr");
    EXPECT_EQ(databaseEntryPath("/p/", ""), "/p/Template/database/");
}

}  // namespace

#include <regex>
#include <set>

#include "builders/space_group_choice.h"
#include "document/reference_data.h"
#include "formats/document_format.h"
#include "formats/symmetry_ops.h"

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
        // A blank line in the list fails here too, as it parses to an empty file name.
        ASSERT_FALSE(record.fileName.empty()) << line;
        DocumentData doc;
        DocumentView view;
        const DocumentReadResult read = readDocumentFile(databaseEntryPath(program, record.fileName), doc, view);
        ASSERT_TRUE(read.ok()) << record.fileName << ": " << read.message;
        EXPECT_GT(doc.atomCount, 0) << record.fileName;
        // Sets, so that neither the order of the types nor an element written twice in a formula
        // matters.
        std::set<std::string> types, elements;
        for (int t = 0; t < doc.typeCount(); ++t) types.insert(doc.typeNames[size_t(t)]);
        // A capital and at most one small letter: CaF2 gives Ca and F, and digits and brackets are
        // passed over.
        static const std::regex symbol("[A-Z][a-z]?");
        for (auto it = std::sregex_iterator(record.formula.begin(), record.formula.end(), symbol);
             it != std::sregex_iterator(); ++it)
            elements.insert(it->str());
        EXPECT_EQ(types, elements) << record.fileName;
        ++entries;
    }
    // Without a lower bound the loop would pass on an empty list.
    EXPECT_GE(entries, 20);
}

// Each crystal of the database keeps its space group: the crystal builder
// shows its system and rebuilds it with its symmetry, its asymmetric cell
// expands into its unit cell, and an ionic crystal carries the formal
// charges of its ions, the cell as a whole neutral.
TEST(StructureDatabase, ShippedCrystalsKeepTheirSpaceGroupAndCharges) {
    struct Case {
        const char* file;
        int group;
        const char* system;
        std::vector<std::pair<const char*, double>> charges;  // of each type, in order; none: all 0
    };
    const Case cases[] = {
        {"Cu.tvr", 225, "Cubic", {}},        {"Al.tvr", 225, "Cubic", {}},       {"Ni.tvr", 225, "Cubic", {}},
        {"Ag.tvr", 225, "Cubic", {}},        {"Au.tvr", 225, "Cubic", {}},       {"Pt.tvr", 225, "Cubic", {}},
        {"Pb.tvr", 225, "Cubic", {}},        {"Fe.tvr", 229, "Cubic", {}},       {"W.tvr", 229, "Cubic", {}},
        {"Mo.tvr", 229, "Cubic", {}},        {"Cr.tvr", 229, "Cubic", {}},       {"Na.tvr", 229, "Cubic", {}},
        {"Mg.tvr", 194, "Hexagonal", {}},    {"Ti.tvr", 194, "Hexagonal", {}},   {"Zn.tvr", 194, "Hexagonal", {}},
        {"Si.tvr", 227, "Cubic", {}},        {"Ge.tvr", 227, "Cubic", {}},       {"C_diamond.tvr", 227, "Cubic", {}},
        {"ZnS.tvr", 216, "Cubic", {}},       {"GaAs.tvr", 216, "Cubic", {}},     {"SiC.tvr", 216, "Cubic", {}},
        {"C_graphite.tvr", 194, "Hexagonal", {}},
        {"NaCl.tvr", 225, "Cubic", {{"Na", 1}, {"Cl", -1}}},
        {"KCl.tvr", 225, "Cubic", {{"K", 1}, {"Cl", -1}}},
        {"MgO.tvr", 225, "Cubic", {{"Mg", 2}, {"O", -2}}},
        {"LiF.tvr", 225, "Cubic", {{"Li", 1}, {"F", -1}}},
        {"CsCl.tvr", 221, "Cubic", {{"Cs", 1}, {"Cl", -1}}},
        {"CaF2.tvr", 225, "Cubic", {{"Ca", 2}, {"F", -1}}},
        {"SrTiO3.tvr", 221, "Cubic", {{"Sr", 2}, {"Ti", 4}, {"O", -2}}},
        {"TiO2_rutile.tvr", 136, "Tetragonal", {{"Ti", 4}, {"O", -2}}},
        {"ZnO.tvr", 186, "Hexagonal", {{"Zn", 2}, {"O", -2}}},
        {"SiO2_cristobalite.tvr", 227, "Cubic", {{"Si", 4}, {"O", -2}}},
    };
    const std::string program = std::string(PROGRAM_DIR) + "/";
    ReferenceData reference;
    ASSERT_TRUE(reference.loadReferenceData(program));
    std::set<std::string> listed;
    {
        std::ifstream list(databaseListPath(program));
        std::string line;
        while (std::getline(list, line)) listed.insert(parseDatabaseLine(line).fileName);
    }
    std::set<std::string> checked;
    for (const Case& c : cases) {
        checked.insert(c.file);
        // Keeps the values as stored in the file; the expansion below works on a second reading,
        // so the two can be compared.
        DocumentData doc(&reference);
        DocumentView view;
        ASSERT_TRUE(readDocumentFile(databaseEntryPath(program, c.file), doc, view).ok()) << c.file;
        EXPECT_EQ(doc.spaceGroup, c.group) << c.file;
        // The label is worked out from the group number: 225 has to give "Crystal system: Cubic".
        EXPECT_EQ(lockParameters(doc.spaceGroup, "", {}, true).label, std::string("Crystal system: ") + c.system)
            << c.file;
        // The group's operators take the asymmetric cell to the unit cell the
        // atoms repeat.
        DocumentData expanded(&reference);
        ASSERT_TRUE(readDocumentFile(databaseEntryPath(program, c.file), expanded, view).ok()) << c.file;
        // The operators have to be in the document before the expansion, which applies them. The
        // key is made from both the group's number and its setting.
        ASSERT_TRUE(readSymops(expanded, program, spaceGroupKey(doc.spaceGroup, doc.spaceGroupSetting)).ok()) << c.file;
        ASSERT_EQ(expandAsymmetricCell(expanded), "") << c.file;
        EXPECT_EQ(expanded.unitCount, doc.unitCount) << c.file;
        // The file holds exactly one unit cell, so the sum over its atoms below is the charge of
        // the cell.
        EXPECT_EQ(doc.atomCount, doc.unitCount) << c.file;

        double net = 0;
        // Atom types count from 1 and the charges from 0, hence the - 1. In CaF2 each Ca of 2 is
        // balanced by two F of -1. The charges are whole numbers, which a double adds exactly, so
        // the sum can be compared with 0 directly.
        for (int32_t i = 0; i < doc.atomCount; ++i) net += doc.typeCharges[size_t(doc.atomTypes[uint32_t(i)] - 1)];
        EXPECT_EQ(net, 0) << c.file;
        for (int t = 0; t < doc.typeCount(); ++t) {
            // Stays 0 for a type the case does not name, so the metals and the other crystals
            // listed without charges must carry none: Si is 0 in Si.tvr but 4 in
            // SiO2_cristobalite.tvr.
            double expected = 0;
            for (const auto& [element, charge] : c.charges)
                if (doc.typeNames[size_t(t)] == element) expected = charge;
            EXPECT_EQ(doc.typeCharges[size_t(t)], expected) << c.file << " " << doc.typeNames[size_t(t)];
        }
    }
    // Compares both ways: an entry added to the list without a case here fails, and so does a case
    // whose file is no longer listed.
    EXPECT_EQ(checked, listed);
}

}  // namespace
