/*
 * Keeps the flags SELECTED of particles 1 to N_PARTICLES and their count N_SELECTED in step. The
 * box, sphere, cylinder and type selections pass a test to narrow, which can only drop particles,
 * so successive selections intersect and a fresh one needs SELECT_ALL first. readSelectionFile
 * only returns a list of indices and leaves the flags alone.
 */
#include "core/selection.h"

#include <fstream>

#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/strings.h"

namespace zuro {

namespace {

size_t at(int i) { return static_cast<size_t>(i); }

// Keeps a selected particle selected only when `inside` says so, and counts
// what is left.
template <typename Test>
void narrow(Test inside) {
    int kept = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        // The test runs only for particles still selected; any non-zero flag that passes is stored
        // as 1.
        if (G.SELECTED[at(i)] != 0 && inside(i)) {
            G.SELECTED[at(i)] = 1;
            ++kept;
        } else {
            G.SELECTED[at(i)] = 0;
        }
    }
    G.N_SELECTED = kept;
}

}  // namespace

void MSG_SEL() {
    CONSOLE_LINE(FreeLine().i32(G.N_SELECTED).text(" particles from ").i32(G.N_PARTICLES).text(" was selected "));
}

void SELECT_ALL() {
    for (int i = 1; i <= G.N_PARTICLES; ++i) G.SELECTED[at(i)] = 1;
    G.N_SELECTED = G.N_PARTICLES;
    MSG_SEL();
}

void SELECT_NONE() {
    for (int i = 1; i <= G.N_PARTICLES; ++i) G.SELECTED[at(i)] = 0;
    G.N_SELECTED = 0;
}

void INVERT_SELECT() {
    int count = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        G.SELECTED[at(i)] = G.SELECTED[at(i)] != 0 ? 0 : 1;
        // The flag just written is 0 or 1, so adding it counts the selected particles.
        count += G.SELECTED[at(i)];
    }
    G.N_SELECTED = count;
    MSG_SEL();
}

void SELECT_BOX(double x1, double y1, double z1, double x2, double y2, double z2) {
    narrow([&](int i) {
        const double x = POS_X(i), y = POS_Y(i), z = POS_Z(i);
        // Both faces count as inside; bounds given in reverse order select nothing.
        return x1 <= x && x <= x2 && y1 <= y && y <= y2 && z1 <= z && z <= z2;
    });
    MSG_SEL();
}

void SELECT_SPHERE(double x0, double y0, double z0, double r) {
    narrow([&](int i) {
        const double dx = POS_X(i) - x0, dy = POS_Y(i) - y0, dz = POS_Z(i) - z0;
        return dx * dx + dy * dy + dz * dz <= r * r;
    });
    MSG_SEL();
}

void SELECT_CYLINDER(int axis, double x0, double y0, double z0, double r, double top) {
    const double origin[3] = {x0, y0, z0};
    // The two directions across the axis: axis 1 (y) gives u = 2 (z) and v = 0 (x).
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    narrow([&](int i) {
        const double p[3] = {POS_X(i), POS_Y(i), POS_Z(i)};
        const double du = p[u] - origin[u], dv = p[v] - origin[v];
        // The lower end is the origin's coordinate on the chosen axis, x0 for axis 0, and `top` is
        // a coordinate, not a length: from 5 with top 8 the cylinder spans 5 to 8.
        return du * du + dv * dv <= r * r && origin[axis] <= p[axis] && p[axis] <= top;
    });
    MSG_SEL();
}

void SELECT_TYPE(int t) {
    narrow([&](int i) { return G.PARTICLE_TYPE[at(i)] == t; });
    // The type stays current even when no particle has it yet, so that a
    // following "mass", "q" or "diam" sets that type and never another one.
    G.CURRENT_TYPE = t;
    MSG_SEL();
}

SelectionFile readSelectionFile(const std::string& name, std::vector<int>& indices) {
    indices.clear();
    std::ifstream file(INPUT_FILE_PATH(name), std::ios::binary);
    if (!file) return SelectionFile::CantOpen;
    FreeReader in(file, name);
    long long count = 0;
    if (!in.readInt(count) || count < 0) return SelectionFile::BadData;
    for (long long k = 0; k < count; ++k) {
        in.skipRestOfLine();
        long long p = 0;
        // The range check comes before the cast, so the index fits an int. On BadData `indices`
        // still holds those read so far, so callers must look at the result first.
        if (!in.readInt(p) || p < 1 || p > G.N_PARTICLES) return SelectionFile::BadData;
        indices.push_back(static_cast<int>(p));
    }
    return SelectionFile::Ok;
}

}  // namespace zuro
