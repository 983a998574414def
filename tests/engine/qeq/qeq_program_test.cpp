// The package's program: the parameter file, the choice of solver and the
// charges file, from the files the engine leaves in the working directory.
#include <cmath>

#include "engine_fixture.h"
#include "qeq/qeq_package.h"
#include "qeq_test_support.h"

using namespace zuro;
using qeqtest::atom;
using qeqtest::FORMAT_LINE;

namespace {

// The helpers only write input files into the folder dir_, so a test must call the ones it needs
// before it runs the reader or MAINQEQ.
class QeqProgram : public EngineTest {
protected:
    void params(const std::string& text) { testsupport::writeFile(dir_.file("QEq_params.dat"), text); }
    // Writes only the lower-case name, so a MAINQEQ test that uses this also depends on the reader
    // finding that spelling when asked for QEq_params.dat.
    void shippedParams() {
        testsupport::writeFile(dir_.file("qeq_params.dat"),
                               testsupport::readFile(std::string(REPO_DIR) + "/data/qeq_params.dat"));
    }
    // QEq.inp holds just the name of the structure file, so both files are needed and the names
    // must agree.
    void structure(const std::string& bgf) {
        testsupport::writeFile(dir_.file("QEq.inp"), "bgf.bgf\n");
        testsupport::writeFile(dir_.file("bgf.bgf"), bgf);
    }
};

const std::string WATER = "BIOGRF 200\n" + FORMAT_LINE + atom(1, "O", 0, 0, 0, -0.8) +
                          atom(2, "H", 0.757, 0.586, 0, 0.4) + atom(3, "H", -0.757, 0.586, 0, 0.4) + "END\n";

}  // namespace

// The order of the lines matters. The second Si line leaves the radius at 1.2, the C line has no
// seventh item and keeps it, and so does the N line, whose 0.715 stands too far right to be read.
// A line with its own radius put between them would change what is expected for C and N.
TEST_F(QeqProgram, ParameterFileLayout) {
    params(
        "# comment\n"
        "Si 3 -4 4 4.168 3.487 1.176\n"
        "O, 2, -2, 6, 8.741, 6.682, 0.669\r\n"
        "si 9 -9 9 9 9 9\n"          // lower case: no element of the table
        "Si 3 -4 4 4.5 3.487 1.2\n"  // a later line wins
        "\n"
        "C 2 -4 4 5.343 5.063\n"  // the radius stays as the line before gave it
        "N 2 -3 5 6.899 5.880                                             0.715\n");  // beyond column 60
    READ_QEQ_PARAMETERS("QEq_params.dat");
    // The arrays are indexed by atomic number: 14 is Si, 8 is O.
    EXPECT_EQ(G.QEQ_NQN[14], 3);
    EXPECT_EQ(G.QEQ_CHI[14], 4.5f);
    EXPECT_EQ(G.QEQ_RADIUS[14], 1.2f);
    EXPECT_EQ(G.QEQ_QMIN[8], -2);
    EXPECT_EQ(G.QEQ_QMAX[8], 6);
    // The f suffix matters in these exact comparisons, as the double 6.682 differs from the float
    // nearest to it.
    EXPECT_EQ(G.QEQ_ETA[8], 6.682f);
    EXPECT_EQ(G.QEQ_RADIUS[6], 1.2f);
    EXPECT_EQ(G.QEQ_RADIUS[7], 1.2f);
    EXPECT_EQ(G.QEQ_NQN[1], 0);
    // Elements a later file does not list keep their values.
    params("# nothing but comments\n");
    READ_QEQ_PARAMETERS("QEq_params.dat");
    EXPECT_EQ(G.QEQ_CHI[14], 4.5f);
    EXPECT_EQ(consoleText(), "");

    // One bad item each: a fraction where an integer belongs, a word, and a number too large to
    // represent.
    for (const char* bad : {"Si 3.5 -4 4 4.168 3.487 1.176\n", "O 2 -2 6 8.741 x 0.669\n", "O 2 -2 6 8.741 1e999 0.669\n"}) {
        params(bad);
        EXPECT_EQ(fatalMessage([] { READ_QEQ_PARAMETERS("QEq_params.dat"); }),
                  " Error reading QEq parameters. Will stop")
            << bad;
    }
}

// The shipped file, copied under its lower-case name, is found and read.
TEST_F(QeqProgram, ShippedParameters) {
    shippedParams();
    READ_QEQ_PARAMETERS("QEq_params.dat");
    EXPECT_EQ(G.QEQ_NQN[1], 1);
    EXPECT_EQ(G.QEQ_QMIN[1], -1);
    EXPECT_EQ(G.QEQ_QMAX[1], 1);
    EXPECT_EQ(G.QEQ_CHI[1], 4.528f);
    EXPECT_EQ(G.QEQ_RADIUS[1], 0.371f);
    EXPECT_EQ(G.QEQ_NQN[14], 3);
    EXPECT_EQ(G.QEQ_NQN[55], 6);
    EXPECT_EQ(G.QEQ_NQN[2], 0);
    // With the lower-case copy gone neither spelling exists, and the message gives the name that
    // was asked for.
    std::remove(dir_.file("qeq_params.dat").c_str());
    EXPECT_EQ(fatalMessage([] { READ_QEQ_PARAMETERS("QEq_params.dat"); }), " Can't open file: QEq_params.dat");
}

TEST_F(QeqProgram, MoleculeToChargesFile) {
    shippedParams();
    structure(WATER);
    MAINQEQ();
    EXPECT_EQ(G.QEQ_PERIODICITY, 0);
    const std::string charges = file("Charges.txt");
    std::istringstream in(charges);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "            3");
    double total = 0.0;
    // Symbols are padded to two characters, so the line for oxygen ends in a blank that must be
    // kept.
    const char* symbols[] = {"O ", "H ", "H "};
    for (int i = 1; i <= 3; ++i) {
        std::getline(in, line);
        std::istringstream items(line);
        double q;
        int number;
        items >> q >> number;
        EXPECT_EQ(number, i);
        // Half a unit of the sixth decimal, which allows for rounding in the file.
        EXPECT_NEAR(q, G.QEQ_Q[static_cast<size_t>(i)], 5e-7);
        EXPECT_EQ(line.substr(line.size() - 3), std::string(" ") + symbols[i - 1]);
        total += q;
    }
    // Three such roundings add up to at most 1.5e-6, well within this limit.
    EXPECT_NEAR(total, 0.0, 1e-5);
    EXPECT_LT(G.QEQ_Q[1], -0.5f);
}

// A structure without parameters: the solver refuses it through the error
// path, naming the parameter file, and writes no charges.
TEST_F(QeqProgram, RefusedStructureEndsTheEngine) {
    params("# no elements\n");
    structure(WATER);
    // Hydrogen has no line either; the message names oxygen, the first atom.
    EXPECT_EQ(fatalMessage([] { MAINQEQ(); }), " Charge Equilibration aborted: QEq_params.dat has no line for element O");
    EXPECT_NE(consoleText().find("missing parameters for O"), std::string::npos);
    EXPECT_FALSE(testsupport::fileExists(dir_.file("Charges.txt")));
}

TEST_F(QeqProgram, CrystalGoesToThePeriodicSolver) {
    shippedParams();
    // The Cl sits at half the edge, 5.64 / 2 = 2.82, in all three directions, so the cell holds
    // one neutral pair.
    structure(
        "XTLGRF 200\nPERIOD 111\nAXES   ZYX\n"
        "CRYSTX     5.64000    5.64000    5.64000   90.00000   90.00000   90.00000\n" +
        FORMAT_LINE + atom(1, "Na", 0, 0, 0, 0) + atom(2, "Cl", 2.82, 2.82, 2.82, 0) + "END\n");
    MAINQEQ();
    EXPECT_EQ(G.QEQ_PERIODICITY, 3);
    EXPECT_NEAR(G.QEQ_VOLUME, 5.64f * 5.64f * 5.64f, 1e-3);
    EXPECT_GT(G.QEQ_Q[1], 0.5f);
    EXPECT_NEAR(G.QEQ_Q[1] + G.QEQ_Q[2], 0.0f, 1e-6);
}

TEST_F(QeqProgram, MissingInput) {
    // The parameter file is absent too, so this message shows that QEq.inp is opened first.
    EXPECT_EQ(fatalMessage([] { MAINQEQ(); }), " Can't open file: QEq.inp");
    BgfStructure s;
    // Neither 0 nor 3. No parameter file exists here, so the periodicity must be checked before
    // that file is opened.
    s.PERIODICITY = 2;
    EXPECT_EQ(fatalMessage([&] { SOLVE_QEQ_CHARGES("QEq_params.dat", s); }),
              " Only 3D periodic and non-periodic systems are allowed");
}
