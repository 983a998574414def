#include "interactions/potential_kinds.h"

#include "interaction_fixture.h"

using namespace zuro;

namespace {
class PotentialKindsTest : public InteractionTest {};

constexpr int everyCode[] = {KIND_NONE, KIND_MORSE, KIND_SW, KIND_TERSOFF, KIND_MORSEM, KIND_MARUYAMA,
                             KIND_BUCKINGHAM, KIND_EAM, KIND_EWALDTEST, KIND_BKS, KIND_ABINIT, KIND_SIESTA,
                             KIND_GAUSSIAN, KIND_LJ, KIND_RGL, KIND_MORSE_SHIFT};
}  // namespace

// Every kind has one row with its routines, found by its code and by each of
// its words; a code no "poten" word gives falls back to the pair potentials.
TEST_F(PotentialKindsTest, EveryKindHasOneRow) {
    for (const int code : everyCode) {
        const PotentialKind& row = POTENTIAL_KIND_ROW(code);
        EXPECT_EQ(row.code, code);
        EXPECT_NE(row.forces, nullptr) << code;
        EXPECT_NE(row.energy, nullptr) << code;
        if (code == KIND_NONE) {
            EXPECT_EQ(row.keyword, nullptr);
            continue;
        }
        ASSERT_NE(row.keyword, nullptr) << code;
        EXPECT_EQ(FIND_POTEN_KEYWORD(row.keyword), &row) << row.keyword;
        if (row.alias) {
            EXPECT_EQ(FIND_POTEN_KEYWORD(row.alias), &row) << row.alias;
        }
        // A "poten" line that needs no further operand chooses the row.
        if (row.readPoten == POTEN_PLAIN || row.readPoten == POTEN_WITH_TABLE) {
            exec(std::string("poten 1 2 ") + row.keyword);
            EXPECT_EQ(&CURRENT_POTENTIAL_KIND(), &row) << row.keyword;
        }
    }
    EXPECT_EQ(POTENTIAL_KIND_ROW(13).code, KIND_NONE);
    EXPECT_TRUE(POTENTIAL_KIND_ROW(13).pairSum);
    for (const char* word : {"", "spline", "morse_", "SW"}) EXPECT_EQ(FIND_POTEN_KEYWORD(word), nullptr) << word;
}
