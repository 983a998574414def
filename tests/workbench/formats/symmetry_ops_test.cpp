// Operator parser, "symop1.dat" reading, asymmetric-cell expansion, and the
// shipped operator file checked against spglib's orbits.
#include "formats/symmetry_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "support/test_support.h"

using namespace tavrel;
using testsupport::TempDir;
using testsupport::writeFile;

namespace {

using Point = std::array<double, 3>;

SymmetryOps opsFromLines(const std::vector<std::string>& lines) {
    SymmetryOps ops;
    for (const auto& line : lines) {
        EXPECT_TRUE(parseSymop(ops, ops.symopCount, line)) << line;
        ++ops.symopCount;
    }
    return ops;
}

SymmetryOps shippedOps(const std::string& key) {
    SymmetryOps ops;
    auto result = readSymops(PROGRAM_DIR, key, ops);
    EXPECT_TRUE(result.ok()) << key << ": " << result.message;
    return ops;
}

FractionalAtoms asymmetricCell(const std::vector<std::pair<std::string, Point>>& atoms) {
    FractionalAtoms asym;
    for (const auto& [name, p] : atoms)
        asym.append(p[0], p[1], p[2], speciesIndex(asym.typeNames, name));
    return asym;
}

FractionalAtoms expand(const FractionalAtoms& asym, const SymmetryOps& ops) {
    FractionalAtoms unit;
    EXPECT_EQ(expandAsymmetricCell(asym, ops, unit), "");
    return unit;
}

double periodicDistance(double a, double b) {
    double d = std::fabs(a - b);
    d -= std::floor(d);
    return std::min(d, 1.0 - d);
}

bool samePointModOne(const Point& a, const Point& b, double tol) {
    for (int j = 0; j < 3; ++j)
        if (periodicDistance(a[j], b[j]) > tol) return false;
    return true;
}

}  // namespace

TEST(SymopParser, ComponentsGiveCoefficientsAndConstant) {
    struct Case { const char* text; double cx, cy, cz, t; };
    const Case cases[] = {
        {"-x+1/2", -1, 0, 0, 0.5},  {"x-y", 1, -1, 0, 0},      {"1/2-z", 0, 0, -1, 0.5},
        {"-1/4+y", 0, 1, 0, -0.25}, {"x", 1, 0, 0, 0},          {"+z", 0, 0, 1, 0},
        {"-y+x+2/3", 1, -1, 0, 2.0 / 3}, {"z+0.5", 0, 0, 1, 0.5}, {" y - 1/6 ", 0, 1, 0, -1.0 / 6},
        {"-x+y-z-.25", -1, 1, -1, -0.25},
    };
    for (const auto& c : cases) {
        auto parsed = parseSymopComponent(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->cx, c.cx) << c.text;
        EXPECT_EQ(parsed->cy, c.cy) << c.text;
        EXPECT_EQ(parsed->cz, c.cz) << c.text;
        EXPECT_DOUBLE_EQ(parsed->t, c.t) << c.text;
    }
}

TEST(SymopParser, MalformedComponentsAreRefused) {
    for (const char* text : {"", "  ", "1/2", "2x", "x+x", "x-x", "x+1/2+1/4", "x+", "-",
                             "x y", "a", "X", "x+1/0", "x+1/", "x*2", "x+1/2/3", "x,y"})
        EXPECT_FALSE(parseSymopComponent(text).has_value()) << '"' << text << '"';
}

TEST(SymopParser, LineFillsTheTableLayout) {
    SymmetryOps ops;
    ASSERT_TRUE(parseSymop(ops, 3, " -y+1/4 , x-y , z+1/2"));
    // Entry 3*i + j: coefficient of input coordinate i in output coordinate j.
    const std::array<double, 9> rotation{0, 1, 0, -1, -1, 0, 0, 0, 1};
    EXPECT_EQ(ops.symopRotation[3], rotation);
    EXPECT_EQ(ops.symopTranslation[3], (std::array<double, 3>{0.25, 0, 0.5}));
    EXPECT_EQ(applySymop(ops, 3, {0.1, 0.2, 0.3}),
              (Point{-0.2 + 0.25, 0.1 - 0.2, 0.3 + 0.5}));
}

TEST(SymopParser, PartialOrSingularLinesAreRefused) {
    SymmetryOps ops;
    ops.symopTranslation[0] = {7, 7, 7};
    for (const char* line : {"", "x,y", "x", "x,y,z,x", "x,,z", "x,y,2z", "x,x,z", "x+y,x+y,z",
                             "x,y,1/2"})
        EXPECT_FALSE(parseSymop(ops, 0, line)) << line;
    EXPECT_EQ(ops.symopTranslation[0], (std::array<double, 3>{7, 7, 7}));  // untouched
    EXPECT_FALSE(parseSymop(ops, MAX_SYMMETRY_OPS, "x,y,z"));
}

TEST(SymopFile, BlockOfAKeyEndsAtTheNextKey) {
    std::istringstream file("61\nx,y,z\n-x,-y,-z\n62\nx,y,z\n-x+1/2,-y,z+1/2\n -x,y+1/2,-z \n"
                            "227:1\nx,y,z\n227:2\nx,y,z\n-x,-y,-z\n");
    SymmetryOps ops;
    EXPECT_TRUE(readSymops(file, "62", ops).ok());
    ASSERT_EQ(ops.symopCount, 3);
    EXPECT_EQ(ops.symopTranslation[1], (std::array<double, 3>{0.5, 0, 0.5}));
    EXPECT_EQ(ops.symopRotation[2][4], 1.0);

    std::istringstream again(file.str());
    EXPECT_TRUE(readSymops(again, " 227:2 ", ops).ok());
    EXPECT_EQ(ops.symopCount, 2);

    for (const char* key : {"227", "22", "227:3", ""}) {
        std::istringstream in(file.str());
        ops.symopCount = 5;
        auto result = readSymops(in, key, ops);
        EXPECT_EQ(result.status, SymopReadResult::Status::KeyMissing) << key;
        EXPECT_EQ(ops.symopCount, 0) << key;
    }
}

TEST(SymopFile, CrlfBlankLinesAndAMissingLastLineEnd) {
    SymmetryOps ops;
    std::istringstream crlf("2\r\nx,y,z\r\n\r\n-x,-y,-z\r\n3:b\r\nx,y,z");
    ASSERT_TRUE(readSymops(crlf, "2", ops).ok());
    EXPECT_EQ(ops.symopCount, 2);
    // The last line of a file without a final line end keeps its last character.
    std::istringstream last("1\nx,y,z");
    ASSERT_TRUE(readSymops(last, "1", ops).ok());
    ASSERT_EQ(ops.symopCount, 1);
    EXPECT_EQ(ops.symopRotation[0][8], 1.0);
}

TEST(SymopFile, MalformedLinesAndOverflowAreRefusedWithNothingRead) {
    SymmetryOps ops;
    std::istringstream bad("14\nx,y,z\n-x,y+1/2\n");
    auto result = readSymops(bad, "14", ops);
    EXPECT_EQ(result.status, SymopReadResult::Status::Refused);
    EXPECT_EQ(ops.symopCount, 0);
    EXPECT_NE(result.message.find("line 3"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("\"-x,y+1/2\""), std::string::npos) << result.message;

    std::string many = "1\n";
    for (int i = 0; i < MAX_SYMMETRY_OPS; ++i) many += "x,y,z\n";
    std::istringstream full(many);
    EXPECT_TRUE(readSymops(full, "1", ops).ok());
    EXPECT_EQ(ops.symopCount, MAX_SYMMETRY_OPS);
    std::istringstream over(many + "-x,-y,-z\n");
    result = readSymops(over, "1", ops);
    EXPECT_EQ(result.status, SymopReadResult::Status::Refused);
    EXPECT_EQ(ops.symopCount, 0);
    EXPECT_NE(result.message.find("More than 200"), std::string::npos) << result.message;
}

TEST(SymopFile, MissingFileIsReportedAndLeavesNoOperator) {
    TempDir dir;
    SymmetryOps ops;
    ops.symopCount = 4;
    auto result = readSymops(dir.path(), "225", ops);
    EXPECT_EQ(result.status, SymopReadResult::Status::FileMissing);
    EXPECT_EQ(result.message, "Can't open symop1.dat file");
    EXPECT_EQ(ops.symopCount, 0);
    FractionalAtoms unit;
    EXPECT_EQ(expandAsymmetricCell(asymmetricCell({{"Na", {0, 0, 0}}}), ops, unit), "");
    EXPECT_EQ(unit.count(), 0);

    writeFile(dir.file("symop1.dat"), "2\nx,y,z\n-x,-y,-z\n");
    EXPECT_TRUE(readSymops(dir.path() + "/", "2", ops).ok());
    EXPECT_EQ(ops.symopCount, 2);
}

TEST(Expansion, InversionMergesAndWraps) {
    const SymmetryOps ops = opsFromLines({"x,y,z", "-x,-y,-z"});
    EXPECT_EQ(expand(asymmetricCell({{"Si", {0, 0, 0}}}), ops).count(), 1);
    const FractionalAtoms two = expand(asymmetricCell({{"Si", {0.25, 0.25, 0.25}}}), ops);
    ASSERT_EQ(two.count(), 2);
    EXPECT_EQ(two.x[1], 0.75);
    EXPECT_EQ(two.y[1], 0.75);
    EXPECT_EQ(two.z[1], 0.75);
}

TEST(Expansion, ReductionIntoTheCell) {
    // -0.25 goes to 0.75; 1 + 1e-8 to 0; -3e-8 stays just below 1.
    const SymmetryOps ops = opsFromLines({"x-1/2,y+1,z"});
    const FractionalAtoms unit = expand(asymmetricCell({{"O", {0.25, 1e-8, -3e-8}}}), ops);
    ASSERT_EQ(unit.count(), 1);
    EXPECT_DOUBLE_EQ(unit.x[0], 0.75);
    EXPECT_EQ(unit.y[0], 0.0);
    EXPECT_NEAR(unit.z[0], 1.0 - 3e-8, 1e-15);
    EXPECT_DOUBLE_EQ(reduceFraction(-12.25), 0.75);
    EXPECT_DOUBLE_EQ(reduceFraction(3.5), 0.5);
}

TEST(Expansion, MergeToleranceAndSpecies) {
    const SymmetryOps identity = opsFromLines({"x,y,z"});
    // Images 0.0005 apart, and 0.9995 against 0.0 across the boundary, are one atom.
    EXPECT_EQ(expand(asymmetricCell({{"Fe", {0.1, 0.2, 0.3}}, {"Fe", {0.1005, 0.2005, 0.3005}}}),
                     identity).count(), 1);
    EXPECT_EQ(expand(asymmetricCell({{"Fe", {0.0, 0.0, 0.0}}, {"Fe", {0.9995, 0.9995, 0.9995}}}),
                     identity).count(), 1);
    EXPECT_EQ(expand(asymmetricCell({{"Fe", {0.1, 0.2, 0.3}}, {"Fe", {0.1015, 0.2, 0.3}}}),
                     identity).count(), 2);
    // Different species at one position are both kept.
    const FractionalAtoms mixed =
        expand(asymmetricCell({{"Fe", {0.5, 0.5, 0.5}}, {"Ni", {0.5, 0.5, 0.5}}}), identity);
    ASSERT_EQ(mixed.count(), 2);
    EXPECT_EQ(mixed.typeNames[mixed.types[1] - 1], "Ni");
}

TEST(Expansion, UnitSpeciesFollowFirstAppearance) {
    FractionalAtoms asym;
    asym.typeNames = {"Si", "O"};
    asym.append(0.1, 0.2, 0.3, 2);  // O listed first
    asym.append(0.0, 0.0, 0.0, 1);
    const FractionalAtoms unit = expand(asym, opsFromLines({"x,y,z", "-x,-y,-z"}));
    ASSERT_EQ(unit.count(), 3);
    EXPECT_EQ(unit.typeNames[0], "O");
    EXPECT_EQ(unit.typeNames[1], "Si");
    EXPECT_EQ(unit.types, (std::vector<int>{1, 1, 2}));
}

TEST(Expansion, WithoutReductionEveryImageStays) {
    const SymmetryOps identity = opsFromLines({"x,y,z"});
    FractionalAtoms unit;
    const FractionalAtoms asym =
        asymmetricCell({{"C", {1.5, -0.2, -3e-8}}, {"C", {1.5, -0.2, 2e-7}}});
    EXPECT_EQ(expandAsymmetricCell(asym, identity, unit, false), "");
    ASSERT_EQ(unit.count(), 2);
    EXPECT_EQ(unit.x[0], 1.5);
    EXPECT_EQ(unit.y[0], -0.2);
    EXPECT_EQ(unit.z[0], 0.0);
    EXPECT_EQ(unit.z[1], 2e-7);
}

TEST(Expansion, AtomWithoutSpeciesIsRefused) {
    FractionalAtoms asym;
    asym.typeNames = {"Na"};
    asym.append(0, 0, 0, 1);
    asym.append(0.5, 0.5, 0.5, 2);
    FractionalAtoms unit;
    EXPECT_EQ(expandAsymmetricCell(asym, opsFromLines({"x,y,z"}), unit),
              "Atom 2 of the asymmetric cell has no species");
    EXPECT_EQ(unit.count(), 0);
}

// Every setting of "symop1.dat", applied to a general point, gives the orbit
// spglib gives for that Hall setting.
TEST(ShippedOperators, GeneralOrbitOfEverySettingMatchesSpglib) {
    std::ifstream ref(std::string(TEST_SOURCE_DIR) + "/workbench/formats/fixtures/spglib_general_orbits.txt");
    ASSERT_TRUE(ref) << "reference orbits missing";
    std::string line;
    std::getline(ref, line);  // comment
    int settings = 0;
    std::string key;
    int count = 0;
    while (ref >> key >> count) {
        std::vector<Point> expected(count);
        for (auto& p : expected) ref >> p[0] >> p[1] >> p[2];
        ++settings;
        const SymmetryOps ops = shippedOps(key);
        ASSERT_EQ(ops.symopCount, count) << key;
        const FractionalAtoms unit = expand(asymmetricCell({{"X", {0.1234, 0.2345, 0.3456}}}), ops);
        ASSERT_EQ(unit.count(), count) << key;
        std::vector<bool> used(count, false);
        for (int m = 0; m < count; ++m) {
            const Point p{unit.x[m], unit.y[m], unit.z[m]};
            auto it = std::find_if(expected.begin(), expected.end(), [&](const Point& e) {
                return !used[&e - expected.data()] && samePointModOne(p, e, 1e-6);
            });
            ASSERT_NE(it, expected.end()) << key << ": image " << m << " not in spglib's orbit";
            used[it - expected.begin()] = true;
        }
    }
    EXPECT_EQ(settings, 530);
}

TEST(ShippedOperators, SpecialPositionsGiveWyckoffMultiplicities) {
    struct Case { const char* key; Point site; int multiplicity; };
    const Case cases[] = {
        {"225", {0, 0, 0}, 4},          {"225", {0.5, 0.5, 0.5}, 4},   {"225", {0.25, 0.25, 0.25}, 8},
        {"225", {0, 0.25, 0.25}, 24},   {"225", {0.11, 0.23, 0.37}, 192},
        {"227:2", {0.125, 0.125, 0.125}, 8}, {"227:2", {0, 0, 0}, 16}, {"227:2", {0.5, 0.5, 0.5}, 16},
        {"227:1", {0, 0, 0}, 8},        {"229", {0, 0.5, 0.5}, 6},
        {"194", {1.0 / 3, 2.0 / 3, 0.25}, 2}, {"194", {0, 0, 0}, 2},
        {"166:H", {0, 0, 0}, 3},        {"166:R", {0, 0, 0}, 1},       {"166:H", {0, 0, 0.3}, 6},
        {"14:b1", {0, 0, 0}, 2},        {"14:b2", {0.5, 0, 0}, 2},     {"62", {0.1, 0.25, 0.3}, 4},
        {"136", {0, 0, 0}, 2},          {"136", {0.3, 0.3, 0}, 4},     {"136", {0, 0.5, 0}, 4},
        {"221", {0.5, 0.5, 0.5}, 1},    {"1", {0.3, 0.3, 0.3}, 1},     {"2", {0.5, 0, 0.5}, 1},
    };
    for (const auto& c : cases) {
        const FractionalAtoms unit = expand(asymmetricCell({{"X", c.site}}), shippedOps(c.key));
        EXPECT_EQ(unit.count(), c.multiplicity) << c.key << " at " << c.site[0] << ' ' << c.site[1]
                                                << ' ' << c.site[2];
    }
}

TEST(ShippedOperators, KnownCrystalsExpandToTheirUnitCells) {
    struct Case {
        const char* name;
        const char* key;
        std::vector<std::pair<std::string, Point>> atoms;
        std::map<std::string, int> counts;
    };
    const Case cases[] = {
        {"rock salt", "225", {{"Na", {0, 0, 0}}, {"Cl", {0.5, 0.5, 0.5}}}, {{"Na", 4}, {"Cl", 4}}},
        {"diamond", "227:2", {{"Si", {0.125, 0.125, 0.125}}}, {{"Si", 8}}},
        {"rutile", "136", {{"Ti", {0, 0, 0}}, {"O", {0.3053, 0.3053, 0}}}, {{"Ti", 2}, {"O", 4}}},
        {"alpha quartz", "154",
         {{"Si", {0.4697, 0, 2.0 / 3}}, {"O", {0.4135, 0.2669, 0.7858}}},
         {{"Si", 3}, {"O", 6}}},
    };
    for (const auto& c : cases) {
        const FractionalAtoms unit = expand(asymmetricCell(c.atoms), shippedOps(c.key));
        std::map<std::string, int> counts;
        for (int m = 0; m < unit.count(); ++m) {
            ++counts[unit.typeNames[unit.types[m] - 1]];
            for (double u : {unit.x[m], unit.y[m], unit.z[m]}) {
                EXPECT_GE(u, 0.0) << c.name;
                EXPECT_LT(u, 1.0) << c.name;
            }
            for (int k = 0; k < m; ++k)
                EXPECT_FALSE(unit.types[k] == unit.types[m] &&
                             sameSite({unit.x[k], unit.y[k], unit.z[k]},
                                      {unit.x[m], unit.y[m], unit.z[m]}))
                    << c.name << ": atoms " << k << " and " << m << " coincide";
        }
        EXPECT_EQ(counts, c.counts) << c.name;
    }
}
