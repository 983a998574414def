#include "interactions/potential_kinds.h"

#include <set>
#include <string>

#include "../workbench/tasks/pair_kind_list.h"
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

// The workbench's kinds and the engine's "poten" words held against each
// other: each kind the workbench writes after "poten ti tj" chooses a row of
// the engine, and each row is offered by the workbench but for the kinds
// only a script written by hand uses.
TEST_F(PotentialKindsTest, TheWorkbenchOffersTheEnginesKinds) {
    std::set<const PotentialKind*> offered;
    for (const PairKindRow& kindRow : PAIR_KIND_ROWS) {
        const char* kind = kindRow.word;
        SCOPED_TRACE(kind);
        std::string word(kind);
        word = word.substr(0, word.find(' '));
        TO_LOWER_CASE(word);
        const PotentialKind* row = FIND_POTEN_KEYWORD(word);
        ASSERT_NE(row, nullptr);
        offered.insert(row);
        if (row->readPoten == POTEN_EAM) continue;  // its line names a file, read at once
        exec(std::string("poten 1 2 ") + kind);
        EXPECT_EQ(&CURRENT_POTENTIAL_KIND(), row);
    }
    // The Ewald sum alone (a test of the sum), the Siesta engine and RGL.
    const std::set<std::string> scriptOnly = {"ewaldtest", "siesta", "rgl"};
    for (int code = 1; code < 64; ++code) {
        const PotentialKind& row = POTENTIAL_KIND_ROW(code);
        if (row.code != code) continue;
        EXPECT_NE(offered.count(&row) == 1, scriptOnly.count(row.keyword) == 1)
            << row.keyword << ": offered by the workbench, or listed here as a kind of scripts only, not both";
    }
}
