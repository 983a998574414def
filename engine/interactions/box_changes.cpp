#include "interactions/box_changes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/particles.h"
#include "interactions/box_geometry.h"
#include "interactions/neighbour_list.h"
#include "interactions/potential_kinds.h"

namespace zuro {

namespace {

// The reach of the many-body kind in use (internal length units), 0 for the
// pair kinds.
struct ManyBodyReach {
    const char* kind;
    double reach;
};

ManyBodyReach manyBodyReach() {
    // Without a length unit the force routines refuse to run.
    if (!(G.LENGTH_UNIT > 0.0)) return {"", 0.0};
    const PotentialKind& kind = CURRENT_POTENTIAL_KIND();
    if (!kind.reach) return {"", 0.0};
    return {kind.keyword, kind.reach()};
}

}  // namespace

void FOLD_INTO_BOX() {
    const MinimumImage m = MinimumImage::fromState();
    if (!m.any) return;
    const int last = LAST_WRAPPED_PARTICLE();
    double* p = G.POSITIONS.data();
    double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
    for (int i = 1; i <= last; ++i) {
        double s[3];
        const double* r = p + 3 * static_cast<size_t>(i);
        REDUCED(m.inv, r[0], r[1], r[2], s[0], s[1], s[2]);
        for (int k = 0; k < 3; ++k) {
            lo[k] = i == 1 ? s[k] : std::min(lo[k], s[k]);
            hi[k] = i == 1 ? s[k] : std::max(hi[k], s[k]);
        }
    }
    bool spread = false;
    for (int k = 0; k < 3; ++k) spread = spread || (m.periodic[k] && hi[k] - lo[k] > 1.5 * m.L[k]);
    if (!spread) return;
    for (int i = 1; i <= last; ++i) {
        double s[3];
        double* r = p + 3 * static_cast<size_t>(i);
        REDUCED(m.inv, r[0], r[1], r[2], s[0], s[1], s[2]);
        for (int k = 0; k < 3; ++k) {
            if (m.periodic[k]) s[k] -= m.L[k] * std::floor(s[k] / m.L[k]);
        }
        for (int x = 0; x < 3; ++x) r[x] = s[0] * m.a[x] + s[1] * m.b[x] + s[2] * m.c[x];
    }
    // A list built from the old places may miss pairs.
    if (G.LIST_ON) INVALIDATE_NEIGHBOUR_LIST();
}

void CHECKBOXSIZE() {
    // 0 leaves a direction open; a negative or endless length is no box.
    const double lengths[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    for (int k = 0; k < 3; ++k) {
        if (std::isfinite(lengths[k]) && lengths[k] >= 0.0) continue;
        char value[32];
        std::snprintf(value, sizeof value, "%g", lengths[k]);
        ERR_MSG(ERROR_IN_COMMAND() + "the box length along " + "abc"[k] + " is " + value +
                ": a box length is 0 (open) or positive");
    }
    const double edge[3] = {VECTOR_LENGTH(G.CELL_A) * G.BOX_LX, VECTOR_LENGTH(G.CELL_B) * G.BOX_LY, VECTOR_LENGTH(G.CELL_C) * G.BOX_LZ};
    double rmax = 0.0;
    for (int s = 1; s <= N_PAIR_SLOTS; ++s) rmax = std::max(rmax, std::sqrt(G.PAIR_POT[static_cast<size_t>(s)].RC_SQ));
    // The direct Coulomb sum uses the minimum image too, so its cut-off
    // counts; the real-space Ewald sum takes every image within a cut-off
    // past half the box (ewald_images.h), so its cut-off is shown but not
    // tested.
    if (G.DIRECT_COULOMB) rmax = std::max(rmax, std::fabs(G.EWALD_RCUT));
    // So do the partners of the many-body kinds.
    const ManyBodyReach manyBody = manyBodyReach();
    const bool manyBodyDecides = manyBody.reach > rmax;
    rmax = std::max(rmax, manyBody.reach);
    if (G.FRESH_START) {
        const char* label[3] = {"box size a=", "box size b=", "box size c="};
        for (int k = 0; k < 3; ++k) CONSOLE_LINE(FreeLine().text(label[k]).f64(edge[k] * G.LENGTH_UNIT));
        const double shown = G.EWALD_ON ? std::max(rmax, std::fabs(G.EWALD_RCUT)) : rmax;
        CONSOLE_LINE(FreeLine().text("max cutoff radius=").f64(shown * G.LENGTH_UNIT));
    }
    // In a skewed cell a sphere of the cut-off must fit between opposite
    // faces, so the width across each direction is what is tested.
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const auto angstrom = [](double length) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6g", length * G.LENGTH_UNIT);
        return std::string(text) + " A";
    };
    for (int k = 0; k < 3; ++k) {
        if (box[k] == 0.0) continue;
        if (2.0 * rmax < CELL_WIDTH(k)) continue;
        // The width the run has now (a clamp or the Hugoniostat may have
        // compressed the box since the start), so that the user knows by
        // how much the box or the cut-off must change.
        const std::string width = "the box is " + angstrom(CELL_WIDTH(k)) + " across " + "abc"[k];
        if (manyBodyDecides)
            ERR_MSG(std::string(" Error in subroutine CheckBoxSize:periodic box must be > 2*cutoff radius of the ") +
                    manyBody.kind + " potential, " + angstrom(manyBody.reach) + "; " + width);
        ERR_MSG(" Error in subroutine CheckBoxSize:periodic box must be > 2*max cutoff radius: " + width +
                ", the largest cut-off " + angstrom(rmax));
    }
}

void SCALE_BOX(const std::array<double, 3>& f, bool selectedOnly) {
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        if (selectedOnly && G.SELECTED[static_cast<size_t>(i)] == 0) continue;
        POS_X(i) *= f[0];
        POS_Y(i) *= f[1];
        POS_Z(i) *= f[2];
    }
    G.BOX_LX *= f[0];
    G.BOX_LY *= f[1];
    G.BOX_LZ *= f[2];
    for (size_t a = 0; a < 3; ++a) G.BOX_EDGE[a] *= f[a];
    // Whether or not the skin test would see these moves: the list is built
    // afresh.
    G.LIST_REBUILD = true;
    if (G.LIST_ON) INVALIDATE_NEIGHBOUR_LIST();
}

}  // namespace zuro
