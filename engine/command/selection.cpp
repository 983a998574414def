/*
 * Keeps a flag per particle in G.SELECTED and the number of set flags in G.N_SELECTED, and every
 * change here updates both together. SELEC reads the operands of a line and calls the matching
 * routine. Box, sphere, cylinder and type go through narrow, which tests only particles still
 * selected, so successive calls intersect. To choose from the whole set again, the selection has
 * to be reset with SELECT_ALL first.
 */
#include "command/selection.h"

#include "command/commands.h"
#include "command/err_msg.h"
#include "command/globals.h"
#include "command/layout.h"
#include "command/strings.h"

namespace zuro {

namespace {

size_t at(int i) { return static_cast<size_t>(i); }

// Keeps a selected particle selected only when `inside` says so, and counts
// what is left.
template <typename Test>
void narrow(Test inside) {
    int kept = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        // The old flag is tested first, so a particle dropped earlier can't come back here and
        // `inside` isn't called for it.
        if (G.SELECTED[at(i)] != 0 && inside(i)) {
            G.SELECTED[at(i)] = 1;
            ++kept;
        } else {
            G.SELECTED[at(i)] = 0;
        }
    }
    G.N_SELECTED = kept;
}

// Reads `count` calculator operands; false when one is missing.
bool readNumbers(const std::string& line, std::string& token, int& cursor, double* values, int count) {
    // Values read before a missing operand are already stored, so on false the array is only
    // partly filled and must not be used.
    for (int k = 0; k < count; ++k) {
        if (GET_TOKEN(line, token, cursor) == 0) return false;
        values[k] = GET_DOUBLE(token);
    }
    return true;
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

// Unlike the other selections this one prints no count. Narrowing afterwards leaves nothing
// selected until SELECT_ALL or INVERT_SELECT sets flags again.
void SELECT_NONE() {
    for (int i = 1; i <= G.N_PARTICLES; ++i) G.SELECTED[at(i)] = 0;
    G.N_SELECTED = 0;
}

void INVERT_SELECT() {
    int count = 0;
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        // The new flag is exactly 0 or 1, which lets the next line add it up as the count.
        G.SELECTED[at(i)] = G.SELECTED[at(i)] != 0 ? 0 : 1;
        count += G.SELECTED[at(i)];
    }
    G.N_SELECTED = count;
    MSG_SEL();
}

void SELECT_BOX(double x1, double y1, double z1, double x2, double y2, double z2) {
    narrow([&](int i) {
        const double x = POS_X(i), y = POS_Y(i), z = POS_Z(i);
        // Faces belong to the box. The corners aren't sorted: with x1 = 5 and x2 = 0 no particle
        // passes.
        return x1 <= x && x <= x2 && y1 <= y && y <= y2 && z1 <= z && z <= z2;
    });
    MSG_SEL();
}

void SELECT_SPHERE(double x0, double y0, double z0, double r) {
    narrow([&](int i) {
        const double dx = POS_X(i) - x0, dy = POS_Y(i) - y0, dz = POS_Z(i) - z0;
        // Comparing squares saves the root; a particle exactly at distance r stays selected.
        return dx * dx + dy * dy + dz * dz <= r * r;
    });
    MSG_SEL();
}

void SELECT_CYLINDER(int axis, double x0, double y0, double z0, double r, double top) {
    const double origin[3] = {x0, y0, z0};
    // The two directions across the axis, found cyclically: axis 2 (z) gives u = 0 and v = 1, axis
    // 0 (x) gives u = 1 and v = 2.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    narrow([&](int i) {
        const double p[3] = {POS_X(i), POS_Y(i), POS_Z(i)};
        const double du = p[u] - origin[u], dv = p[v] - origin[v];
        // `top` is a coordinate on the axis, not a height: origin 2 and top 8 keep positions from
        // 2 to 8, ends included.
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

void SELEC(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in SELECT: missing operand");
    if (CMP_STR(token, "all")) {
        SELECT_ALL();
    } else if (CMP_STR(token, "invert")) {
        INVERT_SELECT();
    } else if (CMP_STR(token, "box")) {
        double b[6];
        if (!readNumbers(line, token, cursor, b, 6)) ERR_MSG("ERROR in SELECT BOX: missing operand");
        SELECT_BOX(b[0], b[1], b[2], b[3], b[4], b[5]);
    } else if (CMP_STR(token, "type")) {
        if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in SELECT TYPE: missing operand");
        SELECT_TYPE(GET_INT(token));
    } else if (CMP_STR(token, "none")) {
        SELECT_NONE();
    } else if (CMP_STR(token, "sphere")) {
        double s[4];
        if (!readNumbers(line, token, cursor, s, 4)) ERR_MSG("ERROR in SELECT SPHERE: missing operand");
        SELECT_SPHERE(s[0], s[1], s[2], s[3]);
    } else if (CMP_STR(token, "cylinder")) {
        if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in SELECT CYLINDER: missing operand");
        // Set in each branch that goes on; the last one relies on ERR_MSG not returning.
        int axis;
        if (CMP_STR(token, "x")) axis = 0;
        else if (CMP_STR(token, "y")) axis = 1;
        else if (CMP_STR(token, "z")) axis = 2;
        else ERR_MSG("ERROR in SELECT CYLINDER: invalid operand");
        double c[5];
        if (!readNumbers(line, token, cursor, c, 5)) ERR_MSG("ERROR in SELECT CYLINDER: missing operand");
        SELECT_CYLINDER(axis, c[0], c[1], c[2], c[3], c[4]);
    } else {
        ERR_MSG("ERROR in SELECT: Invalid operand");
    }
}

}  // namespace zuro
