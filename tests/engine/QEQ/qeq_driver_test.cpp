// Charge equilibration from the engine: the exchange files it writes, the
// charges it takes back, and runs of a script with "qeq".
#include <cmath>
#include <sstream>

#include "QEQ/qeq_package.h"
#include "dynamics/run_helpers.h"
#include "engine_fixture.h"
#include "interactions/force_routines.h"
#include "qeq_test_support.h"

using namespace zuro;

namespace {

// The newline that ends the text adds no empty last element, so the size is the number of written
// lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Gives each test its own copy of the repository's parameter file in the test folder, and a
// neutral water molecule for the tests that need one.
class QeqDriver : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        testsupport::writeFile(dir_.file("qeq_params.dat"),
                               testsupport::readFile(std::string(REPO_DIR) + "/data/qeq_params.dat"));
    }
    // Water in internal length units of 0.5 Å.
    void water() {
        // Halved by the length unit, 1.514 and 1.172 become the 0.75700 and 0.58600 expected in
        // the exchange file. Particle 1 is the oxygen, as the particle arrays are used from index
        // 1.
        runtest::makeParticles({1, 2, 2}, {{0, 0, 0}, {1.514, 1.172, 0}, {-1.514, 1.172, 0}});
        runtest::setUnits(0.5, 1, 1);
        // The symbols are padded with blanks to five characters, the width of an a5 column in the
        // exchange file.
        G.TYPE_SYMBOL[1] = "O    ";
        G.TYPE_SYMBOL[2] = "H    ";
        G.CHARGE[1] = -0.6;
        G.CHARGE[2] = G.CHARGE[3] = 0.3;
    }
};

}  // namespace

TEST_F(QeqDriver, MoleculeExchangeFiles) {
    water();
    QEQPROG();
    EXPECT_EQ(file("QEq.inp"), "bgf.bgf\n");
    // The whole text is compared because the columns are fixed. The charges in it are those set by
    // water(), so the file has to be written before the new ones replace them.
    EXPECT_EQ(file("bgf.bgf"),
              "BIOGRF 200\n"
              "DESCRP bgf.bgf\n"
              "REMARK BGF file created by zuro\n"
              "FORCEFIELD DREIDING\n"
              "FORMAT ATOM   (a6,1x,i5,1x,a5,1x,a3,1x,a1,1x,a5,3f10.5,1x,a5, i3,i2,1x,f8.5)\n"
              "HETATM     1 O                   0.00000   0.00000   0.00000 O      0 0 -0.60000\n"
              "HETATM     2 H                   0.75700   0.58600   0.00000 H      0 0  0.30000\n"
              "HETATM     3 H                  -0.75700   0.58600   0.00000 H      0 0  0.30000\n"
              "END\n");
    // The charges come back from the package, in particle order.
    for (size_t i = 1; i <= 3; ++i) EXPECT_NEAR(G.CHARGE[i], G.QEQ_Q[i], 5e-7) << i;
    EXPECT_LT(G.CHARGE[1], -0.5);
    // The molecule started neutral (-0.6 + 0.3 + 0.3) and has to stay so; the tolerance leaves
    // room for the rounding of the charges.
    EXPECT_NEAR(G.CHARGE[1] + G.CHARGE[2] + G.CHARGE[3], 0.0, 1e-5);
    const std::string console = consoleText();
    // Position 0 means that nothing may be printed ahead of the waiting message.
    EXPECT_EQ(console.find(" Waiting for qEq...\n"), 0u);
    EXPECT_NE(console.find(" Resuming zuro...\n"), std::string::npos);
}

TEST_F(QeqDriver, CrystalExchangeFile) {
    runtest::makeParticles({1, 2}, {{0, 0, 0}, {2.82, 2.82, 2.82}});
    runtest::setUnits(1, 1, 1);
    G.TYPE_SYMBOL[1] = "Na   ";
    G.TYPE_SYMBOL[2] = "Cl   ";
    G.BOX_LX = G.BOX_LY = G.BOX_LZ = 10.0;
    G.FULLY_PERIODIC = G.ANY_PERIODIC = true;
    QEQPROG();
    const std::vector<std::string> lines = linesOf(file("bgf.bgf"));
    // Two particles give two atom lines among the 13; the assertion stops the test before the
    // fixed indexes below could run past the end.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "XTLGRF 200");
    EXPECT_EQ(lines[4], "PERIOD 111");
    EXPECT_EQ(lines[5], "AXES   ZYX");
    EXPECT_EQ(lines[6], "SGNAME P 1                  1    1");
    // These three checks pin the columns, counted from 0, so that a wrong number of blanks shows
    // up by position.
    EXPECT_EQ(lines[6][9], '1');
    EXPECT_EQ(lines[6][28], '1');
    EXPECT_EQ(lines[6][33], '1');
    EXPECT_EQ(lines[7], "CRYSTX    10.00000   10.00000   10.00000   90.00000   90.00000   90.00000");
    // The keyword and its blank take 7 characters and the six numbers 11 each: 7 + 66 = 73.
    EXPECT_EQ(lines[7].size(), 73u);
    EXPECT_EQ(lines[8], "CELLS    -1    1   -1    1   -1    1");
    EXPECT_EQ(lines[12], "END");
    EXPECT_NEAR(G.CHARGE[1] + G.CHARGE[2], 0.0, 1e-6);
    EXPECT_GT(G.CHARGE[1], 0.5);

    // A skewed cell: lengths and the angles between the cell vectors.
    G.CELL_B = {0.5, std::sqrt(3.0) / 2.0, 0.0};
    // This vector has length 2, so the third edge becomes 2 x 10 = 20. The second has length 1 and
    // an x part of 0.5, which puts it at 60 degrees to the x axis and leaves its edge at 10.
    G.CELL_C = {0.0, 0.0, 2.0};
    QEQPROG();
    EXPECT_EQ(linesOf(file("bgf.bgf"))[7], "CRYSTX    10.00000   10.00000   20.00000   90.00000   90.00000   60.00000");
}

TEST_F(QeqDriver, PartlyPeriodicBoxIsRefused) {
    water();
    G.BOX_LX = G.BOX_LY = 20.0;
    // Only two box edges are set and FULLY_PERIODIC is left alone, so the box is periodic without
    // being fully so.
    G.ANY_PERIODIC = true;
    EXPECT_EQ(fatalMessage([] { QEQPROG(); }), " qeqprog : in QEq must be OR FULL Periodic OR NonPeriodic");
    // The refusal has to come before the exchange file is written.
    EXPECT_FALSE(testsupport::fileExists(dir_.file("bgf.bgf")));
}

// A coordinate beyond its column cannot be read back: the run stops.
TEST_F(QeqDriver, CoordinateBeyondItsColumn) {
    water();
    // In units of 0.5 this is 15000.00000, which takes 11 characters where the f10.5 column has
    // 10.
    POS_X(2) = 30000.0;
    EXPECT_EQ(fatalMessage([] { QEQPROG(); }), " Error reading record");
}

// A run with "qeq": the charges are equilibrated in the force evaluation,
// once for period 0 and again every period steps otherwise.
TEST_F(QeqDriver, ScriptRun) {
    // Builds the same water shape around (10, 10, 10), with neutral starting charges of -0.8 and
    // twice 0.4. Only the qeq period differs between the two runs.
    auto script = [](int period) {
        std::ostringstream s;
        s << "rx 1\namx 1\nux 1\n"
          << "group 3\n1 10 10 10\n2 10.757 10.586 10\n2 9.243 10.586 10\n"
          << "select type 1\nmass 15.999\nq -0.8\nselect all\nselect type 2\nmass 1.008\nq 0.4\nselect all\n"
          << "poten 1 1 lj\nlj_sigma 3.0 1 1\nu 0.001 1 1\nlj_n 12 1 1\nlj_m 6 1 1\nrc 8 1 1\n"
          << "poten 1 2 lj\nlj_sigma 1.0 1 2\nu 0.0 1 2\nlj_n 12 1 2\nlj_m 6 1 2\nrc 8 1 2\n"
          << "poten 2 2 lj\nlj_sigma 1.0 2 2\nu 0.0 2 2\nlj_n 12 2 2\nlj_m 6 2 2\nrc 8 2 2\n"
          << "qeq " << period << " o h\ndtime 0.01\nprint 1\nrun 4\nfinish\n";
        return s.str();
    };
    // Counts the equilibrations by their console message, resuming the search one character after
    // each hit.
    auto waits = [](const std::string& text) {
        int n = 0;
        for (size_t p = text.find("Waiting for qEq..."); p != std::string::npos;
             p = text.find("Waiting for qEq...", p + 1))
            ++n;
        return n;
    };
    ASSERT_EQ(runScript(script(0)), 0) << file("error.txt") << consoleText();
    // The count for period 0 is the baseline for the second run. It is checked only to be at least
    // 1, so the test does not depend on an exact number.
    const int once = waits(consoleText());
    EXPECT_GE(once, 1);
    EXPECT_NEAR(G.CHARGE[1] + G.CHARGE[2] + G.CHARGE[3], 0.0, 1e-5);
    EXPECT_LT(G.CHARGE[1], -0.5);
    // The hydrogens are mirror images of each other about the oxygen, so their charges must agree.
    EXPECT_NEAR(G.CHARGE[2], G.CHARGE[3], 1e-6);
    EXPECT_EQ(linesOf(file("Charges.txt")).size(), 4u);

    // Emptied so that the messages of the first run are not counted again in the second.
    console_.str("");
    ASSERT_EQ(runScript(script(1)), 0) << file("error.txt");
    // With period 1 the four steps must add at least three equilibrations to the baseline: if once
    // is 1, the count has to be 4 or more.
    EXPECT_GT(waits(consoleText()), once + 2);
}
