// The engine's side of charge equilibration: the current structure and
// charges go to the package through "QEq.inp" and "bgf.bgf", the package
// runs in this process, and the new charges come back from "Charges.txt".
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>

#include "core/err_msg.h"
#include "core/file_names.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/threads.h"
#include "qeq/force_entries.h"
#include "qeq/qeq_package.h"

namespace zuro {

namespace {

const char* const ATOM_FORMAT_LINE = "FORMAT ATOM   (a6,1x,i5,1x,a5,1x,a3,1x,a1,1x,a5,3f10.5,1x,a5, i3,i2,1x,f8.5)";

double norm(const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The angle between u and v in degrees, from the three side lengths.
double angle(const std::array<double, 3>& u, const std::array<double, 3>& v) {
    const std::array<double, 3> d{u[0] - v[0], u[1] - v[1], u[2] - v[2]};
    const double nu = norm(u), nv = norm(v), nd = norm(d);
    double cosine = (nu * nu + nv * nv - nd * nd) / (2.0 * nu * nv);
    // Rounding must not take the cosine of (anti)parallel vectors out of range.
    cosine = std::max(-1.0, std::min(1.0, cosine));
    return std::acos(cosine) * 180.0 / static_cast<double>(3.1415927f);
}

// Atom line of particle i at the position r (Å).
std::string atomLine(int i, const std::array<double, 3>& r) {
    const size_t k = static_cast<size_t>(i);
    // The atom name and force-field type take exactly five columns.
    const std::string symbol = (G.TYPE_SYMBOL[static_cast<size_t>(G.PARTICLE_TYPE[k])] + "     ").substr(0, 5);
    return "HETATM " + fmtI(5, i) + " " + symbol + " " + "   " + " " + " " + " " + "     " + fmtF(10, 5, r[0]) +
           fmtF(10, 5, r[1]) + fmtF(10, 5, r[2]) + " " + symbol + fmtI(3, 0) + fmtI(2, 0) + " " +
           fmtF(8, 5, G.CHARGE[k]);
}

std::array<double, 3> positionInAngstrom(int i) {
    const double lu = G.LENGTH_UNIT;
    return {POS_X(i) * lu, POS_Y(i) * lu, POS_Z(i) * lu};
}

// The periodic solver knows the cell only by its lengths and angles and sets
// it up with c along z and b in the y-z plane; the positions must be given
// in that frame, whichever way the engine's cell is turned: the fractional
// coordinates of each particle times the solver's cell matrix.
class SolverFrame {
public:
    SolverFrame(const double lengths[3], const double angles[3]) {
        ZYX_CELL_MATRIX(lengths[0], lengths[1], lengths[2], angles[0], angles[1], angles[2], QEQ_PACKAGE_PI, H_);
    }
    std::array<double, 3> position(int i) const {
        const double r[3] = {POS_X(i), POS_Y(i), POS_Z(i)};
        const double box[3] = {G.BOX_LX, G.BOX_LY, G.BOX_LZ};
        double f[3];
        for (size_t k = 0; k < 3; ++k)
            f[k] = (G.CELL_INV[3 * k] * r[0] + G.CELL_INV[3 * k + 1] * r[1] + G.CELL_INV[3 * k + 2] * r[2]) / box[k];
        std::array<double, 3> p{};
        for (size_t d = 0; d < 3; ++d) p[d] = H_[d] * f[0] + H_[3 + d] * f[1] + H_[6 + d] * f[2];
        return p;
    }

private:
    double H_[9];
};

void writeStructureFile() {
    std::ofstream out("bgf.bgf", std::ios::binary | std::ios::trunc);
    if (!out) ERR_MSG("Can't create file: bgf.bgf");
    if (G.FULLY_PERIODIC) {
        const double lu = G.LENGTH_UNIT;
        const double lengths[3] = {norm(G.CELL_A) * G.BOX_LX * lu, norm(G.CELL_B) * G.BOX_LY * lu,
                                   norm(G.CELL_C) * G.BOX_LZ * lu};
        const double angles[3] = {angle(G.CELL_B, G.CELL_C), angle(G.CELL_A, G.CELL_C), angle(G.CELL_A, G.CELL_B)};
        out << "XTLGRF 200\n"
               "DESCRP bgf.bgf\n"
               "REMARK BGF file created by zuro\n"
               "FORCEFIELD DREIDING\n"
               "PERIOD 111\n"
               "AXES   ZYX\n"
               "SGNAME P 1"
            << std::string(18, ' ') << "1    1\n"
            << "CRYSTX ";
        for (double v : lengths) out << fmtF(11, 5, v);
        for (double v : angles) out << fmtF(11, 5, v);
        out << "\n"
            << "CELLS    -1    1   -1    1   -1    1\n"
            << ATOM_FORMAT_LINE << '\n';
        const SolverFrame frame(lengths, angles);
        for (int i = 1; i <= G.N_PARTICLES; ++i) out << atomLine(i, frame.position(i)) << '\n';
    } else {
        out << "BIOGRF 200\n"
               "DESCRP bgf.bgf\n"
               "REMARK BGF file created by zuro\n"
               "FORCEFIELD DREIDING\n"
            << ATOM_FORMAT_LINE << '\n';
        for (int i = 1; i <= G.N_PARTICLES; ++i) out << atomLine(i, positionInAngstrom(i)) << '\n';
    }
    out << "END\n";
    out.close();
    if (!out) ERR_MSG("Can't create file: bgf.bgf");
}

// The package takes the element of a particle from its type's symbol, and
// one it does not recognise for hydrogen: refused before anything is solved.
void refuseTypesWithoutElement() {
    std::array<bool, MAX_TYPES + 1> checked{};
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        const int t = G.PARTICLE_TYPE[static_cast<size_t>(i)];
        if (t < 0 || t > MAX_TYPES || checked[static_cast<size_t>(t)]) continue;
        checked[static_cast<size_t>(t)] = true;
        const std::string symbol = (G.TYPE_SYMBOL[static_cast<size_t>(t)] + "     ").substr(0, 5);
        if (TYPE_ELEMENT(symbol).element != 0) continue;
        const std::string shown = symbol.substr(0, static_cast<size_t>(CLC(symbol)));
        const std::string what =
            shown.empty() ? " has no element symbol" : " has the symbol \"" + shown + "\", which names no element";
        ERR_MSG("qeqprog: particle type " + std::to_string(t) + what + " (the element symbols are the operands of qeq)");
    }
}

void readCharges() {
    std::ifstream in(INPUT_FILE_PATH("Charges.txt"), std::ios::binary);
    if (!in) ERR_MSG("Can't open file: Charges.txt");
    FreeReader items(in, "Charges.txt");
    long long count = 0;
    if (!items.readInt(count)) ERR_MSG("Error reading Charges.txt");
    if (count != G.N_PARTICLES) ERR_MSG(" qeqprog: (num_part_Charge /= num_part)");
    for (int i = 1; i <= G.N_PARTICLES; ++i) {
        items.skipRestOfLine();
        double q = 0.0;
        if (!items.readDouble(q)) ERR_MSG("Error reading Charges.txt");
        G.CHARGE[static_cast<size_t>(i)] = q;
    }
}

}  // namespace

void QEQPROG() {
    const KeepTeamAwake awake;
    CONSOLE_LINE(FreeLine().text("Waiting for qEq..."));
    {
        std::ofstream input("QEq.inp", std::ios::binary | std::ios::trunc);
        if (!(input << "bgf.bgf\n" << std::flush)) ERR_MSG("Can't create file: QEq.inp");
    }
    if (!G.FULLY_PERIODIC && G.ANY_PERIODIC) ERR_MSG("qeqprog : in QEq must be OR FULL Periodic OR NonPeriodic");
    refuseTypesWithoutElement();
    writeStructureFile();
    MAINQEQ();
    readCharges();
    CONSOLE_LINE(FreeLine().text("Resuming zuro..."));
}

}  // namespace zuro
