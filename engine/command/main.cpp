// zuro: the console simulation engine. It takes no arguments and runs the
// script "lat.txt" of its working directory.
#include <cstdlib>

#include <unistd.h>

#include "command/script.h"
#include "command/threads.h"

int main(int, char** argv) {
    // The engine shares its machine with other jobs: a thread waiting for
    // the next loop sleeps instead of spinning without end, so it never
    // holds a core for long that a working thread needs (unbounded spinning
    // made a loaded machine several times slower). Falling asleep and being
    // woken again for each of the step's loops costs more than the short
    // loops themselves, though: while the other jobs leave a CPU for each
    // thread, a waiting thread first spins for a bounded while (about a
    // tenth of a millisecond up to a few tenths), which covers the gaps
    // between the loops of one step. Even that doubled the time of a step
    // on a machine already busy with other work, so a busy machine gets
    // sleeping alone. The OpenMP runtime reads these settings only while it
    // is loaded, so the engine starts itself once more with them set;
    // settings the user makes are kept, and a failed restart runs on as it is.
    if (std::getenv("OMP_WAIT_POLICY") == nullptr && setenv("OMP_WAIT_POLICY", "PASSIVE", 0) == 0) {
        const int threads = zuro::THREADS_FROM_ENVIRONMENT(std::getenv("OMP_NUM_THREADS"), zuro::AFFINITY_CPU_COUNT());
        if (std::getenv("GOMP_SPINCOUNT") == nullptr && threads > 1 && zuro::CPUS_FREE_FOR(threads))
            setenv("GOMP_SPINCOUNT", "10000", 0);
        execv("/proc/self/exe", argv);
    }
    return zuro::RUN_ENGINE();
}
