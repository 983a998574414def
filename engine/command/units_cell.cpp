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

// Units far outside these bounds are no units of atoms: the velocity,
// time and temperature units derived from them, and the values converted
// with them, would overflow into infinities or NaN during a run.
constexpr double SMALLEST_UNIT = 1e-30;
constexpr double LARGEST_UNIT = 1e30;

double unitValue(const std::string& line, std::string& token, int& cursor, const char* what) {
    const double value = requiredValue(line, token, cursor);
    if (!(value >= SMALLEST_UNIT && value <= LARGEST_UNIT)) {
        ERR_MSG(ERROR_IN_COMMAND() + "the " + what + " unit must be a number from 1e-30 to 1e30, not " + token);
    }
    return value;
}

}  // namespace

void SET_RX(const std::string& line, std::string& token, int& cursor) {
    G.LENGTH_UNIT = unitValue(line, token, cursor, "length");
}

void SET_UX(const std::string& line, std::string& token, int& cursor) {
    G.ENERGY_UNIT = unitValue(line, token, cursor, "energy");
}

void SET_AMX(const std::string& line, std::string& token, int& cursor) {
    G.MASS_UNIT = unitValue(line, token, cursor, "mass");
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
