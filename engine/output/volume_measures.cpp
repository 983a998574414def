/*
 * Measures groups of particles and supplies the volumes and sums that stresses are based on. The
 * geometric measures visit their group through forEachMember and build on each other: strains
 * compare mean offsets, which are taken from the centre particle. The volume of the whole system
 * comes from the cell vectors, with the particles' extent standing in along open directions.
 * STRESS_IN_VOLUMES differs from the rest in that it overwrites the shared force arrays and stress
 * sums.
 */
#include "output/volume_measures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/globals.h"
#include "core/particles.h"
#include "interactions/box_geometry.h"
#include "interactions/energy.h"
#include "interactions/forces.h"
#include "interactions/potential_kinds.h"

namespace zuro {

namespace {

// Calls fn(i) for every particle of the group, in member order.
template <typename Fn>
void forEachMember(int group, Fn fn) {
    if (group == 0) {
        for (int i = 1; i <= G.N_PARTICLES; ++i) fn(i);
        return;
    }
    const int first = GET_OFFSET(group);
    const int n = G.VOL_COUNT[static_cast<size_t>(group)];
    for (int j = 0; j < n; ++j) fn(G.VOL_MEMBERS[static_cast<size_t>(first + j)]);
}

int groupSize(int group) { return group == 0 ? G.N_PARTICLES : G.VOL_COUNT[static_cast<size_t>(group)]; }

std::array<double, 3> position(int i) { return {POS_X(i), POS_Y(i), POS_Z(i)}; }

}  // namespace

void GET_CUBE_SIZE(double& lx, double& ly, double& lz, int group) {
    std::array<double, 3> lo{}, hi{};
    // The first member seeds both bounds; starting from the zeros would pull the origin into the
    // extent. An empty group keeps the zeros.
    bool first = true;
    forEachMember(group, [&](int i) {
        const std::array<double, 3> r = position(i);
        for (size_t a = 0; a < 3; ++a) {
            lo[a] = first ? r[a] : std::min(lo[a], r[a]);
            hi[a] = first ? r[a] : std::max(hi[a], r[a]);
        }
        first = false;
    });
    lx = std::fabs(hi[0] - lo[0]);
    ly = std::fabs(hi[1] - lo[1]);
    lz = std::fabs(hi[2] - lo[2]);
}

double VOL(int group) {
    double lx, ly, lz;
    GET_CUBE_SIZE(lx, ly, lz, group);
    return lx * ly * lz;
}

void GET_CENTER_ATOM(int& center, int group) {
    center = 1;
    const int n = groupSize(group);
    if (n <= 0) return;
    std::array<double, 3> mean{};
    forEachMember(group, [&](int i) {
        const std::array<double, 3> r = position(i);
        for (size_t a = 0; a < 3; ++a) mean[a] += r[a];
    });
    for (double& m : mean) m /= n;
    // The mean needs a complete pass of its own before distances can be compared. The strict
    // comparison below keeps the earliest of equally near members.
    double best = std::numeric_limits<double>::infinity();
    forEachMember(group, [&](int i) {
        const std::array<double, 3> r = position(i);
        const double dx = r[0] - mean[0], dy = r[1] - mean[1], dz = r[2] - mean[2];
        const double d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < best) {
            best = d2;
            center = i;
        }
    });
}

void GET_AVR_DXDYDZ(double& dx, double& dy, double& dz, int group) {
    dx = dy = dz = 0.0;
    const int n = groupSize(group);
    // One member has no offsets to average.
    if (n < 2) return;
    int c = 1;
    GET_CENTER_ATOM(c, group);
    const std::array<double, 3> rc = position(c);
    forEachMember(group, [&](int i) {
        if (i == c) return;
        const std::array<double, 3> r = position(i);
        dx += std::fabs(r[0] - rc[0]);
        dy += std::fabs(r[1] - rc[1]);
        dz += std::fabs(r[2] - rc[2]);
    });
    // The centre particle was skipped, hence n - 1. For x = 0, 1 and 5 the mean is 2, the centre
    // is the particle at 1, and the offsets 1 and 4 average to 2.5.
    dx /= n - 1;
    dy /= n - 1;
    dz /= n - 1;
}

void DEFORM_AVR_DXDYDZ(double& ex, double& ey, double& ez, int group) {
    double d[3];
    GET_AVR_DXDYDZ(d[0], d[1], d[2], group);
    const auto& d0 = G.MEAN_OFFSET0[static_cast<size_t>(group)];
    double e[3];
    // A reference offset of 2.0 and a present one of 2.5 give a strain of 0.25. MEAN_OFFSET0 must
    // hold the group's reference before this is called.
    for (size_t a = 0; a < 3; ++a) e[a] = d0[a] != 0.0 ? (d[a] - d0[a]) / d0[a] : 0.0;
    ex = e[0];
    ey = e[1];
    ez = e[2];
}

double THINNEST_VOLUME() {
    double rc2 = 0.0;
    // The cut-offs are compared as squares, so one square root after the loop is enough.
    for (int s = 1; s <= N_PAIR_SLOTS; ++s) rc2 = std::max(rc2, G.PAIR_POT[static_cast<size_t>(s)].RC_SQ);
    double reach = std::sqrt(rc2);
    const PotentialKind& kind = CURRENT_POTENTIAL_KIND();
    if (kind.reach && G.LENGTH_UNIT > 0.0) reach = std::max(reach, kind.reach());
    return std::max(reach, 1.0 / G.LENGTH_UNIT);
}

double STRESS_SYSTEM_VOLUME(char* flat) {
    if (flat) *flat = 0;
    if (G.FULLY_PERIODIC) return BOX_VOLUME();
    const double thinnest = THINNEST_VOLUME();
    const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
    const std::array<double, 3>* cell[3] = {&G.CELL_A, &G.CELL_B, &G.CELL_C};
    const double cellVolume = std::fabs(DOT(G.CELL_A, CROSS(G.CELL_B, G.CELL_C)));
    std::array<double, 3> edge[3];
    for (size_t k = 0; k < 3; ++k) {
        double length = box[k];
        // A box length of 0 marks an open direction. Row k of the inverse cell turns a position
        // into its coordinate along cell vector k, so this also works for skewed cells.
        if (length == 0.0) {
            // The particles' extent in units of the cell vector.
            const double* row = G.CELL_INV.data() + 3 * k;
            double lo = std::numeric_limits<double>::infinity(), hi = -lo;
            for (int i = 1; i <= G.N_PARTICLES; ++i) {
                const double s = row[0] * POS_X(i) + row[1] * POS_Y(i) + row[2] * POS_Z(i);
                lo = std::min(lo, s);
                hi = std::max(hi, s);
            }
            length = hi > lo ? hi - lo : 0.0;
            // Their thickness across the other two directions: a single
            // layer, whose thickness is only that of its atoms' vibrations
            // and ripples, has no volume.
            const std::array<double, 3> normal = CROSS(*cell[(k + 1) % 3], *cell[(k + 2) % 3]);
            // Cell volume over the area spanned by the other two vectors is the cell's height
            // along their normal. With a height of 10 and coordinates from 0.2 to 0.5, length is
            // 0.3 and the layer is 3 thick.
            const double across = cellVolume / VECTOR_LENGTH(normal);
            // The negated comparison also treats a NaN thickness as flat. Without particles length
            // is 0, which ends here too.
            if (!(length * across >= thinnest)) {
                length = 0.0;
                // Only the first flat direction is named; a later one leaves the letter alone. A
                // single zero edge already makes the triple product below 0.
                if (flat && *flat == 0) *flat = static_cast<char>('a' + k);
            }
        }
        for (size_t c = 0; c < 3; ++c) edge[k][c] = length * (*cell[k])[c];
    }
    return std::fabs(DOT(edge[0], CROSS(edge[1], edge[2])));
}

void STRESS_IN_VOLUMES() {
    // For such a kind the function leaves forces and stress sums untouched.
    if (CURRENT_POTENTIAL_KIND().volumeStressInWholePass) return;
    for (int k = 1; k <= G.N_VOLUMES; ++k) {
        // The forces are cleared even with stresses off, and again for each volume, so that one
        // volume's forces do not carry over into the next evaluation.
        std::fill(G.FORCE_X.begin(), G.FORCE_X.end(), 0.0);
        std::fill(G.FORCE_Y.begin(), G.FORCE_Y.end(), 0.0);
        std::fill(G.FORCE_Z.begin(), G.FORCE_Z.end(), 0.0);
        if (!G.STRESS_ON) continue;
        const size_t v = static_cast<size_t>(k);
        // Only slot k is reset, which preserves the sums already obtained for the other volumes.
        // The virial step has to follow the force evaluation for the same k.
        for (auto& component : G.STRESS_SUM) component[v] = 0.0;
        CALC_FORCES_DIRECT(k);
        STRESS_FROM_VIRIAL(k);
    }
}

}  // namespace zuro
