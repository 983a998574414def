// The job folder of an engine process (its working directory): one engine
// at a time works in it, a new run starts without the signals of an earlier
// one, and room is kept for the last message on a full disk.
#pragma once

#include <string>

namespace zuro {

// The file that keeps the room, and holds the lock where a folder can't be
// locked.
inline constexpr const char* JOB_LOCK_FILE = "zuro.lock";

struct FolderClaim {
    enum Outcome {
        Taken,     // the folder is this engine's
        Busy,      // another engine works in it: its files are left alone
        Unusable,  // the lock file can't be used safely: a run must stop with `message`
    };
    Outcome outcome = Taken;
    std::string message;
};

// Takes the working directory for this process: locks the folder itself (the
// system drops the lock when the process ends, however it ends; removing
// JOB_LOCK_FILE during a run lets no second engine in), keeps a little room
// in JOB_LOCK_FILE and removes the "error.txt" and the "abort.txt" of an
// earlier run (a stop request made since this process started is kept).
// Another engine's lock makes the folder Busy; a shared lock (a program
// looking whether an engine runs there) is waited for, up to two seconds,
// after which the folder is Unusable.
// JOB_LOCK_FILE is opened without following a link and used only when it is
// a regular file of this user with no other name, since it is cut at every
// stop: anything else would empty or block on a file that is not the job's.
// Unless the folder is taken, nothing in it has been touched.
FolderClaim TAKE_JOB_FOLDER();

// Gives the kept room back to the file system for the message and the end
// line of a stop. Does nothing when none is kept. (An engine that ends
// normally leaves the room in JOB_LOCK_FILE for the next run.)
void RELEASE_KEPT_ROOM();

}  // namespace zuro
