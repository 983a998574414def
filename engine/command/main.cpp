// zuro: the console simulation engine. It takes no arguments and runs the
// script "lat.txt" of its working directory.
#include <ostream>
#include <string>

#include "command/script.h"
#include "core/err_msg.h"
#include "core/job_folder.h"

int main() {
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
