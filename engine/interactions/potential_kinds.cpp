#include "interactions/potential_kinds.h"

#include "core/err_msg.h"
#include "core/globals.h"

namespace zuro {

namespace {

const PotentialKind* table = nullptr;
int tableRows = 0;

// Every look-up starts here: a program that never filled the table learns so
// at its first kind, not from a "poten" word that seems unknown.
void requireRows() {
    if (tableRows == 0)
        ERR_MSG("Error in the potential kinds: the table of kinds was not filled when the program started");
}

}  // namespace

void SET_POTENTIAL_KINDS(const PotentialKind* rows, int count) {
    table = rows;
    tableRows = count;
}

const PotentialKind& POTENTIAL_KIND_ROW(int code) {
    requireRows();
    const PotentialKind* pairs = &table[0];
    for (int r = 0; r < tableRows; ++r) {
        if (table[r].code == code) return table[r];
        if (table[r].code == KIND_NONE) pairs = &table[r];
    }
    return *pairs;
}

const PotentialKind& CURRENT_POTENTIAL_KIND() { return POTENTIAL_KIND_ROW(G.POTENTIAL_KIND); }

const PotentialKind* FIND_POTEN_KEYWORD(const std::string& word) {
    requireRows();
    for (int r = 0; r < tableRows; ++r) {
        const PotentialKind& k = table[r];
        if (k.keyword && word == k.keyword) return &k;
        if (k.alias && word == k.alias) return &k;
    }
    return nullptr;
}

}  // namespace zuro
