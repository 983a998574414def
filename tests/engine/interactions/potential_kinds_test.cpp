#include "interactions/potential_kinds.h"

#include "interaction_fixture.h"

using namespace zuro;

namespace {
class PotentialKindsTest : public InteractionTest {};
}  // namespace

// Each "poten" word finds its own row and no other, and a "poten" line that
// needs no further operand chooses that row; every row has its force and
// energy routines; a code no row has falls back to the pair potentials, and
// a word no row has finds none.
TEST_F(PotentialKindsTest, PotenWordsFindTheirRows) {
    int rows = 0;
    for (int code = 1; code < 64; ++code) {
        const PotentialKind& row = POTENTIAL_KIND_ROW(code);
        if (row.code != code) {
            EXPECT_EQ(&row, &POTENTIAL_KIND_ROW(KIND_NONE)) << code;
            continue;
        }
        ++rows;
        EXPECT_TRUE(row.forces && row.energy) << code;
        ASSERT_NE(row.keyword, nullptr) << code;
        EXPECT_EQ(FIND_POTEN_KEYWORD(row.keyword), &row) << row.keyword;
        if (row.alias) {
            EXPECT_EQ(FIND_POTEN_KEYWORD(row.alias), &row) << row.alias;
        }
        if (row.readPoten == POTEN_PLAIN || row.readPoten == POTEN_WITH_TABLE) {
            exec(std::string("poten 1 2 ") + row.keyword);
            EXPECT_EQ(&CURRENT_POTENTIAL_KIND(), &row) << row.keyword;
        }
    }
    EXPECT_GT(rows, 0);
    const PotentialKind& pairs = POTENTIAL_KIND_ROW(KIND_NONE);
    EXPECT_TRUE(pairs.pairSum && pairs.forces && pairs.energy);
    for (const char* word : {"", "spline", "morse_", "SW"}) EXPECT_EQ(FIND_POTEN_KEYWORD(word), nullptr) << word;
}
