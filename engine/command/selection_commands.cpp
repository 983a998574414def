// "select": narrows, widens or inverts the selection.
#include <string>

#include "command/commands.h"
#include "core/err_msg.h"
#include "core/selection.h"
#include "core/strings.h"

namespace zuro {

namespace {

// Reads `count` calculator operands; false when one is missing.
bool readNumbers(const std::string& line, std::string& token, int& cursor, double* values, int count) {
    // Each call goes on from where the cursor stands and moves it past the operands taken, so the
    // values must come in the order the caller expects. `token` ends up holding the last operand
    // read.
    for (int k = 0; k < count; ++k) {
        if (GET_TOKEN(line, token, cursor) == 0) return false;
        values[k] = GET_DOUBLE(token);
    }
    return true;
}

}  // namespace

void DO_SELECT(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR in SELECT: missing operand");
    // CMP_STR wants an exact match; the words here are lower case because executeLine lowers the
    // line before the command runs.
    if (CMP_STR(token, "all")) {
        SELECT_ALL();
    } else if (CMP_STR(token, "invert")) {
        INVERT_SELECT();
    } else if (CMP_STR(token, "box")) {
        double b[6];
        if (!readNumbers(line, token, cursor, b, 6)) ERR_MSG("ERROR in SELECT BOX: missing operand");
        // Two opposite corners, the lower one first: x1 y1 z1 x2 y2 z2.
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
        int axis;
        if (CMP_STR(token, "x")) axis = 0;
        else if (CMP_STR(token, "y")) axis = 1;
        else if (CMP_STR(token, "z")) axis = 2;
        else ERR_MSG("ERROR in SELECT CYLINDER: invalid operand");
        // Centre, radius and top follow the axis letter. "select cylinder z 1 2 0 3 8" gives axis
        // = 2 and c = {1, 2, 0, 3, 8}: within 3 of the line x = 1, y = 2, for z from 0 to 8.
        double c[5];
        if (!readNumbers(line, token, cursor, c, 5)) ERR_MSG("ERROR in SELECT CYLINDER: missing operand");
        SELECT_CYLINDER(axis, c[0], c[1], c[2], c[3], c[4]);
    } else {
        ERR_MSG("ERROR in SELECT: Invalid operand");
    }
}

}  // namespace zuro
