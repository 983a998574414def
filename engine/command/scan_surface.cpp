// "scan_surface": the potential energy felt by one particle placed in turn
// at the points of a grid spanned by an origin and three vectors, one row of
// "ScanSurface.res" per point.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "command/commands.h"
#include "command/script.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "core/layout.h"
#include "core/state_interactions.h"
#include "core/step_limit.h"
#include "core/strings.h"
#include "core/threads.h"
#include "core/timers.h"
#include "dynamics/run.h"
#include "interactions/energy.h"
#include "interactions/force_routines.h"
#include "interactions/forces.h"
#include "interactions/neighbour_list.h"
#include "interactions/potential_kinds.h"

namespace zuro {

namespace {

using Vec = std::array<double, 3>;

int requiredInt(const std::string& line, std::string& token, int& cursor, const std::string& which) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG("Error in scan_surface: Missing operand: " + which);
    return GET_INT(token);
}

// One vector line after the command: three numbers in free format, taken
// from the script as written (no command, so neither lower-cased nor cut).
Vec vectorLine(const char* what) {
    const std::string message = std::string("Error in scan_surface: the line of the ") + what +
                                " must hold three numbers";
    if (G.SCRIPT_NEXT_RECORD >= static_cast<int>(G.SCRIPT_RECORDS.size())) ERR_MSG(message);
    const std::string& record = G.SCRIPT_RECORDS[static_cast<size_t>(G.SCRIPT_NEXT_RECORD++)];
    if (G.CYCLE_RECORDING) ++G.CYCLE_LINES;
    const DataLinePlace place(record);
    std::istringstream in(record);
    FreeReader reader(in);
    Vec v{};
    for (double& c : v)
        if (!reader.readDouble(c)) ERR_MSG(message);
    return v;
}

bool abortRequested() {
    std::error_code ec;
    return std::filesystem::exists("abort.txt", ec);
}

// The energy of these set-ups reads what the last force evaluation left
// (embedding densities, the tight-binding and many-body energies, the
// neighbour list, the Ewald structure factors, the equilibrated charges): a
// force evaluation at each point makes it follow the moved particle.
bool energyNeedsForces() {
    return CURRENT_POTENTIAL_KIND().energyFollowsForces || G.EAM_ON || G.LIST_ON || G.EWALD_ON || G.QEQ_ON;
}

// The kinds with an energy call of their own (Stillinger-Weber, and the
// external engines, each asked afresh) give every point an energy of its own.
double pointEnergy() {
    const PotentialKind& kind = CURRENT_POTENTIAL_KIND();
    if (kind.energyCall) return kind.energyCall() / G.N_PARTICLES;
    if (energyNeedsForces()) GLOBAL_FORCES();
    double e = EPOT();
    if (!G.FULLY_PERIODIC) e += EWALL();
    return e;
}

}  // namespace

void SCAN_SURFACE(const std::string& line, std::string& token, int& cursor) {
    START_CLOCK();
    const int nA = requiredInt(line, token, cursor, "nA");
    const int nB = requiredInt(line, token, cursor, "nB");
    const int nC = requiredInt(line, token, cursor, "nC");
    const int atom = requiredInt(line, token, cursor, "AtomNumber");
    const Vec O = vectorLine("origin");
    const Vec A = vectorLine("vector A");
    const Vec B = vectorLine("vector B");
    const Vec C = vectorLine("vector C");
    if (atom < 1 || atom > G.N_PARTICLES)
        ERR_MSG("Error in scan_surface: particle " + std::to_string(atom) + " does not exist");
    COUNT_STEPS(static_cast<long long>(std::max(nA, 0)) * std::max(nB, 0) * std::max(nC, 0));

    const KeepTeamAwake awake;
    SET_UP_RUN();
    if (G.EWALD_ON) EWALD_SETUP();

    std::FILE* f = std::fopen("ScanSurface.res", "w");
    if (!f) ERR_MSG("Error in scan_surface: Can't create file: " + PAD80("ScanSurface.res"));
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};

    const double dA = nA - 1 != 0 ? nA - 1 : 9999;
    const double dB = nB - 1 != 0 ? nB - 1 : 9999;
    const double dC = nC - 1 != 0 ? nC - 1 : 9999;
    for (int kc = 0; kc < nC; ++kc) {
        for (int kb = 0; kb < nB; ++kb) {
            for (int ka = 0; ka < nA; ++ka) {
                if (abortRequested()) ERR_MSG("Calculation was aborted by user");
                Vec P;
                for (size_t k = 0; k < 3; ++k) P[k] = O[k] + A[k] * ka / dA + B[k] * kb / dB + C[k] * kc / dC;
                const double x = P[0] / G.LENGTH_UNIT, y = P[1] / G.LENGTH_UNIT, z = P[2] / G.LENGTH_UNIT;
                // The skin test of the neighbour list sees the move.
                LIST_DISPLACE(atom, x - POS_X(atom), y - POS_Y(atom), z - POS_Z(atom));
                POS_X(atom) = x;
                POS_Y(atom) = y;
                POS_Z(atom) = z;
                const double e = pointEnergy() * G.ENERGY_UNIT;  // eV per particle
                const std::string row = fmtI(5, ka) + fmtI(5, kb) + fmtI(5, kc) + fmtE(16, 7, P[0]) +
                                        fmtE(16, 7, P[1]) + fmtE(16, 7, P[2]) + fmtE(16, 7, e) + "\n";
                if (std::fputs(row.c_str(), f) < 0 || std::fflush(f) != 0)
                    ERR_MSG("Error in scan_surface: Can't write file ScanSurface.res");
            }
        }
    }
    END_CLOCK_PRINT();
    TIMETOFILE();
}

}  // namespace zuro
