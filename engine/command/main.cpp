// zuro: the console simulation engine. It takes no arguments and runs the
// script "lat.txt" of its working directory.
#include <csignal>
#include <ostream>
#include <string>

#include "command/floors.h"
#include "command/script.h"
#include "core/err_msg.h"
#include "core/job_folder.h"

int main() {
    zuro::CONNECT_FLOORS();
    // Beyond a file-size limit a write then fails, and is reported like a
    // full disk, instead of the signal ending the engine without a word:
    // already the room kept in the lock file is such a write.
    std::signal(SIGXFSZ, SIG_IGN);
    const zuro::FolderClaim claim = zuro::TAKE_JOB_FOLDER();
    if (claim.outcome == zuro::FolderClaim::Busy) {
        // The files of the folder are the other engine's: the message goes
        // to the console alone, and nothing waits for an answer that a
        // monitor without an end line of ours would never give.
        zuro::CONSOLE_OUT() << ' ' << claim.message << std::endl;
        return 1;
    }
    if (claim.outcome == zuro::FolderClaim::Unusable) {
        zuro::REPORT_FATAL(claim.message);
        return 1;
    }
    // The room kept for a last message stays in the lock file for the next
    // run: a disk that fills up before it starts leaves it none to take.
    return zuro::RUN_ENGINE();
}
