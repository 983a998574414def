/*
 * Runs small engine scripts against real files in a test directory and compares the resulting
 * particles, output bytes and error texts. Data goes both ways: scripts create or read particles
 * into the global state G, write commands turn the selected ones into text, and some tests read
 * that text back. runScript begins with no particles, so counts start again from zero for each
 * script even though a read appends. Particle indices start at 1. Many checks use exact equality,
 * because digits, column widths and line positions are what is being pinned down.
 */
#include <cmath>
#include <set>

#include "command/commands.h"
#include "core/selection.h"
#include "engine_fixture.h"

using namespace zuro;

namespace {
class CoordinateFilesTest : public EngineTest {
protected:
    // Counts newline characters, so a last line without one would not be counted.
    int lines(const std::string& text) const {
        int n = 0;
        for (char c : text) n += c == '\n';
        return n;
    }
};
// Four basis points repeated over shifts 0 to 19 along three unit vectors give 4 * 20 * 20 * 20 =
// 32000 particles. The largest coordinate is 19 + 0.5 = 19.5.
const std::string FCC =
    "group 4\n1 0 0 0\n1 0.5 0.5 0\n1 0.5 0 0.5\n1 0 0.5 0.5\ngen 19 19 19\n1 0 0\n0 1 0\n0 0 1\n";
}  // namespace

TEST_F(CoordinateFilesTest, FccCrystalRoundTripsByteForByte) {
    ASSERT_EQ(runScript(FCC + "select all\nwrite coord big.txt\n"), 0);
    ASSERT_EQ(G.N_PARTICLES, 32000);
    // No two lattice sites coincide, and the crystal spans 0 .. 19.5.
    std::set<std::array<long, 3>> sites;
    double lo = 1e9, hi = -1e9;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        // Coordinates are multiples of 0.5, so doubling makes them whole numbers and rounding
        // gives exact set keys: 19.5 becomes 39. Two particles on one site would share a key and
        // shrink the set.
        sites.insert({std::lround(2 * POS_X(i)), std::lround(2 * POS_Y(i)), std::lround(2 * POS_Z(i))});
        lo = std::min({lo, POS_X(i), POS_Y(i), POS_Z(i)});
        hi = std::max({hi, POS_X(i), POS_Y(i), POS_Z(i)});
    }
    EXPECT_EQ(sites.size(), 32000u);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 19.5);

    const std::string big = file("big.txt");
    // The count is right-aligned in 17 columns: 12 blanks and the 5 digits of 32000, with the
    // newline as the 18th character.
    EXPECT_EQ(big.substr(0, 18), "     " + std::string(7, ' ') + "32000\n");
    // One count line plus one line for each of the 32000 particles.
    EXPECT_EQ(lines(big), 32001);
    EXPECT_NE(consoleText().find("       32000 particles was written to file.\n"), std::string::npos);

    // Particles that were read are already selected, so the write needs no select command. Without
    // a file name it goes to coord.txt, which leaves big.txt untouched for the comparison.
    ASSERT_EQ(runScript("read coord big.txt\nwrite coord\n"), 0);
    EXPECT_EQ(G.N_PARTICLES, 32000);
    EXPECT_EQ(file("coord.txt"), big);
}

TEST_F(CoordinateFilesTest, LentviewLayout) {
    ASSERT_EQ(runScript("output lentview\ngroup 1\n1 1.5 0 0\nwrite coord v.txt\n"), 0);
    // The mantissa is written below one, so 1.5 appears as 0.15000E+01. The particle count stands
    // second in the first line, and the type ends the row.
    EXPECT_EQ(file("v.txt"), "       0.00            1           0           0\n"
                             "            1     0.15000E+01    0.00000E+00    0.00000E+00         1\n");

    // Reading: fixed columns, blanks ignored, a field without a point has
    // five implied decimals, and the running number is discarded.
    // Columns: 1 blank, 2-13 number, 14 blank, 15-29 x, 30-44 y, 45-59 z, 60-69 type.
    auto row = [](const std::string& n, const std::string& x, const std::string& y, const std::string& z,
                  const std::string& t) {
        // Pads on the left to width w. The text must not be longer than w, because the unsigned
        // subtraction would wrap around and ask for a huge string.
        auto field = [](const std::string& s, size_t w) { return std::string(w - s.size(), ' ') + s; };
        return " " + field(n, 12) + " " + field(x, 15) + field(y, 15) + field(z, 15) + field(t, 10);
    };
    // Mixes CR LF and plain LF line ends. The running numbers 77, blank and 3 do not match the
    // order of the rows, which shows that particles are numbered by position in the file.
    testsupport::writeFile(dir_.file("in.txt"), " 0.0 3 0 0\r\n" +
                                                    row("77", "12345", "0.10000E+01", "-0.25000E-01", "2") + "\r\n" +
                                                    row("", "0.1 5E+0 1", "-1.5", "1.25E+00", "3") + "\n" +
                                                    row("3", "12345E+01", "0.00000E+00", "", "4") + "\n");
    // The format is chosen again in this script, ahead of the read that depends on it.
    ASSERT_EQ(runScript("output lentview\nread coord in.txt\n"), 0);
    ASSERT_EQ(G.N_PARTICLES, 3);
    // Five implied decimals turn 12345 into 12345 / 100000 = 0.12345.
    EXPECT_EQ(POS_X(1), 0.12345);
    EXPECT_EQ(POS_Y(1), 1.0);
    EXPECT_EQ(POS_Z(1), -0.025);
    EXPECT_EQ(G.PARTICLE_TYPE[1], 2);
    // With its blanks dropped, the field "0.1 5E+0 1" reads as 0.15E+01 = 1.5.
    EXPECT_EQ(POS_X(2), 1.5);
    EXPECT_EQ(POS_Y(2), -1.5);
    EXPECT_EQ(POS_Z(2), 1.25);
    // Implied decimals and exponent combine: 0.12345 * 10 = 1.2345.
    EXPECT_EQ(POS_X(3), 1.2345);
    // An entirely blank field counts as zero and is no error.
    EXPECT_EQ(POS_Z(3), 0.0);
    EXPECT_EQ(G.PARTICLE_TYPE[3], 4);
}

TEST_F(CoordinateFilesTest, ByTypeLayout) {
    // Types 1, 2 and 4 selected: counting stops at type 3, so type 4 is not written.
    G.OUTPUT_FORMAT = 2;
    ASSERT_EQ(runScript("group 4\n2 1 0 0\n1 2 0 0\n4 3 0 0\n2 4 0 0\n"), 0);
    // Set once more after the script, so that the direct call below works with this format
    // whatever the script run left behind.
    G.OUTPUT_FORMAT = 2;
    std::string token;
    int cursor = 1;
    // The command functions are called directly here, with the cursor starting at 1. It is put
    // back to 1 before the second call so that parsing starts at the front of the line again.
    DO_WRITE("coord t.txt", token, cursor);
    // The header gives one particle of type 1 and two of type 2. Rows are grouped by type, not by
    // particle index: x = 2 comes first, then 1 and 4, and the running number follows the rows.
    EXPECT_EQ(file("t.txt"), "   0.0     1    2\n"
                             "            1     0.20000E+01    0.00000E+00    0.00000E+00         1\n"
                             "            2     0.10000E+01    0.00000E+00    0.00000E+00         2\n"
                             "            3     0.40000E+01    0.00000E+00    0.00000E+00         2\n");
    // Written only: reading it would add nothing.
    cursor = 1;
    EXPECT_EQ(fatalMessage([&] { READ_FILE("coord t.txt", token, cursor); }),
              " ERROR in READ: the by-type layout can't be read");
}

TEST_F(CoordinateFilesTest, ReadingAppendsAndKeepsTheSelection) {
    // Values are separated by blanks, commas or line ends. The second record starts with type 2
    // and x = 3.25, continues on the next line with y = 4 and z = 5, and the words after the last
    // needed value are skipped.
    testsupport::writeFile(dir_.file("coord.lat"),
                           "2\n         1 0.5000000000000000 1,2\n  2, 3.25 ,\n 4 5 extra values\n");
    // A box with equal corners still catches the particle lying exactly at 9 9 9, so one particle
    // is selected before the read.
    ASSERT_EQ(runScript("group 2\n1 0 0 0\n1 9 9 9\nselect box 9 9 9 9 9 9\nread coord Coord.LAT\n"), 0);
    ASSERT_EQ(G.N_PARTICLES, 4);
    // The one selected before plus the two that were read, since appended particles arrive
    // selected.
    EXPECT_EQ(G.N_SELECTED, 3);
    EXPECT_EQ(G.SELECTED[1], 0);
    EXPECT_EQ(G.SELECTED[2], 1);
    EXPECT_EQ(POS_X(3), 0.5);
    EXPECT_EQ(POS_Z(3), 2.0);
    EXPECT_EQ(G.PARTICLE_TYPE[4], 2);
    EXPECT_EQ(POS_X(4), 3.25);
    EXPECT_EQ(POS_Z(4), 5.0);
    // The message shows the name as it is on disk, coord.lat, not the Coord.LAT of the command.
    // The name is padded with blanks to 80 characters: 9 + 71.
    EXPECT_NE(consoleText().find(" " + std::string(11, ' ') + "2 particles was added from file: coord.lat" +
                                 std::string(71, ' ') + "\n"),
              std::string::npos);

    // A file whose name differs only in letter case is found.
    testsupport::writeFile(dir_.file("UPPER.LAT"), "1\n1 0 0 0\n");
    ASSERT_EQ(runScript("read coord upper.lat\n"), 0);
    EXPECT_EQ(G.N_PARTICLES, 1);
}

TEST_F(CoordinateFilesTest, WritingNothingSelected) {
    ASSERT_EQ(runScript("group 1\n1 0 0 0\nselect none\nwrite coord\n"), 0);
    // An empty selection still produces a file, with a zero count in the usual 17 columns and no
    // rows.
    EXPECT_EQ(file("coord.txt"), "                0\n");
}

TEST_F(CoordinateFilesTest, CoordvelKeepsEveryDigitRead) {
    // Each record holds a type, three coordinates and three velocities. D is accepted as an
    // exponent letter, and the second record runs over two lines.
    testsupport::writeFile(dir_.file("in.vel"),
                           "  12.5 2\n"
                           "1 0.12345678901234567 -1.0000000000000002 3.141592653589793e2 1e-300 -2.5D-3 0.1\n"
                           "4 1 2 3\n  4 5 6\n");
    ASSERT_EQ(runScript("read coordvel in.vel\n"), 0);
    ASSERT_EQ(G.N_PARTICLES, 2);
    // Exact comparison is intended: the literals need up to 17 significant digits, so any detour
    // through a shorter format or single precision would show up.
    EXPECT_EQ(POS_X(1), 0.12345678901234567);
    EXPECT_EQ(POS_Y(1), -1.0000000000000002);
    EXPECT_EQ(POS_Z(1), 314.1592653589793);
    EXPECT_EQ(G.VEL_X[1], 1e-300);
    EXPECT_EQ(G.VEL_Y[1], -2.5e-3);
    EXPECT_EQ(G.VEL_Z[1], 0.1);
    EXPECT_EQ(G.PARTICLE_TYPE[2], 4);
    EXPECT_EQ(G.VEL_Z[2], 6.0);

    // Written with four digits; read back rounded accordingly.
    ASSERT_EQ(runScript("read coordvel in.vel\nwrite coordvel out.vel\n"), 0);
    // An exponent of three digits pushes out the letter E, so 1e-300 is written as 0.1000-299. The
    // reader has to accept this form, as the check of VEL_X below confirms.
    EXPECT_EQ(file("out.vel"), "          0.0000            2\n"
                               "   1  0.1235E+00 -0.1000E+01  0.3142E+03  0.1000-299 -0.2500E-02  0.1000E+00\n"
                               "   4  0.1000E+01  0.2000E+01  0.3000E+01  0.4000E+01  0.5000E+01  0.6000E+01\n");
    ASSERT_EQ(runScript("read coordvel out.vel\n"), 0);
    EXPECT_EQ(POS_X(1), 0.1235);
    EXPECT_EQ(POS_Z(1), 314.2);
    EXPECT_EQ(G.VEL_X[1], 1e-300);
}

TEST_F(CoordinateFilesTest, BadFilesAndOperands) {
    // The message names the file's line where the read failed, or its end.
    const std::string bad = "Error in READ: invalid data format at ";
    const std::pair<std::string, std::string> files[] = {
        {"0\n", bad + "line 1 of file c.lat"},
        {"-3\n1 0 0 0\n", bad + "line 1 of file c.lat"},
        {"two\n1 0 0 0\n", bad + "line 1 of file c.lat"},
        {"", bad + "the end of file c.lat, which is empty"},
        {"2\n1 0 0 0\n", bad + "line 1 of file c.lat"},
        {"1\n1 0 0\n", bad + "the end of file c.lat, after line 2"},
        {"1\n1 0 x 0\n", bad + "line 2 of file c.lat"},
        {"1\n1.0 0 0 0\n", bad + "line 2 of file c.lat"},
        {"2\n1 0 0 0\n0 1 1 1\n", bad + "line 3 of file c.lat"},
        {"3\n1 0 0 0\n\n\n1 1 1 1\n1 2 y 2\n", bad + "line 6 of file c.lat"},
        {"1\n-1 0 0 0\n", bad + "line 2 of file c.lat"},
        {"1\n5 0 0 0\n", "Error in READ: particle type 5 at line 2 of file c.lat is not one of the types 1 to 4"},
        {"1\n300 0 0 0\n", "Error in READ: particle type 300 at line 2 of file c.lat is not one of the types 1 to 4"},
        // A count the file cannot hold is refused before room is made for it.
        {"2000000000\n1 0 0 0\n", bad + "line 1 of file c.lat"},
        {"99999999999\n1 0 0 0\n", bad + "line 1 of file c.lat"},
        // A number beyond the range of a double never becomes a coordinate.
        {"1\n1 0 1e999 0\n", "Error in file c.lat, line 2: the number 1e999 is not finite"},
    };
    for (const auto& [text, message] : files) {
        testsupport::writeFile(dir_.file("c.lat"), text);
        EXPECT_EQ(runScript("read coord c.lat\n"), 1) << text;
        EXPECT_EQ(errorText(), " " + message + "\n") << text;
        // Even a count of 2000000000 must not make the particle arrays grow, so a refusal after
        // allocation would fail here.
        EXPECT_LE(G.PARTICLE_CAPACITY, 10000) << text;
    }
    const std::pair<std::string, std::string> velocityFiles[] = {
        {"0.0 0\n", bad + "line 1 of file c.vel"},
        {"0.0 -1\n", bad + "line 1 of file c.vel"},
        {"0.0\n", bad + "the end of file c.vel, after line 1"},
        {"0.0 1\n1 0 0 0 0 0\n", bad + "the end of file c.vel, after line 2"},
        {"0.0 1\n0 0 0 0 0 0 0\n", bad + "line 2 of file c.vel"},
        {"0.0 1\n7 0 0 0 0 0 0\n", "Error in READ: particle type 7 at line 2 of file c.vel is not one of the types 1 to 4"},
        {"0.0 1\n\n1 0 0 0 0 -1d999 0\n", "Error in file c.vel, line 3: the number -1d999 is not finite"},
    };
    for (const auto& [text, message] : velocityFiles) {
        testsupport::writeFile(dir_.file("c.vel"), text);
        EXPECT_EQ(runScript("read coordvel c.vel\n"), 1) << text;
        EXPECT_EQ(errorText(), " " + message + "\n") << text;
    }
    // Rows have fixed columns, so a short row fails on its own line and does not continue into the
    // next one. A missing row is reported at the end of the file.
    const std::pair<std::string, std::string> lentview[] = {
        {" 0.0 0 0 0\n", bad + "line 1 of file c.lv"},
        {" 0.0 1 0 0\n            1    0.10000E+01\n", bad + "line 2 of file c.lv"},
        {" 0.0 1 0 0\n            1    0.1x000E+01    0.00000E+00    0.00000E+00         1\n",
         bad + "line 2 of file c.lv"},
        {" 0.0 2 0 0\n            1    0.10000E+01    0.00000E+00    0.00000E+00         1\n",
         bad + "the end of file c.lv, after line 2"},
        {" 0.0 1 0 0\n            1    0.10000E+01   0.10000E+999    0.00000E+00         1\n",
         "Error in file c.lv, line 2: the number 0.10000E+999 is not finite"},
    };
    for (const auto& [text, message] : lentview) {
        testsupport::writeFile(dir_.file("c.lv"), text);
        EXPECT_EQ(runScript("output lentview\nread coord c.lv\n"), 1) << text;
        EXPECT_EQ(errorText(), " " + message + "\n") << text;
    }
    // The script's line is named too, after the file's.
    testsupport::writeFile(dir_.file("c.lat"), "2\n1 0 0 0\n1 0 x 0\n");
    EXPECT_EQ(runScript("rx 1\nread coord C.lat\n"), 1);
    // The texts compared in the loops carry no script position; error.txt itself does. The script
    // part repeats the command as typed, with C.lat, while the file part has the name c.lat.
    EXPECT_EQ(file("error.txt"), " " + bad + "line 3 of file c.lat (lat.txt line 2: read coord C.lat)\n");
    // Upper and lower case in the messages differ between commands and are compared exactly, so a
    // harmless-looking change of wording breaks these cases.
    const std::pair<std::string, std::string> commands[] = {
        {"write\n", "Error in WRITE: missing operand"},
        {"write coords\n", "Error in WRITE: Invalid operand"},
        {"write coordvel\n", "Error in WRITE: file name missing"},
        {"write coord nofolder/x.txt\n",
         "Error in WRITE: the file nofolder/x.txt can't be written: use 1 to 29 letters, digits, _ - . and no file "
         "name of the engine"},
        {"read\n", "ERROR in READ: missing operand"},
        {"read coords x\n", "ERROR in READ: invalid operand"},
        {"read coord\n", "ERROR in READ: missing file name"},
        {"read coordvel\n", "ERROR in READ: missing file name"},
        {"read coord missing.lat\n", "Error in READ: Can't open file"},
        {"read coordvel missing.lat\n", "Error in READ: Can't open file"},
        {"read state\n", "Error in READ: Can't open file: resume.bin"},
        {"read state x.bin more\n", "Error in READ: invalid operand"},
    };
    for (const auto& [script, message] : commands) {
        EXPECT_EQ(runScript(script), 1) << script;
        EXPECT_EQ(errorText(), " " + message + "\n") << script;
    }
}

TEST_F(CoordinateFilesTest, SelectionFiles) {
    // Eight particles set the valid index range to 1 to 8, which makes the 9 and 0 below fall just
    // outside it.
    ASSERT_EQ(runScript("group 8\n1 0 0 0\n1 0 0 0\n1 0 0 0\n1 0 0 0\n1 0 0 0\n1 0 0 0\n1 0 0 0\n1 0 0 0\n"), 0);
    std::vector<int> indices;
    // The first number is the count. Index 4 appears twice and both entries are kept, in file
    // order.
    testsupport::writeFile(dir_.file("v.sel"), "3\r\n4\r\n4\r\n7\r\n");
    ASSERT_EQ(readSelectionFile("v.sel", indices), SelectionFile::Ok);
    EXPECT_EQ(indices, (std::vector<int>{4, 4, 7}));
    // The vector still holds 4, 4, 7 from the previous read, so the empty result shows that old
    // contents are replaced.
    testsupport::writeFile(dir_.file("empty.sel"), "0\n");
    EXPECT_EQ(readSelectionFile("empty.sel", indices), SelectionFile::Ok);
    EXPECT_TRUE(indices.empty());
    EXPECT_EQ(readSelectionFile("none.sel", indices), SelectionFile::CantOpen);
    // Covers a negative or unreadable count, fewer indices than announced, indices past both ends
    // of the range, a word for an index, and an empty file.
    for (const char* bad : {"-1\n", "x\n", "2\n1\n", "1\n9\n", "1\n0\n", "1\nfour\n", ""}) {
        testsupport::writeFile(dir_.file("bad.sel"), bad);
        EXPECT_EQ(readSelectionFile("bad.sel", indices), SelectionFile::BadData) << bad;
    }
}
