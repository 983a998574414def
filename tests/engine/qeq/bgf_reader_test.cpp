// The BGF reader on files in the engine's own layout and on the records of
// other writers, and its stops on unreadable files.
#include <cmath>

#include "engine_fixture.h"
#include "qeq/qeq_package.h"
#include "qeq_test_support.h"

using namespace zuro;
using qeqtest::atom;
using qeqtest::FORMAT_LINE;

namespace {

const std::string CRYSTAL_HEADER =
    "XTLGRF 200\nDESCRP bgf.bgf\nREMARK BGF file created by zuro\nFORCEFIELD DREIDING\nPERIOD 111\n"
    "AXES   ZYX\nSGNAME P 1                  1    1\n"
    "CRYSTX    10.00000   11.00000   12.00000   90.00000   95.50000  120.00000\n"
    "CELLS    -1    1   -1    1   -1    1\n";

class BgfReader : public EngineTest {
protected:
    BgfStructure read(const std::string& text, const std::string& name = "bgf.bgf") {
        testsupport::writeFile(dir_.file(name), text);
        BgfStructure s;
        READ_BGF(s, name);
        return s;
    }
};

}  // namespace

TEST_F(BgfReader, CrystalAndMoleculeFilesOfTheEngine) {
    const BgfStructure c = read(CRYSTAL_HEADER + FORMAT_LINE + atom(1, "Si", 1.25, -2.5, 3.0, 1.2) +
                                atom(2, "O", 0.0, 999.99999, -999.99999, -0.6) + "END\n");
    EXPECT_EQ(c.N_ATOMS, 2);
    EXPECT_EQ(c.PERIODICITY, 3);
    EXPECT_EQ(c.AXES, "ZYX");
    const float cell[6] = {10, 11, 12, 90, 95.5, 120};
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(c.CELL[k], cell[k]);
    EXPECT_EQ(c.ELEMENT[1], 14);
    EXPECT_EQ(c.ELEMENT[2], 8);
    EXPECT_EQ(c.XYZ[1][1], -2.5f);
    EXPECT_EQ(c.XYZ[2][2], -999.99999f);
    EXPECT_EQ(c.CHARGE[1], 1.2f);
    EXPECT_EQ(c.CHARGE[2], -0.6f);

    const BgfStructure m = read("BIOGRF 200\nDESCRP bgf.bgf\nREMARK BGF file created by zuro\nFORCEFIELD DREIDING\n" +
                                FORMAT_LINE + atom(1, "H", 0, 0, 0.74, 0.0) + atom(2, "H", 0, 0, 0, 0.0) + "END\n");
    EXPECT_EQ(m.N_ATOMS, 2);
    EXPECT_EQ(m.PERIODICITY, 0);
    EXPECT_EQ(m.ELEMENT[2], 1);
    EXPECT_EQ(m.XYZ[1][2], 0.74f);
    EXPECT_EQ(consoleText(), "");
}

TEST_F(BgfReader, ElementsFromForceFieldTypes) {
    const BgfStructure s = read("BIOGRF 200\n" + FORMAT_LINE + atom(1, "C_3", 0, 0, 0, 0) + atom(2, "Xx", 0, 0, 1, 0) +
                                atom(3, "Q_", 0, 0, 2, 0) + atom(4, "In", 0, 0, 3, 0) + atom(5, "Ce", 0, 0, 4, 0) +
                                atom(6, "O-", 0, 0, 5, 0) + "END\n");
    const int expected[] = {6, 1, 0, 49, 1, 8};
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(s.ELEMENT[static_cast<size_t>(i)], expected[i - 1]) << i;
    EXPECT_EQ(consoleText(),
              " Type C_3  is assigned to element C \n"
              " Type Xx    not recognized (default is H).\n"
              " Type Ce    not recognized (default is H).\n"
              " Type O-   is assigned to element O \n");
}

TEST_F(BgfReader, RecordRules) {
    // A record that is no header record ends the header and is skipped.
    BgfStructure s = read("BIOGRF 200\n" + atom(1, "Si", 0, 0, 0, 0) + atom(2, "O", 1, 0, 0, 0) + "END\n");
    EXPECT_EQ(s.N_ATOMS, 1);
    EXPECT_EQ(s.ELEMENT[1], 8);
    // A FORMAT record of another kind ends the atoms with a remark.
    s = read("BIOGRF 200\n" + FORMAT_LINE + atom(1, "Si", 0, 0, 0, 0) + "FORMAT BONDS  (a6)\n" +
             atom(2, "O", 1, 0, 0, 0));
    EXPECT_EQ(s.N_ATOMS, 1);
    EXPECT_EQ(consoleText(), " unrecognized formatr recordBONDS \n");
    // CRLF line ends; a line cut short reads its missing fields as blanks.
    s = read("BIOGRF 200\r\n" + FORMAT_LINE + atom(1, "Si", 1, 2, 3, 0.5).substr(0, 66) + "\r\nEND\r\n");
    EXPECT_EQ(s.N_ATOMS, 1);
    EXPECT_EQ(s.XYZ[1][2], 3.0f);
    EXPECT_EQ(s.CHARGE[1], 0.0f);
    // The file name gets its default extension.
    s = read("BIOGRF 200\n" + FORMAT_LINE + atom(1, "N", 0, 0, 0, 0) + "END\n", "mol.bgf");
    console_.str("");
    BgfStructure t;
    READ_BGF(t, "mol");
    EXPECT_EQ(t.N_ATOMS, 1);
    EXPECT_EQ(consoleText(), "\n  File name changed to : mol.bgf\n");
}

TEST_F(BgfReader, UnreadableFilesStopTheEngine) {
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"", " Error reading file type and version"},
        {"XTLGRF\n", " Error reading file type and version"},
        {"XTLGRF two\n", " Error reading file type and version"},
        // The atom records run into the end of the file.
        {CRYSTAL_HEADER + FORMAT_LINE + atom(1, "Si", 0, 0, 0, 0), " Error reading record"},
        {CRYSTAL_HEADER + FORMAT_LINE, " Error reading record"},
        // A coordinate that did not fit its field.
        {"BIOGRF 200\n" + FORMAT_LINE + atom(1, "Si", 0, 0, 0, 0).replace(30, 10, "**********") + "END\n",
         " Error reading record"},
        // A coordinate beyond the range of a double.
        {"BIOGRF 200\n" + FORMAT_LINE + atom(1, "Si", 0, 0, 0, 0).replace(30, 10, "1.000E+999") + "END\n",
         " Error reading record"},
        {CRYSTAL_HEADER + FORMAT_LINE + "XTLUNQ\n", " only unique atoms not implemented"},
        // The record that ends the header is not looked at.
        {CRYSTAL_HEADER + "XTLUNQ\n", " Error reading record"},
    };
    for (const Case& c : cases) EXPECT_EQ(fatalMessage([&] { read(c.text); }), c.message) << c.text;
    EXPECT_EQ(fatalMessage([&] {
                  BgfStructure s;
                  READ_BGF(s, "missing.bgf");
              }),
              " Error reading file type and version");
}

TEST(BgfNames, ExtensionsAndTextLengths) {
    EXPECT_EQ(AUTOEXT("bgf.bgf", "bgf", false), "bgf.bgf");
    EXPECT_EQ(AUTOEXT("a.b.c   ", "bgf", false), "a.b.c");
    EXPECT_EQ(AUTOEXT("   ", "bgf", false), "");
    EXPECT_EQ(CLC("ab \t "), 2);
    EXPECT_EQ(CLC(" \t"), 0);
    EXPECT_EQ(TYPE_SYMBOL_TABLE()[1], "H ");
    EXPECT_EQ(TYPE_SYMBOL_TABLE()[49], "In");
    EXPECT_EQ(TYPE_SYMBOL_TABLE()[57], "La");
    EXPECT_EQ(TYPE_SYMBOL_TABLE()[58], "__");
    EXPECT_EQ(TYPE_SYMBOL_TABLE()[72], "Hf");
    EXPECT_EQ(TYPE_SYMBOL_TABLE()[74], "W ");
    EXPECT_EQ(TYPE_SYMBOL_TABLE()[89], "Ac");
    EXPECT_EQ(TYPE_SYMBOL_TABLE()[90], "__");
    EXPECT_EQ(TYPE_SYMBOL_TABLE()[111], "__");
}

TEST_F(BgfReader, ForcedExtensionAndShortMessages) {
    EXPECT_EQ(AUTOEXT("data.xyz", "bgf", true), "data.bgf");
    QEQ_CONSOLE_LINE("doing MOLXTL case   ");
    EXPECT_EQ(consoleText(), "\n  File name changed to : data.bgf\n  doing MOLXTL case\n");
    // A PERIOD record that marks a molecular crystal says so.
    console_.str("");
    const BgfStructure s = read("XTLGRF 200\nPERIOD 111            T\nCELLS    -1    1   -1    1   -1    1\n" +
                                FORMAT_LINE + atom(1, "Na", 0, 0, 0, 1) + "END\n");
    EXPECT_EQ(s.N_ATOMS, 1);
    EXPECT_EQ(s.CELL[0], 5.0f);  // the crystal default without a CRYSTX record
    EXPECT_EQ(consoleText(), "  doing MOLXTL case\n");
}
