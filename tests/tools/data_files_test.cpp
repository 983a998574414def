// The parameter files shipped in the program folder keep the layouts their
// readers expect, and the generated ones are their generators' output.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "eam_table.h"
#include "support/test_support.h"

using testsupport::readFile;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

struct QeqEntry {
    int n, qmin, qmax;
    double chi, eta, radius;
};

}  // namespace

TEST(ShippedData, ChargeEquilibrationParameters) {
    std::map<std::string, QeqEntry> table;
    for (const std::string& line : lines(readFile(std::string(REPO_DIR) + "/data/qeq_params.dat"))) {
        if (line.empty() || line[0] == '#') continue;
        // Only the first 60 characters are read.
        EXPECT_LE(line.size(), 60u) << line;
        std::istringstream in(line);
        std::string symbol, extra;
        QeqEntry e{};
        ASSERT_TRUE(in >> symbol >> e.n >> e.qmin >> e.qmax >> e.chi >> e.eta >> e.radius) << line;
        EXPECT_FALSE(in >> extra) << line;
        // Symbols as the element table spells them.
        ASSERT_TRUE(symbol.size() <= 2 && std::isupper(static_cast<unsigned char>(symbol[0])) &&
                    (symbol.size() == 1 || std::islower(static_cast<unsigned char>(symbol[1]))))
            << line;
        EXPECT_GE(e.n, 1) << line;
        EXPECT_LT(e.qmin, 0) << line;
        EXPECT_GT(e.qmax, 0) << line;
        EXPECT_GT(e.chi, 0) << line;
        EXPECT_GT(e.eta, 0) << line;
        EXPECT_GT(e.radius, 0) << line;
        EXPECT_TRUE(table.emplace(symbol, e).second) << "twice: " << symbol;
    }
    for (const char* symbol : {"H", "C", "N", "O", "Si", "Na", "Cl"}) EXPECT_EQ(table.count(symbol), 1u) << symbol;

    // Hydrogen: the solvers take J = 2 eta (Q + zeta0) with zeta0 = 3 / (4R),
    // R in bohr; a neutral atom has the published J0 = 13.8904 eV.
    const QeqEntry& h = table.at("H");
    const double zeta0 = 3.0 / (4.0 * h.radius / 0.5291771);
    EXPECT_NEAR(zeta0, 1.069765027, 1e-5);
    EXPECT_NEAR(2.0 * h.eta * zeta0, 13.8904, 2e-3);
    // Other elements: J = 2 eta.
    EXPECT_NEAR(2.0 * table.at("O").eta, 13.364, 1e-9);
    EXPECT_NEAR(2.0 * table.at("Si").eta, 6.974, 1e-9);
}

TEST(ShippedData, SiliconOxygenThreeBodyParameters) {
    const std::vector<std::string> all = lines(readFile(std::string(REPO_DIR) + "/data/watanabe.dat"));
    ASSERT_EQ(all.size(), 33u);
    std::vector<double> w(1);  // W1..W33
    for (const std::string& line : all) {
        std::istringstream in(line);
        double value;
        ASSERT_TRUE(in >> value) << line;
        w.push_back(value);
    }
    // Si-Si-Si is Stillinger and Weber's silicon term.
    EXPECT_EQ(w[16], 21.0);
    EXPECT_EQ(w[17], 1.2);
    EXPECT_EQ(w[18], 1.8);
    EXPECT_NEAR(w[19], -1.0 / 3.0, 1e-15);
    // Every leg cut-off lies within the bond-neighbour radius of 1.9 sigma,
    // and every triplet's angle term has a positive strength.
    for (int k : {18, 23, 24, 28, 32}) {
        EXPECT_GT(w[size_t(k)], 1.0) << k;
        EXPECT_LE(w[size_t(k)], 1.9) << k;
    }
    for (int k : {16, 20, 26, 30}) EXPECT_GT(w[size_t(k)], 0.0) << k;
    for (int k : {19, 25, 29, 33}) EXPECT_TRUE(w[size_t(k)] > -1.0 && w[size_t(k)] < 0.0) << k;
    // The O leg of a Si-Si-O triplet ends with the Si-O pair term.
    EXPECT_EQ(w[24], w[10]);
}

// The embedded-atom tables of the program folder are what the converter
// writes on its default grid from the funcfl files of the Debian package
// lammps-data (tools/make_eam_tables.sh), and the Sutton-Chen copper of the
// copper example.
TEST(ShippedData, EmbeddedAtomTablesAreTheConvertersOutput) {
    const std::string shipped = std::string(REPO_DIR) + "/data/potentials/";
    for (const char* name : {"Ag_u3", "Al_jnp", "Au_u3", "Cu_u3", "Ni_u3", "Pd_u3", "Pt_u3"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string("/usr/share/lammps/potentials/") + name + ".eam");
        eamtable::Funcfl f;
        std::string error;
        ASSERT_TRUE(eamtable::readFuncfl(in, f, error)) << error;
        std::ostringstream table;
        eamtable::writeTable({f}, 1, eamtable::DEFAULT_REFINE, table);
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(readFile(shipped + lower + ".eam") == table.str()) << "run tools/make_eam_tables.sh";
    }
    EXPECT_EQ(readFile(shipped + "cu_sc.eam"), readFile(std::string(REPO_DIR) + "/examples/copper/cu_sc.eam"));
}
