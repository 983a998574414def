/*
 * Checks the way of a pair potential from the list of type pairs, through lookup in a database
 * file, to the table editor and its labelled parameter boxes. Pair order ties these together: an
 * entry's position is also the index of its record in the document. The lookup tests use both
 * small files written to a temporary folder and the databases shipped with the program. The editor
 * tests rely on its working copy, which reaches the document only through commit.
 */
#include "tasks/pair_potentials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "support/test_support.h"
#include "workbench/tasks/job_fixtures.h"

using testsupport::TempDir;
using testsupport::writeFile;

// The pair box lists each pair of types once, entry k naming the pair of
// record k.
TEST(PairPotentialTable, PairsOfTheTypes) {
    DocumentData d;
    setTypes(d, {"A", "B", "C"}, {1, 1, 1});
    // The order is row by row over the upper triangle, so "B and A" does not appear.
    EXPECT_EQ(pairListEntries(d), (std::vector<std::string>{"A and A", "A and B", "A and C", "B and B", "B and C",
                                                           "C and C"}));
    const std::vector<std::string> entries = pairListEntries(d);
    for (int k = 0; k < 6; ++k) {
        const std::string& e = entries[size_t(k)];
        // In "A and B" the type letters stand at positions 0 and 6, and pairIndex counts types
        // from 1. Entry 3, "B and B", gives i = j = 2 and must map back to 3.
        int i = e[0] - 'A' + 1, j = e[6] - 'A' + 1;
        EXPECT_EQ(d.pairIndex(i, j), k);
    }
}

TEST(PotentialDatabase, KeysOfPairEntries) {
    EXPECT_EQ(databaseKey("Ar and Ar"), "ar-ar");
    EXPECT_EQ(databaseKey("Si and O"), "si-o");
    EXPECT_EQ(databaseKey("Na and Nd"), "na-nd");
}

TEST(PotentialDatabase, LookupInAFile) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("potentials"));
    const std::string folder = dir.path() + "/";
    writeFile(dir.file("potentials/lj.pot"), "ar-ar 9 9 9 9 9 (line 1 is never data)\r\nAR-Ar 0.0104 3.4 12 6 8.5\r\n"
                                             "ne-ne 1 2 3 4 5\nkr-ar 1 2\neof\nar-kr 7 7 7 7 7\n");
    DatabaseResult r = lookupPotentialDatabase(folder, *potentialDatabaseOf("LJ"), "Ar and Ar");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.values, (std::vector<double>{0.0104, 3.4, 12, 6, 8.5}));

    // The reverse order, a key inside another key and lines after "eof" do
    // not match.
    r = lookupPotentialDatabase(folder, *potentialDatabaseOf("LJ"), "Ar and Kr");
    // The file has this pair only as kr-ar and, after "eof", as ar-kr. A missing pair is a
    // warning, while a damaged row or a missing file is an error.
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.title, "Warning");
    EXPECT_EQ(r.message, "ar-kr not found for LJ potential");
    r = lookupPotentialDatabase(folder, *potentialDatabaseOf("LJ"), "N and Ne");
    EXPECT_EQ(r.message, "n-ne not found for LJ potential");

    // The key matches, but its row has 2 of the 5 values LJ needs, so the lookup fails instead of
    // returning a partial record.
    r = lookupPotentialDatabase(folder, *potentialDatabaseOf("LJ"), "Kr and Ar");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.title, "Error");
    EXPECT_EQ(r.message, "Too few values for kr-ar in lj.pot");

    // The last row has neither a line end nor an "eof" after it and must still be read in full.
    writeFile(dir.file("potentials/morse.pot"), "header\nar-ar 0.5 2.1 1.3 6");  // no "eof"
    r = lookupPotentialDatabase(folder, *potentialDatabaseOf("Morse"), "Ar and Ar");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.values, (std::vector<double>{0.5, 2.1, 1.3, 6}));
    // Here the search runs to the end of the file without meeting "eof", and gives the same kind
    // of message.
    r = lookupPotentialDatabase(folder, *potentialDatabaseOf("Morse"), "Si and O");
    EXPECT_EQ(r.message, "si-o not found for Morse potential");

    // No morsem.pot was written to the folder, so opening it fails.
    r = lookupPotentialDatabase(folder, *potentialDatabaseOf("MorseM"), "Ar and Ar");
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.title, "Error");
    EXPECT_EQ(r.message, "can't open file morsem.pot");
}

TEST(PotentialDatabase, ShippedDatabases) {
    const std::string folder = std::string(PROGRAM_DIR) + "/";
    // Argon: eps/k = 119.8 K, sigma = 3.405 A, cut-off 2.5 sigma.
    DatabaseResult r = lookupPotentialDatabase(folder, *potentialDatabaseOf("LJ"), "Ar and Ar");
    ASSERT_TRUE(r.found);
    // The constant is Boltzmann's in eV/K, which turns 119.8 K into about 0.010324 eV.
    EXPECT_NEAR(r.values[0], 119.8 * 8.617333262e-5, 1e-6);
    EXPECT_EQ(r.values[1], 3.405);
    EXPECT_EQ(r.values[2], 12);
    EXPECT_EQ(r.values[3], 6);
    EXPECT_NEAR(r.values[4], 2.5 * 3.405, 1e-4);
    // Unlike pairs in both orders.
    EXPECT_TRUE(lookupPotentialDatabase(folder, *potentialDatabaseOf("LJ"), "Kr and Ar").found);
    EXPECT_TRUE(lookupPotentialDatabase(folder, *potentialDatabaseOf("LJ"), "Ar and Kr").found);

    // Copper: the Morse well is at r0 with depth D; the cut-off leaves 1 % of
    // the attraction.
    r = lookupPotentialDatabase(folder, *potentialDatabaseOf("Morse"), "Cu and Cu");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.values[0], 0.3429);
    EXPECT_EQ(r.values[1], 2.866);
    EXPECT_EQ(r.values[2], 1.3588);
    // The attractive term of the Morse form falls as exp(-alpha (r - r0)). It reaches 0.01 at r =
    // 2.866 + ln(100) / 1.3588, about 6.255.
    EXPECT_NEAR(std::exp(-r.values[2] * (r.values[3] - r.values[1])), 0.01, 1e-5);
    DatabaseResult m = lookupPotentialDatabase(folder, *potentialDatabaseOf("MorseM"), "Cu and Cu");
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.values.size(), 5u);
    EXPECT_EQ(m.values[4], 2);  // the modified form with n = 2 is the Morse form
    // The first four columns must agree in both files, or the same copper pair would behave
    // differently under the two kinds.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m.values[size_t(k)], r.values[size_t(k)]);

    // Silica: the short-range terms of van Beest, Kramer and van Santen,
    // either order of the pair; two cations have none.
    r = lookupPotentialDatabase(folder, *potentialDatabaseOf("BKS"), "Si and O");
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.values, (std::vector<double>{18003.7572, 4.87318, 133.5381, 5.5}));
    EXPECT_EQ(lookupPotentialDatabase(folder, *potentialDatabaseOf("BKS"), "O and Si").values, r.values);
    r = lookupPotentialDatabase(folder, *potentialDatabaseOf("BKS"), "O and O");
    EXPECT_EQ(r.values, (std::vector<double>{1388.773, 2.76, 175, 5.5}));
    r = lookupPotentialDatabase(folder, *potentialDatabaseOf("BKS"), "Si and Si");
    // The row of zeros is a real entry: a pair without these terms still has its four values and a
    // cut-off.
    EXPECT_EQ(r.values, (std::vector<double>{0, 0, 0, 5.5}));
}

TEST(PairTableEditor, KindsChangeOnlyTheWorkingCopyUntilCommitted) {
    DocumentData d;
    setTypes(d, {"A", "B"}, {1, 1});
    d.pairPotentials[2].kind = "BKS";
    d.pairPotentials[2].bksA = 7;
    // Record 40 lies far beyond the three pairs of two types; it shows later whether commit
    // touches records that are not listed.
    d.pairPotentials[40].kind = "unlisted";
    PairTableEditor editor(d);
    ASSERT_EQ(editor.pairCount(), 3);
    EXPECT_EQ(editor.entries()[2], "B and B");
    EXPECT_EQ(editor.record(2).kind, "BKS");
    editor.setKind(1, "LJ");
    editor.record(1).ljU = 0.5;
    // The document still has its default kind, since the change so far exists only in the editor.
    EXPECT_EQ(d.pairPotentials[1].kind, "Morse");
    // Valid indexes are 0 to 2 here, so this call must be ignored, and record 3 keeps its default
    // after the commit.
    editor.setKind(3, "EAM");  // not a listed pair: nothing
    editor.commit(d);
    EXPECT_EQ(d.pairPotentials[1].kind, "LJ");
    EXPECT_EQ(d.pairPotentials[1].ljU, 0.5);
    EXPECT_EQ(d.pairPotentials[2].bksA, 7);
    EXPECT_EQ(d.pairPotentials[3].kind, "Morse");
    EXPECT_EQ(d.pairPotentials[40].kind, "unlisted");

    // This editor starts from the document as just committed. Setting every kind to empty must
    // reach records 0 to 2 and stop there.
    PairTableEditor all(d);
    all.setKindForAll("");
    all.commit(d);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d.pairPotentials[size_t(k)].kind, "") << k;
    EXPECT_EQ(d.pairPotentials[3].kind, "Morse");
}

TEST(PairTableEditor, ParameterBoxesAndDatabaseColumnsNameTheRecordFields) {
    PairPotential p;
    // Each field gets a number of its own, so a list of values read through the field pointers
    // shows which fields were named and in what order.
    p.u = 1, p.alfa = 2, p.r0 = 3, p.rc = 4, p.an = 5, p.ljU = 6, p.ljSigma = 7, p.ljRc = 8, p.ljN = 9, p.ljM = 10;
    p.bksA = 11, p.bksB = 12, p.c25 = 13, p.bksRc = 14;
    // Reads the record through each box's member pointer, in the order the boxes are shown.
    auto values = [&](const std::string& kind) {
        std::vector<double> v;
        for (const ParameterBox& box : parameterBoxes(kind)) v.push_back(p.*box.field);
        return v;
    };
    EXPECT_EQ(values("Morse"), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(values("Morse_shift"), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(values("MorseM"), (std::vector<double>{1, 2, 5, 3, 4}));
    EXPECT_EQ(values("Buckingham"), (std::vector<double>{1, 2, 5, 3, 4}));
    // The LJ boxes show the cut-off before the exponents, while the database columns below put it
    // last. The two orders must not be mixed up.
    EXPECT_EQ(values("LJ"), (std::vector<double>{6, 7, 8, 9, 10}));
    EXPECT_EQ(values("BKS"), (std::vector<double>{11, 12, 13, 14}));
    EXPECT_TRUE(parameterBoxes("EAM").empty());
    EXPECT_EQ(parameterBoxes("Morse_shift")[0].digits, 6);
    EXPECT_EQ(parameterBoxes("MorseM")[2].digits, 6);
    EXPECT_EQ(parameterBoxes("MorseM")[0].digits, 8);

    auto columns = [&](const std::string& kind) {
        // The result is used without a check, so this helper may be called only for kinds that
        // have a database. Buckingham has none and is tested separately.
        const PotentialDatabase db = *potentialDatabaseOf(kind);
        std::vector<double> v;
        for (auto field : databaseFields(db)) v.push_back(p.*field);
        // Column k of a row belongs to field k, so the field list must be exactly as long as the
        // row.
        EXPECT_EQ(int(v.size()), db.valueCount);
        return v;
    };
    // The file has R0 before Alpha and the boxes have them the other way round, hence 1, 3, 2, 4
    // here against 1, 2, 3, 4 above.
    EXPECT_EQ(columns("Morse"), (std::vector<double>{1, 3, 2, 4}));          // U, R0, Alpha, Cutoff
    EXPECT_EQ(columns("Morse_shift"), (std::vector<double>{1, 3, 2, 4}));    // the Morse database
    EXPECT_FALSE(potentialDatabaseOf("Buckingham"));
    EXPECT_EQ(columns("MorseM"), (std::vector<double>{1, 3, 2, 4, 5}));      // U, R0, Alfa, Cutoff, n
    EXPECT_EQ(columns("LJ"), (std::vector<double>{6, 7, 9, 10, 8}));         // U, Sigma, n, m, Cutoff
    EXPECT_EQ(columns("BKS"), (std::vector<double>{11, 12, 13, 14}));        // A, B, C, Cutoff
}

// Every parameter with a dimension says its unit, in the engine's units:
// energies in eV, lengths in Angstrom; only the exponents n and m have none.
TEST(PairTableEditor, ParameterBoxesNameTheirUnits) {
    auto labels = [](const std::string& kind) {
        std::vector<std::string> v;
        for (const ParameterBox& box : parameterBoxes(kind)) v.push_back(box.label);
        return v;
    };
    using Labels = std::vector<std::string>;
    EXPECT_EQ(labels("BKS"), (Labels{"A (eV):", "B (1/A):", "C (eV*A^6):", "Cutoff (A):"}));
    EXPECT_EQ(labels("Buckingham"), (Labels{"U(eV):", "Alfa (1/A):", "n:", "R0(A):", "Cutoff (A):"}));
    EXPECT_EQ(labels("LJ"), (Labels{"U(eV):", "Sigma (A):", "Cutoff (A):", "n:", "m:"}));
    // For the Morse kinds only the presence of a bracket is checked, not the unit inside it; "n:"
    // is the one label allowed without.
    for (const char* kind : {"Morse", "Morse_shift", "MorseM"})
        for (const std::string& label : labels(kind))
            EXPECT_TRUE(label == "n:" || label.find('(') != std::string::npos) << label;
}
