// Charge equilibration from the engine: the exchange files it writes, the
// charges it takes back, and runs of a script with "qeq".
#include <cmath>
#include <sstream>

#include "dynamics/run_helpers.h"
#include "engine_fixture.h"
#include "interactions/box_geometry.h"
#include "interactions/force_routines.h"
#include "qeq/force_entries.h"
#include "qeq/qeq_package.h"
#include "qeq_test_support.h"

using namespace zuro;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class QeqDriver : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        testsupport::writeFile(dir_.file("qeq_params.dat"),
                               testsupport::readFile(std::string(REPO_DIR) + "/data/qeq_params.dat"));
    }
    // Sodium and chlorine across the diagonal of a periodic cube of 10 Å.
    static void ionPair() {
        runtest::makeParticles({1, 2}, {{0, 0, 0}, {2.82, 2.82, 2.82}});
        runtest::setUnits(1, 1, 1);
        G.TYPE_SYMBOL[1] = "Na   ";
        G.TYPE_SYMBOL[2] = "Cl   ";
        G.BOX_LX = G.BOX_LY = G.BOX_LZ = 10.0;
        G.FULLY_PERIODIC = G.ANY_PERIODIC = true;
        CELL_INVERSE();
    }
    // Water in internal length units of 0.5 Å.
    void water() {
        runtest::makeParticles({1, 2, 2}, {{0, 0, 0}, {1.514, 1.172, 0}, {-1.514, 1.172, 0}});
        runtest::setUnits(0.5, 1, 1);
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
    EXPECT_NEAR(G.CHARGE[1] + G.CHARGE[2] + G.CHARGE[3], 0.0, 1e-5);
    const std::string console = consoleText();
    EXPECT_EQ(console.find(" Waiting for qEq...\n"), 0u);
    EXPECT_NE(console.find(" Resuming zuro...\n"), std::string::npos);
}

TEST_F(QeqDriver, CrystalExchangeFile) {
    ionPair();
    QEQPROG();
    const std::vector<std::string> lines = linesOf(file("bgf.bgf"));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "XTLGRF 200");
    EXPECT_EQ(lines[4], "PERIOD 111");
    EXPECT_EQ(lines[5], "AXES   ZYX");
    EXPECT_EQ(lines[6], "SGNAME P 1                  1    1");
    EXPECT_EQ(lines[6][9], '1');
    EXPECT_EQ(lines[6][28], '1');
    EXPECT_EQ(lines[6][33], '1');
    EXPECT_EQ(lines[7], "CRYSTX    10.00000   10.00000   10.00000   90.00000   90.00000   90.00000");
    EXPECT_EQ(lines[7].size(), 73u);
    EXPECT_EQ(lines[8], "CELLS    -1    1   -1    1   -1    1");
    EXPECT_EQ(lines[12], "END");
    EXPECT_NEAR(G.CHARGE[1] + G.CHARGE[2], 0.0, 1e-6);
    EXPECT_GT(G.CHARGE[1], 0.5);

    // A skewed cell: lengths and the angles between the cell vectors.
    G.CELL_B = {0.5, std::sqrt(3.0) / 2.0, 0.0};
    G.CELL_C = {0.0, 0.0, 2.0};
    CELL_INVERSE();
    QEQPROG();
    EXPECT_EQ(linesOf(file("bgf.bgf"))[7], "CRYSTX    10.00000   10.00000   20.00000   90.00000   90.00000   60.00000");
}

// A crystal given by its three edge vectors (Å) and atoms by fractional
// coordinates, turned by the rotation R, as the engine's particles and cell.
struct Crystal {
    std::array<std::array<double, 3>, 3> edges;
    std::vector<std::pair<int, std::array<double, 3>>> atoms;  // type, fractional
};

using Rotation = std::array<std::array<double, 3>, 3>;

Rotation rotationAbout(std::array<double, 3> axis, double angle) {
    const double n = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    for (double& x : axis) x /= n;
    const double c = std::cos(angle), s = std::sin(angle);
    Rotation R{};
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j) R[i][j] = (i == j ? c : 0.0) + (1 - c) * axis[i] * axis[j];
    R[0][1] -= s * axis[2], R[1][0] += s * axis[2];
    R[0][2] += s * axis[1], R[2][0] -= s * axis[1];
    R[1][2] -= s * axis[0], R[2][1] += s * axis[0];
    return R;
}

std::array<double, 3> turned(const Rotation& R, const std::array<double, 3>& v) {
    return {R[0][0] * v[0] + R[0][1] * v[1] + R[0][2] * v[2], R[1][0] * v[0] + R[1][1] * v[1] + R[1][2] * v[2],
            R[2][0] * v[0] + R[2][1] * v[1] + R[2][2] * v[2]};
}

// The equilibrated charges of the crystal turned by R.
std::vector<double> crystalCharges(const Crystal& x, const Rotation& R) {
    std::vector<int> types;
    std::vector<std::array<double, 3>> r;
    std::array<std::array<double, 3>, 3> e;
    for (size_t k = 0; k < 3; ++k) e[k] = turned(R, x.edges[k]);
    for (const auto& [type, f] : x.atoms) {
        types.push_back(type);
        std::array<double, 3> p{};
        for (size_t k = 0; k < 3; ++k)
            for (size_t d = 0; d < 3; ++d) p[d] += f[k] * e[k][d];
        r.push_back(p);
    }
    runtest::makeParticles(types, r);
    double* box[3] = {&G.BOX_LX, &G.BOX_LY, &G.BOX_LZ};
    std::array<double, 3>* cell[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    for (size_t k = 0; k < 3; ++k) {
        *box[k] = std::sqrt(e[k][0] * e[k][0] + e[k][1] * e[k][1] + e[k][2] * e[k][2]);
        for (size_t d = 0; d < 3; ++d) (*cell[k])[d] = e[k][d] / *box[k];
    }
    CELL_INVERSE();
    SET_PERIODIC_FLAGS();
    QEQPROG();
    return std::vector<double>(G.CHARGE.begin() + 1, G.CHARGE.begin() + 1 + G.N_PARTICLES);
}

// The periodic solver rebuilds the cell with c along z and b in the y-z
// plane: the charges must not depend on how the engine's cell is turned,
// and atoms that the symmetry makes equivalent get equal charges.
TEST_F(QeqDriver, CrystalChargesDoNotDependOnOrientation) {
    runtest::setUnits(1, 1, 1);
    G.TYPE_SYMBOL[1] = "Si   ";
    G.TYPE_SYMBOL[2] = "O    ";
    // Alpha quartz, P3_221: Si 3a and O 6c of the space group's operators.
    const double a = 4.916, c = 5.4054, h = std::sqrt(3.0) / 2;
    const double x = 0.4697, ox = 0.4135, oy = 0.2669, oz = 0.7858;
    Crystal quartz{{{{a, 0, 0}, {-a / 2, a * h, 0}, {0, 0, c}}},
                   {{1, {x, 0, 2.0 / 3}}, {1, {0, x, 1.0 / 3}}, {1, {1 - x, 1 - x, 0}}}};
    for (const auto& f : std::vector<std::array<double, 3>>{{ox, oy, oz},
                                                             {-oy, ox - oy, oz + 2.0 / 3},
                                                             {-ox + oy, -ox, oz + 1.0 / 3},
                                                             {oy, ox, -oz},
                                                             {ox - oy, -oy, -oz + 1.0 / 3},
                                                             {-ox, -ox + oy, -oz + 2.0 / 3}})
        quartz.atoms.push_back({2, f});
    const Rotation none = rotationAbout({0, 0, 1}, 0.0);
    const std::vector<double> q = crystalCharges(quartz, none);
    for (int i = 1; i < 3; ++i) EXPECT_NEAR(q[size_t(i)], q[0], 1e-4) << "Si " << i;
    for (int i = 4; i < 9; ++i) EXPECT_NEAR(q[size_t(i)], q[3], 1e-4) << "O " << i;
    EXPECT_GT(q[0], 0.5);
    EXPECT_NEAR(q[0] + 2 * q[3], 0.0, 1e-5);
    // Turned into the solver's own frame (a in the x-y plane, 30 degrees
    // below x) and about a skew axis.
    for (const Rotation& R : {rotationAbout({0, 0, 1}, -std::acos(-1.0) / 6), rotationAbout({1, 2, 3}, 0.7)}) {
        const std::vector<double> t = crystalCharges(quartz, R);
        for (size_t i = 0; i < q.size(); ++i) EXPECT_NEAR(t[i], q[i], 1e-4) << i;
    }

    // Rock salt: the fcc primitive cell of two ions and the cubic cell of
    // eight give the same charges.
    G.TYPE_SYMBOL[1] = "Na   ";
    G.TYPE_SYMBOL[2] = "Cl   ";
    const double s = 5.64;
    Crystal cubic{{{{s, 0, 0}, {0, s, 0}, {0, 0, s}}}, {}};
    for (const auto& f : std::vector<std::array<double, 3>>{{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}}) {
        cubic.atoms.push_back({1, f});
        cubic.atoms.push_back({2, {f[0] + 0.5, f[1], f[2]}});
    }
    const Crystal primitive{{{{0, s / 2, s / 2}, {s / 2, 0, s / 2}, {s / 2, s / 2, 0}}},
                            {{1, {0, 0, 0}}, {2, {0.5, 0.5, 0.5}}}};
    const std::vector<double> qc = crystalCharges(cubic, none);
    const std::vector<double> qp = crystalCharges(primitive, none);
    EXPECT_NEAR(qp[0], qc[0], 1e-4);
    EXPECT_NEAR(qp[1], -qp[0], 1e-6);
}

// Element parameters no solver can use, and a type whose symbol names no
// element (which the package would take for hydrogen), end the engine
// through the error path before anything is solved, naming the file, its
// line, the element and the parameter: a hardness of 0 or below (charges
// of -3.3 to +4.4 or the wrong sign), a principal quantum number beyond the
// tables of the Slater integrals (n = 8 gave Na -0.061 e, larger ones read
// outside the tables), an element the file gives no parameters.
TEST_F(QeqDriver, ParametersNoSolverCanUseAreRefused) {
    const std::string shipped = testsupport::readFile(std::string(REPO_DIR) + "/data/qeq_params.dat");
    const std::vector<std::string> lines = linesOf(shipped);
    size_t na = 0;
    while (na < lines.size() && lines[na].rfind("Na ", 0) != 0) ++na;
    ASSERT_LT(na, lines.size());
    const std::string place = "qeq_params.dat line " + std::to_string(na + 1) + ", element Na: ";
    struct Case {
        std::string line, message;
    };
    const Case cases[] = {
        {"Na    3   -1    1    2.8430    0.0000   2.085", place + "hardness 0 eV (must be positive)"},
        {"Na    3   -1    1    2.8430   -1.5000   2.085", place + "hardness -1.5 eV (must be positive)"},
        {"Na    8   -1    1    2.8430    2.2960   2.085", place + "principal quantum number 8 beyond the Slater tables (1 to 7)"},
        {"Na    9   -1    1    2.8430    2.2960   2.085", place + "principal quantum number 9 beyond the Slater tables (1 to 7)"},
        {"Na  100   -1    1    2.8430    2.2960   2.085", place + "principal quantum number 100 beyond the Slater tables (1 to 7)"},
        {"Na    0   -1    1    2.8430    2.2960   2.085", place + "principal quantum number 0 (no parameters)"},
        {"Na    3   -1    1    2.8430    2.2960   0.000", place + "radius 0 A (must be positive)"},
        {"# no sodium", "qeq_params.dat has no line for element Na"},
    };
    for (const bool crystal : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.line + (crystal ? ", crystal" : ", molecule"));
            SET_DEFAULTS();
            std::vector<std::string> edited = lines;
            edited[na] = c.line;
            std::string text;
            for (const std::string& l : edited) text += l + "\n";
            testsupport::writeFile(dir_.file("qeq_params.dat"), text);
            ionPair();
            if (!crystal) G.BOX_LX = G.BOX_LY = G.BOX_LZ = 0.0, G.FULLY_PERIODIC = G.ANY_PERIODIC = false;
            EXPECT_EQ(fatalMessage([] { QEQPROG(); }), " Charge Equilibration aborted: " + c.message);
            EXPECT_NE(consoleText().find("Following atom types cannot be used in Charge Equilibration"), std::string::npos);
        }
    }

    // The shipped values serve; a symbol that names no element does not.
    SET_DEFAULTS();
    testsupport::writeFile(dir_.file("qeq_params.dat"), shipped);
    ionPair();
    QEQPROG();
    EXPECT_GT(G.CHARGE[1], 0.5);
    G.TYPE_SYMBOL[2] = "Xx   ";
    EXPECT_EQ(fatalMessage([] { QEQPROG(); }),
              " qeqprog: particle type 2 has the symbol \"Xx\", which names no element (the element symbols are the "
              "operands of qeq)");
    G.TYPE_SYMBOL[2] = "     ";
    EXPECT_EQ(fatalMessage([] { QEQPROG(); }),
              " qeqprog: particle type 2 has no element symbol (the element symbols are the operands of qeq)");
}

TEST_F(QeqDriver, PartlyPeriodicBoxIsRefused) {
    water();
    G.BOX_LX = G.BOX_LY = 20.0;
    G.ANY_PERIODIC = true;
    EXPECT_EQ(fatalMessage([] { QEQPROG(); }), " qeqprog : in QEq must be OR FULL Periodic OR NonPeriodic");
    EXPECT_FALSE(testsupport::fileExists(dir_.file("bgf.bgf")));
}

// A coordinate beyond its column cannot be read back: the run stops.
TEST_F(QeqDriver, CoordinateBeyondItsColumn) {
    water();
    POS_X(2) = 30000.0;
    EXPECT_EQ(fatalMessage([] { QEQPROG(); }), " Error reading record");
}

// A run with "qeq": the charges are equilibrated in the force evaluation,
// once for period 0 and again every period steps otherwise.
TEST_F(QeqDriver, ScriptRun) {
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
    auto waits = [](const std::string& text) {
        int n = 0;
        for (size_t p = text.find("Waiting for qEq..."); p != std::string::npos;
             p = text.find("Waiting for qEq...", p + 1))
            ++n;
        return n;
    };
    ASSERT_EQ(runScript(script(0)), 0) << file("error.txt") << consoleText();
    const int once = waits(consoleText());
    EXPECT_GE(once, 1);
    EXPECT_NEAR(G.CHARGE[1] + G.CHARGE[2] + G.CHARGE[3], 0.0, 1e-5);
    EXPECT_LT(G.CHARGE[1], -0.5);
    EXPECT_NEAR(G.CHARGE[2], G.CHARGE[3], 1e-6);
    EXPECT_EQ(linesOf(file("Charges.txt")).size(), 4u);

    console_.str("");
    ASSERT_EQ(runScript(script(1)), 0) << file("error.txt");
    EXPECT_GT(waits(consoleText()), once + 2);
}
