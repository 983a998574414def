// "trace_atoms": the particles whose coordinates and velocities every report
// writes to "trace_atoms.res".

#include "command/commands.h"
#include "core/globals.h"
#include "core/strings.h"

namespace zuro {

void TRACEATOM(const std::string& line, std::string& token, int& cursor) {
    G.TRACE_ATOMS.fill(0);
    for (size_t k = 1; k <= 10; ++k) {
        if (GET_TOKEN(line, token, cursor) == 0) return;
        G.TRACE_ATOMS[k] = GET_INT(token);
    }
}

}  // namespace zuro
