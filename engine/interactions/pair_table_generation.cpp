/*
 * Turns analytic pair forms into tables at the start of a run. For each pending pair the energy is
 * sampled on an even grid of distances, written to a file, and then stored in the slot in internal
 * units, after which the derivative table is built from it. The slot's range is in input units
 * until the very end of the sampling routine.
 */
#include "interactions/pair_table_generation.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "interactions/pair_kinds.h"
#include "interactions/tables.h"

namespace zuro {

void INITPOTEN(int s, int ti, int tj) {
    PairSlot& p = G.PAIR_POT[static_cast<size_t>(s)];
    const int n = p.N_POINTS;
    if (n < 6) ERR_MSG("ERROR IN InitPoten: a table needs at least 6 points");
    // Written as a negated comparison so that a NaN bound is refused too.
    if (!(p.R_MAX > p.R_MIN) || p.R_MIN <= 0.0)
        ERR_MSG("ERROR IN InitPoten: the table range needs 0 < rmin < rmax");
    // The file's stem names the form; a form without one has no table.
    const char* stem = nullptr;
    forEachPairForm([&]<int F>() {
        if (p.KIND != PairFormAt<F>::KIND) return false;
        stem = PairFormAt<F>::TABLE_STEM;
        return true;
    });
    if (stem == nullptr) ERR_MSG("ERROR IN InitPoten: Invalid potential");
    REQUIRE_FORCE_UNITS();
    // n points span n - 1 steps: from 1 to 6 with 11 points, h is 0.5.
    const double h = (p.R_MAX - p.R_MIN) / (n - 1);
    std::vector<double> u(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) {
        const double r = p.R_MIN + (k - 1) * h;
        const double ri = r / G.LENGTH_UNIT;
        // Sampled into a local vector before the slot is marked TABULATED, while its analytic form
        // still answers.
        u[static_cast<size_t>(k - 1)] = PAIR_ENERGY(ri * ri, s) * G.ENERGY_UNIT;
    }
    p.pot_tab.change().assign(static_cast<size_t>(n), 0.0);
    p.TABULATED = true;
    p.GENERATED = false;

    const std::string name = std::string(stem) + std::to_string(ti) + std::to_string(tj) + ".pot";
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(name.c_str(), "w"), &std::fclose);
    if (!f) ERR_MSG("Error in WRITE: Can't create file");
    std::string text = fmtA(4, "PAIR") + fmtI(3, ti) + fmtI(3, tj) + fmtI(9, n) + fmtF(12, 6, p.R_MIN) +
                       fmtF(12, 6, p.R_MAX) + "\n";
    // Three values to a line, the last line possibly shorter: 7 points give 3, 3 and 1.
    for (int k = 0; k < n; k += 3) {
        text += "  ";
        for (int j = k; j < k + 3 && j < n; ++j) text += fmtE(15, 6, u[static_cast<size_t>(j)]);
        text += "\n";
    }
    // Buffered text may fail to reach the disk only at closing, so that result counts as well;
    // release() prevents a second close.
    if (std::fputs(text.c_str(), f.get()) < 0 || std::fclose(f.release()) != 0)
        ERR_MSG("Error in WRITE: Can't create file");
    CONSOLE_LINE(" Table was generated.");

    // Kept as the table reader keeps a table read from that file.
    std::vector<double>& points = p.pot_tab.change();
    for (int k = 0; k < n; ++k) points[static_cast<size_t>(k)] = u[static_cast<size_t>(k)] / G.ENERGY_UNIT;
    // Converted after the header is written. Another call would divide again, which the cleared
    // GENERATED flag prevents in INIT_GENERATED_TABLES.
    p.R_MIN /= G.LENGTH_UNIT;
    p.R_MAX /= G.LENGTH_UNIT;
    p.R_STEP = h / G.LENGTH_UNIT;
}

void INIT_GENERATED_TABLES() {
    for (int i = 1; i <= MAX_TYPES; ++i) {
        for (int j = i; j <= MAX_TYPES; ++j) {
            const int s = PAIR_SLOT(i, j);
            const PairSlot& p = G.PAIR_POT[static_cast<size_t>(s)];
            if (p.KIND == 0 || !p.GENERATED) continue;
            INITPOTEN(s, i, j);
            FORM_DUDR_TABLE(s);
        }
    }
}

}  // namespace zuro
