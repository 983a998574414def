// The table files a job runs on: a job whose particle types need a section
// that its files do not hold is refused before it runs, naming the file and
// the section, and a header count the file cannot hold is refused before
// room is made for it.
#include <algorithm>

#include "interaction_fixture.h"

using namespace zuro;

namespace {

class TablesTest : public InteractionTest {};

// Six-point sections of types 1 and 2.
std::string section(const std::string& head) { return head + "\n6 5 4 3 2 1\n"; }
const std::string PAIR11 = section("pair 1 1 6 1 6"), PAIR12 = section("pair 1 2 6 1 6"),
                  PAIR22 = section("pair 2 2 6 1 6"), DENS1 = section("dens 1 6 1 6"), DENS2 = section("dens 2 6 1 6"),
                  EMBED1 = "embed 1 6 0 10\n0 -1 -2 -3 -4 -5\n", EMBED2 = "embed 2 6 0 10\n0 -1 -2 -3 -4 -5\n";

}  // namespace

TEST_F(TablesTest, JobLackingASectionIsRefused) {
    struct Case {
        std::string table;     // the file t.tab
        std::string poten;     // the potential line
        bool twoTypes;         // a particle of type 2 too
        std::string command;   // what starts the job
        std::string message;   // error.txt
    };
    const std::string run = "dtime 0.001\nprint 1\nrun 1\n";
    auto missing = [](const std::string& section, const std::string& file = "t.tab") {
        return " Error in READ_TABLE: no section \"" + section + "\" in the table file " + file;
    };
    const Case cases[] = {
        {"", "poten 1 1 eam t.tab", false, run, missing("pair 1 1")},
        {DENS1 + EMBED1, "poten 1 1 eam t.tab", false, run, missing("pair 1 1")},
        {PAIR11 + DENS1, "poten 1 1 eam t.tab", false, run, missing("embed 1")},
        {PAIR11 + EMBED1, "poten 1 1 eam t.tab", false, run, missing("dens 1")},
        {PAIR11 + EMBED1, "poten 1 1 eam t.tab", false, "minimize 5\n", missing("dens 1")},
        {PAIR12 + DENS1 + EMBED1, "poten 1 1 eam t.tab", false, run, missing("pair 1 1")},
        {PAIR11 + PAIR22 + DENS1 + DENS2 + EMBED1 + EMBED2, "poten 1 1 eam t.tab", true, run, missing("pair 1 2")},
        {"", "poten 1 1 morse table t.tab", false, run, missing("pair 1 1")},
        {PAIR22, "poten 1 1 morse table t.tab", false, "minimize 5\n", missing("pair 1 1")},
        {"", "poten 1 1 eam lat.txt", false, run, missing("pair 1 1", "lat.txt")},
        // A count of values the file cannot hold.
        {"pair 1 1 2147483647 1 6\n1 2 3\n", "poten 1 1 eam t.tab", false, run,
         " Error in READ_TABLE: line 1 of file t.tab counts 2147483647 values, more than the file holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.poten + " on:\n" + c.table);
        SET_DEFAULTS();
        testsupport::writeFile(dir_.file("t.tab"), c.table);
        const std::string types = c.twoTypes ? "2" : "1";
        const int status = runScript("rx 1\namx 1\nux 1\ngroup 2\n1 0 0 0\n" + types + " 2.5 0 0\nmass 63.5\n" +
                                     (c.twoTypes ? "select type 2\nmass 58.7\nselect all\n" : "") + c.poten + "\n" +
                                     c.command + "finish\n");
        EXPECT_EQ(status, 1);
        std::string error = file("error.txt");
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        EXPECT_EQ(withoutPlace(error), c.message);
    }
}

// A section whose grid means nothing is refused with its file and line: a
// distance grid beyond the reach of atoms or with points no lookup can tell
// apart (a grid of 1e-300 A puts every atom beyond its end, and the copper
// example then runs at +1.8 eV per atom), densities that are no finite
// grid, and values beyond the count of the header (the grid would be
// shifted by them).
TEST_F(TablesTest, GridsThatMeanNothingAreRefused) {
    const std::string distances =
        "the distances of a table must lie from 0 to 10000 A, its points at least 1e-6 A apart";
    const std::string densities = "the densities of a table must be finite and its points apart";
    const std::string values = "6 5 4 3 2 1\n";
    const std::string more = " holds more values than the 6 its section header counts";
    const auto coarse = [](const std::string& first, const std::string& last, const std::string& step) {
        return "fields 4 and 5 of the embedding section (densities " + first + " to " + last + ") put its points " +
               step + " apart, more than a thousand times the largest density one neighbour gives (6): every density "
                      "atoms can reach falls into one interval, and the grid cannot represent the table";
    };
    struct Case {
        std::string table;
        std::string message;  // "" when the file is read
    };
    const Case cases[] = {
        {"dens 1 6 1e-300 2e-300\n" + values, "line 1 of file t.tab: " + distances},
        {PAIR11 + "dens 1 6 1e-300 2e-300\n" + values, "line 3 of file t.tab: " + distances},
        {"pair 1 1 6 -1e300 1e300\n" + values, "line 1 of file t.tab: " + distances},
        {"pair 1 1 6 0 1e5\n" + values, "line 1 of file t.tab: " + distances},
        {"pair 1 1 6 -0.5 6\n" + values, "line 1 of file t.tab: " + distances},
        {"pair 1 1 6 1 1.000001\n" + values, "line 1 of file t.tab: " + distances},
        {"embed 1 6 -1.7e308 1.7e308\n" + values, "line 1 of file t.tab: " + densities},
        {"embed 1 6 0 1e-320\n" + values, "line 1 of file t.tab: " + densities},
        {"pair 1 1 6 1 6\n6 5 4 3 2 1 0\n", "line 2 of file t.tab" + more},
        {"pair 1 1 6 1 6\n6 5 4\n3 2 1\n0.5\n", "line 4 of file t.tab" + more},
        {"pair 1 1 6 1 6\n" + values + "a note\n\n7,\n" + DENS1, "line 5 of file t.tab" + more},
        // Embedding grids whose points lie further apart than a thousand
        // times the most one neighbour gives (6 here), the densities before
        // or after them.
        {DENS1 + "embed 1 6 -1e300 400\n" + values, "line 3 of file t.tab: " + coarse("-1e+300", "400", "2e+299")},
        {"embed 1 6 0 1e300\n" + values + DENS1, "line 1 of file t.tab: " + coarse("0", "1e+300", "2e+299")},
        {"embed 1 6 0 30005\n" + values + DENS1, "line 1 of file t.tab: " + coarse("0", "30005", "6001")},
        // Grids of any sensible range, and text or comments between sections.
        {"pair 1 1 6 0 10000\n" + values + "! 5 values more\nnote 7\n" + DENS1 + "\nembed 1 6 -10 20\n" + values,
         ""},
        {"embed 1 6 0 30000\n" + values + DENS1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        SET_DEFAULTS();
        testsupport::writeFile(dir_.file("t.tab"), c.table);
        const int status = runScript("rx 1\namx 1\nux 1\npoten 1 1 eam t.tab\n");
        EXPECT_EQ(status, c.message.empty() ? 0 : 1);
        if (!c.message.empty())
            EXPECT_EQ(file("error.txt"),
                      " Error in READ_TABLE: " + c.message + " (lat.txt line 4: poten 1 1 eam t.tab)\n");
    }
}

// The copper example's table with its embedding range written wrong, as a
// typo would: refused with the line and fields, where it ran at -8.02 or
// +1.745 eV per atom instead of -3.46.
TEST_F(TablesTest, TheCopperTableWithAnEmbeddingRangeItsGridCannotHoldIsRefused) {
    const std::string table = testsupport::readFile(std::string(REPO_DIR) + "/examples/copper/cu_sc.eam");
    const std::string header = "embed 1 2001 0 400";
    const size_t at = table.find(header);
    ASSERT_NE(at, std::string::npos);
    const int line = 1 + static_cast<int>(std::count(table.begin(), table.begin() + static_cast<long>(at), '\n'));
    for (const std::string range : {"-1e300 400", "0 1e300"}) {
        SCOPED_TRACE(range);
        SET_DEFAULTS();
        testsupport::writeFile(dir_.file("cu.eam"), std::string(table).replace(at, header.size(), "embed 1 2001 " + range));
        EXPECT_EQ(runScript("rx 1\namx 1\nux 1\npoten 1 1 eam cu.eam\n"), 1);
        const std::string error = file("error.txt");
        EXPECT_NE(error.find(" Error in READ_TABLE: line " + std::to_string(line) +
                             " of file cu.eam: fields 4 and 5 of the embedding section"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("the grid cannot represent the table"), std::string::npos) << error;
    }
}

// Values at the edge of the doubles: one the energy unit takes beyond them
// is refused naming its line and section; a density near the largest
// double (a typo for 1e-308) at a distance no pair reaches lets the job
// run to its end.
TEST_F(TablesTest, ValuesAtTheEdgeOfTheDoublesNeitherHangNorOverflow) {
    const std::string atoms = "group 2\n1 0 0 0\n1 2.5 0 0\nmass 63.5\n";
    const std::string run = "dtime 0.001\nprint 1\nrun 1\nfinish\n";
    testsupport::writeFile(dir_.file("t.tab"), PAIR11 + "dens 1 11 1 6\n1e308 4.5 4 3.5 3 2.5 2 1.5 1 0.5 0\n" + EMBED1);
    EXPECT_EQ(runScript("rx 1\namx 1\nux 1\n" + atoms + "poten 1 1 eam t.tab\n" + run), 0) << file("error.txt");
    SET_DEFAULTS();
    testsupport::writeFile(dir_.file("t.tab"), "pair 1 1 6 1 6\n6 5 4\n3 2 1e300\n" + DENS1 + EMBED1);
    EXPECT_EQ(runScript("rx 1\namx 1\nux 1e-30\n" + atoms + "poten 1 1 eam t.tab\n" + run), 1);
    EXPECT_EQ(file("error.txt"), " Error in READ_TABLE: line 3 of file t.tab: a value of section \"pair 1 1\" is not "
                                 "finite in the energy unit (lat.txt line 8: poten 1 1 eam t.tab)\n");
}

// A job whose files hold every section it needs runs; sections of types no
// particle has are not asked for.
TEST_F(TablesTest, JobWithItsSectionsRuns) {
    testsupport::writeFile(dir_.file("t.tab"), PAIR11 + DENS1 + EMBED1);
    EXPECT_EQ(runScript("rx 1\namx 1\nux 1\ngroup 2\n1 0 0 0\n1 2.5 0 0\nmass 63.5\npoten 1 1 eam t.tab\n"
                        "dtime 0.001\nprint 1\nrun 1\nfinish\n"),
              0)
        << file("error.txt");
}

// What a kernel makes of a table (lookup records, the grid of density sums)
// it keeps while the table's serial stays: every write gives a serial no
// other content had, a copy carries the serial with its points, and a table
// moved from is empty with the serial of an untouched one.
TEST_F(TablesTest, EveryWriteGivesATableANewSerial) {
    TablePoints a;
    EXPECT_EQ(a.serial(), 0u);
    a.change().assign({1.0, 2.0, 3.0});
    const uint64_t first = a.serial();
    EXPECT_NE(first, 0u);
    a.change()[1] = 5.0;
    EXPECT_NE(a.serial(), first);
    const TablePoints copy = a;
    EXPECT_EQ(copy.serial(), a.serial());
    EXPECT_EQ(copy.points(), a.points());
    TablePoints moved = std::move(a);
    EXPECT_EQ(moved.serial(), copy.serial());
    EXPECT_TRUE(a.empty());  // NOLINT: the moved-from table is defined to be empty
    EXPECT_EQ(a.serial(), 0u);
    TablePoints other;
    other.change().assign({1.0, 5.0, 3.0});
    EXPECT_NE(other.serial(), copy.serial());  // the same points written again
}
