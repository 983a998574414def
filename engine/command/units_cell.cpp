// Units and cell-vector directions.
#include <cmath>

#include "command/commands.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "core/strings.h"

namespace zuro {

namespace {

double requiredValue(const std::string& line, std::string& token, int& cursor) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("ERROR: missing operand");
    return GET_DOUBLE(token);
}

// Each component is stored as soon as it is read; the length follows the
// three stored components.
void setVector(const std::string& line, std::string& token, int& cursor, std::array<double, 3>& vec, double& length) {
    for (double& c : vec) c = requiredValue(line, token, cursor);
    length = std::sqrt(vec[0] * vec[0] + vec[1] * vec[1] + vec[2] * vec[2]);
}

}  // namespace

void SET_RX(const std::string& line, std::string& token, int& cursor) {
    G.LENGTH_UNIT = requiredValue(line, token, cursor);
}

void SET_UX(const std::string& line, std::string& token, int& cursor) {
    G.ENERGY_UNIT = requiredValue(line, token, cursor);
}

void SET_AMX(const std::string& line, std::string& token, int& cursor) {
    G.MASS_UNIT = requiredValue(line, token, cursor);
}

void SET_VEC_A(const std::string& line, std::string& token, int& cursor) {
    setVector(line, token, cursor, G.CELL_A, G.CELL_LEN_A);
}

void SET_VEC_B(const std::string& line, std::string& token, int& cursor) {
    setVector(line, token, cursor, G.CELL_B, G.CELL_LEN_B);
}

void SET_VEC_C(const std::string& line, std::string& token, int& cursor) {
    setVector(line, token, cursor, G.CELL_C, G.CELL_LEN_C);
}

}  // namespace zuro
