// Dummy atoms: extra particles parked far above the sample along z and
// launched onto it in batches during a run.
#include <climits>
#include <string>

#include "command/commands.h"
#include "command/creation.h"
#include "core/err_msg.h"
#include "core/globals.h"
#include "core/particles.h"
#include "core/strings.h"

namespace zuro {

namespace {

int requiredInt(const std::string& line, std::string& token, int& cursor, const std::string& message) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG(message);
    return GET_INT(token);
}

double requiredReal(const std::string& line, std::string& token, int& cursor, const std::string& message) {
    if (GET_TOKEN(line, token, cursor) == 0) ERR_MSG(message);
    return GET_DOUBLE(token);
}

}  // namespace

// Appends m batches of n atoms behind the existing particles; the n types that follow on the line
// describe one batch.
void SET_DUMMY_GEN(const std::string& line, std::string& token, int& cursor) {
    if (!G.MEM_FREED) ERR_MSG("Error in dummy_gen: mem_free command was not executed");
    const std::string missing = "Error in dummy_gen: Missing operand";
    const int m = requiredInt(line, token, cursor, missing);
    const int n = requiredInt(line, token, cursor, missing);
    if (m < 0 || n < 0) ERR_MSG("Error in dummy_gen: the counts must not be negative");
    if (n > MAX_DUMMY_TYPES)
        ERR_MSG("Error in dummy_gen: at most " + std::to_string(MAX_DUMMY_TYPES) + " types per batch");
    // The batch size and types are stored before the total is known to be nonzero, so they change
    // even when no atom is appended.
    G.DUMMY_BATCH = n;
    for (int j = 1; j <= n; ++j) {
        const int t = requiredInt(line, token, cursor, missing);
        if (!typeInTable(t))
            ERR_MSG("Error in dummy_gen: particle type " + std::to_string(t) + " is not one of the types 1 to " +
                    std::to_string(MAX_TYPES));
        G.DUMMY_TYPES[static_cast<size_t>(j)] = t;
    }
    // Multiplied in 64 bits, because two valid int counts can exceed an int together.
    const long long added = static_cast<long long>(m) * n;
    // Nothing appended: no dummy atom waits for a launch.
    if (added == 0) {
        G.FIRST_DUMMY = 0;
        return;
    }
    const int n0 = G.N_PARTICLES;
    // Subtracting on the right avoids a sum that could overflow, and the spare 1 leaves room for
    // NEXT_PARTICLE above the last atom.
    if (added > INT_MAX - 1 - n0) ERR_MSG("SET_DUMMY: Can't allocate arrays");
    const int total = n0 + static_cast<int>(added);
    // The store keeps particles 1..N and every array that follows the count.
    ALLOC(total);
    // Puts the first new atom directly behind the existing ones, at the number that FIRST_DUMMY
    // records.
    G.NEXT_PARTICLE = n0 + 1;
    G.FIRST_DUMMY = n0 + 1;
    int j = 1;
    for (int k = n0 + 1; k <= total; ++k) {
        // Each atom is parked 100 above the one before, so no two share a place. Atom 101 waits at
        // 10010100.
        const double parkedZ = static_cast<double>(1.0e7f) + static_cast<double>(100.0f) * k;
        addParticle(G.DUMMY_TYPES[static_cast<size_t>(j)], 0.0, 0.0, parkedZ);
        // Types repeat batch by batch: with 100 particles, m = 2 and types 1 and 2, atoms 101 to
        // 104 get 1, 2, 1, 2.
        if (++j > G.DUMMY_BATCH) j = 1;
    }
}

void SET_DUMMY_MOVE(const std::string& line, std::string& token, int& cursor) {
    const std::string missing = "Error in dummy_move: Missing operand";
    G.DUMMY_MOVE_PERIOD = requiredInt(line, token, cursor, missing);
    G.REFLECT_PLANE_Z = requiredReal(line, token, cursor, missing);
    G.DUMMY_SPEED = requiredReal(line, token, cursor, missing);
    // All three components are required and are stored as given, without scaling to unit length.
    for (double& c : G.DUMMY_DIRECTION) c = requiredReal(line, token, cursor, missing);
}

}  // namespace zuro
