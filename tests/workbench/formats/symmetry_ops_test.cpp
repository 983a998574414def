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

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

using Point = std::array<double, 3>;

void setOps(DocumentData& doc, const std::vector<std::string>& lines) {
    doc.symopCount = 0;
    for (const auto& line : lines) {
        EXPECT_TRUE(parseSymop(doc, doc.symopCount, line)) << line;
        ++doc.symopCount;
    }
}

void readShippedOps(DocumentData& doc, const std::string& key) {
    auto result = readSymops(doc, PROGRAM_DIR, key);
    EXPECT_TRUE(result.ok()) << key << ": " << result.message;
}

void setAsymmetricCell(DocumentData& doc, const std::vector<std::pair<std::string, Point>>& atoms) {
    doc.asymTypeNames.fill(std::string());
    doc.asymCount = static_cast<int32_t>(atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) {
        doc.asymX.setAtGrow(i, atoms[i].second[0]);
        doc.asymY.setAtGrow(i, atoms[i].second[1]);
        doc.asymZ.setAtGrow(i, atoms[i].second[2]);
        doc.asymTypes.setAtGrow(i, speciesIndex(doc.asymTypeNames, atoms[i].first));
    }
}

// Expands and returns the number of unit-cell atoms.
int expand(DocumentData& doc) {
    EXPECT_EQ(expandAsymmetricCell(doc), "");
    return doc.unitCount;
}

Point unitSite(const DocumentData& doc, int m) { return {doc.unitX[m], doc.unitY[m], doc.unitZ[m]}; }
const std::string& unitSpecies(const DocumentData& doc, int m) {
    return doc.unitTypeNames[doc.unitTypes[m] - 1];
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
    DocumentData doc;
    ASSERT_TRUE(parseSymop(doc, 3, " -y+1/4 , x-y , z+1/2"));
    // Entry 3*i + j: coefficient of input coordinate i in output coordinate j.
    const std::array<double, 9> rotation{0, 1, 0, -1, -1, 0, 0, 0, 1};
    EXPECT_EQ(doc.symopRotation[3], rotation);
    EXPECT_EQ(doc.symopTranslation[3], (std::array<double, 3>{0.25, 0, 0.5}));
    EXPECT_EQ(applySymop(doc, 3, {0.1, 0.2, 0.3}), (Point{-0.2 + 0.25, 0.1 - 0.2, 0.3 + 0.5}));
}

TEST(SymopParser, PartialOrSingularLinesAreRefused) {
    DocumentData doc;
    doc.symopTranslation[0] = {7, 7, 7};
    for (const char* line : {"", "x,y", "x", "x,y,z,x", "x,,z", "x,y,2z", "x,x,z", "x+y,x+y,z",
                             "x,y,1/2"})
        EXPECT_FALSE(parseSymop(doc, 0, line)) << line;
    EXPECT_EQ(doc.symopTranslation[0], (std::array<double, 3>{7, 7, 7}));  // untouched
    EXPECT_FALSE(parseSymop(doc, MAX_SYMOPS, "x,y,z"));
    EXPECT_FALSE(parseSymop(doc, -1, "x,y,z"));
}

TEST(SymopFile, BlockOfAKeyEndsAtTheNextKey) {
    const std::string text = "61\nx,y,z\n-x,-y,-z\n62\nx,y,z\n-x+1/2,-y,z+1/2\n -x,y+1/2,-z \n"
                             "227:1\nx,y,z\n227:2\nx,y,z\n-x,-y,-z\n";
    DocumentData doc;
    std::istringstream file(text);
    EXPECT_TRUE(readSymops(doc, file, "62").ok());
    ASSERT_EQ(doc.symopCount, 3);
    EXPECT_EQ(doc.symopTranslation[1], (std::array<double, 3>{0.5, 0, 0.5}));
    EXPECT_EQ(doc.symopRotation[2][4], 1.0);

    std::istringstream again(text);
    EXPECT_TRUE(readSymops(doc, again, " 227:2 ").ok());
    EXPECT_EQ(doc.symopCount, 2);

    for (const char* key : {"227", "22", "227:3", ""}) {
        std::istringstream in(text);
        doc.symopCount = 5;
        auto result = readSymops(doc, in, key);
        EXPECT_EQ(result.status, SymopReadResult::Status::KeyMissing) << key;
        EXPECT_EQ(doc.symopCount, 0) << key;
    }
}

TEST(SymopFile, CrlfBlankLinesAndAMissingLastLineEnd) {
    DocumentData doc;
    std::istringstream crlf("2\r\nx,y,z\r\n\r\n-x,-y,-z\r\n3:b\r\nx,y,z");
    ASSERT_TRUE(readSymops(doc, crlf, "2").ok());
    EXPECT_EQ(doc.symopCount, 2);
    // The last line of a file without a final line end keeps its last character.
    std::istringstream last("1\nx,y,z");
    ASSERT_TRUE(readSymops(doc, last, "1").ok());
    ASSERT_EQ(doc.symopCount, 1);
    EXPECT_EQ(doc.symopRotation[0][8], 1.0);
}

TEST(SymopFile, MalformedLinesAndOverflowAreRefusedWithNothingRead) {
    DocumentData doc;
    std::istringstream bad("14\nx,y,z\n-x,y+1/2\n");
    auto result = readSymops(doc, bad, "14");
    EXPECT_EQ(result.status, SymopReadResult::Status::Refused);
    EXPECT_EQ(doc.symopCount, 0);
    EXPECT_NE(result.message.find("line 3"), std::string::npos) << result.message;
    EXPECT_NE(result.message.find("\"-x,y+1/2\""), std::string::npos) << result.message;

    std::string many = "1\n";
    for (int i = 0; i < MAX_SYMOPS; ++i) many += "x,y,z\n";
    std::istringstream full(many);
    EXPECT_TRUE(readSymops(doc, full, "1").ok());
    EXPECT_EQ(doc.symopCount, MAX_SYMOPS);
    std::istringstream over(many + "-x,-y,-z\n");
    result = readSymops(doc, over, "1");
    EXPECT_EQ(result.status, SymopReadResult::Status::Refused);
    EXPECT_EQ(doc.symopCount, 0);
    EXPECT_NE(result.message.find("More than 200"), std::string::npos) << result.message;
}

TEST(SymopFile, MissingFileIsReportedAndLeavesNoOperator) {
    TempDir dir;
    DocumentData doc;
    doc.symopCount = 4;
    auto result = readSymops(doc, dir.path(), "225");
    EXPECT_EQ(result.status, SymopReadResult::Status::FileMissing);
    EXPECT_EQ(result.message, "Can't open symop1.dat file");
    EXPECT_EQ(doc.symopCount, 0);
    setAsymmetricCell(doc, {{"Na", {0, 0, 0}}});
    EXPECT_EQ(expand(doc), 0);

    writeFile(dir.file("symop1.dat"), "2\nx,y,z\n-x,-y,-z\n");
    EXPECT_TRUE(readSymops(doc, dir.path() + "/", "2").ok());
    EXPECT_EQ(doc.symopCount, 2);
}

TEST(Expansion, InversionMergesAndWraps) {
    DocumentData doc;
    setOps(doc, {"x,y,z", "-x,-y,-z"});
    setAsymmetricCell(doc, {{"Si", {0, 0, 0}}});
    EXPECT_EQ(expand(doc), 1);
    setAsymmetricCell(doc, {{"Si", {0.25, 0.25, 0.25}}});
    ASSERT_EQ(expand(doc), 2);
    EXPECT_EQ(unitSite(doc, 1), (Point{0.75, 0.75, 0.75}));
}

TEST(Expansion, ReductionIntoTheCell) {
    // -0.25 goes to 0.75; 1 + 1e-8 to 0; -3e-8 stays just below 1.
    DocumentData doc;
    setOps(doc, {"x-1/2,y+1,z"});
    setAsymmetricCell(doc, {{"O", {0.25, 1e-8, -3e-8}}});
    ASSERT_EQ(expand(doc), 1);
    EXPECT_DOUBLE_EQ(doc.unitX[0], 0.75);
    EXPECT_EQ(doc.unitY[0], 0.0);
    EXPECT_NEAR(doc.unitZ[0], 1.0 - 3e-8, 1e-15);
    EXPECT_DOUBLE_EQ(reduceFraction(-12.25), 0.75);
    EXPECT_DOUBLE_EQ(reduceFraction(3.5), 0.5);
}

TEST(Expansion, MergeToleranceAndSpecies) {
    DocumentData doc;
    setOps(doc, {"x,y,z"});
    // Images 0.0005 apart, and 0.9995 against 0.0 across the boundary, are one atom.
    setAsymmetricCell(doc, {{"Fe", {0.1, 0.2, 0.3}}, {"Fe", {0.1005, 0.2005, 0.3005}}});
    EXPECT_EQ(expand(doc), 1);
    setAsymmetricCell(doc, {{"Fe", {0.0, 0.0, 0.0}}, {"Fe", {0.9995, 0.9995, 0.9995}}});
    EXPECT_EQ(expand(doc), 1);
    setAsymmetricCell(doc, {{"Fe", {0.1, 0.2, 0.3}}, {"Fe", {0.1015, 0.2, 0.3}}});
    EXPECT_EQ(expand(doc), 2);
    // Different species at one position are both kept.
    setAsymmetricCell(doc, {{"Fe", {0.5, 0.5, 0.5}}, {"Ni", {0.5, 0.5, 0.5}}});
    ASSERT_EQ(expand(doc), 2);
    EXPECT_EQ(unitSpecies(doc, 1), "Ni");
}

TEST(Expansion, UnitSpeciesFollowFirstAppearance) {
    DocumentData doc;
    setOps(doc, {"x,y,z", "-x,-y,-z"});
    doc.asymTypeNames = {"Si", "O"};
    doc.asymCount = 2;
    doc.asymX.setAtGrow(0, 0.1), doc.asymY.setAtGrow(0, 0.2), doc.asymZ.setAtGrow(0, 0.3);
    doc.asymTypes.setAtGrow(0, 2);  // O listed first
    doc.asymX.setAtGrow(1, 0.0), doc.asymY.setAtGrow(1, 0.0), doc.asymZ.setAtGrow(1, 0.0);
    doc.asymTypes.setAtGrow(1, 1);
    ASSERT_EQ(expand(doc), 3);
    EXPECT_EQ(doc.unitTypeNames[0], "O");
    EXPECT_EQ(doc.unitTypeNames[1], "Si");
    EXPECT_EQ(doc.unitTypeNames[2], "");
    EXPECT_EQ((std::vector<int>{doc.unitTypes[0], doc.unitTypes[1], doc.unitTypes[2]}),
              (std::vector<int>{1, 1, 2}));
}

TEST(Expansion, WithoutReductionEveryImageStays) {
    DocumentData doc;
    setOps(doc, {"x,y,z"});
    setAsymmetricCell(doc, {{"C", {1.5, -0.2, -3e-8}}, {"C", {1.5, -0.2, 2e-7}}});
    EXPECT_EQ(expandAsymmetricCell(doc, false), "");
    ASSERT_EQ(doc.unitCount, 2);
    EXPECT_EQ(unitSite(doc, 0), (Point{1.5, -0.2, 0.0}));
    EXPECT_EQ(doc.unitZ[1], 2e-7);
}

TEST(Expansion, AtomWithoutSpeciesIsRefused) {
    DocumentData doc;
    setOps(doc, {"x,y,z"});
    setAsymmetricCell(doc, {{"Na", {0, 0, 0}}, {"Cl", {0.5, 0.5, 0.5}}});
    doc.asymTypes[1] = 3;
    doc.unitCount = 7;
    EXPECT_EQ(expandAsymmetricCell(doc), "Atom 2 of the asymmetric cell has no species");
    EXPECT_EQ(doc.unitCount, 0);
    EXPECT_EQ(doc.unitTypeNames[0], "");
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
    DocumentData doc;
    setAsymmetricCell(doc, {{"X", {0.1234, 0.2345, 0.3456}}});
    while (ref >> key >> count) {
        std::vector<Point> expected(count);
        for (auto& p : expected) ref >> p[0] >> p[1] >> p[2];
        ++settings;
        readShippedOps(doc, key);
        ASSERT_EQ(doc.symopCount, count) << key;
        ASSERT_EQ(expand(doc), count) << key;
        std::vector<bool> used(count, false);
        for (int m = 0; m < count; ++m) {
            const Point p = unitSite(doc, m);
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
    DocumentData doc;
    for (const auto& c : cases) {
        readShippedOps(doc, c.key);
        setAsymmetricCell(doc, {{"X", c.site}});
        EXPECT_EQ(expand(doc), c.multiplicity)
            << c.key << " at " << c.site[0] << ' ' << c.site[1] << ' ' << c.site[2];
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
    DocumentData doc;
    for (const auto& c : cases) {
        readShippedOps(doc, c.key);
        setAsymmetricCell(doc, c.atoms);
        const int n = expand(doc);
        std::map<std::string, int> counts;
        for (int m = 0; m < n; ++m) {
            ++counts[unitSpecies(doc, m)];
            for (double u : unitSite(doc, m)) {
                EXPECT_GE(u, 0.0) << c.name;
                EXPECT_LT(u, 1.0) << c.name;
            }
            for (int k = 0; k < m; ++k)
                EXPECT_FALSE(doc.unitTypes[k] == doc.unitTypes[m] &&
                             sameSite(unitSite(doc, k), unitSite(doc, m)))
                    << c.name << ": atoms " << k << " and " << m << " coincide";
        }
        EXPECT_EQ(counts, c.counts) << c.name;
    }
}

// Each setting's operators are a group (their products add nothing), and
// they name their own setting, or an earlier one with the very same
// operators (origin choice 1 of Ccce looks the same along a and b).
TEST(OperatorGroups, EveryTabulatedSettingIsClosedAndFoundByItsOperators) {
    std::string message;
    const std::vector<TabulatedSetting> settings = readTabulatedSettings(PROGRAM_DIR, message);
    ASSERT_EQ(settings.size(), 530u) << message;
    for (size_t k = 0; k < settings.size(); ++k) {
        const TabulatedSetting& setting = settings[k];
        auto group = groupOfOperators(setting.operations);
        ASSERT_TRUE(group) << setting.key;
        EXPECT_EQ(group->size(), setting.operations.size()) << setting.key;
        const std::string found = settingOfOperators(settings, *group);
        if (found != setting.key) {
            auto earlier = std::find_if(settings.begin(), settings.begin() + long(k),
                                        [&](const TabulatedSetting& s) { return s.key == found; });
            ASSERT_NE(earlier, settings.begin() + long(k)) << setting.key << " found as " << found;
            EXPECT_EQ(std::stoi(found), std::stoi(setting.key));
            EXPECT_TRUE(sameOperatorSet(earlier->operations, setting.operations)) << setting.key;
        }
    }
}

TEST(OperatorGroups, GeneratorsCloseIntoTheirGroupWithinWholeCells) {
    auto parse = [](const std::vector<std::string>& lines) {
        std::vector<SymmetryOperation> ops;
        for (const std::string& line : lines) {
            auto op = parseSymmetryOperation(line);
            EXPECT_TRUE(op) << line;
            if (op) ops.push_back(*op);
        }
        return ops;
    };
    std::string message;
    const std::vector<TabulatedSetting> settings = readTabulatedSettings(PROGRAM_DIR, message);
    struct Case {
        std::vector<std::string> generators;
        size_t order;
        std::string key;
    };
    const Case cases[] = {
        // 0.3333 for 1/3, and translations beyond the cell
        {{"-y,x-y,z+1.3333", "y,x,-z"}, 6, "152"},
        {{"-y,x-y,z+1/3", "y,x,-z+2"}, 6, "152"},
        {{"-x+1/2,y+1/2,-z+1/2", "-x,-y,-z"}, 4, "14:b2"},
        {{"x,y,z"}, 1, "1"},
        {{"x+y,y,z"}, 0, ""},  // a shear: its powers never close
    };
    for (const Case& c : cases) {
        auto group = groupOfOperators(parse(c.generators));
        if (c.order == 0) {
            EXPECT_FALSE(group) << c.generators[0];
            continue;
        }
        ASSERT_TRUE(group) << c.generators[0];
        EXPECT_EQ(group->size(), c.order) << c.generators[0];
        if (!c.key.empty()) {
            EXPECT_EQ(settingOfOperators(settings, *group), c.key) << c.generators[0];
        }
    }
}
