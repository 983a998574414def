// zuro: the console simulation engine. It takes no arguments and runs the
// script "lat.txt" of its working directory.
#include <cstdlib>

#include <unistd.h>

#include "command/script.h"

int main(int, char** argv) {
    // The engine shares its machine with other jobs: a thread waiting for
    // the next loop sleeps instead of spinning, so it never takes a core
    // from a thread that works (spinning made a loaded machine several
    // times slower). The OpenMP runtime reads its policy only while it is
    // loaded, so the engine starts itself once more with the policy set; a
    // policy the user sets is kept, and a failed restart runs on as it is.
    if (std::getenv("OMP_WAIT_POLICY") == nullptr && setenv("OMP_WAIT_POLICY", "PASSIVE", 0) == 0)
        execv("/proc/self/exe", argv);
    return zuro::RUN_ENGINE();
}
