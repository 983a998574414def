// The crystal builder's choice of space group, setting and cell parameters,
// on the program's own space-group tables.
#include "builders/space_group_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "builder_fixture.h"

namespace {

// Checks the free functions that lead from a space-group filter to a drawn cell, using the shared
// tables from reference(), which the tests only read. A filter gives a range of group numbers and
// table rows, and the symbol lists are built from it. A symbol leads back to a group number, and
// the number together with a setting decides which cell parameters stay editable. The parameter
// texts finally become cell vectors. The fixture adds only a search helper, so the tests share no
// changing state and can run in any order.
class SpaceGroupChoiceTest : public BuilderTest {
protected:
    // Whole strings are compared, so "P1" is not found through "P121".
    static bool contains(const std::vector<std::string>& list, const std::string& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    }
};

TEST_F(SpaceGroupChoiceTest, FiltersCoverTheCrystalSystems) {
    const ReferenceData& g = reference();
    struct Case {
        int filter;
        const char* name;
        int firstNumber, lastNumber;
        CrystalSystem system;
    };
    const Case cases[] = {
        {1, "Triclinic", 1, 2, CrystalSystem::Triclinic},        {2, "Monoclinic", 3, 15, CrystalSystem::Monoclinic},
        {3, "Orthorhombic", 16, 74, CrystalSystem::Orthorhombic}, {4, "Tetragonal", 75, 142, CrystalSystem::Tetragonal},
        {5, "Trigonal", 143, 167, CrystalSystem::Trigonal},       {6, "Hexagonal", 168, 194, CrystalSystem::Hexagonal},
        {7, "Cubic", 195, 230, CrystalSystem::Cubic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(groupFilterName(c.filter), c.name);
        const GroupRange r = groupFilterRange(c.filter);
        EXPECT_EQ(r.firstNumber, c.firstNumber);
        EXPECT_EQ(r.lastNumber, c.lastNumber);
        // The rows of the range are exactly the rows of its numbers.
        EXPECT_EQ(g.firstSpaceGroupRow(c.firstNumber), r.firstRow);
        // The group after the range must start on the very next row, which rules out gaps and
        // overlaps between systems. Group 231 does not exist, so after the cubic range the lookup
        // has to give 530, one past the last row, 529.
        EXPECT_EQ(g.firstSpaceGroupRow(c.lastNumber + 1), c.lastNumber == 230 ? 530 : r.lastRow + 1);
        EXPECT_EQ(crystalSystemOfGroup(c.firstNumber), c.system);
        EXPECT_EQ(crystalSystemOfGroup(c.lastNumber), c.system);
        // Each listed symbol must resolve to a number inside its own system. The monoclinic list
        // also holds alternatives such as P121, so the lookup has to know those as well.
        for (const std::string& symbol : filterSymbols(g, c.filter)) {
            const int n = g.findSpaceGroupNumber(symbol);
            EXPECT_TRUE(n >= c.firstNumber && n <= c.lastNumber) << symbol;
        }
    }
    EXPECT_STREQ(groupFilterName(0), "All");
    EXPECT_EQ(groupFilterRange(0).lastRow, 529);
    EXPECT_EQ(filterSymbols(g, 1), (std::vector<std::string>{"P1", "P-1"}));
    EXPECT_EQ(filterSymbols(g, 7).front(), g.spaceGroupSymbols[488]);
}

TEST_F(SpaceGroupChoiceTest, SymbolListsHoldEachTableSymbolOnceAndAlternativesWhereAsked) {
    const ReferenceData& g = reference();
    const std::vector<std::string> all = filterSymbols(g, 0);
    const std::set<std::string> unique(g.spaceGroupSymbols.begin(), g.spaceGroupSymbols.end());
    // The set drops symbols that repeat across settings, so a list that kept one entry per table
    // row would be longer and fail here.
    EXPECT_EQ(all.size(), unique.size());
    EXPECT_EQ(std::count(all.begin(), all.end(), "Fd-3m"), 1);  // two settings, one symbol
    // The monoclinic alternatives (row "3:b P2 = P121") only in the monoclinic
    // list and in the list of an opening builder.
    EXPECT_FALSE(contains(all, "P121"));
    const std::vector<std::string> monoclinic = filterSymbols(g, 2);
    EXPECT_TRUE(contains(monoclinic, "P121"));
    EXPECT_TRUE(contains(monoclinic, "C2"));
    const std::vector<std::string> opening = allSymbols(g);
    EXPECT_TRUE(contains(opening, "P121"));
    EXPECT_TRUE(contains(opening, "Fd-3m"));
    EXPECT_GT(opening.size(), all.size());
    for (const std::string& symbol : opening) EXPECT_GT(g.findSpaceGroupNumber(symbol), 0) << symbol;
}

TEST_F(SpaceGroupChoiceTest, SettingNamesOfGroups) {
    const ReferenceData& g = reference();
    EXPECT_EQ(settingNamesOfGroup(g, 166), (std::vector<std::string>{"Hexagonal", "Rhombohedral"}));
    EXPECT_EQ(settingNamesOfGroup(g, 227), (std::vector<std::string>{"Origin_1", "Origin_2"}));
    EXPECT_TRUE(settingNamesOfGroup(g, 225).empty());
    // An orthorhombic group whose first key has no code lists "None".
    const std::vector<std::string> names = settingNamesOfGroup(g, 17);
    // An assertion that stops the test, because names[0] below would read past the end of an empty
    // list.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "None");
}

// The rule decides what joins the alternatives: Symbol puts the group's symbol first, Number gives
// the alternatives alone, and Setting leaves out the one already chosen.
TEST_F(SpaceGroupChoiceTest, OtherNamesOfMonoclinicGroups) {
    const ReferenceData& g = reference();
    // Row "3:c P2 = P112": first alternative P112, no second.
    EXPECT_EQ(otherNames(g, 3, "c", "P2", OtherNamesRule::Symbol), (std::vector<std::string>{"P2", "P112"}));
    EXPECT_EQ(otherNames(g, 3, "c", "P2", OtherNamesRule::Number), (std::vector<std::string>{"P112"}));
    // P112 is the only alternative of this row and is already chosen, so nothing remains.
    EXPECT_EQ(otherNames(g, 3, "c", "P112", OtherNamesRule::Setting), (std::vector<std::string>{}));
    // Row "5:b2 C2 = A121 = A2": two alternatives.
    EXPECT_EQ(otherNames(g, 5, "b2", "C2", OtherNamesRule::Symbol), (std::vector<std::string>{"C2", "A121", "A2"}));
    EXPECT_EQ(otherNames(g, 5, "b2", "A2", OtherNamesRule::Setting), (std::vector<std::string>{"A121"}));
    // A key the tables lack: the setting stands for both alternatives.
    EXPECT_EQ(otherNames(g, 5, "zz", "C2", OtherNamesRule::Opening), (std::vector<std::string>{"zz", "zz"}));
    EXPECT_TRUE(otherNames(g, 16, "", "P222", OtherNamesRule::Symbol).empty());
    // Groups 2 and 15 lie on either side of a limit: only the monoclinic groups, 3 to 15, have
    // other names.
    EXPECT_FALSE(hasOtherNames(2));
    EXPECT_TRUE(hasOtherNames(15));
}

TEST_F(SpaceGroupChoiceTest, CrystalSystemLocksTheParameters) {
    // All six texts differ, so a copied or replaced value shows: b turning from 4 into 3 can only
    // have come from a.
    const ParameterTexts typed{"3", "4", "5", "70", "80", "100"};
    struct Case {
        int group;
        const char* setting;
        // The order is a, b, c, alpha, beta, gamma, as in the texts.
        std::array<bool, 6> enabled;
        ParameterTexts texts;
        const char* label;
    };
    // A locked field is rewritten as well as disabled. On rhombohedral axes alpha stays editable,
    // yet its typed 70 is reset to 90 along with the other angles.
    const Case cases[] = {
        {2, "", {1, 1, 1, 1, 1, 1}, {"3", "4", "5", "70", "80", "100"}, "Crystal system: Triclinic"},
        {14, "b", {1, 1, 1, 0, 1, 0}, {"3", "4", "5", "90", "80", "90"}, "Crystal system: Monoclinic"},
        {62, "", {1, 1, 1, 0, 0, 0}, {"3", "4", "5", "90", "90", "90"}, "Crystal system: Orthorhombic"},
        {139, "", {1, 0, 1, 0, 0, 0}, {"3", "3", "5", "90", "90", "90"}, "Crystal system: Tetragonal"},
        {166, "Hexagonal", {1, 0, 1, 0, 0, 0}, {"3", "3", "5", "90", "90", "120"},
         "Crystal system: Trigonal(Hexagonal axes)"},
        {166, "Rhombohedral", {1, 0, 0, 1, 0, 0}, {"3", "3", "3", "90", "90", "90"},
         "Crystal system: Trigonal(Rhombohedral axes)"},
        {194, "", {1, 0, 1, 0, 0, 0}, {"3", "3", "5", "90", "90", "120"}, "Crystal system: Hexagonal"},
        {225, "", {1, 0, 0, 0, 0, 0}, {"3", "3", "3", "90", "90", "90"}, "Crystal system: Cubic"},
    };
    for (const Case& c : cases) {
        // Both rows of group 166 print the same trace, so the label or texts in the failure must
        // tell them apart.
        SCOPED_TRACE(c.group);
        const ParameterLocks locks = lockParameters(c.group, c.setting, typed);
        EXPECT_EQ(locks.enabled, c.enabled);
        EXPECT_EQ(locks.texts, c.texts);
        EXPECT_EQ(locks.label, c.label);
    }
    // Opening on rhombohedral axes keeps the document's alpha in all angles.
    const ParameterLocks opened = lockParameters(166, "Rhombohedral", typed, true);
    // The last argument marks the opening case: alpha's 70 replaces the typed 80 and 100, where
    // the same call without it gives 90 three times.
    EXPECT_EQ(opened.texts, (ParameterTexts{"3", "3", "3", "70", "70", "70"}));
    EXPECT_EQ(lockParameters(2, "", typed, true).texts, typed);
}

TEST_F(SpaceGroupChoiceTest, LockedFieldsFollowAAndAlpha) {
    // The two flags stand for b and c, in that order.
    EXPECT_EQ(lengthsFollowingA(2, ""), (std::array<bool, 2>{false, false}));
    EXPECT_EQ(lengthsFollowingA(62, ""), (std::array<bool, 2>{false, false}));
    EXPECT_EQ(lengthsFollowingA(139, ""), (std::array<bool, 2>{true, false}));
    EXPECT_EQ(lengthsFollowingA(160, "Hexagonal"), (std::array<bool, 2>{true, false}));
    EXPECT_EQ(lengthsFollowingA(160, "Rhombohedral"), (std::array<bool, 2>{true, true}));
    EXPECT_EQ(lengthsFollowingA(191, ""), (std::array<bool, 2>{true, false}));
    EXPECT_EQ(lengthsFollowingA(229, ""), (std::array<bool, 2>{true, true}));
    EXPECT_TRUE(anglesFollowAlpha(160, "Rhombohedral"));
    EXPECT_FALSE(anglesFollowAlpha(160, "Hexagonal"));
    // The setting text alone is not enough: group 229 is cubic, so its angles are fixed at 90
    // whatever the setting says.
    EXPECT_FALSE(anglesFollowAlpha(229, "Rhombohedral"));
}

TEST_F(SpaceGroupChoiceTest, CellVectorsOfTheTypedParameters) {
    // Holds the last accepted value of each parameter and is carried through all three calls, so
    // their order matters.
    std::array<double, 6> scratch{1, 1, 1, 90, 90, 90};
    Mat3 m = cellVectorsOfTexts({"2", "2", "2", "90", "90", "90"}, scratch);
    EXPECT_EQ(m, (Mat3{Vec3{2, 0, 0}, Vec3{0, 2, 0}, Vec3{0, 0, 2}}));
    m = cellVectorsOfTexts({"1", "1", "2", "90", "90", "120"}, scratch);
    // b lies along y and a is turned from it by gamma: with a = 1 and gamma = 120, x is sin 120 =
    // 0.866025 and y is cos 120 = -0.5.
    EXPECT_NEAR(m[0][0], 0.866025, 1e-6);
    EXPECT_NEAR(m[0][1], -0.5, 1e-12);
    EXPECT_EQ(m[0][2], 0.0);
    EXPECT_EQ(m[1], (Vec3{0, 1, 0}));
    // A text that is no parameter yet keeps the value read before.
    m = cellVectorsOfTexts({"", "0.", "2", "-5", "360", "abc"}, scratch);
    EXPECT_EQ(scratch[0], 1.0);
    EXPECT_EQ(scratch[1], 1.0);
    EXPECT_EQ(scratch[3], 90.0);
    EXPECT_EQ(scratch[4], 90.0);
    // The 120 comes from the second call, not from the starting 90, which shows that accepted
    // values are written back.
    EXPECT_EQ(scratch[5], 120.0);
    EXPECT_NEAR(m[0][1], -0.5, 1e-12);
}

}  // namespace
