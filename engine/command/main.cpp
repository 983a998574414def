// zuro: the console simulation engine. It takes no arguments and runs the
// script "lat.txt" of its working directory.
#include <cstdlib>
#include <ostream>

#include <sys/auxv.h>
#include <unistd.h>

#include "command/err_msg.h"
#include "command/job_folder.h"
#include "command/script.h"
#include "command/threads.h"

namespace {

// Whether the system started this program itself, so that /proc/self/exe is
// this program. Started through the dynamic loader ("ld.so zuro") it is the
// loader, which started again without the program's name fails at once; the
// system then ran the loader with no interpreter of its own, and the
// interpreter's base address is 0.
bool startedBySystem() { return getauxval(AT_BASE) != 0; }

}  // namespace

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
    // settings the user makes are kept, and a failed or unsafe restart runs
    // on as it is.
    if (std::getenv("OMP_WAIT_POLICY") == nullptr && startedBySystem() &&
        setenv("OMP_WAIT_POLICY", "PASSIVE", 0) == 0) {
        const int threads = zuro::ENGINE_THREADS(std::getenv("OMP_NUM_THREADS"), zuro::AFFINITY_CPU_COUNT());
        if (std::getenv("GOMP_SPINCOUNT") == nullptr && threads > 1 && zuro::CPUS_FREE_FOR(threads))
            setenv("GOMP_SPINCOUNT", "10000", 0);
        execv("/proc/self/exe", argv);
    }
    const std::string refusal = zuro::TAKE_JOB_FOLDER();
    if (!refusal.empty()) {
        // The files of the folder are the other engine's: the message goes
        // to the console alone, and nothing waits for an answer that a
        // monitor without an end line of ours would never give.
        zuro::CONSOLE_OUT() << ' ' << refusal << std::endl;
        return 1;
    }
    const int status = zuro::RUN_ENGINE();
    zuro::RELEASE_KEPT_ROOM();
    return status;
}
